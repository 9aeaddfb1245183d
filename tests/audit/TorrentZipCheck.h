// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sw::audit::test {

/**
 * Checks a whole zip file against the TorrentZip rules, read from the bytes alone: local
 * entries one after another from the first byte, each followed by its data and agreeing with
 * its central entry; members sorted by their names' Unicode values, ASCII letters lower-cased
 * (ties by the names), each name read from code page 437, or from UTF-8 under bit 11; method 8 with every member's data
 * exactly what raw deflate at level 9 (window 15, memory level 8) makes of the inflated
 * bytes, whose CRC32 and size the entries give; time 23:32:00, date 1996-12-24; version
 * made by 0; version needed 20, or 45 with zip64 fields; flags 2, with 0x800 exactly for
 * names code page 437 cannot spell (stored in UTF-8); no data descriptor, no extra field but zip64's and only where a value does
 * not fit, no entry comment; zip64 end records only where the end record cannot hold a
 * value; the comment "TORRENTZIPPED-" and the central directory's CRC32 in upper-case hex.
 * Gives one line per rule broken; none for a TorrentZip file.
 */
std::vector<std::string> torrentZipProblems(std::string_view zip);

/**
 * A zip whose archive comment is 22 bytes long, given the TorrentZip mark of its central
 * directory in their place: a zip that carries a valid mark whatever its members are.
 */
std::string withTorrentZipMark(std::string zip);

/**
 * A one-member TorrentZip file as the tool wrote it while it stored every non-ASCII name in
 * UTF-8: `zip`, whose member is named `placeholder` (ASCII, as long in bytes as `utf8Name`),
 * with that member renamed to `utf8Name` under flags 0x802 and its mark made again.
 */
std::string withUtf8FlaggedName(std::string zip, std::string_view placeholder, std::string_view utf8Name);

}  // namespace sw::audit::test
