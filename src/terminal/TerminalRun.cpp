// SPDX-License-Identifier: GPL-3.0-or-later
// shelfwarden-terminal-run STATUSFILE PROGRAM [ARGS...]: runs a tool inside a terminal window for
// the desktop program and leaves its exit status in STATUSFILE, which the program waits for (a
// terminal passes no child's status back). The tool runs on a pseudo-terminal whose output this
// wrapper copies to the terminal, so the last line the tool showed (its summary) can be left
// beside the status for the window's status bar. SIGTERM (the window's Cancel) is passed on to
// the tool. After a failure the terminal stays open until the user presses Enter, so what the
// tool said can be read; after a stop the user asked for it closes.
#include "core/ToolCommand.h"
#include "core/ToolProgress.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

/** How much of the tool's output is kept to find its last line. */
constexpr std::size_t kKeptOutputBytes = 64 * 1024;

volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_stopAsked = 0;
volatile sig_atomic_t g_resized = 0;

void onTerminate(int) {
    g_stopAsked = 1;
    if (g_child > 0) ::kill(static_cast<pid_t>(g_child), SIGTERM);
}

void onResize(int) { g_resized = 1; }

/** Written beside and renamed over, so the reader never sees half a file. */
bool writeWhole(const fs::path& file, const std::string& text) {
    const fs::path temporary = file.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(temporary, file, ec);
    return !ec;
}

bool writeStatus(const fs::path& file, const sw::TerminalStatus& status) {
    return writeWhole(file, sw::terminalStatusText(status));
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

/** The progress pipe the window made, open for writing; -1 when there is none. */
int openProgressPipe(const fs::path& statusFile) {
    const fs::path pipe = sw::terminalProgressPipe(statusFile);
    struct stat info {};
    if (::lstat(pipe.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)) return -1;
    // Non-blocking, so a window that is gone cannot hold the open; blocking again for the tool.
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

/** Runs in the child: the progress pipe under its number, then the tool. */
[[noreturn]] void execTool(char** argv, int progress) {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGWINCH, SIG_DFL);
    if (progress >= 0) {
        ::fcntl(progress, F_SETFD, 0);
        ::setenv(sw::kProgressFdVariable, std::to_string(progress).c_str(), 1);
    }
    ::execvp(argv[0], argv);
    std::fprintf(stderr, "%s: cannot be started: %s\n", argv[0], std::strerror(errno));
    ::_exit(127);
}

/**
 * Copies the pseudo-terminal's output to ours and our input to it until the tool has ended;
 * keeps the output's end in `kept`.
 */
void relay(int master, pid_t child, std::string& kept, int& raw) {
    bool input = true;
    char buffer[8192];
    for (;;) {
        if (g_resized) {
            g_resized = 0;
            winsize size {};
            if (::ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0) ::ioctl(master, TIOCSWINSZ, &size);
        }
        pollfd fds[2] = {{master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        const int ready = ::poll(fds, input ? 2 : 1, 200);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                writeAll(STDOUT_FILENO, buffer, static_cast<std::size_t>(n));
                kept.append(buffer, static_cast<std::size_t>(n));
                if (kept.size() > kKeptOutputBytes) kept.erase(0, kept.size() - kKeptOutputBytes);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;  // EIO: every holder of the pseudo-terminal's other side is gone
        }
        if (input && ready > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n > 0)
                writeAll(master, buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                input = false;
        }
        // The tool ended while something it started keeps the pseudo-terminal open: stop here.
        if (ready == 0) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                raw = status;
                return;
            }
        }
    }
    while (::waitpid(child, &raw, 0) < 0 && errno == EINTR) {
    }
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
    struct sigaction stop {};
    stop.sa_handler = onTerminate;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTERM, &stop, nullptr);
    struct sigaction resize {};
    resize.sa_handler = onResize;
    sigemptyset(&resize.sa_mask);
    ::sigaction(SIGWINCH, &resize, nullptr);

    const int progress = openProgressPipe(statusFile);
    termios saved {};
    const bool onTerminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    winsize size {};
    const bool sized = ::ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0;

    int master = -1;
    pid_t child = ::forkpty(&master, nullptr, onTerminal ? &saved : nullptr, sized ? &size : nullptr);
    if (child < 0) child = ::fork();  // no pseudo-terminal to be had: the tool writes to ours
    if (child == 0) execTool(argv + 2, progress);
    g_child = child;
    if (progress >= 0) ::close(progress);  // the tool's end closes the stream
    // A stop asked for before the tool existed reaches it now.
    if (g_stopAsked && child > 0) ::kill(child, SIGTERM);

    int raw = 0;
    std::string kept;
    if (child < 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[2], std::strerror(errno));
        raw = 127 << 8;
    } else if (master >= 0) {
        // Keys go to the tool as they are typed; the terminal's own settings come back after.
        if (onTerminal) {
            termios direct = saved;
            ::cfmakeraw(&direct);
            ::tcsetattr(STDIN_FILENO, TCSANOW, &direct);
        }
        relay(master, child, kept, raw);
        if (onTerminal) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        ::close(master);
    } else {
        while (::waitpid(child, &raw, 0) < 0 && errno == EINTR) {
        }
    }
    const sw::TerminalStatus status =
        WIFSIGNALED(raw) ? sw::TerminalStatus{sw::TerminalStatus::State::signalled, WTERMSIG(raw)}
                         : sw::TerminalStatus{sw::TerminalStatus::State::exited, WEXITSTATUS(raw)};
    // The summary first: the window reads it once the status says the tool has ended.
    writeWhole(sw::terminalSummaryFile(statusFile), sw::lastShownLine(kept));
    writeStatus(statusFile, status);
    if (status.value != 0 && !g_stopAsked) {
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
