// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Result.h"
#include "dat/Digests.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace sw::audit {

/** What identifies one version of a file: any write, truncation or replacement changes it. */
struct FileStamp {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t mtimeNs = 0, ctimeNs = 0;

    /** The stamp of a file (not following a last symbolic link is not wanted: the content counts). */
    static std::optional<FileStamp> of(const std::filesystem::path& file);
    bool operator==(const FileStamp&) const = default;
};

/**
 * The digests of one stream of a file: the file itself (`member` empty) or one archive member,
 * whole (`variant` empty) or as the reader took it apart (a header left out, bytes swapped:
 * the variant's name is the reader's own). A digest not computed is left out.
 */
struct CachedDigest {
    std::string member;
    std::string variant;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::optional<dat::Md5Digest> md5;
    std::optional<dat::Sha1Digest> sha1;
    std::optional<dat::Sha256Digest> sha256 = {};
    bool operator==(const CachedDigest&) const = default;
};

/**
 * Digests of the collection's files kept between runs in an SQLite database, keyed by the
 * file's device, inode, size and both times to the nanosecond: a file whose stamp changed in
 * any way is read again, so the cache never changes an answer, only its speed. The stamp is
 * trusted that far only on file systems that keep exact times (keepsExactStamps()).
 *
 * A file changed within the last moments before the run began (the recent window, by default
 * kRecentWindow) is not kept: its next change could fall in the same tick of the file system's
 * clock and leave its stamp as it was.
 *
 * The rows of one folder are read in one query by load(); lookups and new entries from the
 * hashing workers then need no database access, and flush() writes the new entries and drops
 * the rows of files that are gone in one transaction. A database that cannot be opened,
 * read or written is rebuilt once, else left alone: the run goes on without the cache and
 * one warning goes to `warnings`.
 */
/** The kind of file system a file is on, as statfs's f_type gives it; nothing when it cannot be told. */
using FileSystemKind = std::function<std::optional<std::int64_t>(const std::filesystem::path&)>;

/** The statfs type of the file system holding `file`. */
std::optional<std::int64_t> fileSystemKindOf(const std::filesystem::path& file);

/**
 * Whether a file system of that kind stamps every change of a file with a modification time
 * to the nanosecond and a change time of its own that no program can set back: ext2/3/4,
 * XFS, btrfs, tmpfs, ZFS, F2FS, bcachefs and overlayfs (whose upper layer is one of these).
 * FAT and exFAT (times in steps of 2 s or 10 ms, no change time), FUSE and network mounts
 * and unknown kinds are not.
 */
bool keepsExactStamps(std::int64_t kind);

/** Wider than the coarsest tick file systems stamp changes with (a 100 Hz kernel's 10 ms). */
inline constexpr std::chrono::nanoseconds kRecentWindow = std::chrono::milliseconds(100);

class HashCache {
public:
    /** An unused cache: finds nothing, keeps nothing. */
    HashCache() = default;
    /**
     * The cache in `file`, created with its folder when missing. Files changed within
     * `recentWindow` before load() are not kept.
     */
    HashCache(std::filesystem::path file, std::ostream& warnings, std::chrono::nanoseconds recentWindow = kRecentWindow);
    ~HashCache();
    HashCache(const HashCache&) = delete;
    HashCache& operator=(const HashCache&) = delete;

    /** $XDG_CACHE_HOME/shelfwarden/digests.sqlite, or ~/.cache/... ; empty when neither is set. */
    static std::filesystem::path defaultFile();
    /** Removes the cache file; a missing file is no error. */
    static Status clear(const std::filesystem::path& file);

    bool active() const { return m_db != nullptr; }

    /** Reads the entries of every file below `root` (an absolute folder). */
    void load(const std::filesystem::path& root);
    /** The digests kept for the file when its stamp is still the one stored. Thread-safe. */
    std::optional<std::vector<CachedDigest>> find(const std::filesystem::path& file, const FileStamp& stamp) const;
    /**
     * Keeps the digests of a file, replacing what was kept for it, unless the file changed too
     * shortly before load() to be told apart from a change to come. Thread-safe.
     */
    void store(const std::filesystem::path& file, const FileStamp& stamp, std::vector<CachedDigest> digests);
    /**
     * A row found for the file that does not read back: said once per run (one warning for
     * all such rows); the file is read again and its row replaced. Thread-safe.
     */
    void unreadable(const std::filesystem::path& file);
    /**
     * Whether the stamp of a file on `device` (the file `file` is one of its files) tells
     * every change to it: only then are the digests kept for a file or an archive's members
     * trusted; elsewhere every file and member is read again (a zip's directory tells sizes and
     * CRC32s, not the bytes a rewrite with the times kept may have changed).
     * Asked once per device. Thread-safe.
     */
    bool trustsStamps(const std::filesystem::path& file, std::uint64_t device) const;
    /** Tells file system kinds some other way than statfs (tests). */
    void setFileSystemKind(FileSystemKind kind) { m_fileSystemKind = std::move(kind); }
    /** Marks a file as present, so flush() keeps its row though nothing new was stored. Thread-safe. */
    void seen(const std::filesystem::path& file);
    /**
     * Writes what was stored and, with `prune`, removes the rows of files below the loaded
     * folder that were neither seen nor stored and are gone from the disk.
     */
    void flush(bool prune);

private:
    struct Row {
        FileStamp stamp;
        std::vector<CachedDigest> digests;
    };
    bool openDatabase(bool rebuild);
    void warn(const std::string& what);
    void close();

    std::filesystem::path m_file;
    std::ostream* m_warnings = nullptr;
    sqlite3* m_db = nullptr;
    bool m_warned = false;
    bool m_rowWarned = false;
    std::filesystem::path m_root;
    /** Files whose stamp is newer than this (nanoseconds since the epoch) are not kept. */
    std::int64_t m_keepBeforeNs = 0;
    std::chrono::nanoseconds m_recentWindow = kRecentWindow;
    std::map<std::string, Row> m_rows;
    mutable std::mutex m_mutex;
    std::map<std::string, Row> m_new;
    mutable std::set<std::string> m_seen;
    FileSystemKind m_fileSystemKind = fileSystemKindOf;
    mutable std::map<std::uint64_t, bool> m_exactDevices;
};

/** The byte form a row's digests are kept in, and back; nothing for bytes that are not one. */
std::string encodeDigests(const std::vector<CachedDigest>& digests);
std::optional<std::vector<CachedDigest>> decodeDigests(std::string_view bytes);

}  // namespace sw::audit
