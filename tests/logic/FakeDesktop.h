#pragma once

#include "Desktop.h"

#include <deque>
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
    std::optional<std::filesystem::path> askSaveFile(const FileRequest& request) override {
        saveRequests.push_back(request);
        return take(nextSaveFiles);
    }
    void openUrl(std::string_view url) override { openedUrls.emplace_back(url); }
    bool isReadOnlyMedium(const std::filesystem::path& dir) override { return readOnlyDirs.count(dir) > 0; }
    void exploreDirectory(const std::filesystem::path& dir) override { explored.push_back(dir); }
    std::filesystem::path volumeRoot(const std::filesystem::path& dir) override {
        std::filesystem::path best = "/";
        for (const auto& v : volumes)
            if (dir.string().starts_with(v.string()) && v.string().size() > best.string().size()) best = v;
        return best;
    }
    std::filesystem::path homeDirectory() override { return home; }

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
