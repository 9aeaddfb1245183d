// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Result.h"
#include "core/TagFilter.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sw {

/** The files Generate works with, all derived from bin, the home directory and the system. */
struct GeneratePaths {
    std::filesystem::path homeMiss, homeHave, toolcopy, list, database, have, groupinfo;
    GeneratePaths(const std::filesystem::path& bindir, const std::filesystem::path& home, const std::string& exe,
                  const std::string& shortname);
};

/**
 * The file steps of Generate around the run of the tool copy: backing up the reports a run on
 * a read-only medium left in the home directory, copying the tool and its database into bin,
 * keeping the list the copy wrote, and putting everything back.
 *
 * A backup never replaces a file: it goes to "missbak" (or "havebak") in the home directory,
 * or, when that name is taken (by the user, or by a run that died before its restore), to the
 * first free "missbak.N". What is left under a taken name is kept as it is. Every step that
 * fails names its file; `restore` runs every step it can even after a failure.
 */
class GenerateJob {
public:
    GenerateJob(const std::filesystem::path& bindir, const std::filesystem::path& home, const std::string& exe,
                const std::string& shortname, const std::filesystem::path& toolpath);

    /** Backs up the home reports, clears bin of the run's files and copies the tool (and its database). */
    Status prepare();
    /** The list the tool copy wrote, every line. */
    Result<Lines> readList() const;
    /**
     * The count of known ROMs from the list's first line; then removes the N64 group file (for
     * that tool) and keeps the list as `tempfile`, replacing an earlier one.
     */
    Result<std::int32_t> keepList(const std::filesystem::path& tempfile);
    /** Removes the tool copy and its files from bin and moves the backups back; the errors met. */
    std::vector<std::string> restore();

    const GeneratePaths& paths() const { return m_paths; }

private:
    Result<std::filesystem::path> backup(const std::filesystem::path& report, const std::string& name);

    std::filesystem::path m_bindir, m_home, m_toolpath;
    std::string m_exe, m_shortname;
    GeneratePaths m_paths;
    /** Where each report was backed up, for restore(); empty when there was nothing to back up. */
    std::filesystem::path m_missbak, m_havebak;
    /** The tool's database that was copied into bin beside the copy. */
    std::filesystem::path m_copieddb;
};

}  // namespace sw
