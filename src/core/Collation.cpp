// SPDX-License-Identifier: GPL-3.0-or-later
#include "Collation.h"

#include <unicode/ucol.h>
#include <unicode/uset.h>
#include <unicode/uiter.h>
#include <unicode/unorm2.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace sw {

namespace {

// Windows-1252 code points of the bytes 0x80 to 0x9F; the five unassigned bytes map to the
// C1 controls of the same value, as the Windows converter does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

/** True when the line is well-formed UTF-8 (ASCII included). */
bool isUtf8(std::string_view line) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(line.data());
    const auto length = static_cast<std::int32_t>(line.size());
    // Report lines are mostly ASCII: skip it eight bytes at a time.
    std::int32_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s + i, 8);
        if (word & 0x8080808080808080ULL) break;
    }
    while (i < length) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

/** Decodes a line into `out` (UTF-16): as UTF-8 when it is valid UTF-8, else as Windows-1252. */
void decodeLine(std::string_view line, std::vector<char16_t>& out) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(line.data());
    out.resize(line.size());
    if (isUtf8(line)) {
        const auto length = static_cast<std::int32_t>(line.size());
        std::size_t w = 0;
        for (std::int32_t i = 0; i < length;) {
            UChar32 c = s[i];
            if (c < 0x80)
                ++i;
            else
                U8_NEXT(s, i, length, c);
            if (c <= 0xFFFF) {
                out[w++] = static_cast<char16_t>(c);
            } else {
                out[w++] = static_cast<char16_t>(U16_LEAD(c));
                out[w++] = static_cast<char16_t>(U16_TRAIL(c));
            }
        }
        out.resize(w);  // never more UTF-16 units than UTF-8 bytes
        return;
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        const std::uint8_t b = s[i];
        out[i] = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
    }
}

std::int32_t length32(const std::vector<char16_t>& v) { return static_cast<std::int32_t>(v.size()); }

/** The weight of each ASCII character: 0 for one the collation ignores, else its rank from 2 up. */
using AsciiRanks = std::array<std::uint8_t, 128>;

int sign(UCollationResult r) { return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0; }

/**
 * Calls range(start, end) for each range of code points of the set and text(units) for each of
 * its strings; false when an item cannot be read.
 */
template <class Range, class Text>
bool eachItem(const USet* set, Range range, Text text) {
    std::array<UChar, 64> units{};
    for (std::int32_t i = 0, n = uset_getItemCount(set); i < n; ++i) {
        UChar32 start = 0, end = 0;
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t length =
            uset_getItem(set, i, &start, &end, units.data(), static_cast<std::int32_t>(units.size()), &status);
        if (U_FAILURE(status)) return false;
        if (length == 0)
            range(start, end);
        else
            text(std::u16string_view(units.data(), static_cast<std::size_t>(length)));
    }
    return true;
}

/** True when the set holds a code point or a string made of ASCII characters only. */
bool hasAsciiItem(const USet* set) {
    bool any = false;
    const bool read = eachItem(
        set, [&any](UChar32 start, UChar32) { any = any || start < 0x80; },
        [&any](std::u16string_view text) {
            any = any || std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
        });
    return any || !read;  // a string too long to read: assume the worst
}

/**
 * Whether every string of two characters of the alphabet, ordered by `keyOf`, is in the
 * collator's order, with equal keys exactly for equal strings.
 */
template <class KeyOf>
bool keysOrderEveryPair(const UCollator* collator, const std::vector<UChar>& alphabet, KeyOf keyOf) {
    std::vector<std::array<UChar, 2>> pairs;
    pairs.reserve(alphabet.size() * alphabet.size());
    for (UChar a : alphabet)
        for (UChar b : alphabet) pairs.push_back({a, b});
    std::vector<std::string> keys;
    keys.reserve(pairs.size());
    for (const auto& p : pairs) keys.push_back(keyOf(p));
    std::vector<std::size_t> byKey(pairs.size());
    std::iota(byKey.begin(), byKey.end(), std::size_t{0});
    std::sort(byKey.begin(), byKey.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    for (std::size_t i = 1; i < byKey.size(); ++i) {
        const std::size_t a = byKey[i - 1], b = byKey[i];
        const int expected = keys[a] == keys[b] ? 0 : -1;
        if (sign(ucol_strcoll(collator, pairs[a].data(), 2, pairs[b].data(), 2)) != expected) return false;
    }
    return true;
}

/**
 * Ranks for the ASCII characters that reproduce the collator's order on ASCII text, or nothing
 * when the collator's rules for ASCII are not that simple (contractions, expansions, numeric
 * ordering, a case level, characters that differ by accent weight alone).
 */
std::optional<AsciiRanks> deriveAsciiRanks(const UCollator* collator) {
    UErrorCode status = U_ZERO_ERROR;
    if (ucol_getAttribute(collator, UCOL_NUMERIC_COLLATION, &status) != UCOL_OFF ||
        ucol_getAttribute(collator, UCOL_CASE_LEVEL, &status) != UCOL_OFF || U_FAILURE(status))
        return std::nullopt;
    {
        std::unique_ptr<USet, decltype(&uset_close)> contractions(uset_openEmpty(), &uset_close);
        std::unique_ptr<USet, decltype(&uset_close)> expansions(uset_openEmpty(), &uset_close);
        ucol_getContractionsAndExpansions(collator, contractions.get(), expansions.get(), true, &status);
        if (U_FAILURE(status) || hasAsciiItem(contractions.get()) || hasAsciiItem(expansions.get()))
            return std::nullopt;
    }
    std::unique_ptr<UCollator, void (*)(UCollator*)> primary(ucol_clone(collator, &status),
                                                             &ucol_close);
    if (U_FAILURE(status) || !primary) return std::nullopt;
    ucol_setStrength(primary.get(), UCOL_PRIMARY);
    const auto order = [](const UCollator* c, const UChar* a, std::int32_t na, const UChar* b, std::int32_t nb) {
        return sign(ucol_strcoll(c, a, na, b, nb));
    };

    // One character at a time: ignored altogether, or weighed at the first level.
    AsciiRanks ranks{};
    std::vector<UChar> weighed;
    for (UChar c = 0; c < 0x80; ++c) {
        if (order(collator, &c, 1, nullptr, 0) == 0) continue;
        if (order(primary.get(), &c, 1, nullptr, 0) == 0) return std::nullopt;  // an accent-like weight
        weighed.push_back(c);
    }
    std::stable_sort(weighed.begin(), weighed.end(),
                     [&](UChar a, UChar b) { return order(collator, &a, 1, &b, 1) < 0; });
    // Ranks start at 2: 1 is left to end the first level of a Latin key (appendLatinKey).
    std::uint8_t rank = 1;
    for (std::size_t i = 0; i < weighed.size(); ++i) {
        if (i == 0 || order(collator, &weighed[i - 1], 1, &weighed[i], 1) != 0) {
            // Characters apart must be apart at the first level, or a later character could
            // outweigh the difference.
            if (i > 0 && order(primary.get(), &weighed[i - 1], 1, &weighed[i], 1) == 0) return std::nullopt;
            ++rank;
        }
        ranks[weighed[i]] = rank;
    }

    // Every two-character string, ordered by these ranks, must be in the collator's order too.
    std::vector<UChar> alphabet(0x80);
    std::iota(alphabet.begin(), alphabet.end(), UChar{0});
    const auto keyOf = [&ranks](const std::array<UChar, 2>& p) {
        std::string key;
        for (UChar c : p)
            if (ranks[c] != 0) key.push_back(static_cast<char>(ranks[c]));
        return key;
    };
    if (!keysOrderEveryPair(collator, alphabet, keyOf)) return std::nullopt;
    return ranks;
}

/** The first and last code points a Latin key may hold besides ASCII (Latin-1 letters, Latin Extended-A). */
constexpr UChar32 kLatinFirst = 0xC0, kLatinEnd = 0x180;

/**
 * For the letters U+00C0 to U+017F that weigh as an ASCII letter with one accent: that letter
 * and the accent's rank (from 1 up); a zero rank for the others, which a Latin key cannot hold.
 */
struct LatinTable {
    std::array<std::uint8_t, kLatinEnd - kLatinFirst> letter{};
    std::array<std::uint8_t, kLatinEnd - kLatinFirst> accent{};
};

/** The code points below U+0400 of the set's items, strings' included; a zero among them when an item cannot be read. */
std::vector<UChar32> codePointsOf(const USet* set) {
    std::vector<UChar32> points;
    const bool read = eachItem(
        set,
        [&points](UChar32 start, UChar32 end) {
            for (UChar32 c = start; c <= end && c < 0x400; ++c) points.push_back(c);
        },
        [&points](std::u16string_view text) { points.insert(points.end(), text.begin(), text.end()); });
    if (!read) points.push_back(0);
    return points;
}

/**
 * Works out which Latin letters a key of ASCII ranks can hold and checks the keys against the
 * collator. A Latin key (appendLatinKey) is the ASCII key of the line with each such letter
 * replaced by its ASCII letter, then the byte 1, then a byte per weighed character for the
 * second level: 2 for each ASCII character, 2 and 2 + the accent's rank for each Latin letter
 * (its canonical decomposition, as the collator weighs it). Nothing when the collator's rules
 * are not that simple (backwards accents, accents that weigh at the first level, letters in
 * contractions or expansions, or any two-character string the keys put out of its order).
 */
std::optional<LatinTable> deriveLatinTable(const UCollator* collator, const AsciiRanks& ranks) {
    UErrorCode status = U_ZERO_ERROR;
    if (ucol_getAttribute(collator, UCOL_FRENCH_COLLATION, &status) != UCOL_OFF || U_FAILURE(status))
        return std::nullopt;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status) || !nfd) return std::nullopt;
    // An accented letter is an expansion (its letter's weights, then its accent's): that is
    // what is wanted. A letter or accent in a contraction, or an accent that expands, is not.
    std::vector<UChar32> contracted, expanded;
    {
        std::unique_ptr<USet, decltype(&uset_close)> contractions(uset_openEmpty(), &uset_close);
        std::unique_ptr<USet, decltype(&uset_close)> expansions(uset_openEmpty(), &uset_close);
        ucol_getContractionsAndExpansions(collator, contractions.get(), expansions.get(), true, &status);
        if (U_FAILURE(status)) return std::nullopt;
        contracted = codePointsOf(contractions.get());
        expanded = codePointsOf(expansions.get());
        if (std::find(contracted.begin(), contracted.end(), 0) != contracted.end() ||
            std::find(expanded.begin(), expanded.end(), 0) != expanded.end())
            return std::nullopt;
    }
    const auto in = [](const std::vector<UChar32>& points, UChar32 c) {
        return std::find(points.begin(), points.end(), c) != points.end();
    };
    std::unique_ptr<UCollator, void (*)(UCollator*)> primary(ucol_clone(collator, &status), &ucol_close);
    if (U_FAILURE(status) || !primary) return std::nullopt;
    ucol_setStrength(primary.get(), UCOL_PRIMARY);
    const auto order = [](const UCollator* c, const UChar* a, std::int32_t na, const UChar* b, std::int32_t nb) {
        return sign(ucol_strcoll(c, a, na, b, nb));
    };

    // Letters whose decomposition is an ASCII letter and one accent, weighed as that.
    struct Letter {
        UChar self, base, accent;
    };
    std::vector<Letter> letters;
    for (UChar32 c = kLatinFirst; c < kLatinEnd; ++c) {
        std::array<UChar, 8> d{};
        status = U_ZERO_ERROR;
        const std::int32_t n = unorm2_getDecomposition(nfd, c, d.data(), static_cast<std::int32_t>(d.size()), &status);
        if (U_FAILURE(status) || n != 2 || d[0] >= 0x80 || ranks[d[0]] == 0 || d[1] < 0x300 || d[1] >= 0x370) continue;
        if (in(contracted, c) || in(contracted, d[1]) || in(expanded, d[1])) continue;
        const auto self = static_cast<UChar>(c);
        if (order(primary.get(), &self, 1, d.data(), 1) != 0 || order(collator, d.data(), 1, &self, 1) >= 0 ||
            order(collator, &self, 1, d.data(), 2) != 0)
            continue;
        letters.push_back({self, d[0], d[1]});
    }
    // The accents ranked as the collator weighs them on one letter.
    std::vector<UChar> accents;
    for (const Letter& l : letters) accents.push_back(l.accent);
    std::sort(accents.begin(), accents.end());
    accents.erase(std::unique(accents.begin(), accents.end()), accents.end());
    const auto onA = [](UChar accent) { return std::array<UChar, 2>{u'a', accent}; };
    std::stable_sort(accents.begin(), accents.end(), [&](UChar a, UChar b) {
        return order(collator, onA(a).data(), 2, onA(b).data(), 2) < 0;
    });
    std::vector<std::uint8_t> accentRank(accents.size());
    for (std::size_t i = 0; i < accents.size(); ++i) {
        const bool same = i > 0 && order(collator, onA(accents[i - 1]).data(), 2, onA(accents[i]).data(), 2) == 0;
        accentRank[i] = static_cast<std::uint8_t>(i == 0 ? 1 : same ? accentRank[i - 1] : accentRank[i - 1] + 1);
        if (accentRank[i] > 200) return std::nullopt;
    }
    LatinTable table;
    for (const Letter& l : letters) {
        const auto at = static_cast<std::size_t>(std::find(accents.begin(), accents.end(), l.accent) - accents.begin());
        table.letter[l.self - kLatinFirst] = static_cast<std::uint8_t>(l.base);
        table.accent[l.self - kLatinFirst] = accentRank[at];
    }

    // Every string of two characters, ASCII or such letters, ordered by these keys, must be in
    // the collator's order too.
    std::vector<UChar> alphabet;
    for (UChar c = 0; c < 0x80; ++c) alphabet.push_back(c);
    for (const Letter& l : letters) alphabet.push_back(l.self);
    const auto keyOf = [&](const std::array<UChar, 2>& p) {
        std::string first, second;
        bool latin = false;
        for (UChar c : p) {
            if (c < 0x80) {
                if (ranks[c] == 0) continue;
                first.push_back(static_cast<char>(ranks[c]));
                second.push_back('\x02');
            } else {
                latin = true;
                first.push_back(static_cast<char>(ranks[table.letter[c - kLatinFirst]]));
                second.push_back('\x02');
                second.push_back(static_cast<char>(2 + table.accent[c - kLatinFirst]));
            }
        }
        return latin ? first + '\x01' + second : first;
    };
    if (!keysOrderEveryPair(collator, alphabet, keyOf)) return std::nullopt;
    return table;
}

}  // namespace

struct Collation::Impl {
    struct Closer {
        void operator()(UCollator* c) const { ucol_close(c); }
    };
    std::unique_ptr<UCollator, Closer> collator;
    // Scratch buffers, reused so that comparing two short lines allocates nothing.
    std::vector<char16_t> left, right;
    // The ASCII ranks, once worked out: asciiKnown says whether they were, asciiRanks whether they hold.
    bool asciiKnown = false;
    std::optional<AsciiRanks> asciiRanks;
    // The same for the Latin letters.
    bool latinKnown = false;
    std::optional<LatinTable> latin;
};

std::string userCollationLocale() {
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        value = std::getenv(name);
        if (value && *value) break;
        value = nullptr;
    }
    std::string locale = value ? value : "";
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX") locale.clear();
    return locale;
}

Collation Collation::forUserLocale() { return forLocale(userCollationLocale()); }

Collation Collation::forLocale(std::string_view name) {
    // ICU's "C"/"POSIX" locale (en_US_POSIX) orders capitals before all small letters at the
    // primary level, which would break case-insensitivity: those names take the root order.
    std::string id(name.substr(0, name.find_first_of(".@")));
    if (id == "C" || id == "POSIX") id.clear();
    // An unknown name falls back to the root order with a warning, which is what we want.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, Impl::Closer> collator(ucol_open(id.c_str(), &status));
    if (U_FAILURE(status) || !collator)
        throw std::runtime_error(std::string("cannot create the ICU collator: ") + u_errorName(status));
    // Secondary strength: letter case (tertiary) is ignored, accents (secondary) are kept.
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    auto impl = std::make_unique<Impl>();
    impl->collator = std::move(collator);
    return Collation(std::move(impl));
}

Collation::Collation(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Collation::Collation(Collation&&) noexcept = default;
Collation& Collation::operator=(Collation&&) noexcept = default;
Collation::~Collation() = default;

bool isUtf8Line(std::string_view line) { return isUtf8(line); }

Collation Collation::clone() const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, Impl::Closer> copy(ucol_clone(m_impl->collator.get(), &status));
    if (U_FAILURE(status) || !copy)
        throw std::runtime_error(std::string("cannot copy the ICU collator: ") + u_errorName(status));
    auto impl = std::make_unique<Impl>();
    impl->collator = std::move(copy);
    impl->asciiKnown = m_impl->asciiKnown;
    impl->asciiRanks = m_impl->asciiRanks;
    impl->latinKnown = m_impl->latinKnown;
    impl->latin = m_impl->latin;
    return Collation(std::move(impl));
}

bool Collation::hasAsciiKeys() const {
    if (!m_impl->asciiKnown) {
        m_impl->asciiRanks = deriveAsciiRanks(m_impl->collator.get());
        m_impl->asciiKnown = true;
    }
    return m_impl->asciiRanks.has_value();
}

bool Collation::hasLatinKeys() const {
    if (!m_impl->latinKnown) {
        if (hasAsciiKeys()) m_impl->latin = deriveLatinTable(m_impl->collator.get(), *m_impl->asciiRanks);
        m_impl->latinKnown = true;
    }
    return m_impl->latin.has_value();
}

namespace {

/** The code point of a Latin letter's two UTF-8 bytes at `s` (lead byte C3 to C5), or -1. */
int latinAt(const unsigned char* s, const unsigned char* end) {
    if (s + 1 >= end || s[0] < 0xC3 || s[0] > 0xC5 || (s[1] & 0xC0) != 0x80) return -1;
    return ((s[0] & 0x1F) << 6) | (s[1] & 0x3F);
}

}  // namespace

bool Collation::latinKeyable(std::string_view line) const {
    const LatinTable& latin = *m_impl->latin;
    const auto* const end = reinterpret_cast<const unsigned char*>(line.data()) + line.size();
    for (const auto* p = reinterpret_cast<const unsigned char*>(line.data()); p < end;) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int c = latinAt(p, end);
        if (c < kLatinFirst || c >= kLatinEnd || latin.accent[static_cast<std::size_t>(c - kLatinFirst)] == 0) return false;
        p += 2;
    }
    return true;
}

std::optional<std::size_t> Collation::appendLatinKey(std::string_view line, std::string& out) const {
    const AsciiRanks& ranks = *m_impl->asciiRanks;
    const LatinTable& latin = *m_impl->latin;
    const std::size_t start = out.size();
    // The first level: a byte per character; the second: one or two.
    out.resize(start + 2 * line.size() + 1);
    char* const first = out.data() + start;
    std::size_t w = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(line.data());
    const auto* const end = s + line.size();
    for (const unsigned char* p = s; p < end;) {
        if (*p < 0x80) {
            const std::uint8_t r = ranks[*p++];
            first[w] = static_cast<char>(r);
            w += r != 0;
            continue;
        }
        const int c = latinAt(p, end);
        if (c < kLatinFirst || c >= kLatinEnd || latin.accent[static_cast<std::size_t>(c - kLatinFirst)] == 0) {
            out.resize(start);
            return std::nullopt;
        }
        first[w++] = static_cast<char>(ranks[latin.letter[static_cast<std::size_t>(c - kLatinFirst)]]);
        p += 2;
    }
    first[w++] = '\x01';
    char* const next = first + w;
    std::size_t k = 0;
    for (const unsigned char* p = s; p < end;) {
        if (*p < 0x80) {
            if (ranks[*p++] != 0) next[k++] = '\x02';
            continue;
        }
        next[k++] = '\x02';
        next[k++] = static_cast<char>(2 + latin.accent[static_cast<std::size_t>(latinAt(p, end) - kLatinFirst)]);
        p += 2;
    }
    const std::size_t length = w + k;
    out.resize(start + length);
    return length;
}

std::size_t Collation::appendAsciiKey(std::string_view line, std::string& out) const {
    const AsciiRanks& ranks = *m_impl->asciiRanks;
    const std::size_t start = out.size();
    out.resize(start + line.size());
    char* w = out.data() + start;
    for (const char c : line) {
        const std::uint8_t r = ranks[static_cast<unsigned char>(c) & 0x7F];
        *w = static_cast<char>(r);
        w += r != 0;
    }
    const auto length = static_cast<std::size_t>(w - (out.data() + start));
    out.resize(start + length);
    return length;
}

int Collation::compareAscii(std::string_view a, std::string_view b) const {
    const AsciiRanks& ranks = *m_impl->asciiRanks;
    std::size_t i = 0, j = 0;
    for (;;) {
        std::uint8_t ra = 0, rb = 0;
        while (i < a.size() && (ra = ranks[static_cast<unsigned char>(a[i]) & 0x7F]) == 0) ++i;
        while (j < b.size() && (rb = ranks[static_cast<unsigned char>(b[j]) & 0x7F]) == 0) ++j;
        if (i == a.size() || j == b.size()) return (i == a.size() ? 0 : 1) - (j == b.size() ? 0 : 1);
        if (ra != rb) return ra < rb ? -1 : 1;
        ++i;
        ++j;
    }
}

bool isAsciiLine(std::string_view line) {
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (; i + 8 <= line.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, line.data() + i, 8);
        any |= word;
    }
    for (; i < line.size(); ++i) any |= static_cast<unsigned char>(line[i]);
    return (any & 0x8080808080808080ULL) == 0;
}

int Collation::compare(std::string_view a, std::string_view b) const { return compare(a, isUtf8(a), b, isUtf8(b)); }

int Collation::compare(std::string_view a, bool aUtf8, std::string_view b, bool bUtf8) const {
    UCollationResult r;
    if (aUtf8 && bUtf8) {
        // ICU reads UTF-8 itself, with a fast path for Latin text.
        UErrorCode status = U_ZERO_ERROR;
        r = ucol_strcollUTF8(m_impl->collator.get(), a.data(), static_cast<std::int32_t>(a.size()), b.data(),
                             static_cast<std::int32_t>(b.size()), &status);
        if (U_SUCCESS(status)) return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
    }
    decodeLine(a, m_impl->left);
    decodeLine(b, m_impl->right);
    r = ucol_strcoll(m_impl->collator.get(), m_impl->left.data(), length32(m_impl->left),
                                            m_impl->right.data(), length32(m_impl->right));
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

std::size_t Collation::appendSortKey(std::string_view line, std::string& out) const {
    decodeLine(line, m_impl->left);
    const std::size_t start = out.size();
    // A first guess that fits almost every line; ICU says how much it needs when it does not.
    std::size_t room = m_impl->left.size() * 2 + 16;
    for (;;) {
        out.resize(start + room);
        const std::int32_t needed =
            ucol_getSortKey(m_impl->collator.get(), m_impl->left.data(), length32(m_impl->left),
                            reinterpret_cast<std::uint8_t*>(out.data() + start), static_cast<std::int32_t>(room));
        if (needed <= 0) {  // an internal ICU error; an empty key still orders consistently
            out.resize(start);
            return 0;
        }
        const auto n = static_cast<std::size_t>(needed);
        if (n <= room) {
            // Drop the terminating zero byte: keys hold no other zero, so byte order is kept.
            out.resize(start + n - 1);
            return n - 1;
        }
        room = n;
    }
}

std::string Collation::sortKey(std::string_view line) const {
    std::string key;
    appendSortKey(line, key);
    return key;
}

void Collation::sortKeyPrefix(std::string_view line, std::span<std::uint8_t> out) const {
    decodeLine(line, m_impl->left);
    UCharIterator iter;
    uiter_setString(&iter, m_impl->left.data(), length32(m_impl->left));
    std::uint32_t state[2] = {0, 0};
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t got = ucol_nextSortKeyPart(m_impl->collator.get(), &iter, state, out.data(),
                                                  static_cast<std::int32_t>(out.size()), &status);
    const std::size_t used = U_FAILURE(status) || got < 0 ? 0 : static_cast<std::size_t>(got);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(used), out.end(), std::uint8_t{0});
}

std::string Collation::localeName() const {
    UErrorCode status = U_ZERO_ERROR;
    const char* name = ucol_getLocaleByType(m_impl->collator.get(), ULOC_ACTUAL_LOCALE, &status);
    if (U_FAILURE(status) || !name || !*name) return "root";
    return name;
}

}  // namespace sw
