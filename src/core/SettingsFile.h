// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Catalogue.h"
#include "Result.h"
#include "SystemRecord.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace sw {

class curator;

/** How the settings operations tell the user something; the core itself shows nothing. */
class SettingsNotice {
public:
    virtual ~SettingsNotice() = default;
    virtual void message(std::string_view text) = 0;
};

inline constexpr std::string_view kSettingsHeader = "V1.4\n";
inline constexpr std::string_view kUpgradeMessage = "You have upgraded to another version, settings are deleted";
inline constexpr std::size_t kSettingsSize = kSettingsHeader.size() + kSystemCount * sizeof(SystemRecord);
inline constexpr std::size_t kWindowStateSize = sizeof(WindowState);

using SystemRecords = std::array<SystemRecord, kSystemCount>;

/** What a settings.ini holds, read without changing it. */
struct SettingsImage {
    enum class State { missing, foreign, current } state = State::missing;
    /** The records as loading would leave them: file bytes over the given base records. */
    SystemRecords systems{};
};

/** True when the bytes begin with the version "V1.4". */
bool isCurrentSettingsVersion(std::string_view bytes);

/**
 * Lays the record bytes of a current-version file over `base`: the records start after the
 * header line (at most five bytes), and a record the file does not reach, or reaches only in
 * part, keeps the rest of its base bytes. Bytes beyond the 19 records are ignored.
 */
SystemRecords recordsFromSettingsBytes(std::string_view bytes, const SystemRecords& base);

/** The 10360-byte image: header, then the 19 records with every byte of every field. */
std::string settingsBytes(const SystemRecords& systems);

/** Reads settings.ini by the loading rules and changes nothing on disk. */
Result<SettingsImage> readsettings(const std::filesystem::path& file, const SystemRecords& base);

/**
 * Loads `systems` from settingsfile. A missing file is created with the records in memory;
 * a file of another version (an empty one included) is replaced with them after the upgrade
 * message. An error names the file when it cannot be read or written; the records in memory
 * then stay in force.
 */
Status loadsettings(curator& state, SettingsNotice& notice);

/** Writes settingsfile from `systems`, atomically. */
Status savesettings(const curator& state);

/**
 * The file half of loading the window state: reads up to 263 bytes of statefile into
 * `windowstate` (a short file fills only the start of the block). Gives false when the file
 * does not exist, so that the caller writes it from the window's present state.
 */
Result<bool> loadwindowstate(curator& state);

/** The file half of saving the window state: writes the 263 bytes of `windowstate`, atomically. */
Status savewindowstate(const curator& state);

}  // namespace sw
