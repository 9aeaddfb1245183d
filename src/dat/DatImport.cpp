// SPDX-License-Identifier: GPL-3.0-or-later
#include "dat/DatImport.h"

#include "dat/Dat.h"
#include "dat/DatFiles.h"

#include "core/AtomicFile.h"
#include "core/Catalogue.h"
#include "core/DatSystemNames.h"
#include "core/LineReader.h"
#include "core/TextUtil.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace sw::dat {

namespace fs = std::filesystem;

namespace {

// Installs the DATs of a file into one folder per system and words the outcome for the user.
// importDats parses every text in full and settles its system, from the forced short name or else
// from its header, before install writes the first one. So a text that does not parse stops the
// import with nothing written, while a failure during installing leaves the DATs before it in
// place. install replaces an installed DAT of the same header name and gives the new file a
// numbered name where another DAT holds the one it wants.
std::string describe(const DatHeader& header) {
    std::string text = header.name.empty() ? "a DAT without a name" : "\"" + header.name + "\"";
    text += header.version.empty() ? " (no version)" : " version " + header.version;
    return text;
}

/** A DAT's own name as a file name in its system's folder: its last component, nothing that leads elsewhere. */
std::string fileNameFor(std::string name) {
    for (char& c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
    // An empty name gets a usable one, and a leading dot can make neither a hidden file nor "..":
    // ".dat" becomes "dat.dat".
    if (name.empty() || name.front() == '.') name.insert(0, "dat");
    return name;
}

/** The DATs installed for a system: those in its folder, and the older "SHORT.dat" beside it. */
std::vector<fs::path> installedFor(const fs::path& datsDir, const fs::path& folder, const std::string& shortname) {
    std::vector<fs::path> files;
    if (auto old = findFileIgnoreCase(datsDir, shortname + ".dat")) files.push_back(*old);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code fec;
        if (entry.is_regular_file(fec) && isDatFileName(entry.path().filename().string())) files.push_back(entry.path());
    }
    return files;
}

std::optional<DatHeader> headerOf(const fs::path& file) {
    // A zip with several DATs has no single header, so install never takes it for the one to
    // replace.
    auto texts = readDatTexts(file);
    if (!texts || texts->size() != 1) return std::nullopt;
    return readDatHeader(texts->front().text);
}

Result<DatImport> install(const DatText& dat, const DatHeader& header, const std::string& shortname, const fs::path& datsDir) {
    DatImport import;
    import.source = dat.shownAs;
    import.shortname = shortname;
    import.header = header;
    std::error_code ec;
    // A folder already there keeps its spelling, so a system does not get a second one that
    // differs only in case.
    const fs::path folder = findFileIgnoreCase(datsDir, shortname).value_or(datsDir / shortname);
    fs::create_directories(folder, ec);
    if (ec) return Error{folder.string() + ": cannot be created: " + ec.message()};
    // The DAT of the same name is the one this replaces; any other stays as it is.
    std::optional<fs::path> previous;
    std::vector<fs::path> others;
    for (const fs::path& file : installedFor(datsDir, folder, shortname)) {
        const auto old = headerOf(file);
        // Only the first DAT with the same name is replaced; further ones count among the others
        // and stay. A DAT without a name replaces none.
        if (!previous && old && !header.name.empty() && old->name == header.name) {
            previous = file;
            import.replaced = *old;
        } else {
            others.push_back(file);
        }
    }
    std::string name = fileNameFor(dat.name);
    // The DAT to be replaced is not among the others, so its file name is free to be used again.
    // The older file beside the folder cannot clash with a name inside it.
    const auto takenByOther = [&](const std::string& candidate) {
        return std::any_of(others.begin(), others.end(), [&](const fs::path& f) {
            return f.parent_path() == folder && equalsIgnoreCase(f.filename().string(), candidate);
        });
    };
    const fs::path stem = fs::path(name).stem(), extension = fs::path(name).extension();
    // The stem is taken once from the wanted name, so numbers do not pile up: "x.dat" is tried
    // first, then "x (2).dat", then "x (3).dat".
    for (int n = 2; takenByOther(name); ++n) name = stem.string() + " (" + std::to_string(n) + ")" + extension.string();
    import.installed = folder / name;
    // Written before the old DAT is removed, so a failed write leaves the old one installed. Where
    // both have the same path, the write has already replaced it and nothing is removed.
    if (auto written = writeFileAtomic(import.installed, dat.text); !written) return written.error();
    if (previous && *previous != import.installed) fs::remove(*previous, ec);
    return import;
}

}  // namespace

std::string describeDatFile(const fs::path& file) {
    const auto header = readDatHeaderFile(file);
    return header ? describe(*header) : "an unreadable DAT";
}

std::string shortnameList() {
    std::string list;
    for (const CatalogueRow& row : catalogue()) list += (list.empty() ? "" : ", ") + std::string(row.shortname);
    return list;
}

Result<DatPackImport> importDats(const fs::path& file, const fs::path& datsDir, std::string_view forcedShortname) {
    auto texts = readDatTexts(file);
    if (!texts) return texts.error();
    // The tool must be able to read what is installed: every DAT is checked before any goes in.
    struct Checked {
        // Points into the texts read above, which must stay unmoved until the install loop is
        // done.
        const DatText* dat;
        DatHeader header;
        std::string shortname;
    };
    std::vector<Checked> checked;
    DatPackImport result;
    for (const DatText& text : *texts) {
        auto dat = Dat::parse(text.text, text.shownAs);
        if (!dat) return dat.error();
        // The header is read a second time because the parsed Dat keeps no author. Where that
        // reading gives no header or no name, the parsed name stands in.
        DatHeader header = readDatHeader(text.text).value_or(DatHeader{dat->name(), ""});
        if (header.name.empty()) header.name = dat->name();
        // A forced short name applies to every DAT of the file and skips the lookup by header.
        std::string shortname(forcedShortname);
        if (shortname.empty()) {
            if (const auto system = systemOfDat(text.text)) {
                shortname = *system;
            } else if (texts->size() > 1) {
                // In a pack, a DAT of an unknown system is only noted, so the rest still goes in;
                // a DAT that came alone is an error instead. A pack whose DATs are all skipped
                // succeeds with nothing installed.
                result.skipped.push_back(header.name.empty() ? text.name : header.name);
                continue;
            } else {
                return Error{text.shownAs.string() + ": the DAT's name " +
                             (dat->name().empty() ? "is empty" : "\"" + dat->name() + "\"") +
                             " names no system it knows; give --system SHORT, one of: " + shortnameList()};
            }
        }
        checked.push_back(Checked{&text, std::move(header), std::move(shortname)});
    }
    for (const Checked& c : checked) {
        auto installed = install(*c.dat, c.header, c.shortname, datsDir);
        if (!installed) return installed.error();
        result.installed.push_back(std::move(*installed));
    }
    return result;
}

std::string importReport(const DatPackImport& import) {
    std::string text;
    for (const DatImport& one : import.installed) {
        text += one.source.string() + ": " + describe(one.header) + " installed for " + one.shortname + " as " +
                one.installed.string() + "\n";
        if (one.replaced) text += "  it replaced " + describe(*one.replaced) + "\n";
    }
    if (!import.skipped.empty())
        text += std::to_string(import.skipped.size()) + " DAT(s) of systems this tool does not serve were skipped\n";
    return text;
}

fs::path importDirectory(const DataEnvironment& env) {
    const fs::path data = programDataDirectory(env);
    // An empty data directory stays empty, since appending to it would give "dats" relative to the
    // working directory.
    return data.empty() ? fs::path() : data / "dats";
}

}  // namespace sw::dat
