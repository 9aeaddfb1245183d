#include "FtpExport.h"

#include "AtomicFile.h"
#include "LineReader.h"
#include "MissList.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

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

bool hasParentPart(std::string_view dir) {
    std::size_t pos = 0;
    while (pos <= dir.size()) {
        const std::size_t end = std::min(dir.find_first_of("/\\", pos), dir.size());
        if (dir.substr(pos, end - pos) == "..") return true;
        pos = end + 1;
    }
    return false;
}

Status checkOptions(const DownloadListOptions& options) {
    const std::pair<std::string_view, std::string_view> fields[] = {{"server directory", options.romsdir},
                                                                    {"local directory", options.localdir},
                                                                    {"extension", options.ext},
                                                                    {"SEP character", options.sep}};
    for (const auto& [what, value] : fields)
        if (hasControlCharacter(value)) return Error{"the " + std::string(what) + " holds a control character"};
    for (const auto& [what, value] : {fields[0], fields[1]})
        if (hasParentPart(value)) return Error{"the " + std::string(what) + " holds a \"..\" part"};
    if (!options.ext.empty() && !isPlainFileName(options.ext)) return Error{"the extension holds a \"/\" or \"\\\""};
    if (options.sep.find_first_of("/\\") != std::string::npos) return Error{"the SEP character holds a \"/\" or \"\\\""};
    return success();
}

}  // namespace

std::optional<FtpClient> ftpclient(std::string_view name) {
    if (name == "bpftp") return FtpClient::bpftp;
    if (name == "leapftp") return FtpClient::leapftp;
    return std::nullopt;
}

Result<DownloadListSummary> writedownloadlist(const fs::path& exportfile, const DownloadListOptions& options,
                                              const CategoryTable* categories, const fs::path& out,
                                              const Progress& progress) {
    const bool leap = options.client == FtpClient::leapftp;
    if (auto ok = checkOptions(options); !ok) return ok.error();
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
        ticks.step();
        replacechar(line, ' ', options.sep);
        // An empty line stands for an empty name: the entry is the directory, ".", the extension.
        std::optional<std::string> file = line.empty() ? std::optional<std::string>(std::string()) : std::nullopt;
        if (!line.empty() && isPlainFileName(line)) file = fileNameOf(line);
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
        buffer.append(options.romsdir).append(*folder).append(*file).append(".").append(options.ext);
        if (leap) buffer.append(1, kSoh).append("0").append(1, kSoh).append(options.localdir).append(*file).append(".").append(options.ext);
        buffer.append("\r\n");
        ++summary.written;
        if (buffer.size() >= kFlushAt) {
            writer->write(buffer);
            buffer.clear();
        }
    }
    if (reader->failed()) return openError(exportfile, "cannot read");
    writer->write(buffer);
    if (auto done = writer->commit(); !done) return done.error();
    ticks.finish();
    return summary;
}

Error categoriesNotLoaded(const fs::path& out, const Error& loading) {
    // O_EXCL: a file, a link or anything else already there is left exactly as it is.
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        if (::close(fd) == 0) return loading;
    } else if (errno == EEXIST) {
        return loading;
    }
    return Error{loading.message + "\n" + openError(out, "cannot create").message};
}

}  // namespace sw
