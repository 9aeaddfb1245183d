#include "dat/DatHeader.h"

#include <pugixml.hpp>

#include <cctype>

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

std::optional<DatHeader> xmlHeader(std::string_view text) {
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size())) return std::nullopt;
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "datafile" && std::string_view(root.name()) != "mame") return std::nullopt;
    const pugi::xml_node header = root.child("header");
    return DatHeader{std::string(trimmed(header.child_value("name"))), std::string(trimmed(header.child_value("version"))),
                     std::string(trimmed(header.child_value("author")))};
}

}  // namespace

std::optional<DatHeader> readDatHeader(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    if (text.substr(pos).starts_with("<")) return xmlHeader(text);
    return clrmameproHeader(text);
}

}  // namespace sw::dat
