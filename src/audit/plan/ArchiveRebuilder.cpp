/*
 * Splits one audited archive into a zip per complete game, then shrinks or removes the source if
 * it is a zip. The path runs from the audit's dump indexes, through the games found to be whole,
 * to a list of member sources that the zip writer copies from. That list runs parallel to the
 * file's dumps, so a dump's position finds its bytes. Nothing here updates the audit: it goes on
 * describing the archive as it was before the rebuild, so each result travels back in the outcome.
 */
#include "ArchiveRebuilder.h"

#include "archive/StreamedArchive.h"
#include "plan/SafeName.h"
#include "archive/ZipArchive.h"
#include "archive/ZipWriter.h"

#include <map>

namespace sw::audit {

using namespace sw::dat;

namespace fs = std::filesystem;

// The DAT and the audit are held by reference and must outlive this object.
ArchiveRebuilder::ArchiveRebuilder(const Dat& dat, const Audit& audit, fs::path workdir, std::string separator,
                                   TargetOf targetOf)
    : m_dat(dat), m_audit(audit), m_workdir(std::move(workdir)), m_separator(std::move(separator)), m_targetOf(std::move(targetOf)) {}

// Folders in the ROM's name are dropped before the name is checked. Empty when safeFileName()
// gives no name, which completeGames() rules out before rebuild() dereferences the result.
std::optional<std::string> ArchiveRebuilder::memberName(const DatRom& rom) const {
    return safeFileName(withSeparator(lastComponent(rom.name), m_separator));
}

// Unknown dumps and duplicates join no group, so they end up among what stays. The map makes games
// come out in ascending index order. A game with no target is passed over silently, while a
// refused one leaves a log entry, which later makes the file count as handled.
std::vector<ArchiveRebuilder::GameParts> ArchiveRebuilder::completeGames(std::uint32_t file, Outcome& outcome) const {
    const AuditedFile& f = m_audit.files[file];
    std::map<std::uint32_t, std::vector<std::uint32_t>> byGame;
    for (std::uint32_t d : f.dumps) {
        const Dump& dump = m_audit.dumps[d];
        if (dump.rom && !dump.duplicate) byGame[m_dat.roms()[*dump.rom].game].push_back(d);
    }
    std::vector<GameParts> games;
    for (const auto& [game, dumps] : byGame) {
        const DatGame& g = m_dat.games()[game];
        // Ownership decides, not mere presence: if a game's two ROMs are owned by dumps in files 3
        // and 7, neither file can give the game out.
        const bool whole = std::all_of(g.roms.begin(), g.roms.end(), [&](std::uint32_t r) {
            return m_audit.romOwner[r] && m_audit.dumps[*m_audit.romOwner[r]].file == file;
        });
        if (!whole) {
            outcome.notes.push_back(f.file.rel.generic_string() + ": " + g.name +
                                    " stays in it: some of its ROMs are in other files or missing");
            continue;
        }
        const auto target = m_targetOf(game);
        if (!target) continue;
        if (!target->refused.empty()) {
            outcome.log.push_back(LogEntry{LogEntry::Kind::unsafe, f.file.rel.generic_string(), {}, target->refused});
            continue;
        }
        const bool named = std::all_of(dumps.begin(), dumps.end(), [&](std::uint32_t d) {
            return memberName(m_dat.roms()[*m_audit.dumps[d].rom]).has_value();
        });
        if (!named) {
            outcome.log.push_back(LogEntry{LogEntry::Kind::unsafe, f.file.rel.generic_string(), {},
                                           "a ROM name of " + g.name + " cannot be a member name"});
            continue;
        }
        games.push_back(GameParts{game, dumps});
    }
    return games;
}

bool ArchiveRebuilder::alreadyRight(std::uint32_t file, const std::vector<GameParts>& games) const {
    const AuditedFile& f = m_audit.files[file];
    // Equal counts mean that every dump belongs to the one game and so has a ROM, which makes the
    // dereference below valid. With three dumps of which the game has two, the answer is false and
    // the archive is rebuilt.
    if (games.size() != 1 || games.front().dumps.size() != f.dumps.size()) return false;
    return std::all_of(f.dumps.begin(), f.dumps.end(), [&](std::uint32_t d) {
        const Dump& dump = m_audit.dumps[d];
        return dump.member == memberName(m_dat.roms()[*dump.rom]);
    });
}

ArchiveRebuilder::Outcome ArchiveRebuilder::rebuild(std::uint32_t file) const {
    const AuditedFile& f = m_audit.files[file];
    Outcome outcome;
    const bool zip = isZipName(f.file.rel);
    if (!f.problem.empty() || f.dumps.empty() || (!zip && !isOtherArchiveName(f.file.rel))) return outcome;
    const std::vector<GameParts> games = completeGames(file, outcome);
    // Notes about incomplete games matter only if something happens to the archive, so they are
    // dropped when nothing was refused either. A refusal still marks the file as handled.
    if (games.empty() || alreadyRight(file, games)) {
        // A plain rename does it, or nothing can come out: the file is handled as any other.
        if (games.empty() && outcome.log.empty()) outcome.notes.clear();
        outcome.handled = !outcome.log.empty();
        return outcome;
    }
    outcome.handled = true;
    const fs::path path = m_workdir / f.file.rel;
    const std::string from = f.file.rel.generic_string();

    // Where each member's bytes come from, in the archive's order, which is the dumps' order.
    std::vector<RebuildMember> sources;
    // A zip member is only a reference to the path and index, so the old zip must stay in place
    // until the new ones are written. Other archives are unpacked into memory in full. A failed
    // read leaves no sources, and since there is at least one dump, the count check below reports
    // it.
    if (zip) {
        auto members = readZipDirectory(path);
        if (members) {
            for (const ZipMember& m : *members) sources.push_back(RebuildMember{m.name, m.size, m.crc, path, m.index, {}});
        }
    } else {
        const Status read = readArchive(path, ArchiveSink{
            [&](const std::string& name, std::uint64_t size) { sources.push_back(RebuildMember{name, size, 0, {}, 0, {}}); },
            [&](std::span<const std::uint8_t> bytes) { sources.back().bytes.append(bytes.begin(), bytes.end()); },
            {}});
        if (!read) sources.clear();
    }
    // Names must agree position by position, as later lookups rely on it. The audited size and
    // CRC32 then replace those just read; streamed members had a CRC of 0 until here.
    bool aligned = sources.size() == f.dumps.size();
    for (std::size_t k = 0; aligned && k < sources.size(); ++k) {
        const Dump& dump = m_audit.dumps[f.dumps[k]];
        aligned = sources[k].name == dump.member;
        sources[k].size = dump.size;
        sources[k].crc = dump.crc;
    }
    if (!aligned) {
        outcome.log.push_back(LogEntry{LogEntry::Kind::failed, from, {}, "the archive changed while the tool was reading it"});
        return outcome;
    }

    // Set only after a new zip was written, so members of a game that failed or clashed stay in
    // the old archive.
    std::vector<bool> gone(sources.size(), false);
    std::size_t written = 0;
    for (const GameParts& parts : games) {
        // Asked a second time and dereferenced unchecked: the callback must give the same answer
        // for a game as it gave completeGames().
        const Target target = *m_targetOf(parts.game);
        std::vector<RebuildMember> members;
        for (std::uint32_t d : parts.dumps) {
            const auto k = static_cast<std::size_t>(std::find(f.dumps.begin(), f.dumps.end(), d) - f.dumps.begin());
            // Copied, not moved, because the sources are needed again for what is kept.
            RebuildMember m = sources[k];
            m.name = *memberName(m_dat.roms()[*m_audit.dumps[d].rom]);
            members.push_back(std::move(m));
        }
        LogEntry entry{LogEntry::Kind::moved, from, target.rel.generic_string(), {}};
        if (target.rel == f.file.rel) {
            // The archive already has the game's name: it is rewritten in place when the game
            // is all it holds, else it stays, as its other files have nowhere to go.
            if (!zip || parts.dumps.size() != f.dumps.size()) {
                outcome.notes.push_back(from + ": has its game's name but holds other files too; stays as it is");
                continue;
            }
            const Status rewritten = ZipWriter::rewrite(path, std::move(members));
            if (!rewritten) outcome.log.push_back(LogEntry{LogEntry::Kind::failed, from, from, rewritten.error().message});
            else outcome.log.push_back(std::move(entry));
            // No other game can be waiting: this one has all the dumps, and no dump is in two
            // groups.
            return outcome;
        }
        const auto made = ZipWriter::writeNew(m_workdir / target.rel, std::move(members));
        if (!made) {
            entry.kind = LogEntry::Kind::failed;
            entry.reason = made.error().message;
        } else if (*made == RebuildOutcome::clash) {
            entry.kind = LogEntry::Kind::clash;
        } else {
            ++written;
            for (std::uint32_t d : parts.dumps)
                gone[static_cast<std::size_t>(std::find(f.dumps.begin(), f.dumps.end(), d) - f.dumps.begin())] = true;
        }
        outcome.log.push_back(std::move(entry));
    }

    // Of five members, with a game of two written, a game of one that clashed and two unknown
    // files, three are kept.
    std::vector<RebuildMember> kept;
    for (std::size_t k = 0; k < sources.size(); ++k)
        if (!gone[k]) kept.push_back(sources[k]);
    if (!zip) {
        if (written > 0)
            outcome.notes.push_back(from + ": stays as it is; its games were written out as zip archives");
        return outcome;
    }
    // With no new zip written, the old one must be neither removed nor rewritten.
    if (written == 0) return outcome;
    if (kept.empty()) {
        std::error_code ec;
        fs::remove(path, ec);
        // Only a note, since the games are already in their new zips and the log entries for them
        // still hold.
        if (ec) outcome.notes.push_back(from + ": everything in it was written out, but it cannot be removed: " + ec.message());
        return outcome;
    }
    // Passed without a move because the names are listed afterwards. If this fails, the games
    // written out exist both in their new zips and in the old one.
    const Status rewritten = ZipWriter::rewrite(path, kept);
    if (!rewritten) {
        outcome.notes.push_back(from + ": stays whole (" + rewritten.error().message + ")");
        return outcome;
    }
    std::string names;
    for (const RebuildMember& m : kept) names += (names.empty() ? "" : ", ") + m.name;
    outcome.notes.push_back(from + ": keeps " + std::to_string(kept.size()) + " file(s) that are no whole game of the DAT: " + names);
    return outcome;
}

}  // namespace sw::audit
