// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sw::test {

/** A fresh directory under the system's temporary directory, removed with everything in it. */
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / std::string(name); }

private:
    std::filesystem::path m_path;
};

void writeBytes(const std::filesystem::path& file, std::string_view bytes);
std::string readBytes(const std::filesystem::path& file);
/** A file of tests/data. */
std::filesystem::path dataFile(std::string_view relative);

/** Result of running a program: exit status and both output streams. */
struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

/** Environment variables set for a program run, as name and value. */
using Environment = std::vector<std::pair<std::string, std::string>>;

/**
 * Runs a program with the arguments (no shell involved), in `cwd` when given, with `env` added
 * to its environment, and captures both output streams.
 */
CliResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::filesystem::path& cwd = {}, const Environment& env = {});

/** Runs shelfwarden-cli with the arguments, in `cwd` when given. */
CliResult runCli(const std::vector<std::string>& args, const std::filesystem::path& cwd = {});

}  // namespace sw::test
