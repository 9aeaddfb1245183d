// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemRecord.h"

#include "Catalogue.h"
#include "TextUtil.h"

namespace sw {

SystemRecord SystemRecord::defaults(int record) {
    const CatalogueRow& row = catalogueRowOfRecord(record);
    // The member initialisers zero all 545 bytes, so the bytes after each terminator, which are
    // stored too, start as zeros.
    SystemRecord r;
    // The result is not checked, so the row's exe must fit 19 characters and its shortname 4,
    // leaving a byte for the terminator.
    setFieldText(r.exe, row.exe);
    setFieldText(r.shortname, row.shortname);
    // "unset" is stored as ordinary text: toolpathText() then gives "unset", not an empty string.
    setFieldText(r.toolpath, kUnset);
    setFieldText(r.romdir, kUnset);
    return r;
}

std::string SystemRecord::exeText() const { return fieldText(exe); }
std::string SystemRecord::shortnameText() const { return fieldText(shortname); }
std::string SystemRecord::toolpathText() const { return fieldText(toolpath); }
std::string SystemRecord::romdirText() const { return fieldText(romdir); }
bool SystemRecord::setToolpath(std::string_view path) { return setFieldText(toolpath, path); }
bool SystemRecord::setRomdir(std::string_view path) { return setFieldText(romdir, path); }

std::string WindowState::lastdirText() const { return fieldText(lastdir); }
// On false the earlier directory stays and is what sw.dat would get.
bool WindowState::setLastdir(std::string_view dir) { return setFieldText(lastdir, dir); }

}  // namespace sw
