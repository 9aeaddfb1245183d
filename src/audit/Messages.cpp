// SPDX-License-Identifier: GPL-3.0-or-later
#include "Messages.h"

namespace sw::audit {

std::ostream& said(std::ostream& out, std::string_view program) { return out << program << ": "; }

}  // namespace sw::audit
