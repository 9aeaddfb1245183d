// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/TextPass.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

using namespace sw;

namespace {

/** The lines of a text by the line rule: LF, CR LF or a lone CR ends a line. */
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

/** What the pass over the split lines gives, printed one line per LF after its count header. */
std::string printed(const std::vector<std::string_view>& lines) {
    std::string out = std::string(kCountText) + std::to_string(lines.size()) + "\n\n";
    for (std::string_view l : lines) out.append(l).push_back('\n');
    return out;
}

std::string hideText(std::string_view text, const filterflags& flags, const std::optional<std::string>& custom) {
    std::string out;
    hidePassText(text, flags, custom, [&](std::string_view block) { out.append(block); });
    return out;
}

std::string showOnlyText(std::string_view text, std::optional<std::string_view> code,
                         const std::optional<std::string>& custom) {
    std::string out;
    showOnlyPassText(text, code, custom, [&](std::string_view block) { out.append(block); });
    return out;
}

/** A random text of report-like pieces, line ends of every kind, headers and odd bytes. */
std::string randomText(std::mt19937& gen) {
    static const char* const kPieces[] = {"Game", " ", "[b1]", "[!]", "(PD)", "[h1]", "[t2]", "(fixed)", "[o1]",
                                          "(bad dump)", "(U)", "[", "(", "*", "?", "x", "\xC3\xA9", "\xFF",
                                          "\n", "\r\n", "\r", "\n\n", "\r\n\r\n", ""};  // the last one stands for a NUL byte
    std::string text;
    const int pieces = static_cast<int>(gen() % 40);
    for (int i = 0; i < pieces; ++i) {
        const std::size_t k = gen() % std::size(kPieces);
        if (k == std::size(kPieces) - 1)
            text.push_back('\0');
        else
            text += kPieces[k];
    }
    return text;
}

}  // namespace

TEST(TextPass, AgreesWithTheLinePassesOnRandomTexts) {
    std::mt19937 gen(7);
    const std::optional<std::string> customs[] = {std::nullopt, "*(U)*", "*a*e*", "*?*", "**", "*[?1]*", "*\r*", "*(*", "*Game*"};
    const std::optional<std::string_view> codes[] = {std::nullopt, "BD", "PD", "HK", "RD", "OV", "XX"};
    for (int round = 0; round < 3000; ++round) {
        const std::string text = randomText(gen);
        const auto lines = splitLines(text);
        filterflags flags;
        for (std::size_t t = 0; t < kTagCount; ++t) flags[t] = gen() % 2 == 0;
        const auto& custom = customs[gen() % std::size(customs)];
        ASSERT_EQ(hideText(text, flags, custom), printed(hidePassLines(lines, flags, custom))) << "hide: " << text;
        const auto& code = codes[gen() % std::size(codes)];
        ASSERT_EQ(showOnlyText(text, code, custom), printed(showOnlyPassLines(lines, code, custom)))
            << "show only: " << text;
    }
}

TEST(TextPass, ReshowAgreesWithTheLinePassOnRandomTexts) {
    const Collation collation = Collation::forLocale("en_US");
    std::mt19937 gen(11);
    for (int round = 0; round < 1500; ++round) {
        // The view: some report lines in other letter case, as an earlier pass may leave them.
        const std::string report = randomText(gen);
        std::string view = gen() % 2 ? report + randomText(gen) : randomText(gen);
        for (char& c : view)
            if (gen() % 3 == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        filterflags flags;
        for (std::size_t t = 0; t < kTagCount; ++t) flags[t] = gen() % 2 == 0;
        const auto viewLines = splitLines(view), reportLines = splitLines(report);
        const Lines expected = reshowPass(Lines(viewLines.begin(), viewLines.end()),
                                          Lines(reportLines.begin(), reportLines.end()), flags, collation);
        std::string out;
        reshowPassText(view, report, flags, collation, [&](std::string_view block) { out.append(block); });
        ASSERT_EQ(out, printed({expected.begin() + 2, expected.end()})) << "view: " << view << "\nreport: " << report;
    }
}

TEST(TextPass, EndsEveryLineWithOneLf) {
    const struct {
        std::string text;
        std::string hidden;  // Bad Dump hidden
    } cases[] = {
        {"", "0\n\n"},
        {"head\r\n\r\nA [b1]\r\nB\r\nC", "2\n\nB\nC\n"},  // the report's header goes, C needs its end
        {"A\rB [b1]\rC\r", "2\n\nA\nC\n"},
        {"A [b1]\n\nB\n", "2\n\n\nB\n"},  // the drop comes first: no header is left
        {"A\n[b1]\n\nB", "1\n\nB\n"},  // ... or makes one
    };
    filterflags flags;
    flags[0] = false;
    for (const auto& c : cases) EXPECT_EQ(hideText(c.text, flags, std::nullopt), std::string(kCountText) + c.hidden) << c.text;
}

namespace {

/**
 * Another program cuts the report short while a pass holds it: the pass still has the bytes
 * it read and ends normally (a mapped file would end it with SIGBUS on the first page gone).
 */
TEST(WholeFileDeathTest, AReportCutShortWhileHeldEndsNoPassWithASignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    sw::test::TempDir dir;
    const std::filesystem::path report = dir / "NESMiss.txt";
    std::string text;
    for (int i = 0; text.size() < (4u << 20); ++i) text += "Game number " + std::to_string(i) + " (U)\r\n";
    sw::test::writeBytes(report, text);
    EXPECT_EXIT(
        {
            auto whole = WholeFile::read(report);
            if (!whole) std::_Exit(2);
            std::filesystem::resize_file(report, 0);
            std::size_t lines = 0;
            hidePassText(whole->text(), filterflags{}, std::nullopt, [&](std::string_view block) {
                lines += static_cast<std::size_t>(std::count(block.begin(), block.end(), '\n'));
            });
            std::_Exit(lines > 0 && whole->text() == text ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
