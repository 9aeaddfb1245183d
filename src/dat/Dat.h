// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dat/DatFiles.h"
#include "dat/Digests.h"

#include "core/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace sw::dat {

/** One ROM of a game: the file a dump must match. */
struct DatRom {
    std::string name;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::optional<Md5Digest> md5;
    std::optional<Sha1Digest> sha1;
    /** Checked with a deep scan, and wherever size and CRC32 do not tell this ROM from another (Dat::sha256Decides). */
    std::optional<Sha256Digest> sha256;
    /** The header bytes the DAT says the dump starts with (a headered DAT's `header`), or empty. */
    std::string header;
    std::uint32_t game = 0;
};

/** One game: its name (the name of the dump without extension) and its ROMs. */
struct DatGame {
    std::string name;
    /** The parent game's name for a clone, else empty (a parent given by id is turned into its name). */
    std::string cloneof;
    std::vector<std::uint32_t> roms;
    /** The DAT's own id of the game and of its parent, when it numbers its games. */
    std::string id;
    std::string cloneofid;
};

/** A parent and its clones, as the DAT names them. */
struct DatGroup {
    /** The parent's name, which a clone names even when the DAT lacks the parent itself. */
    std::string parent;
    /** The games of the group (the first entry of each name), in DAT order. */
    std::vector<std::uint32_t> games;
};

/** What a DAT reader gives: the header's name, the games and their ROMs in file order. */
struct DatContent {
    std::string name;
    std::string version;
    std::vector<DatGame> games;
    std::vector<DatRom> roms;
};

/**
 * A DAT as the audit needs it: the games in file order and an index of their ROMs by CRC32
 * and size. Read from Logiqx XML or from the clrmamepro text format, told apart by their
 * content. ROMs marked "nodump" have no checksum to match and are left out; a game left with
 * no ROM at all cannot be had and is left out too, as are BIOS, device and resource entries,
 * which are no games.
 */
class Dat {
public:
    /**
     * Reads a DAT file, or every DAT of a zip (parseAll). Errors name the file and, where the text is at fault, a line inside
     * it: an unreadable or missing file, a text of neither format, XML that does not parse, a
     * root other than <datafile> or <mame>, a game without a name, a ROM with a size, CRC,
     * MD5, SHA-1 or header that is not a number of its form, or a file without a single game.
     */
    static Result<Dat> load(const std::filesystem::path& file);
    /** Reads DAT text held in memory; `file` only names it in messages. */
    static Result<Dat> parse(std::string text, const std::filesystem::path& file);
    /**
     * Reads several DATs of one system as one catalogue: their games in turn, the header's
     * name and version those of each joined with " + ". The first DAT that does not read
     * is the error.
     */
    static Result<Dat> parseAll(std::vector<DatText> texts);

    const std::vector<DatGame>& games() const { return m_games; }
    const std::vector<DatRom>& roms() const { return m_roms; }
    /** The text of the header's <name>, or empty. */
    const std::string& name() const { return m_name; }
    /** The header's version, or empty. */
    const std::string& version() const { return m_version; }

    /** Builds the index over what a reader gave; parents given by id get their names. */
    static Dat fromContent(DatContent content);

    /** The ROMs with that CRC32 and size, in file order. */
    std::span<const std::uint32_t> find(std::uint32_t crc, std::uint64_t size) const;
    /**
     * The ROMs with a header in the DAT whose bytes after the header have that CRC32 and size:
     * a headerless dump of them (the CRC of header + data follows from the two CRCs).
     */
    std::span<const std::uint32_t> findWithoutHeader(std::uint32_t crc, std::uint64_t size) const;
    /** True when some ROM has exactly that size. */
    bool hasSize(std::uint64_t size) const;
    /**
     * Entries that share a game's name (exactly as spelled) are one game with alternative ROM
     * sets: the index of the first entry of that name, which stands for them all.
     */
    std::uint32_t titleOf(std::uint32_t game) const { return m_titleOf[game]; }
    /** True for the first entry of its name: one per game, as games are counted. */
    bool isTitle(std::uint32_t game) const { return m_titleOf[game] == game; }
    /** The entries of the game `title` names, in file order. */
    std::vector<std::uint32_t> alternatives(std::uint32_t title) const;
    /** How many games the DAT knows: distinct names. */
    std::size_t titleCount() const { return m_titleCount; }
    /** True when some game names a parent: the games then fall into groups. */
    bool hasClones() const { return m_hasClones; }
    /**
     * The parent/clone groups the DAT gives by `cloneof` and `cloneofid`, in the order their
     * first game appears, every game in one; none when no game names a parent.
     */
    const std::vector<DatGroup>& groups() const { return m_groups; }
    /** True when some ROM gives an MD5 but no SHA-1: MD5 is then its strongest hash. */
    bool needsMd5() const { return m_needsMd5; }
    /** True when some ROM gives a SHA-1. */
    bool hasSha1() const { return m_hasSha1; }
    /** True when some ROM gives a SHA-256. */
    bool hasSha256() const { return m_hasSha256; }
    /**
     * True when the ROMs of that CRC32 and size do not all give one and the same SHA-256,
     * though some gives one: a dump of that CRC32 and size is then told apart by its SHA-256.
     */
    bool sha256Decides(std::uint32_t crc, std::uint64_t size) const;
    /** True when sha256Decides() holds for some CRC32 at that size. */
    bool sha256DecidesAtSize(std::uint64_t size) const;
    /** True when sha256Decides() holds anywhere. */
    bool sha256DecidesAny() const { return !m_sha256Keys.empty(); }

private:
    struct Key {
        std::uint32_t crc;
        std::uint64_t size;
        std::uint32_t rom;
    };
    void buildIndex();
    void buildGroups();
    static void sortKeys(std::vector<Key>& keys, std::vector<std::uint32_t>& roms);
    static std::span<const std::uint32_t> lookUp(const std::vector<Key>& keys, const std::vector<std::uint32_t>& roms,
                                                 std::uint32_t crc, std::uint64_t size);

    std::string m_name;
    std::string m_version;
    std::vector<DatGame> m_games;
    std::vector<DatRom> m_roms;
    std::vector<Key> m_index;
    std::vector<std::uint32_t> m_indexRoms;
    std::vector<Key> m_dataIndex;
    std::vector<std::uint32_t> m_dataIndexRoms;
    std::vector<std::uint64_t> m_sizes;
    /** The (CRC32, size) keys where sha256Decides() holds, sorted. */
    std::vector<std::pair<std::uint32_t, std::uint64_t>> m_sha256Keys;
    /** Their sizes, sorted, each once. */
    std::vector<std::uint64_t> m_sha256Sizes;
    std::vector<std::uint32_t> m_titleOf;
    /** The next entry of the same name, or the entry itself for the last. */
    std::vector<std::uint32_t> m_nextOfTitle;
    std::size_t m_titleCount = 0;
    std::vector<DatGroup> m_groups;
    bool m_hasClones = false;
    bool m_needsMd5 = false;
    bool m_hasSha1 = false;
    bool m_hasSha256 = false;
};

/** The 1-based line of a byte offset in a text. */
std::size_t lineOfOffset(std::string_view text, std::size_t offset);


}  // namespace sw::dat
