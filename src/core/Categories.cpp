// SPDX-License-Identifier: GPL-3.0-or-later
#include "Categories.h"

#include "Catalogue.h"
#include "LineReader.h"
#include "TextUtil.h"
#include "WildcardMatch.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace sw {

namespace fs = std::filesystem;

namespace {

// Reads one section of the category file into an ordered table of patterns with directories, and
// finds the directory for a name. loadcategories locates the file and readcategories turns its
// lines into slots; categoryof then looks a name up in that table directly, while CategoryMatcher
// prepares the table once for many look-ups. In both, the slot that comes first in the file wins,
// so the order of the table must be kept.
bool endsSection(std::string_view line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

/** Slot of an entry line, or nothing for a line that can never match a name. */
std::optional<CategorySlot> entrySlot(std::string_view line) {
    // The line "(Beta)::Bad\Beta;note" becomes the pattern "*(Beta)*" with the directory
    // "Bad/Beta/": the key ends at the first colon, further colons are skipped and the text from
    // the semicolon on is dropped.
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view key = line.substr(0, colon);
    std::string_view rest = line.substr(colon);
    // When only colons follow the key, the search returns npos; the minimum limits that to the
    // length, as removing more than the view holds is undefined.
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(':')));
    std::string directory(rest.substr(0, rest.find(';')));
    replacechar(directory, '\\', '/');
    // An empty directory means the base directory itself; a trailing separator is not doubled.
    if (!directory.empty() && directory.back() != '/') directory += '/';
    CategorySlot slot;
    slot.pattern.reserve(key.size() + 2);
    slot.pattern.append("*").append(key).append("*");
    slot.directory = std::move(directory);
    return slot;
}

/** The key of a "*key*" pattern, or nothing when the pattern does not have that form. */
std::optional<std::string_view> keyOf(std::string_view pattern) {
    // The length check keeps a single "*" out, which is both first and last character and would
    // make size() - 2 wrap. "**" passes and gives an empty key.
    if (pattern.size() < 2 || pattern.front() != '*' || pattern.back() != '*') return std::nullopt;
    return pattern.substr(1, pattern.size() - 2);
}

}  // namespace

std::string noSectionMessage(std::string_view exe) {
    return "No entry found in DaviInfo.cfg.Maybe it's not Implemented yet for " + std::string(exe) +
           " or put the latest daviinfo.cfg in the Shelfwarden Directory && retry";
}

std::string sectionname(std::string_view shortname) {
    // Only these five short names differ from their section: "gen" gives "[Genesis]", while "NES"
    // falls through to "[NES]".
    static constexpr std::pair<std::string_view, std::string_view> kRenamed[] = {
        {"Gen", "[Genesis]"}, {"2600", "[A2600]"}, {"5200", "[A5200]"}, {"7800", "[A7800]"}, {"Col", "[Coleco]"}};
    for (const auto& [name, section] : kRenamed)
        if (equalsIgnoreCase(shortname, name)) return std::string(section);
    return "[" + std::string(shortname) + "]";
}

std::string toolOfShortname(std::string_view shortname) {
    for (const CatalogueRow& row : catalogue())
        if (equalsIgnoreCase(row.shortname, shortname)) return std::string(row.exe);
    return "DaviXXX.exe";
}

Result<CategoryTable> readcategories(const fs::path& file, std::string_view section, std::string_view exe) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return Error{std::string(kNoCategoryFileMessage)};
    auto reader = LineReader::open(file);
    if (!reader) return reader.error();
    std::string line;
    bool found = false;
    while (!found && reader->next(line)) found = equalsIgnoreCase(line, section);
    // A read error ends the search loop just as the end of the file does, so it is checked first;
    // otherwise it would be reported as a missing section.
    if (reader->failed()) return openError(file, "cannot read");
    if (!found) return Error{noSectionMessage(exe)};
    CategoryTable table;
    // Reading stops at the next bracketed line, so a second section of the same name is not read.
    // A section without entries gives an empty table, not an error.
    while (reader->next(line) && !endsSection(line)) {
        // Must come before entrySlot, which would accept "#a:b" as an entry with the key "#a".
        if (line.starts_with('#')) continue;
        if (auto slot = entrySlot(line)) table.push_back(std::move(*slot));
    }
    if (reader->failed()) return openError(file, "cannot read");
    return table;
}

Status loadcategories(CategoryTable& categories, const fs::path& progdir, std::string_view section,
                      std::string_view exe) {
    const auto file = findFileIgnoreCase(progdir, kCategoryFileName);
    if (!file) return Error{std::string(kNoCategoryFileMessage)};
    auto table = readcategories(*file, section, exe);
    if (!table) return table.error();
    // Assigned only after the whole section was read, so on any error the caller keeps its old
    // categories.
    categories = std::move(*table);
    return success();
}

std::string categoryof(const CategoryTable& table, std::string_view name) {
    for (const CategorySlot& slot : table)
        if (wildcardMatch(name, slot.pattern) || wildcardMatch(name, swappattern(slot.pattern))) return slot.directory;
    return std::string(kNoCategory);
}

// Swaps the parts around the first inner star, so two words match in either order: "*Beta*USA*"
// becomes "*USA**Beta*". Any later star stays in the second part: "*a*b*c*" gives "*b*c**a*". A
// pattern without an inner star, or not enclosed in stars, comes back unchanged.
std::string swappattern(std::string_view pattern) {
    if (pattern.empty()) return "**";
    const auto key = keyOf(pattern);
    if (!key) return std::string(pattern);
    const auto star = key->find('*');
    if (star == std::string_view::npos) return std::string(pattern);
    const std::string_view k1 = key->substr(0, star), k2 = key->substr(star + 1);
    std::string swapped;
    swapped.reserve(pattern.size() + 2);
    swapped.append("*").append(k2).append("**").append(k1).append("*");
    return swapped;
}

void replacechar(std::string& text, char a, char b) { std::replace(text.begin(), text.end(), a, b); }

// An empty `b` leaves the text as it is and does not delete `a`. Replacing '_' by "%20" turns
// "a_b" into "a%20b"; the result is built separately, so an `a` inside `b` is not replaced again.
void replacechar(std::string& text, char a, std::string_view b) {
    if (b.empty() || text.find(a) == std::string::npos) return;
    if (b.size() == 1) return replacechar(text, a, b.front());
    std::string out;
    out.reserve(text.size() + b.size() * 4);
    for (const char c : text) {
        if (c == a) out.append(b);
        else out.push_back(c);
    }
    text = std::move(out);
}

// Splits the slots into plain keys, which a byte comparison can find, and wildcard patterns, whose
// swapped form is computed here once. The maximum in m_firstEmpty means that no slot has an empty
// key.
CategoryMatcher::CategoryMatcher(const CategoryTable& table) : m_firstEmpty(std::numeric_limits<std::size_t>::max()) {
    m_slots.reserve(table.size());
    for (const CategorySlot& s : table) {
        Slot slot;
        slot.directory = s.directory;
        const auto key = keyOf(s.pattern);
        slot.plain = key && key->find_first_of("*?") == std::string_view::npos;
        if (slot.plain) {
            slot.key = std::string(*key);
        } else {
            slot.pattern = s.pattern;
            slot.swapped = swappattern(s.pattern);
            m_anyWildcard = true;
        }
        m_slots.push_back(std::move(slot));
    }
    // Going up through the slots leaves each bucket sorted by slot number, which the early exits
    // in categoryof rely on. An empty key has no first byte and occurs in every name, so only its
    // lowest slot is remembered.
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const Slot& slot = m_slots[i];
        if (!slot.plain) continue;
        if (slot.key.empty())
            m_firstEmpty = std::min(m_firstEmpty, i);
        else
            m_byFirstByte[static_cast<unsigned char>(slot.key.front())].push_back(static_cast<std::uint32_t>(i));
    }
}

// The returned view points into the matcher's own slots unless it is kNoCategory, so it must not
// outlive the matcher.
std::string_view CategoryMatcher::categoryof(std::string_view name) const {
    // The lowest plain slot whose key occurs anywhere in the name.
    std::size_t best = std::min(m_firstEmpty, m_slots.size());
    const char* data = name.data();
    // `best` only ever falls, and at 0 no slot can beat it. With the keys "USA" in slot 0 and
    // "Beta" in slot 1, the name "Beta (USA)" sets it to 1 at position 0 and to 0 at position 6.
    for (std::size_t pos = 0; pos < name.size() && best > 0; ++pos) {
        // The cast matters where char is signed: a byte from 0x80 up would otherwise be a negative
        // index.
        for (const std::uint32_t i : m_byFirstByte[static_cast<unsigned char>(data[pos])]) {
            if (i >= best) break;
            const std::string& key = m_slots[i].key;
            // The length is compared first, so memcmp does not read past the end of the name.
            if (key.size() <= name.size() - pos && std::memcmp(data + pos, key.data(), key.size()) == 0) {
                best = i;
                break;
            }
        }
    }
    // A wildcard slot before it wins when it matches.
    if (m_anyWildcard) {
        // Slots from `best` on are not tried, as they could not win over the plain match already
        // found.
        for (std::size_t i = 0; i < best; ++i) {
            const Slot& slot = m_slots[i];
            if (!slot.plain && (wildcardMatch(name, slot.pattern) || wildcardMatch(name, slot.swapped)))
                return slot.directory;
        }
    }
    // `best` still equals the number of slots when no plain key was found, and no wildcard slot
    // matched either.
    return best < m_slots.size() ? std::string_view(m_slots[best].directory) : kNoCategory;
}

}  // namespace sw
