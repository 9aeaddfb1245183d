// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Catalogue.h"
#include "core/Curator.h"
#include "core/SystemRecord.h"
#include "core/TextUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

using namespace sw;

// Checks the table of supported systems, the fixed-width record kept for each and the curator that
// holds them all. A system has two numbers: its position in the sorted selector and its record
// index, and recordForPosition and positionOfRecord convert between them. Capabilities, tool lists
// and default records are all reached by record index or tool name, so the tests compare these
// sources with one another. The curator tests then show that selections refer to live fields and
// do not hold copies.
TEST(Catalogue, SelectorPositionsMapToRecords) {
    EXPECT_EQ(recordForPosition(7), 18);  // Mattel Intellivision
    EXPECT_EQ(catalogueRowOfRecord(18).exe, "DaviINTV.exe");
    EXPECT_EQ(recordForPosition(8), 7);  // Nintendo 64
    // Intellivision has record 18 but stands at position 7, which moves the systems after it one
    // place on: position 8 is record 7 and position 10 is record 9.
    EXPECT_EQ(recordForPosition(10), 9);
    EXPECT_EQ(catalogueRowOfRecord(9).displayname, "Nintendo NES/Famicom");
    EXPECT_EQ(recordForPosition(-1), std::nullopt);
    EXPECT_EQ(recordForPosition(19), std::nullopt);
    // The round trip covers every position, so no two positions can share a record. The
    // dereference relies on each position below kSystemCount having one.
    for (int p = 0; p < kSystemCount; ++p) EXPECT_EQ(positionOfRecord(*recordForPosition(p)), p);
}

TEST(Catalogue, DisplayNamesAreSortedIgnoringCaseAndRecordsAreUnique) {
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char may hold.
    auto lower = [](std::string_view s) {
        std::string r(s);
        std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return r;
    };
    std::set<int> records;
    for (std::size_t p = 0; p < catalogue().size(); ++p) {
        records.insert(catalogue()[p].record);
        if (p > 0) {
            // Strictly less also rules out two names that differ only in case.
            EXPECT_LT(lower(catalogue()[p - 1].displayname), lower(catalogue()[p].displayname));
        }
    }
    EXPECT_EQ(records.size(), 19u);
}

TEST(Catalogue, OnlyTheSnesToolHasTheBadOperations) {
    for (int r = 0; r < kSystemCount; ++r) {
        const Capabilities& c = capabilities(r);
        // Record 10 is the SNES, and the comparison demands true there and false for every other
        // record.
        EXPECT_EQ(c.renamebad, r == 10) << r;
        EXPECT_EQ(c.movebad, r == 10) << r;
        EXPECT_TRUE(c.rename && c.list && c.move && c.scan && c.scannew && c.changes && c.changesnew && c.recursive);
    }
}

TEST(Catalogue, DirsAndDeepColumnsAgreeWithTheToolLists) {
    for (int r = 0; r < kSystemCount; ++r) {
        const std::string_view exe = catalogueRowOfRecord(r).exe;
        // The same fact is held twice, as a capability flag and as a list of excluded tools. A
        // change to one without the other fails here and names the tool.
        EXPECT_EQ(capabilities(r).dirs, !toolIn(dirsExcludedTools(), exe)) << exe;
        EXPECT_EQ(capabilities(r).deep, !toolIn(deepExcludedTools(), exe)) << exe;
    }
    EXPECT_FALSE(capabilities(17).dirs);  // PC Engine: no Dirs, but Deep
    EXPECT_TRUE(capabilities(17).deep);
    EXPECT_TRUE(capabilities(3).dirs);  // Atari 7800: Dirs, never Deep
    EXPECT_FALSE(capabilities(3).deep);
}

TEST(Catalogue, ToolNamesCompareIgnoringCase) {
    EXPECT_TRUE(toolIn(dirsExcludedTools(), "davipce.EXE"));
    EXPECT_TRUE(toolIn(spaceExcludedTools(), "DaviVBoy.exe"));  // listed as DaviVBOY.exe
    EXPECT_FALSE(toolIn(spaceExcludedTools(), "DaviNES.exe"));
    // The whole name has to match, so a name cut short by one letter is not found.
    EXPECT_FALSE(toolIn(dirsExcludedTools(), "DaviPCE.ex"));
    // The six tools that take a separator character.
    int withSeparator = 0;
    // Tools missing from the exclusion list are counted, so with 19 systems the other 13 are on
    // it.
    for (const auto& row : catalogue()) withSeparator += toolIn(spaceExcludedTools(), row.exe) ? 0 : 1;
    EXPECT_EQ(withSeparator, 6);
}

TEST(SystemRecord, DefaultsAreZeroFilledBehindTheirText) {
    const SystemRecord r = SystemRecord::defaults(18);
    EXPECT_EQ(r.exeText(), "DaviINTV.exe");
    EXPECT_EQ(r.shortnameText(), "INTV");
    EXPECT_EQ(r.toolpathText(), "unset");
    EXPECT_EQ(r.romdirText(), "unset");
    // The offsets are text lengths: "unset" has 5 characters and "DaviINTV.exe" has 12. Everything
    // behind the text has to be zero, so no stray bytes remain in the record.
    EXPECT_TRUE(std::all_of(r.toolpath.begin() + 5, r.toolpath.end(), [](char c) { return c == 0; }));
    EXPECT_TRUE(std::all_of(r.exe.begin() + 12, r.exe.end(), [](char c) { return c == 0; }));
}

TEST(SystemRecord, PathsThatDoNotFitAreRefusedWhole) {
    SystemRecord r = SystemRecord::defaults(9);
    // 259 characters is the longest path that fits. One more is refused outright, and the field
    // keeps its earlier value instead of a shortened path.
    EXPECT_TRUE(r.setToolpath(std::string(259, 'a')));
    EXPECT_EQ(r.toolpathText().size(), 259u);
    EXPECT_FALSE(r.setToolpath(std::string(260, 'b')));
    EXPECT_EQ(r.toolpathText(), std::string(259, 'a'));
    // The explicit length 3 is needed to get the zero byte into the string. Such a path is
    // refused, since reading the field back would stop at the zero.
    EXPECT_FALSE(r.setRomdir(std::string("a\0b", 3)));
    EXPECT_EQ(r.romdirText(), "unset");
}

TEST(SystemRecord, AFieldWithoutTerminatorIsReadAsItsWholeWidth) {
    SystemRecord r;
    // Five characters fill the field and leave no room for a terminator, so reading must stop at
    // the field's width.
    r.shortname = {'S', 'N', 'E', 'S', 'X'};
    EXPECT_EQ(r.shortnameText(), "SNESX");
}

TEST(Curator, StartsWithDefaultsAndNothingCurrent) {
    const curator c;
    EXPECT_FALSE(c.current);
    EXPECT_EQ(c.currentRecord(), nullptr);
    EXPECT_TRUE(c.missfile.empty() && c.logfile.empty() && c.workdir.empty());
    for (int i = 0; i < kSystemCount; ++i) {
        EXPECT_EQ(c.systems[static_cast<std::size_t>(i)].exeText(), catalogueRowOfRecord(i).exe);
        EXPECT_EQ(c.systems[static_cast<std::size_t>(i)].toolpathText(), "unset");
    }
    EXPECT_EQ(c.windowstate.showconsole, 0);
    EXPECT_EQ(c.windowstate.lastdirText(), "");
}

TEST(Curator, DesignatorsFollowTheFieldTheyDesignate) {
    curator c;
    c.current = 18;
    EXPECT_EQ(c.currentRecord()->shortnameText(), "INTV");
    c.systems[18].setRomdir("/roms/intv");
    EXPECT_EQ(c.currentRecord()->romdirText(), "/roms/intv");
    // currentRecord points into systems and makes no copy, which is why the folder set after the
    // selection is seen at once.
    EXPECT_EQ(&c.systemptr(18), c.currentRecord());

    c.logfile = "/a/NESLog.txt";
    // These optionals hold which field is meant, not its path. Both follow when logfile changes
    // below, while the empty pane3file yields an empty path.
    const std::optional<ReportField> pane2file = ReportField::logfile, targetfile = pane2file, pane3file;
    c.logfile = "/b/NESLog.txt";  // the working directory changed
    EXPECT_EQ(c.designated(pane2file), "/b/NESLog.txt");
    EXPECT_EQ(c.designated(targetfile), "/b/NESLog.txt");
    EXPECT_EQ(c.designated(pane3file), "");
}

TEST(Curator, ProgramPathsComeFromTheStartDirectory) {
    curator c;
    c.setProgdir("/home/u/sw");
    EXPECT_EQ(c.settingsfile, "/home/u/sw/settings.ini");
    EXPECT_EQ(c.statefile, "/home/u/sw/sw.dat");
    EXPECT_EQ(c.bindir, "/home/u/sw/bin");
    // The root already ends in a slash, so joining the names must not add a second one.
    c.setProgdir("/");
    EXPECT_EQ(c.settingsfile, "/settings.ini");  // never "//" at the root
}
