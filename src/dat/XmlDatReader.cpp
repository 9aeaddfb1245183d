// SPDX-License-Identifier: GPL-3.0-or-later
// Logiqx XML: a <datafile> (or <mame>) of <game> (or <machine>) elements holding <rom> elements.
#include "dat/DatReaders.h"

#include <pugixml.hpp>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

namespace sw::dat {

namespace fs = std::filesystem;

namespace {

/** A document parsed from a copy of the text, which it points into. */
struct Parsed {
    std::string buffer;
    pugi::xml_document doc;
    pugi::xml_parse_result result;
};

/**
 * Parses a copy of the text; the text itself stays untouched, so an error offset can still be
 * turned into a line of the file. The parse is one call that cannot look at a stop flag: with
 * one, it runs on a thread of its own while this one looks at the flag, and a stop leaves it
 * behind to end by itself (nothing when stopped).
 */
std::shared_ptr<Parsed> parse(const std::string& text, const std::atomic<bool>* stop) {
    auto parsed = std::make_shared<Parsed>();
    parsed->buffer = text;
    const auto run = [](Parsed& p) { p.result = p.doc.load_buffer_inplace(p.buffer.data(), p.buffer.size(), pugi::parse_default); };
    if (!stop) {
        run(*parsed);
        return parsed;
    }
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread([parsed, finished = std::move(finished), run]() mutable {
        run(*parsed);
        finished.set_value();
    }).detach();
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        if (stop->load(std::memory_order_relaxed)) return nullptr;
    return parsed;
}

}  // namespace

Result<DatContent> readXmlDat(const std::string& text, const fs::path& file, const std::atomic<bool>* stop) {
    const std::shared_ptr<Parsed> document = parse(text, stop);
    if (!document) return Dat::stoppedError(file);
    const pugi::xml_document& doc = document->doc;
    const pugi::xml_parse_result& parsed = document->result;
    if (!parsed)
        return datError(file, text, parsed.offset, std::string("not a well-formed XML file: ") + parsed.description());
    const pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "datafile") != 0 && std::strcmp(root.name(), "mame") != 0)
        return datError(file, text, root.offset_debug(),
                        "the root element is <" + std::string(root.name()) + ">, not <datafile> or <mame> (not a Logiqx DAT)");

    DatContent dat;
    dat.name = root.child("header").child_value("name");
    dat.version = root.child("header").child_value("version");
    std::size_t seen = 0;
    for (const pugi::xml_node& game : root.children()) {
        if (stopSeen(stop, ++seen)) return Dat::stoppedError(file);
        if (std::strcmp(game.name(), "game") != 0 && std::strcmp(game.name(), "machine") != 0) continue;
        const std::string_view name = game.attribute("name").value();
        if (name.empty()) return datError(file, text, game.offset_debug(), "a game without a name");
        // A BIOS or a device is part of other machines, not a game to have.
        if (isYes(game.attribute("isbios").value()) || isYes(game.attribute("isdevice").value())) continue;
        DatGame entry;
        entry.name = name;
        entry.cloneof = game.attribute("cloneof").value();
        entry.id = game.attribute("id").value();
        entry.cloneofid = game.attribute("cloneofid").value();
        const auto gameIndex = static_cast<std::uint32_t>(dat.games.size());
        for (const pugi::xml_node& rom : game.children("rom")) {
            const RomFields fields{rom.attribute("name").value(), rom.attribute("size").value(), rom.attribute("crc").value(),
                                   rom.attribute("md5").value(),  rom.attribute("sha1").value(), rom.attribute("status").value(),
                                   rom.attribute("header").value(), rom.attribute("sha256").value()};
            std::string problem;
            auto r = romOf(fields, problem);
            if (!problem.empty()) return datError(file, text, rom.offset_debug(), problem);
            if (!r) continue;
            r->game = gameIndex;
            entry.roms.push_back(static_cast<std::uint32_t>(dat.roms.size()));
            dat.roms.push_back(std::move(*r));
        }
        if (entry.roms.empty()) continue;
        dat.games.push_back(std::move(entry));
    }
    return dat;
}

}  // namespace sw::dat
