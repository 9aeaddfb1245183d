// SPDX-License-Identifier: GPL-3.0-or-later
#include "Totals.h"

#include "AtomicFile.h"
#include "LineReader.h"
#include "MissList.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw {

namespace fs = std::filesystem;

std::optional<fs::path> missreport(const SystemRecord& record, const fs::path& base) {
    const std::string romdir = record.romdirText();
    if (romdir.empty() || romdir == kUnset) return std::nullopt;
    // Joining with an absolute path yields that path alone, so `base` matters only for a relative
    // ROM directory.
    const fs::path dir = base / fs::path(romdir);
    return findFileIgnoreCase(dir, record.shortnameText() + "miss.txt");
}

bool isRegularReport(const fs::path& report) {
    std::error_code ec;
    // The check follows links, and an error such as a vanished file gives false instead of
    // throwing.
    return fs::is_regular_file(report, ec);
}

Result<MissTotals> collecttotals(const SystemRecords& systems, const fs::path& base, TotalsCommand command,
                                 TotalsNotice& notice) {
    MissTotals totals;
    bool warned = false;
    for (const SystemRecord& record : systems) {
        auto report = missreport(record, base);
        if (report && !isRegularReport(*report)) {
            // A FIFO would block the reading forever, a device could give anything.
            notice.warning(report->string() + " is not a regular file; it was left out");
            // Emptying the report sends the record into the branch below, so the first such record
            // can give two notices: this one and the command's warning.
            report.reset();
        }
        if (!report) {
            if (!warned) notice.warning(command == TotalsCommand::total ? kTotalWarning : kListingWarning);
            warned = true;
            continue;
        }
        auto header = readMissHeader(*report);
        // An error here or in the counts gives up the sums gathered so far; no partial total is
        // returned.
        if (!header) return header.error();
        const auto missing = missingCount(*header);
        if (!missing) return countError(*report, "missing");
        const auto known = knownCount(*header);
        if (!known) return countError(*report, "known");
        totals.missing += *missing;
        totals.known += *known;
        // The path is moved from last, because the error returns above still need it.
        totals.reports.push_back(std::move(*report));
    }
    return totals;
}

std::string totalsmessage(const MissTotals& totals) {
    return "You are missing " + std::to_string(totals.missing) + " of " + std::to_string(totals.known) + " known roms";
}

Status writelisting(const MissTotals& totals, const fs::path& out) {
    auto writer = AtomicWriter::create(out);
    if (!writer) return writer.error();
    writer->write(totalsmessage(totals) + "\r\n\r\n");
    // One 64 KiB buffer serves all reports, so their size does not affect the memory used.
    std::string chunk(1 << 16, '\0');
    for (const fs::path& report : totals.reports) {
        std::error_code ec;
        if (!fs::exists(report, ec)) continue;
        errno = 0;
        // Not blocking at the open, and only a regular file: a FIFO put in the report's place
        // since the sums were taken must not hang the listing.
        const int fd = ::open(report.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return openError(report);
        struct stat st {};
        // The check is made on the open descriptor, not the path, so what is tested is the very
        // file that is read afterwards.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return Error{"cannot read " + report.string() + ": not a regular file"};
        }
        // From here the stream owns the descriptor and fclose closes it on every way out. Only
        // when fdopen fails does it still have to be closed by hand.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(::fdopen(fd, "rb"), &std::fclose);
        if (!in) {
            ::close(fd);
            return openError(report);
        }
        std::size_t got;
        while ((got = std::fread(chunk.data(), 1, chunk.size(), in.get())) > 0) writer->write({chunk.data(), got});
        // fread returns 0 both at the end and on an error; without this test a report cut short
        // would pass as complete.
        if (std::ferror(in.get())) return openError(report, "cannot read");
        writer->write("\r\n\r\n");
    }
    // The error returns above leave before this call, so only a listing with all its parts written
    // gets committed.
    return writer->commit();
}

}  // namespace sw
