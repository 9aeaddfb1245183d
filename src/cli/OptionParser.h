// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sw::cli {

/**
 * The arguments of one command: options that each take a value ("--ext zip" or "--ext=zip")
 * and positional arguments. "--" ends the options, so a positional argument may start with "-".
 */
class OptionParser {
public:
    /** Parses `args` knowing the option names (with their dashes); false and `error()` on bad input. */
    bool parse(std::span<const std::string> args, std::initializer_list<std::string_view> valued);

    const std::string& error() const { return m_error; }
    std::optional<std::string> value(std::string_view option) const;
    const std::vector<std::string>& positional() const { return m_positional; }

private:
    std::map<std::string, std::string, std::less<>> m_values;
    std::vector<std::string> m_positional;
    std::string m_error;
};

}  // namespace sw::cli
