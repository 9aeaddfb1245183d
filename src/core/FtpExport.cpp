#include "FtpExport.h"

#include "AtomicFile.h"
#include "LineReader.h"
#include "MissList.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace sw {

namespace fs = std::filesystem;

namespace {

constexpr char kSoh = '\x01';
constexpr std::size_t kFlushAt = 1 << 18;

/** Number of lines in a file, the last one counted without its line end; 0 when unreadable. */
std::size_t countLines(const fs::path& file) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!in) return 0;
    std::vector<char> buf(1 << 16);
    std::size_t lines = 0, got;
    char last = '\n';
    while ((got = std::fread(buf.data(), 1, buf.size(), in.get())) > 0) {
        lines += static_cast<std::size_t>(std::count(buf.data(), buf.data() + got, '\n'));
        last = buf[got - 1];
    }
    return lines + (last != '\n' ? 1 : 0);
}

Status checkOption(std::string_view what, std::string_view value) {
    if (hasControlCharacter(value)) return Error{"the " + std::string(what) + " holds a control character"};
    return success();
}

}  // namespace

std::optional<FtpClient> ftpclient(std::string_view name) {
    if (name == "bpftp") return FtpClient::bpftp;
    if (name == "leapftp") return FtpClient::leapftp;
    return std::nullopt;
}

bool hasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

Result<DownloadListSummary> writedownloadlist(const fs::path& exportfile, const DownloadListOptions& options,
                                              const CategoryTable* categories, const fs::path& out,
                                              const Progress& progress) {
    const bool leap = options.client == FtpClient::leapftp;
    if (leap) {
        for (const auto& [what, value] : {std::pair<std::string_view, std::string_view>{"server directory", options.romsdir},
                                          {"local directory", options.localdir},
                                          {"extension", options.ext},
                                          {"SEP character", std::string_view(&options.sep, options.sep ? 1 : 0)}}) {
            if (auto ok = checkOption(what, value); !ok) return ok.error();
        }
    }
    auto header = readMissHeader(exportfile);
    if (!header) return header.error();
    const bool misslist = ismisslist(*header);
    auto reader = LineReader::open(exportfile);
    if (!reader) return reader.error();
    auto writer = AtomicWriter::create(out);
    if (!writer) return writer.error();

    std::size_t total = 0;
    if (misslist) {
        const auto count = missingCount(*header);
        total = count && *count > 0 ? static_cast<std::size_t>(*count) : 0;
    } else {
        total = countLines(exportfile);
    }
    ProgressThrottle ticks(progress, total);

    std::optional<CategoryMatcher> matcher;
    if (categories) matcher.emplace(*categories);

    DownloadListSummary summary;
    std::string line, buffer;
    buffer.reserve(kFlushAt + 4096);
    if (misslist) {
        reader->next(line);
        reader->next(line);
    }
    while (reader->next(line)) {
        if (options.sep != 0) replacechar(line, ' ', options.sep);
        line += '.';
        const std::string_view dir = matcher ? matcher->categoryof(line) : kNoCategory;
        const std::string_view d = dir == kNoCategory ? std::string_view() : dir;
        if (leap && (hasControlCharacter(line) || hasControlCharacter(d))) {
            line.pop_back();
            summary.leftout.push_back(line);
            ticks.step();
            continue;
        }
        if (leap) buffer.append("1").append(1, kSoh);
        buffer.append(options.romsdir).append(d).append(line).append(options.ext);
        if (leap) buffer.append(1, kSoh).append("0").append(1, kSoh).append(options.localdir).append(line).append(options.ext);
        buffer.append("\r\n");
        ++summary.written;
        if (buffer.size() >= kFlushAt) {
            writer->write(buffer);
            buffer.clear();
        }
        ticks.step();
    }
    if (reader->failed()) return openError(exportfile, "cannot read");
    writer->write(buffer);
    if (auto done = writer->commit(); !done) return done.error();
    ticks.finish();
    return summary;
}

Result<DownloadListSummary> writedownloadlist(curator& state, std::string_view ext, std::string_view romsdir,
                                              std::string_view localdir, bool dirs, bool usesep, char sep,
                                              const fs::path& out, const Progress& progress, std::string_view client) {
    const auto which = ftpclient(client);
    if (!which) return Error{"unknown FTP client \"" + std::string(client) + "\" (bpftp or leapftp)"};
    DownloadListOptions options;
    options.client = *which;
    options.ext = ext;
    options.romsdir = romsdir;
    options.localdir = localdir;
    options.sep = usesep ? sep : 0;
    if (dirs) {
        if (auto loaded = loadcategories(state, sectionname(state.exportshort)); !loaded) {
            if (auto empty = writeFileAtomic(out, ""); !empty) return empty.error();
            return loaded.error();
        }
    }
    return writedownloadlist(state.exportfile, options, dirs ? &state.categories : nullptr, out, progress);
}

}  // namespace sw
