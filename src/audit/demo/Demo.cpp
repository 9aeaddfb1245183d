// SPDX-License-Identifier: GPL-3.0-or-later
#include "Demo.h"

#include "AuditSystem.h"
#include "digest/DumpDigest.h"
#include "report/DatWriting.h"

#include "core/AtomicFile.h"
#include "core/Catalogue.h"
#include "core/Curator.h"
#include "core/SettingsFile.h"
#include "dat/DataFolders.h"

#include <zip.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace sw::audit {

using namespace sw::dat;

namespace fs = std::filesystem;

namespace {

/** How the demo collection holds a game of the DAT. */
enum class Held { no, loose, headered, zipped };

/** One made-up game of a demo DAT and where the demo collection has it. */
struct DemoGame {
    std::string_view name;
    // The `name` of the parent game in the same table, or empty for a parent. datText() leaves the
    // attribute out when this is empty.
    std::string_view cloneof;
    // Size of the dump in KiB, without any header: 24 becomes 24 * 1024 = 24576 bytes in
    // gameBytes().
    std::uint32_t kib;
    Held held;
    /** The file it is in; a zip archive for Held::zipped. */
    std::string_view file;
    /** The name inside the zip archive. */
    std::string_view member;
    /** The other collector lacks it too: his Miss list names it. */
    bool friendMisses;
};

// The names carry the naming codes the report filters know, so every filter has lines to work
// on; some games have clones, so the group info report has groups. The collection holds about
// half of each set, in every state a real one is found in.
constexpr std::array<DemoGame, 24> kNesGames{{
    {"Alpha Quest (U) [!]", "", 24, Held::headered, "Alpha Quest (U) [!].nes", "", false},
    {"Alpha Quest (J)", "Alpha Quest (U) [!]", 24, Held::no, "", "", true},
    {"Alpha Quest (U) [b1]", "Alpha Quest (U) [!]", 24, Held::no, "", "", false},
    {"Brick Orbit (U) [!]", "", 32, Held::headered, "brick orbit.nes", "", true},
    {"Brick Orbit (E)", "Brick Orbit (U) [!]", 32, Held::zipped, "brick-e.zip", "orbit_e.nes", false},
    {"Castle Lumen (J)", "", 40, Held::no, "", "", true},
    {"Castle Lumen (J) [h1C]", "Castle Lumen (J)", 40, Held::loose, "lumen hacked.nes", "", false},
    {"Comet Kitchen (PD)", "", 16, Held::loose, "comet.nes", "", true},
    {"Crystal Mole (U) [!]", "", 24, Held::no, "", "", true},
    {"Crystal Mole (U) [o1]", "Crystal Mole (U) [!]", 48, Held::no, "", "", false},
    {"Desert Bolt (E) [!]", "", 32, Held::zipped, "Desert Bolt (E) [!].zip", "Desert Bolt (E) [!].nes", false},
    {"Echo Harbor (U)", "", 24, Held::no, "", "", true},
    {"Echo Harbor (U) [t1]", "Echo Harbor (U)", 24, Held::loose, "echo trainer.nes", "", false},
    {"Frost Rally (J) [!]", "", 40, Held::no, "", "", false},
    {"Lava Lanes (UE) [!]", "", 32, Held::headered, "LAVA.NES", "", true},
    {"Moonlit Courier (U) [!]", "", 24, Held::no, "", "", true},
    {"Moonlit Courier (U) [b1]", "Moonlit Courier (U) [!]", 24, Held::no, "", "", false},
    {"Ninja Abacus (J)", "", 16, Held::zipped, "ninja.zip", "abacus.nes", false},
    {"Pixel Harbor Demo (PD)", "", 16, Held::no, "", "", true},
    {"Quiet Tower (U) [!]", "", 24, Held::loose, "Quiet Tower (U) [!].nes", "", false},
    {"Robo Gardener (E)", "", 32, Held::no, "", "", false},
    {"Sky Ferret (U) [!]", "", 24, Held::loose, "sky.nes", "", false},
    {"Sky Ferret (J) [a1]", "Sky Ferret (U) [!]", 24, Held::no, "", "", false},
    {"Turbo Turnip (PD) [o1]", "", 16, Held::no, "", "", false},
}};

// A game's position is part of its seed, so a row inserted in the middle changes the bytes and
// checksums of each row after it. The array size has to follow the number of rows: a larger one
// would compile and leave games with empty names at the end.
constexpr std::array<DemoGame, 13> kSnesGames{{
    {"Aurora Dungeon (U) [!]", "", 96, Held::loose, "aurora.sfc", "", false},
    {"Aurora Dungeon (J)", "Aurora Dungeon (U) [!]", 96, Held::no, "", "", false},
    {"Bumper Kart (E) [!]", "", 64, Held::zipped, "kart.zip", "bk.sfc", false},
    {"Bumper Kart (E) [h1C]", "Bumper Kart (E) [!]", 64, Held::loose, "kart hack.sfc", "", false},
    {"Cloud Cellar (J)", "", 48, Held::loose, "Cloud Cellar (J).sfc", "", false},
    {"Cloud Cellar (J) [t1]", "Cloud Cellar (J)", 48, Held::no, "", "", false},
    {"Granite Sonata (U) [!]", "", 128, Held::no, "", "", false},
    {"Granite Sonata (U) [b1]", "Granite Sonata (U) [!]", 128, Held::loose, "granite.sfc", "", false},
    {"Hyper Lantern (PD)", "", 48, Held::no, "", "", false},
    {"Marble Monsoon (U) [o1]", "", 80, Held::no, "", "", false},
    {"Paper Comet (J) [!]", "", 64, Held::no, "", "", false},
    {"Velvet Engine (U) [h2]", "", 64, Held::loose, "velvet.sfc", "", false},
    {"Zephyr Post (E)", "", 96, Held::zipped, "zephyr.zip", "zp.sfc", false},
}};

// Order matters by the rule in the first line: "Comet Kitchen (PD)" contains both "Kitchen" and
// "(PD)" and goes to Puzzle because that key comes first, while "Pixel Harbor Demo (PD)" falls
// through to Homebrew. A general key such as "(PD)" therefore belongs at the end of its section.
constexpr std::string_view kCategoryFile =
    "# Category folders for \"Dirs\": key:folder;comment. The first key found in a name wins.\r\n"
    "[Nes]\r\n"
    "Quest:Adventure;role-playing and mazes\r\n"
    "Rally:Racing\r\n"
    "Lanes:Racing\r\n"
    "Kitchen:Puzzle\r\n"
    "Tower:Puzzle\r\n"
    "(PD):Homebrew;public domain releases\r\n"
    "[SNES]\r\n"
    "Dungeon:Adventure\r\n"
    "Kart:Racing\r\n"
    "Sonata:Music\r\n";

/** A system of the demo: its games and how its dumps are named. */
struct DemoSystem {
    // Looks up the catalogue system and also names the DAT in tools and the folder under roms, so
    // those paths agree between demoSettings() and build().
    std::string_view shortname;
    std::span<const DemoGame> games;
    std::string_view extension;
    // First of the seeds this system uses: game g takes seed + g, the two unknown files take seed
    // + 500 and seed + 501. With bases 1000 and 2000 the NES uses 1000 to 1023, 1500 and 1501, and
    // the SNES starts at 2000, so no two dumps share a seed. Keep that spacing when adding a
    // system or many games.
    std::uint32_t seed;
};

// The NES has to stay first: build() takes kSystems[0] for the friend's NESMiss.txt.
constexpr std::array<DemoSystem, 2> kSystems{{
    {"NES", kNesGames, ".nes", 1000},
    {"SNES", kSnesGames, ".sfc", 2000},
}};

/** Bytes made up from a seed: every game gets dumps of its own. */
std::string madeUpBytes(std::uint32_t seed, std::size_t size) {
    std::string bytes(size, '\0');
    // Multiplying by an odd number and adding a constant maps different 32-bit seeds to different
    // states, so neighbouring seeds do not start alike. Unsigned arithmetic wraps, which makes the
    // result the same on each run.
    std::uint32_t state = seed * 2654435761u + 0x9e3779b9u;
    for (char& c : bytes) {
        // One xorshift step per byte, of which the top eight bits are kept. The shifts 13, 17 and
        // 5 belong together; changing them changes each dump and can shorten the sequence. A state
        // of zero would stay zero.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Dumps are not stored but made again on each call. datText() and writeCollection() both come here
// with the same index, which is why the checksums in the DAT match the files on the disk. `game`
// must be a valid index into `system.games`; it is not checked.
std::string gameBytes(const DemoSystem& system, std::size_t game) {
    return madeUpBytes(system.seed + static_cast<std::uint32_t>(game), system.games[game].kib * 1024u);
}

/** The header an NES dump may carry: the signature, 16 KiB program banks, the rest zero. */
std::string nesHeader(std::size_t romSize) {
    std::string header("NES\x1a", 4);
    // The bank count is a single byte: a 32 KiB dump gives 32768 / 16384 = 2.
    header += static_cast<char>(romSize / 16384);
    header.resize(kNesHeaderSize, '\0');
    return header;
}

// A view and not a copy: the text must outlive the span.
std::span<const std::uint8_t> asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Builds the DAT in memory. Sizes and checksums are taken from the bare dump, so for a
// Held::headered game they describe the file on the disk without its header.
std::string datText(const DemoSystem& system) {
    std::string xml =
        "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Shelfwarden demo: " + std::string(system.shortname) +
        "</name>\n\t\t<description>Made-up games for trying the program</description>\n\t\t<version>1</version>\n"
        "\t</header>\n";
    for (std::size_t g = 0; g < system.games.size(); ++g) {
        const DemoGame& game = system.games[g];
        const std::string bytes = gameBytes(system, g);
        const std::string name = xmlEscaped(game.name);
        xml += "\t<game name=\"" + name + "\"";
        if (!game.cloneof.empty()) xml += " cloneof=\"" + xmlEscaped(game.cloneof) + "\"";
        xml += ">\n\t\t<description>" + name + "</description>\n";
        // Zero is the start value zlib defines for a new CRC-32; the `_z` variant takes the length
        // as a size_t.
        const auto crc = static_cast<std::uint32_t>(
            ::crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
        xml += "\t\t<rom name=\"" + name + std::string(system.extension) + "\" size=\"" + std::to_string(bytes.size()) +
               "\" crc=\"" + hex8(crc) + "\" sha1=\"" + sha1Hex(sha1Of(asBytes(bytes))) + "\"/>\n\t</game>\n";
    }
    return xml + "</datafile>\n";
}

/** Removes the folder being built unless the build got to the end. */
class StagingFolder {
public:
    explicit StagingFolder(fs::path dir) : m_dir(std::move(dir)) {}
    // Uses the error_code overload because a destructor must not throw; a failed removal goes
    // unreported. remove_all deletes symbolic links themselves and does not follow them, so the
    // program the links in tools point to stays untouched.
    ~StagingFolder() {
        if (m_keep) return;
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // Not copyable, since two owners of one path would each remove it, the first while the other
    // still needs it.
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    // To be called once the folder has been renamed into place; until then each early return
    // removes the half-built tree.
    void keep() { m_keep = true; }
    const fs::path& path() const { return m_dir; }

private:
    fs::path m_dir;
    bool m_keep = false;
};

// Creates a new archive from pairs of member name and content. `members` has to stay alive and
// unchanged until zip_close(), because libzip reads the contents only then. On failure the archive
// handle is discarded, not closed, so nothing is written.
Status writeZip(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& members) {
    int code = 0;
    // ZIP_EXCL makes an existing file an error instead of opening it and adding to it.
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive) {
        zip_error_t error;
        // Without an archive handle there is nothing to ask for a message, so the text is made
        // from the bare code. The error object must be released after its string has been copied
        // into `failed`.
        zip_error_init_with_code(&error, code);
        Error failed{file.string() + ": cannot create the archive: " + zip_error_strerror(&error)};
        zip_error_fini(&error);
        return failed;
    }
    for (const auto& [name, bytes] : members) {
        // The last argument 0 tells libzip not to free the buffer, which belongs to the
        // std::string in `members`.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // The message is copied before zip_discard(), as its text belongs to the archive.
            Error failed{file.string() + ": cannot add " + name + ": " + zip_strerror(archive)};
            // A source passes to the archive only when zip_file_add() succeeds, so here it is
            // still ours to free. Freeing a null source does nothing.
            zip_source_free(source);
            zip_discard(archive);
            return failed;
        }
    }
    // The archive is written here, from the member buffers that `members` still holds.
    if (zip_close(archive) != 0) {
        // A failed zip_close() leaves the archive open, so it still has to be discarded after its
        // message has been read.
        Error failed{file.string() + ": cannot write the archive: " + zip_strerror(archive)};
        zip_discard(archive);
        return failed;
    }
    return success();
}

// Makes missing parents too; a folder that is already there counts as success.
Status makeFolder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return Error{dir.string() + ": cannot create the folder: " + ec.message()};
    return success();
}

/** The collection of one system: its known games where the table puts them, then the extras. */
Status writeCollection(const DemoSystem& system, const fs::path& roms) {
    // Stops at the first write that fails and returns its error, leaving what was written so far
    // for the StagingFolder in makeDemo() to remove.
    if (auto made = makeFolder(roms); !made) return made;
    for (std::size_t g = 0; g < system.games.size(); ++g) {
        const DemoGame& game = system.games[g];
        const std::string bytes = gameBytes(system, g);
        // For Held::no the file name is empty and this path goes unused.
        const fs::path file = roms / std::string(game.file);
        Status written = success();
        switch (game.held) {
            case Held::no: break;
            case Held::loose: written = writeFileAtomic(file, bytes); break;
            case Held::headered: written = writeFileAtomic(file, nesHeader(bytes.size()) + bytes); break;
            case Held::zipped: written = writeZip(file, {{std::string(game.member), bytes}}); break;
        }
        if (!written) return written;
    }
    // Files no DAT knows, and a second copy of a dump the collection already has.
    const std::string ext(system.extension);
    // Beyond the seeds of the games as long as a system has at most 500 of them, so these contents
    // appear in no DAT.
    const std::uint32_t unknown = system.seed + 500;
    if (auto w = writeFileAtomic(roms / ("homebrew test" + ext), madeUpBytes(unknown, 20 * 1024)); !w) return w;
    if (auto w = writeZip(roms / "unknown.zip", {{"mystery" + ext, madeUpBytes(unknown + 1, 12 * 1024)}}); !w) return w;
    for (std::size_t g = 0; g < system.games.size(); ++g) {
        // Takes the first loose game marked "[!]" and stops after it: "copy of Quiet Tower (U)
        // [!].nes" for the NES, "copy of aurora.sfc" for the SNES. Were there no such game, no
        // copy would be made.
        if (system.games[g].held != Held::loose || system.games[g].name.find("[!]") == std::string_view::npos) continue;
        const std::string copy = "copy of " + std::string(system.games[g].file);
        if (auto w = writeFileAtomic(roms / copy, gameBytes(system, g)); !w) return w;
        break;
    }
    return success();
}

/** His Miss list: the games the table marks, under the same known count as the DAT. */
std::string friendMissList(const DemoSystem& system) {
    const auto audited = systemOfShortname(system.shortname);
    // Gathered before the text is started because the heading states their number. For the NES it
    // says 9 of 24; of those nine the demo collection holds three (Brick Orbit (U) [!], Comet
    // Kitchen (PD) and Lava Lanes (UE) [!]) and lacks the other six.
    std::vector<std::string_view> names;
    for (const DemoGame& game : system.games)
        if (game.friendMisses) names.push_back(game.name);
    std::string text = " You are missing " + std::to_string(names.size()) + " of " + std::to_string(system.games.size()) +
                       " known " + std::string(audited ? audited->listname : system.shortname) + "\r\n\r\n";
    for (std::string_view name : names) text.append(name).append("\r\n");
    return text;
}

/** The settings with the two demo tools located, and sw.dat pointing at the NES folder. */
Result<curator> demoSettings(const fs::path& dir) {
    // `dir` is the final folder, not the one being built, so the stored paths are right after the
    // rename. Nothing is written here, which lets makeDemo() find out about a path that is too
    // long before it touches the disk.
    curator state;
    for (const DemoSystem& system : kSystems) {
        const auto audited = systemOfShortname(system.shortname);
        if (!audited) return Error{"no catalogue system " + std::string(system.shortname)};
        // The slot comes from the catalogue row, not from the position in kSystems.
        SystemRecord& record = state.systems[static_cast<std::size_t>(audited->row->record)];
        const fs::path tool = dir / "tools" / std::string(audited->exe());
        const fs::path roms = dir / "roms" / std::string(system.shortname);
        if (!record.setToolpath(tool.string()) || !record.setRomdir(roms.string()))
            return Error{dir.string() + ": the path is too long for the settings file (at most 259 bytes for "
                         "each path in it); choose a shorter folder"};
    }
    const fs::path lastdir = dir / "roms" / "NES";
    // The path is absolute here, so this is '/' on Linux.
    state.windowstate.drive = lastdir.string().front();
    if (!state.windowstate.setLastdir(lastdir.string()))
        return Error{dir.string() + ": the path is too long for sw.dat; choose a shorter folder"};
    return state;
}

/** Refuses anything but a new or empty folder. */
Status checkTarget(const fs::path& dir) {
    std::error_code ec;
    // Does not follow a symbolic link, so a link is refused below as not being a folder, even when
    // it leads to an empty one or to nothing.
    const fs::file_status status = fs::symlink_status(dir, ec);
    // A path that does not exist is the normal case of a new folder, not a failure.
    if (ec && ec != std::errc::no_such_file_or_directory)
        return Error{dir.string() + ": cannot look at it: " + ec.message()};
    if (!fs::exists(status)) return success();
    if (!fs::is_directory(status))
        return Error{dir.string() + " exists and is not a folder; the demo is made only in a new or empty folder"};
    if (!fs::is_empty(dir, ec) || ec)
        return Error{dir.string() +
                     " is not empty; the demo is made only in a new or empty folder, so that nothing in it is "
                     "overwritten. Give another folder, or remove this one to make the demo afresh"};
    return success();
}

// Fills the staging folder `root`. `state` comes from demoSettings() and already names the final
// paths; only its program folder is set here, just before saving.
Status build(const fs::path& root, const fs::path& toolBinary, curator& state) {
    const fs::path tools = root / "tools";
    if (auto made = makeFolder(tools); !made) return made;
    // Links each name in the catalogue to the one program, not just the two systems that get
    // games.
    for (const CatalogueRow& row : catalogue()) {
        std::error_code ec;
        // `toolBinary` must be absolute, which makeDemo() checks: a relative link target is
        // resolved from the tools folder, not from the current directory.
        fs::create_symlink(toolBinary, tools / std::string(row.exe), ec);
        if (ec) return Error{(tools / std::string(row.exe)).string() + ": cannot create the link: " + ec.message()};
    }
    // The demo's tools read the DATs beside them, before any the user imported.
    if (auto w = writeFileAtomic(tools / std::string(sw::dat::kDemoToolsMark),
                                 "The tools of this folder read its made-up DATs before any imported one.\n");
        !w)
        return w;
    if (auto w = writeFileAtomic(root / "Daviinfo.cfg", kCategoryFile); !w) return w;
    // The tool looks for the category file beside itself; one file serves both.
    std::error_code ec;
    // The relative target is resolved from the folder of the link, so it still holds after the
    // staging folder is renamed. An absolute one would name a folder that no longer exists.
    fs::create_symlink("../Daviinfo.cfg", tools / "Daviinfo.cfg", ec);
    if (ec) return Error{(tools / "Daviinfo.cfg").string() + ": cannot create the link: " + ec.message()};

    for (const DemoSystem& system : kSystems) {
        if (auto w = writeFileAtomic(tools / (std::string(system.shortname) + ".dat"), datText(system)); !w) return w;
        if (auto w = writeCollection(system, root / "roms" / std::string(system.shortname)); !w) return w;
    }
    if (auto made = makeFolder(root / "friend"); !made) return made;
    if (auto w = writeFileAtomic(root / "friend" / "NESMiss.txt", friendMissList(kSystems[0])); !w) return w;

    // The settings name the final folder; they are written into the one being built.
    state.setProgdir(root);
    if (auto saved = savesettings(state); !saved) return saved;
    return savewindowstate(state);
}

}  // namespace

// Checks come first: the target, the path lengths and the tool's path are settled before anything
// is created. Then the demo is built in a sibling folder and renamed into place, so the target
// name does not show a half-finished demo. Returns the full path of the result.
Result<fs::path> makeDemo(const fs::path& target, const fs::path& toolBinary) {
    std::error_code ec;
    fs::path dir = fs::absolute(target, ec).lexically_normal();
    if (ec) return Error{target.string() + ": cannot tell the full path: " + ec.message()};
    // A trailing slash leaves an empty last component: "/home/demo/" becomes "/home/demo", so that
    // the staging name and the parent can be derived from it.
    if (!dir.has_filename()) dir = dir.parent_path();
    if (!dir.has_filename() || dir == dir.root_path()) return Error{dir.string() + ": give a folder to make the demo in"};
    if (auto usable = checkTarget(dir); !usable) return usable.error();
    auto state = demoSettings(dir);
    if (!state) return state.error();
    if (!toolBinary.is_absolute()) return Error{toolBinary.string() + ": the tool's own path must be absolute"};

    // Parents made here stay even when a later step fails; StagingFolder removes only its own
    // folder.
    const fs::path parent = dir.parent_path();
    if (auto made = makeFolder(parent); !made) return made.error();
    // Placed beside the target because a rename cannot cross file systems. For "/tmp/demo" and
    // process 42 it is "/tmp/.demo.making-42"; the process number keeps two runs at the same time
    // apart.
    StagingFolder staging(parent / ("." + dir.filename().string() + ".making-" + std::to_string(::getpid())));
    if (!fs::create_directory(staging.path(), ec) || ec)
        return Error{staging.path().string() + ": cannot create the folder: " + (ec ? ec.message() : "it exists")};
    if (auto built = build(staging.path(), toolBinary, *state); !built) return built.error();
    // An empty folder of that name is replaced; one that got files meanwhile is not.
    fs::rename(staging.path(), dir, ec);
    if (ec) return Error{dir.string() + ": cannot put the demo in place: " + ec.message()};
    // Only after the rename succeeded: a failed one returns above and the destructor clears the
    // staging folder.
    staging.keep();
    return dir;
}

// Only makes the text. The game counts come from the tables, but the number of tool names and the
// file names are written out and have to be kept in step with catalogue() and build() by hand.
std::string demoGuide(const fs::path& dir) {
    const std::string d = dir.string();
    return "A demo collection is ready in " + d +
           ":\n"
           "  tools/               the 19 tool names, linked to this program, with NES.dat (" +
           std::to_string(kNesGames.size()) + " made-up games) and SNES.dat (" + std::to_string(kSnesGames.size()) +
           ")\n"
           "  roms/NES, roms/SNES  dumps named and misnamed, zipped, with a header, hacked, doubled, unknown\n"
           "  friend/NESMiss.txt   another collector's Miss list, for \"Missing File Compare\"\n"
           "  Daviinfo.cfg         category folders for \"Dirs\"\n"
           "  settings.ini, sw.dat both tools located; the NES folder is the last directory\n"
           "Start the program there (it keeps its settings in the current directory):\n"
           "  cd '" + d + "' && shelfwarden\n"
           "  (from a source build: build-run/src/gui/shelfwarden or build/src/gui/shelfwarden there)\n"
           "then choose \"Nintendo NES/Famicom\", tick Changes and press Start Procedure.\n";
}

}  // namespace sw::audit
