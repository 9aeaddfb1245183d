// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "digest/DumpDigest.h"

#include "core/Catalogue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

/**
 * The headers the system's dumps may carry that a DAT may leave out: iNES for the NES, A78
 * for the 7800, LNX for the Lynx, a copier's 512 bytes for the SNES and the PC Engine.
 */
std::vector<HeaderKind> headersOf(const AuditSystem& system);

/** True for the Nintendo 64, whose dumps come in three byte orders; DATs give the big-endian one. */
bool hasByteOrders(const AuditSystem& system);

/** True when the system keeps hacked dumps apart: "rename" leaves them to "renamebad". */
bool separatesHacks(const AuditSystem& system);

}  // namespace sw::audit
