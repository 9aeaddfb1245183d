// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipWriter.h"

#include "archive/StreamedArchive.h"
#include "archive/TorrentZip.h"
#include "archive/ZipArchive.h"
#include "archive/ZipNames.h"

#include "core/FileHandle.h"
#include "core/LineReader.h"
#include "core/NoReplaceRename.h"
#include "core/TemporaryName.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

// Builds zip archives in a temporary file beside the target and puts them in place only after they
// have been read back. prepareNew() sorts the members, lets fill() stream each from its source (a
// zip, another archive, a plain file or bytes in memory) into a TorrentZipWriter, then has
// verify() check the result through libzip. The temporary is then moved to a free name by
// placeNew() or renamed over the old archive by rewrite(). Until that last step the target is left
// as it was. The two marks tell temporaries from other files, so the sweeps and isTemporaryName()
// depend on them.
constexpr std::string_view kTempMark = ".swtmp-", kSpillMark = ".swspill-";
// The bytes of a target's name that temporaryStem() keeps. Linux file systems commonly allow 255
// bytes in a name, so this leaves room for what a temporary's name adds.
constexpr std::size_t kStemBytes = 160;

struct ZipDiscard {
    // Closes the archive without writing anything, which suits handles opened only for reading.
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

std::string zipMessage(zip_t* za) { return zip_strerror(za); }

std::string codeMessage(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to the error object, so it is copied before zip_error_fini() frees it.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

Result<ZipPtr> openZip(const fs::path& file, int flags) {
    int code = 0;
    zip_t* za = zip_open(file.c_str(), flags, &code);
    if (!za) return Error{file.string() + ": " + codeMessage(code)};
    return ZipPtr(za);
}

// Writing and verifying both use this order, so member i of the list is entry i of the archive. It
// also puts equal names side by side for the duplicate check in prepareNew().
void sortForZip(std::vector<ZipWriterMember>& members) {
    std::sort(members.begin(), members.end(),
              [](const ZipWriterMember& a, const ZipWriterMember& b) { return torrentZipOrder(a.name, b.name); });
}

// Best effort: a path that cannot be opened or synced is not reported. Folders are passed with
// O_DIRECTORY, as a rename lasts through a crash only once its folder is synced.
void syncPath(const fs::path& path, int flags) {
    const FileHandle fd(::open(path.c_str(), flags | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

// An empty file succeeds without calling the sink. On a read error the sink has already had the
// chunks before it.
Status feedFile(const fs::path& file, const ChunkSink& sink) {
    const FileHandle fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return openError(file);
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return openError(file, "cannot read");
        if (n == 0) return success();
        sink(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
    }
}

/**
 * The members of one 7z or RAR archive that a new zip takes, read in a single pass in the
 * archive's order. A member asked for is streamed straight into the zip when the pass has not
 * gone by it; members the pass meets before they are asked for are spilled to temporary
 * files beside the target, and streamed from there when their turn comes.
 */
class StreamedSource {
public:
    StreamedSource(fs::path archive, fs::path stem) : m_archive(std::move(archive)), m_stem(std::move(stem)) {}
    // Spilled files still listed here were not asked for before the work ended, for example after
    // an error. Removal errors are ignored, as a destructor has nobody to tell.
    ~StreamedSource() {
        std::error_code ec;
        for (const auto& [position, file] : m_spilled) fs::remove(file, ec);
    }
    // A copy would have its own list of the same spilled files, and the first of the two to go
    // would delete them under the other.
    StreamedSource(const StreamedSource&) = delete;
    StreamedSource& operator=(const StreamedSource&) = delete;

    // To be called for each wanted member before the first feed(), because the pass drops entries
    // that are not noted here and cannot go back for them.
    void need(const ZipWriterMember& m) { m_needed.emplace(m.sourceIndex, m.sourceMember); }

    // Serves members in the order the zip wants them from an archive that is read only forwards.
    // If 2 and 5 are needed and 5 is asked for first, the pass skips 0 and 1, spills 2, skips 3
    // and 4 and streams 5; member 2 later comes from its file.
    Status feed(const ZipWriterMember& m, const ChunkSink& sink) {
        if (auto spilled = m_spilled.find(m.sourceIndex); spilled != m_spilled.end()) {
            const Status fed = feedFile(spilled->second, sink);
            std::error_code ec;
            // Deleted as soon as it has been used, whether that worked or not, so that disk space
            // is given back during the run.
            fs::remove(spilled->second, ec);
            m_spilled.erase(spilled);
            return fed;
        }
        // Opened at the first request and then kept, since its position is what makes this a
        // single pass.
        if (!m_cursor) {
            auto opened = StreamedCursor::open(m_archive);
            if (!opened) return opened.error();
            m_cursor = std::move(*opened);
        }
        for (;;) {
            auto next = m_cursor->next();
            if (!next) return next.error();
            // The archive ended before the wanted position, so it no longer has the entries that
            // were listed earlier.
            if (!*next) return changed();
            // Counts the entries the cursor returns, wanted or not, so that it stays in step with
            // sourceIndex.
            const std::uint64_t position = m_next++;
            const auto wanted = m_needed.find(position);
            if (wanted == m_needed.end()) continue;
            // The name at a needed position must still be the one noted. This catches a replaced
            // archive before data goes into the zip under the wrong name.
            if ((*next)->first != wanted->second) return changed();
            if (position == m.sourceIndex) return m_cursor->pump(sink);
            if (const Status spilled = spill(position); !spilled) return spilled;
        }
    }

private:
    Error changed() const { return Error{m_archive.string() + ": the archive changed while the tool was reading it"}; }

    // Must run while the cursor stands on the entry, as pump() gives the data of the current one.
    Status spill(std::uint64_t position) {
        const fs::path file = temporaryFor(m_stem, kSpillMark);
        // O_EXCL makes creation fail if the name exists, so another file is not overwritten; mode
        // 0600 keeps the copy readable by its owner only.
        const FileHandle fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!fd.valid()) return openError(file, "cannot create");
        // Recorded once the file exists and before it is filled, so the destructor also removes a
        // half-written one.
        m_spilled[position] = file;
        // A sink has no way to return an error. The flag remembers a failed write, makes later
        // chunks pass unused and is turned into an error after the pump.
        bool failed = false;
        const Status pumped = m_cursor->pump([&](std::span<const std::uint8_t> bytes) {
            const std::uint8_t* p = bytes.data();
            std::size_t left = bytes.size();
            while (left > 0 && !failed) {
                // write may take only part of the bytes, so the pointer and the count move on by
                // what it really took.
                const ssize_t n = ::write(fd.get(), p, left);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) failed = true;
                else {
                    p += n;
                    left -= static_cast<std::size_t>(n);
                }
            }
        });
        if (!pumped) return pumped;
        if (failed) return Error{file.string() + ": cannot be written: " + std::strerror(errno)};
        return success();
    }

    fs::path m_archive, m_stem;
    std::unique_ptr<StreamedCursor> m_cursor;
    std::uint64_t m_next = 0;
    // Entry position to the member name expected there.
    std::map<std::uint64_t, std::string> m_needed;
    std::map<std::uint64_t, fs::path> m_spilled;
};

/** Streams every member into the writer, each from its source. */
Status fill(TorrentZipWriter& out, const std::vector<ZipWriterMember>& members, const fs::path& stem, CopiedData copied) {
    // Holds failed openings as well as good ones. Elements of a map stay where they are when
    // others are added, so the pointers sourceMember() gives out stay valid while further zips are
    // opened.
    std::map<fs::path, Result<ZipArchive>> zips;
    std::map<fs::path, std::unique_ptr<StreamedSource>> streamed;
    for (const ZipWriterMember& m : members)
        if (m.sourceZip.empty() && !m.sourceArchive.empty()) {
            // This loop tells each source about its members before any data flows. Otherwise the
            // pass could go by an entry that a later member needs.
            auto& source = streamed[m.sourceArchive];
            if (!source) source = std::make_unique<StreamedSource>(m.sourceArchive, stem);
            source->need(m);
        }
    // The member of a source zip, the zip opened once for all the members taken from it.
    const auto sourceMember = [&](const ZipWriterMember& m) -> Result<std::pair<ZipArchive*, const ZipMember*>> {
        auto it = zips.find(m.sourceZip);
        if (it == zips.end()) it = zips.emplace(m.sourceZip, ZipArchive::open(m.sourceZip)).first;
        if (!it->second) return it->second.error();
        ZipArchive& zip = *it->second;
        const auto& entries = zip.members();
        // Matched by directory index and not by place in the list, because the list leaves out
        // folder entries.
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const ZipMember& e) { return e.index == m.sourceIndex; });
        if (entry == entries.end()) return Error{m.sourceZip.string() + ": the archive changed while the tool was reading it"};
        return std::make_pair(&zip, &*entry);
    };
    for (const ZipWriterMember& m : members) {
        MemberFeed feed;
        // By default the writer checks the CRC32. That changes only where the feed itself is known
        // to check against the same value.
        CrcCheck check = CrcCheck::writer;
        if (!m.sourceZip.empty()) {
            const auto source = sourceMember(m);
            if (!source) return source.error();
            ZipArchive* const zip = source->first;
            const ZipMember* const entry = source->second;
            // A member of a TorrentZip archive is deflated already as it would be here, as its mark
            // says: its data is copied, not inflated and deflated again, and checked when the
            // archive is read back. Checked data is deflated again like any other.
            if (copied == CopiedData::trusted && zip->marked() && entry->method == 8 && !(entry->flags & 1) && entry->size == m.size && entry->crc == m.crc) {
                // The deflated bytes go over as they are, with the size and CRC32 that were asked
                // for. Neither side inflates them here, so a wrong checksum shows up only in
                // verify().
                const Status added = out.addDeflated(m.name, m.size, m.crc, entry->compressedSize,
                                                     [zip, entry](const ChunkSink& sink) { return zip->readDeflated(*entry, sink); });
                if (!added) return added;
                continue;
            }
            feed = [zip, entry](const ChunkSink& sink) { return zip->read(*entry, sink); };
            // The reader fails on bytes whose CRC32 is not its entry's.
            if (entry->crc == m.crc) check = CrcCheck::feed;
        } else if (!m.sourceArchive.empty()) {
            feed = [&](const ChunkSink& sink) { return streamed[m.sourceArchive]->feed(m, sink); };
        } else if (!m.sourceFile.empty()) {
            feed = [&](const ChunkSink& sink) { return feedFile(m.sourceFile, sink); };
        } else {
            feed = [&](const ChunkSink& sink) {
                sink(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(m.bytes.data()), m.bytes.size()));
                return success();
            };
        }
        if (const Status added = out.add(m.name, m.size, m.crc, feed, check); !added) return added;
    }
    // Reached only when each member was added; an earlier failure returns without finishing the
    // archive.
    return out.finish();
}

}  // namespace

// Both the leading dot and a mark are needed: ".a.swtmp-1" is a temporary name, "a.swtmp-1" is
// not.
bool ZipWriter::isTemporaryName(const fs::path& file) {
    const std::string name = file.filename().string();
    return name.starts_with('.') && (name.find(kTempMark) != std::string::npos || name.find(kSpillMark) != std::string::npos);
}

// Reads the finished archive with libzip, a different reader from the one that supplied the data.
// It compares count, order, stored names, sizes and checksums and reads each member to its end.
// The list is taken by value because it is sorted here, so callers may pass any order.
Status ZipWriter::verify(const fs::path& archive, std::vector<ZipWriterMember> members) {
    sortForZip(members);
    // ZIP_CHECKCONS makes libzip compare the local headers with the central directory and refuse
    // the archive when they disagree.
    auto za = openZip(archive, ZIP_RDONLY | ZIP_CHECKCONS);
    if (!za) return za.error();
    const auto fail = [&](const std::string& why) { return Error{archive.string() + ": the new archive " + why}; };
    if (zip_get_num_entries(za->get(), 0) != static_cast<zip_int64_t>(members.size())) return fail("has a wrong count of members");
    std::vector<std::uint8_t> buffer(1 << 16);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const ZipWriterMember& m = members[i];
        zip_stat_t st;
        zip_stat_init(&st);
        // The name's bytes as they are stored, against those the writer stores for the name asked for.
        if (zip_stat_index(za->get(), i, ZIP_FL_ENC_RAW, &st) != 0 || !st.name || storedZipName(m.name).bytes != st.name ||
            st.size != m.size || st.crc != m.crc)
            return fail("does not list " + m.name + " as asked");
        // Without flags libzip gives the inflated bytes, so the reading below tests the deflate
        // data as well.
        zip_file_t* file = zip_fopen_index(za->get(), i, 0);
        if (!file) return fail("cannot open " + m.name + ": " + zipMessage(za->get()));
        // libzip checks the bytes against the entry's CRC32 (checked above to be the one asked
        // for) as it reaches their end, and fails the read when they differ.
        std::uint64_t size = 0;
        zip_int64_t n = 0;
        while ((n = zip_fread(file, buffer.data(), buffer.size())) > 0) size += static_cast<std::uint64_t>(n);
        const std::string readError = n < 0 ? zip_strerror(za->get()) : "";
        zip_fclose(file);
        if (n < 0) return fail("cannot be read back at " + m.name + ": " + readError);
        // Compares the bytes really read with the size asked for, not just the size the entry
        // states.
        if (size != m.size) return fail("holds other bytes for " + m.name);
    }
    return success();
}

// Shortens long names at a character boundary; the result is a base for other names, not a file.
// If a two-byte character takes bytes 159 and 160, the cut at 160 falls on its second byte and
// moves back to 159.
fs::path ZipWriter::temporaryStem(const fs::path& target) {
    std::string name = target.filename().string();
    if (name.size() <= kStemBytes) return target;
    std::size_t cut = kStemBytes;
    // Never in the middle of a UTF-8 character.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80) --cut;
    name.resize(cut);
    return target.parent_path() / name;
}

// Returns the path of a checked temporary, which the caller must then move or remove. When it
// fails after creating the file, it removes that file itself.
Result<fs::path> ZipWriter::prepareNew(const fs::path& target, std::vector<ZipWriterMember> members, Durability durability,
                                       Sweep sweep, CopiedData copied) {
    sortForZip(members);
    // Sorting has put equal names next to each other, so comparing neighbours is enough.
    for (std::size_t i = 1; i < members.size(); ++i)
        if (members[i].name == members[i - 1].name) return Error{target.string() + ": two members would be named " + members[i].name};
    // A killed run's temporaries for this target go first; a live run's are left alone.
    const fs::path stem = temporaryStem(target);
    // Comes before this run makes its own temporary and spill files under the same stem.
    if (sweep == Sweep::target) {
        sweepTemporaries(stem, kTempMark);
        sweepTemporaries(stem, kSpillMark);
    }
    // Placed in the target's folder, so the final step is a rename within one file system and not
    // a copy.
    const fs::path temp = temporaryFor(stem, kTempMark);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return Error{"cannot create " + target.parent_path().string() + ": " + ec.message()};
    {
        FileHandle fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!fd.valid()) return openError(temp, "cannot create");
        TorrentZipWriter out(fd.get(), temp);
        Status filled = fill(out, members, stem, copied);
        // Closed by hand because some write errors appear only at close, and the destructor could
        // not report them. release() gives up the descriptor first, so it is not closed twice.
        if (filled && ::close(fd.release()) != 0)
            filled = Error{temp.string() + ": cannot be written: " + std::strerror(errno)};
        if (!filled) {
            fs::remove(temp, ec);
            return filled.error();
        }
    }
    // Runs on the closed file through its path, so libzip sees just what a later reader would.
    const Status checked = verify(temp, members);
    if (!checked) {
        fs::remove(temp, ec);
        return checked.error();
    }
    // The data is synced before the caller renames the file; otherwise a crash could leave the
    // final name pointing at contents that had not reached the disk.
    if (durability == Durability::now) syncPath(temp, O_RDONLY);
    return temp;
}

// One call covers the whole file system that holds the folder, which costs less than syncing many
// new archives one by one.
Status ZipWriter::syncFileSystem(const fs::path& folder) {
    const FileHandle fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // syncfs also reports the file system's write errors of the data it had still to write.
    if (!fd.valid() || ::syncfs(fd.get()) != 0)
        return Error{folder.string() + ": what was written cannot be made durable: " + std::strerror(errno)};
    return success();
}

Result<RebuildOutcome> ZipWriter::writeNew(const fs::path& target, std::vector<ZipWriterMember> members,
                                           Durability durability, CopiedData copied) {
    std::error_code ec;
    // symlink_status does not follow links, so even a link to nothing counts as taken. This early
    // look only saves the work of building; placeNew() settles the matter when it moves the file.
    if (fs::exists(fs::symlink_status(target, ec))) return RebuildOutcome::clash;
    auto temp = prepareNew(target, std::move(members), durability, Sweep::target, copied);
    if (!temp) return temp.error();
    return placeNew(*temp, target, durability);
}

// Takes over the temporary: afterwards it has either become the target or been removed. A taken
// name is reported as an outcome, not as an error, so callers can tell it from a real failure.
Result<RebuildOutcome> ZipWriter::placeNew(const fs::path& temp, const fs::path& target, Durability durability) {
    std::error_code ec;
    const MoveResult moved = moveNoReplace(temp, target);
    if (moved.outcome != MoveOutcome::moved) fs::remove(temp, ec);
    if (moved.outcome == MoveOutcome::clash) return RebuildOutcome::clash;
    if (moved.outcome != MoveOutcome::moved) return Error{target.string() + ": cannot be put in place: " + moved.reason};
    // The new name is an entry in the folder, so the folder needs its own sync after the move.
    if (durability == Durability::now) syncPath(target.parent_path(), O_RDONLY | O_DIRECTORY);
    return RebuildOutcome::written;
}

void ZipWriter::sweepFolder(const fs::path& folder) {
    sweepTemporariesIn(folder, kTempMark);
    sweepTemporariesIn(folder, kSpillMark);
}

// Replaces an existing archive. Members may come from that same archive, because it stays in place
// under its name until the rename.
Status ZipWriter::rewrite(const fs::path& archive, std::vector<ZipWriterMember> members, CopiedData copied) {
    if (members.empty()) return Error{archive.string() + ": an archive with nothing left in it is removed, not rewritten"};
    auto temp = prepareNew(archive, std::move(members), Durability::now, Sweep::target, copied);
    if (!temp) return temp.error();
    // rename swaps the file in one step, so other programs find either the old archive or the new
    // one under this name.
    if (std::rename(temp->c_str(), archive.c_str()) != 0) {
        // The message is built before the cleanup, since removing the file could change errno.
        const Error e{archive.string() + ": cannot be replaced: " + std::strerror(errno)};
        std::error_code ec;
        fs::remove(*temp, ec);
        return e;
    }
    syncPath(archive.parent_path(), O_RDONLY | O_DIRECTORY);
    return success();
}

}  // namespace sw::audit
