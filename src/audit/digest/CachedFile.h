// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "digest/DumpDigest.h"
#include "digest/HashCache.h"

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sw::audit {

/**
 * The digest cache as one file of the collection sees it while it is matched: the digests
 * kept for the file as it is now (stamped before anything is read), and those computed for
 * it in this run, handed back to the cache in one piece by commit(). A stream is the file
 * itself (`member` empty) or one archive member (a key naming its place and name).
 */
class CachedFile {
public:
    /** Without a cache (null), finds nothing and keeps nothing. */
    CachedFile(HashCache* cache, std::filesystem::path path);

    /** The digest of the stream made for that request, when the cache has it. */
    std::optional<DumpDigest> find(const std::string& member, const DigestRequest& request) const;
    void keep(const std::string& member, const DigestRequest& request, const DumpDigest& digest);
    /** The archive members the cache knows for the request, in their order, as (key, digest). */
    std::vector<std::pair<std::string, DumpDigest>> members(const DigestRequest& request) const;
    /** Marks the archive's member list as complete for the request (an archive read to its end). */
    void keepMemberList(const DigestRequest& request, std::size_t count);
    std::optional<std::size_t> memberCount(const DigestRequest& request) const;

    /** A zip member as its archive's directory gives it, and the member whose data it names. */
    struct DirectoryEntry {
        std::string key;
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
        std::size_t source = 0;
    };
    void keepDirectoryEntry(const DirectoryEntry& entry);
    /** The directory entries kept, in the order they were kept. */
    std::vector<DirectoryEntry> directory() const;
    /**
     * A zip's directory as it is now (names, sizes, CRC32s), on a file system whose stamps do
     * not tell every change: the digests kept for its members, never used there, are dropped
     * when it is not the directory kept.
     */
    void checkDirectory(const std::vector<DirectoryEntry>& now);
    void commit();

    /**
     * Whether every entry of a row names its stream in a form this code reads; a row that
     * does not is dropped (damaged on disk, or written by another version).
     */
    static bool readsBack(const std::vector<CachedDigest>& entries);

private:
    bool usable(const std::string& member) const;
    bool worthKeeping(const std::string& member) const;
    /** Where the entries of a stream are in m_entries, in their order; none when it has none. */
    const std::vector<std::size_t>& entriesOf(const std::string& member) const;
    void add(CachedDigest entry);
    /** Drops the entries of a stream for which `drop` holds. */
    template <class Drop>
    void dropWhere(const std::string& member, Drop drop);
    void clear();
    /** Whether that very entry is kept. */
    bool holds(const CachedDigest& entry) const;

    HashCache* m_cache;
    std::filesystem::path m_path;
    std::optional<FileStamp> m_stamp;
    /**
     * Every entry in the order kept; a dropped one stays in place, marked in m_dropped, so that
     * the places in m_byMember hold. An archive of many members is looked up member by member:
     * each look-up reads only that member's entries.
     */
    std::vector<CachedDigest> m_entries;
    std::vector<bool> m_dropped;
    std::unordered_map<std::string, std::vector<std::size_t>> m_byMember;
    bool m_changed = false;
    /** The file's stamp tells every change (its file system keeps exact times). */
    bool m_exact = true;
    /** The zip's directory is the one kept: its members' digests may be used. */
    bool m_directoryChecked = false;
    /** The file is a zip whose directory was read now. */
    bool m_directoryRead = false;
};

/** The text a digest request is known by in the cache: a digest made for another is not used. */
std::string requestKey(const DigestRequest& request);

}  // namespace sw::audit
