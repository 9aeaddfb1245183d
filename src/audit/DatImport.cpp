/*
 * Installs a DAT file as the one for a system and reports what was done. importDat checks the file
 * with Dat::parse, takes the name and version from its header, settles the system from the
 * caller's choice or the DAT's name, and writes the unchanged bytes under the system's short name.
 * The header is read separately from the parsing, by an XML or a clrmamepro reader, and the parsed
 * name fills in when that gives none. importReport then words the outcome from the DatImport
 * alone.
 */
#include "DatImport.h"

#include "AtomicFile.h"
#include "Catalogue.h"
#include "Dat.h"
#include "DatSystemNames.h"
#include "LineReader.h"

#include <pugixml.hpp>

#include <cctype>
#include <fstream>
#include <sstream>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

// The result is a view into the same text, so it lasts no longer than that text. The casts matter
// because std::isspace is undefined for negative char values.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

/** The next token of clrmamepro text: a quoted string (without its quotes), a bracket or a word. */
std::string_view nextToken(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    // An empty token marks the end of the text, but a quoted empty string gives one as well.
    if (pos >= text.size()) return {};
    if (text[pos] == '(' || text[pos] == ')') return text.substr(pos++, 1);
    if (text[pos] == '"') {
        const std::size_t end = text.find('"', pos + 1);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        const std::string_view token = text.substr(pos + 1, stop - pos - 1);
        // Without a closing quote the token runs to the end and `pos` lands one past the text's
        // size; callers must compare it with < or >=, not ==.
        pos = stop + 1;
        return token;
    }
    const std::size_t start = pos;
    while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos])) && text[pos] != '(' && text[pos] != ')')
        ++pos;
    return text.substr(start, pos - start);
}

std::optional<DatHeader> clrmameproHeader(std::string_view text) {
    std::size_t pos = 0;
    // The order of the two calls matters, since each moves `pos` on. A text that begins with "game
    // (" has no header block and gives nothing.
    if (nextToken(text, pos) != "clrmamepro" || nextToken(text, pos) != "(") return std::nullopt;
    DatHeader header;
    // Reads key and value in pairs: name "Some Set" version 1.2 fills both fields. Other keys are
    // read past with their values, and a repeated key keeps its last value.
    while (pos < text.size()) {
        const std::string_view key = nextToken(text, pos);
        if (key == ")" || key.empty()) break;
        const std::string_view value = nextToken(text, pos);
        if (value == "(" || value == ")") break;  // a nested block: not a header this reads
        if (key == "name") header.name = value;
        if (key == "version") header.version = value;
    }
    return header;
}

std::optional<DatHeader> xmlHeader(std::string_view text) {
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size())) return std::nullopt;
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "datafile" && std::string_view(root.name()) != "mame") return std::nullopt;
    const pugi::xml_node header = root.child("header");
    // A missing header element gives two empty strings, which is not the same as the empty result
    // for text that isn't a DAT. The strings are copied because `doc` ends with this function.
    return DatHeader{std::string(trimmed(header.child_value("name"))), std::string(trimmed(header.child_value("version")))};
}

std::string describe(const DatHeader& header) {
    std::string text = header.name.empty() ? "a DAT without a name" : "\"" + header.name + "\"";
    text += header.version.empty() ? " (no version)" : " version " + header.version;
    return text;
}

Result<std::string> readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error{file.string() + ": cannot be read"};
    std::ostringstream bytes;
    // An empty file inserts nothing, which sets the fail flag of `bytes` and not of `in`, so it
    // comes back as an empty string.
    bytes << in.rdbuf();
    if (in.bad()) return Error{file.string() + ": cannot be read"};
    return bytes.str();
}

}  // namespace

std::optional<DatHeader> readDatHeader(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    if (text.substr(pos).starts_with("<")) return xmlHeader(text);
    return clrmameproHeader(text);
}

std::string shortnameList() {
    std::string list;
    for (const CatalogueRow& row : catalogue()) list += (list.empty() ? "" : ", ") + std::string(row.shortname);
    return list;
}

// The target folder isn't touched until the DAT has parsed and its system is settled, so a refused
// file changes nothing there. A forced short name is used as given, without a look at the
// catalogue.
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
    // The old DAT has to be found and its header read before the write below, which may replace
    // that same file.
    const auto previous = findFileIgnoreCase(datsDir, name);
    if (previous) {
        // An old file that can't be read still leaves an empty header in `replaced`, so the report
        // says that something was replaced.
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

// An empty data directory is passed on as an empty path; appending to it would give the relative
// path "dats", which depends on the working directory.
fs::path importDirectory(const DataEnvironment& env) {
    const fs::path data = programDataDirectory(env);
    return data.empty() ? fs::path() : data / "dats";
}

}  // namespace sw::audit
