// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string_view>

namespace sw {

/** Bytes of a report or message as text: UTF-8 when they are valid UTF-8, else Windows-1252. */
QString displayText(std::string_view bytes);

}  // namespace sw
