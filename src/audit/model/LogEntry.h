// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace sw::audit {

/**
 * What became of one file a rename or move handled: moved (a file renamed, or an archive
 * written from another: `from` -> `to`), left as it was, an original archive removed or
 * rewritten once what left it was written out, a file copied for a second game that shares its
 * bytes, or left in place for a clash, a failure or a refused name.
 */
struct LogEntry {
    enum class Kind { moved, unchanged, clash, failed, unsafe, removed, rewritten, copied };
    Kind kind = Kind::moved;
    std::string from;
    std::string to;
    /** Why a move failed or a name was refused. */
    std::string reason;

    friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

/** True for the entries of a step that changed the collection: the journal's lines. */
inline bool changesCollection(const LogEntry& entry) {
    return entry.kind == LogEntry::Kind::moved || entry.kind == LogEntry::Kind::removed ||
           entry.kind == LogEntry::Kind::rewritten || entry.kind == LogEntry::Kind::copied;
}

/** True for the entries of files left in place for a clash, a failure or a refused name. */
inline bool stayedInPlace(const LogEntry& entry) { return !changesCollection(entry) && entry.kind != LogEntry::Kind::unchanged; }

}  // namespace sw::audit
