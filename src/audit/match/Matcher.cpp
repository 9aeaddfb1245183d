// SPDX-License-Identifier: GPL-3.0-or-later
#include "Matcher.h"

#include "archive/ArchiveReader.h"
#include "archive/StreamedArchive.h"
#include "archive/ZipArchive.h"
#include "digest/CachedFile.h"
#include "digest/DumpDigest.h"
#include "match/SharedDigest.h"
#include "model/SafeName.h"

#include "core/TextUtil.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <unordered_set>

namespace sw::audit {

using namespace sw::dat;

namespace fs = std::filesystem;

namespace {

/** How the cache knows a member of an archive: its place in the archive and its name, "index/name". */
std::string memberKey(std::uint64_t index, std::string_view name) { return std::to_string(index) + "/" + std::string(name); }

/** The member's name in such a key; nothing when the key has none. */
std::optional<std::string> memberNameOf(const std::string& key) {
    const std::size_t slash = key.find('/');
    if (slash == std::string::npos) return std::nullopt;
    return key.substr(slash + 1);
}

/** What matching one file gives, before ROMs are handed out. */
struct FileMatch {
    AuditedFile file;
    std::vector<Dump> dumps;
    std::vector<std::string> notes;
    std::size_t inflations = 0;
};

DigestRequest requestFor(const Dat& dat, const MatchOptions& options) {
    DigestRequest request;
    request.md5 = dat.needsMd5();
    request.sha1 = dat.hasSha1() || options.deep;
    // Before the size is known: whatever some dump may need.
    request.sha256 = dat.hasSha256() && (options.deep || dat.sha256DecidesAny());
    request.headers = options.headers;
    request.n64ByteOrder = options.n64ByteOrder;
    return request;
}

/** digestRequestFor() over the request that holds for every dump. */
DigestRequest requestForSize(const Dat& dat, const MatchOptions& options, DigestRequest request, std::uint64_t size) {
    const bool wholeFits = dat.hasSize(size);
    request.wholeHashes = wholeFits || options.deep;
    request.n64ByteOrder = request.n64ByteOrder && wholeFits;
    std::erase_if(request.headers,
                  [&](HeaderKind kind) { return size <= headerSize(kind) || !dat.hasSize(size - headerSize(kind)); });
    // SHA-256 is read when a deep scan asks for it, else only where size and CRC32 may not tell ROMs apart.
    request.sha256 = dat.hasSha256() && (options.deep || dat.sha256DecidesAtSize(size) ||
                                         std::any_of(request.headers.begin(), request.headers.end(), [&](HeaderKind kind) {
                                             return dat.sha256DecidesAtSize(size - headerSize(kind));
                                         }));
    return request;
}

/** Whether the hashes of the dump with each of the header bytes in front need a SHA-256 too. */
bool sha256WithPrefixes(const Dat& dat, const MatchOptions& options, std::uint64_t size, const std::vector<std::string>& prefixes) {
    return dat.hasSha256() && (options.deep || std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
                                   return dat.sha256DecidesAtSize(size + prefix.size());
                               }));
}

/**
 * Whether every hash the DAT gives for the ROM agrees with the dump's; `which` names one that
 * does not. A SHA-256 counts where it was read for the dump (a deep scan) or where size and
 * CRC32 may not tell the ROM from another (and it was then read).
 */
bool agrees(const Dat& dat, const DatRom& rom, const Hashes& hashes, std::string& which) {
    if (rom.sha256 && (hashes.sha256 || dat.sha256Decides(rom.crc, rom.size)) && !(hashes.sha256 && *hashes.sha256 == *rom.sha256)) {
        which = "SHA-256";
        return false;
    }
    if (rom.sha1) {
        which = "SHA-1";
        return hashes.sha1 && *hashes.sha1 == *rom.sha1;
    }
    if (rom.md5) {
        which = "MD5";
        return hashes.md5 && *hashes.md5 == *rom.md5;
    }
    return true;
}

/**
 * Keeps the ROMs whose every hash agrees with `hashes`; the others are collisions: same size
 * and CRC32, other bytes. Returns true when some ROM was kept.
 */
bool verify(const Dat& dat, std::span<const std::uint32_t> roms, const Hashes& hashes, std::string_view form,
            std::string_view dumpName, Dump& dump, std::vector<std::string>& notes) {
    std::vector<std::uint32_t> kept;
    for (std::uint32_t rom : roms) {
        std::string which;
        if (agrees(dat, dat.roms()[rom], hashes, which)) {
            kept.push_back(rom);
            continue;
        }
        const std::string& game = dat.games()[dat.roms()[rom].game].name;
        dump.note = "size and CRC32 match " + game + " but " + which + " differs";
        notes.push_back(std::string(dumpName) + ": size and CRC32 agree with " + game + " (" + dat.roms()[rom].name +
                        ") but its " + which + " does not: not taken for it");
    }
    if (kept.empty()) return false;
    dump.candidates = std::move(kept);
    dump.form = std::string(form);
    dump.sha1 = hashes.sha1;
    return true;
}

/** Matches the forms of a dump in turn: as it is, without its header, in big-endian order. */
void matchDigest(const Dat& dat, const DumpDigest& digest, std::string_view dumpName, Dump& dump,
                 std::vector<std::string>& notes) {
    dump.size = digest.whole.size;
    dump.crc = digest.whole.crc;
    dump.sha1 = digest.whole.sha1;
    if (verify(dat, dat.find(digest.whole.crc, digest.whole.size), digest.whole, {}, dumpName, dump, notes)) return;
    if (digest.stripped &&
        verify(dat, dat.find(digest.stripped->crc, digest.stripped->size), *digest.stripped,
               "without its " + std::to_string(headerSize(digest.header)) + "-byte header", dumpName, dump, notes))
        return;
    if (digest.bigEndian)
        verify(dat, dat.find(digest.bigEndian->crc, digest.bigEndian->size), *digest.bigEndian,
               digest.byteSwapped ? "byte-swapped, in big-endian order" : "little-endian, in big-endian order", dumpName,
               dump, notes);
}

/** The distinct header bytes of the headered ROMs a headerless dump of that CRC32 and size may be. */
std::vector<std::string> headersFor(const Dat& dat, std::uint32_t crc, std::uint64_t size) {
    std::vector<std::string> headers;
    for (std::uint32_t rom : dat.findWithoutHeader(crc, size))
        if (std::find(headers.begin(), headers.end(), dat.roms()[rom].header) == headers.end())
            headers.push_back(dat.roms()[rom].header);
    return headers;
}

/** Matches a headerless dump against the headered ROMs, from the digests with their headers in front. */
void matchWithHeaders(const Dat& dat, const DumpDigest& digest, const std::vector<std::string>& headers,
                      std::string_view dumpName, Dump& dump, std::vector<std::string>& notes) {
    for (std::size_t i = 0; i < headers.size() && i < digest.prefixed.size(); ++i) {
        std::vector<std::uint32_t> roms;
        for (std::uint32_t rom : dat.findWithoutHeader(digest.whole.crc, digest.whole.size))
            if (dat.roms()[rom].header == headers[i]) roms.push_back(rom);
        if (verify(dat, roms, digest.prefixed[i],
                   "with the DAT's " + std::to_string(headers[i].size()) + "-byte header in front", dumpName, dump, notes))
            return;
    }
}

/** Each target's request for a dump of that size, as it decides it alone. */
std::vector<std::optional<DigestRequest>> requestsForSize(std::span<const MatchTarget> targets, std::uint64_t size) {
    std::vector<std::optional<DigestRequest>> requests;
    for (const MatchTarget& t : targets)
        requests.emplace_back(requestForSize(*t.dat, t.options, requestFor(*t.dat, t.options), size));
    return requests;
}

/** What every target asks of any dump, whatever its size: all that a 7z or RAR member is hashed for. */
SharedRequest baseRequest(std::span<const MatchTarget> targets) {
    std::vector<std::optional<DigestRequest>> requests;
    for (const MatchTarget& t : targets) requests.emplace_back(requestFor(*t.dat, t.options));
    return SharedRequest(std::move(requests));
}

/** The digests of a stream for each request, when the cache has every one of them. */
std::optional<std::vector<DumpDigest>> findAll(const CachedFile& cached, const std::string& member,
                                               std::span<const DigestRequest> requests) {
    std::vector<DumpDigest> digests;
    for (const DigestRequest& request : requests) {
        auto kept = cached.find(member, request);
        if (!kept) return std::nullopt;
        digests.push_back(std::move(*kept));
    }
    return digests;
}

void keepAll(CachedFile& cached, const std::string& member, std::span<const DigestRequest> requests,
             std::span<const DumpDigest> digests) {
    for (std::size_t i = 0; i < requests.size() && i < digests.size(); ++i) cached.keep(member, requests[i], digests[i]);
}

/** The digests of a file for the requests, from the cache when it has them, else read once and kept there. */
Result<std::vector<DumpDigest>> cachedDigestFile(const fs::path& path, std::span<const DigestRequest> requests,
                                                 CachedFile& cached) {
    if (auto kept = findAll(cached, {}, requests)) return std::move(*kept);
    auto digests = digestFileOnce(path, requests);
    if (digests) keepAll(cached, {}, requests, *digests);
    return digests;
}

void matchLoose(std::span<const MatchTarget> targets, const fs::path& path, const std::string& shown, CachedFile& cached,
                std::vector<FileMatch>& matches) {
    std::uint64_t size = matches.front().file.file.size;
    SharedRequest request(requestsForSize(targets, size));
    auto digests = cachedDigestFile(path, request.passes(), cached);
    if (digests && digests->front().whole.size != size) {
        // Changed since it was listed: read again for the size it has now.
        size = digests->front().whole.size;
        request = SharedRequest(requestsForSize(targets, size));
        digests = cachedDigestFile(path, request.passes(), cached);
    }
    if (!digests) {
        for (FileMatch& match : matches) match.file.problem = digests.error().message;
        return;
    }
    std::vector<Dump> dumps(targets.size());
    std::vector<std::optional<DigestRequest>> withHeaders(targets.size());
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const Dat& dat = *targets[t].dat;
        const DumpDigest digest = *request.shareOf(t, *digests);
        matchDigest(dat, digest, shown, dumps[t], matches[t].notes);
        if (!dumps[t].candidates.empty()) continue;
        // The header bytes to put in front are known only now: a second read, for the dumps
        // that may be a headered ROM without its header, once for every target.
        std::vector<std::string> headers = headersFor(dat, digest.whole.crc, digest.whole.size);
        const DigestRequest& own = *request.own(t);
        if (!headers.empty()) {
            const bool sha256 = sha256WithPrefixes(dat, targets[t].options, digest.whole.size, headers);
            withHeaders[t] = DigestRequest{own.md5, own.sha1, {}, false, std::move(headers), false, sha256};
        }
    }
    const SharedRequest second(std::move(withHeaders));
    if (second.any()) {
        auto prefixed = cachedDigestFile(path, second.passes(), cached);
        for (std::size_t t = 0; t < targets.size(); ++t) {
            if (!second.own(t)) continue;
            if (!prefixed) {
                matches[t].file.problem = prefixed.error().message;
                continue;
            }
            matchWithHeaders(*targets[t].dat, *second.shareOf(t, *prefixed), second.own(t)->prefixes, shown, dumps[t],
                             matches[t].notes);
        }
    }
    for (std::size_t t = 0; t < targets.size(); ++t)
        if (matches[t].file.problem.empty()) matches[t].dumps.push_back(std::move(dumps[t]));
}

/** Whether a member, by the size and CRC32 of its directory entry, could be some ROM's dump in any form. */
bool worthInflating(const Dat& dat, std::uint32_t crc, std::uint64_t size, const MatchOptions& options) {
    if (options.deep || !dat.find(crc, size).empty() || !dat.findWithoutHeader(crc, size).empty()) return true;
    if (options.n64ByteOrder && dat.hasSize(size)) return true;
    return std::any_of(options.headers.begin(), options.headers.end(), [&](HeaderKind kind) {
        return size > headerSize(kind) && dat.hasSize(size - headerSize(kind));
    });
}

/** Each target's request for a member whose size and CRC32 a zip's directory gives, with the header bytes that CRC calls for. */
std::vector<DigestRequest> zipMemberRequests(std::span<const MatchTarget> targets, std::uint32_t crc, std::uint64_t size) {
    std::vector<DigestRequest> requests;
    for (const MatchTarget& t : targets) {
        requests.push_back(requestForSize(*t.dat, t.options, requestFor(*t.dat, t.options), size));
        requests.back().prefixes = headersFor(*t.dat, crc, size);
        requests.back().sha256 = requests.back().sha256 || sha256WithPrefixes(*t.dat, t.options, size, requests.back().prefixes);
    }
    return requests;
}

/** The requests of the targets for which some of the members naming one data is worth inflating. */
SharedRequest worthRequests(std::span<const MatchTarget> targets, const std::vector<DigestRequest>& requests,
                            const std::function<bool(const MatchTarget&)>& worth) {
    std::vector<std::optional<DigestRequest>> own(targets.size());
    for (std::size_t t = 0; t < targets.size(); ++t)
        if (worth(targets[t])) own[t] = requests[t];
    return SharedRequest(std::move(own));
}

/** Matches a member's digest as a target's DAT alone would: as it is and in its forms, else with header bytes in front. */
void matchMember(const MatchTarget& target, const DumpDigest& digest, const std::vector<std::string>& prefixes,
                 const std::string& name, Dump& dump, std::vector<std::string>& notes) {
    matchDigest(*target.dat, digest, name, dump, notes);
    if (dump.candidates.empty()) matchWithHeaders(*target.dat, digest, prefixes, name, dump, notes);
}

/**
 * An archive of any kind, read at most once, front to back, for every target. A member is
 * hashed unless the cache has its digest; a zip member only when its directory entry could be
 * some target's ROM's dump, with the header bytes its CRC32 calls for hashed in front (a
 * member whose bytes do not give that CRC fails to read), and data that several entries name
 * once. A 7z or RAR archive whose members the cache knows in full is not read at all. The
 * first target counts the members inflated. An error leaves `matches` as they were.
 */
Status matchArchive(std::span<const MatchTarget> targets, ArchiveReader& archive, const std::string& shown,
                    CachedFile& cached, std::vector<FileMatch>& matches) {
    struct Member {
        ArchiveEntry entry;
        SharedRequest request;
        /** The digests of its data, one for each of the request's passes; none when it was not read. */
        std::vector<DumpDigest> digests;
        /** The member whose data it names. */
        std::size_t source = 0;
    };
    const SharedRequest base = baseRequest(targets);
    std::vector<Member> members;
    for (const ArchiveEntry& entry : archive.listing()) members.push_back(Member{entry, base, {}, entry.index});
    if (archive.listsAhead()) {
        std::vector<CachedFile::DirectoryEntry> directory;
        for (const Member& m : members)
            directory.push_back({memberKey(m.entry.index, m.entry.name), m.entry.size, m.entry.crc.value_or(0), m.source});
        cached.checkDirectory(directory);
    }
    // The first member of each data, in the order it was met.
    std::vector<std::size_t> order;
    bool fromCache = false;
    if (!archive.listsAhead()) {
        const auto count = cached.memberCount(base.passes().front());
        std::vector<std::pair<std::string, DumpDigest>> kept;
        if (count) kept = cached.members(base.passes().front());
        if (count && kept.size() == *count) {
            fromCache = true;
            for (auto& [key, digest] : kept) {
                std::vector<DumpDigest> digests{std::move(digest)};
                const auto further = findAll(cached, key, std::span(base.passes()).subspan(1));
                if (!further) {
                    fromCache = false;
                    break;
                }
                digests.insert(digests.end(), further->begin(), further->end());
                const std::size_t i = members.size();
                members.push_back(Member{ArchiveEntry{memberNameOf(key).value_or(key), digests.front().whole.size, {}, i, {i}},
                                         base, std::move(digests), i});
                order.push_back(i);
            }
            if (!fromCache) {
                members.clear();
                order.clear();
            }
        }
    }
    if (!fromCache) {
        std::vector<std::unique_ptr<DumpHasher>> hashers;
        SharedRequest request;
        std::string key;
        const Status read = archive.read(
            [&](const ArchiveEntry& entry) -> ChunkSink {
                if (!archive.listsAhead()) members.push_back(Member{entry, base, {}, entry.index});
                request = base;
                if (entry.crc) {
                    // A zip's directory gives the size exactly before anything is read.
                    request = worthRequests(targets, zipMemberRequests(targets, *entry.crc, entry.size), [&](const MatchTarget& t) {
                        return std::any_of(entry.sharing.begin(), entry.sharing.end(), [&](std::size_t i) {
                            return worthInflating(*t.dat, *members[i].entry.crc, members[i].entry.size, t.options);
                        });
                    });
                    if (!request.any()) return {};
                }
                order.push_back(entry.index);
                for (std::size_t i : entry.sharing) {
                    members[i].source = entry.index;
                    members[i].request = request;
                }
                key = memberKey(entry.index, entry.name);
                if (auto found = findAll(cached, key, request.passes())) {
                    for (std::size_t i : entry.sharing) members[i].digests = *found;
                    return {};
                }
                hashers.clear();
                for (const DigestRequest& pass : request.passes()) hashers.push_back(std::make_unique<DumpHasher>(pass, entry.size));
                return [&](std::span<const std::uint8_t> bytes) {
                    for (auto& hasher : hashers) hasher->update(bytes);
                };
            },
            [&](const ArchiveEntry& entry) {
                std::vector<DumpDigest> digests;
                for (auto& hasher : hashers) digests.push_back(hasher->finish());
                keepAll(cached, key, request.passes(), digests);
                for (std::size_t i : entry.sharing) members[i].digests = digests;
            });
        if (!read) return read;
    }

    for (std::size_t t = 0; t < targets.size(); ++t) {
        std::vector<Dump> dumps(members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            dumps[i].member = members[i].entry.name;
            dumps[i].size = members[i].entry.size;
            dumps[i].crc = members[i].entry.crc.value_or(0);
        }
        for (std::size_t first : order)
            for (std::size_t i : members[first].entry.sharing) {
                const auto digest = members[i].request.shareOf(t, members[i].digests);
                if (!digest) continue;
                matchMember(targets[t], *digest, members[i].request.own(t)->prefixes, shown + "/" + members[i].entry.name,
                            dumps[i], matches[t].notes);
            }
        matches[t].file.archive = true;
        matches[t].dumps = std::move(dumps);
        matches[t].inflations = t == 0 ? archive.inflations() : 0;
    }
    if (fromCache) return success();
    // A zip's directory too, so that the next run need not open the archive at all.
    if (archive.listsAhead())
        for (const Member& m : members)
            cached.keepDirectoryEntry({memberKey(m.entry.index, m.entry.name), m.entry.size, *m.entry.crc, m.source});
    cached.keepMemberList(base.passes().front(), members.size());
    return success();
}

/**
 * A zip the cache knows in full, matched from its kept directory and digests as matchArchive
 * would from the archive; false (nothing done) when something it would read is not kept.
 */
bool matchZipFromCache(std::span<const MatchTarget> targets, const std::string& shown, const CachedFile& cached,
                       std::vector<FileMatch>& matches) {
    const auto count = cached.memberCount(baseRequest(targets).passes().front());
    const std::vector<CachedFile::DirectoryEntry> directory = cached.directory();
    if (!count || directory.size() != *count) return false;
    std::vector<ZipMember> members(directory.size());
    std::vector<Dump> blank(directory.size());
    for (std::size_t i = 0; i < directory.size(); ++i) {
        auto name = memberNameOf(directory[i].key);
        if (!name || directory[i].source >= directory.size()) return false;
        members[i].name = std::move(*name);
        members[i].size = directory[i].size;
        members[i].crc = directory[i].crc;
        blank[i].member = members[i].name;
        blank[i].size = members[i].size;
        blank[i].crc = members[i].crc;
    }
    // The members naming each data, by the member that holds it.
    std::vector<std::vector<std::size_t>> naming(directory.size());
    for (std::size_t j = 0; j < directory.size(); ++j) naming[directory[j].source].push_back(j);
    std::vector<std::vector<Dump>> dumps(targets.size(), blank);
    std::vector<std::vector<std::string>> notes(targets.size());
    for (std::size_t i = 0; i < directory.size(); ++i) {
        const std::size_t front = directory[i].source;
        const std::vector<DigestRequest> requests = zipMemberRequests(targets, members[front].crc, members[front].size);
        const SharedRequest request = worthRequests(targets, requests, [&](const MatchTarget& t) {
            return std::any_of(naming[front].begin(), naming[front].end(), [&](std::size_t j) {
                return worthInflating(*t.dat, members[j].crc, members[j].size, t.options);
            });
        });
        // Not read last time: fine when nothing of its data's group was worth reading.
        const auto digests = request.any() ? findAll(cached, directory[front].key, request.passes())
                                           : std::optional<std::vector<DumpDigest>>(std::vector<DumpDigest>{});
        if (!digests) return false;
        const std::string name = shown + "/" + members[i].name;
        for (std::size_t t = 0; t < targets.size(); ++t) {
            // A target that would not have read it still takes a digest kept for its own request.
            const auto digest = request.own(t) ? request.shareOf(t, *digests) : cached.find(directory[front].key, requests[t]);
            if (digest) matchMember(targets[t], *digest, requests[t].prefixes, name, dumps[t][i], notes[t]);
        }
    }
    for (std::size_t t = 0; t < targets.size(); ++t) {
        matches[t].file.archive = true;
        matches[t].dumps = std::move(dumps[t]);
        matches[t].notes.insert(matches[t].notes.end(), notes[t].begin(), notes[t].end());
    }
    return true;
}

std::vector<FileMatch> matchFile(std::span<const MatchTarget> targets, const CollectionFile& file) {
    std::vector<FileMatch> matches(targets.size());
    for (FileMatch& match : matches) match.file.file = file;
    const fs::path path = file.path();
    const std::string shown = reportLine(file.rel.generic_string());
    // Stamped before anything is read: a change while it is read leaves a stamp the cache will not know.
    CachedFile cached(targets.front().options.cache, path);
    if (isZipName(file.rel) && matchZipFromCache(targets, shown, cached, matches)) {
        cached.commit();
        return matches;
    }
    // An archive that cannot be read is looked at as it is, and said so.
    const auto unreadable = [&](const Error& error) {
        std::string why = error.message;
        if (why.rfind(path.string(), 0) == 0) why.erase(0, path.string().size());
        for (FileMatch& match : matches) match.notes.push_back(shown + reportLine(why) + "; looked at as a plain file");
    };
    if (isZipName(file.rel)) {
        auto zip = openZipReader(path);
        if (zip) {
            const Status read = matchArchive(targets, **zip, shown, cached, matches);
            if (!read) {
                for (FileMatch& match : matches) {
                    match.file.archive = true;
                    match.file.problem = read.error().message;
                }
                matches.front().inflations = (*zip)->inflations();
            } else {
                cached.commit();
            }
            return matches;
        }
        // Renaming and rewriting go by the name: another kind of archive under a zip's name is not read as one.
        if (const ArchiveKind kind = archiveKindOf(path); kind == ArchiveKind::sevenZip || kind == ArchiveKind::rar) {
            const std::string name = archiveKindName(kind, path);
            unreadable(Error{": not a readable zip archive: it is a " + name + " archive (name it ." +
                             (kind == ArchiveKind::rar ? std::string("rar") : name) + " to have it read)"});
        } else {
            unreadable(zip.error());
        }
    }
    if (isOtherArchiveName(file.rel)) {
        if (const Status read = matchArchive(targets, *openStreamedReader(path), shown, cached, matches); !read) {
            unreadable(read.error());
        } else {
            cached.commit();
            return matches;
        }
    }
    matchLoose(targets, path, shown, cached, matches);
    if (std::all_of(matches.begin(), matches.end(), [](const FileMatch& m) { return m.file.problem.empty(); })) cached.commit();
    return matches;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

bool inOwnFolder(const CollectionFile& file, const MatchOptions& options) {
    const std::string first = file.rel.begin()->string();
    return std::any_of(options.ownFolders.begin(), options.ownFolders.end(),
                       [&](const std::string& f) { return equalsIgnoreCase(f, first) && file.rel.has_parent_path(); });
}

/** True when the file already carries the name a rename would give it for this ROM. */
bool namedAs(const Dat& dat, const AuditedFile& file, std::uint32_t rom, const MatchOptions& options) {
    const DatRom& r = dat.roms()[rom];
    const std::string game = withSeparator(dat.games()[r.game].name, options.separator);
    const std::string name = file.file.rel.filename().string();
    const std::string stem = file.file.rel.stem().string();
    if (auto safe = safeFileName(game); safe && stem == *safe) return true;
    if (file.archive) return false;
    auto safeRom = safeFileName(withSeparator(lastComponent(r.name), options.separator));
    return safeRom && name == *safeRom;
}

void assignRoms(const Dat& dat, const MatchOptions& options, Audit& audit) {
    audit.romOwner.assign(dat.roms().size(), std::nullopt);
    std::vector<std::uint32_t> order(audit.dumps.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // Files that an earlier run filed away come first, so they keep their ROMs and a new copy
    // becomes the duplicate.
    std::stable_partition(order.begin(), order.end(), [&](std::uint32_t d) {
        return inOwnFolder(audit.files[audit.dumps[d].file].file, options);
    });
    // A link to a file the scan does not list comes last: a real copy is never its duplicate.
    std::stable_partition(order.begin(), order.end(), [&](std::uint32_t d) { return !audit.files[audit.dumps[d].file].file.link; });
    for (std::uint32_t d : order) {
        Dump& dump = audit.dumps[d];
        for (std::uint32_t rom : dump.candidates)
            if (!audit.romOwner[rom] && namedAs(dat, audit.files[dump.file], rom, options)) {
                audit.romOwner[rom] = d;
                dump.rom = rom;
                break;
            }
    }
    for (std::uint32_t d : order) {
        Dump& dump = audit.dumps[d];
        if (dump.rom || dump.candidates.empty()) continue;
        for (std::uint32_t rom : dump.candidates)
            if (!audit.romOwner[rom]) {
                audit.romOwner[rom] = d;
                dump.rom = rom;
                break;
            }
        if (!dump.rom) {
            dump.rom = dump.candidates.front();
            for (std::uint32_t rom : dump.candidates)
                if (namedAs(dat, audit.files[dump.file], rom, options)) {
                    dump.rom = rom;
                    break;
                }
            dump.duplicate = true;
        }
    }
    // Bytes that several ROMs share: a dump stands for every such ROM no other dump took, so
    // that each game holding them is had.
    for (std::uint32_t d : order) {
        const Dump& dump = audit.dumps[d];
        if (dump.duplicate) continue;
        for (std::uint32_t rom : dump.candidates)
            if (!audit.romOwner[rom]) audit.romOwner[rom] = d;
    }
}

bool ownsAll(const Dat& dat, const Audit& audit, std::uint32_t game) {
    const auto& roms = dat.games()[game].roms;
    return std::all_of(roms.begin(), roms.end(), [&](std::uint32_t r) { return audit.romOwner[r].has_value(); });
}

/**
 * Entries of one name are one game: had when one of them is complete. A second complete entry
 * is a copy of the game: its dumps become duplicates of the one kept, which is the entry
 * filed away by an earlier run, else the first.
 */
void settleAlternatives(const Dat& dat, const MatchOptions& options, Audit& audit) {
    audit.complete.assign(dat.games().size(), false);
    for (std::uint32_t g = 0; g < dat.games().size(); ++g) audit.complete[g] = ownsAll(dat, audit, g);
    const auto filed = [&](std::uint32_t game) {
        const auto& roms = dat.games()[game].roms;
        return std::all_of(roms.begin(), roms.end(), [&](std::uint32_t r) {
            return inOwnFolder(audit.files[audit.dumps[*audit.romOwner[r]].file].file, options);
        });
    };
    audit.have.assign(dat.games().size(), false);
    audit.gamesHad = 0;
    for (std::uint32_t title = 0; title < dat.games().size(); ++title) {
        if (!dat.isTitle(title)) continue;
        std::vector<std::uint32_t> complete;
        for (std::uint32_t g : dat.alternatives(title))
            if (audit.complete[g]) complete.push_back(g);
        if (complete.empty()) continue;
        ++audit.gamesHad;
        for (std::uint32_t g : dat.alternatives(title)) audit.have[g] = true;
        const auto kept = std::find_if(complete.begin(), complete.end(), filed);
        const std::uint32_t keep = kept == complete.end() ? complete.front() : *kept;
        for (std::uint32_t g : complete) {
            if (g == keep) continue;
            audit.complete[g] = false;
            for (std::uint32_t r : dat.games()[g].roms) {
                Dump& dump = audit.dumps[*audit.romOwner[r]];
                if (dump.rom == r) dump.duplicate = true;
                audit.romOwner[r].reset();
            }
        }
    }
}

/** A note for each game some of whose ROMs are there and some not, naming the missing ones. */
void noteIncompleteGames(const Dat& dat, const Audit& audit, std::vector<std::string>& notes) {
    for (std::uint32_t g = 0; g < dat.games().size(); ++g) {
        if (audit.have[g]) continue;
        const auto& roms = dat.games()[g].roms;
        std::vector<std::string> missing;
        for (std::uint32_t r : roms)
            if (!audit.romOwner[r]) missing.push_back(reportLine(dat.roms()[r].name));
        if (missing.size() == roms.size()) continue;
        notes.push_back(reportLine(dat.games()[g].name) + " is incomplete: " + std::to_string(roms.size() - missing.size()) +
                        " of its " + std::to_string(roms.size()) + " ROMs are here; missing " + joined(missing));
    }
}

/** Up to three names, then how many more. */
std::string someNames(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < 3; ++i) text += (i ? ", " : "") + names[i];
    if (names.size() > 3) text += " and " + std::to_string(names.size() - 3) + " more";
    return text;
}

void decideFileGames(const Dat& dat, bool rebuildsArchives, Audit& audit) {
    for (AuditedFile& file : audit.files) {
        if (file.dumps.empty()) continue;
        std::vector<std::uint32_t> games;
        std::unordered_set<std::uint32_t> seen;
        std::vector<std::string> unknown, duplicates;
        for (std::uint32_t d : file.dumps) {
            const Dump& dump = audit.dumps[d];
            if (!dump.rom) unknown.push_back(dump.member);
            else if (dump.duplicate) duplicates.push_back(dump.member);
            else if (seen.insert(dat.roms()[*dump.rom].game).second) games.push_back(dat.roms()[*dump.rom].game);
        }
        if (unknown.empty() && duplicates.empty() && games.size() == 1) {
            file.game = games.front();
            continue;
        }
        // A loose file that is no known dump, or an archive of nothing known, needs no word;
        // an archive the run rebuilds gets its word from the rebuild.
        if (!file.archive || games.empty() || rebuildsArchives) continue;
        std::string why;
        if (games.size() > 1) {
            std::vector<std::string> names;
            for (std::uint32_t g : games) names.push_back(dat.games()[g].name);
            why = "holds several games (" + someNames(names) + ")";
        }
        if (!unknown.empty()) why += (why.empty() ? "" : "; ") + std::string("holds files the DAT does not know (") + someNames(unknown) + ")";
        if (!duplicates.empty()) why += (why.empty() ? "" : "; ") + std::string("holds copies of dumps kept elsewhere (") + someNames(duplicates) + ")";
        audit.notes.push_back(reportLine(file.file.rel.generic_string()) + ": " + why);
    }
}

}  // namespace

DigestRequest digestRequestFor(const Dat& dat, const MatchOptions& options, std::uint64_t size) {
    return requestForSize(dat, options, requestFor(dat, options), size);
}

Audit matchCollection(const Dat& dat, const std::vector<CollectionFile>& files,
                      const MatchOptions& options, const MatchProgress& progress) {
    const MatchTarget target{&dat, options};
    return std::move(matchCollections(std::span(&target, 1), files, progress).front());
}

std::vector<Audit> matchCollections(std::span<const MatchTarget> targets, const std::vector<CollectionFile>& files,
                                    const MatchProgress& progress) {
    if (targets.empty()) return {};
    const std::atomic<bool>* stop = targets.front().options.stop;
    std::vector<std::vector<FileMatch>> matches(files.size());
    std::atomic<std::size_t> next{0}, done{0}, abandoned{0};
    std::atomic<std::uint64_t> bytes{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
            if (stop && stop->load()) {
                ++abandoned;
                continue;
            }
            matches[i] = matchFile(targets, files[i]);
            bytes += files[i].size;
            ++done;
        }
    };
    // Hashing is bound by the processor once the files are cached, and reading zip
    // directories by system calls: both gain from a second thread.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::jthread> workers;
    for (unsigned t = 1; t < threads && t < files.size(); ++t) workers.emplace_back(work);
    if (progress) {
        std::jthread own(work);
        while (done.load() + abandoned.load() < files.size()) {
            progress(done.load(), bytes.load());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    } else {
        work();
    }
    workers.clear();
    if (progress) progress(done.load(), bytes.load());

    std::vector<Audit> audits(targets.size());
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const Dat& dat = *targets[t].dat;
        const MatchOptions& options = targets[t].options;
        Audit& audit = audits[t];
        audit.files.reserve(files.size());
        for (std::vector<FileMatch>& file : matches) {
            // A file left unread when the run stops has no match for any target.
            FileMatch match = file.empty() ? FileMatch{} : std::move(file[t]);
            audit.notes.insert(audit.notes.end(), match.notes.begin(), match.notes.end());
            audit.inflations += match.inflations;
            const auto fileIndex = static_cast<std::uint32_t>(audit.files.size());
            for (Dump& dump : match.dumps) {
                dump.file = fileIndex;
                match.file.dumps.push_back(static_cast<std::uint32_t>(audit.dumps.size()));
                audit.dumps.push_back(std::move(dump));
            }
            audit.files.push_back(std::move(match.file));
        }
        assignRoms(dat, options, audit);
        settleAlternatives(dat, options, audit);
        decideFileGames(dat, options.rebuildsArchives, audit);
        noteIncompleteGames(dat, audit, audit.notes);
    }
    return audits;
}

}  // namespace sw::audit
