// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "apply/InterruptedSettles.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace sw::audit {

/**
 * The Log as a journal while files move: each move is appended the moment it is made, so a
 * run that cannot write its reports afterwards (a full disk) still leaves a record of every
 * file it moved. The file is opened at the first line; a run that then writes its Log in
 * full replaces it, and one that writes no Log takes the lines back (discard).
 *
 * Beside it, under a hidden name (waitingFile), the originals whose content went to new
 * places and that wait for those to be durable before they are settled (awaitSettle): kept
 * until the run ends (endWaiting), so that after a kill or a stop the next run settles them,
 * and only them (finishInterruptedSettles). The scan never lists it, nor a clean moves it.
 */
class MoveJournal {
public:
    explicit MoveJournal(std::filesystem::path log);
    ~MoveJournal();
    MoveJournal(const MoveJournal&) = delete;
    MoveJournal& operator=(const MoveJournal&) = delete;

    /** Appends the line; false, with error() telling why, when it could not be written. */
    bool append(std::string_view line);
    /** The Log as it was before the first line: truncated back, or removed if it was new. */
    void discard();
    const std::string& error() const { return m_error; }
    const std::filesystem::path& path() const { return m_log; }

    /** The hidden file beside the Log `log` that names the originals waiting to be settled. */
    static std::filesystem::path waitingFile(const std::filesystem::path& log);
    /** Appends the record of an original waiting to be settled; false (and error()) when it could not be written. */
    bool awaitSettle(const WaitingOriginal& original);
    /** The run settled everything it began: the record of waiting originals goes. */
    void endWaiting();

private:
    std::filesystem::path m_log;
    int m_fd = -1;
    bool m_opened = false;
    /** The Log's size before the journal wrote to it; nothing when there was no Log. */
    std::optional<off_t> m_oldSize;
    std::string m_error;
    int m_waitingFd = -1;
};

}  // namespace sw::audit
