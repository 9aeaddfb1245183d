// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliSupport.h"

#include "core/Curator.h"
#include "core/LineReader.h"
#include "core/MissList.h"


namespace sw::cli {

// Shared helpers of the commands: reading a directory's system records, loading a list's names,
// and a stream buffer that prefixes lines. The readers hand failures back as errors and print
// nothing themselves.
Result<SystemRecords> recordsOfDirectory(const std::filesystem::path& dir) {
    const std::filesystem::path file = dir / "settings.ini";
    const curator defaults;
    auto image = readsettings(file, defaults.systems);
    if (!image) return image.error();
    if (image->state == SettingsImage::State::missing) return Error{file.string() + ": no such file"};
    if (image->state == SettingsImage::State::foreign) return Error{file.string() + ": not a settings file of version V1.4"};
    return image->systems;
}

LinePrefixBuffer::int_type LinePrefixBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    // The prefix waits for a line's first character, so "a\nb\n" gets two prefixes and none
    // dangles after the last newline. A short write of the prefix fails the whole character.
    if (m_lineStart && m_target->sputn(m_prefix.data(), std::ssize(m_prefix)) != std::ssize(m_prefix)) return traits_type::eof();
    m_lineStart = traits_type::to_char_type(c) == '\n';
    return m_target->sputc(traits_type::to_char_type(c));
}

void StderrNotice::warning(std::string_view text) { m_err << printable(text) << '\n'; }

Result<std::vector<std::string>> listNames(const std::filesystem::path& list) {
    auto header = readMissHeader(list);
    if (!header) return header.error();
    auto lines = readLines(list);
    if (!lines) return lines.error();
    // The minimum keeps the erase inside the vector: a Miss list of one line loses that line only.
    if (ismisslist(*header)) lines->erase(lines->begin(), lines->begin() + std::min<std::ptrdiff_t>(2, std::ssize(*lines)));
    return std::move(*lines);
}

}  // namespace sw::cli
