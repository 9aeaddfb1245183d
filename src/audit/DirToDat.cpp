// SPDX-License-Identifier: GPL-3.0-or-later
// dir2dat: a DAT of what a ROM folder holds, listed by the scan and hashed by the digest stage.
#include "DirToDat.h"

#include "Messages.h"
#include "archive/ArchiveReader.h"
#include "archive/StreamedArchive.h"
#include "model/SafeName.h"
#include "report/DatWriting.h"
#include "report/FixDat.h"
#include "scan/CollectionScan.h"

#include "core/AtomicFile.h"
#include "core/Categories.h"
#include "core/TextUtil.h"
#include "dat/DatFiles.h"
#include "dat/DatHeader.h"

#include <ctime>
#include <map>
#include <memory>
#include <set>

namespace sw::audit {

using namespace sw::dat;

namespace fs = std::filesystem;

namespace {

/** Every hash, of the bytes as they are. */
DigestRequest everyHash() {
    DigestRequest request;
    request.md5 = request.sha1 = request.sha256 = true;
    return request;
}

/** Today's date, as a DAT's version gives it: YYYY-MM-DD, local time. */
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

/** The members of an archive as ROMs, read once; an error names the archive. */
Result<std::vector<FolderRom>> archiveRoms(ArchiveReader& archive) {
    // For a reader that lists ahead this already holds the members; otherwise the opening callback
    // below adds each one as it is reached. Adding them in both cases would give such members two
    // ROMs each.
    std::vector<ArchiveEntry> entries = archive.listing();
    std::map<std::size_t, Hashes> hashes;
    std::unique_ptr<DumpHasher> hasher;
    const Status read = archive.read(
        [&](const ArchiveEntry& entry) -> ChunkSink {
            if (!archive.listsAhead()) entries.push_back(entry);
            // One hasher serves all members in turn: it is replaced when a member opens, and both
            // the sink and the closing callback use it through the captured reference. A member
            // must therefore be closed before the next one opens.
            hasher = std::make_unique<DumpHasher>(everyHash(), entry.size);
            return [&](std::span<const std::uint8_t> bytes) { hasher->update(bytes); };
        },
        [&](const ArchiveEntry& entry) {
            const Hashes whole = hasher->finish().whole;
            // Members named in `sharing` get the same digests under their own index, so each still
            // finds an entry in the map and becomes a ROM.
            for (std::size_t i : entry.sharing) hashes[i] = whole;
            hashes[entry.index] = whole;
        });
    if (!read) return read.error();
    std::vector<FolderRom> roms;
    for (const ArchiveEntry& entry : entries) {
        const auto it = hashes.find(entry.index);
        // A member for which no digest was stored is left out, not given as a ROM with empty
        // hashes.
        if (it != hashes.end()) roms.push_back(FolderRom{entry.name, it->second});
    }
    return roms;
}

/** The members of a zip, 7z or RAR archive as ROMs. */
Result<std::vector<FolderRom>> archiveFileRoms(const fs::path& path) {
    // The streamed reader is a temporary that lives until the end of this full expression, so it
    // outlasts the whole read.
    if (!isZipName(path)) return archiveRoms(*openStreamedReader(path));
    auto zip = openZipReader(path);
    if (!zip) return zip.error();
    return archiveRoms(**zip);
}

/** The game a file of the folder is: an archive with its members, else the file itself. */
Result<FolderGame> gameOf(const CollectionFile& file, std::vector<std::string>& notes) {
    const fs::path path = file.path();
    const std::string shown = reportLine(file.rel.generic_string());
    // The stem drops folder and extension: "a/Game.zip" and "b/Game.nes" both become "Game".
    // runDirToDat lets numberAlike tell them apart afterwards.
    FolderGame game{file.rel.stem().string(), {}};
    // An archive that cannot be read is taken as a file, as the audit takes it.
    if (isZipName(file.rel) || isOtherArchiveName(file.rel)) {
        auto roms = archiveFileRoms(path);
        if (roms) {
            game.roms = std::move(*roms);
            if (game.roms.empty()) notes.push_back(shown + " holds no file: it is no game of the DAT");
            return game;
        }
        notes.push_back(reportLine(roms.error().message) + "; taken as a file");
    }
    // Reached by plain files and by archives whose reading failed. The ROM then keeps the full
    // file name with its extension, and its digests cover the file as it lies on disk.
    auto digest = digestFile(path, everyHash());
    if (!digest) return digest.error();
    game.roms.push_back(FolderRom{file.rel.filename().string(), digest->whole});
    return game;
}

/** Whether the file may be written: new, or a DAT dir2dat wrote. */
bool mayReplace(const fs::path& file) {
    std::error_code ec;
    // The status is that of the path itself, not of what a link points to, so a symbolic link is
    // refused below even when it leads to a regular file.
    const fs::file_status status = fs::symlink_status(file, ec);
    if (!fs::exists(status)) return true;
    // Files of 256 MiB (268,435,456 bytes) or more are refused unread. When the size cannot be
    // had, file_size gives the largest value, which is refused too.
    if (!fs::is_regular_file(status) || fs::file_size(file, ec) >= (std::uintmax_t{256} << 20)) return false;
    auto read = readDatTexts(file);
    return read && read->size() == 1 && read->front().shownAs == file && isOwnFolderDat(read->front().text);
}

std::string xmlName(std::string_view name) { return xmlEscaped(reportLine(name)); }

}  // namespace

// The first game of a name keeps it and later ones get the lowest free number from 2. Names
// present at the start are reserved: "A", "A", "A (2)" become "A", "A (3)", "A (2)", so a game
// whose name was already unique is not renamed.
void numberAlike(std::vector<FolderGame>& games) {
    std::set<std::string> taken;
    for (const FolderGame& game : games) taken.insert(game.name);
    std::set<std::string> given;
    for (FolderGame& game : games) {
        if (given.insert(game.name).second) continue;
        for (std::size_t n = 2;; ++n) {
            std::string name = game.name + " (" + std::to_string(n) + ")";
            if (taken.count(name) || given.count(name)) continue;
            given.insert(name);
            game.name = std::move(name);
            break;
        }
    }
}

std::string folderDatText(const std::vector<FolderGame>& games, std::string_view name, std::string_view version) {
    // This suffix and the author written below are what isOwnFolderDat looks for. Changing either
    // here alone would make a later run refuse to replace its own DAT.
    const std::string title = xmlName(std::string(name) + std::string(kDirDatSuffix));
    std::string text = std::string(kDatPrologue) + "\t<header>\n\t\t<name>" + title + "</name>\n\t\t<description>" + title +
                       "</description>\n\t\t<version>" + xmlName(version) + "</version>\n\t\t<author>" +
                       std::string(kFixdatAuthor) + "</author>\n\t</header>\n";
    for (const FolderGame& game : games) {
        text += "\t<game name=\"" + xmlName(game.name) + "\">\n\t\t<description>" + xmlName(game.name) + "</description>\n";
        for (const FolderRom& rom : game.roms) {
            DatRom entry;
            entry.name = reportLine(rom.name);
            entry.size = rom.hashes.size;
            entry.crc = rom.hashes.crc;
            entry.md5 = rom.hashes.md5;
            entry.sha1 = rom.hashes.sha1;
            entry.sha256 = rom.hashes.sha256;
            text += romElement(entry);
        }
        text += "\t</game>\n";
    }
    return text + "</datafile>\n";
}

bool isOwnFolderDat(std::string_view text) {
    const auto header = readDatHeader(text);
    return header && text.find("<datafile") != std::string_view::npos && header->author == kFixdatAuthor &&
           header->name.ends_with(kDirDatSuffix);
}

// The target is checked before the scan, so a refusal costs no hashing. Files are then hashed one
// by one into games, alike names are numbered, and the DAT is written last, in a single step;
// until then nothing on disk is changed.
int runDirToDat(const AuditOptions& options, const AuditSystem& system, const RunContext& context) {
    const auto fail = [&](const std::string& message, int status) {
        said(context.err, system.exe()) << message << "\n";
        return status;
    };
    // A relative target is taken from the run's working directory, not the process's current one.
    const fs::path target = (options.dirDat.is_absolute() ? options.dirDat : context.workdir / options.dirDat).lexically_normal();
    if (!mayReplace(target))
        return fail(target.string() + " exists and is not a DAT that dir2dat wrote; it was left as it is (name a new file)", 1);

    const ReportNames names(system.shortname());
    ScanRules rules;
    rules.recursive = true;
    rules.ownFolders = {names.renamed, names.checked};
    rules.skipNames = {std::string(kCategoryFileName), "Davi_ZIP.txt"};
    std::error_code ec;
    if (fs::equivalent(context.tool.startedDir, context.workdir, ec)) rules.skipNames.push_back(context.tool.programName);
    const CollectionListing listing = listCollection(context.workdir, rules);
    for (const std::string& problem : listing.problems) said(context.err, system.exe()) << problem << "\n";

    std::vector<FolderGame> games;
    std::vector<std::string> notes;
    bool failed = false;
    for (const CollectionFile& file : listing.files) {
        // The request is looked at between files, so a file or archive being hashed is finished
        // first.
        if (context.stop && context.stop->load()) return fail("stopped on request; no DAT was written", kStoppedOnRequest);
        const std::string name = file.rel.filename().string();
        // The length test keeps substr in range; a file called just ".csv" does not count as a CSV
        // report.
        const bool csv = name.size() > 4 && equalsIgnoreCase(std::string_view(name).substr(name.size() - 4), ".csv");
        // The target of an earlier run may lie in the scanned folder and must not list itself.
        // When it does not exist yet, equivalent gives false and nothing is skipped.
        if (csv || isOwnFile(file, system.shortname()) || fs::equivalent(file.path(), target, ec)) continue;
        auto game = gameOf(file, notes);
        if (!game) {
            notes.push_back(reportLine(game.error().message) + "; left out of the DAT");
            // Only a file that could not be hashed sets this. The DAT is still written without it,
            // and the exit status becomes kSomeStepsFailed.
            failed = true;
            continue;
        }
        if (!game->roms.empty()) games.push_back(std::move(*game));
    }
    for (const std::string& note : notes) said(context.err, system.exe()) << note << "\n";
    numberAlike(games);

    std::size_t roms = 0;
    for (const FolderGame& game : games) roms += game.roms.size();
    const std::string datName = options.dirDatName.empty() ? context.workdir.filename().string() : options.dirDatName;
    // A folder without games still gets a DAT, with a header and no game elements.
    if (const Status written = writeFileAtomic(target, folderDatText(games, datName, today())); !written)
        return fail(written.error().message, 1);
    said(context.out, system.exe()) << "wrote " << target.string() << ": " << games.size() << (games.size() == 1 ? " game, " : " games, ")
                                    << roms << (roms == 1 ? " ROM\n" : " ROMs\n");
    return failed ? kSomeStepsFailed : 0;
}

}  // namespace sw::audit
