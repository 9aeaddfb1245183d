// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliSupport.h"
#include "Command.h"

#include <algorithm>
#include <iostream>

namespace sw::cli {

namespace {
std::vector<const Command*>& table() {
    static std::vector<const Command*> t;
    return t;
}

void printUsage(std::ostream& os) {
    os << "Usage: shelfwarden-cli COMMAND [ARGS...]\n"
          "       shelfwarden-cli COMMAND --help\n"
          "       shelfwarden-cli --version\n\n"
          "Commands:\n";
    for (const Command* c : commands()) os << "  " << c->name << std::string(12 - std::min<std::size_t>(c->name.size(), 11), ' ') << c->summary << '\n';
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

}  // namespace sw::cli

int main(int argc, char** argv) {
    using namespace sw::cli;
    std::ios::sync_with_stdio(false);
    if (argc < 2) {
        printUsage(std::cerr);
        return kBadInput;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printUsage(std::cout);
        return kOk;
    }
    if (name == "--version") {
        std::cout << "shelfwarden-cli " SHELFWARDEN_VERSION "\n";
        return kOk;
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    for (const Command* c : commands()) {
        if (c->name != name) continue;
        if (wantsHelp(args)) {
            std::cout << c->usage;
            return kOk;
        }
        // Whatever a command prints from a file reaches the terminal with its control bytes escaped.
        EscapingBuffer outBuffer(std::cout.rdbuf()), errBuffer(std::cerr.rdbuf());
        std::ostream out(&outBuffer), err(&errBuffer);
        const int status = c->run(args, Io{out, err});
        out.flush();
        err.flush();
        std::cout.flush();
        return out.fail() || std::cout.fail() ? kFailed : status;
    }
    std::cerr << "shelfwarden-cli: unknown command '" << name << "'\n\n";
    printUsage(std::cerr);
    return kBadInput;
}
