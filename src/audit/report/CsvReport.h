// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Audit.h"
#include "model/Location.h"
#include "model/Plan.h"
#include "model/Selection.h"

#include "core/Result.h"
#include "dat/Dat.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sw::audit {

/**
 * The first line of every CSV report, without its line end. It is also how the tool knows a
 * file as its own report: one that begins with it may be replaced, and is never taken for a dump.
 */
inline constexpr std::string_view kCsvHeader = "system,game,status,path,roms,missing_roms,regions,languages,kinds,chosen";

/** Where a dump is, as the report names it: its file, and its member when the file is an archive. */
struct DumpPlace {
    Location file;
    std::string member;
};

/** Each dump's place as the audit found it, in the order of `audit.dumps`. */
std::vector<DumpPlace> dumpPlaces(const Audit& audit);

/**
 * The places once the plan's steps marked in `done` (by index in the plan) are carried out: a
 * file moved takes its members along, a zip written from members gives them their new names
 * there, a member written out as a loose file becomes that file, a zip rewritten in place
 * renames its members. A member lent to a second game stays where it is, with its own game.
 */
void placeAfterPlan(std::vector<DumpPlace>& places, const Plan& plan, const std::vector<bool>& done);

/** What the report says of one system: its DAT, its audit with each dump's place, and the one-game-one-ROM choice. */
struct CsvSystem {
    std::string system;
    const dat::Dat* dat = nullptr;
    const Audit* audit = nullptr;
    /** As many as `audit->dumps`; each dump's file where it is otherwise. */
    std::vector<DumpPlace> places;
    /** With --1g1r: the games the lists name; the column `chosen` is empty without. */
    const ListedGames* listed = nullptr;
};

/** One field as RFC 4180 writes it: quoted when it holds a comma, a quote, CR or LF, its quotes doubled. */
std::string csvField(std::string_view text);

/** The fields as one record, CR LF included. */
std::string csvRecord(const std::vector<std::string>& fields);

/**
 * The rows of one system, without the header: one per game of the DAT (a name given by several
 * entries counts once, by its complete entry or else the one with most ROMs owned) in DAT
 * order, each followed by one `duplicate` row per further file holding copies of its ROMs;
 * then one `unknown` row per file or archive member no DAT knows, in path order.
 */
std::string csvRows(const CsvSystem& system);

/** The whole report: the header, then each system's rows. */
std::string csvReportText(const std::vector<CsvSystem>& systems);

/** True when `text` begins with the header line (followed by a line end, or nothing). */
bool startsAsCsvReport(std::string_view text);

/**
 * True for a file the tool wrote and never takes for a dump or an unknown file: a name ending
 * in ".csv" whose first line is the header, or a name ending in ".dat" or ".xml" that is a DAT
 * whose header's name ends with " (dir2dat)". Only such names are opened, so a scan of many
 * files reads none of their other files for this.
 */
bool isOwnOutputFile(const std::filesystem::path& file);

/**
 * Success when the report may be written to `file`: nothing is there, or a CSV report this
 * tool wrote. Otherwise an error naming the file; it is left as it is.
 */
Status csvReportAllowed(const std::filesystem::path& file);

}  // namespace sw::audit
