// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/**
 * The steps file of an audit run (`--steps FILE`): JSON Lines, one object a line. The first
 * line names the format and whether the steps are a dry run's plan or a real run's deeds:
 *
 *     {"steps":"shelfwarden-audit","version":1,"run":"planned"}
 *
 * and every further line is one step:
 *
 *     {"kind":"move","system":"NES","from":"a.nes","to":"NESRen/A (U).nes","reason":""}
 *
 * The tool writes it and the desktop program reads it; both use these functions, so the
 * format lives here once.
 */
inline constexpr std::string_view kStepsFormatName = "shelfwarden-audit";
inline constexpr int kStepsFormatVersion = 1;

/** The kinds of step, in the order a preview groups them. */
inline constexpr std::array<std::string_view, 7> kStepKinds{"move",      "copy",    "archive written", "original removed",
                                                             "rewritten", "refused", "noted"};

/** What one step did or would do: a kind of kStepKinds, the system, its two paths and why (a refusal's reason, a note's text). */
struct PlanStep {
    std::string kind;
    std::string system;
    std::string from;
    std::string to;
    std::string reason;

    friend bool operator==(const PlanStep&, const PlanStep&) = default;
    friend auto operator<=>(const PlanStep&, const PlanStep&) = default;
};

/** A dry run's plan, or the steps a real run carried out. */
enum class StepsRun { planned, done };

/** The whole file: which run, and its steps in order. */
struct StepsFile {
    StepsRun run = StepsRun::planned;
    std::vector<PlanStep> steps;
};

/**
 * A JSON string, quotes included. Valid UTF-8 is kept as it is (a name is UTF-8); a byte that
 * is not part of valid UTF-8 is read as Windows-1252, so every file name gives valid JSON.
 * Quotes, backslashes and control characters are escaped.
 */
std::string jsonString(std::string_view text);

/** The first line, without its line end. */
std::string stepsHeaderLine(StepsRun run);

/** One step's line, without its line end. */
std::string stepLine(const PlanStep& step);

/** The file's text: the header, then one line per step, each ending in LF. */
std::string stepsText(StepsRun run, const std::vector<PlanStep>& steps);

/** True when the bytes begin as a steps file does: how the tool knows a file as its own. */
bool startsAsStepsFile(std::string_view firstBytes);

/** How many bytes of a file startsAsStepsFile needs to look at. */
std::size_t stepsFileMarkLength();

/**
 * Reads a steps file's text. An error, naming `shown` and the line, for a first line that is
 * not the header, a line that is not one JSON object of strings, or a step of an unknown kind.
 */
Result<StepsFile> parseStepsText(std::string_view text, const std::string& shown);

/** Reads the file (a regular file, at most 1 GB); the error names it. */
Result<StepsFile> readStepsFile(const std::filesystem::path& file);

/**
 * Whether a run may write its steps to `file`: one that does not exist, or a steps file this
 * tool wrote. Anything else (another file, a link, a folder) is refused with a message naming it.
 */
Status stepsFileAllowed(const std::filesystem::path& file);

}  // namespace sw
