// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AuditRun.h"
#include "TestSupport.h"
#include "digest/HashCache.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace sw::audit::test {

/** Bytes made up from a seed: different seeds give different dumps. */
std::string romBytes(int seed, std::size_t size);
std::uint32_t crcOf(std::string_view bytes);
std::string sha1HexOf(std::string_view bytes);
/** Lower-case hex of a digest. */
template <std::size_t N>
std::string hexOf(const std::array<std::uint8_t, N>& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : digest) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

/**
 * `bytes` with 4 bytes appended that give the whole the CRC32 `crc`: a forged dump of the
 * same size and CRC32 as a real one, with other bytes. CRC32 is affine over GF(2) in the
 * appended bits, so a 32-bit linear system gives them.
 */
std::string forgeCrc(std::string bytes, std::uint32_t crc);

/**
 * A zip archive of one stored member whose central directory holds `entries` entries, all
 * naming that one member's data ("m0.nes", "m1.nes", ...).
 */
std::string zipOfAliases(std::string_view bytes, std::size_t entries);

/**
 * A zip archive of stored members, in order, with `prefix` in front (a self-extractor's
 * program; the offsets count from the file's start) and the archive comment `comment`.
 */
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& members, std::string_view prefix = {},
                      std::string_view comment = {});

/** One game of a made-up DAT, with one ROM named after it. */
struct GameSpec {
    std::string name;
    std::string bytes;
    std::string cloneof = {};
    /** Give the ROM's SHA-1; a wrong one is written when `wrongSha1` is set. */
    bool withSha1 = true;
    bool wrongSha1 = false;
    std::string extension = ".nes";
};

/** A Logiqx DAT of the games, names escaped for XML. */
std::string datXml(const std::vector<GameSpec>& games);

/** A game of several ROMs, each a name and its bytes; a name may repeat, as some DATs repeat them. */
struct MultiGame {
    std::string name;
    std::vector<std::pair<std::string, std::string>> roms;
};

/** A clrmamepro text DAT of the games, with size, CRC32 and SHA-1 of every ROM. */
std::string datText(const std::vector<MultiGame>& games, std::string_view name = "Made-up test set");

/** A zip archive holding the members, deflated. */
void writeZip(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& members);

/**
 * Waits for the file system's clock to tick (the coarse clock it stamps changes with), so a
 * change from now on gives times of its own: a few milliseconds at most.
 */
void nextClockTick();

/** Every regular file below a folder, as sorted relative paths. */
std::vector<std::string> filesBelow(const std::filesystem::path& dir);

using RunOutput = sw::test::CliResult;

/**
 * Runs a program in `cwd` with the arguments and both output streams captured; HOME and the
 * data directories point into `dataRoot`, so nothing of the user's is found or written.
 */
/**
 * Starts the program with the arguments in `cwd`, its output thrown away, and gives its process
 * id at once: for the tests that kill a run at a random moment. With `environment` (NAME=VALUE
 * words) that is all the environment it gets, else it inherits the test's.
 */
pid_t startQuietly(const std::filesystem::path& program, const std::vector<std::string>& args, const std::filesystem::path& cwd,
                   const std::vector<std::string>& environment = {});

RunOutput runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::filesystem::path& cwd, const std::filesystem::path& dataRoot);

/**
 * A tool folder with the DAT beside the tool, a ROM folder to work in and a home folder; runs
 * the audit in the ROM folder as the tool of `shortname`.
 */
class AuditBench {
public:
    explicit AuditBench(std::string shortname = "NES");

    std::filesystem::path tool() const { return m_dir / "tool"; }
    std::filesystem::path roms() const { return m_dir / "roms"; }
    std::filesystem::path home() const { return m_dir / "home"; }
    std::filesystem::path rom(std::string_view name) const { return roms() / std::string(name); }
    /** The digest cache of the runs, in the test folder. */
    std::filesystem::path cacheFile() const { return m_dir / "cache" / "digests.sqlite"; }

    void writeDat(const std::vector<GameSpec>& games);
    void writeDatText(std::string_view text);
    void put(std::string_view name, std::string_view bytes);

    RunOutput run(const std::vector<std::string>& args, bool readOnly = false, bool writable = true);
    /** The digest cache's recent window for the runs: zero keeps the digests of files just made. */
    std::chrono::nanoseconds cacheRecentWindow = kRecentWindow;
    std::string report(std::string_view suffix) const;

private:
    sw::test::TempDir m_dir;
    std::string m_shortname;
};

}  // namespace sw::audit::test
