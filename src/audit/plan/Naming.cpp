// SPDX-License-Identifier: GPL-3.0-or-later
#include "Naming.h"

#include "archive/StreamedArchive.h"
#include "model/SafeName.h"
#include "plan/SetCopier.h"

namespace sw::audit {

using namespace sw::dat;
namespace fs = std::filesystem;

namespace {

/** True when a part of the path ("/" between parts) starts with "." and is neither "." nor "..". */
bool hasHiddenPart(std::string_view path) {
    // The last part has no "/" after it, so the end is capped at the path's length and the next
    // start lies past it, which ends the loop. In "a/.b" the second part is the one that gives
    // true.
    std::size_t pos = 0;
    while (pos < path.size()) {
        const std::size_t end = std::min(path.find('/', pos), path.size());
        const std::string_view part = path.substr(pos, end - pos);
        if (part.starts_with('.') && part != "." && part != "..") return true;
        pos = end + 1;
    }
    return false;
}

void addNote(std::string& notes, const std::string& note) {
    if (!notes.empty()) notes += "; ";
    notes += note;
}

}  // namespace

// The request is kept by reference and the categories by pointer, so both must outlive this
// object. Null categories mean no category folder, and an unset windowsNamesOnly means no mapping
// by fatName.
Naming::Naming(const ToolRequest& request, fs::path folder, const CategoryMatcher* categories, std::optional<std::string> windowsNamesOnly)
    : m_request(request), m_folder(std::move(folder)), m_categories(categories), m_windowsNamesOnly(std::move(windowsNamesOnly)) {}

// Builds the folder first and the file name second, gathering notes on the way. A refusal returns
// at once with an empty path, so callers must look at `refused` before using `rel`.
Destination Naming::of(const AuditedFile& file, const DatGame& game, const DatRom& rom) const {
    fs::path rel = m_folder;
    std::string note;
    if (m_categories) {
        const std::string_view category = m_categories->categoryof(game.name);
        if (category != kNoCategory) {
            const auto folder = safeSubdirectory(category);
            if (!folder) return Destination{{}, "the category folder \"" + std::string(category) + "\" would lead outside " + rel.string(), {}};
            if (hasHiddenPart(category))
                note = "the category folder \"" + std::string(category) + "\" is made \"" + *folder +
                       "\", since a name starting with \".\" would be hidden";
            fs::path mapped;
            for (const fs::path& part : fs::path(*folder))
                if (!part.empty()) {
                    // A part that fatName leaves empty becomes "_", so that the folder level is
                    // not lost.
                    const std::string name = m_windowsNamesOnly ? fatName(part.string()) : part.string();
                    mapped /= name.empty() ? std::string("_") : name;
                }
            // The folder text ends in "/", and parent_path() takes off just that: "A/B/" gives
            // "A/B". Otherwise the comparison with the mapped path would always differ.
            const std::string shown = fs::path(*folder).parent_path().generic_string();
            if (m_windowsNamesOnly && mapped.generic_string() != shown)
                addNote(note, "the category folder \"" + shown + "\" is made \"" + mapped.generic_string() + "\", since " +
                                  *m_windowsNamesOnly + " refuses some of its characters");
            rel /= mapped;
        }
    }
    std::string name;
    if (!renamesFiles(m_request.verb)) {
        // A verb that does not rename keeps the file's present name, which still passes the length
        // and character checks below.
        name = file.file.rel.filename().string();
    } else if (file.archive) {
        // A 7z or RAR file keeps its own extension, since its contents are not converted by a
        // rename; "old.7z" becomes the game's name plus ".7z".
        name = game.name + (isOtherArchiveName(file.file.rel) ? file.file.rel.extension().string() : ".zip");
    } else if (game.roms.size() == 1) {
        // A one-file game is named as the game, which is also the name in the lists; the
        // extension comes from the DAT's file name for it.
        const fs::path romName(std::string(lastComponent(rom.name)));
        name = game.name + (romName.has_extension() ? romName.extension() : file.file.rel.extension()).string();
    } else {
        name = std::string(lastComponent(rom.name));
    }
    // The separator goes in before the length is measured, because the limit applies to the bytes
    // of the final spelling. A name of exactly kMaxNameBytes passes.
    const std::string wanted =
        renamesFiles(m_request.verb) ? withSeparator(name, m_request.separator) : name;
    if (wanted.size() > kMaxNameBytes)
        return Destination{{}, "the name \"" + wanted + "\" is " + std::to_string(wanted.size()) + " bytes long, longer than the " +
                                   std::to_string(kMaxNameBytes) + " bytes a file name may have; the file stays as it is", {}};
    auto safe = safeFileName(wanted);
    if (!safe) return Destination{{}, "the name \"" + name + "\" cannot be a file name", {}};
    if (wanted.starts_with('.'))
        addNote(note, "\"" + wanted + "\" is named \"" + *safe + "\", since a name starting with \".\" would be hidden");
    if (m_windowsNamesOnly) {
        const std::string mapped = fatName(*safe);
        // Unlike a category part, an empty file name gets no "_" but is refused.
        if (mapped.empty()) return Destination{{}, "the name \"" + name + "\" cannot be a file name on " + *m_windowsNamesOnly, {}};
        if (mapped != *safe)
            addNote(note, "\"" + *safe + "\" is named \"" + mapped + "\", since " + *m_windowsNamesOnly + " refuses some of its characters");
        safe = mapped;
    }
    return Destination{rel / *safe, {}, std::move(note)};
}

// Only the archive flag and a path that is not 7z or RAR matter to of() here, which then adds
// ".zip" to the game's name. This needs a verb that renames: with another, every game would get
// the name "game.zip".
Destination Naming::zipOf(const DatGame& game, const DatRom& firstRom) const {
    AuditedFile zip;
    zip.archive = true;
    zip.file.rel = "game.zip";
    return of(zip, game, firstRom);
}

// Neither the length limit nor fatName is applied to a member name. It is empty when safeFileName
// refuses the name, and callers must check that before they use it.
std::optional<std::string> Naming::memberName(const DatRom& rom) const {
    return safeFileName(withSeparator(lastComponent(rom.name), m_request.separator));
}

}  // namespace sw::audit
