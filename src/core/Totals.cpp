#include "Totals.h"

#include "AtomicFile.h"
#include "LineReader.h"
#include "MissList.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace sw {

namespace fs = std::filesystem;

std::optional<fs::path> missreport(const SystemRecord& record, const fs::path& base) {
    const std::string romdir = record.romdirText();
    if (romdir.empty() || romdir == kUnset) return std::nullopt;
    const fs::path dir = base / fs::path(romdir);
    auto found = findFileIgnoreCase(dir, record.shortnameText() + "miss.txt");
    std::error_code ec;
    if (!found || fs::is_directory(*found, ec)) return std::nullopt;
    return found;
}

Result<MissTotals> collecttotals(const SystemRecords& systems, const fs::path& base, TotalsCommand command,
                                 TotalsNotice& notice) {
    MissTotals totals;
    bool warned = false;
    for (const SystemRecord& record : systems) {
        auto report = missreport(record, base);
        if (!report) {
            if (!warned) notice.warning(command == TotalsCommand::total ? kTotalWarning : kListingWarning);
            warned = true;
            continue;
        }
        auto header = readMissHeader(*report);
        if (!header) return header.error();
        const auto missing = missingCount(*header);
        if (!missing) return countError(*report, "missing");
        const auto known = knownCount(*header);
        if (!known) return countError(*report, "known");
        totals.missing += *missing;
        totals.known += *known;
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
    std::string chunk(1 << 16, '\0');
    for (const fs::path& report : totals.reports) {
        std::error_code ec;
        if (!fs::exists(report, ec)) continue;
        errno = 0;
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(report.c_str(), "rb"), &std::fclose);
        if (!in) return openError(report);
        std::size_t got;
        while ((got = std::fread(chunk.data(), 1, chunk.size(), in.get())) > 0) writer->write({chunk.data(), got});
        if (std::ferror(in.get())) return openError(report, "cannot read");
        writer->write("\r\n\r\n");
    }
    return writer->commit();
}

}  // namespace sw
