// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"
#include "SettingsFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/** Which command collects the sums; it decides the warning's text. */
enum class TotalsCommand { total, listing };

inline constexpr std::string_view kTotalWarning =
    "Since you haven't set all ROM directories and/or haven't installed all davixxx.exe files, the total number "
    "of known ROMs and the total number of missings ROMs will be reflected only by directories you have set.";
inline constexpr std::string_view kListingWarning =
    "Since you haven't set all ROM directories and/or haven't installed all davixxx.exe files, the total number "
    "of known ROMs and the listing of missings ROMs will be reflected only by directories you have set.";

/** How the totals tell the user something; the core itself shows nothing. */
class TotalsNotice {
public:
    virtual ~TotalsNotice() = default;
    virtual void warning(std::string_view text) = 0;
};

/** The sums over the systems whose Miss report exists, and those reports in record order. */
struct MissTotals {
    // Wider than a count so that no set of reports can overflow the sum.
    std::int64_t missing = 0;
    std::int64_t known = 0;
    std::vector<std::filesystem::path> reports;
};

/**
 * The Miss report of a record: "<short name>miss.txt" in its ROM directory, whatever the case
 * of the name. A relative ROM directory is taken from `base`. Nothing when the directory was
 * never set ("unset" or empty) or holds no such name. What is found may be something other
 * than a regular file (a folder, a FIFO...); collecttotals leaves those out.
 */
std::optional<std::filesystem::path> missreport(const SystemRecord& record, const std::filesystem::path& base);

/** True when the report is a regular file (or a link to one): the only kind read as a report. */
bool isRegularReport(const std::filesystem::path& report);

/**
 * Adds up the missing and known counts of every record's Miss report, in record order. The
 * command's warning goes to `notice` once, at the first record without a report. A report
 * that is not a regular file is never opened (a FIFO would block forever): `notice` says it
 * was left out, and the record counts as one without a report. A report
 * whose counts cannot be read ends the collection with an error naming it.
 */
Result<MissTotals> collecttotals(const SystemRecords& systems, const std::filesystem::path& base, TotalsCommand command,
                                 TotalsNotice& notice);

/** "You are missing N of M known roms". */
std::string totalsmessage(const MissTotals& totals);

/**
 * Writes the combined listing: "You are missing N of M known roms", an empty line, then each
 * report of `totals` byte for byte followed by two line ends (CR LF). A report that has gone
 * since the sums were taken is left out; one that cannot be read (or is no longer a regular
 * file) fails the whole write, and
 * the output file is then left as it was.
 */
Status writelisting(const MissTotals& totals, const std::filesystem::path& out);

}  // namespace sw
