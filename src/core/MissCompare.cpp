// SPDX-License-Identifier: GPL-3.0-or-later
#include "MissCompare.h"

#include "AtomicFile.h"
#include "LineReader.h"
#include "MissList.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <thread>

namespace sw {

namespace fs = std::filesystem;

namespace {

/**
 * A name's sort key inside the shared key buffer; `head` and `next` are its first sixteen bytes,
 * big-endian, so that most comparisons never reach the buffer.
 * `ascii` says which kind of key it is: the collation's cheap ASCII key or its ICU key. Keys
 * of one kind compare by their bytes; names with keys of different kinds compare through the collation.
 */
struct Keyed {
    std::uint64_t head;
    std::uint64_t next;
    std::uint64_t offset;
    std::uint32_t length : 31;
    std::uint32_t ascii : 1;
    std::uint32_t index;
};

struct KeyedList {
    const std::vector<std::string>* names = nullptr;
    std::string keys;
    std::vector<Keyed> entries;

    std::string_view key(const Keyed& k) const { return {keys.data() + k.offset, k.length}; }
    const std::string& name(const Keyed& k) const { return (*names)[k.index]; }
    /** Compares keys of one kind past the first sixteen bytes, which the caller found equal. */
    int compareTail(const Keyed& a, const KeyedList& bl, const Keyed& b) const {
        const std::string_view ka = key(a), kb = bl.key(b);
        const std::size_t skip = std::min<std::size_t>({16, ka.size(), kb.size()});
        return ka.substr(skip).compare(kb.substr(skip));
    }
    /** Compares keys of one kind. */
    int compareKeys(const Keyed& a, const KeyedList& bl, const Keyed& b) const {
        if (a.head != b.head) return a.head < b.head ? -1 : 1;
        if (a.next != b.next) return a.next < b.next ? -1 : 1;
        return compareTail(a, bl, b);
    }
    /** Compares the names of any two entries. */
    int compare(const Keyed& a, const KeyedList& bl, const Keyed& b, const Collation& collation) const {
        if (a.ascii == b.ascii) return compareKeys(a, bl, b);
        return collation.compare(name(a), bl.name(b));
    }
};

/** Eight bytes of the key from `from` on, big-endian. */
std::uint64_t wordOf(std::string_view key, std::size_t from) {
    // Zero padding keeps the order: keys hold no zero byte, so a shorter key sorts first.
    std::uint64_t word = 0;
    if (from + 8 <= key.size()) {
        std::memcpy(&word, key.data() + from, 8);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        return word;
    }
    for (std::size_t i = from; i < from + 8; ++i)
        word = (word << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return word;
}

/**
 * Merges the sorted, duplicate-free runs [0, split) of ICU keys and [split, end) of ASCII keys
 * into one, by the collation. Few names are usually not ASCII: each finds its place among the
 * ASCII ones by a galloping search, so the collation is asked about a few names per such name.
 * Of two equal names the first spelling stays.
 */
void mergeKinds(KeyedList& list, std::size_t split, const Collation& collation) {
    std::vector<Keyed>& all = list.entries;
    const std::size_t n = all.size();
    if (split == 0 || split == n) return;
    // The merged run is written over the entries from the front: it never overtakes the
    // ASCII entries still to be read, as the ICU run it leaves behind is set aside first.
    const std::vector<Keyed> others(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(split));
    const auto at = [&all](std::size_t i) { return all.begin() + static_cast<std::ptrdiff_t>(i); };
    std::size_t pos = split, w = 0;
    for (const Keyed& x : others) {
        // x is the name that is not ASCII; the entries it is held against are all ASCII.
        const std::string& name = list.name(x);
        const bool utf8 = isUtf8Line(name);
        const auto order = [&](std::size_t i) { return collation.compare(list.name(all[i]), true, name, utf8); };
        const auto before = [&](std::size_t i) { return order(i) < 0; };
        // The first ASCII entry not before x: gallop out from pos, then halve.
        std::size_t lo = pos, hi = n;
        for (std::size_t step = 1;; step *= 2) {
            const std::size_t probe = lo + step - 1;
            if (probe >= n) break;
            if (!before(probe)) {
                hi = probe;
                break;
            }
            lo = probe + 1;
        }
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (before(mid))
                lo = mid + 1;
            else
                hi = mid;
        }
        std::copy(at(pos), at(lo), at(w));
        w += lo - pos;
        pos = lo;
        if (pos < n && order(pos) == 0) {
            all[w++] = all[pos].index < x.index ? all[pos] : x;
            ++pos;
        } else {
            all[w++] = x;
        }
    }
    std::copy(at(pos), at(n), at(w));
    all.resize(w + (n - pos));
}

/**
 * The names' keys, sorted with the first spelling of each name kept. With `asciiKeys` (the
 * collation has them) ASCII names take the cheap ASCII keys, the others ICU keys.
 */
KeyedList keyedSet(const std::vector<std::string>& names, const Collation& collation, bool asciiKeys,
                   ProgressThrottle& ticks) {
    KeyedList list;
    list.names = &names;
    // Room for every key, ICU keys taking about twice their name's length, ASCII keys at most it.
    std::size_t bytes = 0;
    for (const std::string& n : names)
        bytes += asciiKeys && isAsciiLine(n) ? n.size() : n.size() * 2 + 8;
    list.keys.reserve(bytes);
    list.entries.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t offset = list.keys.size();
        const bool ascii = asciiKeys && isAsciiLine(names[i]);
        const std::size_t length =
            ascii ? collation.appendAsciiKey(names[i], list.keys) : collation.appendSortKey(names[i], list.keys);
        const std::string_view key = std::string_view(list.keys).substr(offset, length);
        Keyed k{wordOf(key, 0), wordOf(key, 8), offset, 0, 0, static_cast<std::uint32_t>(i)};
        k.length = static_cast<std::uint32_t>(length) & 0x7FFFFFFFu;
        k.ascii = ascii ? 1u : 0u;
        list.entries.push_back(k);
        ticks.step();
    }
    // ICU keys first, then ASCII keys, each run in key order: the two kinds never meet here.
    std::sort(list.entries.begin(), list.entries.end(), [&list](const Keyed& a, const Keyed& b) {
        if (a.ascii != b.ascii) return a.ascii < b.ascii;
        const int c = list.compareKeys(a, list, b);
        return c != 0 ? c < 0 : a.index < b.index;
    });
    const auto last = std::unique(list.entries.begin(), list.entries.end(), [&list](const Keyed& a, const Keyed& b) {
        return a.ascii == b.ascii && list.compareKeys(a, list, b) == 0;
    });
    list.entries.erase(last, list.entries.end());
    const auto split = static_cast<std::size_t>(
        std::find_if(list.entries.begin(), list.entries.end(), [](const Keyed& k) { return k.ascii != 0; }) -
        list.entries.begin());
    mergeKinds(list, split, collation);
    return list;
}

}  // namespace

Result<MissSide> loadmissside(const fs::path& file) {
    auto header = readMissHeader(file);
    if (!header) return header.error();
    if (!ismisslist(*header)) return Error{std::string(kNotMissList)};
    const auto missing = missingCount(*header);
    if (!missing) return countError(file, "missing");
    const auto known = knownCount(*header);
    if (!known) return countError(file, "known");
    auto reader = LineReader::open(file, kMaxListLine);
    if (!reader) return reader.error();
    MissSide side;
    side.missing = *missing;
    side.known = *known;
    side.system = misssystem(*header);
    side.choice = missChoice(*header);
    // The names are the lines from the third on. The header's count sizes the list up front,
    // bounded by the file's size (a name line is rarely under eight bytes), so a wrong count costs little.
    std::error_code ec;
    const std::uintmax_t bytes = fs::file_size(file, ec);
    if (!ec && *missing > 0) {
        const std::uintmax_t expected = std::min<std::uintmax_t>(static_cast<std::uintmax_t>(*missing), bytes / 8 + 1);
        side.names.reserve(static_cast<std::size_t>(expected));
    }
    std::string line;
    for (int skip = 0; skip < 2 && reader->next(line); ++skip) {
    }
    while (reader->next(line)) side.names.push_back(line);
    if (reader->tooLong()) return reader->tooLongError();
    if (reader->failed()) return openError(file, "cannot read");
    return side;
}

MissComparison comparenames(const std::vector<std::string>& yours, const std::vector<std::string>& his,
                            const Collation& collation, const Progress& progress) {
    ProgressThrottle ticks(progress, yours.size() + his.size());
    KeyedList a, b;
    const bool ascii = collation.hasAsciiKeys();  // worked out here, before the clone below
    if (yours.size() + his.size() >= 50000 && std::thread::hardware_concurrency() > 1) {
        // The keys are the costly part: your list is keyed on a second thread, with a collator
        // of its own, while this one keys his. Only his names move the progress before the end.
        const Collation other = collation.clone();
        const Progress silent;
        std::exception_ptr failure;
        std::thread helper([&] {
            try {
                ProgressThrottle quiet(silent, yours.size());
                a = keyedSet(yours, other, ascii, quiet);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        try {
            b = keyedSet(his, collation, ascii, ticks);
        } catch (...) {
            helper.join();
            throw;
        }
        helper.join();
        if (failure) std::rethrow_exception(failure);
    } else {
        a = keyedSet(yours, collation, ascii, ticks);
        b = keyedSet(his, collation, ascii, ticks);
    }
    // The positions of the names each side lacks first; the keys go before the names are copied.
    std::vector<std::uint32_t> youneed, heneed;
    auto ia = a.entries.begin(), ib = b.entries.begin();
    while (ia != a.entries.end() && ib != b.entries.end()) {
        const int c = a.compare(*ia, b, *ib, collation);
        if (c < 0) {
            youneed.push_back((ia++)->index);
        } else if (c > 0) {
            heneed.push_back((ib++)->index);
        } else {
            ++ia;
            ++ib;
        }
    }
    for (; ia != a.entries.end(); ++ia) youneed.push_back(ia->index);
    for (; ib != b.entries.end(); ++ib) heneed.push_back(ib->index);
    a = KeyedList{};
    b = KeyedList{};
    MissComparison result;
    result.youneed.reserve(youneed.size());
    for (const std::uint32_t i : youneed) result.youneed.push_back(yours[i]);
    result.heneed.reserve(heneed.size());
    for (const std::uint32_t i : heneed) result.heneed.push_back(his[i]);
    ticks.finish();
    return result;
}

Result<MissComparison> comparemisslists(const MissSide& yours, const MissSide& his, const Collation& collation,
                                        const Progress& progress) {
    if (yours.known != his.known) return Error{std::string(kNotSameVersion)};
    if (yours.choice != his.choice) return Error{std::string(kNotSameChoice)};
    return comparenames(yours.names, his.names, collation, progress);
}

Status writeresult(const fs::path& file, const std::vector<std::string>& lines) {
    auto writer = AtomicWriter::create(file);
    if (!writer) return writer.error();
    std::string chunk;
    for (const std::string& l : lines) {
        chunk.append(l).append("\r\n");
        if (chunk.size() >= (1 << 18)) {
            writer->write(chunk);
            chunk.clear();
        }
    }
    writer->write(chunk);
    return writer->commit();
}

}  // namespace sw
