// SPDX-License-Identifier: GPL-3.0-or-later
#include "InterruptedSettles.h"

#include "archive/ZipArchive.h"

#include <charconv>
#include <map>
#include <set>
#include <string_view>

#include <sys/stat.h>

namespace sw::audit {

namespace {

// Writes down originals that wait to be settled as NUL-ended text fields, reads them back, and
// settles them after a run that did not end. waitingRecord and readRecord go through the fields in
// the same order, so a change to one needs the same change in the other. The start and end words,
// with the count of parts, tell a full record from a broken one. finishInterruptedSettles checks
// the original's stamp first, then the parts in their new places, then the zip's own members, and
// changes the original only when all of these agree.
constexpr std::string_view kRecordStart = "settle", kRecordEnd = "end";

/** Each field ends with a NUL byte, which no path or member name holds. */
void put(std::string& out, std::string_view field) {
    out += field;
    out += '\0';
}

template <typename N>
void putNumber(std::string& out, N value) {
    put(out, std::to_string(value));
}

/** The stamp of the file at `where`, as a record keeps it; false when it is not a regular file. */
bool stampOf(const Location& where, WaitingOriginal& into) {
    struct stat st {};
    // lstat looks at the link and not at what it points to, so a symbolic link under the
    // original's name is refused here like a folder.
    if (::lstat(where.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    into.device = st.st_dev;
    into.inode = st.st_ino;
    into.size = static_cast<std::uint64_t>(st.st_size);
    // Seconds and nanoseconds become one number: 5 s and 7 ns give 5000000007. Times that differ
    // by a single nanosecond therefore count as another file.
    into.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return true;
}

/** Reads the fields of a journal's text in turn; a field cut short ends them. */
class Fields {
public:
    explicit Fields(std::string_view text) : m_text(text) {}
    bool atEnd() const { return m_at >= m_text.size(); }
    std::optional<std::string_view> next() {
        // Only a field closed by its NUL counts, so bytes cut off in the middle are not taken for
        // a shorter path or number. Two NULs in a row give an empty field, which is valid: a loose
        // file's part has an empty member name.
        const std::size_t end = m_text.find('\0', m_at);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view field = m_text.substr(m_at, end - m_at);
        m_at = end + 1;
        return field;
    }
    template <typename N>
    bool number(N& value) {
        const auto field = next();
        if (!field || field->empty()) return false;
        // A number too large for N fails too, such as 4294967296 for a 32-bit crc, and the record
        // is then refused.
        return std::from_chars(field->data(), field->data() + field->size(), value).ec == std::errc();
    }
    bool text(std::string& value) {
        const auto field = next();
        if (!field) return false;
        value = *field;
        return true;
    }
    bool path(std::filesystem::path& value) {
        std::string text;
        if (!this->text(text)) return false;
        value = text;
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

std::optional<WaitingOriginal> readRecord(Fields& fields) {
    WaitingOriginal r;
    int whole = 0;
    std::size_t parts = 0;
    if (!fields.path(r.original.root) || !fields.path(r.original.rel) || !fields.number(r.device) || !fields.number(r.inode) ||
        !fields.number(r.size) || !fields.number(r.modifiedNs) || !fields.number(whole) || !fields.number(parts))
        return std::nullopt;
    r.whole = whole != 0;
    // The count comes from the text and nothing is reserved by it: one that is too high runs out
    // of fields, and the record is refused.
    for (std::size_t i = 0; i < parts; ++i) {
        WaitingOriginal::Part p;
        if (!fields.text(p.member) || !fields.number(p.size) || !fields.number(p.crc) || !fields.path(p.target.root) ||
            !fields.path(p.target.rel))
            return std::nullopt;
        r.parts.push_back(std::move(p));
    }
    const auto end = fields.next();
    // The end word must come right after the counted parts. With a count of 1 and two parts
    // written, the second part's member name would stand here and the record would be refused.
    if (!end || *end != kRecordEnd || r.original.root.empty() || r.original.rel.empty()) return std::nullopt;
    return r;
}

}  // namespace

std::optional<std::string> waitingRecord(WaitingOriginal original) {
    // The stamp is taken here from the file on disk and overwrites whatever device, inode, size
    // and time the caller's copy held.
    if (!stampOf(original.original, original)) return std::nullopt;
    std::string out;
    put(out, kRecordStart);
    put(out, original.original.root.native());
    put(out, original.original.rel.native());
    putNumber(out, original.device);
    putNumber(out, original.inode);
    putNumber(out, original.size);
    putNumber(out, original.modifiedNs);
    putNumber(out, original.whole ? 1 : 0);
    putNumber(out, original.parts.size());
    for (const WaitingOriginal::Part& p : original.parts) {
        put(out, p.member);
        putNumber(out, p.size);
        putNumber(out, p.crc);
        put(out, p.target.root.native());
        put(out, p.target.rel.native());
    }
    put(out, kRecordEnd);
    return out;
}

std::vector<WaitingOriginal> readWaitingRecords(const std::string& text) {
    std::vector<WaitingOriginal> records;
    Fields fields(text);
    while (!fields.atEnd()) {
        const auto start = fields.next();
        if (!start || *start != kRecordStart) break;
        auto record = readRecord(fields);
        // Nothing after a broken record is read, because the place where the next one starts is no
        // longer known. The records before it are kept.
        if (!record) break;
        records.push_back(std::move(*record));
    }
    return records;
}

FinishedSettles finishInterruptedSettles(Collection& collection, std::vector<WaitingOriginal> records,
                                         const std::filesystem::path& home) {
    FinishedSettles finished;
    std::set<Location> synced;
    // A later record of an original (more of it went) takes the place of the ones before.
    std::map<Location, std::size_t> last;
    for (std::size_t r = 0; r < records.size(); ++r) last[records[r].original] = r;
    for (std::size_t r = 0; r < records.size(); ++r) {
        // For records of a, b and a again, last holds 2 for a and 1 for b: record 0 is passed
        // over, and the others are settled in journal order.
        if (last.at(records[r].original) != r) continue;
        WaitingOriginal& record = records[r];
        Location original = record.original;
        original.shownWhole = original.root != home;
        const std::string shown = original.shown();
        // Gone, settled already, or another file now: nothing of the record is left to do.
        WaitingOriginal now;
        if (!stampOf(original, now) || now.device != record.device || now.inode != record.inode || now.size != record.size ||
            now.modifiedNs != record.modifiedNs)
            continue;
        const auto stays = [&](const std::string& why) {
            finished.notes.push_back(shown + ": a run before was to take out what it wrote elsewhere, but " + why +
                                     "; it stays as it is");
        };
        // A record without parts shows nothing written elsewhere, so its original stays, without a
        // note.
        bool ready = !record.parts.empty();
        for (WaitingOriginal::Part& p : record.parts) {
            p.target.shownWhole = p.target.root != home;
            // Asked for each part, even when its target came up before: one zip can be the target
            // of several parts, and finding one of them there says nothing of the others.
            if (const Status held = collection.holdsDump(p.target, p.size, p.crc); !held) {
                stays(p.target.shown() + " does not hold " + (p.member.empty() ? std::string("its bytes") : p.member) + " (" +
                      held.error().message + ")");
                ready = false;
                break;
            }
            if (!synced.insert(p.target).second) continue;
            if (const Status durable = collection.syncFile(p.target); !durable) {
                stays(durable.error().message);
                ready = false;
                break;
            }
        }
        if (!ready) continue;
        if (!isZipName(original.rel)) {
            // Only a zip is rewritten here. Any other original goes as a whole or not at all, so
            // one with content still left in it stays.
            if (!record.whole) continue;
            if (const Status removed = collection.remove(original); !removed) {
                stays("it cannot be removed: " + removed.error().message);
                continue;
            }
            finished.log.push_back(LogEntry{LogEntry::Kind::removed, shown, {}, {}});
            continue;
        }
        const auto zip = collection.zipFacts(original);
        if (!zip) {
            stays("it cannot be read as a zip now");
            continue;
        }
        if (zip->keptWhole) continue;  // never rewritten: its own run said so already
        // Marks the members that a part has claimed, so that no member answers for two parts. With
        // members A, B, A and parts A, A, the first part takes index 0, the second index 2, and
        // only B is kept. A single A in the zip would leave the second part unmatched.
        std::vector<bool> out(zip->members.size(), false);
        bool found = true;
        for (const WaitingOriginal::Part& p : record.parts) {
            std::size_t k = 0;
            while (k < zip->members.size() && (out[k] || zip->members[k].name != p.member || zip->members[k].size != p.size ||
                                               zip->members[k].crc != p.crc))
                ++k;
            if (k == zip->members.size()) {
                found = false;
                break;
            }
            out[k] = true;
        }
        // One part without its member is enough to leave the whole zip alone, even when the others
        // were found.
        if (!found) {
            stays("it does not hold what it held then");
            continue;
        }
        std::vector<ZipWriterMember> kept;
        for (std::size_t k = 0; k < zip->members.size(); ++k)
            if (!out[k]) {
                const ZipMember& m = zip->members[k];
                // Names the original as the source, with the member's index in it, which tells
                // apart members that share a name.
                kept.push_back(ZipWriterMember{m.name, m.size, m.crc, original.path(), m.index});
            }
        // With every member claimed there is nothing to write, so the zip is removed instead of
        // being replaced by an empty one.
        if (kept.empty()) {
            if (const Status removed = collection.remove(original); !removed) {
                stays("it cannot be removed: " + removed.error().message);
                continue;
            }
            finished.log.push_back(LogEntry{LogEntry::Kind::removed, shown, {}, {}});
            continue;
        }
        if (const Status rewritten = collection.rewriteArchive(original, std::move(kept)); !rewritten) {
            stays(rewritten.error().message);
            continue;
        }
        // Reached only after the rewrite succeeded: a failure above gives a note and no Log entry.
        finished.log.push_back(LogEntry{LogEntry::Kind::rewritten, shown, {}, {}});
    }
    return finished;
}

}  // namespace sw::audit
