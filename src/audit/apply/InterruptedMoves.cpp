// SPDX-License-Identifier: GPL-3.0-or-later
#include "InterruptedMoves.h"

namespace sw::audit {

// Takes the records one by one, reads the two ends of each and goes by what exists at them now.
// The comparison comes before the removal, so a source goes only once its copy has proved equal.
// The record goes last: a run killed before that leaves it to be read again.
FinishedMoves finishInterruptedMoves(Collection& collection, const std::vector<Location>& records, const std::filesystem::path& home) {
    FinishedMoves finished;
    for (const Location& record : records) {
        const auto ends = collection.readMoveRecord(record);
        if (!ends) {
            finished.notes.push_back(record.shown() + ": the record of an unfinished move cannot be read; it is left as it is");
            continue;
        }
        auto [from, to] = *ends;
        from.shownWhole = from.root != home;
        to.shownWhole = to.root != home;
        if (collection.taken(from) && collection.taken(to)) {
            if (const Status same = collection.compare(from, to); !same) {
                // The record still goes after this note, so the same pair is not told again from
                // it.
                finished.notes.push_back(from.shown() + " and " + to.shown() +
                                         ": a move between them was cut short and they differ; both stay as they are");
            } else if (const Status removed = collection.remove(from); !removed) {
                finished.notes.push_back(from.shown() + ": a move to " + to.shown() +
                                         " was cut short and the copy holds the same bytes, but it cannot be removed: " +
                                         removed.error().message);
                // Keeps the record, since both ends still exist and the removal can be tried again
                // from it.
                continue;
            } else {
                finished.log.push_back(LogEntry{LogEntry::Kind::moved, from.shown(), to.shown(), {}});
            }
        }
        (void)collection.remove(record);
    }
    return finished;
}

}  // namespace sw::audit
