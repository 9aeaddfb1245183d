// SPDX-License-Identifier: GPL-3.0-or-later
#include "FixDat.h"

#include "report/DatWriting.h"

#include "dat/DatHeader.h"

namespace sw::audit {

using namespace sw::dat;

// Writes the DAT of missing games and recognises such a text again later. The writer marks its
// header with a fixed author and a name suffix, and the check reads back those same two marks, so
// both functions must change together. Names and the version are escaped on their way into the
// XML, and the output depends on nothing but the arguments.
std::string fixdatText(const Dat& dat, const std::vector<bool>& have, std::string_view datName) {
    // An entry past the end of `have` counts as not had, so a short or empty vector is allowed.
    const auto had = [&](std::size_t g) { return g < have.size() && have[g]; };
    std::size_t missing = 0;
    // The count takes titles only, while the loop below writes every entry not had: a missing name
    // with two entries adds 1 here but gives two game elements.
    for (std::uint32_t g = 0; g < dat.games().size(); ++g) missing += dat.isTitle(g) && !had(g) ? 1 : 0;
    std::string text = std::string(kDatPrologue) +
        "\t<header>\n"
        "\t\t<name>" + xmlEscaped(std::string(datName) + " (fixdat)") + "</name>\n"
        "\t\t<description>" + xmlEscaped(std::to_string(missing) + " games missing of " + std::to_string(dat.titleCount()) +
                                        " known " + std::string(datName)) + "</description>\n";
    if (!dat.version().empty()) text += "\t\t<version>" + xmlEscaped(dat.version()) + "</version>\n";
    text += "\t\t<author>" + std::string(kFixdatAuthor) + "</author>\n\t</header>\n";
    for (std::size_t g = 0; g < dat.games().size(); ++g) {
        if (had(g)) continue;
        const DatGame& game = dat.games()[g];
        text += "\t<game name=\"" + xmlEscaped(game.name) + "\"";
        if (!game.cloneof.empty()) text += " cloneof=\"" + xmlEscaped(game.cloneof) + "\"";
        text += ">\n\t\t<description>" + xmlEscaped(game.name) + "</description>\n";
        for (std::uint32_t r : game.roms) text += romElement(dat.roms()[r]);
        text += "\t</game>\n";
    }
    text += "</datafile>\n";
    return text;
}

bool isOwnFixdat(std::string_view text) {
    const auto header = readDatHeader(text);
    // The header is tested first because the later conditions read through it.
    return header && text.find("<datafile") != std::string_view::npos && header->author == kFixdatAuthor &&
           header->name.ends_with(" (fixdat)");
}

}  // namespace sw::audit
