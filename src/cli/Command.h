// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sw::cli {

/** Exit statuses every command uses. */
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kBadInput = 2;

struct Io {
    std::ostream& out;
    std::ostream& err;   ///< every line gets the program's name in front
    std::ostream& hint;  ///< the "Try ..." line after a usage error, as it is
};

/** Reports a usage error of `command` on one line, points to its help and returns kBadInput. */
int usageError(Io io, std::string_view command, std::string_view problem);

/** One subcommand of shelfwarden-cli. `usage` is printed by --help, `summary` in the list. */
struct Command {
    std::string_view name;
    std::string_view summary;
    std::string_view usage;
    int (*run)(std::span<const std::string> args, Io io);
};

/** Every command, sorted by name. */
std::vector<const Command*> commands();

/** Adds a command to the table; used through a static Registration in the command's file. */
struct Registration {
    explicit Registration(const Command& command);
};

/** True when args hold "--help" or "-h". */
bool wantsHelp(std::span<const std::string> args);

}  // namespace sw::cli
