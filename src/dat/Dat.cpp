// SPDX-License-Identifier: GPL-3.0-or-later
#include "dat/Dat.h"

#include "dat/DatReaders.h"

#include "core/LineReader.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <utility>

namespace sw::dat {

namespace fs = std::filesystem;

namespace {

// Turns the text of one or more DATs into a catalogue whose ROMs can be looked up by CRC32 and
// size. The first characters of a text choose its reader, and several texts are appended into one
// content with their indices shifted. fromContent then takes that content over and derives the
// rest: titles and clone flags, hash flags, the index and last the clone groups. That order
// matters, because the index step reads the SHA-256 flag and the group step reads the title table
// and the clone flag. Lookups afterwards are binary searches over vectors left sorted by the index
// step.
std::size_t firstNonBlank(std::string_view text) {
    std::size_t at = 0;
    // A byte-order mark is no content.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
    return at;
}

// The word counts only when a bracket follows it, with or without blanks between: "game (" and
// "game(" pass, while "gameplay (" fails because the first non-blank after "game" is a "p".
bool startsWithWord(std::string_view text, std::string_view word) {
    if (text.substr(0, word.size()) != word) return false;
    const std::string_view rest = text.substr(word.size());
    const std::size_t paren = rest.find_first_not_of(" \t\r\n");
    return paren != std::string_view::npos && rest[paren] == '(';
}

}  // namespace

std::size_t lineOfOffset(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    // The end of a text that ends with a line end is still on its last line.
    if (offset == text.size() && offset > 0 && text.back() == '\n') --offset;
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

Result<Dat> Dat::load(const fs::path& file) {
    auto texts = readDatTexts(file);
    if (!texts) return texts.error();
    return parseAll(std::move(*texts));
}

namespace {

Result<DatContent> parseContent(const std::string& text, const fs::path& file) {
    const std::size_t start = firstNonBlank(text);
    const std::string_view rest = std::string_view(text).substr(start);
    Result<DatContent> content = Error{};
    if (!rest.empty() && rest.front() == '<') {
        content = readXmlDat(text, file);
    } else if (startsWithWord(rest, "clrmamepro") || startsWithWord(rest, "game") || startsWithWord(rest, "machine") ||
               startsWithWord(rest, "resource")) {
        content = readTextDat(text, file);
    } else {
        // A text of blanks alone has its start at its size, so the position is pulled back to the
        // last byte; an empty text gives 0 instead of wrapping below zero.
        const std::size_t at = std::min(start, text.empty() ? 0 : text.size() - 1);
        return datError(file, text, static_cast<std::ptrdiff_t>(at),
                        "neither a Logiqx XML DAT (it would begin with \"<\") nor a clrmamepro text DAT (it would begin "
                        "with \"clrmamepro (\" or \"game (\")");
    }
    if (!content) return content.error();
    // Past this check a content holds at least one game, for a single DAT as for each one of
    // several.
    if (content->games.empty()) return datError(file, text, -1, "holds no game with a ROM to match");
    return content;
}

/** Parents given by id get their names, within one DAT: ids of different DATs may be the same. */
void nameParents(std::vector<DatGame>& games) {
    std::map<std::string, std::string> nameOfId;
    // All ids are collected before any is resolved, since a clone may stand before its parent.
    // When two games share an id, emplace keeps the first.
    for (const DatGame& g : games)
        if (!g.id.empty()) nameOfId.emplace(g.id, g.name);
    for (DatGame& g : games) {
        // A parent given by name wins over one given by id; an id that is not found leaves the
        // parent empty.
        if (g.cloneof.empty() && !g.cloneofid.empty())
            if (auto it = nameOfId.find(g.cloneofid); it != nameOfId.end()) g.cloneof = it->second;
    }
}

// Empty parts are passed over so that no stray separator appears: "A", "" and "B" join to "A + B".
void joinHeader(std::string& into, const std::string& more) {
    if (more.empty()) return;
    into += (into.empty() ? "" : " + ") + more;
}

}  // namespace

Result<Dat> Dat::parse(std::string text, const fs::path& file) {
    auto content = parseContent(text, file);
    if (!content) return content.error();
    return fromContent(std::move(*content));
}

Result<Dat> Dat::parseAll(std::vector<DatText> texts) {
    DatContent all;
    for (const DatText& dat : texts) {
        auto content = parseContent(dat.text, dat.shownAs);
        if (!content) return content.error();
        nameParents(content->games);
        // A parent id this DAT does not give is no game of another DAT.
        for (DatGame& game : content->games)
            if (game.cloneof.empty()) game.cloneofid.clear();
        joinHeader(all.name, content->name);
        joinHeader(all.version, content->version);
        // Both bases are taken before this DAT's entries are appended. With 3 games and 5 ROMs
        // already gathered, this DAT's ROM 0 becomes 5 and its game 0 becomes 3, so the links
        // between games and ROMs still hold in the joined vectors.
        const auto gameBase = static_cast<std::uint32_t>(all.games.size());
        const auto romBase = static_cast<std::uint32_t>(all.roms.size());
        for (DatGame& game : content->games) {
            for (std::uint32_t& rom : game.roms) rom += romBase;
            all.games.push_back(std::move(game));
        }
        for (DatRom& rom : content->roms) {
            rom.game += gameBase;
            all.roms.push_back(std::move(rom));
        }
    }
    return fromContent(std::move(all));
}

Dat Dat::fromContent(DatContent content) {
    Dat dat;
    dat.m_name = std::move(content.name);
    dat.m_version = std::move(content.version);
    dat.m_games = std::move(content.games);
    dat.m_roms = std::move(content.roms);
    // Needed for content that comes straight from one reader. After parseAll it changes nothing,
    // as each game there has either a parent's name or no parent id left.
    nameParents(dat.m_games);
    for (DatGame& g : dat.m_games) {
        // A game that names itself as parent is no clone, and must not switch the groups on. This
        // runs after the ids are resolved, so it covers parents given either way.
        if (g.cloneof == g.name) g.cloneof.clear();
        dat.m_hasClones = dat.m_hasClones || !g.cloneof.empty();
    }
    // The first and the last entry of each name so far.
    std::map<std::string_view, std::pair<std::uint32_t, std::uint32_t>> ofName;
    dat.m_titleOf.reserve(dat.m_games.size());
    dat.m_nextOfTitle.reserve(dat.m_games.size());
    for (std::uint32_t g = 0; g < dat.m_games.size(); ++g) {
        // The map's keys view the names inside m_games, so that vector must not change while the
        // map lives. For the names A, B, A the titles become 0, 1, 0 and the next entries 2, 1, 2.
        auto [it, added] = ofName.try_emplace(dat.m_games[g].name, g, g);
        dat.m_titleOf.push_back(it->second.first);
        dat.m_nextOfTitle.push_back(g);
        // Each entry starts as the end of its chain by pointing to itself. For a repeated name,
        // exchange hands back the former last entry, which now points here, and records this one
        // as the last.
        if (!added) dat.m_nextOfTitle[std::exchange(it->second.second, g)] = g;
    }
    dat.m_titleCount = ofName.size();
    for (const DatRom& r : dat.m_roms) {
        dat.m_hasSha1 = dat.m_hasSha1 || r.sha1.has_value();
        dat.m_hasSha256 = dat.m_hasSha256 || r.sha256.has_value();
        dat.m_needsMd5 = dat.m_needsMd5 || (r.md5 && !r.sha1);
    }
    dat.buildIndex();
    dat.buildGroups();
    return dat;
}

void Dat::buildGroups() {
    if (!m_hasClones) return;
    // Groups in the order their first game appears; a clone whose parent the DAT lacks heads
    // a group of its parent's name.
    std::map<std::string_view, std::size_t> groupOf;
    for (std::uint32_t g = 0; g < m_games.size(); ++g) {
        // Only the first entry of a name is placed, so a game with alternative ROM sets appears
        // once, under the parent its first entry gives.
        if (!isTitle(g)) continue;
        const DatGame& game = m_games[g];
        const std::string& parent = game.cloneof.empty() ? game.name : game.cloneof;
        // The size before the push is the index the new group will have. The keys view strings in
        // m_games, not in m_groups, whose elements move as it grows.
        auto [it, added] = groupOf.try_emplace(parent, m_groups.size());
        if (added) m_groups.push_back(DatGroup{parent, {}});
        m_groups[it->second].games.push_back(g);
    }
}

// The ROM number as last criterion keeps ROMs of equal CRC32 and size in file order. The second
// vector runs parallel to the sorted keys, so a range of positions in one is the same range in the
// other.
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
        m_index.push_back(Key{r.crc, r.size, i});
        if (r.header.empty()) continue;
        // CRC32 is linear: crc(header + data) = crc(header) shifted over the data's length,
        // xor crc(data). So the data's own CRC follows from the DAT's and the header's.
        const auto* head = reinterpret_cast<const Bytef*>(r.header.data());
        const uLong headCrc = ::crc32_z(0, head, r.header.size());
        const std::uint64_t dataSize = r.size - r.header.size();
        // Combining with a second CRC of 0 yields just the header's CRC shifted over the data. For
        // a ROM of 40976 bytes with a 16-byte header, the shift is over 40960 bytes.
        const auto dataCrc =
            static_cast<std::uint32_t>(r.crc ^ ::crc32_combine(headCrc, 0, static_cast<z_off_t>(dataSize)));
        m_dataIndex.push_back(Key{dataCrc, dataSize, i});
    }
    sortKeys(m_index, m_indexRoms);
    sortKeys(m_dataIndex, m_dataIndexRoms);
    m_sizes.reserve(m_roms.size());
    for (const DatRom& r : m_roms) m_sizes.push_back(r.size);
    std::sort(m_sizes.begin(), m_sizes.end());
    m_sizes.erase(std::unique(m_sizes.begin(), m_sizes.end()), m_sizes.end());
    if (!m_hasSha256) return;
    // Runs of one key in the sorted index: a run whose SHA-256s are not one and the same
    // (a ROM without one counting as different) needs the SHA-256 to tell its ROMs apart.
    for (std::size_t first = 0; first < m_index.size();) {
        std::size_t last = first + 1;
        bool some = m_roms[m_index[first].rom].sha256.has_value(), differ = false;
        while (last < m_index.size() && m_index[last].crc == m_index[first].crc && m_index[last].size == m_index[first].size) {
            const auto& sha256 = m_roms[m_index[last].rom].sha256;
            some = some || sha256.has_value();
            differ = differ || !sha256 || sha256 != m_roms[m_index[first].rom].sha256;
            ++last;
        }
        // ROMs with the hashes X, X need no entry, and neither do ROMs that all lack one. X, Y or
        // X and none do. A run of one ROM never differs.
        if (some && differ) {
            // Runs come in the index's order of CRC32, then size, which is also how pairs compare,
            // so this list is already sorted for binary_search. The sizes alone are not, hence
            // their own sort below.
            m_sha256Keys.emplace_back(m_index[first].crc, m_index[first].size);
            m_sha256Sizes.push_back(m_index[first].size);
        }
        first = last;
    }
    std::sort(m_sha256Sizes.begin(), m_sha256Sizes.end());
    m_sha256Sizes.erase(std::unique(m_sha256Sizes.begin(), m_sha256Sizes.end()), m_sha256Sizes.end());
}

bool Dat::sha256Decides(std::uint32_t crc, std::uint64_t size) const {
    return std::binary_search(m_sha256Keys.begin(), m_sha256Keys.end(), std::make_pair(crc, size));
}

bool Dat::sha256DecidesAtSize(std::uint64_t size) const {
    return std::binary_search(m_sha256Sizes.begin(), m_sha256Sizes.end(), size);
}

std::span<const std::uint32_t> Dat::find(std::uint32_t crc, std::uint64_t size) const {
    return lookUp(m_index, m_indexRoms, crc, size);
}

std::span<const std::uint32_t> Dat::findWithoutHeader(std::uint32_t crc, std::uint64_t size) const {
    return lookUp(m_dataIndex, m_dataIndexRoms, crc, size);
}

std::span<const std::uint32_t> Dat::lookUp(const std::vector<Key>& keys, const std::vector<std::uint32_t>& roms,
                                           std::uint32_t crc, std::uint64_t size) {
    // The comparison leaves out the ROM number, so the 0 in the probe key has no effect and the
    // whole run of equal CRC32 and size is found. Without a match the span is empty. It views the
    // Dat's own vector and must not outlive it.
    const auto [first, last] = std::equal_range(keys.begin(), keys.end(), Key{crc, size, 0}, [](const Key& a, const Key& b) {
        return std::tie(a.crc, a.size) < std::tie(b.crc, b.size);
    });
    return std::span<const std::uint32_t>(roms).subspan(static_cast<std::size_t>(first - keys.begin()),
                                                         static_cast<std::size_t>(last - first));
}

std::vector<std::uint32_t> Dat::alternatives(std::uint32_t title) const {
    // Follows the chain until an entry points to itself. Started from a later entry instead of the
    // title, it would miss the ones before it.
    std::vector<std::uint32_t> games{title};
    while (m_nextOfTitle[games.back()] != games.back()) games.push_back(m_nextOfTitle[games.back()]);
    return games;
}

bool Dat::hasSize(std::uint64_t size) const { return std::binary_search(m_sizes.begin(), m_sizes.end(), size); }

}  // namespace sw::dat
