#pragma once

#include "Catalogue.h"

#include <optional>
#include <string>
#include <string_view>

namespace sw::audit {

/**
 * The system a run audits: its catalogue row and the name its Miss list carries after
 * " known ", which is the name the program's Miss list reader recognises, not the display
 * name of the selector ("NES/Famicom", not "Nintendo NES/Famicom").
 */
struct AuditSystem {
    const CatalogueRow* row = nullptr;
    std::string_view listname;

    std::string_view shortname() const { return row->shortname; }
    std::string_view exe() const { return row->exe; }
};

/** The system whose tool file name is `programName` (case ignored, ".exe" optional). */
std::optional<AuditSystem> systemOfProgramName(std::string_view programName);

/** The system with that short name (case ignored). */
std::optional<AuditSystem> systemOfShortname(std::string_view shortname);

/** True for the NES, whose dumps may carry a 16-byte header the database leaves out. */
bool hasNesHeader(const AuditSystem& system);

/** True when the system keeps hacked dumps apart: "rename" leaves them to "renamebad". */
bool separatesHacks(const AuditSystem& system);

}  // namespace sw::audit
