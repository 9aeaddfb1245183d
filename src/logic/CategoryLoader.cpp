// SPDX-License-Identifier: GPL-3.0-or-later
#include "CategoryLoader.h"

#include <string>

namespace sw {

CategoryLoader::CategoryLoader(const curator& state)
    : m_state(state), m_table(std::make_shared<const CategoryTable>()) {}

Result<std::shared_ptr<const CategoryTable>> CategoryLoader::load(std::string_view shortname) {
    const SystemRecord* record = m_state.currentRecord();
    CategoryTable loaded;
    if (auto ok = loadcategories(loaded, m_state.progdir, sectionname(shortname),
                                 record ? record->exeText() : std::string(kUnknownTool));
        !ok)
        return ok.error();
    // A table already handed out stays as it was for whoever holds it.
    m_table = std::make_shared<const CategoryTable>(std::move(loaded));
    return m_table;
}

}  // namespace sw
