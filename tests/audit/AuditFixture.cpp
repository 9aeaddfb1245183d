// SPDX-License-Identifier: GPL-3.0-or-later
#include "AuditFixture.h"

#include "ArgumentParser.h"
#include "digest/DumpDigest.h"
#include "report/DatWriting.h"

#include "dat/Dat.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace sw::audit::test {

using namespace sw::dat;

namespace fs = std::filesystem;

// The same seed and size give the same bytes, so a test can make its expected content again
// instead of storing it. A longer string begins with the shorter one of the same seed. With seed 0
// the state starts at 1, becomes 1103527590, and its top byte 65 gives 'A'.
std::string romBytes(int seed, std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = static_cast<std::uint32_t>(seed) * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes the top byte because the low bits of such a generator repeat after very few steps.
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::uint32_t crcOf(std::string_view bytes) {
    return static_cast<std::uint32_t>(::crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

std::string sha1HexOf(std::string_view bytes) {
    return sha1Hex(sha1Of(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
}

// Returns the bytes with four more at the end, chosen so that the whole has the wanted CRC32. For
// a fixed length the CRC is linear in the tail's bits apart from a constant, so 32 equations
// settle the 32 unknown bits.
std::string forgeCrc(std::string bytes, std::uint32_t crc) {
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
    // The CRC of the given bytes is taken once; the 33 trials below carry on from it and hash four
    // bytes each.
    const uLong start = ::crc32_z(0, data, bytes.size());
    auto crcWith = [&](std::uint32_t x) {
        const unsigned char tail[4] = {static_cast<unsigned char>(x), static_cast<unsigned char>(x >> 8),
                                       static_cast<unsigned char>(x >> 16), static_cast<unsigned char>(x >> 24)};
        return static_cast<std::uint32_t>(::crc32_z(start, tail, 4));
    };
    // crcWith(x) = A x ^ c: solve A x = crc ^ c by elimination over GF(2).
    const std::uint32_t c = crcWith(0);
    std::uint32_t column[32];
    // Column i is what setting bit i of the tail alone changes in the CRC; the XOR with c takes
    // the constant out.
    for (int i = 0; i < 32; ++i) column[i] = crcWith(1u << i) ^ c;
    // Rows of the augmented system: row r says bit r of A x equals bit r of the target.
    std::uint64_t rows[32];
    const std::uint32_t target = crc ^ c;
    for (int r = 0; r < 32; ++r) {
        std::uint64_t row = 0;
        for (int i = 0; i < 32; ++i)
            if (column[i] >> r & 1) row |= std::uint64_t{1} << i;
        // Bits 0 to 31 hold the coefficients and bit 32 the right-hand side, so one XOR of two
        // rows updates both.
        rows[r] = row | static_cast<std::uint64_t>(target >> r & 1) << 32;
    }
    for (int i = 0; i < 32; ++i) {
        int pivot = i;
        while (pivot < 32 && !(rows[pivot] >> i & 1)) ++pivot;
        // Must come before the swap, which would otherwise read past the last row.
        if (pivot == 32) throw std::runtime_error("CRC32 system without a solution");
        std::swap(rows[i], rows[pivot]);
        // Clears column i from the rows above as well as below, so that in the end row i holds x's
        // bit i directly in its bit 32.
        for (int r = 0; r < 32; ++r)
            if (r != i && (rows[r] >> i & 1)) rows[r] ^= rows[i];
    }
    std::uint32_t x = 0;
    for (int i = 0; i < 32; ++i)
        if (rows[i] >> 32 & 1) x |= 1u << i;
    // Low byte first, the order in which crcWith fed the tail to the CRC.
    for (int k = 0; k < 4; ++k) bytes += static_cast<char>(x >> (8 * k));
    if (crcOf(bytes) != crc) throw std::runtime_error("forged CRC32 does not hold");
    return bytes;
}

namespace {

// Zip fields are little-endian. Only the low 16 bits are kept, so larger counts or lengths are cut
// without notice.
void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8 & 0xff);
}
// Low half first: 0x04034b50 comes out as the bytes 50 4b 03 04, "PK" and two more.
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

}  // namespace

// Stores the data once and lists it `entries` times, so the listed total can far exceed the file's
// size: another entry costs 46 bytes plus its name. The count field has 16 bits, so `entries` must
// stay at or below 65535.
std::string zipOfAliases(std::string_view bytes, std::size_t entries) {
    const std::string firstName = "m0.nes";
    const std::uint32_t crc = crcOf(bytes);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    std::string zip;
    put32(zip, 0x04034b50);
    // Version 20, then no flags, method 0 (stored) and no time or date. Being stored, the data has
    // the same packed and unpacked size below.
    put16(zip, 20), put16(zip, 0), put16(zip, 0), put16(zip, 0), put16(zip, 0);
    put32(zip, crc), put32(zip, size), put32(zip, size);
    put16(zip, static_cast<unsigned>(firstName.size())), put16(zip, 0);
    zip += firstName;
    zip += bytes;
    const auto cdOffset = static_cast<std::uint32_t>(zip.size());
    for (std::size_t i = 0; i < entries; ++i) {
        const std::string name = "m" + std::to_string(i) + ".nes";
        put32(zip, 0x02014b50);
        put16(zip, 20), put16(zip, 20), put16(zip, 0), put16(zip, 0), put16(zip, 0), put16(zip, 0);
        put32(zip, crc), put32(zip, size), put32(zip, size);
        put16(zip, static_cast<unsigned>(name.size())), put16(zip, 0), put16(zip, 0), put16(zip, 0), put16(zip, 0);
        // The second zero is the local header's offset: each entry points at the one member at the
        // file's start.
        put32(zip, 0), put32(zip, 0);
        zip += name;
    }
    const auto cdSize = static_cast<std::uint32_t>(zip.size() - cdOffset);
    put32(zip, 0x06054b50);
    put16(zip, 0), put16(zip, 0), put16(zip, static_cast<unsigned>(entries)), put16(zip, static_cast<unsigned>(entries));
    put32(zip, cdSize), put32(zip, cdOffset), put16(zip, 0);
    return zip;
}

// Writes names and bytes exactly as given, including a name ending in "/" that carries data. The
// directory grows beside the members and is added after the last one.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& members, std::string_view prefix,
                      std::string_view comment) {
    std::string zip(prefix), directory;
    for (const auto& [name, bytes] : members) {
        // Counted from the start of the file, prefix included: after a 14-byte stub the first
        // member's offset is 14.
        const auto offset = static_cast<std::uint32_t>(zip.size());
        const std::uint32_t crc = crcOf(bytes);
        const auto size = static_cast<std::uint32_t>(bytes.size());
        put32(zip, 0x04034b50);
        put16(zip, 20), put16(zip, 0), put16(zip, 0), put16(zip, 0), put16(zip, 0);
        put32(zip, crc), put32(zip, size), put32(zip, size);
        put16(zip, static_cast<unsigned>(name.size())), put16(zip, 0);
        zip += name;
        zip += bytes;
        put32(directory, 0x02014b50);
        put16(directory, 20), put16(directory, 20), put16(directory, 0), put16(directory, 0), put16(directory, 0), put16(directory, 0);
        put32(directory, crc), put32(directory, size), put32(directory, size);
        put16(directory, static_cast<unsigned>(name.size())), put16(directory, 0), put16(directory, 0), put16(directory, 0),
            put16(directory, 0);
        put32(directory, 0), put32(directory, offset);
        directory += name;
    }
    const auto cdOffset = static_cast<std::uint32_t>(zip.size());
    zip += directory;
    put32(zip, 0x06054b50);
    put16(zip, 0), put16(zip, 0), put16(zip, static_cast<unsigned>(members.size())), put16(zip, static_cast<unsigned>(members.size()));
    put32(zip, static_cast<std::uint32_t>(directory.size())), put32(zip, cdOffset), put16(zip, static_cast<unsigned>(comment.size()));
    zip += comment;
    return zip;
}

std::string datXml(const std::vector<GameSpec>& games) {
    std::string xml =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
        "\"http://www.logiqx.com/dtds/datafile.dtd\">\n"
        "<datafile>\n\t<header>\n\t\t<name>Made-up test set</name>\n\t</header>\n";
    for (const GameSpec& g : games) {
        xml += "\t<game name=\"" + xmlEscaped(g.name) + "\"";
        if (!g.cloneof.empty()) xml += " cloneof=\"" + xmlEscaped(g.cloneof) + "\"";
        xml += ">\n\t\t<description>" + xmlEscaped(g.name) + "</description>\n";
        xml += "\t\t<rom name=\"" + xmlEscaped(g.name + g.extension) + "\" size=\"" + std::to_string(g.bytes.size()) +
               "\" crc=\"" + hex8(crcOf(g.bytes)) + "\"";
        // wrongSha1 counts only together with withSha1; the CRC32 and size stay right, so the
        // SHA-1 alone disagrees.
        if (g.withSha1) xml += " sha1=\"" + (g.wrongSha1 ? std::string(40, '0') : sha1HexOf(g.bytes)) + "\"";
        xml += "/>\n\t</game>\n";
    }
    return xml + "</datafile>\n";
}

// Unlike datXml, this puts names in unescaped, so they must hold no double quote. A game may have
// several ROMs.
std::string datText(const std::vector<MultiGame>& games, std::string_view name) {
    std::string text = "clrmamepro (\n\tname \"" + std::string(name) + "\"\n)\n";
    for (const MultiGame& g : games) {
        text += "\ngame (\n\tname \"" + g.name + "\"\n";
        for (const auto& [rom, bytes] : g.roms)
            text += "\trom ( name \"" + rom + "\" size " + std::to_string(bytes.size()) + " crc " + hex8(crcOf(bytes)) +
                    " sha1 " + sha1HexOf(bytes) + " )\n";
        text += ")\n";
    }
    return text;
}

void writeZip(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& members) {
    int error = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) throw std::runtime_error("cannot create test zip " + file.string());
    for (const auto& [name, bytes] : members) {
        // The final 0 leaves the buffer with the caller; libzip neither copies nor frees it.
        zip_source_t* source = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        if (!source || zip_file_add(za, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // The archive owns a source only once adding it succeeded, so after a failure it is
            // freed here. A repeated name fails too, as no overwrite flag is given.
            zip_source_free(source);
            zip_discard(za);
            throw std::runtime_error("cannot add to test zip " + file.string());
        }
    }
    // The member buffers live in `members` until the archive is written here.
    if (zip_close(za) != 0) throw std::runtime_error("cannot write test zip " + file.string());
}

pid_t startQuietly(const fs::path& program, const std::vector<std::string>& args, const fs::path& cwd,
                   const std::vector<std::string>& environment) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string dir = cwd.string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        if (::chdir(dir.c_str()) == 0) {
            if (environment.empty()) ::execv(argv[0], argv.data());
            else ::execve(argv[0], argv.data(), envp.data());
        }
        ::_exit(127);
    }
    return pid;
}

// Returns once the coarse clock, which moves in steps of milliseconds, shows a new value, so that
// times taken from it before and after the call differ.
void nextClockTick() {
    timespec start {}, now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &start);
    do {
        std::this_thread::yield();
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (now.tv_sec == start.tv_sec && now.tv_nsec == start.tv_nsec);
}

std::vector<std::string> filesBelow(const fs::path& dir) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(dir).generic_string());
    // Directory iteration has no set order; sorting lets tests compare whole lists.
    std::sort(files.begin(), files.end());
    return files;
}

RunOutput runProgram(const fs::path& program, const std::vector<std::string>& args, const fs::path& cwd,
                     const fs::path& dataRoot) {
    return sw::test::runProgram(program, args, cwd,
                                {{"HOME", dataRoot.string()},
                                 {"XDG_DATA_HOME", (dataRoot / "data").string()},
                                 {"XDG_DATA_DIRS", (dataRoot / "shared").string()}});
}

AuditBench::AuditBench(std::string shortname) : m_shortname(std::move(shortname)) {
    fs::create_directories(tool());
    fs::create_directories(roms());
    fs::create_directories(home());
}

void AuditBench::writeDat(const std::vector<GameSpec>& games) { writeDatText(datXml(games)); }

void AuditBench::writeDatText(std::string_view text) { sw::test::writeBytes(tool() / (m_shortname + ".dat"), text); }

// The name may contain folders, which are made first.
void AuditBench::put(std::string_view name, std::string_view bytes) {
    const fs::path file = rom(name);
    fs::create_directories(file.parent_path());
    sw::test::writeBytes(file, bytes);
}

RunOutput AuditBench::run(const std::vector<std::string>& args, bool readOnly, bool writable) {
    RunOutput output;
    auto options = parseArguments(args);
    // Refused arguments end here with status 2 and the parser's message; the audit is not started.
    if (!options) {
        output.status = 2;
        output.err = options.error().message;
        return output;
    }
    const auto system = systemOfShortname(m_shortname);
    if (!system) throw std::runtime_error("no system " + m_shortname);
    std::ostringstream out, err;
    ToolLocation location{std::string(system->exe()), tool(), tool()};
    // The data directories point into the test folder, so no DAT of the user's can be found.
    DataEnvironment env{(m_dir.path() / "data").string(), (m_dir.path() / "shared").string(), home().string()};
    RunContext context{roms(), location, env, out, err};
    // Without --no-cache, runs of one bench are given the same cacheFile() path.
    if (!options->noCache) context.cacheFile = cacheFile();
    context.cacheRecentWindow = cacheRecentWindow;
    // Both answers are fixed for the run whatever path is asked about, so a test can play a
    // read-only or unwritable place without changing permissions.
    context.readOnly = [readOnly](const fs::path&) { return readOnly; };
    context.writable = [writable](const fs::path&) { return writable; };
    output.status = runAudit(*options, *system, context);
    output.out = out.str();
    output.err = err.str();
    return output;
}

// The suffix follows the short name: with NES, "Log.txt" reads NESLog.txt in the ROM folder.
std::string AuditBench::report(std::string_view suffix) const {
    return sw::test::readBytes(roms() / (m_shortname + std::string(suffix)));
}

}  // namespace sw::audit::test
