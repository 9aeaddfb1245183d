// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/** The file beside settings.ini that holds the program's own choices, one key=value a line. */
inline constexpr std::string_view kPreferencesFileName = "preferences.ini";

/** The regions our audit tool knows, in the order the dialog lists them. */
std::span<const std::string_view> oneGameRegionCodes();
/** The tool's own region order, used when none is chosen. */
std::span<const std::string_view> defaultRegionOrder();
/** The language codes our audit tool knows ("En", "Ja"...). */
std::span<const std::string_view> oneGameLanguageCodes();
/** The kinds of dump the tool can leave out ("beta", "proto"...). */
std::span<const std::string_view> oneGameKindWords();

/** "One game, one ROM": whether our audit tool picks one version per game, and how. */
struct OneGamePreferences {
    bool onegame = false;
    /** The regions in the order they are preferred. */
    std::vector<std::string> regions{"USA", "WORLD", "EUR", "JPN"};
    /** The languages in the order they are preferred; empty for none. */
    std::vector<std::string> languages;
    /** The kinds left out, in the order of oneGameKindWords. */
    std::vector<std::string> exclude;

    bool operator==(const OneGamePreferences&) const = default;
};

/** The program's other choices in the same file. */
struct ProgramChoices {
    /** Start Procedure shows the plan of a run that renames or moves before it runs it (key "preview"). */
    bool alwaysPreview = false;

    bool operator==(const ProgramChoices&) const = default;
};

/** What a preferences file gave, and a message for each line that could not be used. */
struct PreferencesRead {
    OneGamePreferences preferences;
    ProgramChoices choices;
    std::vector<std::string> problems;
};

/**
 * Reads the text of a preferences file. Blank lines and lines starting with '#' or ';' are
 * comments; a line ends at LF or CR LF. A line that is not key=value, an unknown key, a value
 * that cannot be read and an unknown code in a list each add a problem naming `file` and the
 * line; the rest of the file is used.
 */
PreferencesRead parsePreferences(std::string_view text, const std::filesystem::path& file);

/** The file's text: every key, one a line, each line ending with CR LF ("preview" only when it is on). */
std::string preferencesText(const OneGamePreferences& preferences, const ProgramChoices& choices = {});

/** Reads the file; a file that does not exist gives the defaults. An error when it cannot be read. */
Result<PreferencesRead> loadPreferences(const std::filesystem::path& file);

/** Writes the file atomically: a failed write leaves the old one. */
Status savePreferences(const std::filesystem::path& file, const OneGamePreferences& preferences, const ProgramChoices& choices = {});

/**
 * The audit tool's options for the choice, each a whole word: "--1g1r --prefer-regions LIST",
 * then "--prefer-languages LIST" and "--exclude KINDS" when they are not empty. "--exclude"
 * goes with the choice only while it is on. Nothing when the choice is off.
 */
std::vector<std::string> oneGameArguments(const OneGamePreferences& preferences);

/** The same options as they end a parameter string: each preceded by a blank; empty when off. */
std::string oneGameParams(const OneGamePreferences& preferences);

}  // namespace sw
