// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Categories.h"
#include "core/Curator.h"
#include "core/Result.h"

#include <memory>
#include <string_view>

namespace sw {

/**
 * The one category table the windows share. The comparison's copy and the export load the
 * section they need through it, and each gets the table as it stands, read-only: a load
 * replaces the whole table, a failed load leaves the last one loaded in place. It starts empty.
 *
 * The category file is looked for in the program directory; the missing-section message names
 * the current system's tool.
 */
class CategoryLoader {
public:
    explicit CategoryLoader(const curator& state);

    /** Loads the section of a system's short name; on failure the table stays as it was and the error is the message to show. */
    Result<std::shared_ptr<const CategoryTable>> load(std::string_view shortname);

    /** The table last loaded; an empty one before the first load. */
    std::shared_ptr<const CategoryTable> table() const { return m_table; }

private:
    const curator& m_state;
    std::shared_ptr<const CategoryTable> m_table;
};

}  // namespace sw
