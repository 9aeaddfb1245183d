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

    /** The whole path; the root itself for an empty relative path. */
    std::filesystem::path path() const { return rel.empty() ? root : root / rel; }
    /** How reports and the Log name it: the path below its root. */
    std::string shown() const { return rel.generic_string(); }
    bool empty() const { return rel.empty(); }
    /** The same place below the same root, under another relative path. */
    Location at(std::filesystem::path other) const { return Location{root, std::move(other)}; }

    friend bool operator==(const Location&, const Location&) = default;
    friend std::strong_ordering operator<=>(const Location& a, const Location& b) {
        if (const int c = a.root.compare(b.root); c != 0) return c <=> 0;
        return a.rel.compare(b.rel) <=> 0;
    }
};

}  // namespace sw::audit
