#include "dat/DatImport.h"

#include "dat/Dat.h"

#include "core/AtomicFile.h"
#include "core/Catalogue.h"
#include "core/DatSystemNames.h"
#include "core/LineReader.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace sw::dat {

namespace fs = std::filesystem;

namespace {

std::string describe(const DatHeader& header) {
    std::string text = header.name.empty() ? "a DAT without a name" : "\"" + header.name + "\"";
    text += header.version.empty() ? " (no version)" : " version " + header.version;
    return text;
}

Result<std::string> readWhole(const fs::path& file) {
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(openRegularFile(file), &std::fclose);
    if (!in) return openError(file);
    std::string bytes;
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) bytes.append(buffer, n);
    if (std::ferror(in.get())) return openError(file, "cannot read");
    return bytes;
}

}  // namespace

std::string shortnameList() {
    std::string list;
    for (const CatalogueRow& row : catalogue()) list += (list.empty() ? "" : ", ") + std::string(row.shortname);
    return list;
}

Result<DatImport> importDat(const fs::path& file, const fs::path& datsDir, std::string_view forcedShortname) {
    auto bytes = readWhole(file);
    if (!bytes) return bytes.error();
    // The tool must be able to read what is installed: the whole DAT is checked first.
    auto dat = Dat::parse(*bytes, file);
    if (!dat) return dat.error();

    DatImport import;
    import.source = file;
    import.header = readDatHeader(*bytes).value_or(DatHeader{dat->name(), ""});
    if (import.header.name.empty()) import.header.name = dat->name();
    if (!forcedShortname.empty()) {
        import.shortname = forcedShortname;
    } else if (const auto system = systemOfDatName(dat->name())) {
        import.shortname = *system;
    } else {
        return Error{file.string() + ": the DAT's name " + (dat->name().empty() ? "is empty" : "\"" + dat->name() + "\"") +
                     " names no system it knows; give --system SHORT, one of: " + shortnameList()};
    }

    std::error_code ec;
    fs::create_directories(datsDir, ec);
    if (ec) return Error{datsDir.string() + ": cannot be created: " + ec.message()};
    const std::string name = import.shortname + ".dat";
    import.installed = datsDir / name;
    const auto previous = findFileIgnoreCase(datsDir, name);
    if (previous) {
        auto old = readWhole(*previous);
        import.replaced = old ? readDatHeader(*old).value_or(DatHeader{}) : DatHeader{};
    }
    if (auto written = writeFileAtomic(import.installed, *bytes); !written) return written.error();
    // The tool looks names up ignoring case: a DAT left under another case would stand beside the new one.
    if (previous && previous->filename() != import.installed.filename()) fs::remove(*previous, ec);
    return import;
}

std::string importReport(const DatImport& import) {
    std::string text = import.source.string() + ": " + describe(import.header) + " installed for " + import.shortname +
                       " as " + import.installed.string() + "\n";
    if (import.replaced) text += "  it replaced " + describe(*import.replaced) + "\n";
    return text;
}

fs::path importDirectory(const DataEnvironment& env) {
    const fs::path data = programDataDirectory(env);
    return data.empty() ? fs::path() : data / "dats";
}

}  // namespace sw::dat
