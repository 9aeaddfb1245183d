// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddRomsPlan.h"

#include "core/Catalogue.h"

#include <charconv>

namespace sw {

namespace fs = std::filesystem;

namespace {

// Builds the argument list for an add run and reads the text such a run prints back into an
// AddPlan. The reading goes from the end: the optional dry-run line, the total, then the system
// summaries, and whatever lies above them is steps. The small readers take a string_view by
// reference and cut off what they have matched, so they chain from left to right. Only a missing
// or malformed total is an error.
constexpr std::string_view kDryRunEnd = "dry run: nothing was changed";
constexpr std::string_view kTotal = "Total: ";

/** The output's lines, CR dropped, blank lines left out. */
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline leaves an empty rest, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.find_first_not_of(" \t") != std::string_view::npos) lines.push_back(line);
    }
    return lines;
}

/** Takes a count and then `word` off the front of `text`. */
bool takeCount(std::string_view& text, std::int64_t& count, std::string_view word) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
    // from_chars accepts a minus sign, hence the test for negatives; a number too large for 64
    // bits comes back as an error.
    if (ec != std::errc() || end == text.data() || count < 0) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if (!text.starts_with(word)) return false;
    text.remove_prefix(word.size());
    return true;
}

/** "12 added, 3 already had, 1 refused" and what follows it. */
bool takeCounts(std::string_view& text, AddCounts& counts) {
    // Stops at the first mismatch, with the text and counts perhaps half used; callers give up on
    // the line then.
    return takeCount(text, counts.added, " added, ") && takeCount(text, counts.alreadyHad, " already had, ") &&
           takeCount(text, counts.refused, " refused");
}

/** A system's summary line: a short name without blanks, ": " and the three counts, nothing after. */
std::optional<AddSystemSummary> systemSummary(std::string_view line) {
    const std::size_t colon = line.find(": ");
    if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
    const std::string_view shortname = line.substr(0, colon);
    if (shortname.find_first_of(" \t[]") != std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(colon + 2);
    AddSystemSummary summary;
    // Text left after "refused" rules the line out.
    if (!takeCounts(rest, summary.counts) || !rest.empty()) return std::nullopt;
    summary.shortname = std::string(shortname);
    summary.displayname = summary.shortname;
    for (const CatalogueRow& row : catalogue())
        if (row.shortname == shortname) summary.displayname = std::string(row.displayname);
    return summary;
}

/** "Total: 16 added, 3 already had, 1 refused; 7 files no DAT knows (ShelfUnknown.txt)". */
bool readTotal(std::string_view line, AddPlan& plan) {
    if (!line.starts_with(kTotal)) return false;
    std::string_view rest = line.substr(kTotal.size());
    if (!takeCounts(rest, plan.total)) return false;
    plan.totalLine = std::string(line);
    // The part about unknown files is optional, but anything else after the counts makes the total
    // malformed.
    if (!rest.starts_with("; ")) return rest.empty();
    rest.remove_prefix(2);
    if (!takeCount(rest, plan.unknown, rest.find(" files ") != std::string_view::npos ? " files " : " file ")) return false;
    // With "no DAT knows (ShelfUnknown.txt)" the bracket is at 13 and the size is 31, so 16
    // characters from 14 on are kept: the bare file name.
    if (const std::size_t open = rest.find('('); open != std::string_view::npos && rest.ends_with(')'))
        plan.unknownList = std::string(rest.substr(open + 1, rest.size() - open - 2));
    return true;
}

}  // namespace

std::vector<std::string> addArguments(const fs::path& shelf, AddMode mode, bool dryRun, const fs::path& folder) {
    std::vector<std::string> arguments{"add", "--shelf", shelf.string()};
    // Copy has no option of its own: a command with neither flag means copy.
    if (mode == AddMode::move) arguments.emplace_back("--move");
    if (mode == AddMode::link) arguments.emplace_back("--link");
    if (dryRun) arguments.emplace_back("--dry-run");
    arguments.push_back(folder.string());
    return arguments;
}

std::size_t AddPlan::stepCount() const {
    std::size_t count = 0;
    for (const AddSteps& group : steps) count += group.lines.size();
    return count;
}

Result<AddPlan> parseAddOutput(std::string_view output) {
    std::vector<std::string_view> lines = linesOf(output);
    AddPlan plan;
    if (!lines.empty() && lines.back() == kDryRunEnd) {
        plan.dryRun = true;
        lines.pop_back();
    }
    if (lines.empty() || !readTotal(lines.back(), plan))
        return Error{"the audit tool's output ends with no total line (\"Total: N added, ...\")"};
    // The total has to go before the scan for summaries: without its unknown-files part it would
    // read as a system called "Total", and with it the scan would stop at once.
    lines.pop_back();
    std::size_t stepsEnd = lines.size();
    while (stepsEnd > 0 && systemSummary(lines[stepsEnd - 1])) --stepsEnd;
    // The scan has already parsed each of these lines, so the optional holds a value; going
    // forward keeps the tool's order.
    for (std::size_t i = stepsEnd; i < lines.size(); ++i) plan.systems.push_back(*systemSummary(lines[i]));
    for (std::size_t i = 0; i < stepsEnd; ++i) {
        const std::string_view line = lines[i];
        // "[NES]" opens a group named "NES"; a bracketed line with a blank in it, or an empty
        // "[]", counts as a step.
        if (line.size() > 2 && line.front() == '[' && line.back() == ']' && line.find(' ') == std::string_view::npos) {
            plan.steps.push_back({std::string(line.substr(1, line.size() - 2)), {}});
            continue;
        }
        if (plan.steps.empty()) plan.steps.push_back({});  // a step before any heading stays in the list
        plan.steps.back().lines.emplace_back(line);
    }
    return plan;
}

}  // namespace sw
