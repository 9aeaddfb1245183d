#include "FixDat.h"

#include "report/DatWriting.h"

namespace sw::audit {

using namespace sw::dat;

std::string fixdatText(const Dat& dat, const std::vector<bool>& have, std::string_view datName) {
    std::size_t missing = 0;
    for (std::size_t g = 0; g < dat.games().size(); ++g) missing += g < have.size() && have[g] ? 0 : 1;
    std::string text =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" \"http://www.logiqx.com/Dats/datafile.dtd\">\n"
        "<datafile>\n"
        "\t<header>\n"
        "\t\t<name>" + xmlEscaped(std::string(datName) + " (missing)") + "</name>\n"
        "\t\t<description>" + xmlEscaped(std::to_string(missing) + " games missing of " + std::to_string(dat.games().size()) +
                                        " known " + std::string(datName)) + "</description>\n"
        "\t</header>\n";
    for (std::size_t g = 0; g < dat.games().size(); ++g) {
        if (g < have.size() && have[g]) continue;
        const DatGame& game = dat.games()[g];
        text += "\t<game name=\"" + xmlEscaped(game.name) + "\"";
        if (!game.cloneof.empty()) text += " cloneof=\"" + xmlEscaped(game.cloneof) + "\"";
        text += ">\n\t\t<description>" + xmlEscaped(game.name) + "</description>\n";
        for (std::uint32_t r : game.roms) {
            const DatRom& rom = dat.roms()[r];
            text += "\t\t<rom name=\"" + xmlEscaped(rom.name) + "\" size=\"" + std::to_string(rom.size) + "\" crc=\"" + hex8(rom.crc) + "\"";
            if (rom.sha1) text += " sha1=\"" + sha1Hex(*rom.sha1) + "\"";
            text += "/>\n";
        }
        text += "\t</game>\n";
    }
    text += "</datafile>\n";
    return text;
}

}  // namespace sw::audit
