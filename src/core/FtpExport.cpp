// SPDX-License-Identifier: GPL-3.0-or-later
#include "FtpExport.h"

#include "AtomicFile.h"
#include "LineReader.h"
#include "MissList.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace sw {

namespace fs = std::filesystem;

namespace {

// Turns a list of names into a download queue for one of two FTP clients. readexportsource reads
// the names and drops the header lines of a Miss list; writedownloadlist checks the options, maps
// each name to a file and a category folder, and writes the entries through an AtomicWriter that
// is committed at the end. A name that cannot be mapped goes into the summary, so it does not fail
// the whole export. categoriesNotLoaded takes the place of the export when there is no category
// table to work with.
constexpr char kSoh = '\x01';
constexpr std::size_t kFlushAt = 1 << 18;

// Parts are cut at both separators, since the local directory may use "\". "a/../b" gives "a",
// ".." and "b" and is caught; "a..b" is a single part and passes.
bool hasParentPart(std::string_view dir) {
    std::size_t pos = 0;
    while (pos <= dir.size()) {
        const std::size_t end = std::min(dir.find_first_of("/\\", pos), dir.size());
        if (dir.substr(pos, end - pos) == "..") return true;
        pos = end + 1;
    }
    return false;
}

}  // namespace

Status checkDownloadListOptions(const DownloadListOptions& options) {
    const std::pair<std::string_view, std::string_view> fields[] = {{"server directory", options.romsdir},
                                                                    {"local directory", options.localdir},
                                                                    {"extension", options.ext},
                                                                    {"SEP character", options.sep}};
    for (const auto& [what, value] : fields)
        if (hasControlCharacter(value)) return Error{"the " + std::string(what) + " holds a control character"};
    for (const auto& [what, value] : {fields[0], fields[1]})
        if (hasParentPart(value)) return Error{"the " + std::string(what) + " holds a \"..\" part"};
    // An empty extension has to be let through here because isPlainFileName refuses empty text;
    // entries then end in ".".
    if (!options.ext.empty() && !isPlainFileName(options.ext)) return Error{"the extension holds a \"/\" or \"\\\""};
    if (options.sep.find_first_of("/\\") != std::string::npos) return Error{"the SEP character holds a \"/\" or \"\\\""};
    return success();
}

std::optional<FtpClient> ftpclient(std::string_view name) {
    if (name == "bpftp") return FtpClient::bpftp;
    if (name == "leapftp") return FtpClient::leapftp;
    return std::nullopt;
}

Result<ExportSource> readexportsource(const fs::path& list) {
    auto header = readMissHeader(list);
    if (!header) return header.error();
    auto lines = readLines(list, kMaxListLine);
    if (!lines) return lines.error();
    ExportSource source;
    source.shortname = misssystem(*header);
    source.misslist = ismisslist(*header);
    if (source.misslist) {
        // A file holding just the header line has one line to drop, not two, so the count is
        // capped by the size; names then comes out empty.
        const auto headerLines = static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, lines->size()));
        lines->erase(lines->begin(), lines->begin() + headerLines);
    }
    source.names = std::move(*lines);
    return source;
}

Result<DownloadListSummary> writedownloadlist(std::span<const std::string> names, const DownloadListOptions& options,
                                              const CategoryTable* categories, const fs::path& out,
                                              const Progress& progress) {
    const bool leap = options.client == FtpClient::leapftp;
    // Checked before the writer exists, so refused options leave the output alone.
    if (auto ok = checkDownloadListOptions(options); !ok) return ok.error();
    auto writer = AtomicWriter::create(out);
    if (!writer) return writer.error();
    ProgressThrottle ticks(progress, names.size());

    std::optional<CategoryMatcher> matcher;
    if (categories) matcher.emplace(*categories);

    DownloadListSummary summary;
    std::string line, buffer;
    // The room past the flush mark usually lets the entry that crosses it fit without growing the
    // buffer.
    buffer.reserve(kFlushAt + 4096);
    for (const std::string& name : names) {
        ticks.step();
        line = name;
        replacechar(line, ' ', options.sep);
        // An empty line stands for an empty name: the entry is the directory, ".", the extension.
        std::optional<std::string> file = line.empty() ? std::optional<std::string>(std::string()) : std::nullopt;
        if (!line.empty() && isPlainFileName(line)) file = fileNameOf(line);
        // The category lookup wants the name with its dot. The file name was mapped before this,
        // and the left-out branch takes the dot off again.
        line += '.';
        std::optional<std::string> folder = std::string();
        if (matcher) {
            const std::string_view dir = matcher->categoryof(line);
            if (dir != kNoCategory) folder = folderNameOf(dir);
        }
        if (!file || !folder) {
            line.pop_back();
            summary.leftout.push_back(line);
            continue;
        }
        if (leap) buffer.append("1").append(1, kSoh);
        // With romsdir "/", folder "Maze/", SEP "_" and ext "zip", "Red Door" gives
        // "/Maze/Red_Door.zip". The local path of the leapftp form leaves the category folder out.
        buffer.append(options.romsdir).append(*folder).append(*file).append(".").append(options.ext);
        if (leap) buffer.append(1, kSoh).append("0").append(1, kSoh).append(options.localdir).append(*file).append(".").append(options.ext);
        buffer.append("\r\n");
        ++summary.written;
        if (buffer.size() >= kFlushAt) {
            writer->write(buffer);
            buffer.clear();
        }
    }
    writer->write(buffer);
    if (auto done = writer->commit(); !done) return done.error();
    ticks.finish();
    return summary;
}

Error categoriesNotLoaded(const fs::path& out, const Error& loading) {
    // O_EXCL: a file, a link or anything else already there is left exactly as it is.
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        // A failed close falls through to the error at the end, with errno set by it.
        if (::close(fd) == 0) return loading;
    } else if (errno == EEXIST) {
        return loading;
    }
    return Error{loading.message + "\n" + openError(out, "cannot create").message};
}

}  // namespace sw
