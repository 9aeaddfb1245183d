/*
 * Computes size, CRC32 and optionally MD5 and SHA-1 over bytes that arrive in pieces. The
 * constructor fixes which hashes run, update feeds each piece to all of them, and digest reports
 * the state so far without changing it, so more updates may follow.
 */
#include "StreamHasher.h"

#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <zlib.h>

namespace sw::audit {

struct StreamHasher::State {
    bool md5 = false, sha1 = false;
    std::uint64_t size = 0;
    uLong crc = 0;
    md5_ctx md5ctx{};
    sha1_ctx sha1ctx{};
};

StreamHasher::StreamHasher(bool md5, bool sha1) : m_state(std::make_unique<State>()) {
    m_state->md5 = md5;
    m_state->sha1 = sha1;
    m_state->crc = ::crc32(0, nullptr, 0);
    if (md5) md5_init(&m_state->md5ctx);
    if (sha1) sha1_init(&m_state->sha1ctx);
}

StreamHasher::~StreamHasher() = default;

void StreamHasher::update(std::span<const std::uint8_t> bytes) {
    State& s = *m_state;
    s.size += bytes.size();
    // crc32_z takes a size_t length, so a large span needs no splitting.
    s.crc = ::crc32_z(s.crc, bytes.data(), bytes.size());
    if (s.md5) md5_update(&s.md5ctx, bytes.size(), bytes.data());
    if (s.sha1) sha1_update(&s.sha1ctx, bytes.size(), bytes.data());
}

CachedDigest StreamHasher::digest(std::string member, std::string variant) const {
    CachedDigest d;
    d.member = std::move(member);
    d.variant = std::move(variant);
    d.size = m_state->size;
    d.crc = static_cast<std::uint32_t>(m_state->crc);
    // The contexts are copied: nettle's digest call resets the context it is given.
    if (m_state->md5) {
        md5_ctx copy = m_state->md5ctx;
        // The optional is filled only for a hash that was asked for; otherwise it stays empty.
        d.md5.emplace();
        md5_digest(&copy, d.md5->size(), d.md5->data());
    }
    if (m_state->sha1) {
        sha1_ctx copy = m_state->sha1ctx;
        d.sha1.emplace();
        sha1_digest(&copy, d.sha1->size(), d.sha1->data());
    }
    return d;
}

}  // namespace sw::audit
