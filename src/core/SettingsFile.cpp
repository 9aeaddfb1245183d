// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsFile.h"

#include "AtomicFile.h"
#include "Curator.h"
#include "LineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace sw {

namespace fs = std::filesystem;

namespace {

// Loads and saves two binary files, the system records behind a short version header and the
// window state without one. Reading goes through one bounded helper that tells a missing file from
// an unreadable one, and writing replaces the file atomically. The records are copied as raw
// memory in both directions, so their layout in memory is the file format. Loading may also write:
// a missing or foreign settings file is replaced with the records in memory.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

/** Up to `limit` bytes from the start of a file; nothing (not an error) when it does not exist. */
Result<std::optional<std::string>> readPrefix(const fs::path& file, std::size_t limit) {
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        // A failed check must not pass for a missing file, because loadsettings answers a missing
        // file by writing a new one.
        if (ec) return Error{"cannot read " + file.string() + ": " + ec.message()};
        return std::optional<std::string>{};
    }
    errno = 0;
    if (fs::is_directory(file, ec)) return Error{"cannot read " + file.string() + ": it is a directory"};
    // Never blocks: a FIFO or a device in the file's place is refused, named.
    std::unique_ptr<std::FILE, FileCloser> f(openRegularFile(file));
    if (!f) return openError(file);
    std::string bytes(limit, '\0');
    const std::size_t got = std::fread(bytes.data(), 1, limit, f.get());
    // Fewer bytes than asked for is normal for a short file; only the stream's error flag makes it
    // a failure.
    if (got < limit && std::ferror(f.get())) return openError(file, "cannot read");
    bytes.resize(got);
    return std::optional<std::string>{std::move(bytes)};
}

}  // namespace

// Compares "V1.4" without the header's line feed, so a file that has a different byte after the
// version still counts as current.
bool isCurrentSettingsVersion(std::string_view bytes) { return bytes.starts_with(kSettingsHeader.substr(0, 4)); }

SystemRecords recordsFromSettingsBytes(std::string_view bytes, const SystemRecords& base) {
    SystemRecords records = base;
    // The header line is read like a text line of at most five characters: it ends after a
    // line feed or after the fifth byte, whichever comes first.
    const std::size_t lf = bytes.substr(0, kSettingsHeader.size()).find('\n');
    // With the usual header the line feed is at index 4 and the records start at 5. A file holding
    // only "V1.4" starts at its own end, so the body is empty and the base records stay.
    const std::size_t start = lf == std::string_view::npos ? std::min(bytes.size(), kSettingsHeader.size()) : lf + 1;
    const std::string_view body = bytes.substr(start);
    auto* dest = reinterpret_cast<char*>(records.data());
    // The smaller size bounds the copy on both sides: a short body leaves the tail of the base
    // untouched, and a long one can't write past the records.
    std::memcpy(dest, body.data(), std::min(body.size(), sizeof(records)));
    return records;
}

std::string settingsBytes(const SystemRecords& systems) {
    std::string bytes(kSettingsHeader);
    // Any change to the fields, order or padding of SystemRecord changes what existing files mean.
    bytes.append(reinterpret_cast<const char*>(systems.data()), sizeof(systems));
    return bytes;
}

Result<SettingsImage> readsettings(const fs::path& file, const SystemRecords& base) {
    auto bytes = readPrefix(file, kSettingsSize);
    if (!bytes) return bytes.error();
    SettingsImage image;
    image.systems = base;
    if (!*bytes) return image;
    if (!isCurrentSettingsVersion(**bytes)) {
        image.state = SettingsImage::State::foreign;
        return image;
    }
    image.state = SettingsImage::State::current;
    image.systems = recordsFromSettingsBytes(**bytes, base);
    return image;
}

Status loadsettings(curator& state, SettingsNotice& notice) {
    // The records in memory serve as the base, so a truncated file keeps them for whatever it
    // doesn't reach.
    auto image = readsettings(state.settingsfile, state.systems);
    if (!image) return image.error();
    switch (image->state) {
        case SettingsImage::State::missing:
            return savesettings(state);
        case SettingsImage::State::foreign:
            notice.message(kUpgradeMessage);
            return savesettings(state);
        case SettingsImage::State::current:
            state.systems = image->systems;
            return success();
    }
    return success();
}

Status savesettings(const curator& state) { return writeFileAtomic(state.settingsfile, settingsBytes(state.systems)); }

Result<bool> loadwindowstate(curator& state) {
    auto bytes = readPrefix(state.statefile, kWindowStateSize);
    if (!bytes) return bytes.error();
    if (!*bytes) return false;
    // The size can't exceed the block, because readPrefix was limited to kWindowStateSize.
    std::memcpy(reinterpret_cast<char*>(&state.windowstate), (*bytes)->data(), (*bytes)->size());
    return true;
}

Status savewindowstate(const curator& state) {
    return writeFileAtomic(state.statefile,
                           std::string_view(reinterpret_cast<const char*>(&state.windowstate), kWindowStateSize));
}

}  // namespace sw
