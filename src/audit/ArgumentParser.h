// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "select/OneGameOneRom.h"

#include "core/Result.h"
#include "core/ToolRequest.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw::audit {

/** What one run is asked to do: the front end's request, and the program's own flags. */
struct AuditOptions {
    /** The parameter words: the verb with its options, as the front end composes them. */
    ToolRequest request;
    bool dryRun = false;
    bool help = false;
    bool version = false;
    /** --system SHORT, in place of the system the program name gives. */
    std::string system;
    /** --dat FILE, in place of the DAT file looked up for the system. */
    std::filesystem::path dat;
    /** --make-demo DIR: make a demo folder for the desktop program instead of auditing. */
    std::filesystem::path makeDemo;
    /** --import-dat FILE...: install DAT files for their systems instead of auditing. */
    std::vector<std::filesystem::path> importDats;
    /** --no-cache: read every file in full, without the digest cache. */
    bool noCache = false;
    /** --clear-cache: empty the digest cache (before the run, when a verb is given). */
    bool clearCache = false;
    /** --clear-cache without a verb: nothing else to do. */
    bool clearCacheOnly = false;
    /** --torrentzip: also rewrite as TorrentZip files the zips that are right but are not ones. */
    bool torrentzip = false;
    /** --fixdat FILE: also write a DAT of the games still missing. */
    std::filesystem::path fixdat;
    /** --report-csv FILE: also write the CSV report (list, rename, add, copy-set); its name ends in ".csv". */
    std::filesystem::path reportCsv;
    /** The verb "add": the known dumps of `addFolders` brought into the systems of the shelf `shelf` (--shelf DIR). */
    bool add = false;
    std::filesystem::path shelf;
    std::vector<std::filesystem::path> addFolders;
    /** add --zip: every game brought in as a zip, loose dumps too. */
    bool zipAll = false;
    /** add --move: each download removed once all of it is in the collections, read back. */
    bool moveIn = false;
    /** add --link: loose dumps linked in (hard link, else clone, else copy) rather than copied. */
    bool linkIn = false;
    /** --1g1r, --prefer-regions, --prefer-languages, --exclude, --regions, --languages: how the lists count games. */
    ListRules lists;
    /** The verb "copy-set DIR": the chosen version of every group had written into `setDir`. */
    bool copySet = false;
    std::filesystem::path setDir;
    /** copy-set --unzip: every game loose. (--zip and --link are zipAll and linkIn.) */
    bool unzipAll = false;
    /** The verb "dir2dat FILE": a DAT of the ROM folder written to `dirDat`, named `dirDatName` (--name NAME) or after the folder. */
    bool dir2dat = false;
    std::filesystem::path dirDat;
    std::string dirDatName;
    /** The verb "patch": the IPS, BPS and UPS patches (files, or zips of one patch each) applied to dumps of the collection. */
    bool patch = false;
    std::vector<std::filesystem::path> patches;
    /** The verb "clean": the files no DAT knows go to `cleanTo` (--to DIR). */
    bool clean = false;
    std::filesystem::path cleanTo;
};

/**
 * Reads the arguments after the program name. Each argument that is not a flag is split at
 * blanks, so both the front end's word list ("rename", "SEP_", "changes-", "dirs") and one
 * quoted parameter string ("rename SEP_ changes- dirs") are understood; the words are read as
 * a tool request. An error names the word that is wrong.
 */
Result<AuditOptions> parseArguments(const std::vector<std::string>& args);

/** The usage text for --help and for a wrong argument. */
std::string usageText(std::string_view program);

}  // namespace sw::audit
