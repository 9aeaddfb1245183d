// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// The short names a bash completion offers after --system: the words of its printf list.
std::set<std::string> completedShortNames(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    const std::string marker = "printf '%s\\n' ";
    while (std::getline(in, line)) {
        const auto at = line.find(marker);
        if (at == std::string::npos) continue;
        // Takes the text from behind the marker up to the next closing bracket and splits it at
        // white space. Only the first line with the marker counts.
        std::istringstream words(line.substr(at + marker.size(), line.find(')', at) - at - marker.size()));
        std::set<std::string> names;
        for (std::string word; words >> word;) names.insert(word);
        return names;
    }
    // A file that cannot be opened also ends here, and the empty set then fails the comparison
    // with the catalogue.
    return {};
}

}  // namespace

TEST(Completion, OffersTheCataloguesShortNames) {
    std::set<std::string> catalogue;
    for (const auto& row : sw::catalogue()) catalogue.emplace(row.shortname);
    for (const char* program : {"shelfwarden-cli", "shelfwarden-audit"}) {
        // Comparing sets ignores order but catches both a missing name and one the catalogue
        // lacks.
        EXPECT_EQ(completedShortNames(std::string(SW_COMPLETIONS) + "/" + program), catalogue) << program;
    }
}
