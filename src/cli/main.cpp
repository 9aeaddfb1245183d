// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliSupport.h"
#include "Command.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <iostream>

namespace sw::cli {

namespace {
constexpr const char* kProgram = "shelfwarden-cli";

std::vector<const Command*>& table() {
    static std::vector<const Command*> t;
    return t;
}

void printUsage(std::ostream& os) {
    os << "Usage: shelfwarden-cli COMMAND [ARGS...]\n"
          "       shelfwarden-cli COMMAND --help\n"
          "       shelfwarden-cli help [COMMAND]\n"
          "       shelfwarden-cli --help | --version\n\n"
          "Commands:\n";
    for (const Command* c : commands()) os << "  " << c->name << std::string(12 - std::min<std::size_t>(c->name.size(), 11), ' ') << c->summary << '\n';
    os << "\n"
          "  --help, -h  list the commands, or with a command print its usage\n"
          "  --version   print the program's name and version\n\n"
          "Exit status: 0 done; 1 a file or standard output could not be written (for copy:\n"
          "a copy failed); 2 bad arguments, an unknown command or input that cannot be read.\n";
}

const Command* findCommand(std::string_view name) {
    for (const Command* c : commands())
        if (c->name == name) return c;
    return nullptr;
}

/** A one-line error with the pointer to the general help; status 2. */
int generalUsageError(const std::string& problem) {
    std::cerr << kProgram << ": " << problem << "\nTry '" << kProgram << " --help'.\n";
    return kBadInput;
}

/**
 * Flushes standard output; a failed write (a full disk...) is an error with a message. The reason
 * is errno as the failed write left it (the caller clears errno before writing).
 */
int finish(std::ostream& out, int status) {
    out.flush();
    std::cout.flush();
    if (!out.fail() && !std::cout.fail()) return status;
    const int error = errno;
    std::cerr << kProgram << ": cannot write to standard output";
    if (error != 0) std::cerr << ": " << std::strerror(error);
    std::cerr << '\n';
    return kFailed;
}

/** Prints the text a help request asks for on standard output. */
int help(std::string_view text) {
    errno = 0;
    std::cout << text;
    return finish(std::cout, kOk);
}
}  // namespace

Registration::Registration(const Command& command) { table().push_back(&command); }

std::vector<const Command*> commands() {
    auto list = table();
    std::sort(list.begin(), list.end(), [](const Command* a, const Command* b) { return a->name < b->name; });
    return list;
}

bool wantsHelp(std::span<const std::string> args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

int usageError(Io io, std::string_view command, std::string_view problem) {
    io.err << command << ": " << problem << '\n';
    io.err.flush();
    io.hint << "Try '" << kProgram << " help " << command << "'.\n";
    return kBadInput;
}

}  // namespace sw::cli

int main(int argc, char** argv) {
    using namespace sw::cli;
    std::ios::sync_with_stdio(false);
    if (argc < 2) return generalUsageError("no command given");
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || (name == "help" && argc == 2)) {
        std::ostringstream text;
        printUsage(text);
        return help(text.str());
    }
    if (name == "help") {
        if (argc > 3) return generalUsageError("help takes at most one command");
        const Command* c = findCommand(argv[2]);
        if (!c) return generalUsageError(std::string("unknown command '") + printable(argv[2]) + "'");
        return help(c->usage);
    }
    if (name == "--version") return help("shelfwarden-cli " SHELFWARDEN_VERSION "\n");
    const Command* c = findCommand(name);
    if (!c) return generalUsageError("unknown command '" + printable(name) + "'");
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (wantsHelp(args)) return help(c->usage);
    // Whatever a command prints from a file reaches the terminal with its control bytes escaped;
    // each line of its errors starts with the program's name.
    EscapingBuffer outBuffer(std::cout.rdbuf()), escapedErr(std::cerr.rdbuf());
    LinePrefixBuffer errBuffer(&escapedErr, std::string(kProgram) + ": ");
    std::ostream out(&outBuffer), err(&errBuffer);
    errno = 0;
    const int status = c->run(args, Io{out, err, std::cerr});
    err.flush();
    return finish(out, status);
}
