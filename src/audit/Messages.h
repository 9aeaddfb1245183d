// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string_view>

namespace sw::audit {

/**
 * Starts a message of the program on `out`: "PROGRAM: ", the form every line the tool writes
 * about itself takes. The caller writes the message and its line end.
 */
std::ostream& said(std::ostream& out, std::string_view program);

}  // namespace sw::audit
