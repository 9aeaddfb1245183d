// SPDX-License-Identifier: GPL-3.0-or-later
#include "Legend.h"

#include <string_view>

namespace sw {

namespace {

// Builds the text of a legend of ROM naming codes from a constant table, as separate lines or as
// one string. A table row is either a section heading, marked by an empty code, or a code with its
// meaning. The lines are laid out once, on the first request, and both public functions draw on
// that same list.
struct Entry {
    std::string_view code;  // empty: a section heading in `meaning`
    std::string_view meaning;
};

// The rows appear in this order, so a code belongs to the nearest heading above it.
constexpr Entry kLegend[] = {
    {"", "Standard Codes:"},
    {"[a]", "Alternate"},
    {"[b]", "Bad Dump"},
    {"[BF]", "Bung Fix"},
    {"[c]", "Cracked"},
    {"[f]", "Other Fix"},
    {"[h]", "Hack"},
    {"[o]", "Overdump"},
    {"[p]", "Pirate"},
    {"[t]", "Trained"},
    {"[T]", "Translation"},
    {"(Unl)", "Unlicensed"},
    {"[x]", "Bad Checksum"},
    {"ZZZ_", "Unclassified"},
    {"[!]", "Verified Davi Dump"},
    {"(???k)", "ROM Size"},
    {"", "Special Codes:"},
    {"[C]", "Color GameBoy"},
    {"[S]", "Super GameBoy"},
    // Too long for the window's width: the text breaks after "(# of " and the rest starts
    // a line of its own at the left margin.
    {"(M#)", "Multilanguage (# of \nLanguages)"},
    {"[M]", "Mono Only (NeoGeo Pocket)"},
    {"(PC10)", "PlayChoice 10 (NES)"},
    {"(1)", "Japan (Genesis)"},
    {"(4)", "USA (Genesis)"},
    {"(5)", "NTSC Only (Genesis)"},
    {"(8)", "PAL Only (Genesis)"},
    {"(BS)", "BS ROMS (SNES)"},
    {"(ST)", "Sufami Turbo (SNES)"},
    {"(NP)", "Nintendo Power (SNES)"},
    {"(Adam)", "ADAM Version (Coleco)"},
    {"(PAL)", "PAL Video"},
    {"(PD)", "Public Domain"},
    {"", "County Codes:"},
    {"(A)", "Australian"},
    {"(C)", "Chinese"},
    {"(E)", "Europe"},
    {"(F)", "French"},
    {"(FN)", "Finland"},
    {"(G)", "German"},
    {"(GR)", "Greece"},
    {"(HK)", "Hong Kong"},
    {"(I)", "Italian"},
    {"(J)", "Japan"},
    {"(K)", "Korean"},
    {"(NL)", "Dutch"},
    {"(S)", "Spanish"},
    {"(SW)", "Sweden"},
    {"(U)", "USA"},
    {"(UK)", "England"},
    {"(Unk)", "Unknown Country"},
    {"(-)", "Unknown Country"},
};

std::vector<std::string> build() {
    std::vector<std::string> lines;
    for (const Entry& e : kLegend) {
        if (e.code.empty()) {
            if (!lines.empty()) lines.emplace_back();  // between sections
            lines.emplace_back(e.meaning);
            lines.emplace_back();
            continue;
        }
        // Pads the code on the left to six characters: "[a]" gets three blanks, "(Adam)" none. The
        // size test keeps the unsigned subtraction from wrapping round for a longer code.
        std::string line(e.code.size() < 6 ? 6 - e.code.size() : 0, ' ');
        line.append(e.code).append(" - ");
        // Without a line break `cut` is npos and substr takes the whole meaning; with one, the
        // rest becomes a line without padding.
        const std::size_t cut = e.meaning.find('\n');
        line.append(e.meaning.substr(0, cut));
        lines.push_back(std::move(line));
        if (cut != std::string_view::npos) lines.emplace_back(e.meaning.substr(cut + 1));
    }
    lines.emplace_back(" ");
    return lines;
}

}  // namespace

const std::vector<std::string>& legendLines() {
    // Initialised once even when threads call together, and the reference stays valid until static
    // objects are destroyed at exit.
    static const std::vector<std::string> lines = build();
    return lines;
}

std::string legendText() {
    std::string text;
    for (const std::string& line : legendLines()) {
        // Relies on the first line being a heading with text: an empty first line would lose its
        // "\n", while later empty lines keep theirs.
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

}  // namespace sw
