// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "digest/DumpDigest.h"

#include "core/Result.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace sw::audit {

/**
 * What one pass over a dump computes for several DATs at once: the union of what each asks of
 * it, and each DAT's share of the digests that pass gives, equal to the digest its own request
 * would give. With one DAT the pass is that DAT's request as it is.
 */
class SharedRequest {
public:
    SharedRequest() = default;
    /** Each DAT's request for the dump, in order; none for a DAT that needs nothing of it. */
    explicit SharedRequest(std::vector<std::optional<DigestRequest>> own);

    /**
     * The requests the one pass hashes for, the union first. Only the first header found is
     * stripped, and the union's may not be the one a DAT's own headers would find (an NES
     * signature in front of a dump a copier's 512 bytes longer than some other system's ROM):
     * a DAT whose headers do not begin the union's gets a further request of its own for them.
     */
    const std::vector<DigestRequest>& passes() const { return m_passes; }
    /** Whether some DAT needs the dump. */
    bool any() const { return !m_passes.empty(); }
    /** DAT i's own request; none when it needs nothing of the dump. */
    const std::optional<DigestRequest>& own(std::size_t i) const { return m_own[i]; }
    /** DAT i's digest, from the digests of the passes, in their order; none when it needs nothing. */
    std::optional<DumpDigest> shareOf(std::size_t i, std::span<const DumpDigest> digests) const;

private:
    std::vector<std::optional<DigestRequest>> m_own;
    std::vector<DigestRequest> m_passes;
    /** For each DAT, the pass whose stripped form it takes. */
    std::vector<std::size_t> m_headerPass;
};

/** The digests of a file for each request, from one read of it; errors and the stop as digestFile's. */
Result<std::vector<DumpDigest>> digestFileOnce(const std::filesystem::path& file, std::span<const DigestRequest> requests,
                                               const std::atomic<bool>* stop = nullptr);

}  // namespace sw::audit
