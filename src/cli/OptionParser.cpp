// SPDX-License-Identifier: GPL-3.0-or-later
#include "OptionParser.h"

#include <algorithm>

namespace sw::cli {

// Sorts a command's arguments into option values and positional arguments, in one pass from left
// to right. Results of an earlier call are dropped first, so one object can be reused. Parsing
// stops at the first error, and the values stored up to then remain, so a caller should check the
// result before reading them.
bool OptionParser::parse(std::span<const std::string> args, std::initializer_list<std::string_view> valued) {
    m_values.clear();
    m_positional.clear();
    m_error.clear();
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A second "--" lands here too, as a positional argument.
        if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
            m_positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Only the first "=" splits: "--ext=a=b" gives the name "--ext" and the value "a=b".
        const auto eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        if (std::find(valued.begin(), valued.end(), name) == valued.end()) {
            m_error = "unknown option " + name;
            return false;
        }
        if (m_values.contains(name)) {
            m_error = "option " + name + " given twice";
            return false;
        }
        if (eq != std::string::npos) {
            m_values[name] = arg.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, even with a leading dash, and the
            // increment keeps the loop from reading it again.
            m_values[name] = args[++i];
        } else {
            m_error = "option " + name + " needs a value";
            return false;
        }
    }
    return true;
}

std::optional<std::string> OptionParser::value(std::string_view option) const {
    const auto it = m_values.find(option);
    if (it == m_values.end()) return std::nullopt;
    return it->second;
}

}  // namespace sw::cli
