#include "MissCompare.h"

#include "AtomicFile.h"
#include "LineReader.h"
#include "MissList.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <thread>

namespace sw {

namespace fs = std::filesystem;

namespace {

/** A name's sort key inside the shared key buffer; `head` is its first eight bytes, big-endian. */
struct Keyed {
    std::uint64_t head;
    std::uint64_t offset;
    std::uint32_t length;
    std::uint32_t index;
};

struct KeyedList {
    std::string keys;
    std::vector<Keyed> entries;

    std::string_view key(const Keyed& k) const { return {keys.data() + k.offset, k.length}; }
    /** Compares keys past the first eight bytes, which the caller found equal. */
    int compareTail(const Keyed& a, const KeyedList& bl, const Keyed& b) const {
        const std::string_view ka = key(a), kb = bl.key(b);
        const std::size_t skip = std::min<std::size_t>({8, ka.size(), kb.size()});
        return ka.substr(skip).compare(kb.substr(skip));
    }
    int compare(const Keyed& a, const KeyedList& bl, const Keyed& b) const {
        if (a.head != b.head) return a.head < b.head ? -1 : 1;
        return compareTail(a, bl, b);
    }
};

std::uint64_t headOf(std::string_view key) {
    // Zero padding keeps the order: keys hold no zero byte, so a shorter key sorts first.
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i)
        head = (head << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return head;
}

/**
 * The names' keys, sorted with the first spelling of each key kept. With `ascii` (every name is
 * ASCII and the collation has ASCII keys) the cheap ASCII keys stand in for the ICU ones.
 */
KeyedList keyedSet(const std::vector<std::string>& names, const Collation& collation, bool ascii,
                   ProgressThrottle& ticks) {
    KeyedList list;
    std::size_t bytes = 0;
    for (const std::string& n : names) bytes += n.size();
    list.keys.reserve(ascii ? bytes : bytes * 2 + names.size() * 8);
    list.entries.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t offset = list.keys.size();
        const std::size_t length =
            ascii ? collation.appendAsciiKey(names[i], list.keys) : collation.appendSortKey(names[i], list.keys);
        list.entries.push_back(Keyed{headOf(std::string_view(list.keys).substr(offset, length)), offset,
                                     static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(i)});
        ticks.step();
    }
    std::sort(list.entries.begin(), list.entries.end(), [&list](const Keyed& a, const Keyed& b) {
        const int c = list.compare(a, list, b);
        return c != 0 ? c < 0 : a.index < b.index;
    });
    const auto last = std::unique(list.entries.begin(), list.entries.end(),
                                  [&list](const Keyed& a, const Keyed& b) { return list.compare(a, list, b) == 0; });
    list.entries.erase(last, list.entries.end());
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
    auto lines = readLines(file);
    if (!lines) return lines.error();
    MissSide side;
    side.missing = *missing;
    side.known = *known;
    side.system = misssystem(*header);
    auto& all = *lines;
    side.names.assign(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, all.size()))),
                      std::make_move_iterator(all.end()));
    return side;
}

MissComparison comparenames(const std::vector<std::string>& yours, const std::vector<std::string>& his,
                            const Collation& collation, const Progress& progress) {
    ProgressThrottle ticks(progress, yours.size() + his.size());
    KeyedList a, b;
    // One kind of key for all names: the two kinds do not compare with each other.
    const auto allAscii = [](const std::vector<std::string>& names) {
        return std::all_of(names.begin(), names.end(), [](const std::string& n) { return isAsciiLine(n); });
    };
    const bool ascii = collation.hasAsciiKeys() && allAscii(yours) && allAscii(his);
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
    MissComparison result;
    auto ia = a.entries.begin(), ib = b.entries.begin();
    while (ia != a.entries.end() && ib != b.entries.end()) {
        const int c = a.compare(*ia, b, *ib);
        if (c < 0) {
            result.youneed.push_back(yours[(ia++)->index]);
        } else if (c > 0) {
            result.heneed.push_back(his[(ib++)->index]);
        } else {
            ++ia;
            ++ib;
        }
    }
    for (; ia != a.entries.end(); ++ia) result.youneed.push_back(yours[ia->index]);
    for (; ib != b.entries.end(); ++ib) result.heneed.push_back(his[ib->index]);
    ticks.finish();
    return result;
}

Result<MissComparison> comparemisslists(const MissSide& yours, const MissSide& his, const Collation& collation,
                                        const Progress& progress) {
    if (yours.known != his.known) return Error{std::string(kNotSameVersion)};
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
