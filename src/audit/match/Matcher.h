// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "digest/DumpDigest.h"
#include "digest/HashCache.h"
#include "model/Audit.h"

#include "dat/Dat.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sw::audit {

struct MatchOptions {
    /** The headers the system's dumps may carry: such dumps also match without theirs. */
    std::vector<HeaderKind> headers;
    /** Nintendo 64 dumps in .v64 or .n64 byte order also match in big-endian order. */
    bool n64ByteOrder = false;
    /** SHA-1 of every dump for the scan log, and SHA-256 where the DAT gives one, every zip member inflated to get them. */
    bool deep = false;
    /** Replaces blanks in the names a file is expected to carry, for recognising named files. */
    std::string separator;
    /** The tool's own folders ("NESRen"...): their files keep their ROMs before any other copy. */
    std::vector<std::string> ownFolders;
    /** Digests of files and members kept from earlier runs, and kept for later ones; none when null. */
    HashCache* cache = nullptr;
    /** The run rebuilds archives of several games or with extras: no note that they stay as they are. */
    bool rebuildsArchives = false;
    /** Set when the run is to stop: no further file is read, and the audit is left unfinished. */
    const std::atomic<bool>* stop = nullptr;
};

/** One DAT to match against, with the options of its system (headers, byte orders, separator...). */
struct MatchTarget {
    const dat::Dat* dat = nullptr;
    MatchOptions options;
};

/** Called after each file with the bytes of the files done so far. */
using MatchProgress = std::function<void(std::size_t filesDone, std::uint64_t bytesDone)>;

/**
 * Matches every file of the listing against the DAT and gives each ROM one dump. A file or
 * zip member is a ROM's dump only when every hash the DAT gives for the ROM agrees: size and
 * CRC32, and SHA-1 when given, else MD5 when given, and SHA-256 when given where a deep scan
 * reads it or where the DAT has ROMs of that size and CRC32 that only their SHA-256s tell
 * apart (it is then read for the dumps of that size); a member is inflated for that, each
 * archive read once from front to back, data that several entries name inflated once. A
 * dump may also match without the header its system's dumps carry, in big-endian order (N64),
 * or with the header bytes a headered DAT gives in front. A dump already named as its ROM's
 * game keeps that ROM; the others take the first ROM still free, else become duplicates of
 * the first one.
 */
Audit matchCollection(const dat::Dat& dat, const std::vector<CollectionFile>& files,
                      const MatchOptions& options, const MatchProgress& progress = {});

/**
 * Matches every file against each target's DAT as matchCollection would against that DAT alone,
 * but reads each file (each archive member) at most once: the digest request of a file or member
 * is the union of what each target needs of it, and the one digest is then matched against each
 * DAT. Gives one Audit per target, in the targets' order, each equal to what matchCollection
 * gives for that target, but for `inflations`: the first audit counts every zip member the one
 * read inflated and the others none, so that the counts add up to the members inflated.
 * Progress and stop as matchCollection (the stop and cache of the first target's options are
 * used). Every target names its DAT; no target gives no audit and reads nothing.
 */
std::vector<Audit> matchCollections(std::span<const MatchTarget> targets, const std::vector<CollectionFile>& files,
                                    const MatchProgress& progress = {});

/**
 * What to hash of a dump of `size` bytes, decided from the size alone before it is read: the
 * forms of it (as it is, without a header, in big-endian order) that some ROM of the DAT has
 * the size of, so a copier header (which has no signature) is tried on any dump 512 bytes longer
 * than some ROM. The other forms get nothing
 * beyond the whole dump's size and CRC32, which could match nothing anyway; `deep` keeps the
 * whole dump's SHA-1 for the scan log.
 */
DigestRequest digestRequestFor(const dat::Dat& dat, const MatchOptions& options, std::uint64_t size);

}  // namespace sw::audit
