// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

/** A program and its arguments, started directly (never through a shell). */
struct ToolCommand {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    /** Runs inside a terminal window, which shows the tool's output to the user. */
    bool inTerminal = false;
    /** The caller reads all of the standard output (a plan, step by step), not only its last lines. */
    bool wholeOutput = false;
};

/** Finds an executable by name on the search path; nothing when there is none. */
using ExecutableFinder = std::function<std::optional<std::filesystem::path>(std::string_view name)>;

/** Looks a program up in the directories of $PATH. */
std::optional<std::filesystem::path> findOnPath(std::string_view name);

/** The parameter string split at blanks, empty words dropped. */
std::vector<std::string> splitParams(std::string_view params);

/** True when the file starts with "MZ", the mark of a Windows program. */
bool isWindowsProgram(const std::filesystem::path& tool);

/**
 * How to start an audit tool with its parameter string: directly, through Wine when it is a
 * Windows program, and inside a terminal window when the console is to be shown ($TERMINAL,
 * else x-terminal-emulator, else xterm; without any, it runs with no window). A Windows tool
 * without Wine is an error that names the tool and says what to install.
 */
Result<ToolCommand> toolCommand(const std::filesystem::path& tool, std::string_view params, bool showConsole,
                                const ExecutableFinder& find = findOnPath);

/**
 * The same with whole arguments, each passed as it is: a folder with blanks in its name stays
 * one argument.
 */
Result<ToolCommand> toolCommand(const std::filesystem::path& tool, std::vector<std::string> arguments, bool showConsole,
                                const ExecutableFinder& find = findOnPath);

/**
 * What the terminal wrapper leaves in its status file: "running PID" while the tool runs, then
 * "exit N" or "signal N". A terminal passes no child's status back (some return at once), so the
 * window waits for this file instead.
 */
struct TerminalStatus {
    enum class State { running, exited, signalled };
    State state = State::running;
    /** The wrapper's process id while running, else the exit status or the signal's number. */
    long value = 0;

    bool operator==(const TerminalStatus&) const = default;
};

std::string terminalStatusText(const TerminalStatus& status);
/** The status a file's text gives; nothing for any other text (a file being written, garbage). */
std::optional<TerminalStatus> parseTerminalStatus(std::string_view text);

/**
 * Beside the status file: the last line the tool showed in the terminal (its summary), which
 * the wrapper writes before the tool's end status.
 */
std::filesystem::path terminalSummaryFile(const std::filesystem::path& statusFile);
/**
 * Beside the status file: a named pipe the window may make for the tool's progress stream; the
 * wrapper hands it to the tool as the descriptor kProgressFdVariable names.
 */
std::filesystem::path terminalProgressPipe(const std::filesystem::path& statusFile);
/**
 * The last line a terminal shows of this output: lines end at LF, a CR returns to the line's
 * start (what follows overwrites it, as a progress line does), escape sequences and other
 * control characters show nothing, and blank lines do not count. Empty when nothing shows.
 */
std::string lastShownLine(std::string_view output);

/**
 * A command that runs in a terminal ("TERMINAL -e PROGRAM ARGS...") with the wrapper in
 * between: "TERMINAL -e WRAPPER STATUSFILE PROGRAM ARGS...". Others come back as they are.
 */
ToolCommand wrappedInTerminal(ToolCommand command, const std::filesystem::path& wrapper,
                              const std::filesystem::path& statusFile);

}  // namespace sw
