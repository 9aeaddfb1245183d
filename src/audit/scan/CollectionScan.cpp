// SPDX-License-Identifier: GPL-3.0-or-later
#include "CollectionScan.h"

#include "model/MoveRecord.h"

#include "core/TextUtil.h"

#include <algorithm>
#include <set>
#include <utility>

#include <sys/stat.h>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

// A linear search is enough for these short name lists; the comparison ignores case, so "nesren"
// matches an entry "NESRen".
bool inList(const std::vector<std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return equalsIgnoreCase(n, name); });
}

/** True when `file` (a canonical path) lies below the folder `root`. */
bool isInside(const fs::path& file, const fs::path& root) {
    std::error_code ec;
    // The root is resolved too, because `file` already is: a root reached through a link would
    // otherwise never match. A root that cannot be resolved holds nothing.
    const fs::path base = fs::canonical(root, ec);
    if (ec) return false;
    const fs::path rel = file.lexically_relative(base);
    // Whole path components are compared, not characters: for the root /d/set, the file /d/set2/x
    // gives "../set2/x" and is outside, though the strings share a prefix.
    return !rel.empty() && *rel.begin() != "..";
}

// Adds what lies in `root / rel` to `out`, calling itself for subfolders; `rel` is empty at the
// top. An unreadable folder costs one line in `problems` and the walk of the others goes on.
void walk(const fs::path& root, const fs::path& rel, bool recursive, const ScanRules& rules, CollectionListing& out) {
    std::error_code ec;
    fs::directory_iterator it(root / rel, fs::directory_options::none, ec);
    if (ec) {
        out.problems.push_back((root / rel).string() + ": cannot read the folder: " + ec.message());
        return;
    }
    const bool top = rel.empty();
    // A failed increment sets `ec` and makes `it` the end iterator, so the loop stops and the
    // check after it reports the error.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        if (name.empty()) continue;
        const fs::path entryRel = rel / name;
        // Kept apart from `ec`, so that a failed check of one entry is not taken for a failure to
        // read the folder.
        std::error_code sec;
        if (name.front() == '.') {
            // is_regular_file follows links, so a link posing as a move record has to be ruled out
            // separately.
            if (isMoveRecordName(name) && entry.is_regular_file(sec) && !entry.is_symlink(sec))
                out.unfinishedMoves.push_back(Location{root, entryRel});
            continue;
        }
        // is_directory follows links as well: a linked folder arrives here and must be turned away
        // before the recursion.
        if (entry.is_directory(sec)) {
            if (entry.is_symlink(sec)) {
                if (rules.incoming) out.problems.push_back(entry.path().string() + ": a symbolic link to a folder; not followed");
                continue;
            }
            // Below an own folder the walk is recursive even when the scan is not:
            // "NESRen/a/b.nes" is listed either way.
            if (recursive) walk(root, entryRel, true, rules, out);
            else if (top && inList(rules.ownFolders, name)) walk(root, entryRel, true, rules, out);
            continue;
        }
        // A link whose target is gone is no regular file, so it drops out here without a line in
        // `problems`.
        if (!entry.is_regular_file(sec)) continue;
        if (top && inList(rules.skipNames, name)) continue;
        if (entry.is_symlink(sec)) {
            // A link may name any file on the system: only one that stays in the collection counts.
            const fs::path target = fs::canonical(entry.path(), sec);
            if (sec || (!rules.incoming && !isInside(target, root))) {
                out.problems.push_back(entry.path().string() + ": a symbolic link to a file outside the folder (" +
                                       (sec ? sec.message() : target.string()) + "); left out");
                continue;
            }
        }
        // Asked only of a file the scan may read: never through a link out of the folder.
        if (rules.ownFile && rules.ownFile(entry.path())) continue;
        // The size is that of the file a link names, not of the link.
        const std::uintmax_t size = entry.file_size(sec);
        if (sec) {
            out.problems.push_back(entry.path().string() + ": " + sec.message());
            continue;
        }
        out.files.push_back(CollectionFile{root, entryRel, size, entry.is_symlink(sec)});
    }
    if (ec) out.problems.push_back((root / rel).string() + ": cannot read the folder: " + ec.message());
}

/** Leaves out each link to a file that is listed itself, naming it in `problems`. */
void dropLinksToListedFiles(const fs::path& root, CollectionListing& out) {
    if (std::none_of(out.files.begin(), out.files.end(), [](const CollectionFile& f) { return f.link; })) return;
    std::set<std::pair<dev_t, ino_t>> listed;
    for (const CollectionFile& f : out.files) {
        struct stat st {};
        // Device and inode identify a file whatever path leads to it. Only entries that are not
        // links go in, so two links to one unlisted file both stay.
        if (!f.link && ::lstat((root / f.rel).c_str(), &st) == 0) listed.emplace(st.st_dev, st.st_ino);
    }
    std::erase_if(out.files, [&](const CollectionFile& f) {
        struct stat st {};
        // stat follows the link, where lstat above did not, so the numbers compared are the
        // target's. A link that cannot be followed any more stays listed.
        if (!f.link || ::stat((root / f.rel).c_str(), &st) != 0 || !listed.count({st.st_dev, st.st_ino})) return false;
        std::error_code ec;
        out.problems.push_back((root / f.rel).string() + ": a symbolic link to " + fs::canonical(root / f.rel, ec).string() +
                               ", which is looked at itself; the link is left as it is");
        return true;
    });
}

}  // namespace

CollectionListing listCollection(const fs::path& root, const ScanRules& rules) {
    CollectionListing out;
    walk(root, {}, rules.recursive, rules, out);
    // This needs the finished walk, since a link may be met before the file it names.
    dropLinksToListedFiles(root, out);
    // Directory iteration has no set order; sorting by relative path makes the file list the same
    // from run to run.
    std::sort(out.files.begin(), out.files.end(), [](const CollectionFile& a, const CollectionFile& b) { return a.rel < b.rel; });
    return out;
}

}  // namespace sw::audit
