// SPDX-License-Identifier: GPL-3.0-or-later
// --steps FILE: every step of a run, one JSON object a line, whatever the Log keeps; refused
// over a file that is not one of the tool's steps files, and never audited as a dump.
#include "AuditFixture.h"

#include "core/PlanSteps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;
using test::AuditBench;
using ::testing::Contains;
using ::testing::HasSubstr;

// Runs the audit tool on throwaway benches and compares the JSON lines it leaves with what
// happened on disk. Each test writes a DAT from games(), puts at least one of those dumps into the
// ROM folder under another name, runs a command and checks its exit status. Where a steps file is
// expected, stepsOf reads it back, so the project's reader is tested along with its writer. The
// run word tells a finished run (done) from a dry one (planned). The list of games is built once
// and shared by reference; tests pick from it by index, so its order matters.
const std::vector<test::GameSpec>& games() {
    static const std::vector<test::GameSpec> list{{"Alpha (U)", test::romBytes(1, 3000)}, {"Beta (J)", test::romBytes(2, 3100)},
                                                  {"Gamma (E)", test::romBytes(3, 3200)}};
    return list;
}

// A file that cannot be read is recorded as a failure without ending the test, and an empty
// StepsFile comes back. A caller that expects no steps therefore still fails on an unreadable
// file.
StepsFile stepsOf(const fs::path& file) {
    auto read = readStepsFile(file);
    if (!read) ADD_FAILURE() << read.error().message;
    return read ? *read : StepsFile{};
}

TEST(StepsFile, ListsTheStepsCarriedOutWhateverTheChangesWordSays) {
    AuditBench bench;
    bench.writeDat(games());
    bench.put("alpha.nes", games()[0].bytes);
    // Two games in one zip make the tool write an archive for each and then remove the original,
    // so this run yields archive steps as well as the plain move of alpha.nes.
    test::writeZip(bench.rom("two.zip"), {{"b.nes", games()[1].bytes}, {"g.nes", games()[2].bytes}});
    const fs::path steps = bench.home() / "run.jsonl";
    const auto run = bench.run({"rename", "--steps", steps.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Without "changes" the run keeps no Log; its steps file lists every step all the same.
    EXPECT_FALSE(fs::exists(bench.rom("NESLog.txt")));
    const StepsFile file = stepsOf(steps);
    EXPECT_EQ(file.run, StepsRun::done);
    EXPECT_THAT(file.steps, Contains(PlanStep{"move", "NES", "alpha.nes", "NESRen/Alpha (U).nes", ""}));
    EXPECT_THAT(file.steps, Contains(PlanStep{"archive written", "NES", "two.zip", "NESRen/Beta (J).zip", ""}));
    EXPECT_THAT(file.steps, Contains(PlanStep{"original removed", "NES", "two.zip", "", ""}));
    EXPECT_TRUE(sw::test::readBytes(steps).starts_with(stepsHeaderLine(StepsRun::done) + "\n"));
}

TEST(StepsFile, KeepsNamesWithQuotesBackslashesLineEndsAndOtherBytesWhole) {
    AuditBench bench;
    bench.writeDat(games());
    // Each pair is the name on disk and the name the reader must give back. The loop below gives
    // name i the bytes of game i, so there can be no more names than games.
    const std::vector<std::pair<std::string, std::string>> names{
        {"say \"hi\" \\ bye.nes", "say \"hi\" \\ bye.nes"},
        {"two\nlines\t.nes", "two\nlines\t.nes"},
        // Not UTF-8: read as Windows-1252.
        {"\xE9t\xE9 \x80.nes", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC.nes"},
    };
    for (std::size_t i = 0; i < names.size(); ++i) bench.put(names[i].first, games()[i].bytes);
    const fs::path steps = bench.home() / "names.jsonl";
    const auto dry = bench.run({"rename", "--dry-run", "--steps", steps.string()});
    ASSERT_EQ(dry.status, 0) << dry.err;
    const std::string text = sw::test::readBytes(steps);
    // One line per step: no raw line end or tab inside a line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
    EXPECT_EQ(text.find('\t'), std::string::npos);
    EXPECT_THAT(text, HasSubstr(R"("from":"say \"hi\" \\ bye.nes")"));
    EXPECT_THAT(text, HasSubstr(R"("from":"two\nlines\t.nes")"));
    const StepsFile file = stepsOf(steps);
    EXPECT_EQ(file.run, StepsRun::planned);
    std::vector<std::string> from;
    for (const PlanStep& step : file.steps) from.push_back(step.from);
    for (const auto& [name, read] : names) EXPECT_THAT(from, Contains(read));
}

// One thing that may already lie at the steps path. The name becomes the end of the test's name,
// so it must be unique and made of characters googletest accepts there.
struct Foreign {
    std::string name;
    std::function<void(const fs::path&)> make;
};

class StepsFileRefused : public ::testing::TestWithParam<Foreign> {};

TEST_P(StepsFileRefused, OverAFileThatIsNotItsOwnAndChangesNothing) {
    AuditBench bench;
    bench.writeDat(games());
    bench.put("alpha.nes", games()[0].bytes);
    const fs::path steps = bench.home() / "mine.jsonl";
    GetParam().make(steps);
    const auto before = test::filesBelow(bench.home());
    // symlink_status does not follow links, so only a regular file has its bytes kept. For the
    // link, the folder and the empty file this stays empty, and the listing alone is compared.
    const std::string bytes = fs::is_regular_file(fs::symlink_status(steps)) ? sw::test::readBytes(steps) : "";
    // Both runs share one bench: the first must change nothing, so the second meets the same
    // files.
    for (const bool dry : {true, false}) {
        std::vector<std::string> words{"rename", "changes", "--steps", steps.string()};
        if (dry) words.push_back("--dry-run");
        const auto run = bench.run(words);
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr(steps.string() + " exists and is not a steps file this tool wrote"));
        EXPECT_TRUE(fs::exists(bench.rom("alpha.nes")));
        EXPECT_EQ(test::filesBelow(bench.home()), before);
        if (!bytes.empty()) {
            EXPECT_EQ(sw::test::readBytes(steps), bytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, StepsFileRefused,
    ::testing::Values(Foreign{"AnotherJsonLinesFile", [](const fs::path& f) { sw::test::writeBytes(f, "{\"kind\":\"move\"}\n"); }},
                      Foreign{"AnEmptyFile", [](const fs::path& f) { sw::test::writeBytes(f, ""); }},
                      Foreign{"ALinkToAStepsFile",
                              [](const fs::path& f) {
                                  // The target is a genuine steps file, so the refusal has to come
                                  // from the path being a link, not from its content.
                                  sw::test::writeBytes(f.parent_path() / "real.jsonl", stepsText(StepsRun::done, {}));
                                  fs::create_symlink(f.parent_path() / "real.jsonl", f);
                              }},
                      Foreign{"AFolder", [](const fs::path& f) { fs::create_directories(f); }}),
    [](const ::testing::TestParamInfo<Foreign>& info) { return info.param.name; });

TEST(StepsFile, IsANewFileOrItsOwnNamedDotJsonl) {
    AuditBench bench;
    bench.writeDat(games());
    bench.put("alpha.nes", games()[0].bytes);
    const auto wrongName = bench.run({"rename", "--steps", (bench.home() / "steps.txt").string()});
    EXPECT_EQ(wrongName.status, 2);
    EXPECT_THAT(wrongName.err, HasSubstr("the steps file's name ends in .jsonl"));
    // Its own file is replaced by the next run's.
    const fs::path steps = bench.home() / "again.jsonl";
    // The dry run leaves alpha.nes where it is, so the second run still has a rename to carry out,
    // and the change from planned to done shows the file was replaced.
    ASSERT_EQ(bench.run({"rename", "--dry-run", "--steps", steps.string()}).status, 0);
    ASSERT_EQ(stepsOf(steps).run, StepsRun::planned);
    ASSERT_EQ(bench.run({"rename", "--steps", steps.string()}).status, 0);
    EXPECT_EQ(stepsOf(steps).run, StepsRun::done);
}

TEST(StepsFile, LyingInTheRomFolderIsNeverTakenForAFileOfTheCollection) {
    AuditBench bench;
    bench.writeDat(games());
    bench.put("alpha.nes", games()[0].bytes);
    ASSERT_EQ(bench.run({"rename", "--steps", "steps.jsonl"}).status, 0);
    ASSERT_TRUE(fs::exists(bench.rom("steps.jsonl")));
    const auto clean = bench.run({"clean", "--to", (bench.home() / "unknown").string(), "--steps", "steps.jsonl"});
    ASSERT_EQ(clean.status, 0) << clean.err;
    EXPECT_TRUE(fs::exists(bench.rom("steps.jsonl")));
    // The check above is not enough: had clean moved the old file away, its own new one would lie
    // at the same place.
    EXPECT_FALSE(fs::exists(bench.home() / "unknown" / "steps.jsonl"));
    // The rename already put the only dump in place, so clean has nothing to do; a step here would
    // be one left from the earlier run or a move of the steps file itself.
    EXPECT_TRUE(stepsOf(bench.rom("steps.jsonl")).steps.empty());
}

}  // namespace
}  // namespace sw::audit
