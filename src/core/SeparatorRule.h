// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"

#include <optional>
#include <string>
#include <string_view>

namespace sw {

/** Which characters a tool can receive in its arguments. */
enum class SeparatorCharset {
    /** A program of this system: file names are UTF-8, any character will do. */
    utf8,
    /** A Windows program run through Wine: its arguments arrive in the ANSI code page. */
    windows1252,
};

/**
 * The first character of UTF-8 text, as its byte sequence; nothing when the text is empty or
 * does not start with a well-formed sequence.
 */
std::optional<std::string_view> firstUtf8Character(std::string_view text);

/**
 * Why one character (its UTF-8 sequence) cannot stand in place of blanks in file names, or
 * nothing when it can. Refused are the eight characters \ / : * ? " < >, control characters,
 * and, for a Windows tool, characters Windows-1252 does not have.
 */
std::optional<std::string> separatorRefusal(std::string_view character, SeparatorCharset charset);

/**
 * A separator given as a whole value (a command-line argument, the tool's SEP word, a dialog
 * field): exactly one acceptable character, returned as its UTF-8 sequence.
 */
Result<std::string> parseSeparator(std::string_view value, SeparatorCharset charset = SeparatorCharset::utf8);

/** The message for a separator value that is refused. */
std::string separatorRuleText();

}  // namespace sw
