// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <compare>
#include <filesystem>
#include <string>

namespace sw::audit {

/**
 * Where a file is: the folder it was found under (the collection, an incoming folder, an
 * output folder) and its path below that folder. Every step joins its paths from its own
 * roots, never from one working folder.
 */
struct Location {
    std::filesystem::path root;
    std::filesystem::path rel;
    /** Reports and the Log name it by its whole path: it lies outside the folder they are about. */
    bool shownWhole = false;

    /** The whole path; the root itself for an empty relative path. */
    std::filesystem::path path() const { return rel.empty() ? root : root / rel; }
    /** How reports and the Log name it: the path below its root, or the whole path when shownWhole. */
    std::string shown() const { return shownWhole ? path().generic_string() : rel.generic_string(); }
    bool empty() const { return rel.empty(); }
    /** The same place below the same root, under another relative path. */
    Location at(std::filesystem::path other) const { return Location{root, std::move(other), shownWhole}; }

    /** The same place, whatever the way it is shown. */
    friend bool operator==(const Location& a, const Location& b) { return a.root == b.root && a.rel == b.rel; }
    friend std::strong_ordering operator<=>(const Location& a, const Location& b) {
        if (const int c = a.root.compare(b.root); c != 0) return c <=> 0;
        return a.rel.compare(b.rel) <=> 0;
    }
};

}  // namespace sw::audit
