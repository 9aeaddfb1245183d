// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "collection/Collection.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace sw::audit::test {

/**
 * Folders in memory: the names that are taken, the folders that are links, the zips' ends,
 * each file's bytes and which root lies on which file system. Every change the executor asks
 * for is written down as one line ("move a -> b") and carried out on those values; a line
 * listed in `failing` fails instead, with that reason. Archives are prepared on the executor's
 * worker threads, in no fixed order: those lines go to `prepared` apart.
 */
class FakeCollection final : public Collection {
public:
    // Content by place. A key that is present means the name is taken, whatever its content. The
    // fake itself writes "member" for an extracted file, "zip" for a placed archive and "record"
    // for a move record.
    std::map<Location, std::string> files;
    // Each entry is the link's own place, with the path of the folder as its relative part.
    std::set<Location> linkedFolders;
    // Set by the test alone: no call changes it. A zip that should also occupy its name needs an
    // entry in `files` as well.
    std::map<Location, ZipFacts> zips;
    /** The file system of each root; roots not listed are on file system 0. */
    std::map<std::filesystem::path, int> fileSystemOf;
    /** The roots on a file system that can share blocks between files (a clone). */
    std::set<std::filesystem::path> clones;
    /** Calls that fail, by their line, with the reason given. */
    std::map<std::string, std::string> failing;

    // Mutable because compare is const and is still written down. Failed calls are listed too, in
    // the order in which they were made.
    mutable std::vector<std::string> calls;
    // A set, so its order depends on the lines and not on which worker came first.
    std::set<std::string> prepared;

    bool taken(const Location& where) const override {
        const std::lock_guard lock(m_mutex);
        return files.contains(where);
    }
    std::optional<std::string> linkOnTheWay(const Location& where) const override {
        // Looks from the nearest folder upwards: for a/b/c.nes it asks for a/b and then a, and
        // stops at the empty path. The file itself and the root are not asked for. `rel` must be
        // relative, as the parent of "/" is "/" and the loop would not end.
        for (std::filesystem::path folder = where.rel.parent_path(); !folder.empty(); folder = folder.parent_path())
            if (linkedFolders.contains(where.at(folder))) return "the folder " + folder.generic_string() + " is a symbolic link";
        return std::nullopt;
    }
    std::optional<ZipFacts> zipFacts(const Location& zip) const override {
        const auto it = zips.find(zip);
        if (it == zips.end()) return std::nullopt;
        return it->second;
    }
    // Goes by the marker that extract leaves, so a test can set a file's content to "member" to
    // stand for one that was extracted earlier. The index, size and CRC play no part.
    bool holdsMember(const Location& file, const Location& /*zip*/, std::uint64_t /*index*/, std::uint64_t /*size*/,
                     std::uint32_t /*crc*/) const override {
        const auto it = files.find(file);
        return it != files.end() && it->second == "member";
    }
    bool sameFileSystem(const Location& a, const Location& b) const override { return device(a.root) == device(b.root); }

    // Sets the pattern for the calls below: the line is written down first, then a listed failure
    // is returned, then a taken target is a clash. In both of those cases `files` stays as it was.
    MoveResult move(const Location& from, const Location& to) override {
        if (auto failed = call("move " + from.shown() + " -> " + to.shown())) return MoveResult{MoveOutcome::failed, *failed};
        if (files.contains(to)) return MoveResult{MoveOutcome::clash, {}};
        files[to] = files[from];
        files.erase(from);
        return MoveResult{MoveOutcome::moved, {}};
    }
    // The durability is not part of the line, so `calls` cannot show it. A copy that worked
    // reports `moved`, as a move does.
    MoveResult copy(const Location& from, const Location& to, Durability /*durability*/) override {
        if (auto failed = call("copy " + from.shown() + " -> " + to.shown())) return MoveResult{MoveOutcome::failed, *failed};
        if (files.contains(to)) return MoveResult{MoveOutcome::clash, {}};
        files[to] = files[from];
        return MoveResult{MoveOutcome::moved, {}};
    }
    MoveResult extract(const Location& zip, std::uint64_t index, std::uint64_t /*size*/, std::uint32_t /*crc*/,
                       const Location& to) override {
        // The member's index follows a "#", so the line ends in "#0 -> target" for the first
        // member. The same text is the key for `failing`.
        if (auto failed = call("extract " + zip.shown() + "#" + std::to_string(index) + " -> " + to.shown()))
            return MoveResult{MoveOutcome::failed, *failed};
        if (files.contains(to)) return MoveResult{MoveOutcome::clash, {}};
        files[to] = "member";
        return MoveResult{MoveOutcome::moved, {}};
    }
    MoveResult hardLink(const Location& from, const Location& to) override {
        if (auto failed = call("link " + from.shown() + " -> " + to.shown())) return MoveResult{MoveOutcome::failed, *failed};
        // Tested before the clash, so a target that is both taken and on another file system
        // reports otherFileSystem.
        if (device(from.root) != device(to.root)) return MoveResult{MoveOutcome::otherFileSystem, "Invalid cross-device link"};
        if (files.contains(to)) return MoveResult{MoveOutcome::clash, {}};
        files[to] = files[from];
        return MoveResult{MoveOutcome::moved, {}};
    }
    MoveResult clone(const Location& from, const Location& to) override {
        if (auto failed = call("clone " + from.shown() + " -> " + to.shown())) return MoveResult{MoveOutcome::failed, *failed};
        // Only the target's root is looked up; whether the source lies on the same file system is
        // not asked.
        if (!clones.contains(to.root)) return MoveResult{MoveOutcome::unsupported, "Operation not supported"};
        if (files.contains(to)) return MoveResult{MoveOutcome::clash, {}};
        files[to] = files[from];
        return MoveResult{MoveOutcome::moved, {}};
    }
    Status compare(const Location& a, const Location& b) const override {
        if (auto failed = call("compare " + a.shown() + " " + b.shown())) return Error{*failed};
        // Both files must be in `files`, since at() throws for a missing one. A difference is
        // reported under the name of the second file.
        if (files.at(a) != files.at(b)) return Error{b.shown() + " differs"};
        return success();
    }
    // Removing a file that is not there succeeds as well; a failure comes only from `failing`.
    Status remove(const Location& file) override {
        if (auto failed = call("remove " + file.shown())) return Error{*failed};
        files.erase(file);
        return success();
    }
    // The line names only the root, whatever place is asked for, while syncFile names the file.
    // Both begin with "sync ".
    Status sync(const Location& where) override {
        if (auto failed = call("sync " + where.root.generic_string())) return Error{*failed};
        return success();
    }
    Status syncFile(const Location& file) override {
        if (auto failed = call("sync " + file.shown())) return Error{*failed};
        return success();
    }
    // Only asks whether the name is there; size and CRC are ignored. The call is not written down,
    // so it does not disturb the expected `calls`.
    Status holdsDump(const Location& file, std::uint64_t /*size*/, std::uint32_t /*crc*/) const override {
        const std::lock_guard lock(m_mutex);
        if (!files.contains(file)) return Error{file.shown() + " is not there"};
        return success();
    }
    // Only written down. The result of call() is dropped, so an entry in `failing` has no effect
    // here.
    void sweepTemporaries(const Location& where) override { call("sweep " + where.shown()); }
    Result<std::filesystem::path> prepareArchive(const Location& target, std::vector<ZipWriterMember> members) override {
        std::string line = "prepare " + target.shown() + ":";
        for (const ZipWriterMember& m : members) line += " " + m.name;
        // Does not go through call(), which would put the line into `calls` at a point that
        // changes from run to run. The line is built before the lock, as it uses nothing shared.
        const std::lock_guard lock(m_mutex);
        prepared.insert(line);
        if (const auto it = failing.find(line); it != failing.end()) return Error{it->second};
        // No file is made yet: the name only ties this call to the later "place temp of ..." or
        // "discard temp of ..." line, and placeArchive is what takes the target's name.
        return std::filesystem::path("temp of " + target.shown());
    }
    Result<RebuildOutcome> placeArchive(const std::filesystem::path& temp, const Location& target) override {
        if (auto failed = call("place " + temp.generic_string() + " -> " + target.shown())) return Error{*failed};
        if (files.contains(target)) return RebuildOutcome::clash;
        files[target] = "zip";
        return RebuildOutcome::written;
    }
    void discardArchive(const std::filesystem::path& temp) override { call("discard " + temp.generic_string()); }
    // The members count only by their names, in the order given. The archive's entries in `files`
    // and `zips` stay as they are.
    Status rewriteArchive(const Location& archive, std::vector<ZipWriterMember> members) override {
        std::string line = "rewrite " + archive.shown() + ":";
        for (const ZipWriterMember& m : members) line += " " + m.name;
        if (auto failed = call(line)) return Error{*failed};
        return success();
    }
    Result<Location> recordMove(const Location& from, const Location& to) override {
        if (auto failed = call("record " + from.shown() + " -> " + to.shown())) return Error{*failed};
        // The record lies beside the target under a hidden name: for b/x.nes it is
        // b/.x.nes.swmove-1. The number is fixed, so a second record for the same target replaces
        // the first.
        const Location record = to.at(to.rel.parent_path() / ("." + to.rel.filename().string() + ".swmove-1"));
        files[record] = "record";
        // Kept apart from `files`, whose entry only makes the name taken; readMoveRecord finds the
        // two places here.
        m_records[record] = {from, to};
        return record;
    }
    std::optional<std::pair<Location, Location>> readMoveRecord(const Location& record) const override {
        const auto it = m_records.find(record);
        if (it == m_records.end()) return std::nullopt;
        return it->second;
    }

    /** A record as a killed run leaves it, beside `to`. */
    Location leaveRecord(const Location& from, const Location& to) {
        // The result is used unchecked, so the matching "record" line must not be in `failing`.
        const Location record = *recordMove(from, to);
        // Empties the whole list, so that the test sees only the calls of the run that follows.
        // Call this before anything whose lines are to be kept.
        calls.clear();
        return record;
    }

private:
    int device(const std::filesystem::path& root) const {
        const auto it = fileSystemOf.find(root);
        // Roots that are not listed share number 0, so they lie on one file system unless the test
        // says otherwise.
        return it == fileSystemOf.end() ? 0 : it->second;
    }
    /** Writes the call down; the reason when it is to fail. */
    std::optional<std::string> call(std::string line) const {
        const std::lock_guard lock(m_mutex);
        // Looked up before the line is moved into `calls`, because it is left without a usable
        // value after that.
        const auto it = failing.find(line);
        calls.push_back(std::move(line));
        if (it == failing.end()) return std::nullopt;
        return it->second;
    }

    // Mutable so that const calls can lock it. It keeps workers that add to `prepared` apart from
    // each other and from call().
    mutable std::mutex m_mutex;
    std::map<Location, std::pair<Location, Location>> m_records;
};

}  // namespace sw::audit::test
