// SPDX-License-Identifier: GPL-3.0-or-later
// Checks both wildcard matchers and the hide and show-only passes against plain references.
// The first input line is the pattern (and the custom filter text), the rest the pane's lines;
// the first byte picks the hidden tags and the tag shown alone.
#include "core/TagFilter.h"
#include "core/WildcardMatch.h"
#include "core/WildcardPattern.h"

#include "FuzzFile.h"
#include "Reference.h"

namespace {

using sw::Lines;

void dropByReference(Lines& list, std::string_view pattern) {
    Lines kept;
    for (const std::string& line : list)
        if (!referenceMatch(line, pattern)) kept.push_back(line);
    list = std::move(kept);
}

Lines withHeader(Lines lines) {
    Lines out = sw::countHeader(lines.size());
    out.insert(out.end(), lines.begin(), lines.end());
    return out;
}

/** The hide pass as the filters describe it: drop tag by tag, pattern by pattern, then the header. */
Lines referenceHide(Lines view, const sw::filterflags& flags, const std::optional<std::string>& custom) {
    for (std::size_t t = 0; t < sw::kTagCount; ++t)
        if (!flags[t])
            for (std::string_view p : sw::tagTable()[t].patterns) dropByReference(view, p);
    if (custom) dropByReference(view, *custom);
    if (view.size() >= 2 && view[1].empty()) view.erase(view.begin(), view.begin() + 2);
    return withHeader(std::move(view));
}

Lines referenceShowOnly(Lines view, std::optional<std::string_view> code, const std::optional<std::string>& custom) {
    if (view.size() >= 2 && view[1].empty()) view.erase(view.begin(), view.begin() + 2);
    std::vector<std::string> patterns;
    if (code)
        for (const sw::Tag& tag : sw::tagTable())
            if (tag.code == *code) patterns.assign(tag.patterns.begin(), tag.patterns.end());
    if (custom) patterns.push_back(*custom);
    Lines out;
    for (const std::string& p : patterns)
        for (const std::string& line : view)
            if (referenceMatch(line, p)) out.push_back(line);
    return withHeader(std::move(out));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    Lines lines = fuzzLines(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), 300);
    if (lines.empty()) return 0;
    const std::string pattern = lines.front().substr(0, 40);
    lines.erase(lines.begin());

    const sw::WildcardPattern prepared(pattern);
    for (const std::string& line : lines) {
        const bool expected = referenceMatch(line, pattern);
        if (sw::wildcardMatch(line, pattern) != expected || prepared.matches(line) != expected) __builtin_trap();
    }

    sw::filterflags flags;
    for (std::size_t t = 0; t < sw::kTagCount; ++t) flags[t] = ((choice >> t) & 1) == 0;
    const std::optional<std::string> custom =
        (choice & 0x20) ? std::optional<std::string>(sw::customPattern(pattern)) : std::nullopt;
    if (sw::hidePass(lines, flags, custom) != referenceHide(lines, flags, custom)) __builtin_trap();
    const std::optional<std::string_view> code =
        (choice >> 6) == 0 ? std::nullopt : std::optional<std::string_view>(sw::tagTable()[(choice >> 6) % sw::kTagCount].code);
    if (sw::showOnlyPass(lines, code, custom) != referenceShowOnly(lines, code, custom)) __builtin_trap();
    return 0;
}
