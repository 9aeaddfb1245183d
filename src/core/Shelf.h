// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SettingsFile.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sw {

/** One DAT file a system's tool reads, with what its header says. */
struct ShelfDatFile {
    std::filesystem::path path;
    std::string name;
    std::string version;
    /** Why the header could not be read, naming the file; empty when it was. */
    std::string problem;
};

/** The DATs a system's tool reads, as far as the shelf can tell. */
struct ShelfDat {
    enum class Kind {
        /** No tool located: nothing reads a DAT. */
        noTool,
        /** The tool is one of ours and finds none of its DATs. */
        none,
        /** A tool that is not ours (a Windows program): it keeps its own database. */
        foreign,
        /** The files in `files`, in the order the tool takes them. */
        found,
    };
    Kind kind = Kind::noTool;
    std::vector<ShelfDatFile> files;
};

/** Where a system stands, from its settings record and its Miss list's first line. */
struct ShelfRow {
    enum class State {
        /** No ROM folder set. */
        noFolder,
        /** The folder is set, but no Miss list lies where the tool writes it. */
        neverRun,
        /** The Miss list's counts were read. */
        run,
        /** Something in the way: `problem` says what. */
        broken,
    };

    int position = 0;
    int record = 0;
    std::string displayname;
    std::string shortname;
    /** The located tool; empty while it is unset. */
    std::filesystem::path toolpath;
    /** The tool file is not where the settings say. */
    bool toolMissing = false;
    /** The ROM folder as set (a relative one taken from the base); empty while it is unset. */
    std::filesystem::path romdir;
    /** Where its reports are read: the ROM folder, or the home folder for a read-only medium. */
    std::filesystem::path reportdir;
    /** The Miss list read; empty when there is none. */
    std::filesystem::path missfile;
    ShelfDat dat;
    /** The lines of SHORTBetter.txt beside the Miss list: groups whose better version is not owned; nothing without the file. */
    std::optional<std::int64_t> better;

    State state = State::noFolder;
    std::int64_t known = 0;
    std::int64_t missing = 0;
    /** The Miss list's modification time: the end of the last run. */
    std::optional<std::chrono::system_clock::time_point> lastrun;
    /** The reason for State::broken, in words for the row. */
    std::string problem;

    std::int64_t had() const { return known - missing; }
};

/** Every system in selector order, and the sums over those run. */
struct ShelfTable {
    std::vector<ShelfRow> rows;
    std::int64_t had = 0;
    std::int64_t known = 0;
    int runCount = 0;
};

/** What the shelf asks of the world beyond the records: the caller's answers. */
struct ShelfSources {
    /** A relative ROM folder is taken from here (the folder the program started in). */
    std::filesystem::path base;
    /** Where a tool's reports go for a folder on a read-only medium. */
    std::filesystem::path home;
    std::function<bool(const std::filesystem::path&)> isReadOnlyMedium;
    /** The DATs the record's located tool will read. */
    std::function<ShelfDat(const SystemRecord&)> datsOf;
};

/**
 * The shelf of every system, in selector order. Only file times, directory entries and each
 * Miss list's first line are read; nothing is written. A report that cannot be used (not a
 * regular file, not a Miss list, counts that cannot be read or do not add up) and a folder that
 * cannot be read each make their row broken with their own words, and the other rows go on.
 */
ShelfTable computeShelf(const SystemRecords& systems, const ShelfSources& sources);

/** "Name (version)" for each DAT, joined by "; "; "no DAT", "DAT unknown", or empty without a tool. */
std::string shelfDatText(const ShelfDat& dat);

/** The share of known ROMs had, in tenths of a percent rounded down (so 100.0 only when complete); nothing when none are known. */
std::optional<int> shelfPermille(std::int64_t had, std::int64_t known);

/** "57.3 %" from shelfPermille; empty when nothing is known. */
std::string shelfPercentText(std::int64_t had, std::int64_t known);

/** The row's state in words: "never run", "no ROM folder", the problem, or empty for a run. */
std::string shelfStateText(const ShelfRow& row);

/** ISO 8601 local time with its offset, "2026-03-01T14:05:09+01:00". */
std::string isoTime(std::chrono::system_clock::time_point time);

/** A row as text, the same in every presentation; empty cells where nothing applies. */
struct ShelfCells {
    std::string shortname, had, known, percent, dat, lastrun;
    /** The number of "better version" lines; empty without the file. */
    std::string better;
    /** "never run", "no ROM folder", a problem; for the totals "N of 19 systems run". */
    std::string state;
};

ShelfCells shelfCells(const ShelfRow& row);
/** The totals row: the sums over the systems run. */
ShelfCells shelfTotalCells(const ShelfTable& table);

/** The folders and files whose change may change the shelf: each report folder and Miss list. */
std::vector<std::filesystem::path> shelfWatchPaths(const ShelfTable& table);

}  // namespace sw
