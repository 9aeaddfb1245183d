// SPDX-License-Identifier: GPL-3.0-or-later
#include "CachedFile.h"

#include <algorithm>
#include <charconv>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

/** More prefixes than a request ever has: an index beyond it is a damaged row. */
constexpr std::size_t kMaxPrefixes = 256;

/** A whole decimal number and nothing else; nothing for anything else. */
template <class T>
std::optional<T> decimal(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that is not part of the number, so "12x" leaves
    // `stop` short of `end` and is refused, as is a value too large for T.
    if (text.empty() || ec != std::errc{} || stop != end) return std::nullopt;
    return value;
}

/** What a kept stream is, told by the rest of its variant after the request's key. */
struct Form {
    // `list` names no bytes of a dump: it is the marker keepMemberList() writes, with a count in
    // its size field.
    enum class Kind { whole, stripped, bigEndian, prefixed, list };
    Kind kind = Kind::whole;
    /** The header kind (stripped), 1 for swapped bytes (bigEndian), the prefix's index (prefixed). */
    std::size_t number = 0;
};

// The reverse of the endings keep() and keepMemberList() put after the request's key: "s1" is
// stripped with number 1, "p0" the first prefix. An ending unknown here makes readsBack() refuse
// the whole row.
std::optional<Form> formOf(std::string_view form) {
    if (form == "w") return Form{Form::Kind::whole, 0};
    if (form == "list") return Form{Form::Kind::list, 0};
    if (form == "b0" || form == "b1") return Form{Form::Kind::bigEndian, form == "b1" ? 1u : 0u};
    if (form.starts_with("s")) {
        const auto kind = decimal<std::size_t>(form.substr(1));
        // Keeps the cast back to HeaderKind in find() within the enumerators: "s4" passes and "s5"
        // does not. It relies on `copier` being the last kind.
        if (!kind || *kind > static_cast<std::size_t>(HeaderKind::copier)) return std::nullopt;
        return Form{Form::Kind::stripped, *kind};
    }
    if (form.starts_with("p")) {
        const auto index = decimal<std::size_t>(form.substr(1));
        // find() sizes a vector by this index, so a damaged number must not get through to ask for
        // a huge one.
        if (!index || *index >= kMaxPrefixes) return std::nullopt;
        return Form{Form::Kind::prefixed, *index};
    }
    return std::nullopt;
}

/** The member a directory entry's data is kept under ("dir:N"), when the variant is one. */
std::optional<std::size_t> directorySource(std::string_view variant) {
    if (!variant.starts_with("dir:")) return std::nullopt;
    return decimal<std::size_t>(variant.substr(4));
}

CachedDigest fromHashes(const std::string& member, std::string variant, const Hashes& h) {
    return CachedDigest{member, std::move(variant), h.size, h.crc, h.md5, h.sha1, h.sha256};
}

Hashes toHashes(const CachedDigest& d) { return Hashes{d.size, d.crc, d.md5, d.sha1, d.sha256}; }

}  // namespace

// For MD5 and SHA-1 with whole hashes, the NES header kind and the prefix "NE" this gives
// "msh1,p4e45,|". Header kinds go in as their enumerator numbers, so renumbering HeaderKind would
// change what the kept rows mean.
std::string requestKey(const DigestRequest& request) {
    std::string key = std::string(request.md5 ? "m" : "") + (request.sha1 ? "s" : "") + (request.sha256 ? "S" : "") + (request.n64ByteOrder ? "n" : "") +
                      (request.wholeHashes ? "" : "x") + "h";
    for (HeaderKind kind : request.headers) key += std::to_string(static_cast<int>(kind)) + ",";
    key += "p";
    static constexpr char kHex[] = "0123456789abcdef";
    for (const std::string& prefix : request.prefixes) {
        // Hex keeps any "|" or "," among the prefix's bytes out of the key, so that its only bar
        // is the closing one. The bytes are taken as unsigned to keep the table index from going
        // negative.
        for (unsigned char c : prefix) key += kHex[c >> 4], key += kHex[c & 15];
        key += ",";
    }
    return key + "|";
}

CachedFile::CachedFile(HashCache* cache, fs::path path) : m_cache(cache), m_path(std::move(path)) {
    // An inactive cache is treated as none, so the other methods need to test only the pointer.
    if (!m_cache || !m_cache->active()) {
        m_cache = nullptr;
        return;
    }
    // commit() stores the row under this stamp, not under one taken after hashing, so a file
    // changed meanwhile is not recorded as if its new state had been read.
    m_stamp = FileStamp::of(m_path);
    if (!m_stamp) return;
    m_exact = m_cache->trustsStamps(m_path, m_stamp->device);
    auto found = m_cache->find(m_path, *m_stamp);
    if (!found) return;
    // One entry that does not read back discards the whole row. Setting m_changed makes commit()
    // store what this run gathers instead of merely reporting the file as seen.
    if (!readsBack(*found)) {
        // As good as no row: the file is read again and its row replaced.
        m_cache->unreadable(m_path);
        m_changed = true;
        return;
    }
    for (CachedDigest& entry : *found) add(std::move(entry));
}

const std::vector<std::size_t>& CachedFile::entriesOf(const std::string& member) const {
    static const std::vector<std::size_t> kNone;
    const auto it = m_byMember.find(member);
    return it == m_byMember.end() ? kNone : it->second;
}

// The place is noted before the entry is appended, while size() is still its future index, and the
// member's name is read before the entry is moved from. m_entries and m_dropped must grow
// together.
void CachedFile::add(CachedDigest entry) {
    m_byMember[entry.member].push_back(m_entries.size());
    m_entries.push_back(std::move(entry));
    m_dropped.push_back(false);
}

// Removing the index hides the entry from look-ups by member, and the mark hides it from the walks
// over m_entries in members(), directory() and commit(). The remaining indices keep their order.
template <class Drop>
void CachedFile::dropWhere(const std::string& member, Drop drop) {
    const auto it = m_byMember.find(member);
    if (it == m_byMember.end()) return;
    std::erase_if(it->second, [&](std::size_t i) {
        if (!drop(m_entries[i])) return false;
        m_dropped[i] = true;
        return true;
    });
}

void CachedFile::clear() {
    m_entries.clear();
    m_dropped.clear();
    m_byMember.clear();
}

bool CachedFile::readsBack(const std::vector<CachedDigest>& entries) {
    return std::all_of(entries.begin(), entries.end(), [](const CachedDigest& d) {
        if (d.variant.starts_with("dir:")) return directorySource(d.variant).has_value();
        // The request's key ends at its only "|"; what follows names the stream's form.
        const std::size_t bar = d.variant.find('|');
        return bar != std::string::npos && formOf(std::string_view(d.variant).substr(bar + 1)).has_value();
    });
}

bool CachedFile::usable(const std::string& member) const {
    // Where stamps may miss a change, nothing: a zip's directory tells its members' sizes and
    // CRC32s, not their bytes, which a rewrite with the times kept may have changed.
    (void)member;
    return m_cache && m_exact;
}

// Puts one digest together from the separate entries keep() wrote for the request. A request with
// two prefixes needs at least "w", "p0" and "p1" after its key.
std::optional<DumpDigest> CachedFile::find(const std::string& member, const DigestRequest& request) const {
    if (!usable(member)) return std::nullopt;
    const std::string key = requestKey(request);
    DumpDigest digest;
    bool whole = false;
    for (std::size_t i : entriesOf(member)) {
        const CachedDigest& d = m_entries[i];
        // The key ends in "|", so this matches the complete request and not merely one whose key
        // starts alike. Directory entries begin with "dir:", which no key does.
        if (!d.variant.starts_with(key)) continue;
        const auto form = formOf(std::string_view(d.variant).substr(key.size()));
        if (!form) return std::nullopt;
        switch (form->kind) {
            case Form::Kind::whole:
                digest.whole = toHashes(d);
                whole = true;
                break;
            case Form::Kind::stripped:
                digest.header = static_cast<HeaderKind>(form->number);
                digest.stripped = toHashes(d);
                break;
            case Form::Kind::bigEndian:
                digest.bigEndian = toHashes(d);
                digest.byteSwapped = form->number == 1;
                break;
            case Form::Kind::prefixed:
                // Each entry names its own position, so the vector grows to fit it: "p2" makes
                // room for three.
                if (digest.prefixed.size() <= form->number) digest.prefixed.resize(form->number + 1);
                digest.prefixed[form->number] = toHashes(d);
                break;
            case Form::Kind::list:
                break;
        }
    }
    // A missing stripped or big-endian entry is no reason to refuse, since keep() writes those
    // only for dumps that had such a form.
    if (!whole || digest.prefixed.size() != request.prefixes.size()) return std::nullopt;
    return digest;
}

bool CachedFile::worthKeeping(const std::string& member) const {
    // Without exact stamps nothing is ever used again (usable).
    (void)member;
    return m_cache && m_stamp && m_exact;
}

void CachedFile::keep(const std::string& member, const DigestRequest& request, const DumpDigest& digest) {
    if (!worthKeeping(member)) return;
    const std::string key = requestKey(request);
    // Digests made for other requests stay. For the empty member this also drops the request's
    // list marker, which is filed there under the same key.
    dropWhere(member, [&](const CachedDigest& d) { return d.variant.starts_with(key); });
    add(fromHashes(member, key + "w", digest.whole));
    if (digest.stripped) add(fromHashes(member, key + "s" + std::to_string(static_cast<int>(digest.header)), *digest.stripped));
    if (digest.bigEndian) add(fromHashes(member, key + (digest.byteSwapped ? "b1" : "b0"), *digest.bigEndian));
    for (std::size_t i = 0; i < digest.prefixed.size(); ++i) add(fromHashes(member, key + "p" + std::to_string(i), digest.prefixed[i]));
    m_changed = true;
}

void CachedFile::keepMemberList(const DigestRequest& request, std::size_t count) {
    if (!worthKeeping("list")) return;
    const std::string key = requestKey(request) + "list";
    // The marker sits under the empty member and carries the count as its size: three members give
    // size 3, which memberCount() reads back.
    const CachedDigest kept{{}, key, count, 0, {}, {}};
    // An identical marker leaves m_changed alone, so commit() need not store the row again for it.
    if (holds(kept)) return;
    dropWhere({}, [&](const CachedDigest& d) { return d.variant == key; });
    add(kept);
    m_changed = true;
}

// Nothing means no complete list is kept for the request, while 0 means an archive read to its end
// that had no members.
std::optional<std::size_t> CachedFile::memberCount(const DigestRequest& request) const {
    // Matching from the kept list alone, without reading the archive, needs exact stamps.
    if (!m_cache || !m_exact) return std::nullopt;
    const std::string key = requestKey(request) + "list";
    for (std::size_t i : entriesOf({}))
        if (m_entries[i].variant == key) return static_cast<std::size_t>(m_entries[i].size);
    return std::nullopt;
}

// Collects the keys from m_entries, because the unordered map has no order to give, then has
// find() build each digest. Members whose digest is incomplete are left out, so the result may be
// shorter than memberCount().
std::vector<std::pair<std::string, DumpDigest>> CachedFile::members(const DigestRequest& request) const {
    std::vector<std::string> keys;
    const std::string key = requestKey(request) + "w";
    // An empty member is the file itself, not part of the archive.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (!m_dropped[i] && !m_entries[i].member.empty() && m_entries[i].variant == key) keys.push_back(m_entries[i].member);
    std::vector<std::pair<std::string, DumpDigest>> out;
    for (const std::string& k : keys)
        if (auto digest = find(k, request)) out.emplace_back(k, std::move(*digest));
    return out;
}

// Unlike keep(), this does not ask for exact stamps: checkDirectory() compares these entries
// precisely where stamps are not exact.
void CachedFile::keepDirectoryEntry(const DirectoryEntry& entry) {
    if (!m_cache || !m_stamp) return;
    const std::string variant = "dir:" + std::to_string(entry.source);
    const CachedDigest kept{entry.key, variant, entry.size, entry.crc, {}, {}};
    if (holds(kept)) return;
    // One directory entry is held per key. A changed one is appended anew and so moves to the end
    // of directory()'s order.
    dropWhere(entry.key, [](const CachedDigest& d) { return d.variant.starts_with("dir:"); });
    add(kept);
    m_changed = true;
}

std::vector<CachedFile::DirectoryEntry> CachedFile::directory() const {
    std::vector<DirectoryEntry> out;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const CachedDigest& d = m_entries[i];
        if (m_dropped[i]) continue;
        if (const auto source = directorySource(d.variant)) out.push_back(DirectoryEntry{d.member, d.size, d.crc, *source});
    }
    return out;
}

// Does nothing where stamps are exact. Otherwise the comparison goes position by position, so the
// same members in another order count as a different directory; `source` is not compared.
void CachedFile::checkDirectory(const std::vector<DirectoryEntry>& now) {
    if (!m_cache || m_exact) return;
    m_directoryRead = true;
    const std::vector<DirectoryEntry> kept = directory();
    // The sizes are compared first because std::equal reads as many elements of `now` as `kept`
    // has.
    m_directoryChecked = kept.size() == now.size() && std::equal(kept.begin(), kept.end(), now.begin(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
        return a.key == b.key && a.size == b.size && a.crc == b.crc;
    });
    // Everything kept for the file goes, not only the entries that differ, and m_changed makes
    // commit() replace the stored row.
    if (!m_directoryChecked && !m_entries.empty()) {
        clear();
        m_changed = true;
    }
}

void CachedFile::commit() {
    if (!m_cache || !m_stamp) return;
    if (!m_changed) {
        m_cache->seen(m_path);
        return;
    }
    // The store gets every live entry, old and new, since it is handed the row as a whole. Dropped
    // ones are left out only here, where the indices no longer matter.
    std::vector<CachedDigest> kept;
    kept.reserve(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (!m_dropped[i]) kept.push_back(m_entries[i]);
    m_cache->store(m_path, *m_stamp, kept);
}

// Compares the complete entry, hashes included, so the same variant with another size or CRC32 is
// not held.
bool CachedFile::holds(const CachedDigest& entry) const {
    const std::vector<std::size_t>& places = entriesOf(entry.member);
    return std::any_of(places.begin(), places.end(), [&](std::size_t i) { return m_entries[i] == entry; });
}

}  // namespace sw::audit
