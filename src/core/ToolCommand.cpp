// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolCommand.h"

#include "LineReader.h"

#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace sw {

namespace fs = std::filesystem;

// Builds the command that starts an audit tool, and writes and reads the one-line status of a
// terminal wrapper. toolCommand works outward from the tool: Wine, then a terminal, is put in
// front, and the program it displaces moves into the arguments. wrappedInTerminal works on that
// result and relies on its leading "-e", so it comes after toolCommand. terminalStatusText and
// parseTerminalStatus are two ends of one format and must change together.
std::optional<fs::path> findOnPath(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string_view::npos) {
        const fs::path direct{std::string(name)};
        if (::access(direct.c_str(), X_OK) == 0) return direct;
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    // The fallback list serves only an unset PATH; one that is set but empty skips the loop and
    // finds nothing.
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        // An empty entry, as between the colons of "/usr/bin::/bin", stands for the current
        // directory.
        const fs::path candidate = fs::path(dir.empty() ? "." : std::string(dir)) / std::string(name);
        std::error_code ec;
        // Directories usually carry the execute bit too, so access alone would accept a folder of
        // that name. With the error code, a candidate that cannot be examined is passed over
        // instead of throwing.
        if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

std::vector<std::string> splitParams(std::string_view params) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (pos < params.size()) {
        const auto start = params.find_first_not_of(' ', pos);
        if (start == std::string_view::npos) break;
        const auto end = params.find(' ', start);
        // For " a  b" the first word starts at 1 and ends at 2; the second starts at 4 and has no
        // blank after it, so it takes the rest. Quotes and tabs have no special meaning and stay
        // in the words.
        words.emplace_back(params.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        pos = end == std::string_view::npos ? params.size() : end;
    }
    return words;
}

bool isWindowsProgram(const fs::path& tool) {
    // Opened only when regular: a FIFO in the tool's place would block.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(openRegularFile(tool), &std::fclose);
    char mark[2] = {};
    // The null test must come first, since fread needs an open file. A file shorter than two bytes
    // counts as not Windows.
    return in && std::fread(mark, 1, 2, in.get()) == 2 && mark[0] == 'M' && mark[1] == 'Z';
}

Result<ToolCommand> toolCommand(const fs::path& tool, std::string_view params, bool showConsole,
                                const ExecutableFinder& find) {
    return toolCommand(tool, splitParams(params), showConsole, find);
}

Result<ToolCommand> toolCommand(const fs::path& tool, std::vector<std::string> arguments, bool showConsole,
                                const ExecutableFinder& find) {
    ToolCommand command{tool, std::move(arguments)};
    if (isWindowsProgram(tool)) {
        const auto wine = find("wine");
        if (!wine)
            return Error{"Cannot start " + tool.string() +
                         ": it is a Windows program and Wine is not installed. Install Wine (the \"wine\" "
                         "package) or locate a native audit tool with Settings > Change Path."};
        command.arguments.insert(command.arguments.begin(), tool.string());
        command.program = *wine;
    }
    if (showConsole) {
        std::optional<fs::path> terminal;
        if (const char* preferred = std::getenv("TERMINAL"); preferred && *preferred) terminal = find(preferred);
        if (!terminal) terminal = find("x-terminal-emulator");
        if (!terminal) terminal = find("xterm");
        if (terminal) {
            // Both inserts go to the front, so the program goes in before "-e", and it must be
            // saved here before it is replaced below. With xterm, "wine a.exe list" becomes "xterm
            // -e wine a.exe list".
            command.arguments.insert(command.arguments.begin(), command.program.string());
            command.arguments.insert(command.arguments.begin(), "-e");
            command.program = *terminal;
            command.inTerminal = true;
        }
    }
    return command;
}

std::string terminalStatusText(const TerminalStatus& status) {
    const char* word = status.state == TerminalStatus::State::running  ? "running"
                       : status.state == TerminalStatus::State::exited ? "exit"
                                                                       : "signal";
    // The line end lets the reader tell a finished line from one still being written.
    return std::string(word) + " " + std::to_string(status.value) + "\n";
}

std::optional<TerminalStatus> parseTerminalStatus(std::string_view text) {
    if (!text.ends_with('\n')) return std::nullopt;  // a line is whole only with its end
    text.remove_suffix(1);
    const auto blank = text.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::string_view word = text.substr(0, blank), number = text.substr(blank + 1);
    TerminalStatus status;
    if (word == "running")
        status.state = TerminalStatus::State::running;
    else if (word == "exit")
        status.state = TerminalStatus::State::exited;
    else if (word == "signal")
        status.state = TerminalStatus::State::signalled;
    else
        return std::nullopt;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), status.value);
    // The number must fill the rest of the line: "exit 3" gives 3, while "exit 3 4", "exit " and
    // "exit -1" give nothing.
    if (ec != std::errc() || end != number.data() + number.size() || number.empty() || status.value < 0) return std::nullopt;
    return status;
}

ToolCommand wrappedInTerminal(ToolCommand command, const fs::path& wrapper, const fs::path& statusFile) {
    // The check for a leading "-e" also guarantees that the insert position after it exists.
    if (!command.inTerminal || command.arguments.empty() || command.arguments.front() != "-e") return command;
    command.arguments.insert(command.arguments.begin() + 1, {wrapper.string(), statusFile.string()});
    return command;
}

}  // namespace sw
