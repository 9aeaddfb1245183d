// SPDX-License-Identifier: GPL-3.0-or-later
#include "Matcher.h"

#include "archive/ArchiveReader.h"
#include "archive/StreamedArchive.h"
#include "archive/ZipArchive.h"
#include "digest/CachedFile.h"
#include "digest/DumpDigest.h"
#include "model/SafeName.h"

#include "core/TextUtil.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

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
    return request;
}

/** Whether every hash the DAT gives for the ROM agrees with the dump's; `which` names one that does not. */
bool agrees(const DatRom& rom, const Hashes& hashes, std::string& which) {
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
        if (agrees(dat.roms()[rom], hashes, which)) {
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

/** The digest of a file for the request, from the cache when it has it, else read and kept there. */
Result<DumpDigest> cachedDigestFile(const fs::path& path, const DigestRequest& request, CachedFile& cached) {
    if (auto kept = cached.find({}, request)) return std::move(*kept);
    auto digest = digestFile(path, request);
    if (digest) cached.keep({}, request, *digest);
    return digest;
}

void matchLoose(const Dat& dat, const fs::path& path, const std::string& shown, const MatchOptions& options,
                CachedFile& cached, FileMatch& match) {
    const DigestRequest base = requestFor(dat, options);
    std::uint64_t size = match.file.file.size;
    DigestRequest request = requestForSize(dat, options, base, size);
    auto digest = cachedDigestFile(path, request, cached);
    if (digest && digest->whole.size != size) {
        // Changed since it was listed: read again for the size it has now.
        size = digest->whole.size;
        request = requestForSize(dat, options, base, size);
        digest = cachedDigestFile(path, request, cached);
    }
    if (!digest) {
        match.file.problem = digest.error().message;
        return;
    }
    Dump dump;
    matchDigest(dat, *digest, shown, dump, match.notes);
    if (dump.candidates.empty()) {
        // The header bytes to put in front are known only now: a second read, for the dumps
        // that may be a headered ROM without its header.
        const std::vector<std::string> headers = headersFor(dat, digest->whole.crc, digest->whole.size);
        if (!headers.empty()) {
            DigestRequest withHeaders{request.md5, request.sha1, {}, false, headers, false};
            auto prefixed = cachedDigestFile(path, withHeaders, cached);
            if (!prefixed) {
                match.file.problem = prefixed.error().message;
                return;
            }
            matchWithHeaders(dat, *prefixed, headers, shown, dump, match.notes);
        }
    }
    match.dumps.push_back(std::move(dump));
}

/** Whether a member, by the size and CRC32 of its directory entry, could be some ROM's dump in any form. */
bool worthInflating(const Dat& dat, std::uint32_t crc, std::uint64_t size, const MatchOptions& options) {
    if (options.deep || !dat.find(crc, size).empty() || !dat.findWithoutHeader(crc, size).empty()) return true;
    if (options.n64ByteOrder && dat.hasSize(size)) return true;
    return std::any_of(options.headers.begin(), options.headers.end(), [&](HeaderKind kind) {
        return size > headerSize(kind) && dat.hasSize(size - headerSize(kind));
    });
}

/**
 * An archive of any kind, read at most once, front to back. A member is hashed unless the
 * cache has its digest; a zip member only when its directory entry could be some ROM's dump,
 * with the header bytes its CRC32 calls for hashed in front (a member whose bytes do not give
 * that CRC fails to read), and data that several entries name once. A 7z or RAR archive whose
 * members the cache knows in full is not read at all. An error leaves `match` as it was.
 */
Status matchArchive(const Dat& dat, ArchiveReader& archive, const std::string& shown, const MatchOptions& options,
                    CachedFile& cached, FileMatch& match) {
    struct Member {
        ArchiveEntry entry;
        DigestRequest request;
        std::optional<DumpDigest> digest;
        /** The member whose data it names. */
        std::size_t source = 0;
    };
    const DigestRequest base = requestFor(dat, options);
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
        const auto count = cached.memberCount(base);
        std::vector<std::pair<std::string, DumpDigest>> kept;
        if (count) kept = cached.members(base);
        if (count && kept.size() == *count) {
            fromCache = true;
            for (auto& [key, digest] : kept) {
                const std::size_t i = members.size();
                members.push_back(Member{ArchiveEntry{memberNameOf(key).value_or(key), digest.whole.size, {}, i, {i}}, base,
                                         std::move(digest), i});
                order.push_back(i);
            }
        }
    }
    if (!fromCache) {
        std::optional<DumpHasher> hasher;
        DigestRequest request;
        std::string key;
        const Status read = archive.read(
            [&](const ArchiveEntry& entry) -> ChunkSink {
                if (!archive.listsAhead()) members.push_back(Member{entry, base, {}, entry.index});
                request = base;
                if (entry.crc) {
                    // A zip's directory gives the size exactly before anything is read.
                    request = requestForSize(dat, options, base, entry.size);
                    if (!std::any_of(entry.sharing.begin(), entry.sharing.end(), [&](std::size_t i) {
                            return worthInflating(dat, *members[i].entry.crc, members[i].entry.size, options);
                        }))
                        return {};
                    request.prefixes = headersFor(dat, *entry.crc, entry.size);
                }
                order.push_back(entry.index);
                for (std::size_t i : entry.sharing) {
                    members[i].source = entry.index;
                    members[i].request = request;
                }
                key = memberKey(entry.index, entry.name);
                if (auto found = cached.find(key, request)) {
                    for (std::size_t i : entry.sharing) members[i].digest = *found;
                    return {};
                }
                hasher.emplace(request, entry.size);
                return [&](std::span<const std::uint8_t> bytes) { hasher->update(bytes); };
            },
            [&](const ArchiveEntry& entry) {
                const DumpDigest digest = hasher->finish();
                cached.keep(key, request, digest);
                for (std::size_t i : entry.sharing) members[i].digest = digest;
            });
        if (!read) return read;
    }

    std::vector<Dump> dumps(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        dumps[i].member = members[i].entry.name;
        dumps[i].size = members[i].entry.size;
        dumps[i].crc = members[i].entry.crc.value_or(0);
    }
    for (std::size_t first : order)
        for (std::size_t i : members[first].entry.sharing) {
            if (!members[i].digest) continue;
            const std::string name = shown + "/" + members[i].entry.name;
            matchDigest(dat, *members[i].digest, name, dumps[i], match.notes);
            if (dumps[i].candidates.empty())
                matchWithHeaders(dat, *members[i].digest, members[i].request.prefixes, name, dumps[i], match.notes);
        }
    match.file.archive = true;
    match.dumps = std::move(dumps);
    match.inflations = archive.inflations();
    if (fromCache) return success();
    // A zip's directory too, so that the next run need not open the archive at all.
    if (archive.listsAhead())
        for (const Member& m : members)
            cached.keepDirectoryEntry({memberKey(m.entry.index, m.entry.name), m.entry.size, *m.entry.crc, m.source});
    cached.keepMemberList(base, members.size());
    return success();
}

/**
 * A zip the cache knows in full, matched from its kept directory and digests as matchArchive
 * would from the archive; false (nothing done) when something it would read is not kept.
 */
bool matchZipFromCache(const Dat& dat, const std::string& shown, const MatchOptions& options, const CachedFile& cached,
                       FileMatch& match) {
    const DigestRequest base = requestFor(dat, options);
    const auto count = cached.memberCount(base);
    const std::vector<CachedFile::DirectoryEntry> directory = cached.directory();
    if (!count || directory.size() != *count) return false;
    std::vector<ZipMember> members(directory.size());
    std::vector<Dump> dumps(directory.size());
    for (std::size_t i = 0; i < directory.size(); ++i) {
        auto name = memberNameOf(directory[i].key);
        if (!name || directory[i].source >= directory.size()) return false;
        members[i].name = std::move(*name);
        members[i].size = directory[i].size;
        members[i].crc = directory[i].crc;
        dumps[i].member = members[i].name;
        dumps[i].size = members[i].size;
        dumps[i].crc = members[i].crc;
    }
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < directory.size(); ++i) {
        const std::size_t front = directory[i].source;
        DigestRequest request = requestForSize(dat, options, base, members[front].size);
        request.prefixes = headersFor(dat, members[front].crc, members[front].size);
        const auto digest = cached.find(directory[front].key, request);
        if (!digest) {
            // Not read last time: fine when nothing of its data's group was worth reading.
            for (std::size_t j = 0; j < directory.size(); ++j)
                if (directory[j].source == front && worthInflating(dat, members[j].crc, members[j].size, options)) return false;
            continue;
        }
        const std::string name = shown + "/" + members[i].name;
        matchDigest(dat, *digest, name, dumps[i], notes);
        if (dumps[i].candidates.empty()) matchWithHeaders(dat, *digest, request.prefixes, name, dumps[i], notes);
    }
    match.file.archive = true;
    match.dumps = std::move(dumps);
    match.notes.insert(match.notes.end(), notes.begin(), notes.end());
    return true;
}

FileMatch matchFile(const Dat& dat, const CollectionFile& file, const MatchOptions& options) {
    FileMatch match;
    match.file.file = file;
    const fs::path path = file.path();
    const std::string shown = reportLine(file.rel.generic_string());
    // Stamped before anything is read: a change while it is read leaves a stamp the cache will not know.
    CachedFile cached(options.cache, path);
    if (isZipName(file.rel) && matchZipFromCache(dat, shown, options, cached, match)) {
        cached.commit();
        return match;
    }
    if (isZipName(file.rel)) {
        auto zip = openZipReader(path);
        if (zip) {
            const Status read = matchArchive(dat, **zip, shown, options, cached, match);
            if (!read) {
                match.file.archive = true;
                match.file.problem = read.error().message;
                match.inflations = (*zip)->inflations();
            } else {
                cached.commit();
            }
            return match;
        }
        // A file named .zip that is no archive is looked at as it is, and said so.
        std::string why = zip.error().message;
        if (why.rfind(path.string(), 0) == 0) why.erase(0, path.string().size());
        match.notes.push_back(shown + reportLine(why) + "; looked at as a plain file");
    }
    // A 7z or RAR archive that cannot be read is looked at as a file.
    if (isOtherArchiveName(file.rel) && matchArchive(dat, *openStreamedReader(path), shown, options, cached, match)) {
        cached.commit();
        return match;
    }
    matchLoose(dat, path, shown, options, cached, match);
    if (match.file.problem.empty()) cached.commit();
    return match;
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
        std::vector<std::string> unknown, duplicates;
        for (std::uint32_t d : file.dumps) {
            const Dump& dump = audit.dumps[d];
            if (!dump.rom) unknown.push_back(dump.member);
            else if (dump.duplicate) duplicates.push_back(dump.member);
            else if (std::find(games.begin(), games.end(), dat.roms()[*dump.rom].game) == games.end())
                games.push_back(dat.roms()[*dump.rom].game);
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
    std::vector<FileMatch> matches(files.size());
    std::atomic<std::size_t> next{0}, done{0}, abandoned{0};
    std::atomic<std::uint64_t> bytes{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
            if (options.stop && options.stop->load()) {
                ++abandoned;
                continue;
            }
            matches[i] = matchFile(dat, files[i], options);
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

    Audit audit;
    audit.files.reserve(files.size());
    for (FileMatch& match : matches) {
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
    return audit;
}

}  // namespace sw::audit
