// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Catalogue.h"
#include "SystemRecord.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace sw {

/** The report and list paths that other fields designate rather than copy. */
enum class ReportField { havefile, missfile, logfile, scanfile, groupinfofile, dupesfile, tempfile };

/**
 * The program's working state outside the windows: the 19 system records, the window state,
 * the current system, the program's own paths, the current system's report paths and the
 * known-ROM list's path. Windows hand each other values, not fields of this record.
 *
 * Paths are held without a length limit; only the fields that go into the settings files keep
 * their fixed widths. `current` names the record it designates, and a ReportField the path
 * field, so either follows its field whenever that field is rebuilt.
 */
class curator {
public:
    /** Every record at its catalogue defaults ("unset" paths), everything else empty or zero. */
    curator();

    WindowState windowstate;
    std::array<SystemRecord, kSystemCount> systems;
    /** Record index of the current system; empty until a system is chosen. */
    std::optional<int> current;

    std::filesystem::path progdir;
    std::filesystem::path bindir;
    std::filesystem::path settingsfile;
    std::filesystem::path workdir;
    std::filesystem::path missfile;
    std::filesystem::path havefile;
    std::filesystem::path logfile;
    std::filesystem::path scanfile;
    std::filesystem::path groupinfofile;
    std::filesystem::path dupesfile;
    std::filesystem::path outdir;
    std::filesystem::path statefile;
    std::filesystem::path tempfile;

    /** systemptrs entry i: the record of index i. */
    SystemRecord& systemptr(int i);

    /** The current system's record, or nullptr when no system is current. */
    SystemRecord* currentRecord();
    const SystemRecord* currentRecord() const;

    /** The path held by the designated field. */
    const std::filesystem::path& pathOf(ReportField field) const;
    /** The path of a designator's field, or an empty path when it designates nothing. */
    std::filesystem::path designated(const std::optional<ReportField>& designator) const;

    /** Sets progdir and the paths derived from it: settings.ini, sw.dat and bin. */
    void setProgdir(const std::filesystem::path& dir);
};

}  // namespace sw
