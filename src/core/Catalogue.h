// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace sw {

constexpr int kSystemCount = 19;

/** One system as the selector shows it: its name, its record and its tool's names. */
struct CatalogueRow {
    std::string_view displayname;
    int record;
    std::string_view exe;
    std::string_view shortname;
};

/**
 * Which of the ten operation and option controls a system's tool supports, and whether the
 * Dirs and Deep rules may ever enable those boxes for it.
 */
struct Capabilities {
    bool rename, renamebad, list, move, movebad, scan, scannew, changes, changesnew, recursive;
    bool dirs, deep;
};

/** The 19 systems in selector order (their display names sorted ignoring case). */
std::span<const CatalogueRow, kSystemCount> catalogue();

/** The catalogue row of a record index 0..18. */
const CatalogueRow& catalogueRowOfRecord(int record);

/** The record behind a selector position; nothing for -1 or any position outside 0..18. */
std::optional<int> recordForPosition(int position);

/** The selector position that shows a record. */
int positionOfRecord(int record);

/** The capability row of a record index 0..18. */
const Capabilities& capabilities(int record);

/** Tools for which the Dirs rule always disables "Dirs". */
std::span<const std::string_view> dirsExcludedTools();
/** Tools for which the Deep rule always disables "Deep". */
std::span<const std::string_view> deepExcludedTools();
/** Tools that take no separator character in renaming: the space-character panel is hidden. */
std::span<const std::string_view> spaceExcludedTools();

/** True when `exe` equals one of `tools`, letter case ignored. */
bool toolIn(std::span<const std::string_view> tools, std::string_view exe);

}  // namespace sw
