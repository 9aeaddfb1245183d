#include "Dat.h"

#include "LineReader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <tuple>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

Error datError(const fs::path& file, std::string_view text, std::ptrdiff_t offset, std::string_view what) {
    std::string message = file.string();
    if (offset >= 0) message += ":" + std::to_string(lineOfOffset(text, static_cast<std::size_t>(offset)));
    message += ": ";
    message += what;
    return Error{message};
}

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

bool isGame(const pugi::xml_node& node) {
    return std::strcmp(node.name(), "game") == 0 || std::strcmp(node.name(), "machine") == 0;
}

}  // namespace

std::size_t lineOfOffset(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

std::optional<Sha1Digest> parseSha1(std::string_view hex) {
    if (hex.size() != 40) return std::nullopt;
    Sha1Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int hi = hexValue(hex[2 * i]), lo = hexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        digest[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return digest;
}

std::string sha1Hex(const Sha1Digest& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(40);
    for (std::uint8_t b : digest) {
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
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return openError(file, "cannot read");
    return parse(std::move(text), file);
}

Result<Dat> Dat::parse(std::string text, const fs::path& file) {
    pugi::xml_document doc;
    // The text stays untouched (pugixml parses its own copy), so an error offset can still be
    // turned into a line of the file.
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default);
    if (!parsed)
        return datError(file, text, parsed.offset, std::string("not a well-formed XML file: ") + parsed.description());
    const pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "datafile") != 0)
        return datError(file, text, root.offset_debug(),
                        "the root element is <" + std::string(root.name()) + ">, not <datafile> (not a Logiqx DAT)");

    Dat dat;
    dat.m_name = root.child("header").child_value("name");
    for (const pugi::xml_node& game : root.children()) {
        if (!isGame(game)) continue;
        const std::string_view name = game.attribute("name").value();
        if (name.empty()) return datError(file, text, game.offset_debug(), "a game without a name");
        DatGame entry;
        entry.name = name;
        entry.cloneof = game.attribute("cloneof").value();
        const auto gameIndex = static_cast<std::uint32_t>(dat.m_games.size());
        for (const pugi::xml_node& rom : game.children("rom")) {
            const std::string_view crcText = rom.attribute("crc").value();
            if (std::strcmp(rom.attribute("status").value(), "nodump") == 0 || crcText.empty()) continue;
            DatRom r;
            r.name = rom.attribute("name").value();
            r.game = gameIndex;
            const auto crc = crcText.size() <= 8 ? parseNumber<std::uint32_t>(crcText, 16) : std::nullopt;
            if (!crc) return datError(file, text, rom.offset_debug(), "the CRC \"" + std::string(crcText) + "\" is not 8 hex digits");
            r.crc = *crc;
            const std::string_view sizeText = rom.attribute("size").value();
            const auto size = parseNumber<std::uint64_t>(sizeText, 10);
            if (!size) return datError(file, text, rom.offset_debug(), "the size \"" + std::string(sizeText) + "\" is not a number");
            r.size = *size;
            const std::string_view shaText = rom.attribute("sha1").value();
            if (!shaText.empty()) {
                r.sha1 = parseSha1(shaText);
                if (!r.sha1) return datError(file, text, rom.offset_debug(), "the SHA-1 \"" + std::string(shaText) + "\" is not 40 hex digits");
            }
            entry.roms.push_back(static_cast<std::uint32_t>(dat.m_roms.size()));
            dat.m_roms.push_back(std::move(r));
        }
        if (entry.roms.empty()) continue;
        dat.m_hasClones = dat.m_hasClones || !entry.cloneof.empty();
        dat.m_games.push_back(std::move(entry));
    }
    if (dat.m_games.empty()) return datError(file, text, -1, "holds no game with a ROM to match");
    dat.buildIndex();
    return dat;
}

void Dat::buildIndex() {
    m_index.reserve(m_roms.size());
    for (std::uint32_t i = 0; i < m_roms.size(); ++i) m_index.push_back(Key{m_roms[i].crc, m_roms[i].size, i});
    std::sort(m_index.begin(), m_index.end(), [](const Key& a, const Key& b) {
        return std::tie(a.crc, a.size, a.rom) < std::tie(b.crc, b.size, b.rom);
    });
    m_indexRoms.reserve(m_index.size());
    for (const Key& k : m_index) m_indexRoms.push_back(k.rom);
    m_sizes.reserve(m_roms.size());
    for (const DatRom& r : m_roms) m_sizes.push_back(r.size);
    std::sort(m_sizes.begin(), m_sizes.end());
    m_sizes.erase(std::unique(m_sizes.begin(), m_sizes.end()), m_sizes.end());
}

std::span<const std::uint32_t> Dat::find(std::uint32_t crc, std::uint64_t size) const {
    const auto [first, last] = std::equal_range(m_index.begin(), m_index.end(), Key{crc, size, 0}, [](const Key& a, const Key& b) {
        return std::tie(a.crc, a.size) < std::tie(b.crc, b.size);
    });
    return std::span<const std::uint32_t>(m_indexRoms).subspan(static_cast<std::size_t>(first - m_index.begin()),
                                                                 static_cast<std::size_t>(last - first));
}

bool Dat::hasSize(std::uint64_t size) const { return std::binary_search(m_sizes.begin(), m_sizes.end(), size); }

}  // namespace sw::audit
