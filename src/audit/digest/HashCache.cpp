// SPDX-License-Identifier: GPL-3.0-or-later
#include "HashCache.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

/** Raised when the layout of the table changes: older tables are dropped. */
constexpr int kSchemaVersion = 1;
/**
 * The layouts of a row's bytes. The second adds a SHA-256 to an entry; rows of the first are
 * read as they are (no entry of theirs has one) and a row is written in the first unless some
 * entry has a SHA-256, so an earlier build sharing the file still reads all it can.
 */
constexpr std::uint8_t kRowFormat = 1;
// Any other first byte makes decodeDigests reject the row, so a further layout needs its own value
// here and a branch in both encodeDigests and decodeDigests.
constexpr std::uint8_t kRowFormatSha256 = 2;

// Owns one prepared statement and finalizes it when the scope ends. sqlite3_close refuses a
// connection that still has open statements, so a Statement must be gone before HashCache::close()
// runs; the callers keep each one in an inner block for that.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    // Finalizing a null statement does nothing, so a failed prepare needs no special case.
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return m_rc == SQLITE_OK; }
    int prepareCode() const { return m_rc; }
    sqlite3_stmt* get() const { return m_stmt; }
    // Parameters are numbered from 1, while the columns of a result row are numbered from 0.
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which flush() relies on: it binds the
    // temporary string returned by encodeDigests.
    void text(int i, const std::string& s) { sqlite3_bind_text(m_stmt, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT); }
    void integer(int i, std::int64_t v) { sqlite3_bind_int64(m_stmt, i, v); }
    void blob(int i, const std::string& b) { sqlite3_bind_blob(m_stmt, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT); }
    int step() { return sqlite3_step(m_stmt); }
    // Must come between two runs of the same statement, as SQLite refuses to bind to one that has
    // been stepped and not reset.
    void reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_ERROR;
};

// The low byte holds the primary result code and the higher bits the extended detail.
// SQLITE_CORRUPT_VTAB, 267, masks to 11, which is SQLITE_CORRUPT. Busy, full or read-only
// databases give false and so are not wiped.
bool damaged(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }

// Lowest byte first whatever the machine's own order: 513 becomes 01 02 00 00. Reader::number puts
// it together the same way.
void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
void putU64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// A cursor over a row's bytes. Each read checks what is left and returns false when the bytes run
// out, so decodeDigests can chain reads with || and stop at the first failure.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    bool take(void* to, std::size_t n) {
        // m_pos never passes the end, so the subtraction cannot wrap; the form m_pos + n could
        // overflow for a huge n.
        if (m_bytes.size() - m_pos < n) return false;
        std::memcpy(to, m_bytes.data() + m_pos, n);
        m_pos += n;
        return true;
    }
    template <class T>
    bool number(T& v) {
        std::uint8_t b[sizeof(T)];
        if (!take(b, sizeof b)) return false;
        v = 0;
        for (std::size_t i = 0; i < sizeof b; ++i) v |= static_cast<T>(static_cast<T>(b[i]) << (8 * i));
        return true;
    }
    bool text(std::string& s) {
        std::uint32_t n = 0;
        // The length comes from the row itself, so it is checked against the bytes left before
        // anything is copied.
        if (!number(n) || m_bytes.size() - m_pos < n) return false;
        s.assign(m_bytes.substr(m_pos, n));
        m_pos += n;
        return true;
    }
    bool atEnd() const { return m_pos == m_bytes.size(); }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

}  // namespace

std::optional<FileStamp> FileStamp::of(const fs::path& file) {
    struct stat st {};
    // Any failure, such as a missing file or a folder that cannot be entered, gives no stamp.
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    FileStamp s;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::uint64_t>(st.st_size);
    // Widened to 64 bits before the multiplication, so the product is computed in 64 bits: 12 s
    // and 5 ns give 12000000005.
    s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

std::optional<std::int64_t> fileSystemKindOf(const fs::path& file) {
    struct statfs st {};
    if (::statfs(file.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::int64_t>(st.f_type);
}

bool keepsExactStamps(std::int64_t kind) {
    // statfs's magic numbers (linux/magic.h).
    static constexpr std::int64_t kExact[] = {
        0xEF53,      // ext2, ext3, ext4
        0x58465342,  // XFS
        0x9123683E,  // btrfs
        0x01021994,  // tmpfs
        0x2FC12FC1,  // ZFS
        0xF2F52010,  // F2FS
        0xCA451A4E,  // bcachefs
        0x794C7630,  // overlayfs: the times are those of its layers' own files
    };
    // A kind that is not listed counts as inexact. That costs only a fresh read, whereas a kind
    // wrongly listed could let old digests pass for a changed file.
    return std::find(std::begin(kExact), std::end(kExact), kind) != std::end(kExact);
}

// Writes a format byte and a 32-bit count, then for each entry two length-prefixed names, the
// size, the CRC, a flag byte and the digests that are present. With empty names an entry takes
// 4+4+8+4+1 = 21 bytes before its digests, so an empty list is 5 bytes long.
std::string encodeDigests(const std::vector<CachedDigest>& digests) {
    std::string out;
    const bool sha256 = std::any_of(digests.begin(), digests.end(), [](const CachedDigest& d) { return d.sha256.has_value(); });
    out += static_cast<char>(sha256 ? kRowFormatSha256 : kRowFormat);
    putU32(out, static_cast<std::uint32_t>(digests.size()));
    for (const CachedDigest& d : digests) {
        putU32(out, static_cast<std::uint32_t>(d.member.size()));
        out += d.member;
        putU32(out, static_cast<std::uint32_t>(d.variant.size()));
        out += d.variant;
        putU64(out, d.size);
        putU32(out, d.crc);
        // The bits tell the decoder which digests follow, in the order MD5, SHA-1, SHA-256. An
        // entry with the first two has flags 3; one with only a SHA-256 has 4.
        out += static_cast<char>((d.md5 ? 1 : 0) | (d.sha1 ? 2 : 0) | (d.sha256 ? 4 : 0));
        if (d.md5) out.append(reinterpret_cast<const char*>(d.md5->data()), d.md5->size());
        if (d.sha1) out.append(reinterpret_cast<const char*>(d.sha1->data()), d.sha1->size());
        if (d.sha256) out.append(reinterpret_cast<const char*>(d.sha256->data()), d.sha256->size());
    }
    return out;
}

// Accepts only a complete, exact encoding: a short row, an unknown format or flag, or bytes left
// over give nothing, and load() then treats the file as not cached.
std::optional<std::vector<CachedDigest>> decodeDigests(std::string_view bytes) {
    Reader in(bytes);
    std::uint8_t format = 0;
    std::uint32_t count = 0;
    // Each entry takes more than one byte, so a count above the row's length cannot be true.
    // Checking it here keeps a damaged count from sizing a huge vector below.
    if (!in.number(format) || (format != kRowFormat && format != kRowFormatSha256) || !in.number(count) || count > bytes.size())
        return std::nullopt;
    // The first layout knows only the MD5 and SHA-1 bits, so flags 4 to 7 are valid in the second
    // layout alone.
    const std::uint8_t maxFlags = format == kRowFormat ? 3 : 7;
    std::vector<CachedDigest> digests(count);
    for (CachedDigest& d : digests) {
        std::uint8_t flags = 0;
        if (!in.text(d.member) || !in.text(d.variant) || !in.number(d.size) || !in.number(d.crc) || !in.number(flags) ||
            flags > maxFlags)
            return std::nullopt;
        if (flags & 1) {
            d.md5.emplace();
            if (!in.take(d.md5->data(), d.md5->size())) return std::nullopt;
        }
        if (flags & 2) {
            d.sha1.emplace();
            if (!in.take(d.sha1->data(), d.sha1->size())) return std::nullopt;
        }
        if (flags & 4) {
            d.sha256.emplace();
            if (!in.take(d.sha256->data(), d.sha256->size())) return std::nullopt;
        }
    }
    if (!in.atEnd()) return std::nullopt;
    // The SHA-256 form only with a SHA-256 in it, as encodeDigests writes it: one row, one encoding.
    if (format == kRowFormatSha256 &&
        std::none_of(digests.begin(), digests.end(), [](const CachedDigest& d) { return d.sha256.has_value(); }))
        return std::nullopt;
    return digests;
}

// When no database can be opened m_db stays null; find() then returns nothing and seen(), store()
// and flush() return at once, so callers need not check active().
HashCache::HashCache(fs::path file, std::ostream& warnings, std::chrono::nanoseconds recentWindow)
    : m_file(std::move(file)), m_warnings(&warnings), m_recentWindow(recentWindow) {
    if (m_file.empty()) {
        warn("has no place: neither XDG_CACHE_HOME nor HOME is set");
        return;
    }
    openDatabase(false);
}

HashCache::~HashCache() { close(); }

fs::path HashCache::defaultFile() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    fs::path base;
    // A relative XDG_CACHE_HOME is passed over in favour of HOME, since it would move the cache
    // with the current directory.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = fs::path(home) / ".cache";
    } else {
        return {};
    }
    return base / "shelfwarden" / "digests.sqlite";
}

Status HashCache::clear(const fs::path& file) {
    // SQLite keeps these companion files beside the database. One left behind could be applied to
    // the new database made under the same name, so they are removed together.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::error_code ec;
        fs::remove(fs::path(file.string() + suffix), ec);
        if (ec) return Error{file.string() + ": cannot remove the digest cache: " + ec.message()};
    }
    return success();
}

// Only the first call prints; later ones are silent. load() also reads m_warned to decide whether
// a rebuild may still be tried.
void HashCache::warn(const std::string& what) {
    if (!m_warned && m_warnings) *m_warnings << "warning: the digest cache " << m_file.string() << " " << what << "\n";
    m_warned = true;
}

void HashCache::close() {
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
}

// Opens the database, brings its table to kSchemaVersion and returns whether it can be used. With
// `rebuild` the old files are deleted first. On failure m_db is null again.
bool HashCache::openDatabase(bool rebuild) {
    close();
    std::error_code ec;
    fs::create_directories(m_file.parent_path(), ec);
    if (ec) {
        warn("cannot be made (" + ec.message() + "); every file is read in full");
        return false;
    }
    if (rebuild && !clear(m_file)) {
        warn("is damaged and cannot be removed; every file is read in full");
        return false;
    }
    int rc = sqlite3_open_v2(m_file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        // Another process holding the lock is waited for up to 5 seconds before a call fails as
        // busy.
        sqlite3_busy_timeout(m_db, 5000);
        rc = sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    int version = -1;
    if (rc == SQLITE_OK) {
        // SQLite opens a file without reading it, so a file that is no database is usually noticed
        // only here. The block ends the statement before the table is dropped or the connection
        // closed.
        Statement st(m_db, "PRAGMA user_version");
        rc = st.prepareCode();
        if (st.ok()) {
            rc = st.step();
            if (rc == SQLITE_ROW) {
                version = sqlite3_column_int(st.get(), 0);
                rc = SQLITE_OK;
            }
        }
    }
    // A new database has user_version 0, so it takes the same path as an outdated one. Table and
    // version change in one transaction, so an interrupted run cannot leave the new number on an
    // old table.
    if (rc == SQLITE_OK && version != kSchemaVersion) {
        const std::string sql = "BEGIN IMMEDIATE; DROP TABLE IF EXISTS file; "
                                "CREATE TABLE file(path TEXT PRIMARY KEY, device INTEGER, inode INTEGER, size INTEGER, "
                                "mtime INTEGER, ctime INTEGER, digests BLOB) WITHOUT ROWID; PRAGMA user_version=" +
                                std::to_string(kSchemaVersion) + "; COMMIT";
        rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) return true;
    // The message belongs to the connection, so it is copied before close(). m_db is null only
    // when SQLite could not allocate a handle.
    const std::string reason = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
    close();
    // The second attempt runs with `rebuild` set, so damage found again ends in the warning below
    // and not in endless recursion.
    if (damaged(rc) && !rebuild) {
        warn("was damaged (" + reason + ") and is made anew");
        return openDatabase(true);
    }
    warn("cannot be used (" + reason + "); every file is read in full");
    return false;
}

// Call it before the workers start: it replaces m_rows, which find() reads without the lock, and
// sets the time limit that store() compares with.
void HashCache::load(const fs::path& root) {
    m_root = root;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // With a window of 100 ms, a file changed 40 ms before this moment is not kept and one changed
    // 250 ms before is.
    m_keepBeforeNs = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec - m_recentWindow.count();
    m_rows.clear();
    if (!m_db) return;
    // Every path below the folder: from "root/" up to "root0", '0' being the byte after '/'.
    const std::string from = (root / "").string();
    // For "/roms" the range runs from "/roms/" to "/roms0": "/roms/a.nes" is inside,
    // "/roms2/a.nes" and "/roms-old/a.nes" are not.
    const std::string to = from.substr(0, from.size() - 1) + "0";
    int rc = SQLITE_OK;
    {
        Statement st(m_db, "SELECT path, device, inode, size, mtime, ctime, digests FROM file WHERE path >= ?1 AND path < ?2");
        rc = st.prepareCode();
        if (st.ok()) {
            st.text(1, from);
            st.text(2, to);
            while ((rc = st.step()) == SQLITE_ROW) {
                sqlite3_stmt* s = st.get();
                Row row;
                row.stamp.device = static_cast<std::uint64_t>(sqlite3_column_int64(s, 1));
                row.stamp.inode = static_cast<std::uint64_t>(sqlite3_column_int64(s, 2));
                row.stamp.size = static_cast<std::uint64_t>(sqlite3_column_int64(s, 3));
                row.stamp.mtimeNs = sqlite3_column_int64(s, 4);
                row.stamp.ctimeNs = sqlite3_column_int64(s, 5);
                const void* blob = sqlite3_column_blob(s, 6);
                const auto length = static_cast<std::size_t>(sqlite3_column_bytes(s, 6));
                const unsigned char* path = sqlite3_column_text(s, 0);
                // A null or empty blob becomes an empty view, which does not decode, so it is
                // reported like any other damaged entry.
                auto digests = decodeDigests(std::string_view(static_cast<const char*>(blob), blob ? length : 0));
                // A row that does not read back is as good as none: its file is read again.
                if (!path) continue;
                if (!digests) {
                    unreadable(reinterpret_cast<const char*>(path));
                    continue;
                }
                row.digests = std::move(*digests);
                m_rows.emplace(reinterpret_cast<const char*>(path), std::move(row));
            }
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
    }
    if (rc == SQLITE_OK) return;
    // Rows read before the failure are dropped too, so a partly read table is not used.
    m_rows.clear();
    const std::string reason = sqlite3_errmsg(m_db);
    if (damaged(rc) && !m_warned) {
        warn("was damaged (" + reason + ") and is made anew");
        if (!openDatabase(true)) return;
        return;
    }
    warn("cannot be read (" + reason + "); every file is read in full");
    // With m_db null the cache stays off for the rest of the run.
    close();
}

// Looks only at the rows load() read or flush() has committed; a fresh store() is not visible
// before that. The lock guards m_seen alone, so load() and flush(), which change m_rows, must not
// run at the same time.
std::optional<std::vector<CachedDigest>> HashCache::find(const fs::path& file, const FileStamp& stamp) const {
    if (!m_db) return std::nullopt;
    const std::string key = file.string();
    const auto it = m_rows.find(key);
    if (it == m_rows.end() || !(it->second.stamp == stamp)) return std::nullopt;
    std::lock_guard lock(m_mutex);
    m_seen.insert(key);
    return it->second.digests;
}

bool HashCache::trustsStamps(const fs::path& file, std::uint64_t device) const {
    std::lock_guard lock(m_mutex);
    const auto known = m_exactDevices.find(device);
    if (known != m_exactDevices.end()) return known->second;
    // Asked under the lock, so two workers meeting a new device do not both query it. A kind that
    // cannot be told is remembered as inexact.
    const auto kind = m_fileSystemKind ? m_fileSystemKind(file) : std::nullopt;
    const bool exact = kind && keepsExactStamps(*kind);
    m_exactDevices.emplace(device, exact);
    return exact;
}

void HashCache::unreadable(const fs::path& file) {
    std::lock_guard lock(m_mutex);
    if (m_rowWarned || !m_warnings) return;
    m_rowWarned = true;
    *m_warnings << "warning: the digest cache " << m_file.string() << " has a damaged entry (for " << file.string()
                << " and maybe others); those files are read again\n";
}

void HashCache::seen(const fs::path& file) {
    if (!m_db) return;
    std::lock_guard lock(m_mutex);
    m_seen.insert(file.string());
}

void HashCache::store(const fs::path& file, const FileStamp& stamp, std::vector<CachedDigest> digests) {
    if (!m_db) return;
    std::lock_guard lock(m_mutex);
    // Marked before the time check, so a file too recent to keep still counts as present when
    // flush() prunes.
    m_seen.insert(file.string());
    // Either time is enough to refuse, and a time in the future is refused as well.
    if (stamp.mtimeNs >= m_keepBeforeNs || stamp.ctimeNs >= m_keepBeforeNs) return;
    m_new[file.string()] = Row{stamp, std::move(digests)};
}

// Writes and deletions share one transaction, so a failure leaves the table as it was. m_new is
// kept in that case, and a later flush() tries it again.
void HashCache::flush(bool prune) {
    if (!m_db) return;
    std::lock_guard lock(m_mutex);
    // An unchanged folder writes nothing: no transaction, no sync of the database.
    const bool anyGone = prune && std::any_of(m_rows.begin(), m_rows.end(), [&](const auto& row) {
        struct stat st {};
        return !m_seen.count(row.first) && ::lstat(row.first.c_str(), &st) != 0;
    });
    if (m_new.empty() && !anyGone) return;
    // Takes the write lock at the start, so waiting for another process happens here and not
    // halfway through.
    int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        Statement put(m_db, "INSERT OR REPLACE INTO file(path, device, inode, size, mtime, ctime, digests) "
                            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        rc = put.prepareCode();
        for (auto it = m_new.begin(); rc == SQLITE_OK && it != m_new.end(); ++it) {
            const FileStamp& s = it->second.stamp;
            put.text(1, it->first);
            // SQLite integers are signed. A value above the signed range is stored as negative and
            // load() casts it back to the same number.
            put.integer(2, static_cast<std::int64_t>(s.device));
            put.integer(3, static_cast<std::int64_t>(s.inode));
            put.integer(4, static_cast<std::int64_t>(s.size));
            put.integer(5, s.mtimeNs);
            put.integer(6, s.ctimeNs);
            put.blob(7, encodeDigests(it->second.digests));
            rc = put.step() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(m_db);
            put.reset();
        }
        if (prune && rc == SQLITE_OK) {
            Statement drop(m_db, "DELETE FROM file WHERE path = ?1");
            rc = drop.prepareCode();
            // m_rows holds only what lies below the loaded folder, so rows of other collections in
            // the same database are left alone.
            for (auto it = m_rows.begin(); rc == SQLITE_OK && it != m_rows.end(); ++it) {
                // Only rows of files that are gone: a file the scan left out (a subfolder
                // without recursion) keeps its row for the run that looks at it.
                struct stat st {};
                if (m_seen.count(it->first) || m_new.count(it->first) || ::lstat(it->first.c_str(), &st) == 0) continue;
                drop.text(1, it->first);
                rc = drop.step() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(m_db);
                drop.reset();
            }
        }
        if (rc == SQLITE_OK) rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            // Copied before the ROLLBACK, which would replace the connection's message with its
            // own.
            const std::string reason = sqlite3_errmsg(m_db);
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            warn("cannot be written (" + reason + "); the next run reads these files again");
            return;
        }
    } else {
        warn(std::string("cannot be written (") + sqlite3_errmsg(m_db) + "); the next run reads these files again");
        return;
    }
    // Only after the commit do the new entries join m_rows, where find() can return them.
    for (auto& [path, row] : m_new) m_rows[path] = std::move(row);
    m_new.clear();
}

}  // namespace sw::audit
