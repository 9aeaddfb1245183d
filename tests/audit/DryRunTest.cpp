// SPDX-License-Identifier: GPL-3.0-or-later
// The dry run shows the plan as the lines the Log gets: for each collection of the table, the
// dry run changes nothing, and the real run that follows writes, step for step, the lines the
// dry run printed.
#include "AuditFixture.h"
#include "PatchMaking.h"
#include "SevenZipFixture.h"

#include "core/PlanSteps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

namespace sw::audit {
namespace {

namespace fs = std::filesystem;
using test::AuditBench;
using test::GameSpec;
using ::testing::Contains;
using ::testing::HasSubstr;

// The cases refer to these games by position through bytesOf: 0 is Alpha, 1 Beta, 2 Gamma, 3 Delta
// and 4 .Hidden. A new game belongs at the end, or the cases change their meaning.
const std::vector<GameSpec>& games() {
    static const std::vector<GameSpec> list{
        {"Alpha (U)", test::romBytes(1, 3000)}, {"Beta (J)", test::romBytes(2, 3100)},
        {"Gamma (E)", test::romBytes(3, 3200)}, {"Delta (U)", test::romBytes(4, 3300)},
        {".Hidden (U)", test::romBytes(5, 3400)},
    };
    return list;
}
// Returns a reference into the static list, which stays valid for the whole run. The index is not
// checked, so it must be 0 to 4.
const std::string& bytesOf(std::size_t game) { return games()[game].bytes; }

// One row of the table. Rows are filled by position, so a row that sets `status` has to spell out
// `words` and `dat` too, even where they equal the defaults.
struct Collection {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores only, as GoogleTest demands.
    std::string name;
    // Fills the bench's folders. It runs after the DAT is written and before the first run of the
    // tool.
    std::function<void(AuditBench&)> make;
    /** A line the Log must hold, so that the case shows what it is about. */
    std::string shows;
    std::vector<std::string> words = {"rename", "changesnew"};
    /** The DAT's text, when not the games above. */
    std::string dat = {};
    /** The real run's exit status: kSomeStepsFailed where a step is refused through a link. */
    int status = 0;
};

/** A DAT of a game of two ROMs and of two games that share a ROM. */
std::string spreadDat() {
    // Pair needs the bytes of games 0 and 1, Left those of game 2, and Right those of 2 and 3. The
    // bytes of game 2 are thus wanted under two names.
    return test::datText({{"Pair (E)", {{"Pair (E) a.nes", bytesOf(0)}, {"Pair (E) b.nes", bytesOf(1)}}},
                          {"Left (J)", {{"Left (J).nes", bytesOf(2)}}},
                          {"Right (J)", {{"Right (J) 1.nes", bytesOf(2)}, {"Right (J) 2.nes", bytesOf(3)}}}});
}

// Splits at each `end`, which must not be empty. Empty lines in the middle are kept, but a closing
// `end` adds no empty last line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> splitLines(const std::string& text, std::string_view end) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // find returns npos when no further `end` follows, and min turns that into the text's
        // length. The rest becomes the last line, and `pos` then lies past the end, which stops
        // the loop.
        const std::size_t stop = std::min(text.find(end, pos), text.size());
        lines.push_back(text.substr(pos, stop - pos));
        pos = stop + end.size();
    }
    return lines;
}

/** The dry run's plan: its lines without the closing count. */
std::vector<std::string> plannedLines(const std::string& out) {
    std::vector<std::string> lines = splitLines(out, "\n");
    // The last line is dropped only if it is the count, so output that ends otherwise is compared
    // whole and shows up as a difference.
    if (!lines.empty() && lines.back().starts_with("dry run: ")) lines.pop_back();
    return lines;
}

/** The Log's lines for the files: after the count line and the empty line, up to the notes. */
std::vector<std::string> loggedLines(const std::string& log) {
    std::vector<std::string> lines = splitLines(log, "\r\n");
    // The bound of 2 is cut to the number of lines, so that a Log of one line or none is emptied
    // and not erased past its end.
    lines.erase(lines.begin(), lines.begin() + std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(lines.size())));
    // The next empty line ends the list of files. If there is none, find returns end() and nothing
    // is cut off.
    lines.erase(std::find(lines.begin(), lines.end(), ""), lines.end());
    return lines;
}

// The table is built at the first call and shared by both suites: DryRun takes it whole,
// DryRunSteps through planned().
const std::vector<Collection>& collections() {
    static const std::vector<Collection> table{
        {"LooseAndMisnamedDumps",
         [](AuditBench& b) {
             b.put("alpha.nes", bytesOf(0));
             b.put("Beta (J).nes", bytesOf(1));
             // Gamma's bytes under a name that says nothing of them, so the game can only be known
             // by its content.
             b.put("misnamed.nes", bytesOf(2));
         },
         "misnamed.nes -> NESRen/Gamma (E).nes"},
        {"ZipOfSeveralGames",
         [](AuditBench& b) { test::writeZip(b.rom("several.zip"), {{"a.nes", bytesOf(0)}, {"b.nes", bytesOf(1)}}); },
         "several.zip -> (removed)"},
        {"ZipWithAReadme",
         [](AuditBench& b) { test::writeZip(b.rom("with readme.zip"), {{"g.nes", bytesOf(2)}, {"readme.txt", "hello"}}); },
         "with readme.zip -> with readme.zip (rewritten)"},
        {"SevenZip",
         [](AuditBench& b) { test::write7z(b.rom("seven.7z"), {{"x.nes", bytesOf(3)}, {"y.nes", bytesOf(1)}}); },
         "seven.7z -> NESRen/Delta (U).zip"},
        {"NameTakenByAFileThatStays",
         [](AuditBench& b) {
             b.put("alpha.nes", bytesOf(0));
             // This file matches no game, so it stays where it is and keeps the name that
             // alpha.nes should get. The expected line says that the move is left out.
             b.put("NESRen/Alpha (U).nes", "not a dump of anything");
             test::writeZip(b.rom("pair.zip"), {{"b.nes", bytesOf(1)}, {"d.nes", bytesOf(3)}});
             // The same clash for an archive: the name of the zip that Beta would go into is
             // occupied, this time by a file that is no zip.
             b.put("NESRen/Beta (J).zip", "taken as well");
         },
         "Name taken, not moved: alpha.nes -> NESRen/Alpha (U).nes"},
        {"NameFreedLaterInTheRun",
         [](AuditBench& b) {
             b.put("alpha.nes", bytesOf(0));
             // Alpha's name is held by a dump of Beta, which is itself misplaced. The name is free
             // once that dump has moved, so the plan must show a plain move and not a taken name.
             b.put("NESRen/Alpha (U).nes", bytesOf(1));
         },
         "alpha.nes -> NESRen/Alpha (U).nes"},
        {"ZipNameFreedByASettleEarlierInThePlan",
         [](AuditBench& b) {
             fs::create_directories(b.rom("NESRen"));
             // The zip bears Beta's name but holds Alpha. Settling it frees the name that
             // other.zip needs, and the dry run has to foresee this without touching a file.
             test::writeZip(b.rom("NESRen/Beta (J).zip"), {{"a.nes", bytesOf(0)}});
             test::writeZip(b.rom("other.zip"), {{"b.nes", bytesOf(1)}});
         },
         "other.zip -> NESRen/Beta (J).zip"},
        {"CrcCollision",
         [](AuditBench& b) {
             // The forged file has Alpha's CRC-32 but other bytes, so the checksum alone would fit
             // both files. The expected line gives Alpha's name to real.nes.
             b.put("forged.nes", test::forgeCrc(test::romBytes(9, 2996), test::crcOf(bytesOf(0))));
             b.put("real.nes", bytesOf(0));
         },
         "real.nes -> NESRen/Alpha (U).nes"},
        {"HiddenName",
         [](AuditBench& b) {
             // The game's name begins with a dot, which would hide the file; the expected name has
             // an underscore in its place. The zip below holds the same dump again, next to Gamma.
             b.put("hidden.nes", bytesOf(4));
             test::writeZip(b.rom("two.zip"), {{"h.nes", bytesOf(4)}, {"g.nes", bytesOf(2)}});
         },
         "hidden.nes -> NESRen/_Hidden (U).nes"},
        {"SymbolicLinks",
         [](AuditBench& b) {
             fs::create_directories(b.home() / "elsewhere");
             // The target folder is itself a link to a folder in the home. The test lists the home
             // as well, so a dry run that adds a file through the link is noticed.
             fs::create_directory_symlink(b.home() / "elsewhere", b.rom("NESRen"));
             b.put("alpha.nes", bytesOf(0));
             test::writeZip(b.rom("several.zip"), {{"a2.nes", bytesOf(2)}, {"b.nes", bytesOf(1)}});
             sw::test::writeBytes(b.home() / "outside.nes", bytesOf(3));
             // A link to a file outside the collection, holding a real dump of Delta.
             fs::create_symlink(b.home() / "outside.nes", b.rom("link.nes"));
         },
         "is a symbolic link; nothing is moved through it): alpha.nes -> NESRen/Alpha (U).nes",
         {"rename", "changesnew"},
         {},
         kSomeStepsFailed},
        {"SelfExtractorStaysWhole",
         [](AuditBench& b) { b.put("sfx.zip", test::storedZip({{"a.nes", bytesOf(0)}, {"b.nes", bytesOf(1)}}, "a program stub")); },
         "sfx.zip -> NESRen/Beta (J).zip"},
        {"FolderNamedEntryWithData",
         [](AuditBench& b) { b.put("folders.zip", test::storedZip({{"g.nes", bytesOf(2)}, {"docs/", std::string(1500, 'd')}})); },
         "folders.zip -> folders.zip (rewritten)"},
        {"RightZipMadeTorrentZip",
         [](AuditBench& b) {
             fs::create_directories(b.rom("NESRen"));
             // Name, place and member are right already, so only --torrentzip gives this zip a
             // step, and the line has the same path on both sides.
             test::writeZip(b.rom("NESRen/Alpha (U).zip"), {{"Alpha (U).nes", bytesOf(0)}});
         },
         "NESRen/Alpha (U).zip -> NESRen/Alpha (U).zip",
         {"rename", "changesnew", "--torrentzip"}},
        {"DirsWithCategories",
         [](AuditBench& b) {
             // A backslash in a category parts folders: Alpha is filed under Adventure/Maze.
             // Beta's folder name begins with a dot and Gamma's climbs out with "..", and for both
             // the plan and the Log must agree.
             sw::test::writeBytes(b.tool() / "daviinfo.cfg", "[Nes]\nAlpha:Adventure\\Maze\nBeta:.secret\nGamma:..\\out\n");
             b.put("alpha.nes", bytesOf(0));
             b.put("beta.nes", bytesOf(1));
             test::writeZip(b.rom("pair.zip"), {{"g.nes", bytesOf(2)}, {"d.nes", bytesOf(3)}});
         },
         "alpha.nes -> NESRen/Adventure/Maze/Alpha (U).nes",
         {"rename", "changesnew", "dirs"}},
        {"GameOverAZipAndALooseFile",
         [](AuditBench& b) {
             // Pair's first ROM is in a zip beside a readme and its second lies loose, so the
             // game's zip is put together from two sources, which the line joins with " + ".
             test::writeZip(b.rom("part.zip"), {{"x.bin", bytesOf(0)}, {"readme.txt", "mine"}});
             b.put("second.bin", bytesOf(1));
         },
         "part.zip + second.bin -> NESRen/Pair (E).zip",
         {"rename", "changesnew"},
         spreadDat()},
        {"GamesZipCompletedInPlace",
         [](AuditBench& b) {
             fs::create_directories(b.rom("NESRen"));
             // The zip has its final name but lacks the second ROM. It is therefore source and
             // target of the same step.
             test::writeZip(b.rom("NESRen/Pair (E).zip"), {{"Pair (E) a.nes", bytesOf(0)}});
             b.put("found later.nes", bytesOf(1));
         },
         "NESRen/Pair (E).zip + found later.nes -> NESRen/Pair (E).zip",
         {"rename", "changesnew"},
         spreadDat()},
        {"SharedRomCopiedForTheSecondGame",
         [](AuditBench& b) {
             // One file serves both Left and Right. The first use can move it, while the second is
             // a step of its own, marked "(copy)".
             b.put("shared.nes", bytesOf(2));
             b.put("other.nes", bytesOf(3));
         },
         "shared.nes -> NESRen/Right (J) 1.nes (copy)",
         {"rename", "changesnew"},
         spreadDat()},
        {"PatchesOfEachFormat",
         [](AuditBench& b) {
             b.put("Alpha (U).nes", bytesOf(0));
             // An IPS patch holds no checksum of the dump it is for, unlike BPS and UPS; this
             // one's name begins with the dump's.
             b.put("Alpha (U) [T+Fre].ips", test::ipsPatch({{20, "Salut"}, {40, "", 30, 'z'}}, 2900));
             // The dump for the BPS patch lies inside a zip and not loose.
             test::writeZip(b.rom("beta.zip"), {{"Beta (J).nes", bytesOf(1)}});
             b.put("Beta fix.bps", test::bpsPatch(bytesOf(1), test::romBytes(20, 3100)));
             b.put("gamma.nes", bytesOf(2));
             b.put("Taken.ups", test::upsPatch(bytesOf(2), bytesOf(2) + "more"));
             // The name that Taken.ups would write to is occupied, so the case covers a refused
             // patch besides those that are carried out.
             b.put("NESPatched/Taken.nes", "already here");
         },
         "Alpha (U) [T+Fre].ips -> NESPatched/Alpha (U) [T+Fre].nes",
         {"patch", "Alpha (U) [T+Fre].ips", "Beta fix.bps", "Taken.ups"}},
        {"SevenZipWrittenOutAndRemoved",
         [](AuditBench& b) { test::write7z(b.rom("set.7z"), {{"p.bin", bytesOf(0)}, {"q.bin", bytesOf(1)}, {"s.bin", bytesOf(2)}}); },
         "set.7z -> (removed)",
         {"rename", "changesnew"},
         spreadDat()},
    };
    return table;
}

/** The case as the test's name and ctest's list show it: by its name, not its bytes. */
void PrintTo(const Collection& c, std::ostream* os) { *os << c.name; }

class DryRun : public ::testing::TestWithParam<Collection> {};

// The dry run has to come first, because the real run changes the collection that the plan was
// made for. The lines are compared in order, so a plan with the right steps in another order fails
// too.
TEST_P(DryRun, ShowsTheLinesTheRealRunWritesInItsLog) {
    const Collection& c = GetParam();
    AuditBench bench;
    if (c.dat.empty()) bench.writeDat(games());
    else bench.writeDatText(c.dat);
    c.make(bench);
    // Lists the files of the collection and of the home, the latter marked "~/" so that equal
    // paths in the two stay apart. With the home included, files that the dry run leaves there
    // count as changes as well.
    const auto files = [&] {
        std::vector<std::string> all = test::filesBelow(bench.roms());
        for (const std::string& f : test::filesBelow(bench.home())) all.push_back("~/" + f);
        return all;
    };
    const auto before = files();

    std::vector<std::string> dryWords = c.words;
    dryWords.push_back("--dry-run");
    const auto dry = bench.run(dryWords);
    // A dry run must succeed even where the real run is expected to end with c.status, as in the
    // case of the symbolic links.
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(files(), before) << "the dry run changed the collection";

    const auto real = bench.run(c.words);
    ASSERT_EQ(real.status, c.status) << real.err;
    const std::vector<std::string> logged = loggedLines(bench.report("Log.txt"));
    // Guards against two empty lists, which would be equal and prove nothing.
    EXPECT_THAT(logged, Contains(HasSubstr(c.shows)));
    EXPECT_EQ(plannedLines(dry.out), logged) << dry.out << "\n" << bench.report("Log.txt");
}

/** The steps a run lists, less its notes, in order: the steps file of a dry run and of the real run after it hold the same. */
std::vector<PlanStep> changeSteps(const fs::path& file, StepsRun expected) {
    auto read = readStepsFile(file);
    EXPECT_TRUE(read) << (read ? "" : read.error().message);
    // The failure is already noted by the EXPECT above, so the empty result only spares the caller
    // from reading a missing value.
    if (!read) return {};
    EXPECT_EQ(read->run, expected);
    std::vector<PlanStep> steps;
    for (PlanStep& step : read->steps)
        if (step.kind != "noted") steps.push_back(std::move(step));
    // Sorting makes the comparison one of content only. The order of the steps is checked by
    // DryRun, on the lines.
    std::sort(steps.begin(), steps.end());
    return steps;
}

/** The collections of a rename or move: those that have a plan of steps (patch has none). */
std::vector<Collection> planned() {
    // The first word is the command, so a row added for "patch" stays out of the steps test by
    // itself.
    std::vector<Collection> some;
    for (const Collection& c : collections())
        if (c.words.front() != "patch") some.push_back(c);
    return some;
}

class DryRunSteps : public ::testing::TestWithParam<Collection> {};

// Compares the two steps files, one from each run, and then the number of steps with the number of
// printed lines, so a step without a line, or a line without a step, fails.
TEST_P(DryRunSteps, WritesTheStepsTheRealRunCarriesOut) {
    const Collection& c = GetParam();
    AuditBench bench;
    if (c.dat.empty()) bench.writeDat(games());
    else bench.writeDatText(c.dat);
    c.make(bench);
    // Both files lie in the home, outside the collection, so that the first run's file is not
    // taken for part of the collection by the second.
    const fs::path planned = bench.home() / "planned.jsonl", done = bench.home() / "done.jsonl";

    std::vector<std::string> dryWords = c.words;
    dryWords.insert(dryWords.end(), {"--dry-run", "--steps", planned.string()});
    const auto dry = bench.run(dryWords);
    ASSERT_EQ(dry.status, 0) << dry.err;
    std::vector<std::string> realWords = c.words;
    realWords.insert(realWords.end(), {"--steps", done.string()});
    const auto real = bench.run(realWords);
    ASSERT_EQ(real.status, c.status) << real.err;

    const std::vector<PlanStep> shown = changeSteps(planned, StepsRun::planned);
    EXPECT_EQ(shown, changeSteps(done, StepsRun::done));
    // Every line of the dry run's plan is a step of the file, so the case's own line is one too.
    EXPECT_EQ(shown.size(), plannedLines(dry.out).size()) << dry.out;
}

INSTANTIATE_TEST_SUITE_P(Collections, DryRun, ::testing::ValuesIn(collections()),
                         [](const ::testing::TestParamInfo<Collection>& info) { return info.param.name; });
// Uses the same names as the suite above; the two stay apart because the fixture's name is part of
// the full test name.
INSTANTIATE_TEST_SUITE_P(Collections, DryRunSteps, ::testing::ValuesIn(planned()),
                         [](const ::testing::TestParamInfo<Collection>& info) { return info.param.name; });

}  // namespace
}  // namespace sw::audit
