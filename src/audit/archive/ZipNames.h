// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sw::audit {

/** General-purpose flag bit 11 of a zip entry: its name is UTF-8. */
constexpr std::uint16_t kZipUtf8Flag = 0x800;

/** A member name as a zip entry stores it: its bytes, and whether the entry says they are UTF-8 (bit 11). */
struct StoredZipName {
    std::string bytes;
    bool utf8 = false;
    bool operator==(const StoredZipName&) const = default;
};

/** True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF). */
bool isUtf8(std::string_view text);

/** The length of the well-formed UTF-8 sequence at the front of `text`, or 0 when there is none. */
std::size_t utf8SequenceLength(std::string_view text);

/**
 * The name a zip entry's bytes stand for, in UTF-8: the bytes themselves when the entry sets
 * bit 11 or when they are well-formed UTF-8 (as zips made on Linux store names), else the
 * bytes read as code page 437 (their upper half; bytes below 0x80 are ASCII). Every name read
 * from a zip's central directory goes through here.
 */
std::string decodedZipName(std::string_view bytes, bool utf8Flag);

/**
 * How a TorrentZip entry stores a UTF-8 `name`: an ASCII name as it is; a name code page 437
 * spells in its bytes, without bit 11; any other in UTF-8 with bit 11. A name whose code page
 * 437 bytes would themselves be well-formed UTF-8 of another name (box-drawing and
 * mathematical signs only, such as "├⌐") also keeps UTF-8 with bit 11, so that every stored
 * name reads back as itself.
 */
StoredZipName storedZipName(std::string_view name);

}  // namespace sw::audit
