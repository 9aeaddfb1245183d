#pragma once

#include "Result.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sw::audit {

using Sha1Digest = std::array<std::uint8_t, 20>;

/** One ROM of a game: the file a dump must match. */
struct DatRom {
    std::string name;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::optional<Sha1Digest> sha1;
    std::uint32_t game = 0;
};

/** One game: its name (the name of the dump without extension) and its ROMs. */
struct DatGame {
    std::string name;
    /** The parent game's name for a clone, else empty. */
    std::string cloneof;
    std::vector<std::uint32_t> roms;
};

/**
 * A Logiqx DAT as the audit needs it: the games in file order and an index of their ROMs by
 * CRC32 and size. ROMs marked "nodump" have no checksum to match and are left out; a game left
 * with no ROM at all cannot be had and is left out too.
 */
class Dat {
public:
    /**
     * Reads a DAT file. Errors name the file and, where the text is at fault, the line: an
     * unreadable or missing file, XML that does not parse, a root other than <datafile>, a
     * game without a name, a ROM with a size, CRC or SHA-1 that is not a number of its form,
     * or a file without a single game.
     */
    static Result<Dat> load(const std::filesystem::path& file);
    /** Reads DAT text held in memory; `file` only names it in messages. */
    static Result<Dat> parse(std::string text, const std::filesystem::path& file);

    const std::vector<DatGame>& games() const { return m_games; }
    const std::vector<DatRom>& roms() const { return m_roms; }
    /** The text of the header's <name>, or empty. */
    const std::string& name() const { return m_name; }

    /** The ROMs with that CRC32 and size, in file order. */
    std::span<const std::uint32_t> find(std::uint32_t crc, std::uint64_t size) const;
    /** True when some ROM has exactly that size. */
    bool hasSize(std::uint64_t size) const;
    /** True when some game names a parent: the games then fall into groups. */
    bool hasClones() const { return m_hasClones; }

private:
    struct Key {
        std::uint32_t crc;
        std::uint64_t size;
        std::uint32_t rom;
    };
    void buildIndex();

    std::string m_name;
    std::vector<DatGame> m_games;
    std::vector<DatRom> m_roms;
    std::vector<Key> m_index;
    std::vector<std::uint32_t> m_indexRoms;
    std::vector<std::uint64_t> m_sizes;
    bool m_hasClones = false;
};

/** The 1-based line of a byte offset in a text. */
std::size_t lineOfOffset(std::string_view text, std::size_t offset);

/** A digest from 40 hex digits, or nothing when the text is not that. */
std::optional<Sha1Digest> parseSha1(std::string_view hex);

/** 40 lower-case hex digits. */
std::string sha1Hex(const Sha1Digest& digest);

}  // namespace sw::audit
