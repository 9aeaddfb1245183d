// SPDX-License-Identifier: GPL-3.0-or-later
#include "dat/DatHeader.h"

#include <pugixml.hpp>

#include "core/DatSystemNames.h"
#include "core/LineReader.h"

#include <cctype>
#include <cerrno>
#include <fstream>

namespace sw::dat {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

/** The next token of clrmamepro text: a quoted string (without its quotes), a bracket or a word. */
std::string_view nextToken(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos >= text.size()) return {};
    if (text[pos] == '(' || text[pos] == ')') return text.substr(pos++, 1);
    if (text[pos] == '"') {
        const std::size_t end = text.find('"', pos + 1);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        const std::string_view token = text.substr(pos + 1, stop - pos - 1);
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
    if (nextToken(text, pos) != "clrmamepro" || nextToken(text, pos) != "(") return std::nullopt;
    DatHeader header;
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

std::optional<DatHeader> xmlHeader(std::string_view text, bool whole = true) {
    pugi::xml_document doc;
    // The start of a file ends inside the root element: the tree read up to there is kept.
    if (!doc.load_buffer(text.data(), text.size()) && whole) return std::nullopt;
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "datafile" && std::string_view(root.name()) != "mame") return std::nullopt;
    const pugi::xml_node header = root.child("header");
    return DatHeader{std::string(trimmed(header.child_value("name"))), std::string(trimmed(header.child_value("version"))),
                     std::string(trimmed(header.child_value("author")))};
}

bool startsAsXml(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    return text.substr(pos).starts_with("<");
}

/** How much of a DAT file is read for its header; headers are a few hundred bytes. */
constexpr std::size_t kHeaderWindow = 64 * 1024;

/** The header from the start of a DAT (`whole`: the start is all of it). */
std::optional<DatHeader> headerOfStart(std::string_view text, bool whole) {
    if (!startsAsXml(text)) return clrmameproHeader(text);
    // Up to the end of the header only, so that a cut game cannot spoil the reading.
    const std::size_t end = text.find("</header>");
    if (end != std::string::npos) return xmlHeader(text.substr(0, end + 9), false);
    if (whole) return xmlHeader(text);
    return std::nullopt;
}

}  // namespace

std::optional<DatHeader> readDatHeader(std::string_view text) {
    if (startsAsXml(text)) return xmlHeader(text);
    return clrmameproHeader(text);
}

Result<DatHeader> readDatHeaderFile(const std::filesystem::path& dat) {
    std::error_code ec;
    // Only a regular file is opened: a FIFO in a DAT's place would block whoever asks.
    if (!std::filesystem::is_regular_file(dat, ec)) return Error{dat.string() + ": not a regular file"};
    errno = 0;
    std::ifstream in(dat, std::ios::binary);
    if (!in) return openError(dat);
    std::string text(kHeaderWindow, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return openError(dat, "cannot read");
    text.resize(static_cast<std::size_t>(in.gcount()));
    const bool whole = in.gcount() < static_cast<std::streamsize>(kHeaderWindow);
    const std::optional<DatHeader> header = headerOfStart(text, whole);
    if (!header) return Error{dat.string() + ": the DAT's header cannot be read"};
    return *header;
}

std::optional<std::string_view> systemOfDat(std::string_view text) {
    // From the header alone, not a parse of the whole DAT (which may hold a million games).
    const bool whole = text.size() <= kHeaderWindow;
    const auto header = headerOfStart(text.substr(0, kHeaderWindow), whole);
    if (!header) return std::nullopt;
    return systemOfDatName(header->name);
}

}  // namespace sw::dat
