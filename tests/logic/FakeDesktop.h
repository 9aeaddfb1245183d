// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logic/Desktop.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sw::test {

/**
 * A scripted Desktop: queue the answers the next dialogs give ("next open-file answer is X,
 * next input is Y"); every message, error, dialog request and opened link is recorded. A
 * dialog with no queued answer is cancelled.
 */
class FakeDesktop : public Desktop {
public:
    std::vector<std::string> messages;
    std::vector<std::string> errors;
    std::vector<std::pair<std::string, std::string>> textRequests;  // title, prompt
    std::vector<FileRequest> openRequests, saveRequests;
    std::vector<std::string> openedUrls;
    std::deque<std::optional<std::string>> nextTexts;
    std::deque<std::optional<std::filesystem::path>> nextOpenFiles, nextSaveFiles;
    std::set<std::filesystem::path> readOnlyDirs;
    std::vector<std::filesystem::path> explored;
    /** Mount points other than "/"; volumeRoot gives the longest one that holds a directory. */
    std::vector<std::filesystem::path> volumes;
    std::filesystem::path home = "/home/collector";

    void setNextText(std::optional<std::string> text) { nextTexts.push_back(std::move(text)); }
    void setNextOpenFile(std::optional<std::filesystem::path> p) { nextOpenFiles.push_back(std::move(p)); }
    void setNextSaveFile(std::optional<std::filesystem::path> p) { nextSaveFiles.push_back(std::move(p)); }

    /** Questions asked, and the answers the next ones get (No when none is queued). */
    std::vector<std::string> questions;
    std::deque<bool> nextAnswers;
    bool ask(std::string_view question) override {
        questions.emplace_back(question);
        if (nextAnswers.empty()) return false;
        const bool answer = nextAnswers.front();
        nextAnswers.pop_front();
        return answer;
    }

    std::vector<std::string> warnings;
    void warning(std::string_view text) override { warnings.emplace_back(text); }
    void message(std::string_view text) override { messages.emplace_back(text); }
    void error(std::string_view text) override { errors.emplace_back(text); }
    std::optional<std::string> askText(std::string_view title, std::string_view prompt, std::string_view) override {
        textRequests.emplace_back(title, prompt);
        return take(nextTexts);
    }
    std::optional<std::filesystem::path> askOpenFile(const FileRequest& request) override {
        openRequests.push_back(request);
        return take(nextOpenFiles);
    }
    /** The folder choosers asked for (title, where they opened), and the folders the next ones give. */
    std::vector<std::pair<std::string, std::filesystem::path>> directoryRequests;
    std::deque<std::optional<std::filesystem::path>> nextDirectories;
    void setNextDirectory(std::optional<std::filesystem::path> p) { nextDirectories.push_back(std::move(p)); }
    std::optional<std::filesystem::path> askDirectory(std::string_view title, const std::filesystem::path& initial) override {
        directoryRequests.emplace_back(title, initial);
        return take(nextDirectories);
    }
    std::optional<std::filesystem::path> askSaveFile(const FileRequest& request) override {
        saveRequests.push_back(request);
        return take(nextSaveFiles);
    }
    /** What openUrl and exploreDirectory answer: false as on a desktop with no browser or file manager. */
    bool desktopOpens = true;
    bool openUrl(std::string_view url) override {
        openedUrls.emplace_back(url);
        return desktopOpens;
    }
    bool isReadOnlyMedium(const std::filesystem::path& dir) override { return readOnlyDirs.count(dir) > 0; }
    bool exploreDirectory(const std::filesystem::path& dir) override {
        explored.push_back(dir);
        return desktopOpens;
    }
    std::filesystem::path volumeRoot(const std::filesystem::path& dir) override {
        std::filesystem::path best = "/";
        for (const auto& v : volumes)
            if (dir.string().starts_with(v.string()) && v.string().size() > best.string().size()) best = v;
        return best;
    }
    std::filesystem::path homeDirectory() override { return home; }
    /** In the fake home, never the user's own cache. */
    std::filesystem::path cacheDirectory() override { return home / ".cache" / "shelfwarden"; }

    /** A tool run as the busy window would show it. */
    struct ToolRun {
        ToolCommand command;
        std::filesystem::path workdir;
        std::string caption;
    };
    std::vector<ToolRun> toolRuns;
    /** Run the programs for real (and wait for them); otherwise `toolOutcome` is reported at once. */
    bool executeTools = false;
    ToolOutcome toolOutcome;
    /** What the next runs report, one each, before `toolOutcome` (when tools are not executed). */
    std::deque<ToolOutcome> nextToolOutcomes;
    /** What a run does before it reports (writes the files the tool would), when set. */
    std::function<void(const ToolRun&)> whileRunning;

    void runTool(const ToolCommand& command, const std::filesystem::path& workdir, std::string_view caption,
                 std::function<void(const ToolOutcome&)> finished) override {
        toolRuns.push_back({command, workdir, std::string(caption)});
        if (whileRunning) whileRunning(toolRuns.back());
        if (executeTools) return finished(execute(command, workdir));
        if (nextToolOutcomes.empty()) return finished(toolOutcome);
        const ToolOutcome next = nextToolOutcomes.front();
        nextToolOutcomes.pop_front();
        finished(next);
    }

    /** Runs a program in a directory and waits for it; its standard output is kept, its errors go nowhere. */
    static ToolOutcome execute(const ToolCommand& command, const std::filesystem::path& workdir) {
        int errorPipe[2], outputPipe[2];
        if (::pipe2(errorPipe, O_CLOEXEC) != 0) return {false, "pipe failed", 0, false, {}};
        if (::pipe2(outputPipe, O_CLOEXEC) != 0) return {false, "pipe failed", 0, false, {}};
        // Everything the child needs is made before the fork: the window's threads may hold the
        // allocator's lock at that moment, and a child that allocates would then wait forever.
        std::vector<std::string> args{command.program.string()};
        args.insert(args.end(), command.arguments.begin(), command.arguments.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(outputPipe[1], 1);
            ::dup2(null, 2);
            int err = 0;
            if (::chdir(workdir.c_str()) == 0) ::execv(command.program.c_str(), argv.data());
            err = errno;
            (void)!::write(errorPipe[1], &err, sizeof err);
            ::_exit(127);
        }
        ::close(errorPipe[1]);
        ::close(outputPipe[1]);
        int err = 0;
        const bool failed = ::read(errorPipe[0], &err, sizeof err) == static_cast<ssize_t>(sizeof err);
        ::close(errorPipe[0]);
        std::string output;
        char buffer[4096];
        for (ssize_t n; (n = ::read(outputPipe[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
        ::close(outputPipe[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (failed) return {false, std::strerror(err), 0, false, {}};
        if (WIFSIGNALED(status)) return {true, "", 0, true, {}, output};
        return {true, "", WEXITSTATUS(status), false, {}, output};
    }

private:
    template <class T>
    static std::optional<T> take(std::deque<std::optional<T>>& queue) {
        if (queue.empty()) return std::nullopt;
        auto v = std::move(queue.front());
        queue.pop_front();
        return v;
    }
};

}  // namespace sw::test
