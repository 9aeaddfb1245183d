// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw::audit {

/** What a name says a dump is, beyond a plain release: the words collectors filter by. */
enum class NameKind : std::uint8_t {
    bios, beta, proto, demo, sample, kiosk, promo, program, debug, unlicensed, pirate, aftermarket, homebrew, hack, bad,
    overdump, trained, translation, fixed, alternate, pd,
};
inline constexpr std::size_t kNameKindCount = 21;

/** The word of a kind ("beta", "unlicensed"), as filters name it. */
std::string_view kindWord(NameKind kind);
/** The kind a filter word names, case ignored; nothing for an unknown word. */
std::optional<NameKind> kindOfWord(std::string_view word);
/** Every kind's word, in order, comma-separated: for the message that refuses an unknown one. */
std::string kindWords();

/**
 * The tags of a game's name, in both naming styles: the bracket codes of the legend
 * ("(U)", "(JU)", "[!]", "[h1]", "[T+Fre]") and No-Intro's words ("(USA, Europe)",
 * "(En,Fr,De)", "(Rev 1)", "(Beta)"). A tag is a whole parenthesised or bracketed part, or
 * one comma-separated item of it; what is not a tag stays part of the title.
 */
struct NameTags {
    /** The regions by the collector's short codes (USA, EUR, JPN, WORLD...; another region word in upper case), in name order. */
    std::vector<std::string> regions;
    /** Two-letter language codes as No-Intro writes them ("En"), given or implied by the regions. */
    std::vector<std::string> languages;
    bool languagesGiven = false;
    /** The kinds, one flag each (NameKind as index). */
    std::array<bool, kNameKindCount> kinds{};
    /** "[!]": a dump verified good. */
    bool verified = false;
    /** "(Rev 1)", "(Rev A)", "(v1.1)": its parts as numbers (a letter by its place, A = 1); empty for none, the oldest. */
    std::vector<std::uint32_t> revision;
    /** The name without its tags, blanks collapsed: games of one title share it (compared ignoring case). */
    std::string title;

    bool has(NameKind kind) const { return kinds[static_cast<std::size_t>(kind)]; }
};

/** Reads the tags of a name. */
NameTags readNameTags(std::string_view name);

/** The collector's region codes, comma-separated: for the message that refuses an unknown one. */
std::string regionCodes();
/** True for a region code the collector may name (USA, EUR...) or a region word in upper case. */
bool isRegionCode(std::string_view code);
/** True for a two-letter language code No-Intro writes (case ignored). */
bool isLanguageCode(std::string_view code);
/** The code as No-Intro writes it ("en" -> "En"); nothing for a code it does not write. */
std::optional<std::string> languageCode(std::string_view code);
/** Every language code, comma-separated: for the message that refuses an unknown one. */
std::string languageCodes();

}  // namespace sw::audit
