// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logic/MainFormLogic.h"

#include "FakeDesktop.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace sw::test {

/** The main window's logic over a scripted desktop, in a fresh folder with a ROM directory and a home. */
struct MainFormFixture : testing::Test {
    TempDir root;
    std::filesystem::path prog = root / "prog";
    std::filesystem::path roms = root / "roms";
    FakeDesktop desktop;
    curator state;
    MainFormLogic form{state, desktop};

    MainFormFixture() {
        std::filesystem::create_directories(prog);
        std::filesystem::create_directories(roms);
        desktop.home = root / "home";
        std::filesystem::create_directories(desktop.home);
    }

    /** A tool file under the catalogue's name for a selector position; `from` gives its content. */
    std::filesystem::path tool(int position, const std::filesystem::path& from = {}) {
        std::filesystem::create_directories(root / "tools");
        const auto file = root / "tools" / std::string(catalogue()[static_cast<std::size_t>(position)].exe);
        if (from.empty())
            writeBytes(file, "MZ");
        else
            std::filesystem::copy_file(from, file, std::filesystem::copy_options::overwrite_existing);
        return file;
    }

    /** The NES tool as our audit tool: a link under the catalogue's name to bin/shelfwarden-audit, with a DAT beside it. */
    std::filesystem::path ownTool() {
        std::filesystem::create_directories(root / "bin");
        std::filesystem::create_directories(root / "tools");
        writeBytes(root / "bin/shelfwarden-audit", "#!/bin/sh\n");
        writeBytes(root / "tools/nes.dat", "<datafile><header><name>NES</name></header></datafile>\n");
        std::filesystem::create_symlink(root / "bin/shelfwarden-audit", root / "tools/DaviNES.exe");
        return root / "tools/DaviNES.exe";
    }

    /** The NES tool as another program of that name. */
    std::filesystem::path foreignTool() {
        std::filesystem::create_directories(root / "tools");
        writeBytes(root / "tools/DaviNES.exe", "#!/bin/sh\n");
        return root / "tools/DaviNES.exe";
    }

    /** Picks a system as the user does, answering the tool prompt with `toolFile` when it comes. */
    void choose(int position, const std::filesystem::path& toolFile) {
        desktop.setNextOpenFile(toolFile);
        form.ComboBox1Change(position);
        desktop.nextOpenFiles.clear();
    }
};

}  // namespace sw::test
