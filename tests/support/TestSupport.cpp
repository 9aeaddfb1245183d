// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sw::test {

namespace fs = std::filesystem;

// Supplies throwaway directories, whole-file reading and writing, and a way to run a program and
// collect its results. A new TempDir draws random names until create_directory reports that it
// made one, so two tests never share a directory. runProgram sends the child's output to files in
// such a directory and reads them back once the child has ended.
TempDir::TempDir() {
    std::random_device rd;
    for (;;) {
        m_path = fs::temp_directory_path() / ("shelfwarden-test-" + std::to_string(rd()));
        if (fs::create_directory(m_path)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have made the directory read-only, which would block removing its entries. Errors
    // go to ec, as a destructor must not throw.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

void writeBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one check covers opening and
    // writing.
    if (!out) throw std::runtime_error("cannot write test file " + file.string());
}

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read test file " + file.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

fs::path dataFile(std::string_view relative) { return fs::path(SW_TEST_DATA) / std::string(relative); }


CliResult runProgram(const fs::path& program, const std::vector<std::string>& args, const fs::path& cwd,
                     const Environment& env) {
    // Files need no reader while the child runs, so large output cannot block it as a full pipe
    // would.
    TempDir capture;
    const fs::path outFile = capture / "out", errFile = capture / "err";
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        // A relative program path is resolved after this change of directory.
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
        std::string name = program.string();
        // execv takes pointers to non-const characters, so the arguments are copied.
        std::vector<std::string> copy = args;
        std::vector<char*> argv{name.data()};
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    CliResult run;
    // A child ended by a signal has no exit status and gives -1.
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    run.out = readBytes(outFile);
    run.err = readBytes(errFile);
    return run;
}

CliResult runCli(const std::vector<std::string>& args, const fs::path& cwd) { return runProgram(SW_CLI, args, cwd); }

}  // namespace sw::test
