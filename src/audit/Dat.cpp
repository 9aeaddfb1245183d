/*
 * Turns the text of a DAT into a searchable set of games and ROMs. Dat::load reads the bytes,
 * Dat::parse chooses the XML or the text reader by the first content, and the reader fills a
 * DatContent in which games and ROMs refer to each other by position. Dat::fromContent then
 * resolves parents and builds the sorted indexes that the lookups search by halving. Those
 * positions are what the lookups return, so the ROM list must keep its order once the indexes
 * exist. Faults are reported through datError, which turns a byte offset into a line number.
 */
#include "Dat.h"

#include "DatReaders.h"
#include "LineReader.h"

#include <pugixml.hpp>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

// The whole text has to be a number. std::from_chars skips no blanks and takes no "0x", so in base
// 16 "0x1F" stops after the first 0 and is refused by the end check, as "12a" is in base 10. A
// value too large for T comes back as an error code.
template <class T>
std::optional<T> parseNumber(std::string_view text, int base) {
    T value{};
    if (text.empty()) return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> parseDigest(std::string_view hex) {
    // Checking the length first is what lets the loop read two characters per byte without a
    // bounds test.
    if (hex.size() != 2 * N) return std::nullopt;
    std::array<std::uint8_t, N> digest{};
    for (std::size_t i = 0; i < N; ++i) {
        const int hi = hexValue(hex[2 * i]), lo = hexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The first digit is the high half: "a7" gives 10 * 16 + 7 = 167.
        digest[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return digest;
}

/** Header bytes written as hex pairs, blanks between them allowed. */
std::optional<std::string> parseHexBytes(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\t') digits += c;
    // Pairs are formed after the blanks are gone, so "4E 45" and "4E45" both give the two bytes
    // 0x4E 0x45, while "4E4" is refused. Blank text gives an empty string, which is a success and
    // not a failure.
    if (digits.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int hi = hexValue(digits[i]), lo = hexValue(digits[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return bytes;
}

// Gives text.size() when there is nothing but blanks, so the result is a valid start for substr
// but not always a valid index.
std::size_t firstNonBlank(std::string_view text) {
    std::size_t at = 0;
    // A byte-order mark is no content.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
    return at;
}

// The word counts when an opening bracket follows it, with or without blanks between: "game (" and
// "game(" pass, "gamepad (" does not because the next non-blank character is "p".
bool startsWithWord(std::string_view text, std::string_view word) {
    if (text.substr(0, word.size()) != word) return false;
    const std::string_view rest = text.substr(word.size());
    const std::size_t paren = rest.find_first_not_of(" \t\r\n");
    return paren != std::string_view::npos && rest[paren] == '(';
}

}  // namespace

bool isYes(std::string_view value) { return value == "yes" || value == "1" || value == "true"; }

// A negative offset means that no single place is at fault, and the line number is left out:
// "x.dat: ..." instead of "x.dat:12: ...".
Error datError(const fs::path& file, std::string_view text, std::ptrdiff_t offset, std::string_view what) {
    std::string message = file.string();
    if (offset >= 0) message += ":" + std::to_string(lineOfOffset(text, static_cast<std::size_t>(offset)));
    message += ": ";
    message += what;
    return Error{message};
}

// An empty result has two meanings, told apart by `problem`: left empty, the ROM has nothing to
// match and is to be skipped; filled, the entry is malformed. The caller must therefore pass in an
// empty string and test it before testing the result.
std::optional<DatRom> romOf(const RomFields& f, std::string& problem) {
    if (f.status == "nodump" || f.crc.empty()) return std::nullopt;
    DatRom r;
    r.name = f.name;
    // Fewer than 8 digits are accepted as a number without its leading zeros: "1A2B" is
    // 0x00001A2B. More than 8 are refused before parsing, even if the extra ones are zeros.
    const auto crc = f.crc.size() <= 8 ? parseNumber<std::uint32_t>(f.crc, 16) : std::nullopt;
    if (!crc) {
        problem = "the CRC \"" + std::string(f.crc) + "\" is not 8 hex digits";
        return std::nullopt;
    }
    r.crc = *crc;
    const auto size = parseNumber<std::uint64_t>(f.size, 10);
    if (!size) {
        problem = "the size \"" + std::string(f.size) + "\" is not a number";
        return std::nullopt;
    }
    // No file is longer than the largest signed offset; larger sizes would also wrap the CRC
    // arithmetic of the headerless index.
    if (*size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        problem = "the size \"" + std::string(f.size) + "\" is larger than any file";
        return std::nullopt;
    }
    r.size = *size;
    if (!f.sha1.empty()) {
        r.sha1 = parseSha1(f.sha1);
        if (!r.sha1) {
            problem = "the SHA-1 \"" + std::string(f.sha1) + "\" is not 40 hex digits";
            return std::nullopt;
        }
    }
    if (!f.md5.empty()) {
        r.md5 = parseMd5(f.md5);
        if (!r.md5) {
            problem = "the MD5 \"" + std::string(f.md5) + "\" is not 32 hex digits";
            return std::nullopt;
        }
    }
    if (!f.header.empty()) {
        auto header = parseHexBytes(f.header);
        // The header must leave at least one byte of data. buildIndex subtracts its length from
        // the size in unsigned arithmetic, which would wrap if the header were longer. This is why
        // the size has to be read before the header.
        if (!header || header->size() >= r.size) {
            problem = "the header \"" + std::string(f.header) + "\" is not hex bytes shorter than the ROM";
            return std::nullopt;
        }
        r.header = std::move(*header);
    }
    return r;
}

std::size_t lineOfOffset(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    // The end of a text that ends with a line end is still on its last line.
    if (offset == text.size() && offset > 0 && text.back() == '\n') --offset;
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

std::optional<Sha1Digest> parseSha1(std::string_view hex) { return parseDigest<20>(hex); }
std::optional<Md5Digest> parseMd5(std::string_view hex) { return parseDigest<16>(hex); }

std::string sha1Hex(const Sha1Digest& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(40);
    for (std::uint8_t b : digest) {
        // The high half goes first, so 0xA7 becomes "a7" and parseSha1 reads the text back to the
        // same digest.
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

Result<Dat> Dat::load(const fs::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return openError(file);
    std::string text;
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    // fread returns 0 at the end of the file and on an error alike, so the error flag decides
    // which it was. It must be read before fclose, after which the stream can't be used.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return openError(file, "cannot read");
    return parse(std::move(text), file);
}

Result<Dat> Dat::parse(std::string text, const fs::path& file) {
    // `rest` is a view into `text`, which must stay unmoved and unchanged while the format is
    // being chosen.
    const std::size_t start = firstNonBlank(text);
    const std::string_view rest = std::string_view(text).substr(start);
    // A placeholder: the branches below either assign the reader's result or return.
    Result<DatContent> content = Error{};
    if (!rest.empty() && rest.front() == '<') {
        // The reader gets the full text, not `rest`, so that its error offsets count from the
        // start of the file and give the right line.
        content = readXmlDat(text, file);
    } else if (startsWithWord(rest, "clrmamepro") || startsWithWord(rest, "game") || startsWithWord(rest, "machine") ||
               startsWithWord(rest, "resource")) {
        content = readTextDat(text, file);
    } else {
        const std::size_t at = std::min(start, text.empty() ? 0 : text.size() - 1);
        return datError(file, text, static_cast<std::ptrdiff_t>(at),
                        "neither a Logiqx XML DAT (it would begin with \"<\") nor a clrmamepro text DAT (it would begin "
                        "with \"clrmamepro (\" or \"game (\")");
    }
    if (!content) return content.error();
    if (content->games.empty()) return datError(file, text, -1, "holds no game with a ROM to match");
    return fromContent(std::move(*content));
}

Dat Dat::fromContent(DatContent content) {
    Dat dat;
    dat.m_name = std::move(content.name);
    dat.m_games = std::move(content.games);
    dat.m_roms = std::move(content.roms);
    // The ids are collected in a pass of their own because a clone may come before its parent in
    // the file. If two games share an id, emplace keeps the first.
    std::map<std::string, std::string> nameOfId;
    for (const DatGame& g : dat.m_games)
        if (!g.id.empty()) nameOfId.emplace(g.id, g.name);
    for (DatGame& g : dat.m_games) {
        // A parent given by name wins over one given by id. An id that no game carries leaves the
        // parent empty.
        if (g.cloneof.empty() && !g.cloneofid.empty())
            if (auto it = nameOfId.find(g.cloneofid); it != nameOfId.end()) g.cloneof = it->second;
        // A game naming itself as parent is no clone. This has to be cleared before m_hasClones is
        // worked out, or such a game alone would set it.
        if (g.cloneof == g.name) g.cloneof.clear();
        dat.m_hasClones = dat.m_hasClones || !g.cloneof.empty();
    }
    for (const DatRom& r : dat.m_roms) {
        dat.m_hasSha1 = dat.m_hasSha1 || r.sha1.has_value();
        // Set by a ROM that has an MD5 but no SHA-1; one with both doesn't need its MD5.
        dat.m_needsMd5 = dat.m_needsMd5 || (r.md5 && !r.sha1);
    }
    dat.buildIndex();
    return dat;
}

// Fills `roms` in step with the sorted keys, so a range of positions in one is the same range in
// the other. The ROM number as last sort key keeps equal entries in file order. `roms` must come
// in empty, since the numbers are appended.
void Dat::sortKeys(std::vector<Key>& keys, std::vector<std::uint32_t>& roms) {
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return std::tie(a.crc, a.size, a.rom) < std::tie(b.crc, b.size, b.rom);
    });
    roms.reserve(keys.size());
    for (const Key& k : keys) roms.push_back(k.rom);
}

void Dat::buildIndex() {
    m_index.reserve(m_roms.size());
    for (std::uint32_t i = 0; i < m_roms.size(); ++i) {
        const DatRom& r = m_roms[i];
        // A ROM with a header is entered twice: here under its full CRC and size, and below in
        // m_dataIndex under those of its data alone.
        m_index.push_back(Key{r.crc, r.size, i});
        if (r.header.empty()) continue;
        // CRC32 is linear: crc(header + data) = crc(header) shifted over the data's length,
        // xor crc(data). So the data's own CRC follows from the DAT's and the header's.
        const auto* head = reinterpret_cast<const Bytef*>(r.header.data());
        const uLong headCrc = ::crc32_z(0, head, r.header.size());
        const std::uint64_t dataSize = r.size - r.header.size();
        // Passing 0 as the second CRC makes crc32_combine return just the shifted header part,
        // which the xor then takes out of the full CRC. With a size of 40976 and a 16-byte header,
        // the shift is over 40960 bytes.
        const auto dataCrc =
            static_cast<std::uint32_t>(r.crc ^ ::crc32_combine(headCrc, 0, static_cast<z_off_t>(dataSize)));
        m_dataIndex.push_back(Key{dataCrc, dataSize, i});
    }
    sortKeys(m_index, m_indexRoms);
    sortKeys(m_dataIndex, m_dataIndexRoms);
    m_sizes.reserve(m_roms.size());
    for (const DatRom& r : m_roms) m_sizes.push_back(r.size);
    // std::unique drops only neighbouring duplicates, and hasSize searches by halving, so both
    // need this sort.
    std::sort(m_sizes.begin(), m_sizes.end());
    m_sizes.erase(std::unique(m_sizes.begin(), m_sizes.end()), m_sizes.end());
}

// The span holds positions in roms() and points into this Dat's own storage, so it must not
// outlive it.
std::span<const std::uint32_t> Dat::find(std::uint32_t crc, std::uint64_t size) const {
    return lookUp(m_index, m_indexRoms, crc, size);
}

std::span<const std::uint32_t> Dat::findWithoutHeader(std::uint32_t crc, std::uint64_t size) const {
    return lookUp(m_dataIndex, m_dataIndexRoms, crc, size);
}

std::span<const std::uint32_t> Dat::lookUp(const std::vector<Key>& keys, const std::vector<std::uint32_t>& roms,
                                           std::uint32_t crc, std::uint64_t size) {
    // The comparison leaves out the ROM number, so the 0 in the key has no effect and entries with
    // the same CRC and size form one range. A range from position 5 up to 7 gives the two numbers
    // at 5 and 6; no match gives an empty span.
    const auto [first, last] = std::equal_range(keys.begin(), keys.end(), Key{crc, size, 0}, [](const Key& a, const Key& b) {
        return std::tie(a.crc, a.size) < std::tie(b.crc, b.size);
    });
    return std::span<const std::uint32_t>(roms).subspan(static_cast<std::size_t>(first - keys.begin()),
                                                         static_cast<std::size_t>(last - first));
}

// Compares with the full sizes the DAT lists; a ROM's length without its header is not among them.
bool Dat::hasSize(std::uint64_t size) const { return std::binary_search(m_sizes.begin(), m_sizes.end(), size); }

Result<DatContent> readXmlDat(const std::string& text, const fs::path& file) {
    pugi::xml_document doc;
    // The text stays untouched (pugixml parses its own copy), so an error offset can still be
    // turned into a line of the file.
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default);
    if (!parsed)
        return datError(file, text, parsed.offset, std::string("not a well-formed XML file: ") + parsed.description());
    const pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "datafile") != 0 && std::strcmp(root.name(), "mame") != 0)
        return datError(file, text, root.offset_debug(),
                        "the root element is <" + std::string(root.name()) + ">, not <datafile> or <mame> (not a Logiqx DAT)");

    DatContent dat;
    // pugixml gives an empty node for a missing child and an empty string for its value, so a DAT
    // without a header or name gets an empty name here. Missing attributes below likewise read as
    // "".
    dat.name = root.child("header").child_value("name");
    for (const pugi::xml_node& game : root.children()) {
        if (std::strcmp(game.name(), "game") != 0 && std::strcmp(game.name(), "machine") != 0) continue;
        const std::string_view name = game.attribute("name").value();
        if (name.empty()) return datError(file, text, game.offset_debug(), "a game without a name");
        // A BIOS or a device is part of other machines, not a game to have.
        if (isYes(game.attribute("isbios").value()) || isYes(game.attribute("isdevice").value())) continue;
        DatGame entry;
        entry.name = name;
        entry.cloneof = game.attribute("cloneof").value();
        entry.id = game.attribute("id").value();
        entry.cloneofid = game.attribute("cloneofid").value();
        // The position this game will take if it is kept. If it ends up with no ROM, nothing was
        // stored under this number, and the next game can use it.
        const auto gameIndex = static_cast<std::uint32_t>(dat.games.size());
        for (const pugi::xml_node& rom : game.children("rom")) {
            const RomFields fields{rom.attribute("name").value(), rom.attribute("size").value(), rom.attribute("crc").value(),
                                   rom.attribute("md5").value(),  rom.attribute("sha1").value(), rom.attribute("status").value(),
                                   rom.attribute("header").value()};
            std::string problem;
            auto r = romOf(fields, problem);
            // Must come before the test of `r`: a malformed ROM ends the reading, while one with
            // no checksum is passed over.
            if (!problem.empty()) return datError(file, text, rom.offset_debug(), problem);
            if (!r) continue;
            r->game = gameIndex;
            entry.roms.push_back(static_cast<std::uint32_t>(dat.roms.size()));
            dat.roms.push_back(std::move(*r));
        }
        if (entry.roms.empty()) continue;
        dat.games.push_back(std::move(entry));
    }
    return dat;
}

}  // namespace sw::audit
