// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolProgress.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <vector>

namespace sw {

namespace {

constexpr std::array<std::pair<ToolPhase, std::string_view>, 3> kPhases{
    {{ToolPhase::reading, "reading"}, {ToolPhase::planning, "planning"}, {ToolPhase::applying, "applying"}}};

// The whole word must be decimal digits: from_chars takes no blank or sign for an unsigned value,
// and one too large for 64 bits is an error, not a wrapped number.
std::optional<std::uint64_t> number(std::string_view word) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || word.empty()) return std::nullopt;
    return value;
}

// A megabyte is a million bytes here, with one decimal: 80100000 gives "80.1".
std::string megabytes(std::uint64_t bytes) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(bytes) / 1e6);
    return buffer;
}

}  // namespace

std::string_view phaseName(ToolPhase phase) {
    for (const auto& [p, name] : kPhases)
        if (p == phase) return name;
    return "reading";
}

std::string progressLine(const ToolProgress& p) {
    std::string line = "progress ";
    line += phaseName(p.phase);
    // This order is the one parseProgressLine fills its fields in; change both together.
    for (std::uint64_t n : {p.filesDone, p.filesTotal, p.bytesDone, p.bytesTotal}) line += " " + std::to_string(n);
    line += " " + (p.secondsLeft ? std::to_string(*p.secondsLeft) : std::string("-"));
    return line + "\n";
}

std::optional<ToolProgress> parseProgressLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    std::vector<std::string_view> words;
    // Two blanks in a row yield an empty word, which spoils the count or fails as a number. A
    // single blank at the end adds no word.
    while (!line.empty()) {
        const auto blank = line.find(' ');
        words.push_back(line.substr(0, blank));
        line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    }
    // Seven words: the mark, the phase, four counts and the time left.
    if (words.size() != 7 || words[0] != "progress") return std::nullopt;
    ToolProgress p;
    bool known = false;
    for (const auto& [phase, name] : kPhases)
        if (words[1] == name) {
            p.phase = phase;
            known = true;
        }
    // An unknown phase refuses the line, so the default "reading" never stands in for it.
    if (!known) return std::nullopt;
    std::uint64_t* fields[] = {&p.filesDone, &p.filesTotal, &p.bytesDone, &p.bytesTotal};
    for (std::size_t k = 0; k < 4; ++k) {
        const auto n = number(words[2 + k]);
        if (!n) return std::nullopt;
        *fields[k] = *n;
    }
    // More done than the total makes no sense as a report, so the line is refused. Equal values,
    // zero of zero included, pass.
    if (p.filesDone > p.filesTotal || p.bytesDone > p.bytesTotal) return std::nullopt;
    if (words[6] != "-") {
        p.secondsLeft = number(words[6]);
        // Here an empty value means a word that is neither "-" nor a number, not a time that is
        // unknown.
        if (!p.secondsLeft) return std::nullopt;
    }
    return p;
}

std::string progressText(const ToolProgress& p) {
    std::string text(phaseName(p.phase));
    // The names in kPhases start with a small ASCII letter, which this turns into a capital:
    // "reading" becomes "Reading".
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    const char* unit = p.phase == ToolPhase::applying ? " steps" : " files";
    text += ": " + std::to_string(p.filesDone) + " of " + std::to_string(p.filesTotal) + unit;
    // A total of zero bytes leaves the size out.
    if (p.bytesTotal > 0) text += ", " + megabytes(p.bytesDone) + " of " + megabytes(p.bytesTotal) + " MB";
    // Minutes are not split into hours, and seconds get two digits: 65 gives "1:05 left", 3700
    // gives "61:40 left".
    if (p.secondsLeft)
        text += ", " + std::to_string(*p.secondsLeft / 60) + ":" + (*p.secondsLeft % 60 < 10 ? "0" : "") +
                std::to_string(*p.secondsLeft % 60) + " left";
    return text;
}

}  // namespace sw
