// SPDX-License-Identifier: GPL-3.0-or-later
#include "SharedDigest.h"

#include "core/FileHandle.h"
#include "core/LineReader.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace sw::audit {

namespace fs = std::filesystem;

namespace {

// Lets several DATs share one read of a dump. The SharedRequest constructor merges their requests
// into one union pass and adds further passes for DATs whose headers must be tried in another
// order. digestFileOnce feeds each chunk of the file to one hasher per request, and shareOf then
// cuts a DAT's own digest out of the results. shareOf finds digests by pass index, so they must
// come in the order of passes().
constexpr std::size_t kChunk = 1 << 20;

template <class T>
bool contains(const std::vector<T>& values, const T& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

/** Adds to `into` what `more` asks beyond it. */
void unite(DigestRequest& into, const DigestRequest& more) {
    into.md5 = into.md5 || more.md5;
    into.sha1 = into.sha1 || more.sha1;
    into.sha256 = into.sha256 || more.sha256;
    into.n64ByteOrder = into.n64ByteOrder || more.n64ByteOrder;
    into.wholeHashes = into.wholeHashes || more.wholeHashes;
    // Appending keeps the earlier order, so the first present request's headers remain the start
    // of the union.
    for (HeaderKind kind : more.headers)
        if (!contains(into.headers, kind)) into.headers.push_back(kind);
    for (const std::string& prefix : more.prefixes)
        if (!contains(into.prefixes, prefix)) into.prefixes.push_back(prefix);
}

/** The hashes with only the digests asked for. */
Hashes narrowed(Hashes hashes, const DigestRequest& request, bool whole) {
    // Size and CRC32 stay in any case. If one DAT asks for SHA-1 with wholeHashes and this one
    // without, the union's whole dump carries a SHA-1 that is dropped here, while the other forms
    // keep theirs.
    const bool all = !whole || request.wholeHashes;
    if (!(request.md5 && all)) hashes.md5.reset();
    if (!(request.sha1 && all)) hashes.sha1.reset();
    if (!(request.sha256 && all)) hashes.sha256.reset();
    return hashes;
}

}  // namespace

// m_headerPass takes its size from m_own, as `own` is already moved from; this relies on m_own
// being declared first.
SharedRequest::SharedRequest(std::vector<std::optional<DigestRequest>> own)
    : m_own(std::move(own)), m_headerPass(m_own.size(), 0) {
    for (const auto& request : m_own) {
        if (!request) continue;
        if (m_passes.empty()) m_passes.push_back(*request);
        else unite(m_passes.front(), *request);
    }
    if (m_passes.empty()) return;
    // A copy, since the push_back below may reallocate m_passes and leave a reference dangling.
    const std::vector<HeaderKind> united = m_passes.front().headers;
    for (std::size_t i = 0; i < m_own.size(); ++i) {
        if (!m_own[i]) continue;
        const std::vector<HeaderKind>& headers = m_own[i]->headers;
        // With a union of {A, B}, a DAT asking for {A} or no header stays on pass 0, but one
        // asking for {B} needs its own pass, as A could be stripped in its place.
        if (headers.size() <= united.size() && std::equal(headers.begin(), headers.end(), united.begin())) continue;
        const DigestRequest stripping{m_own[i]->md5, m_own[i]->sha1, headers, false, {}, false, m_own[i]->sha256};
        const auto same = std::find_if(m_passes.begin() + 1, m_passes.end(), [&](const DigestRequest& p) {
            return p.md5 == stripping.md5 && p.sha1 == stripping.sha1 && p.sha256 == stripping.sha256 &&
                   p.headers == stripping.headers;
        });
        // When no pass matches, this is the size of m_passes, the index the push_back below gives
        // the new one.
        m_headerPass[i] = static_cast<std::size_t>(same - m_passes.begin());
        if (same == m_passes.end()) m_passes.push_back(stripping);
    }
}

std::optional<DumpDigest> SharedRequest::shareOf(std::size_t i, std::span<const DumpDigest> digests) const {
    if (!m_own[i] || digests.size() < m_passes.size()) return std::nullopt;
    const DigestRequest& request = *m_own[i];
    const DumpDigest& united = digests.front();
    DumpDigest digest;
    digest.whole = narrowed(united.whole, request, true);
    // Its own headers begin the union's (or have a pass of their own), so the first of them
    // found is the header stripped, or none of them was found.
    const DumpDigest& headed = digests[m_headerPass[i]];
    // The union may have stripped a header that only another DAT asked for; this DAT's own request
    // would then have found none.
    if (headed.stripped && contains(request.headers, headed.header)) {
        digest.header = headed.header;
        digest.stripped = narrowed(*headed.stripped, request, false);
    }
    if (request.n64ByteOrder && united.bigEndian) {
        digest.bigEndian = narrowed(*united.bigEndian, request, false);
        digest.byteSwapped = united.byteSwapped;
    }
    const std::vector<std::string>& prefixes = m_passes.front().prefixes;
    for (const std::string& prefix : request.prefixes) {
        const auto at = static_cast<std::size_t>(std::find(prefixes.begin(), prefixes.end(), prefix) - prefixes.begin());
        // Stops rather than skips, so that digest.prefixed stays aligned with the start of
        // request.prefixes.
        if (at >= united.prefixed.size()) break;
        digest.prefixed.push_back(narrowed(united.prefixed[at], request, false));
    }
    return digest;
}

Result<std::vector<DumpDigest>> digestFileOnce(const fs::path& file, std::span<const DigestRequest> requests) {
    if (requests.size() == 1) {
        auto digest = digestFile(file, requests.front());
        if (!digest) return digest.error();
        return std::vector<DumpDigest>{std::move(*digest)};
    }
    const FileHandle fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return openError(file);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    const off_t size = ::lseek(fd.get(), 0, SEEK_END);
    // The hashers need the size before the first byte, so the offset goes to the end and back.
    if (size < 0 || ::lseek(fd.get(), 0, SEEK_SET) != 0) return openError(file, "cannot read");
    std::vector<std::unique_ptr<DumpHasher>> hashers;
    for (const DigestRequest& request : requests)
        hashers.push_back(std::make_unique<DumpHasher>(request, static_cast<std::uint64_t>(size)));
    static thread_local std::vector<std::uint8_t> buffer(kChunk);
    for (;;) {
        const ssize_t n = readFull(fd.get(), buffer.data(), buffer.size());
        if (n < 0) return openError(file, "cannot read");
        if (n == 0) break;
        for (auto& hasher : hashers) hasher->update(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
    }
    std::vector<DumpDigest> digests;
    for (auto& hasher : hashers) digests.push_back(hasher->finish());
    return digests;
}

}  // namespace sw::audit
