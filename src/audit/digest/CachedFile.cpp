#include "CachedFile.h"

#include <algorithm>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

CachedDigest fromHashes(const std::string& member, std::string variant, const Hashes& h) {
    return CachedDigest{member, std::move(variant), h.size, h.crc, h.md5, h.sha1};
}

Hashes toHashes(const CachedDigest& d) { return Hashes{d.size, d.crc, d.md5, d.sha1}; }

}  // namespace

std::string requestKey(const DigestRequest& request) {
    std::string key = std::string(request.md5 ? "m" : "") + (request.sha1 ? "s" : "") + (request.n64ByteOrder ? "n" : "") +
                      (request.wholeHashes ? "" : "x") + "h";
    for (HeaderKind kind : request.headers) key += std::to_string(static_cast<int>(kind)) + ",";
    key += "p";
    static constexpr char kHex[] = "0123456789abcdef";
    for (const std::string& prefix : request.prefixes) {
        for (unsigned char c : prefix) key += kHex[c >> 4], key += kHex[c & 15];
        key += ",";
    }
    return key + "|";
}

CachedFile::CachedFile(HashCache* cache, fs::path path) : m_cache(cache), m_path(std::move(path)) {
    if (!m_cache || !m_cache->active()) {
        m_cache = nullptr;
        return;
    }
    m_stamp = FileStamp::of(m_path);
    if (!m_stamp) return;
    if (auto found = m_cache->find(m_path, *m_stamp)) m_entries = std::move(*found);
}

std::optional<DumpDigest> CachedFile::find(const std::string& member, const DigestRequest& request) const {
    if (!m_cache) return std::nullopt;
    const std::string key = requestKey(request);
    DumpDigest digest;
    bool whole = false;
    for (const CachedDigest& d : m_entries) {
        if (d.member != member || !d.variant.starts_with(key)) continue;
        const std::string_view form = std::string_view(d.variant).substr(key.size());
        if (form == "w") {
            digest.whole = toHashes(d);
            whole = true;
        } else if (form.starts_with("s")) {
            digest.header = static_cast<HeaderKind>(std::stoi(std::string(form.substr(1))));
            digest.stripped = toHashes(d);
        } else if (form.starts_with("b")) {
            digest.bigEndian = toHashes(d);
            digest.byteSwapped = form == "b1";
        } else if (form.starts_with("p")) {
            const auto i = static_cast<std::size_t>(std::stoul(std::string(form.substr(1))));
            if (digest.prefixed.size() <= i) digest.prefixed.resize(i + 1);
            digest.prefixed[i] = toHashes(d);
        }
    }
    if (!whole || digest.prefixed.size() != request.prefixes.size()) return std::nullopt;
    return digest;
}

void CachedFile::keep(const std::string& member, const DigestRequest& request, const DumpDigest& digest) {
    if (!m_cache || !m_stamp) return;
    const std::string key = requestKey(request);
    std::erase_if(m_entries, [&](const CachedDigest& d) { return d.member == member && d.variant.starts_with(key); });
    m_entries.push_back(fromHashes(member, key + "w", digest.whole));
    if (digest.stripped) m_entries.push_back(fromHashes(member, key + "s" + std::to_string(static_cast<int>(digest.header)), *digest.stripped));
    if (digest.bigEndian) m_entries.push_back(fromHashes(member, key + (digest.byteSwapped ? "b1" : "b0"), *digest.bigEndian));
    for (std::size_t i = 0; i < digest.prefixed.size(); ++i)
        m_entries.push_back(fromHashes(member, key + "p" + std::to_string(i), digest.prefixed[i]));
    m_changed = true;
}

void CachedFile::keepMemberList(const DigestRequest& request, std::size_t count) {
    if (!m_cache || !m_stamp) return;
    const std::string key = requestKey(request) + "list";
    std::erase_if(m_entries, [&](const CachedDigest& d) { return d.member.empty() && d.variant == key; });
    m_entries.push_back(CachedDigest{{}, key, count, 0, {}, {}});
    m_changed = true;
}

std::optional<std::size_t> CachedFile::memberCount(const DigestRequest& request) const {
    const std::string key = requestKey(request) + "list";
    for (const CachedDigest& d : m_entries)
        if (d.member.empty() && d.variant == key) return static_cast<std::size_t>(d.size);
    return std::nullopt;
}

std::vector<std::pair<std::string, DumpDigest>> CachedFile::members(const DigestRequest& request) const {
    std::vector<std::string> keys;
    const std::string key = requestKey(request) + "w";
    for (const CachedDigest& d : m_entries)
        if (!d.member.empty() && d.variant == key) keys.push_back(d.member);
    std::vector<std::pair<std::string, DumpDigest>> out;
    for (const std::string& k : keys)
        if (auto digest = find(k, request)) out.emplace_back(k, std::move(*digest));
    return out;
}

void CachedFile::keepDirectoryEntry(const DirectoryEntry& entry) {
    if (!m_cache || !m_stamp) return;
    const std::string variant = "dir:" + std::to_string(entry.source);
    std::erase_if(m_entries, [&](const CachedDigest& d) { return d.member == entry.key && d.variant.starts_with("dir:"); });
    m_entries.push_back(CachedDigest{entry.key, variant, entry.size, entry.crc, {}, {}});
    m_changed = true;
}

std::vector<CachedFile::DirectoryEntry> CachedFile::directory() const {
    std::vector<DirectoryEntry> out;
    for (const CachedDigest& d : m_entries)
        if (d.variant.starts_with("dir:"))
            out.push_back(DirectoryEntry{d.member, d.size, d.crc, static_cast<std::size_t>(std::stoull(d.variant.substr(4)))});
    return out;
}

void CachedFile::commit() {
    if (!m_cache || !m_stamp) return;
    if (m_changed) m_cache->store(m_path, *m_stamp, m_entries);
    else m_cache->seen(m_path);
}

}  // namespace sw::audit
