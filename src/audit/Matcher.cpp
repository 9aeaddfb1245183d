/*
 * Matches the files of a collection against a DAT and decides which dump holds which ROM. Worker
 * threads run matchFile on one file each, which looks up candidates by CRC32 and size through
 * matchLoose or matchZip and may narrow them by SHA-1. Once the workers are joined, one thread
 * numbers the files and dumps, and assignRoms gives each ROM at most one owner. decideFileGames
 * and the list of complete games come last, since both read what assignRoms decided.
 */
#include "Matcher.h"

#include "FileDigest.h"
#include "SafeName.h"
#include "TextUtil.h"
#include "ZipDirectory.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

/** What matching one file gives, before ROMs are handed out. */
struct FileMatch {
    // The file's own list of dump indices stays empty until matchCollection has numbered the dumps
    // of the whole run.
    AuditedFile file;
    std::vector<Dump> dumps;
};

/** Keeps the candidates whose SHA-1 agrees, or that have none to compare. */
void confirmBySha1(const Dat& dat, Dump& dump) {
    if (!dump.sha1) return;
    std::vector<std::uint32_t> kept;
    // A candidate without a SHA-1 in the DAT is kept, as nothing contradicts it. Each mismatch
    // replaces the note, so the note names the game of the last candidate dropped.
    for (std::uint32_t rom : dump.candidates) {
        const auto& expected = dat.roms()[rom].sha1;
        if (!expected || *expected == *dump.sha1) kept.push_back(rom);
        else dump.note = "CRC32 and size match " + dat.games()[dat.roms()[rom].game].name + " but SHA-1 differs";
    }
    dump.candidates = std::move(kept);
}

// Lets matchLoose skip the second read of a file when no candidate has a SHA-1 to compare.
bool anyHasSha1(const Dat& dat, const std::vector<std::uint32_t>& roms) {
    return std::any_of(roms.begin(), roms.end(), [&](std::uint32_t r) { return dat.roms()[r].sha1.has_value(); });
}

std::vector<std::uint32_t> toVector(std::span<const std::uint32_t> roms) { return {roms.begin(), roms.end()}; }

void matchLoose(const Dat& dat, const fs::path& path, const MatchOptions& options, FileMatch& match) {
    auto digest = digestFile(path, options.nesHeader);
    if (!digest) {
        // With a problem set and no dump added, the file takes no part in handing out ROMs.
        match.file.problem = digest.error().message;
        return;
    }
    Dump dump;
    dump.size = digest->size;
    dump.crc = digest->crc;
    dump.candidates = toVector(dat.find(digest->crc, digest->size));
    // The file as it stands has priority; the part after the header is tried only when that finds
    // nothing. A file of 40976 bytes is looked up with that size first, then with 40960. The
    // subtraction cannot wrap, because headerlessCrc is set only for files longer than 16 bytes.
    if (dump.candidates.empty() && digest->headerlessCrc) {
        dump.candidates = toVector(dat.find(*digest->headerlessCrc, digest->size - kNesHeaderSize));
        dump.headerless = !dump.candidates.empty();
    }
    // In deep mode the SHA-1 is computed even without candidates, so an unknown dump carries it
    // too. The hash starts after the header when the match was headerless, so that it covers the
    // same bytes as the CRC that matched.
    if (options.deep || anyHasSha1(dat, dump.candidates)) {
        auto sha1 = sha1File(path, dump.headerless ? kNesHeaderSize : 0);
        if (!sha1) {
            match.file.problem = sha1.error().message;
            return;
        }
        dump.sha1 = *sha1;
        confirmBySha1(dat, dump);
    }
    match.dumps.push_back(std::move(dump));
}

/**
 * Inflates a member: its CRC without the NES header when it has one, and SHA-1 of the whole
 * member and of the part after the header when asked.
 */
struct MemberContent {
    std::optional<std::uint32_t> headerlessCrc;
    Sha1Digest sha1{}, headerlessSha1{};
};

Result<MemberContent> inflateMember(const fs::path& archive, const ZipMember& member, bool nesHeader) {
    MemberContent content;
    Sha1 whole, tail;
    std::uint8_t head[kNesHeaderSize];
    std::uint64_t seen = 0;
    std::uint32_t tailCrc = 0;
    const Status read = readZipMember(archive, member.index, [&](std::span<const std::uint8_t> bytes) {
        // Must come before the loop, which cuts the header bytes off the span.
        whole.update(bytes);
        // A chunk may end inside the header, so the 16 bytes are gathered across calls. With
        // chunks of 5 and 20 bytes, the second gives 11 bytes to head and 9 to the tail.
        while (seen < kNesHeaderSize && !bytes.empty()) {
            head[seen++] = bytes.front();
            bytes = bytes.subspan(1);
        }
        tail.update(bytes);
        tailCrc = static_cast<std::uint32_t>(::crc32_z(tailCrc, bytes.data(), bytes.size()));
    });
    if (!read) return read.error();
    content.sha1 = whole.digest();
    content.headerlessSha1 = tail.digest();
    // The test on seen also guards head, which is filled only up to that count. The headerless
    // SHA-1 is set in any case but has a meaning only when headerlessCrc is set.
    if (nesHeader && seen == kNesHeaderSize && member.size > kNesHeaderSize &&
        startsWithNesHeader(std::span<const std::uint8_t>(head, sizeof head)))
        content.headerlessCrc = tailCrc;
    return content;
}

void matchZip(const Dat& dat, const fs::path& path, const std::vector<ZipMember>& members, const MatchOptions& options,
              FileMatch& match) {
    for (const ZipMember& member : members) {
        Dump dump;
        dump.member = member.name;
        dump.size = member.size;
        dump.crc = member.crc;
        // CRC and size come from the directory, so a member found here needs no inflating unless
        // deep mode asks for its SHA-1. Outside deep mode a match therefore rests on CRC and size
        // alone, unlike in matchLoose.
        dump.candidates = toVector(dat.find(member.crc, member.size));
        // The directory gives only the CRC of the whole member: a headered NES dump has to be
        // inflated, and only when its size without the header is one the DAT knows.
        const bool tryHeaderless = options.nesHeader && dump.candidates.empty() && member.size > kNesHeaderSize &&
                                   dat.hasSize(member.size - kNesHeaderSize);
        if (options.deep || tryHeaderless) {
            auto content = inflateMember(path, member, options.nesHeader);
            if (!content) {
                match.file.problem = content.error().message;
                // One unreadable member drops the dumps already gathered from this archive, so
                // none of them can claim a ROM.
                match.dumps.clear();
                return;
            }
            // Candidates are tested again because deep mode also inflates members that matched
            // whole, and those must not be looked up a second time without a header.
            if (dump.candidates.empty() && content->headerlessCrc) {
                dump.candidates = toVector(dat.find(*content->headerlessCrc, member.size - kNesHeaderSize));
                dump.headerless = !dump.candidates.empty();
            }
            if (options.deep) {
                dump.sha1 = dump.headerless ? content->headerlessSha1 : content->sha1;
                confirmBySha1(dat, dump);
            }
        }
        match.dumps.push_back(std::move(dump));
    }
}

FileMatch matchFile(const Dat& dat, const fs::path& root, const CollectionFile& file, const MatchOptions& options) {
    FileMatch match;
    match.file.file = file;
    const fs::path path = root / file.rel;
    if (isZipName(file.rel)) {
        auto members = readZipDirectory(path);
        if (members) {
            // Set only once the directory could be read; namedAs relies on it to tell an archive
            // from a loose file.
            match.file.zip = true;
            matchZip(dat, path, *members, options, match);
            return match;
        }
        // A file named .zip that is no archive is looked at as it is.
    }
    matchLoose(dat, path, options, match);
    return match;
}

bool inOwnFolder(const CollectionFile& file, const MatchOptions& options) {
    // The path must not be empty, since its first component is read. The test for a parent keeps
    // out a file at the root that merely has a folder's name: "Have/a.nes" can count for a folder
    // "Have", a plain file "Have" cannot.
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
    // A loose file or an archive may carry the game's name before its extension. Only a loose file
    // may instead carry the ROM's full file name. A name that safeFileName cannot turn into a file
    // name never matches.
    if (auto safe = safeFileName(game); safe && stem == *safe) return true;
    if (file.zip) return false;
    auto safeRom = safeFileName(withSeparator(lastComponent(r.name), options.separator));
    return safeRom && name == *safeRom;
}

// Hands out ROMs in two passes, so that a well-named file wins over one that merely comes earlier.
// If "x.nes" and "Game.nes" both match only ROM 7 of "Game", the first pass gives it to
// "Game.nes"; the second finds nothing free for "x.nes" and marks it a duplicate of ROM 7.
void assignRoms(const Dat& dat, const MatchOptions& options, Audit& audit) {
    audit.romOwner.assign(dat.roms().size(), std::nullopt);
    std::vector<std::uint32_t> order(audit.dumps.size());
    // Starts in the order of the files; the stable partition keeps that order within both groups,
    // so the same input gives the same owners.
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // Files that an earlier run filed away come first, so they keep their ROMs and a new copy
    // becomes the duplicate.
    std::stable_partition(order.begin(), order.end(), [&](std::uint32_t d) {
        return inOwnFolder(audit.files[audit.dumps[d].file].file, options);
    });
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
        // Skips dumps served by the first pass and those the DAT does not know, which end with
        // neither a ROM nor the duplicate mark.
        if (dump.rom || dump.candidates.empty()) continue;
        for (std::uint32_t rom : dump.candidates)
            if (!audit.romOwner[rom]) {
                audit.romOwner[rom] = d;
                dump.rom = rom;
                break;
            }
        if (!dump.rom) {
            // A duplicate still names a ROM, by preference one whose name the file already has,
            // but romOwner keeps pointing to the other dump.
            dump.rom = dump.candidates.front();
            for (std::uint32_t rom : dump.candidates)
                if (namedAs(dat, audit.files[dump.file], rom, options)) {
                    dump.rom = rom;
                    break;
                }
            dump.duplicate = true;
        }
    }
}

// A file gets a game only when each of its dumps owns a ROM and all these ROMs belong to one game.
// An archive with two ROMs of game 3 gets 3; one further unknown or duplicate member leaves it
// without a game.
void decideFileGames(const Dat& dat, Audit& audit) {
    for (AuditedFile& file : audit.files) {
        if (file.dumps.empty()) continue;
        std::optional<std::uint32_t> game;
        bool whole = true;
        for (std::uint32_t d : file.dumps) {
            const Dump& dump = audit.dumps[d];
            if (!dump.rom || dump.duplicate) {
                whole = false;
                break;
            }
            const std::uint32_t g = dat.roms()[*dump.rom].game;
            if (game && *game != g) {
                whole = false;
                break;
            }
            game = g;
        }
        if (whole) file.game = game;
    }
}

}  // namespace

std::size_t Audit::haveCount() const { return static_cast<std::size_t>(std::count(have.begin(), have.end(), true)); }

// The search is case-sensitive and finds the tag anywhere in the name, as in "Game [h1]".
bool isHackName(std::string_view gameName) { return gameName.find("[h") != std::string_view::npos; }

Audit matchCollection(const Dat& dat, const fs::path& root, const std::vector<CollectionFile>& files,
                      const MatchOptions& options, const MatchProgress& progress) {
    // Sized before the threads start, so each writes its own element without a lock and the
    // results keep the order of the files.
    std::vector<FileMatch> matches(files.size());
    std::atomic<std::size_t> next{0}, done{0};
    std::atomic<std::uint64_t> bytes{0};
    auto work = [&] {
        // fetch_add gives each index to one thread only; a thread ends when it draws an index past
        // the last file.
        for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
            matches[i] = matchFile(dat, root, files[i], options);
            // Added before done is raised, so the byte total is complete once done reaches the
            // number of files.
            bytes += files[i].size;
            ++done;
        }
    };
    // Hashing is bound by the processor once the files are cached, and reading zip
    // directories by system calls: both gain from a second thread.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::jthread> workers;
    // Starts at 1 because one more worker runs below: with four threads and ten files three start
    // here, with two files one.
    for (unsigned t = 1; t < threads && t < files.size(); ++t) workers.emplace_back(work);
    if (progress) {
        // With a callback the calling thread only reports, and this extra thread takes its share
        // of the matching. The callback thus runs on the calling thread alone.
        std::jthread own(work);
        while (done.load() < files.size()) {
            progress(done.load(), bytes.load());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    } else {
        work();
    }
    // Destroying the jthreads joins them. This must happen before matches is read, as another
    // worker may still be busy when work() returns here.
    workers.clear();
    if (progress) progress(done.load(), bytes.load());

    Audit audit;
    audit.files.reserve(files.size());
    for (FileMatch& match : matches) {
        const auto fileIndex = static_cast<std::uint32_t>(audit.files.size());
        for (Dump& dump : match.dumps) {
            // Links both ways by index: the dump to its file, and the file to its dumps in the
            // joined list.
            dump.file = fileIndex;
            match.file.dumps.push_back(static_cast<std::uint32_t>(audit.dumps.size()));
            audit.dumps.push_back(std::move(dump));
        }
        audit.files.push_back(std::move(match.file));
    }
    assignRoms(dat, options, audit);
    decideFileGames(dat, audit);
    audit.have.assign(dat.games().size(), false);
    for (std::uint32_t g = 0; g < dat.games().size(); ++g) {
        const auto& roms = dat.games()[g].roms;
        // A game without ROMs counts as complete, since all_of is true for an empty list.
        audit.have[g] = std::all_of(roms.begin(), roms.end(), [&](std::uint32_t r) { return audit.romOwner[r].has_value(); });
    }
    return audit;
}

}  // namespace sw::audit
