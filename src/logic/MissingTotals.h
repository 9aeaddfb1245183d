// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Desktop.h"

#include "core/Curator.h"

#include <string_view>

namespace sw {

/** The listing's save dialog: its title and the file it proposes. */
inline constexpr std::string_view kListingTitle = "Listing of all Missing Roms";
inline constexpr std::string_view kListingName = "DaviMiss.txt";

/**
 * Report > "Total # of roms missing": adds up the Miss reports of every system's ROM directory
 * and shows "You are missing N of M known roms". A system without a report gets the command's
 * warning, once, before the result; a report whose counts cannot be read is named in an error
 * and ends the command.
 */
void Totalofromsmissing1Click(curator& state, Desktop& desktop);

/**
 * Report > "Listing of all Missing Roms": the same sums (with the listing's warning), then a
 * save dialog proposing "DaviMiss.txt", and the combined listing written there. Nothing is
 * written when the dialog is cancelled; a file that cannot be written keeps its old content
 * and is named in an error.
 */
void AllRomsMissinginoneTxt1Click(curator& state, Desktop& desktop);

}  // namespace sw
