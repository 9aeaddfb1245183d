// SPDX-License-Identifier: GPL-3.0-or-later
// shelfwarden-terminal-run STATUSFILE PROGRAM [ARGS...]: runs a tool inside a terminal window for
// the desktop program and leaves its exit status in STATUSFILE, which the program waits for (a
// terminal passes no child's status back). After a failure the terminal stays open until the
// user presses Enter, so what the tool said can be read.
#include "core/ToolCommand.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

/** Written beside and renamed over, so the reader never sees half a line. */
bool writeStatus(const fs::path& file, const sw::TerminalStatus& status) {
    const fs::path temporary = file.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << sw::terminalStatusText(status);
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(temporary, file, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: shelfwarden-terminal-run STATUSFILE PROGRAM [ARGS...]\n");
        return 2;
    }
    const fs::path statusFile = argv[1];
    writeStatus(statusFile, {sw::TerminalStatus::State::running, static_cast<long>(::getpid())});
    // Ctrl+C in the terminal is the tool's to answer; this wrapper stays to report how it ended.
    std::signal(SIGINT, SIG_IGN);
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGINT, SIG_DFL);
        ::execvp(argv[2], argv + 2);
        std::fprintf(stderr, "%s: cannot be started: %s\n", argv[2], std::strerror(errno));
        ::_exit(127);
    }
    int raw = 0;
    if (child < 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[2], std::strerror(errno));
        raw = 127 << 8;
    } else {
        while (::waitpid(child, &raw, 0) < 0 && errno == EINTR) {
        }
    }
    const sw::TerminalStatus status =
        WIFSIGNALED(raw) ? sw::TerminalStatus{sw::TerminalStatus::State::signalled, WTERMSIG(raw)}
                         : sw::TerminalStatus{sw::TerminalStatus::State::exited, WEXITSTATUS(raw)};
    writeStatus(statusFile, status);
    if (status.value != 0) {
        const std::string name = fs::path(argv[2]).filename().string();
        std::printf("\n%s %s %ld. Press Enter to close this window.\n", name.c_str(),
                    status.state == sw::TerminalStatus::State::signalled ? "was ended by signal" : "ended with status",
                    status.value);
        std::fflush(stdout);
        for (int c; (c = std::getchar()) != EOF && c != '\n';) {
        }
    }
    return status.state == sw::TerminalStatus::State::signalled ? 128 + static_cast<int>(status.value)
                                                                 : static_cast<int>(status.value);
}
