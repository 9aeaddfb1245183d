#pragma once

#include "dat/Dat.h"
#include "plan/Matcher.h"
#include "report/ReportWriter.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sw::audit {

/**
 * Rebuilds the archives of a rename so that each known game ends up as its own zip holding
 * exactly its ROMs under the DAT's names. A game comes out of an archive when all its ROMs are
 * in that archive; what else the archive holds (unknown files, duplicates, games with ROMs
 * elsewhere) stays in it under the old name. A zip that gave everything away is removed; one
 * that kept something is rewritten with what it kept. A 7z or RAR archive is never changed:
 * its games are written out as zips beside the rest and the archive stays, with a note.
 *
 * Every step keeps each member readable somewhere: the new zip is in place and checked before
 * its members leave the old archive.
 */
class ArchiveRebuilder {
public:
    /** Where a game's zip goes (relative to the working folder), or why it cannot go anywhere. */
    struct Target {
        std::filesystem::path rel;
        std::string refused;
    };
    using TargetOf = std::function<std::optional<Target>(std::uint32_t game)>;

    ArchiveRebuilder(const dat::Dat& dat, const Audit& audit, std::filesystem::path workdir, std::string separator,
                     TargetOf targetOf);

    /**
     * What to do with one archive of the collection: nothing (`handled` false) when a plain
     * rename of the file gives the result, else the log entries of the rebuild and notes
     * about what stayed and why.
     */
    struct Outcome {
        bool handled = false;
        std::vector<LogEntry> log;
        std::vector<std::string> notes;
    };
    Outcome rebuild(std::uint32_t file) const;

    /** The name a ROM carries in its game's zip. */
    std::optional<std::string> memberName(const dat::DatRom& rom) const;

private:
    struct GameParts {
        std::uint32_t game;
        std::vector<std::uint32_t> dumps;
    };
    std::vector<GameParts> completeGames(std::uint32_t file, Outcome& outcome) const;
    bool alreadyRight(std::uint32_t file, const std::vector<GameParts>& games) const;

    const dat::Dat& m_dat;
    const Audit& m_audit;
    std::filesystem::path m_workdir;
    std::string m_separator;
    TargetOf m_targetOf;
};

}  // namespace sw::audit
