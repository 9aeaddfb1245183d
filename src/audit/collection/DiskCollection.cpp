// SPDX-License-Identifier: GPL-3.0-or-later
#include "DiskCollection.h"

#include "model/MoveRecord.h"

#include "core/FileHandle.h"
#include "core/TemporaryName.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

/** The device of the nearest folder on the way to `path` that exists. */
std::optional<dev_t> deviceOf(fs::path path) {
    // Climbs one folder at a time until stat() succeeds: for /a/b/c.zip with only /a on disk, two
    // calls fail and the third gives the device of /a. This lets a target be asked about before
    // its folders are made. A path with no relative part left ends the climb with nothing.
    for (;;) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) return st.st_dev;
        if (!path.has_relative_path()) return std::nullopt;
        path = path.parent_path();
    }
}

/** The nearest folder on the way to `path` that exists (the path itself when it is one). */
fs::path existingFolder(fs::path path) {
    // An error while looking counts as no folder, so the climb goes on. A path that names a file
    // gives the folder that holds it.
    std::error_code ec;
    while (path.has_relative_path() && !fs::is_directory(path, ec)) path = path.parent_path();
    return path;
}

// Writes all of `bytes` or gives an error. write() may take fewer bytes than asked, so the view
// shrinks by what was taken until it is empty. After an error a part may be in the file already,
// and removing it is the caller's task.
Status writeAll(int fd, std::string_view bytes, const fs::path& file) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Error{file.string() + ": cannot be written: " + std::strerror(errno)};
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return success();
}

// The most that readMoveRecord() reads. A longer record is cut here, which loses at least its last
// terminator, so it is refused and never taken for a shorter path.
constexpr std::size_t kMaxRecordBytes = 1 << 16;

}  // namespace

namespace {

/** A mount point as /proc/self/mountinfo writes it: blanks, tabs, line ends and "\\" as octal escapes. */
std::string unescapedMountField(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape needs three more characters behind the backslash, so `i + 3` must still be
        // inside the field.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a blank. The three digits are then
                // stepped over here and the backslash by the loop itself.
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        // Ordinary characters, and a backslash that three octal digits do not follow, are kept as
        // they are.
        out += field[i];
    }
    return out;
}

/** The type of the mount holding `path` ("fuseblk", "fuse.fusefat", "ext4"), from /proc/self/mountinfo. */
std::string mountTypeOf(const fs::path& path) {
    std::ifstream mounts("/proc/self/mountinfo");
    // The longest mount point around the path wins, as the innermost mount is the one that serves
    // it: for /mnt/usb/games, /mnt/usb beats both / and /mnt. These are copies, because the fields
    // below are views into `line` and end with the next getline().
    std::string best, bestType;
    bool found = false;
    const std::string at = path.string();
    for (std::string line; std::getline(mounts, line);) {
        // ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
        std::vector<std::string_view> fields;
        // Without another blank `end` is the line's length, so the last field is still added and
        // `pos` then passes the length, which ends the loop.
        for (std::size_t pos = 0; pos <= line.size();) {
            const std::size_t end = std::min(line.find(' ', pos), line.size());
            fields.emplace_back(std::string_view(line).substr(pos, end - pos));
            pos = end + 1;
        }
        // The number of optional fields varies, so the type cannot be found by counting from the
        // front; it is the field right after the lone dash.
        const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
        if (fields.size() < 5 || dash == fields.end() || dash + 1 == fields.end()) continue;
        const std::string point = unescapedMountField(fields[4]);
        // A common prefix is not enough: /mnt/a does not hold /mnt/ab, so the next character must
        // be a slash. The root already ends in its slash and is let through by itself. Equality is
        // tested first, which keeps the index inside `at`.
        const bool inside = at == point || (at.starts_with(point) && (point == "/" || at[point.size()] == '/'));
        // A later mount on the same point hides the earlier one.
        if (inside && (!found || point.size() >= best.size())) {
            best = point;
            bestType = std::string(*(dash + 1));
            found = true;
        }
    }
    // Empty when the mount table could not be read or no line matched; windowsNamesOnly() then
    // falls back to trying a name.
    return bestType;
}

/** True when a file of a name Windows refuses cannot be made in `folder` (made and removed again to find out). */
bool refusesWindowsCharacters(const fs::path& folder) {
    const fs::path probe = temporaryFor(folder / "name?test:", ".swtmp-");
    // O_EXCL makes sure the file is a new one, so the unlink below cannot take away a file that
    // was there before.
    const FileHandle fd(::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    // These errors are read as a refusal of the name itself. Others, such as a folder without
    // write permission or a read-only mount, tell nothing about names and give false.
    if (!fd.valid()) return errno == EINVAL || errno == EPERM || errno == ENOENT || errno == EILSEQ;
    ::unlink(probe.c_str());
    return false;
}

}  // namespace

// Gives a name for the kind of file system when it takes only names Windows allows, or nothing.
// The surest and cheapest signs come first: the type number, then the mount's type for FUSE, and a
// trial file last, since that writes to the folder.
std::optional<std::string> windowsNamesOnly(const fs::path& folder) {
    // The folder may not exist yet, so its nearest existing parent is asked. Made absolute first,
    // a relative path can climb to a real folder instead of ending empty.
    const fs::path at = existingFolder(fs::absolute(folder));
    struct statfs st {};
    if (::statfs(at.c_str(), &st) != 0) return std::nullopt;
    constexpr long kFat = 0x4d44, kExfat = 0x2011BAB0, kNtfs = 0x5346544e, kFuse = 0x65735546;
    const long type = static_cast<long>(st.f_type);
    if (type == kFat) return "FAT";
    if (type == kExfat) return "exFAT";
    if (type == kNtfs) return "NTFS";
    // Linux's own file systems take every name; another kind (a network share, one not known
    // here) is tried.
    constexpr long kLinuxNames[] = {0xEF53, 0x58465342, 0x9123683E, 0x01021994, 0x2FC12FC1, 0xF2F52010, 0xCA451A4E, 0x794C7630};
    if (std::find(std::begin(kLinuxNames), std::end(kLinuxNames), type) != std::end(kLinuxNames)) return std::nullopt;
    if (type != kFuse) return refusesWindowsCharacters(at) ? std::optional<std::string>("this file system") : std::nullopt;
    // A FUSE mount tells what it serves by its type: "fuseblk" (exfat-fuse, ntfs-3g on a
    // device) or "fuse.NAME" for a subtype; plain "fuse" tells nothing, and a try does.
    std::error_code ec;
    // The mount table lists real paths, so links are resolved before the comparison. Should that
    // fail, the path is empty, no mount matches and the trial file decides.
    const std::string kind = mountTypeOf(fs::weakly_canonical(at, ec));
    // "fuse.exfat" gives "exfat"; "fuse" and "fuseblk" give an empty subtype, in which none of the
    // parts below is found.
    const std::string subtype = kind.starts_with("fuse.") ? kind.substr(5) : std::string();
    const auto has = [&](std::string_view part) { return subtype.find(part) != std::string::npos; };
    if (kind == "fuseblk") return "exFAT or NTFS (FUSE)";
    // Must come before the test for "fat", which "exfat" contains as well.
    if (has("exfat")) return "exFAT (FUSE)";
    if (has("ntfs")) return "NTFS (FUSE)";
    if (has("fat")) return "FAT (FUSE)";
    if (refusesWindowsCharacters(at)) return subtype.empty() ? std::string("this FUSE file system") : subtype + " (FUSE)";
    return std::nullopt;
}

bool takesWindowsNamesOnly(const fs::path& folder) { return windowsNamesOnly(folder).has_value(); }

bool DiskCollection::taken(const Location& where) const {
    std::error_code ec;
    // The link itself is looked at and not what it points to, so a dangling link also counts as
    // taken.
    return fs::exists(fs::symlink_status(where.path(), ec));
}

std::optional<std::string> DiskCollection::linkOnTheWay(const Location& where) const {
    // The root itself is not checked, only the folders below it; the last part of `rel` is the
    // file's own name and is left out.
    fs::path folder = where.root;
    for (const fs::path& part : where.rel.parent_path()) {
        folder /= part;
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0) return std::nullopt;  // made as a real folder when needed
        if (S_ISLNK(st.st_mode)) return "the folder " + folder.string() + " is a symbolic link; nothing is moved through it";
    }
    return std::nullopt;
}

std::optional<ZipFacts> DiskCollection::zipFacts(const Location& zip) const {
    auto opened = ZipArchive::open(zip.path());
    if (!opened) return std::nullopt;
    // Checked, the data under a mark must be what level 9 gives, or the zip is no TorrentZip file.
    const bool torrentZipped = opened->torrentZipped() && (m_copied == CopiedData::trusted || opened->deflatedAsMarked());
    return ZipFacts{opened->members(), opened->keptWhole(), torrentZipped};
}

bool DiskCollection::holdsMember(const Location& file, const Location& zip, std::uint64_t index, std::uint64_t size,
                                 std::uint32_t crc) const {
    std::error_code ec;
    // The cheap tests come first, so a file of another size is turned down before the zip is
    // opened. A symbolic link is refused even when it leads to the right bytes.
    if (!fs::is_regular_file(fs::symlink_status(file.path(), ec)) || fs::file_size(file.path(), ec) != size || ec) return false;
    auto archive = ZipArchive::open(zip.path());
    if (!archive) return false;
    const auto& members = archive->members();
    const auto member = std::find_if(members.begin(), members.end(), [&](const ZipMember& m) { return m.index == index; });
    // The entry must still be the one the caller knew: a zip changed since then may hold another
    // member at the same index.
    if (member == members.end() || member->size != size || member->crc != crc) return false;
    const FileHandle fd(::open(file.path().c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return false;
    // The file is read in step with the inflated member, one piece at a time, so neither is held
    // in memory whole. Both sizes are already known to be equal, so no check for bytes left over
    // in the file is needed.
    bool same = true;
    std::vector<char> buffer;
    const Status read = archive->read(*member, [&](std::span<const std::uint8_t> bytes) {
        // The callback cannot stop the reading of the zip, so after a difference the remaining
        // pieces are passed over.
        if (!same) return;
        buffer.resize(bytes.size());
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd.get(), buffer.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            // An early end or a read error leaves `got` short, which makes the comparison below
            // false before memcmp() runs.
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        same = got == bytes.size() && std::memcmp(buffer.data(), bytes.data(), got) == 0;
    });
    // Both are needed: a zip that fails halfway may have matched up to that point.
    return read.ok() && same;
}

bool DiskCollection::sameFileSystem(const Location& a, const Location& b) const {
    const auto da = deviceOf(a.path()), db = deviceOf(b.path());
    // Unknown: the rename is tried, and tells itself when it cannot reach.
    return !da || !db || *da == *db;
}

bool DiskCollection::namesSameFile(const Location& file, const Location& name) const { return isOtherSpelling(file.path(), name.path()); }

// Where the file system has no rename without replace, the executor moves as across file
// systems: a record of the move, a copy, a sync, a comparison, then the original removed.
MoveResult DiskCollection::move(const Location& from, const Location& to) { return moveNoReplace(from.path(), to.path(), false); }

MoveResult DiskCollection::copy(const Location& from, const Location& to, Durability durability) {
    // With `batched` the copy is durable only after a later sync(), so the original must stay
    // until then.
    return copyNoReplace(from.path(), to.path(), durability == Durability::now);
}

namespace {

/** The outcome of a failed link or clone, by its error. */
MoveResult linkFailure(int err) {
    // The errors are kept apart so that the caller can choose: a taken name, two file systems, a
    // file system without this feature, or a real failure such as a full disk.
    if (err == EEXIST) return MoveResult{MoveOutcome::clash, {}};
    if (err == EXDEV) return MoveResult{MoveOutcome::otherFileSystem, std::strerror(err)};
    if (err == EPERM || err == EOPNOTSUPP || err == ENOTSUP || err == EINVAL || err == ENOTTY || err == ENOSYS)
        return MoveResult{MoveOutcome::unsupported, std::strerror(err)};
    return MoveResult{MoveOutcome::failed, std::strerror(err)};
}

}  // namespace

MoveResult DiskCollection::hardLink(const Location& from, const Location& to) {
    std::error_code ec;
    fs::create_directories(to.path().parent_path(), ec);
    if (ec) return MoveResult{MoveOutcome::failed, "cannot create " + to.path().parent_path().string() + ": " + ec.message()};
    // link() never replaces a file: a taken name fails with EEXIST.
    if (::link(from.path().c_str(), to.path().c_str()) == 0) return MoveResult{MoveOutcome::moved, {}};
    return linkFailure(errno);
}

MoveResult DiskCollection::clone(const Location& from, const Location& to) {
    // Spares the work when the name is already taken. A name taken after this point is still
    // caught by moveNoReplace() below.
    if (taken(to)) return MoveResult{MoveOutcome::clash, {}};
    std::error_code ec;
    fs::create_directories(to.path().parent_path(), ec);
    if (ec) return MoveResult{MoveOutcome::failed, "cannot create " + to.path().parent_path().string() + ": " + ec.message()};
    const FileHandle in(::open(from.path().c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) return MoveResult{MoveOutcome::failed, std::strerror(errno)};
    const fs::path temp = temporaryFor(to.path(), ".swtmp-");
    // The block below closes the new file before it is moved. Its early return removes nothing,
    // since no file was made there.
    MoveResult result{MoveOutcome::moved, {}};
    {
        FileHandle out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!out.valid()) return MoveResult{MoveOutcome::failed, temp.string() + ": cannot be created: " + std::strerror(errno)};
        // The clone is synced under its temporary name, so a file that appears under the final
        // name already has its content on disk.
        if (::ioctl(out.get(), FICLONE, in.get()) != 0) result = linkFailure(errno);
        else if (::fsync(out.get()) != 0) result = MoveResult{MoveOutcome::failed, std::strerror(errno)};
    }
    if (result.outcome == MoveOutcome::moved) result = moveNoReplace(temp, to.path());
    // After a clash or a failure the temporary still has its own name and is removed; after a move
    // that name no longer exists.
    if (result.outcome != MoveOutcome::moved) fs::remove(temp, ec);
    return result;
}

MoveResult DiskCollection::extract(const Location& zip, std::uint64_t index, std::uint64_t size, std::uint32_t crc,
                                   const Location& to) {
    const auto failed = [](std::string why) { return MoveResult{MoveOutcome::failed, std::move(why)}; };
    auto archive = ZipArchive::open(zip.path());
    if (!archive) return failed(archive.error().message);
    const auto& members = archive->members();
    const auto member = std::find_if(members.begin(), members.end(), [&](const ZipMember& m) { return m.index == index; });
    // The size and CRC32 noted earlier must still match the directory, or the index could now
    // point at another member.
    if (member == members.end() || member->size != size || member->crc != crc)
        return failed(zip.path().string() + " changed while the tool was reading it");
    if (taken(to)) return MoveResult{MoveOutcome::clash, {}};
    std::error_code ec;
    fs::create_directories(to.path().parent_path(), ec);
    if (ec) return failed("cannot create " + to.path().parent_path().string() + ": " + ec.message());
    const fs::path temp = temporaryFor(to.path(), ".swtmp-");
    Status written = success();
    {
        FileHandle fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!fd.valid()) return failed(temp.string() + ": cannot be created: " + std::strerror(errno));
        // Counts and sums what is really streamed, to be held against the values asked for. An
        // empty member leaves both at 0, which matches an entry of size 0 and CRC32 0.
        std::uint64_t got = 0;
        uLong sum = ::crc32(0, nullptr, 0);
        Status sunk = success();
        const Status read = archive->read(*member, [&](std::span<const std::uint8_t> bytes) {
            // After a failed write the remaining pieces are ignored, so the first error is the one
            // reported and nothing is written after a gap.
            if (!sunk) return;
            got += bytes.size();
            sum = ::crc32_z(sum, bytes.data(), bytes.size());
            sunk = writeAll(fd.get(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), temp);
        });
        // An error of the zip is reported before one of the output file.
        written = !read ? read : sunk;
        if (written && (got != size || sum != crc)) written = Error{temp.string() + ": holds other bytes than " + member->name};
        // Synced before the move, so that after a power cut the final name cannot stand for a file
        // whose data never reached the disk.
        if (written && ::fsync(fd.get()) != 0) written = Error{temp.string() + ": cannot be made durable: " + std::strerror(errno)};
        // Closed by hand because a late write error may show only here, while the temporary can
        // still be dropped. release() gives up the descriptor first, so it is not closed a second
        // time.
        if (written && ::close(fd.release()) != 0) written = Error{temp.string() + ": cannot be written: " + std::strerror(errno)};
    }
    // The final name is touched only when each step above succeeded.
    MoveResult result = written ? moveNoReplace(temp, to.path()) : failed(written.error().message);
    if (result.outcome != MoveOutcome::moved) fs::remove(temp, ec);
    return result;
}

Status DiskCollection::compare(const Location& a, const Location& b) const { return compareFiles(a.path(), b.path()); }

Status DiskCollection::remove(const Location& file) {
    std::error_code ec;
    // A file that is already gone is no error, so removing it again succeeds.
    fs::remove(file.path(), ec);
    if (ec) return Error{ec.message()};
    return success();
}

// `where` may be a file or not exist yet, so the nearest existing folder stands for its file
// system.
Status DiskCollection::sync(const Location& where) { return ZipWriter::syncFileSystem(existingFolder(where.path())); }

// `where` is the folder to sweep, not a file in it.
void DiskCollection::sweepTemporaries(const Location& where) { ZipWriter::sweepFolder(where.path()); }

Result<fs::path> DiskCollection::prepareArchive(const Location& target, std::vector<ZipWriterMember> members) {
    // The folder is not swept here: the caller runs sweepTemporaries() on it once beforehand. The
    // archive is not durable yet either, so sync() must succeed before an original it replaces is
    // removed.
    return ZipWriter::prepareNew(target.path(), std::move(members), Durability::batched, Sweep::folderSwept, m_copied);
}

Result<RebuildOutcome> DiskCollection::placeArchive(const fs::path& temp, const Location& target) {
    return ZipWriter::placeNew(temp, target.path(), Durability::batched);
}

void DiskCollection::discardArchive(const fs::path& temp) {
    // An error is dropped; a temporary that stays behind keeps its hidden name.
    std::error_code ec;
    fs::remove(temp, ec);
}

Status DiskCollection::rewriteArchive(const Location& archive, std::vector<ZipWriterMember> members) {
    return ZipWriter::rewrite(archive.path(), std::move(members), m_copied);
}

Result<Location> DiskCollection::recordMove(const Location& from, const Location& to) {
    // The record lies beside the target, under a name that carries the mark of a move record.
    const fs::path record = temporaryFor(to.path(), kMoveRecordMark);
    std::error_code ec;
    fs::create_directories(record.parent_path(), ec);
    if (ec) return Error{"cannot create " + record.parent_path().string() + ": " + ec.message()};
    std::string text;
    // Each part ends with a NUL, the one byte that no path can hold. From /a with x.zip to /b with
    // n/x.zip makes 3 + 6 + 3 + 8 = 20 bytes. The order must match the one readMoveRecord()
    // expects.
    for (const fs::path* part : {&from.root, &from.rel, &to.root, &to.rel}) text += part->native() + '\0';
    {
        FileHandle fd(::open(record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!fd.valid()) return Error{record.string() + ": cannot be created: " + std::strerror(errno)};
        Status written = writeAll(fd.get(), text, record);
        if (written && ::fsync(fd.get()) != 0) written = Error{record.string() + ": cannot be made durable: " + std::strerror(errno)};
        if (!written) {
            // A half-written record must not stay, as it would tell of a move that never began.
            fs::remove(record, ec);
            return written.error();
        }
    }
    // Syncing the file does not cover its name; that belongs to the folder, which is synced as
    // well.
    const FileHandle folder(::open(record.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) ::fsync(folder.get());
    return to.at(to.rel.parent_path() / record.filename());
}

std::optional<std::pair<Location, Location>> DiskCollection::readMoveRecord(const Location& record) const {
    const FileHandle fd(::open(record.path().c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    std::string text(kMaxRecordBytes, '\0');
    std::size_t got = 0;
    for (ssize_t n = 0; got < text.size(); got += static_cast<std::size_t>(n)) {
        n = ::read(fd.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) {
            // The loop header adds `n` after each pass, so the -1 of an interrupted read must
            // become 0 first.
            n = 0;
            continue;
        }
        if (n <= 0) break;
    }
    text.resize(got);
    std::vector<std::string> parts;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\0', start);
        // A last part without its terminator means the record was cut short, so the path in it
        // cannot be relied on.
        if (end == std::string::npos) return std::nullopt;
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Exactly four parts, none empty, make a record; an empty file gives no parts and is refused
    // here too.
    if (parts.size() != 4 || parts[0].empty() || parts[1].empty() || parts[2].empty() || parts[3].empty()) return std::nullopt;
    return std::make_pair(Location{parts[0], parts[1]}, Location{parts[2], parts[3]});
}

}  // namespace sw::audit
