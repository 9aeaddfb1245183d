// SPDX-License-Identifier: GPL-3.0-or-later
// The steps file: JSON strings escaped and read back whole, and a file that is not one refused
// with its name and line.
#include "core/PlanSteps.h"

#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sw {
namespace {

using ::testing::HasSubstr;

// One row of the escaping table: the raw bytes given, and the whole JSON literal expected for
// them, outer quotes included.
struct Escaped {
    std::string text;
    std::string json;
};

TEST(PlanSteps, EscapesWhatJsonRequiresAndKeepsUtf8) {
    // In the raw literals a backslash is a character of the JSON itself. The row with a NUL passes
    // its length, 13, because construction from a plain C string would stop after "nul".
    const std::vector<Escaped> table{
        {"plain name.nes", R"("plain name.nes")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"a\\b", R"("a\\b")"},
        {"line\nend\r\ttab", R"("line\nend\r\ttab")"},
        {std::string("nul\0bell\x07" "del\x7F", 13), R"("nul\u0000bell\u0007del\u007f")"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE\""},
        // Not UTF-8: each byte read as Windows-1252.
        {"caf\xE9 \x80", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
    };
    for (const Escaped& e : table) {
        // Each row is checked twice: the escaped literal on its own, then the same text carried as
        // the reason of a step through writing and parsing.
        EXPECT_EQ(jsonString(e.text), e.json) << e.text;
        // What is written reads back as the UTF-8 text.
        const PlanStep step{"noted", "NES", {}, {}, e.text};
        auto read = parseStepsText(stepsText(StepsRun::planned, {step}), "f.jsonl");
        ASSERT_TRUE(read) << read.error().message;
        ASSERT_EQ(read->steps.size(), 1u);
        // The reason is escaped again instead of compared with the input, because the Windows-1252
        // row does not come back byte for byte: E9 was written as C3 A9 and is read as that.
        // Escaping the UTF-8 text gives the same JSON.
        EXPECT_EQ(jsonString(read->steps[0].reason), e.json);
    }
}

TEST(PlanSteps, ReadsEscapesAndSurrogatePairsOfOtherWriters) {
    // Foreign spacing, key order, CRLF, a blank line and an unknown key with a number are all
    // accepted. The pair d83c, dfae joins to U+1F3AE, which is F0 9F 8E AE in UTF-8.
    const std::string text = stepsHeaderLine(StepsRun::done) +
                             "\n { \"reason\" : \"\\u00e9\\ud83c\\udfae\\/\" , \"kind\":\"refused\", \"extra\": 7 }\r\n\n";
    auto read = parseStepsText(text, "f.jsonl");
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->run, StepsRun::done);
    ASSERT_EQ(read->steps.size(), 1u);
    // Keys the line leaves out read as empty strings.
    EXPECT_EQ(read->steps[0], (PlanStep{"refused", "", "", "", "\xC3\xA9\xF0\x9F\x8E\xAE/"}));
}

struct Broken {
    std::string text;
    std::string message;
};

TEST(PlanSteps, RefusesWhatIsNotAStepsFileNamingTheFileAndLine) {
    const std::string header = stepsHeaderLine(StepsRun::planned) + "\n";
    const std::vector<Broken> table{
        {"", "plan.jsonl is empty"},
        {"{\"kind\":\"move\"}\n", "plan.jsonl is not a steps file of shelfwarden-audit"},
        {"system,game,status\n", "plan.jsonl is not a steps file"},
        {"{\"steps\":\"shelfwarden-audit\",\"version\":2,\"run\":\"done\"}\n", "plan.jsonl, line 1: the steps file is of another version"},
        {header + "{\"kind\":\"teleport\"}\n", "plan.jsonl, line 2: \"teleport\" is not a kind of step"},
        {header + "{\"kind\":\"move\",\"from\":\"a}\n", "plan.jsonl, line 2: not a step (a string is not closed)"},
        {header + "{\"kind\":\"move\"} x\n", "line 2: not a step (something follows the object)"},
        {header + "{\"kind\":\"move\",\"from\":\"\\ud800\"}\n", "line 2: not a step (a \\u escape is not a character)"},
        {header + "{\"kind\":\"move\",\"from\":\"\xE9\"}\n", "line 2: not a step (a string is not valid UTF-8)"},
        {header + "{\"kind\":\"move\",\"from\":[1]}\n", "line 2: not a step (the value of \"from\" is not a string)"},
        {header + "[]\n", "line 2: not a step (it does not start with {)"},
    };
    for (const Broken& b : table) {
        const auto read = parseStepsText(b.text, "plan.jsonl");
        ASSERT_FALSE(read) << b.text;
        EXPECT_THAT(read.error().message, HasSubstr(b.message)) << b.text;
    }
}

TEST(PlanSteps, AFileMayBeReplacedOnlyWhenItIsAStepsFile) {
    test::TempDir dir;
    const auto file = dir / "s.jsonl";
    // A path where nothing exists yet is allowed, since nothing can be lost there.
    EXPECT_TRUE(stepsFileAllowed(file));
    // A file without any step still counts as a steps file, so a later run may replace it.
    test::writeBytes(file, stepsText(StepsRun::done, {}));
    EXPECT_TRUE(stepsFileAllowed(file));
    test::writeBytes(file, "{\"steps\":\"something else\"}\n");
    const Status refused = stepsFileAllowed(file);
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().message, HasSubstr(file.string() + " exists and is not a steps file this tool wrote"));
    // Reading differs from the replace check: here a missing file is an error, and the message
    // names it.
    EXPECT_FALSE(readStepsFile(dir / "missing.jsonl"));
    EXPECT_THAT(readStepsFile(dir / "missing.jsonl").error().message, HasSubstr("missing.jsonl"));
}

}  // namespace
}  // namespace sw
