// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Categories.h"
#include "FileNames.h"
#include "Progress.h"
#include "Result.h"

#include <filesystem>
#include <optional>
#include <span>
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
    /** The SEP character (one UTF-8 character) that replaces blanks in names on the server; empty for none. */
    std::string sep;
};

/** What an export wrote. */
struct DownloadListSummary {
    std::size_t written = 0;
    /**
     * Names left out because they are not plain file names (isPlainFileName), or because
     * their category folder would lead outside the server directory: a control character
     * would start a line or a field of its own (a queue file's separator is SOH, and a client
     * reading a line with a lone CR sees two), and "..", "/" or "\" would reach outside the
     * server's or the local download directory.
     */
    std::vector<std::string> leftout;
};

/** The names a download list is written from, and where they came from. */
struct ExportSource {
    /** One name a line of the list written, in order; an empty name is an entry too. */
    std::vector<std::string> names;
    /** The short name of their system, for the category section; empty when not known. */
    std::string shortname;
    /** True when the names are a Miss list's entries, false for a plain list of names. */
    bool misslist = false;
};

/**
 * Reads a list to export: a Miss list (first line " You are missing ...") gives the lines from
 * its third on, any other file every line, the first included. The short name is misssystem
 * of the first line. An error names the file when it cannot be read.
 */
Result<ExportSource> readexportsource(const std::filesystem::path& list);

/**
 * Whether writedownloadlist takes the options: none holds a control character, neither
 * directory a ".." part, and the extension and SEP character are plain file names.
 */
Status checkDownloadListOptions(const DownloadListOptions& options);

/**
 * Writes a download list for `client`, one CR LF line per name, in order. With
 * `categories` (the category layout) each name goes into the subdirectory categoryof gives for
 * it after the SEP replacement and with "." appended; without, or when no slot matches, it goes
 * into `romsdir` itself. The name in the paths is its file name (fileNameOf), the one the audit
 * tool gives the file.
 *
 * Names that are not plain file names are left out and listed in the summary. Options holding
 * a control character, directories with a ".." part and an extension or SEP character that is
 * not a plain file name are refused. The output is replaced only when the whole list was
 * written; an error names the file it is about.
 */
Result<DownloadListSummary> writedownloadlist(std::span<const std::string> names, const DownloadListOptions& options,
                                              const CategoryTable* categories, const std::filesystem::path& out,
                                              const Progress& progress = {});

/**
 * What an export leaves when the category layout was chosen and its table could not be
 * loaded (`loading` says why): the output file is created empty when nothing is there yet,
 * but an existing file is never truncated or replaced, since it may be the very list being
 * exported. Gives the error to report: the loading message, followed by the output's own
 * error when it could not be created.
 */
Error categoriesNotLoaded(const std::filesystem::path& out, const Error& loading);

}  // namespace sw
