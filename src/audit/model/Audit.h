// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Listing.h"

#include "dat/Digests.h"

#include <cstddef>
#include <cstdint>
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

    std::size_t haveCount() const { return gamesHad; }
};

}  // namespace sw::audit
