// SPDX-License-Identifier: GPL-3.0-or-later
#include "CsvReport.h"

#include "select/NameTags.h"

#include "core/TextUtil.h"
#include "dat/DatHeader.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <utility>

namespace sw::audit {

using namespace sw::dat;

namespace fs = std::filesystem;

namespace {

// Turns audits into the text of a CSV report and recognises files the tool wrote itself.
// `dumpPlaces` gives one place per dump, `placeAfterPlan` moves those places to where a
// carried-out plan left them, and `csvRows` looks them up by dump number, so the list must stay
// parallel to `audit.dumps`. `csvReportText` puts the header line before the rows of the systems.
// That same header is what `startsAsCsvReport` tests, and `csvReportAllowed` relies on it before
// an existing file may be replaced.
constexpr std::string_view kListSeparator = "; ";

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) text += kListSeparator;
        text += item;
    }
    return text;
}

// A member follows its archive after a slash, as in "set.zip/a.bin"; an empty member means the
// file itself is the dump.
std::string shown(const DumpPlace& place) {
    std::string path = place.file.shown();
    if (!place.member.empty()) path += "/" + place.member;
    return path;
}

/** The places of dumps, each once, in the order given. */
std::string pathsOf(const CsvSystem& system, const std::vector<std::uint32_t>& dumps) {
    std::vector<std::string> paths;
    for (const std::uint32_t d : dumps) {
        std::string path = shown(system.places[d]);
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
    }
    return joined(paths);
}

/** The entry that speaks for a name: a complete one, else the one with most ROMs owned, else the first. */
std::uint32_t entryOf(const Dat& dat, const Audit& audit, std::uint32_t title) {
    // The title stands until an entry owns more than the best so far, so a tie keeps the earlier
    // one: with 1, 3 and 3 ROMs owned the second entry wins, and with none owned the title itself.
    std::uint32_t best = title;
    std::size_t bestOwned = 0;
    for (const std::uint32_t entry : dat.alternatives(title)) {
        if (audit.complete[entry]) return entry;
        const auto& roms = dat.games()[entry].roms;
        const auto owned = static_cast<std::size_t>(
            std::count_if(roms.begin(), roms.end(), [&](std::uint32_t r) { return audit.romOwner[r].has_value(); }));
        if (owned > bestOwned) {
            best = entry;
            bestOwned = owned;
        }
    }
    return best;
}

struct Tags {
    std::string regions, languages, kinds;
};

Tags tagsOf(std::string_view name) {
    const NameTags tags = readNameTags(name);
    Tags out{joined(tags.regions), joined(tags.languages), {}};
    std::vector<std::string> kinds;
    for (std::size_t k = 0; k < kNameKindCount; ++k)
        if (tags.kinds[k]) kinds.emplace_back(kindWord(static_cast<NameKind>(k)));
    out.kinds = joined(kinds);
    return out;
}

std::string romCount(std::size_t owned, std::size_t needed) { return std::to_string(owned) + "/" + std::to_string(needed); }

}  // namespace

std::vector<DumpPlace> dumpPlaces(const Audit& audit) {
    std::vector<DumpPlace> places;
    places.reserve(audit.dumps.size());
    for (const Dump& dump : audit.dumps) places.push_back(DumpPlace{audit.files[dump.file].file.location(), dump.member});
    return places;
}

// Updates the places for the steps marked done; steps beyond the end of `done` count as not done.
// All changes are collected first and each place is then changed at most once, by its old
// location. So when b moved to c and then a moved to b, a dump from a ends at b and is not carried
// on to c.
void placeAfterPlan(std::vector<DumpPlace>& places, const Plan& plan, const std::vector<bool>& done) {
    std::map<Location, Location> files;
    std::map<std::pair<Location, std::string>, DumpPlace> members;
    for (std::size_t i = 0; i < plan.steps.size() && i < done.size(); ++i) {
        if (!done[i]) continue;
        const Step& step = plan.steps[i];
        switch (step.action) {
        case Step::Action::move: files.emplace(step.from, step.to); break;
        case Step::Action::writeArchive:
        case Step::Action::rewriteArchive:
        case Step::Action::extract: {
            // A rewritten archive keeps its path, so its members' new place is the step's `from`.
            const Location& to = step.action == Step::Action::rewriteArchive ? step.from : step.to;
            for (const PlannedMember& m : step.members) {
                // A lent member gives its dump no new place.
                if (m.lent) continue;
                // An extracted member becomes a file of its own, which a place expresses with an
                // empty member name.
                const std::string name = step.action == Step::Action::extract ? std::string() : m.name;
                members.emplace(std::pair{m.source.archive, m.source.member}, DumpPlace{to, name});
            }
            break;
        }
        default: break;
        }
    }
    for (DumpPlace& place : places) {
        // Members are looked up before whole files, so a dump written elsewhere follows its own
        // step even when its old archive moved too. A loose dump put into a zip is found here as
        // well, under an empty member name.
        if (const auto it = members.find({place.file, place.member}); it != members.end()) {
            place = it->second;
        } else if (const auto moved = files.find(place.file); moved != files.end()) {
            place.file = moved->second;
        }
    }
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a "b", c becomes "a ""b"", c".
std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string field = "\"";
    for (const char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    field += '"';
    return field;
}

// Empty fields still get their comma, which keeps the columns aligned: a, an empty field and b
// give "a,,b" and the line end.
std::string csvRecord(const std::vector<std::string>& fields) {
    std::string record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) record += ',';
        record += csvField(fields[i]);
    }
    record += "\r\n";
    return record;
}

// Writes one row per title, each followed by a row for every file holding further copies, and
// after all titles the unknown files and members. Each record has ten fields in the same order, so
// a new column has to be added to all four calls of `csvRecord`. `dat` and `audit` must be set;
// `listed` may be null, which leaves the last column empty.
std::string csvRows(const CsvSystem& system) {
    const Dat& dat = *system.dat;
    const Audit& audit = *system.audit;
    std::set<std::uint32_t> chosen;
    if (system.listed) {
        // The lists may name any entry of a title, while the rows go by title, so both are mapped
        // to it.
        for (const std::uint32_t g : system.listed->had) chosen.insert(dat.titleOf(g));
        for (const std::uint32_t g : system.listed->missing) chosen.insert(dat.titleOf(g));
    }
    // Further copies of each name, by the file that holds them, in the order of the dumps.
    std::map<std::uint32_t, std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>> copies;
    for (std::uint32_t d = 0; d < audit.dumps.size(); ++d) {
        const Dump& dump = audit.dumps[d];
        if (!dump.duplicate || !dump.rom) continue;
        auto& files = copies[dat.titleOf(dat.roms()[*dump.rom].game)];
        // Grouped by file so that a zip with three duplicate members gives one row and not three.
        const auto it = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == dump.file; });
        if (it == files.end()) files.emplace_back(dump.file, std::vector<std::uint32_t>{d});
        else it->second.push_back(d);
    }
    std::string text;
    for (std::uint32_t title = 0; title < dat.games().size(); ++title) {
        if (!dat.isTitle(title)) continue;
        const std::uint32_t entry = entryOf(dat, audit, title);
        const DatGame& game = dat.games()[entry];
        std::vector<std::uint32_t> owned;
        std::vector<std::string> missing;
        for (const std::uint32_t r : game.roms) {
            if (const auto& owner = audit.romOwner[r]) owned.push_back(*owner);
            else missing.push_back(dat.roms()[r].name);
        }
        const Tags tags = tagsOf(game.name);
        const std::string isChosen = system.listed ? (chosen.contains(title) ? "yes" : "no") : "";
        // With 0 of 3 ROMs owned the status is "missing", with 2 of 3 "incomplete". The missing
        // ROMs are named only in the incomplete case.
        const char* status = audit.complete[entry] ? "had" : owned.empty() ? "missing" : "incomplete";
        text += csvRecord({system.system, game.name, status, pathsOf(system, owned), romCount(owned.size(), game.roms.size()),
                           owned.empty() || audit.complete[entry] ? std::string() : joined(missing), tags.regions, tags.languages,
                           tags.kinds, isChosen});
        if (const auto it = copies.find(title); it != copies.end())
            for (const auto& [file, dumps] : it->second) {
                // A set, because one file may hold the same ROM twice: dumps of ROMs 4, 4 and 5 in
                // a game of six count as "2/6".
                std::set<std::uint32_t> roms;
                for (const std::uint32_t d : dumps) roms.insert(*audit.dumps[d].rom);
                text += csvRecord({system.system, game.name, "duplicate", pathsOf(system, dumps),
                                   romCount(roms.size(), game.roms.size()), {}, tags.regions, tags.languages, tags.kinds, isChosen});
            }
    }
    for (const AuditedFile& file : audit.files) {
        // A file without dumps has no entry in `places`, so its own location is shown.
        if (file.dumps.empty()) {
            text += csvRecord({system.system, {}, "unknown", file.file.location().shown(), {}, {}, {}, {}, {}, {}});
            continue;
        }
        for (const std::uint32_t d : file.dumps)
            if (!audit.dumps[d].rom)
                text += csvRecord({system.system, {}, "unknown", shown(system.places[d]), {}, {}, {}, {}, {}, {}});
    }
    return text;
}

std::string csvReportText(const std::vector<CsvSystem>& systems) {
    std::string text(kCsvHeader);
    text += "\r\n";
    for (const CsvSystem& system : systems) text += csvRows(system);
    return text;
}

// The header must be the whole first line: after it only the end of the text or a line break is
// accepted, so a longer header that merely begins the same way does not match.
bool startsAsCsvReport(std::string_view text) {
    if (!text.starts_with(kCsvHeader)) return false;
    const std::string_view rest = text.substr(kCsvHeader.size());
    return rest.empty() || rest.front() == '\r' || rest.front() == '\n';
}

namespace {

bool endsWithIgnoreCase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && equalsIgnoreCase(text.substr(text.size() - tail.size()), tail);
}

/** The file's first bytes, as many as a header line and its line end take. */
std::string firstBytes(const fs::path& file) {
    // One byte more than the header, so that `startsAsCsvReport` can see what follows it.
    std::string bytes(kCsvHeader.size() + 1, '\0');
    std::ifstream in(file, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Cut to what was really read. A file that cannot be opened gives an empty string, which does
    // not pass as a report.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

}  // namespace

// Goes by the extension, in any case, and then by content: a .csv needs the report's header line,
// a .dat or .xml a readable DAT header whose name ends in " (dir2dat)". Other extensions are
// answered without opening the file.
bool isOwnOutputFile(const fs::path& file) {
    const std::string name = file.filename().string();
    if (endsWithIgnoreCase(name, ".csv")) return startsAsCsvReport(firstBytes(file));
    if (endsWithIgnoreCase(name, ".dat") || endsWithIgnoreCase(name, ".xml")) {
        const auto header = readDatHeaderFile(file);
        return header && header->name.ends_with(" (dir2dat)");
    }
    return false;
}

Status csvReportAllowed(const fs::path& file) {
    std::error_code ec;
    // The status of the link itself and not of its target, so a symbolic link counts as existing
    // and, not being a regular file, is refused even if it points to a report.
    const fs::file_status status = fs::symlink_status(file, ec);
    if (!fs::exists(status)) return success();
    // An existing empty file is refused as well, since it lacks the header.
    if (fs::is_regular_file(status) && startsAsCsvReport(firstBytes(file))) return success();
    return Error{file.string() + " exists and is not a CSV report this tool wrote (its first line is not \"" + std::string(kCsvHeader) +
                 "\"); it was left as it is (name a new file for --report-csv)"};
}

}  // namespace sw::audit
