#pragma once

#include "Categories.h"
#include "Curator.h"
#include "Progress.h"
#include "Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/** The two FTP clients a download list is written for. */
enum class FtpClient { bpftp, leapftp };

/** The client of a name, "bpftp" or "leapftp" exactly; nothing for any other. */
std::optional<FtpClient> ftpclient(std::string_view name);

/** What the export dialog holds. The directories carry their own trailing separators. */
struct DownloadListOptions {
    FtpClient client = FtpClient::bpftp;
    std::string ext = "zip";
    std::string romsdir = "/";
    std::string localdir = "c:\\";
    /** The SEP character that replaces blanks in names on the server; 0 for none. */
    char sep = 0;
};

/** What an export wrote. */
struct DownloadListSummary {
    std::size_t written = 0;
    /**
     * Names left out because they hold a control character, which in a queue file would start
     * a field of its own: the queue file's separator is one (SOH), and a client reading a line
     * with CR in it may see two.
     */
    std::vector<std::string> leftout;
};

/**
 * Writes a download list for `client` from the names in `exportfile`: a Miss list's two header
 * lines are skipped, every other line is one name, and each becomes one CR LF line. With
 * `categories` (the category layout) each name goes into the subdirectory categoryof gives for
 * it after the SEP replacement and with "." appended; without, or when no slot matches, it goes
 * into `romsdir` itself.
 *
 * For "leapftp", a name (or its category directory) holding a control character is left out
 * and listed in the summary. Options holding one are refused. The output is replaced only when
 * the whole list was written; an error names the file it is about.
 */
Result<DownloadListSummary> writedownloadlist(const std::filesystem::path& exportfile, const DownloadListOptions& options,
                                              const CategoryTable* categories, const std::filesystem::path& out,
                                              const Progress& progress = {});

/**
 * The export command as the dialog runs it, on `exportfile` of the state. With the category
 * layout, the section of `exportshort` is loaded first (loadcategories); when that fails the
 * output file is created empty and the loading message is the error. `client` is "bpftp" or
 * "leapftp"; `sep` counts only when `usesep` is set.
 */
Result<DownloadListSummary> writedownloadlist(curator& state, std::string_view ext, std::string_view romsdir,
                                              std::string_view localdir, bool dirs, bool usesep, char sep,
                                              const std::filesystem::path& out, const Progress& progress,
                                              std::string_view client);

/** True when the text holds a byte below 32 or DEL. */
bool hasControlCharacter(std::string_view text);

}  // namespace sw
