// SPDX-License-Identifier: GPL-3.0-or-later
// Where the audit tool looks for Daviinfo.cfg: where the program keeps it before the tool's folder.
#include "TestSupport.h"

#include "dat/DataFolders.h"

#include <gtest/gtest.h>

namespace sw::audit {

using namespace sw::dat;
namespace {

namespace fs = std::filesystem;

// Checks the order of the search by putting a category file in some of the folders: with one in
// both data/shelfwarden and tools, the data folder wins, and with one in work as well, work does.
// No holder at all must give an empty result.
TEST(CategoryFileSearch, WorkingFolderThenDataFolderThenBesideTheTool) {
    struct Case {
        std::vector<std::string> holders;  // folders that have a category file
        std::string found;
    };
    const std::vector<Case> cases{
        {{"tools"}, "tools"},
        {{"data/shelfwarden", "tools"}, "data/shelfwarden"},
        {{"work", "data/shelfwarden", "tools"}, "work"},
        {{"work", "tools"}, "work"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        test::TempDir root;
        for (const char* dir : {"work", "data/shelfwarden", "tools", "bin"}) fs::create_directories(root / dir);
        // The name is written in capitals, so the search has to find it regardless of case on a
        // case-sensitive file system too.
        for (const std::string& holder : c.holders) test::writeBytes(root / holder / "DAVIINFO.CFG", "[Nes]\n");
        const ToolLocation tool{"DaviNES.exe", root / "tools", root / "bin"};
        // The home folder does not exist, so nothing can be found there by accident.
        const DataEnvironment env{(root / "data").string(), "", "/nonexistent-home"};
        const auto found = findCategoryFile(tool, root / "work", env);
        SCOPED_TRACE(c.found);
        if (c.found.empty()) {
            EXPECT_FALSE(found.has_value());
        } else {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(*found, root / c.found / "DAVIINFO.CFG");
        }
    }
}

// A relative data folder is passed over in favour of the home folder, an absolute one gets the
// program's name appended, and with neither the result is an empty path.
TEST(CategoryFileSearch, DataFolderDefaultsToTheHomesLocalShare) {
    EXPECT_EQ(programDataDirectory({"", "", "/home/ann"}), fs::path("/home/ann/.local/share/shelfwarden"));
    EXPECT_EQ(programDataDirectory({"relative/ignored", "", "/home/ann"}), fs::path("/home/ann/.local/share/shelfwarden"));
    EXPECT_EQ(programDataDirectory({"/xdg", "", "/home/ann"}), fs::path("/xdg/shelfwarden"));
    EXPECT_EQ(programDataDirectory({"", "", ""}), fs::path());
}

}  // namespace
}  // namespace sw::audit
