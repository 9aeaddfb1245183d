// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the settings loaders as settings.ini and sw.dat.
#include "core/Curator.h"
#include "core/SettingsFile.h"

#include "FuzzFile.h"

#include <cstring>

namespace {
struct Quiet : sw::SettingsNotice {
    void message(std::string_view) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sw::curator state;
    state.setProgdir(fuzzDir());
    writeFuzzFile("settings.ini", data, size);
    writeFuzzFile("sw.dat", data, size);
    Quiet quiet;
    (void)sw::loadsettings(state, quiet);
    (void)sw::loadwindowstate(state);
    for (const auto& r : state.systems) {
        // Every field must read within its width whatever the bytes were.
        if (r.exeText().size() > 20 || r.shortnameText().size() > 5 || r.toolpathText().size() > 260 ||
            r.romdirText().size() > 260)
            __builtin_trap();
    }
    if (state.windowstate.lastdirText().size() > 260) __builtin_trap();
    const std::string image = sw::settingsBytes(state.systems);
    if (image.size() != sw::kSettingsSize) __builtin_trap();
    return 0;
}
