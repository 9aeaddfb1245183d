// SPDX-License-Identifier: GPL-3.0-or-later
#include "PatchRun.h"

#include "Messages.h"
#include "apply/MoveJournal.h"
#include "archive/ArchiveReader.h"
#include "archive/ZipWriter.h"
#include "digest/DumpDigest.h"
#include "model/LogEntry.h"
#include "model/SafeName.h"
#include "patch/PatchFormats.h"
#include "patch/PatchSource.h"
#include "report/ReportWriter.h"
#include "scan/CollectionScan.h"

#include "core/AtomicFile.h"
#include "core/NoReplaceRename.h"
#include "core/TemporaryName.h"
#include "core/TextUtil.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

/** A patch file larger than this is refused unread: no patch for a ROM comes near it. */
constexpr std::uint64_t kLargestPatch = 1024ull * 1024 * 1024;
// Marks the temporary name a loose target is written under until write() gives it its final one.
constexpr std::string_view kTempKind = ".swtmp-";
/** The most header bytes a form of a dump leaves out: a copier's 512. */
constexpr std::size_t kHeadBytes = 512;

// Keeps the dot, so "Game.ZIP" gives ".zip". The cast to unsigned char is needed because
// std::tolower is undefined for negative values, which a plain char of a non-ASCII name can have.
std::string lowerExtension(const fs::path& path) {
    std::string ext = path.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Keeps patches that lie in the collection, loose or in a zip, from being listed as dumps to
// patch.
bool isPatchName(const fs::path& path) {
    const std::string ext = lowerExtension(path);
    return ext == ".ips" || ext == ".bps" || ext == ".ups";
}

/** A patch as read: where it was given, its name (without extension) and its bytes. */
struct PatchFile {
    // The path as the user gave it, not the resolved one; messages and the Log use it.
    std::string shown;
    // For a patch in a zip this comes from the member, not from the zip. The output is named after
    // it.
    std::string name;
    std::vector<std::uint8_t> bytes;
};

/** A dump the patches may be for: a loose file, or a member of a zip. */
struct Source {
    // For a member this is the zip that holds it.
    CollectionFile file;
    bool member = false;
    std::string memberName;
    // The member's index in the archive's listing, by which readSource() finds it again; 0 and
    // unused for a loose file.
    std::size_t index = 0;
    std::uint64_t size = 0;
    /** The name an IPS patch is compared with: the file's or member's, without extension. */
    std::string name;
};

/** One form of a dump: as it is (no header), or without a header. */
struct Form {
    HeaderKind header = HeaderKind::none;
    // The header's bytes are already taken off, so this compares directly with the source size a
    // patch states.
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

/** The CRC32s of a dump's forms in one pass: as it is, and after each header its first bytes carry. */
class FormHasher {
public:
    // The total must be the dump's full size, known before the first byte: the header check uses
    // it, and finish() takes the header sizes off it.
    FormHasher(std::vector<HeaderKind> kinds, std::uint64_t total) : m_kinds(std::move(kinds)), m_total(total) {}

    // Holds back the first 512 bytes until decide() can tell which headers are there. Chunks may
    // be split anywhere: with chunks of 300 and 400 bytes, 212 of the second complete the head and
    // the other 188 go to the forms.
    void update(std::span<const std::uint8_t> bytes) {
        // Must come before the split below, as the CRC32 of the whole dump covers the head too.
        m_whole = crc32(m_whole, bytes.data(), static_cast<uInt>(bytes.size()));
        if (!m_decided) {
            const std::size_t take = std::min(kHeadBytes - m_head.size(), bytes.size());
            m_head.insert(m_head.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
            bytes = bytes.subspan(take);
            if (m_head.size() < kHeadBytes) return;
            decide();
        }
        // Only what follows the head is left in the span here; decide() has already put the head's
        // share into each form.
        for (auto& [kind, crc] : m_forms) crc = crc32(crc, bytes.data(), static_cast<uInt>(bytes.size()));
    }

    // A dump shorter than 512 bytes has not been decided in update(), so that happens here with
    // the short head. The form as stored comes first. With a 16-byte header, a dump of 40976 bytes
    // also gets a form of 40960.
    std::vector<Form> finish() {
        if (!m_decided) decide();
        std::vector<Form> forms{{HeaderKind::none, m_total, static_cast<std::uint32_t>(m_whole)}};
        for (const auto& [kind, crc] : m_forms) forms.push_back({kind, m_total - headerSize(kind), static_cast<std::uint32_t>(crc)});
        return forms;
    }

private:
    void decide() {
        m_decided = true;
        for (const HeaderKind kind : m_kinds) {
            const std::uint64_t skip = headerSize(kind);
            // The size test comes first, as it keeps the subtraction and the pointer below within
            // a head that may be shorter than the header.
            if (skip > m_head.size() || !hasHeader(kind, m_head, m_total)) continue;
            // Starts the form's CRC32 with the head bytes after the header: 496 of them for a full
            // head and a 16-byte header.
            m_forms.emplace_back(kind, crc32(crc32(0L, Z_NULL, 0), m_head.data() + skip, static_cast<uInt>(m_head.size() - skip)));
        }
    }

    std::vector<HeaderKind> m_kinds;
    std::uint64_t m_total;
    std::vector<std::uint8_t> m_head;
    bool m_decided = false;
    uLong m_whole = crc32(0L, Z_NULL, 0);
    std::vector<std::pair<HeaderKind, uLong>> m_forms;
};

/** What a patch will do: its target and where it goes, or why it is refused. */
struct PlannedPatch {
    // Its kind steers the run: plan() sets moved when the name is free and clash when it is taken,
    // and write() may turn moved into clash or failed.
    LogEntry entry;
    /** The output's path below the ROM folder, and for a zip the member's name. */
    fs::path rel;
    bool zipped = false;
    std::string memberName;
    // The whole patched file, held in memory until it is written.
    std::vector<std::uint8_t> target;
};

// One run over the patches given: run() lists the dumps once, then takes each patch through
// plan(), which finds its dump and applies it in memory, and write(), which puts the result on
// disk. The lists, notes and counters below carry over from patch to patch, so an object serves
// for a single run.
class PatchRun {
public:
    PatchRun(const AuditOptions& options, const AuditSystem& system, const RunContext& context)
        : m_options(options), m_system(system), m_context(context), m_names(system.shortname()),
          m_folder(std::string(system.shortname()) + "Patched") {}

    int run();

private:
    // Only prints. A caller whose failure must show in the exit status also sets m_stepFailed or
    // raises m_refused.
    void fail(const std::string& message) const { said(m_context.err, m_system.exe()) << message << "\n"; }
    bool stopRequested() const { return m_context.stop && m_context.stop->load(); }
    /** Refuses a patch: said now, and a note of the Log. */
    void refuse(const std::string& shown, const std::string& why);
    Result<PatchFile> readPatch(const fs::path& given) const;
    void listSources();
    /** Reads a source's bytes in order into the sink. */
    Status readSource(const Source& source, const ChunkSink& sink) const;
    /**
     * The forms of a source, read once when a patch asks for a CRC32 of its size: as stored or
     * with a header more; nothing for a source of another size, which is not read.
     */
    const std::vector<Form>* formsOf(std::size_t source, std::uint64_t wantedSize);
    // Returns nothing both for a refused patch, which is counted in m_refused, and when a stop
    // request interrupts the search, which is not.
    std::optional<PlannedPatch> plan(const fs::path& given);
    /** Writes a planned patch's file; its Log entry tells what became of it. */
    void write(PlannedPatch& planned);

    const AuditOptions& m_options;
    const AuditSystem& m_system;
    const RunContext& m_context;
    ReportNames m_names;
    std::string m_folder;
    // Filled by listSources() before the first plan() and unchanged afterwards, as m_forms uses
    // the same indices.
    std::vector<Source> m_sources;
    // An unset element is a source not read yet; an empty list is one whose reading failed, which
    // is not tried again.
    std::vector<std::optional<std::vector<Form>>> m_forms;
    std::vector<std::string> m_notes;
    // Output paths planned so far in this run. They let a dry run, which writes nothing, still see
    // that two patches want the same name.
    std::set<std::string> m_planned;
    std::size_t m_refused = 0;
    // Set when write() fails, but not when a name is taken, so a clash alone leaves the exit
    // status at 0.
    bool m_stepFailed = false;
};

void PatchRun::refuse(const std::string& shown, const std::string& why) {
    const std::string text = shown + ": " + why + "; not patched, nothing was written";
    fail(text);
    m_notes.push_back(reportLine(text));
    ++m_refused;
}

// Takes a loose patch or a zip holding a single file. Sizes are checked before any bytes are read,
// so an oversized file costs no memory.
Result<PatchFile> PatchRun::readPatch(const fs::path& given) const {
    const fs::path path = given.is_absolute() ? given : m_context.workdir / given;
    PatchFile patch;
    patch.shown = given.string();
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) return Error{patch.shown + ": cannot be read: " + ec.message()};
    if (size > kLargestPatch) return Error{patch.shown + ": " + std::to_string(size) + " bytes is too large for a patch"};
    if (lowerExtension(path) == ".zip") {
        auto zip = openZipReader(path);
        if (!zip) return zip.error();
        std::vector<const ArchiveEntry*> files;
        for (const ArchiveEntry& entry : (*zip)->listing())
            if (!entry.name.ends_with('/')) files.push_back(&entry);
        // Folder entries, whose names end in a slash, are not counted. An empty zip is refused
        // here too, which makes the front() calls below valid.
        if (files.size() != 1)
            return Error{patch.shown + ": holds " + std::to_string(files.size()) + " files; a zip of a patch holds that one patch alone"};
        // The check above saw only the zip's own size, and a small zip can hold a large member.
        if (files.front()->size > kLargestPatch)
            return Error{patch.shown + ": its member is too large for a patch"};
        const std::size_t wanted = files.front()->index;
        patch.name = fs::path(std::string(lastComponent(files.front()->name))).stem().string();
        const Status read = (*zip)->read(
            [&](const ArchiveEntry& entry) -> ChunkSink {
                // Only the wanted entry gets a sink that collects bytes; the others get an empty
                // one.
                if (entry.index != wanted) return {};
                return [&](std::span<const std::uint8_t> bytes) { patch.bytes.insert(patch.bytes.end(), bytes.begin(), bytes.end()); };
            },
            [](const ArchiveEntry&) {});
        if (!read) return read.error();
        return patch;
    }
    patch.name = path.stem().string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Error{patch.shown + ": cannot be read: " + std::strerror(errno)};
    patch.bytes.resize(static_cast<std::size_t>(size));
    const ssize_t got = readFull(fd, patch.bytes.data(), patch.bytes.size());
    // Saved at once, because close() may overwrite errno before the message is made.
    const int error = errno;
    ::close(fd);
    if (got < 0) return Error{patch.shown + ": cannot be read: " + std::strerror(error)};
    // Drops the zero bytes left at the end if the file became shorter after its size was taken.
    patch.bytes.resize(static_cast<std::size_t>(got));
    return patch;
}

// Problems here are reported and do not end the run: a zip that cannot be opened merely adds no
// sources. Files ending in .7z or .rar are passed over without a message.
void PatchRun::listSources() {
    ScanRules rules;
    rules.ownFolders = {m_names.renamed, m_names.checked};
    rules.skipNames = {m_names.have, m_names.miss, m_names.log, m_names.scan, m_names.dupes, m_names.groupinfo};
    CollectionListing listing = listCollection(m_context.workdir, rules);
    for (const std::string& problem : listing.problems) fail(problem);
    for (const CollectionFile& file : listing.files) {
        if (isPatchName(file.rel)) continue;
        const std::string ext = lowerExtension(file.rel);
        if (ext == ".7z" || ext == ".rar") continue;
        if (ext != ".zip") {
            m_sources.push_back(Source{file, false, {}, 0, file.size, file.rel.stem().string()});
            continue;
        }
        auto zip = openZipReader(file.path());
        if (!zip) {
            fail(zip.error().message);
            continue;
        }
        for (const ArchiveEntry& entry : (*zip)->listing()) {
            // A member counts only when its own index stands first in its sharing list, so members
            // with the same list give one source. The list must not be empty.
            if (entry.name.ends_with('/') || entry.sharing.front() != entry.index || isPatchName(entry.name)) continue;
            const std::string name = fs::path(std::string(lastComponent(entry.name))).stem().string();
            m_sources.push_back(Source{file, true, entry.name, entry.index, entry.size, name});
        }
    }
}

// The sink may already have received part of the data when an error is returned, so a caller must
// drop what it collected.
Status PatchRun::readSource(const Source& source, const ChunkSink& sink) const {
    if (source.member) {
        auto zip = openZipReader(source.file.path());
        if (!zip) return zip.error();
        return (*zip)->read([&](const ArchiveEntry& entry) -> ChunkSink { return entry.index == source.index ? sink : ChunkSink{}; },
                            [](const ArchiveEntry&) {});
    }
    const int fd = ::open(source.file.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Error{source.file.path().string() + ": cannot be read: " + std::strerror(errno)};
    std::vector<std::uint8_t> buffer(1 << 20);
    for (;;) {
        const ssize_t got = readFull(fd, buffer.data(), buffer.size());
        if (got < 0) {
            // The message is built before close(), which may change errno.
            const Error e{source.file.path().string() + ": cannot be read: " + std::strerror(errno)};
            ::close(fd);
            return e;
        }
        if (got == 0) break;
        sink(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)));
    }
    ::close(fd);
    return success();
}

// Compares sizes first, so that a large collection is not read for each patch. If a patch wants
// 40960 bytes and the system has a 16-byte header, only sources of 40960 or 40976 bytes are read.
const std::vector<Form>* PatchRun::formsOf(std::size_t index, std::uint64_t wantedSize) {
    const Source& source = m_sources[index];
    const std::vector<HeaderKind> headers = headersOf(m_system);
    const bool plausible = source.size == wantedSize || std::any_of(headers.begin(), headers.end(), [&](HeaderKind kind) {
                               return source.size == wantedSize + headerSize(kind);
                           });
    if (!plausible) return nullptr;
    // Changes the size on the first call only. The pointer returned below stays valid because the
    // list of sources no longer grows.
    m_forms.resize(m_sources.size());
    if (!m_forms[index]) {
        FormHasher hasher(headers, source.size);
        const Status read = readSource(source, [&](std::span<const std::uint8_t> bytes) { hasher.update(bytes); });
        if (!read) fail(read.error().message);
        // A failed read is stored as an empty list: it matches no patch, and its error is reported
        // once rather than for every patch.
        m_forms[index] = read ? hasher.finish() : std::vector<Form>{};
    }
    return &*m_forms[index];
}

// Finds the dump, applies the patch in memory and chooses the output's name, without touching the
// disk except to read. An IPS patch is matched by name, the other formats by the size and CRC32
// they state.
std::optional<PlannedPatch> PatchRun::plan(const fs::path& given) {
    auto patch = readPatch(given);
    if (!patch) {
        // Does not go through refuse(), which would put the patch's name before a message that
        // already begins with it.
        fail(patch.error().message + "; not patched, nothing was written");
        m_notes.push_back(reportLine(patch.error().message + "; not patched, nothing was written"));
        ++m_refused;
        return std::nullopt;
    }
    const std::string& shown = patch->shown;
    const auto header = readPatchHeader(patch->bytes);
    if (!header) {
        refuse(shown, header.error().message);
        return std::nullopt;
    }
    std::optional<std::size_t> chosen;
    HeaderKind form = HeaderKind::none;
    // An IPS patch carries no checksum of its source, so only its name can tell which dump it is
    // for.
    if (header->format == PatchFormat::ips) {
        std::vector<std::string> names;
        // One name for each source in the same order, so the indices chosen can be used on
        // m_sources directly.
        for (const Source& source : m_sources) names.push_back(source.name);
        const NameChoice choice = chooseByName(patch->name, names);
        if (choice.outcome == NameChoice::Outcome::ambiguous) {
            std::string which;
            for (const std::size_t i : choice.matches) which += (which.empty() ? "" : ", ") + m_sources[i].file.rel.string() +
                                                               (m_sources[i].member ? "/" + m_sources[i].memberName : "");
            refuse(shown, "ambiguous: its name fits " + which + "; name the patch after one of them");
            return std::nullopt;
        }
        if (choice.outcome == NameChoice::Outcome::none) {
            const std::string key = patchNameKey(patch->name);
            // Serves only the message: it tells a user whose sole match is a bad dump why that
            // dump was not used.
            const bool bad = std::any_of(m_sources.begin(), m_sources.end(),
                                         [&](const Source& s) { return isBadDumpName(s.name) && patchNameKey(s.name) == key; });
            refuse(shown, bad ? "only a bad dump ([b]) of the collection is named for it, and a bad dump is never patched"
                              : "no dump of the collection is named for it (\"" + key + "\")");
            return std::nullopt;
        }
        // The form stays at none, so an IPS patch is applied to the dump as stored, with any
        // header it has.
        chosen = choice.index;
    } else {
        // The first source that matches in listing order wins. The size and CRC32 read through the
        // optionals must be set for every format other than IPS.
        for (std::size_t i = 0; i < m_sources.size() && !chosen; ++i) {
            // Checked for each source because this search may read many dumps. No refusal is
            // recorded; run() notices the stop by itself.
            if (stopRequested()) return std::nullopt;
            if (isBadDumpName(m_sources[i].name)) continue;
            const std::vector<Form>* forms = formsOf(i, *header->sourceSize);
            if (!forms) continue;
            for (const Form& f : *forms)
                if (f.crc == *header->sourceCrc && f.size == *header->sourceSize) {
                    chosen = i;
                    form = f.header;
                    break;
                }
        }
        if (!chosen) {
            // Eight hexadecimal digits and the terminating zero.
            char crc[9];
            std::snprintf(crc, sizeof crc, "%08X", *header->sourceCrc);
            refuse(shown, "no dump of the collection, with or without a header, has the source's CRC32 " + std::string(crc) + " and " +
                              std::to_string(*header->sourceSize) + " bytes the " + formatName(header->format) + " patch was made for");
            return std::nullopt;
        }
    }
    const Source& source = m_sources[*chosen];
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(source.size));
    // Reads the dump again even after a CRC32 match, since only the checksums of its forms were
    // kept.
    const Status read = readSource(source, [&](std::span<const std::uint8_t> chunk) { bytes.insert(bytes.end(), chunk.begin(), chunk.end()); });
    if (!read) {
        refuse(shown, read.error().message);
        return std::nullopt;
    }
    // The limit keeps subspan() within the data if the file has become shorter since its forms
    // were hashed.
    const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(headerSize(form), bytes.size()));
    // A header that was skipped is not put back: the target is what the patch makes from the
    // headerless data.
    auto target = applyPatch(patch->bytes, std::span<const std::uint8_t>(bytes).subspan(skip));
    if (!target) {
        refuse(shown, target.error().message);
        return std::nullopt;
    }
    PlannedPatch planned;
    planned.target = std::move(*target);
    planned.zipped = source.member;
    // The extension comes from the dump, the rest from the patch: "Hack.ips" on a loose "Game.nes"
    // gives "Hack.nes", and on a zipped one "Hack.zip" with "Hack.nes" inside.
    const std::string ext = source.member ? fs::path(source.memberName).extension().string() : source.file.rel.extension().string();
    const auto name = safeFileName(patch->name + (source.member ? ".zip" : ext));
    if (!name) {
        refuse(shown, "its name cannot be a file name");
        return std::nullopt;
    }
    if (source.member) planned.memberName = safeFileName(patch->name + ext).value_or("_");
    planned.rel = fs::path(m_folder) / *name;
    planned.entry.from = reportLine(shown);
    planned.entry.to = reportLine(planned.rel.string());
    std::error_code ec;
    // Asks for the status of the link itself, so a symbolic link that points nowhere also counts
    // as a taken name.
    const bool taken = fs::exists(fs::symlink_status(m_context.workdir / planned.rel, ec)) || m_planned.contains(planned.rel.string());
    planned.entry.kind = taken ? LogEntry::Kind::clash : LogEntry::Kind::moved;
    m_planned.insert(planned.rel.string());
    return planned;
}

// Expects an entry of kind moved and leaves it so on success. The name is tested again when the
// file is put in place, as another program may have taken it since plan() looked.
void PatchRun::write(PlannedPatch& planned) {
    const fs::path target = m_context.workdir / planned.rel;
    const auto failed = [&](const std::string& why) {
        planned.entry.kind = LogEntry::Kind::failed;
        planned.entry.reason = why;
        fail(planned.entry.from + ": " + why);
        m_stepFailed = true;
    };
    std::error_code ec;
    // Must come before create_directories(), which accepts a link to a folder as an existing
    // folder.
    if (fs::is_symlink(m_context.workdir / m_folder, ec))
        return failed(m_folder + " is a symbolic link; nothing is written through it");
    fs::create_directories(target.parent_path(), ec);
    if (ec) return failed("cannot make " + m_folder + ": " + ec.message());
    if (planned.zipped) {
        ZipWriterMember member;
        member.name = planned.memberName;
        member.size = planned.target.size();
        member.crc = crc32Of(planned.target);
        member.bytes.assign(planned.target.begin(), planned.target.end());
        const auto written = ZipWriter::writeNew(target, {std::move(member)});
        if (!written) return failed(written.error().message);
        if (*written == RebuildOutcome::clash) planned.entry.kind = LogEntry::Kind::clash;
        return;
    }
    const fs::path temp = temporaryFor(target, kTempKind);
    // O_EXCL makes the call fail on an existing temporary file instead of writing into it.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return failed(temp.string() + ": cannot be created: " + std::strerror(errno));
    std::size_t done = 0;
    int error = 0;
    while (done < planned.target.size() && error == 0) {
        const ssize_t put = ::write(fd, planned.target.data() + done, planned.target.size() - done);
        if (put < 0 && errno == EINTR) continue;
        // A write that takes no bytes is treated as an I/O error; otherwise the loop could go on
        // forever.
        if (put <= 0) error = put < 0 ? errno : EIO;
        else done += static_cast<std::size_t>(put);
    }
    // Flushed before the rename, so that the final name is not given to data the disk does not
    // hold yet.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    // close() can report a late write error, but an earlier error is kept as the real cause.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        fs::remove(temp, ec);
        return failed(target.string() + ": cannot be written: " + std::strerror(error));
    }
    // Gives the finished file its name without replacing one that exists; in that case the
    // temporary file is removed and the entry becomes a clash.
    const MoveResult moved = moveNoReplace(temp, target);
    if (moved.outcome == MoveOutcome::moved) return;
    fs::remove(temp, ec);
    if (moved.outcome == MoveOutcome::clash) planned.entry.kind = LogEntry::Kind::clash;
    else failed(target.string() + ": " + moved.reason);
}

int PatchRun::run() {
    // This check applies to a dry run as well, while the permission check below is left out for
    // one.
    if (m_context.readOnly && m_context.readOnly(m_context.workdir)) {
        fail(m_context.workdir.string() + " is on a read-only medium: no patched file can be written there; nothing was changed");
        return 1;
    }
    if (!m_options.dryRun && m_context.writable && !m_context.writable(m_context.workdir)) {
        fail("cannot write in " + m_context.workdir.string() + ": permission denied; nothing was changed");
        return 1;
    }
    listSources();
    const fs::path folder = m_context.workdir / m_folder;
    std::error_code ec;
    // Left out when the folder is a symbolic link, which write() refuses to use too.
    if (!m_options.dryRun && fs::is_directory(folder, ec) && !fs::is_symlink(folder, ec)) ZipWriter::sweepFolder(folder);
    std::optional<MoveJournal> journal;
    if (!m_options.dryRun) journal.emplace(m_context.workdir / m_names.log);
    // One patch at a time, planned then written, so that only one target is held at once.
    std::vector<LogEntry> entries;
    bool stopped = false;
    for (const fs::path& given : m_options.patches) {
        if (stopRequested()) {
            stopped = true;
            break;
        }
        auto planned = plan(given);
        if (!planned) continue;
        if (!m_options.dryRun && planned->entry.kind == LogEntry::Kind::moved) {
            write(*planned);
            // Recorded straight after each write, so the journal holds the files already written
            // if the run breaks off. A failed append is reported but does not change the exit
            // status.
            if (planned->entry.kind == LogEntry::Kind::moved && !journal->append(moveLine(planned->entry, false))) fail(journal->error());
        }
        entries.push_back(planned->entry);
    }
    // Also catches a request that came during the last patch, after the loop's own check.
    stopped = stopped || stopRequested();
    const auto count = [&](LogEntry::Kind kind) {
        return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [&](const LogEntry& e) { return e.kind == kind; }));
    };
    // In a dry run nothing is written, so this counts the files that would be.
    const std::size_t written = count(LogEntry::Kind::moved);
    if (m_options.dryRun) {
        if (stopped) {
            fail("stopped on request; nothing was changed");
            return kStoppedOnRequest;
        }
        for (const std::string& line : logLines(entries, ChangeLog::all, false)) m_context.out << line << "\n";
        m_context.out << "dry run: " << written << " patched files would be written; nothing was changed\n";
        return m_refused > 0 ? kSomeStepsFailed : 0;
    }
    // Each patch dealt with is either an entry or a refusal: with 3 entries and 1 refusal out of
    // 10 patches, the note says "after 4 of 10".
    if (stopped)
        m_notes.push_back("stopped on request after " + std::to_string(entries.size() + m_refused) + " of " +
                          std::to_string(m_options.patches.size()) + " patches");
    // The Log as a rename's reads: a count line and an empty line, the files written, the names taken, the notes.
    std::string log = " " + std::to_string(written) + " patched files written, " + std::to_string(entries.size() - written) +
                      " names taken or failed, " + std::to_string(m_refused) + " patches refused" + std::string(kLineEnd) +
                      std::string(kLineEnd);
    for (const std::string& line : logLines(entries, ChangeLog::all, false)) log += line + std::string(kLineEnd);
    // Goes to the same path as the journal, so the full Log takes the place of the lines appended
    // during the run.
    const Status logged = writeFileAtomic(m_context.workdir / m_names.log, log + notesText(m_notes));
    if (!logged) {
        fail(logged.error().message);
        // Without a Log, the files written are listed on the error stream so that their record is
        // not lost.
        for (const LogEntry& entry : entries)
            if (entry.kind == LogEntry::Kind::moved) m_context.err << moveLine(entry, false);
        return written > 0 ? kMovedButReportsFailed : 1;
    }
    said(m_context.out, m_system.exe()) << (stopped ? "stopped on request: " : "") << written << " patched files written into "
                                        << m_folder << ", " << count(LogEntry::Kind::clash) << " names taken, " << m_refused
                                        << " patches refused (see " << m_names.log << ")\n";
    // A stop takes precedence over failures and refusals in the exit status.
    if (stopped) return kStoppedOnRequest;
    return m_stepFailed || m_refused > 0 ? kSomeStepsFailed : 0;
}

}  // namespace

// Makes a new object for each call, so no sources, notes or counts remain from an earlier run.
int runPatch(const AuditOptions& options, const AuditSystem& system, const RunContext& context) {
    return PatchRun(options, system, context).run();
}

}  // namespace sw::audit
