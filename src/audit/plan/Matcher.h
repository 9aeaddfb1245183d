#pragma once

#include "digest/DumpDigest.h"
#include "digest/HashCache.h"
#include "scan/CollectionScan.h"

#include "dat/Dat.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sw::audit {

/** One dump: a loose file, or one file inside an archive. */
struct Dump {
    std::uint32_t file = 0;
    /** The member's name inside the archive; empty for a loose file. */
    std::string member;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    /**
     * The form in which it matched when not as it is, for the scan log: "without its 16-byte
     * header", "in big-endian byte order", "with the DAT's 16-byte header in front".
     */
    std::string form;
    /** SHA-1 of the matched bytes, when it was computed. */
    std::optional<dat::Sha1Digest> sha1;
    /** The DAT's ROMs it matches, every hash the DAT gives agreeing, in DAT order. */
    std::vector<std::uint32_t> candidates;
    /** A remark for the scan log (size and CRC32 that matched but a SHA-1 that did not). */
    std::string note;
    /** The ROM this dump stands for; several dumps of one ROM leave the later ones as duplicates. */
    std::optional<std::uint32_t> rom;
    bool duplicate = false;
};

/** A file of the collection with what the audit found in it. */
struct AuditedFile {
    CollectionFile file;
    /** Read as an archive (zip, 7z or RAR): its dumps are members. */
    bool archive = false;
    /** Why the file could not be read; it then counts as unknown. */
    std::string problem;
    std::vector<std::uint32_t> dumps;
    /**
     * The game the whole file stands for: a loose dump's, or the one game every file of an archive
     * belongs to (no unknown or duplicate member). Only such files are renamed or moved.
     */
    std::optional<std::uint32_t> game;
};

struct MatchOptions {
    /** The headers the system's dumps may carry: such dumps also match without theirs. */
    std::vector<HeaderKind> headers;
    /** Nintendo 64 dumps in .v64 or .n64 byte order also match in big-endian order. */
    bool n64ByteOrder = false;
    /** SHA-1 of every dump for the scan log, every zip member inflated to get it. */
    bool deep = false;
    /** Replaces blanks in the names a file is expected to carry, for recognising named files. */
    std::string separator;
    /** The tool's own folders ("NESRen"...): their files keep their ROMs before any other copy. */
    std::vector<std::string> ownFolders;
    /** Digests of files and members kept from earlier runs, and kept for later ones; none when null. */
    HashCache* cache = nullptr;
    /** The run rebuilds archives of several games or with extras: no note that they stay as they are. */
    bool rebuildsArchives = false;
    /** Set when the run is to stop: no further file is read, and the audit is left unfinished. */
    const std::atomic<bool>* stop = nullptr;
};

struct Audit {
    std::vector<AuditedFile> files;
    std::vector<Dump> dumps;
    /**
     * The dump standing for each ROM of the DAT. A dump of bytes that two ROMs share stands for
     * both: its own `rom`, and the other through this table only.
     */
    std::vector<std::optional<std::uint32_t>> romOwner;
    /** Whether each entry of the DAT is complete: every one of its ROMs has a dump. */
    std::vector<bool> complete;
    /**
     * Whether each entry's game is had: some entry of its name is complete (the same answer for
     * every entry of one name).
     */
    std::vector<bool> have;
    /** How many games (distinct names) are had. */
    std::size_t gamesHad = 0;
    /**
     * Remarks the user should see, one line each: a dump whose size and CRC32 agree with a
     * ROM but whose SHA-1 or MD5 does not, an archive left as it is and why.
     */
    std::vector<std::string> notes;
    /** How many zip members were inflated. */
    std::size_t inflations = 0;

    std::size_t haveCount() const;
};

/** Called after each file with the bytes of the files done so far. */
using MatchProgress = std::function<void(std::size_t filesDone, std::uint64_t bytesDone)>;

/**
 * Matches every file of the listing against the DAT and gives each ROM one dump. A file or
 * zip member is a ROM's dump only when every hash the DAT gives for the ROM agrees: size and
 * CRC32, and SHA-1 when given, else MD5 when given; a member is inflated for that, each
 * archive read once from front to back, data that several entries name inflated once. A
 * dump may also match without the header its system's dumps carry, in big-endian order (N64),
 * or with the header bytes a headered DAT gives in front. A dump already named as its ROM's
 * game keeps that ROM; the others take the first ROM still free, else become duplicates of
 * the first one.
 */
Audit matchCollection(const dat::Dat& dat, const std::filesystem::path& root, const std::vector<CollectionFile>& files,
                      const MatchOptions& options, const MatchProgress& progress = {});

/**
 * What to hash of a dump of `size` bytes, decided from the size alone before it is read: the
 * forms of it (as it is, without a header, in big-endian order) that some ROM of the DAT has
 * the size of, so a copier header (which has no signature) is tried on any dump 512 bytes longer
 * than some ROM. The other forms get nothing
 * beyond the whole dump's size and CRC32, which could match nothing anyway; `deep` keeps the
 * whole dump's SHA-1 for the scan log.
 */
DigestRequest digestRequestFor(const dat::Dat& dat, const MatchOptions& options, std::uint64_t size);

/** True for the name of a hacked dump: it carries "[h". */
bool isHackName(std::string_view gameName);

}  // namespace sw::audit
