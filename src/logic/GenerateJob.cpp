// SPDX-License-Identifier: GPL-3.0-or-later
#include "GenerateJob.h"

#include "core/LineReader.h"
#include "core/MissList.h"
#include "core/NoReplaceRename.h"
#include "core/TextUtil.h"

#include <cerrno>

namespace sw {

namespace fs = std::filesystem;

namespace {

/** Removes a file whatever the case of its name; a file that is not there is no error. */
Status removeFile(const fs::path& p) {
    // The lookup returns the path as the disk spells it, and that path is removed rather than p,
    // so a list written in another case is still hit on a case-sensitive file system.
    const auto found = findFileIgnoreCase(p);
    if (!found) return success();
    std::error_code ec;
    // A false result with no error code means the file vanished between lookup and removal, which
    // counts as success; hence both tests.
    if (!fs::remove(*found, ec) && ec) return Error{"Cannot delete " + found->string() + ": " + ec.message()};
    return success();
}

// Lets restore() go on past a failed step: the message is kept and the next step still runs.
void collect(std::vector<std::string>& errors, const Status& status) {
    if (!status) errors.push_back(status.error().message);
}

}  // namespace

// Only builds names and touches no file. With s "GB" the home reports are GBMiss.txt and
// GBHave.txt, and bin gets GBMiss.txt, DaviGB.db and GBhave.txt.
GeneratePaths::GeneratePaths(const fs::path& bindir, const fs::path& home, const std::string& exe, const std::string& s)
    : homeMiss(home / (s + "Miss.txt")),
      homeHave(home / (s + "Have.txt")),
      toolcopy(bindir / exe),
      list(bindir / (s + "Miss.txt")),
      database(bindir / ("Davi" + s + ".db")),
      have(bindir / (s + "have.txt")),
      groupinfo(bindir / "N64Miss-groupinfo.txt") {}

GenerateJob::GenerateJob(const fs::path& bindir, const fs::path& home, const std::string& exe,
                         const std::string& shortname, const fs::path& toolpath)
    : m_bindir(bindir), m_home(home), m_toolpath(toolpath), m_exe(exe), m_shortname(shortname),
      m_paths(bindir, home, exe, shortname) {}

// Moves the report aside and returns its new path; an empty path means there was no report, and
// restore() relies on that to skip it.
Result<fs::path> GenerateJob::backup(const fs::path& report, const std::string& name) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as a present report here and
    // as a taken name below.
    if (!fs::exists(fs::symlink_status(report, ec))) return fs::path();
    // Tries the plain name, then ".1" up to ".999", a thousand names in all.
    for (int n = 0; n < 1000; ++n) {
        const fs::path to = m_home / (n == 0 ? name : name + "." + std::to_string(n));
        if (fs::exists(fs::symlink_status(to, ec))) continue;
        auto moved = renameNoReplace(report, to);
        if (moved) return to;
        // Taken between the look and the move: try the next name.
        if (fs::exists(fs::symlink_status(to, ec))) continue;
        // The target name is still free, so the move failed for another reason and a further name
        // would not help.
        return moved.error();
    }
    return Error{"Cannot back up " + report.string() + ": every backup name " + (m_home / name).string() + ".N is taken"};
}

// The steps run in order and the first failure returns at once with the earlier ones left done;
// restore() is what undoes them.
Status GenerateJob::prepare() {
    std::error_code ec;
    fs::create_directories(m_bindir, ec);
    if (ec) return Error{"Cannot make the folder " + m_bindir.string() + ": " + ec.message()};
    auto miss = backup(m_paths.homeMiss, "missbak");
    if (!miss) return miss.error();
    // Stored before the second backup is tried, so restore() can still bring this report back if
    // that one fails.
    m_missbak = *miss;
    auto have = backup(m_paths.homeHave, "havebak");
    if (!have) return have.error();
    m_havebak = *have;
    // A list left from an earlier run would otherwise pass for the new one in readList() and
    // keepList().
    for (const fs::path& f : {m_paths.list, m_paths.database, m_paths.toolcopy, m_paths.have})
        if (auto removed = removeFile(f); !removed) return removed;
    // The copy keeps the tool's permissions, its run bit among them.
    if (!fs::copy_file(m_toolpath, m_paths.toolcopy, fs::copy_options::overwrite_existing, ec))
        return Error{"Cannot copy the tool " + m_toolpath.string() + " to " + m_paths.toolcopy.string() + ": " +
                     ec.message()};
    // A tool that reads its database from a file named after the system beside itself finds it
    // beside the copy too; one that bin already holds is the user's and stays.
    if (const auto db = findFileIgnoreCase(m_toolpath.parent_path(), m_shortname + ".dat");
        db && !findFileIgnoreCase(m_bindir, db->filename().string())) {
        const fs::path to = m_bindir / db->filename();
        if (!fs::copy_file(*db, to, ec))
            return Error{"Cannot copy the tool's database " + db->string() + " to " + to.string() + ": " + ec.message()};
        // Set only after a successful copy, so restore() deletes a database put there by this job
        // and not one bin already held.
        m_copieddb = to;
    }
    return success();
}

// Has to be called before keepList(), which moves the list out of bin.
Result<Lines> GenerateJob::readList() const {
    const auto list = findFileIgnoreCase(m_paths.list);
    if (!list) return Error{"The tool wrote no list of known ROMs: " + m_paths.list.string() + " is missing."};
    return readLines(*list);
}

Result<std::int32_t> GenerateJob::keepList(const fs::path& tempfile) {
    const auto list = findFileIgnoreCase(m_paths.list);
    if (!list) return Error{"The tool wrote no list of known ROMs: " + m_paths.list.string() + " is missing."};
    // The count is read before anything is deleted or moved, so a list without a usable count
    // stays in bin together with the group file.
    auto count = missingCountFile(*list);
    if (!count) return count;
    if (equalsIgnoreCase(m_exe, "DaviN64.exe"))
        if (auto removed = removeFile(m_paths.groupinfo); !removed) return removed.error();
    std::error_code ec;
    // A rename cannot cross file systems, so tempfile has to be on the same one as bin.
    fs::rename(*list, tempfile, ec);
    if (ec) return Error{"Cannot keep the list of known ROMs as " + tempfile.string() + ": " + ec.message()};
    return count;
}

std::vector<std::string> GenerateJob::restore() {
    std::vector<std::string> errors;
    // The list is not among these: keepList() moves it away, and prepare() clears one that stayed
    // behind.
    for (const fs::path& f : {m_paths.toolcopy, m_paths.database, m_paths.have}) collect(errors, removeFile(f));
    if (!m_copieddb.empty()) {
        std::error_code ec;
        if (!fs::remove(m_copieddb, ec) && ec)
            errors.push_back("Cannot delete " + m_copieddb.string() + ": " + ec.message());
        // Forgotten even when the removal failed, so another restore() does not repeat it.
        m_copieddb.clear();
    }
    // A report that came back meanwhile is not replaced: the backup then stays where it is.
    for (auto [backup, report] : {std::pair{&m_missbak, m_paths.homeMiss}, std::pair{&m_havebak, m_paths.homeHave}}) {
        if (backup->empty()) continue;
        if (auto moved = renameNoReplace(*backup, report); !moved)
            errors.push_back(moved.error().message + "; the backup is kept as " + backup->string());
        backup->clear();
    }
    return errors;
}

}  // namespace sw
