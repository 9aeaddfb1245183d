// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace sw::audit::test {

/** The members of a zip as name and bytes, in the archive's order (read with libzip); empty when unreadable. */
std::vector<std::pair<std::string, std::string>> zipMembers(const std::filesystem::path& archive);

/** A 7z archive of the members; a name ending in "/" is a folder. */
void write7z(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& members);

}  // namespace sw::audit::test
