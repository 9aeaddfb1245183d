// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Result.h"
#include "core/SettingsFile.h"
#include "core/TerminalText.h"
#include "core/Totals.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace sw::cli {

/** The system records of DIR/settings.ini, read without changing it; an error names the file. */
Result<SystemRecords> recordsOfDirectory(const std::filesystem::path& dir);

/** The totals' warning, as a line on standard error. */
class StderrNotice : public TotalsNotice {
public:
    explicit StderrNotice(std::ostream& err) : m_err(err) {}
    void warning(std::string_view text) override;

private:
    std::ostream& m_err;
};

/** The names of a list: every line, less the two header lines of a Miss list. */
Result<std::vector<std::string>> listNames(const std::filesystem::path& list);

/** Writes to `target` with `prefix` in front of every line (the program's name on its errors). */
class LinePrefixBuffer : public std::streambuf {
public:
    LinePrefixBuffer(std::streambuf* target, std::string prefix) : m_target(target), m_prefix(std::move(prefix)) {}

protected:
    int_type overflow(int_type c) override;
    int sync() override { return m_target->pubsync(); }

private:
    std::streambuf* m_target;
    std::string m_prefix;
    bool m_lineStart = true;
};

// printable() and EscapingBuffer, shared with the audit tool, live in the core.
using sw::EscapingBuffer;
using sw::printable;

}  // namespace sw::cli
