// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/** One slot of the category table read from the category file: a name pattern and its folder. */
struct CategorySlot {
    std::string pattern;
    std::string directory;
};

/** The category table of one section: its slots in file order. */
using CategoryTable = std::vector<CategorySlot>;

/** The name of the category file, looked for in the program directory whatever its case. */
inline constexpr std::string_view kCategoryFileName = "Daviinfo.cfg";

inline constexpr std::string_view kNoCategoryFileMessage =
    "Please put the latest Daviinfo.cfg in the shelfwarden directory";

/** The message for a file without the section; `exe` names the tool whose section is missing. */
std::string noSectionMessage(std::string_view exe);

/** The text categoryof gives when no slot matches. */
inline constexpr std::string_view kNoCategory = "0";

/** The section header of a system's short name: "[Genesis]" for "Gen", "[Nes]" for "Nes"... */
std::string sectionname(std::string_view shortname);

/**
 * The tool file name of the catalogue system with that short name (case ignored), for the
 * missing-section message; "DaviXXX.exe" when no system has it.
 */
std::string toolOfShortname(std::string_view shortname);

/**
 * Reads one section of a category file. A line equal to `section` (ASCII case ignored) starts
 * it; the next line that begins with "[" and ends with "]" ends it. In between, "#" lines are
 * comments, and an entry "key:dir;comment" (any run of ":" between key and directory) gives
 * the slot "*key*" / "dir/" with every "\" of dir turned into "/". A line without ":" or with
 * nothing before it can never match a name and takes no slot. Keys, directories and sections
 * have no size limit.
 *
 * Errors: kNoCategoryFileMessage when the file does not exist, noSectionMessage(exe) when no
 * line is the header, or a message naming the file when it cannot be read.
 */
Result<CategoryTable> readcategories(const std::filesystem::path& file, std::string_view section, std::string_view exe);

/** The tool the missing-section message names when no system is current. */
inline constexpr std::string_view kUnknownTool = "DaviXXX.exe";

/**
 * Loads `section` of the category file in `progdir` into `categories`. A failure leaves the
 * table as it was and gives the message to show; the missing-section message names `exe`,
 * the current system's tool (kUnknownTool when no system is current).
 */
Status loadcategories(CategoryTable& categories, const std::filesystem::path& progdir, std::string_view section,
                      std::string_view exe);

/**
 * The directory of the first slot whose pattern, or its swappattern, matches the whole name
 * (case significant); "0" when none does, an empty table included.
 */
std::string categoryof(const CategoryTable& table, std::string_view name);

/**
 * The second pattern tried for a slot: for "*k1*k2*" (split at the key's first star) it is
 * "*k2**k1*", so a two-part key matches its parts in either order; a key without a star gives
 * the pattern back, and an empty pattern gives "**".
 */
std::string swappattern(std::string_view pattern);

/** Replaces every `a` in the text with `b`, in place. */
void replacechar(std::string& text, char a, char b);

/**
 * Replaces every `a` in the text with the text `b`, in place: the separator that stands for
 * blanks in file names is one UTF-8 character, which may take several bytes. An empty `b`
 * leaves the text as it is (no separator in use).
 */
void replacechar(std::string& text, char a, std::string_view b);

/**
 * categoryof for many names against one table. Keys without "*" or "?" (the usual kind) are
 * found by one pass over the name instead of a pattern match per slot; any other slot is
 * matched as categoryof does, in table order, so the answers are the same.
 */
class CategoryMatcher {
public:
    explicit CategoryMatcher(const CategoryTable& table);
    /** The directory for the name, or "0" as categoryof gives it. */
    std::string_view categoryof(std::string_view name) const;

private:
    struct Slot {
        bool plain = false;
        std::string key;  // plain slots: the text that must occur in the name
        std::string pattern, swapped;
        std::string directory;
    };
    std::vector<Slot> m_slots;
    /** Plain slots by the first byte of their key, in table order. */
    std::array<std::vector<std::uint32_t>, 256> m_byFirstByte;
    /** The first plain slot with an empty key, which every name holds. */
    std::size_t m_firstEmpty;
    bool m_anyWildcard = false;
};

}  // namespace sw
