#pragma once

#include "HashCache.h"

#include <memory>
#include <span>

namespace sw::audit {

/**
 * Size, CRC32 and, when asked, MD5 and SHA-1 of a stream of bytes, all from one pass: what
 * the digest cache keeps of each file and archive member.
 */
class StreamHasher {
public:
    StreamHasher(bool md5, bool sha1);
    ~StreamHasher();
    StreamHasher(const StreamHasher&) = delete;
    StreamHasher& operator=(const StreamHasher&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    /** The digests so far, under the member and variant names given. */
    CachedDigest digest(std::string member = {}, std::string variant = {}) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace sw::audit
