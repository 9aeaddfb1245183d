// SPDX-License-Identifier: GPL-3.0-or-later
#include "TagFilter.h"

#include "LineOrder.h"
#include "SortedView.h"
#include "TwoThreads.h"
#include "WildcardPattern.h"

#include <algorithm>
#include <optional>
#include <thread>

namespace sw {

namespace {

constexpr std::string_view kBadDump[] = {"*[b*", "*(bad dump*"};
constexpr std::string_view kPublicDomain[] = {"*(PD*"};
// Trained dumps ("[t") and fixed ones count as hacks too.
constexpr std::string_view kHacked[] = {"*[h*", "*[t*", "*(fixed*"};
// Only the verified-dump mark "[!]".
constexpr std::string_view kRedump[] = {"*[!*"};
constexpr std::string_view kOverDump[] = {"*[o*"};

const std::array<Tag, kTagCount> kTags = {{
    {"Bad Dump", "Bad Dump", "BD", kBadDump},
    {"Public Domain (PD)", "Public Domain (PD)", "PD", kPublicDomain},
    {"Hacked", "Hacked", "HK", kHacked},
    {"Redump", "ReDump", "RD", kRedump},
    {"OverDump", "OverDump", "OV", kOverDump},
}};

/** The patterns of the tags whose flag equals `shown`, in table order. */
std::vector<WildcardPattern> patternsOf(const filterflags& flags, bool shown) {
    std::vector<WildcardPattern> patterns;
    for (std::size_t t = 0; t < kTagCount; ++t)
        if (flags[t] == shown)
            for (std::string_view p : kTags[t].patterns) patterns.emplace_back(std::string(p));
    return patterns;
}

/** The count header, then copies of the lines. */
Lines withCountHeader(const std::vector<std::string_view>& lines) {
    Lines result = countHeader(lines.size());
    result.reserve(lines.size() + 2);
    result.insert(result.end(), lines.begin(), lines.end());
    return result;
}

/** Puts the count header in the two reserved first lines of a result. */
Lines& headed(Lines& result) {
    Lines header = countHeader(result.size() - 2);
    result[0] = std::move(header[0]);
    result[1] = std::move(header[1]);
    return result;
}

}  // namespace

const std::array<Tag, kTagCount>& tagTable() { return kTags; }

std::optional<std::size_t> tagIndex(std::string_view code) {
    for (std::size_t t = 0; t < kTagCount; ++t)
        if (kTags[t].code == code) return t;
    return std::nullopt;
}

Lines countHeader(std::size_t count) { return {std::string(kCountText) + std::to_string(count), std::string()}; }

bool hasTwoLineHeader(const Lines& lines) { return lines.size() >= 2 && lines[1].empty(); }

std::string customPattern(std::string_view text) { return "*" + std::string(text) + "*"; }

void dropMatches(Lines& list, std::string_view pattern) {
    const WildcardPattern p{std::string(pattern)};
    std::erase_if(list, [&](const std::string& line) { return p.matches(line); });
}

void gatherMatches(const Lines& list, std::string_view pattern, Lines& output) {
    const WildcardPattern p{std::string(pattern)};
    for (const std::string& line : list)
        if (p.matches(line)) output.push_back(line);
}

void restoreMatches(Lines& fileList, SortedView& view, std::string_view pattern) {
    const WildcardPattern p{std::string(pattern)};
    std::erase_if(fileList, [&](std::string& line) {
        if (!p.matches(line)) return false;
        view.insert(std::move(line));
        return true;
    });
}

std::vector<std::string_view> hidePassLines(std::span<const std::string_view> view, const filterflags& flags,
                                            const std::optional<std::string>& custom) {
    std::vector<WildcardPattern> patterns = patternsOf(flags, false);
    if (custom) patterns.emplace_back(*custom);
    // Dropping by every pattern in one sweep leaves what dropping by each in turn leaves.
    std::vector<std::string_view> kept;
    kept.reserve(view.size());
    for (std::string_view line : view)
        if (std::none_of(patterns.begin(), patterns.end(), [&](const WildcardPattern& p) { return p.matches(line); }))
            kept.push_back(line);
    // Only now is the header recognised: the drops may have taken its lines.
    if (kept.size() >= 2 && kept[1].empty()) kept.erase(kept.begin(), kept.begin() + 2);
    return kept;
}

Lines hidePass(Lines view, const filterflags& flags, const std::optional<std::string>& custom) {
    const std::vector<std::string_view> lines(view.begin(), view.end());
    return withCountHeader(hidePassLines(lines, flags, custom));
}

Lines reshowPass(const Lines& view, const LineSource& fileLines, const filterflags& flags, const Collation& collation) {
    std::vector<std::string_view> lines(view.begin() + (hasTwoLineHeader(view) ? 2 : 0), view.end());
    const std::size_t viewCount = lines.size();
    const std::vector<WildcardPattern> patterns = patternsOf(flags, true);

    // Restoring pattern after pattern takes each file line with the first shown pattern that
    // matches it, so one sweep that notes that pattern and then takes the new lines in
    // (pattern, file order) does the same work while reading the file once.
    //
    // A view made from this file by hiding lines holds its lines in the file's order: while
    // the file's lines are the view's next ones, they are known to be in the view and are not
    // kept. Any other line a pattern takes is a candidate.
    struct Candidate {
        std::size_t pattern;
        std::string line;
    };
    std::vector<Candidate> candidates;
    std::size_t next = 0;
    std::string line;
    while (fileLines(line)) {
        if (next < viewCount && line == lines[next]) {
            ++next;
            continue;
        }
        const auto hit = std::find_if(patterns.begin(), patterns.end(),
                                      [&](const WildcardPattern& p) { return p.matches(line); });
        if (hit != patterns.end()) candidates.push_back({static_cast<std::size_t>(hit - patterns.begin()), line});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.pattern < b.pattern; });

    // The view's lines and the candidates are put in collation order together. Equal lines
    // keep their order, so the view's come first among equal ones, and a candidate equal to
    // the line before it is left out: it is in the view, or came back already.
    for (const Candidate& c : candidates) lines.push_back(c.line);
    const std::vector<std::uint32_t> kept = LineOrder(lines, collation).withoutRepeatsFrom(viewCount);
    // A copy of each of a million lines is much of the work: a second thread makes half of them.
    Lines result(2 + kept.size());
    const auto place = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            const std::uint32_t i = kept[k];
            if (i < viewCount)
                result[2 + k] = lines[i];
            else
                result[2 + k] = std::move(candidates[i - viewCount].line);
        }
    };
    const std::size_t half = kept.size() >= 100000 && std::thread::hardware_concurrency() > 1 ? kept.size() / 2 : kept.size();
    if (half < kept.size())
        runBeside([&] { place(half, kept.size()); }, [&] { place(0, half); });
    else
        place(0, half);
    return std::move(headed(result));
}

Lines reshowPass(const Lines& view, const Lines& fileLines, const filterflags& flags, const Collation& collation) {
    std::size_t next = 0;
    const LineSource source = [&](std::string& line) {
        if (next == fileLines.size()) return false;
        line = fileLines[next++];
        return true;
    };
    return reshowPass(view, source, flags, collation);
}

std::vector<std::string_view> showOnlyPassLines(std::span<const std::string_view> view,
                                                std::optional<std::string_view> code,
                                                const std::optional<std::string>& custom) {
    if (view.size() >= 2 && view[1].empty()) view = view.subspan(2);
    std::vector<WildcardPattern> patterns;
    if (code)
        if (const auto tag = tagIndex(*code))
            for (std::string_view p : kTags[*tag].patterns) patterns.emplace_back(std::string(p));
    if (custom) patterns.emplace_back(*custom);
    // One group per pattern, each in view order: a line two patterns take is listed twice.
    std::vector<std::string_view> output;
    for (const WildcardPattern& p : patterns)
        for (std::string_view line : view)
            if (p.matches(line)) output.push_back(line);
    return output;
}

Lines showOnlyPass(Lines view, std::optional<std::string_view> code, const std::optional<std::string>& custom) {
    const std::vector<std::string_view> lines(view.begin(), view.end());
    return withCountHeader(showOnlyPassLines(lines, code, custom));
}

}  // namespace sw
