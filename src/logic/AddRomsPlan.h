// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/** How File > "Add ROMs from a Folder…" brings a dump into its system's ROM folder. */
enum class AddMode { copy, move, link };

/**
 * The audit tool's arguments for bringing the dumps of `folder` into the shelf whose settings
 * lie in `shelf`: "add --shelf SHELF [--move|--link] [--dry-run] FOLDER", each a whole argument.
 */
std::vector<std::string> addArguments(const std::filesystem::path& shelf, AddMode mode, bool dryRun,
                                      const std::filesystem::path& folder);

/** What one system received or refused: a summary line "NES: 12 added, 3 already had, 1 refused". */
struct AddCounts {
    std::int64_t added = 0, alreadyHad = 0, refused = 0;
    bool operator==(const AddCounts&) const = default;
};

struct AddSystemSummary {
    /** The system's short name as the tool gives it ("NES"). */
    std::string shortname;
    /** Its name in the selector; the short name for one the catalogue does not know. */
    std::string displayname;
    AddCounts counts;
    bool operator==(const AddSystemSummary&) const = default;
};

/** One system's steps of a dry run, under its heading "[NES]". */
struct AddSteps {
    std::string shortname;
    std::vector<std::string> lines;
    bool operator==(const AddSteps&) const = default;
};

/** What the tool printed for an add run: the steps (a dry run only), one summary per system and the total. */
struct AddPlan {
    std::vector<AddSteps> steps;
    std::vector<AddSystemSummary> systems;
    AddCounts total;
    /** The files that no DAT knows, and the list that names them ("ShelfUnknown.txt"); empty when not given. */
    std::int64_t unknown = 0;
    std::string unknownList;
    /** The total line as the tool wrote it. */
    std::string totalLine;
    /** The run was a dry run: it ended with "dry run: nothing was changed". */
    bool dryRun = false;

    std::size_t stepCount() const;
};

/**
 * Reads the standard output of "add": step lines under "[SHORT]" headings, then the summary,
 * read from the end (one line per system, the "Total: " line, and "dry run: nothing was
 * changed" after a dry run), so a step can say anything. An error when there is no total line.
 */
Result<AddPlan> parseAddOutput(std::string_view output);

}  // namespace sw
