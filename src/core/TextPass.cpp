// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextPass.h"

#include "LineOrder.h"
#include "LineReader.h"
#include "WildcardPattern.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <cstdint>
#include <cstring>
#include <string.h>  // memmem
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw {

namespace {

bool isEnd(char c) { return c == '\n' || c == '\r'; }

/** A line of the text: its bytes are [start, end), the next line starts at `next`. */
struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator<(const Span& o) const { return start < o.start; }
    bool operator==(const Span& o) const { return start == o.start; }
};

/** The first line end at or after `from` (the text's size when there is none). */
std::size_t endFrom(std::string_view text, std::size_t from) {
    const char* const base = text.data();
    const std::size_t n = text.size();
    const auto* lf = static_cast<const char*>(std::memchr(base + from, '\n', n - from));
    const std::size_t limit = lf ? static_cast<std::size_t>(lf - base) : n;
    const auto* cr = static_cast<const char*>(std::memchr(base + from, '\r', limit - from));
    return cr ? static_cast<std::size_t>(cr - base) : limit;
}

/** Where the line after the one ending at `end` starts. */
std::size_t nextStart(std::string_view text, std::size_t end) {
    if (end >= text.size()) return text.size();
    return end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
}

/** The start of the line holding the byte at `pos`. */
std::size_t startOf(std::string_view text, std::size_t pos) {
    while (pos > 0 && !isEnd(text[pos - 1])) --pos;
    return pos;
}

// --- counting lines, eight bytes at a time ------------------------------------------------------

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;

/** The high bit of each byte of `w` that equals `c`, and no other bit. */
std::uint64_t bytesEqual(std::uint64_t w, unsigned char c) {
    const std::uint64_t x = w ^ (kOnes * c);
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

/** How many bytes a mask of bytesEqual marks. */
std::size_t countOf(std::uint64_t mask) { return static_cast<std::size_t>(((mask >> 7) * kOnes) >> 56); }

std::uint64_t load(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

/** How many lines the text holds. */
std::size_t countLines(std::string_view text) {
    const char* p = text.data();
    const std::size_t n = text.size();
    if (n == 0) return 0;
    // Lines = LF + CR - (CR LF pairs) + an unended last line. The byte order of a word does not
    // matter for the counts: a CR LF pair is a CR in one word at the place an LF has in the
    // word read one byte further on.
    std::size_t lf = 0, cr = 0, crlf = 0;
    std::size_t i = 0;
    for (; i + 9 <= n; i += 8) {
        const std::uint64_t w = load(p + i);
        const std::uint64_t crs = bytesEqual(w, '\r');
        lf += countOf(bytesEqual(w, '\n'));
        if (crs) {
            cr += countOf(crs);
            crlf += countOf(crs & bytesEqual(load(p + i + 1), '\n'));
        }
    }
    for (; i < n; ++i) {
        if (p[i] == '\n') ++lf;
        if (p[i] == '\r') {
            ++cr;
            if (i + 1 < n && p[i + 1] == '\n') ++crlf;
        }
    }
    return lf + cr - crlf + (isEnd(p[n - 1]) ? 0 : 1);
}

// --- output in blocks ---------------------------------------------------------------------------

class BlockWriter {
public:
    explicit BlockWriter(const BlockSink& sink) : m_sink(sink) { m_buffer.reserve(kBlock + 4096); }
    ~BlockWriter() = default;

    void put(std::string_view bytes) {
        if (bytes.size() >= kDirect) {
            flush();
            m_sink(bytes);
            return;
        }
        m_buffer.append(bytes);
        if (m_buffer.size() >= kBlock) flush();
    }
    void put(char c) {
        m_buffer.push_back(c);
        if (m_buffer.size() >= kBlock) flush();
    }
    void flush() {
        if (m_buffer.empty()) return;
        m_sink(m_buffer);
        m_buffer.clear();
    }

private:
    static constexpr std::size_t kBlock = 1 << 20;
    static constexpr std::size_t kDirect = 1 << 16;
    const BlockSink& m_sink;
    std::string m_buffer;
};

void putHeader(BlockWriter& out, std::size_t count) {
    out.put(kCountText);
    out.put(std::to_string(count));
    out.put("\n\n");
}

/**
 * The whole lines of text[from, to), each with an LF for its end: a CR LF loses its CR, a lone
 * CR becomes LF, and a last line without an end gets one.
 */
void putLines(BlockWriter& out, std::string_view text, std::size_t from, std::size_t to) {
    if (from >= to) return;
    const char* const base = text.data();
    std::size_t a = from;
    while (a < to) {
        const auto* cr = static_cast<const char*>(std::memchr(base + a, '\r', to - a));
        if (!cr) {
            out.put(text.substr(a, to - a));
            break;
        }
        const auto r = static_cast<std::size_t>(cr - base);
        out.put(text.substr(a, r - a));
        if (!(r + 1 < text.size() && text[r + 1] == '\n')) out.put('\n');
        a = r + 1;
    }
    if (to == text.size() && !isEnd(text[to - 1])) out.put('\n');
}

// --- finding the lines a pattern takes ----------------------------------------------------------

/** The text between the stars of "*text*" when the pattern is no more than that, and no line end is in it. */
std::optional<std::string_view> literalOf(std::string_view pattern) {
    if (pattern.size() < 3 || pattern.front() != '*' || pattern.back() != '*') return std::nullopt;
    const std::string_view inner = pattern.substr(1, pattern.size() - 2);
    if (inner.find_first_of("*?\r\n") != std::string_view::npos) return std::nullopt;
    return inner;
}

const char* search(const char* from, std::size_t size, std::string_view needle) {
    if (needle.size() <= 3) {
        // A short needle: the vectorised memchr finds its first byte, the rest is compared.
        const char* const end = from + size;
        const char first = needle.front();
        const std::size_t rest = needle.size() - 1;
        for (const char* p = from; end - p >= static_cast<std::ptrdiff_t>(needle.size());) {
            p = static_cast<const char*>(std::memchr(p, first, static_cast<std::size_t>(end - p) - rest));
            if (!p) return nullptr;
            if (std::memcmp(p + 1, needle.data() + 1, rest) == 0) return p;
            ++p;
        }
        return nullptr;
    }
#ifdef __GLIBC__
    return static_cast<const char*>(memmem(from, size, needle.data(), needle.size()));
#else
    const std::string_view hay(from, size);
    const std::size_t at = hay.find(needle);
    return at == std::string_view::npos ? nullptr : from + at;
#endif
}

/** Calls `take` with each line from `from` on that the pattern matches, in text order. */
template <class Take>
void eachMatchingLine(std::string_view text, std::size_t from, std::string_view pattern, Take take) {
    const std::size_t n = text.size();
    if (const auto literal = literalOf(pattern)) {
        // A hit can never cross a line end, so each hit is a matching line; the search goes
        // on after that line.
        std::size_t pos = from;
        while (pos < n) {
            const char* hit = search(text.data() + pos, n - pos, *literal);
            if (!hit) break;
            const auto at = static_cast<std::size_t>(hit - text.data());
            const std::size_t end = endFrom(text, at + literal->size());
            take(Span{startOf(text, at), end});
            pos = end;
        }
        return;
    }
    const WildcardPattern p{std::string(pattern)};
    for (std::size_t start = from; start < n;) {
        const std::size_t end = endFrom(text, start);
        if (p.matches(text.substr(start, end - start))) take(Span{start, end});
        start = nextStart(text, end);
    }
}

/** Appends the lines from `from` on that the pattern matches, in text order. */
void matchingLines(std::string_view text, std::size_t from, std::string_view pattern, std::vector<Span>& out) {
    eachMatchingLine(text, from, pattern, [&out](const Span& s) { out.push_back(s); });
}

std::vector<std::string> patternsOf(const filterflags& flags, bool shown) {
    std::vector<std::string> patterns;
    for (std::size_t t = 0; t < kTagCount; ++t)
        if (flags[t] == shown)
            for (std::string_view p : tagTable()[t].patterns) patterns.emplace_back(p);
    return patterns;
}

/** The lengths of a text's lines (ended as a LineReader ends them), told piece by piece as the text is read. */
class LineLengths {
public:
    explicit LineLengths(std::size_t limit) : m_limit(limit) {}
    /** False from the first line longer than the limit on; number() is then that line's. */
    bool feed(std::string_view bytes) {
        if (m_limit == SIZE_MAX) return true;
        for (std::size_t i = 0; i < bytes.size();) {
            if (m_afterCr) {
                m_afterCr = false;
                if (bytes[i] == '\n') {
                    ++i;
                    continue;
                }
            }
            const std::size_t end = bytes.find_first_of("\r\n", i);
            const std::size_t upto = end == std::string_view::npos ? bytes.size() : end;
            m_length += upto - i;
            if (m_length > m_limit) return false;
            if (end == std::string_view::npos) break;
            m_afterCr = bytes[end] == '\r';
            ++m_number;
            m_length = 0;
            i = end + 1;
        }
        return true;
    }
    std::size_t number() const { return m_number; }

private:
    std::size_t m_limit;
    std::size_t m_number = 1;
    std::size_t m_length = 0;
    bool m_afterCr = false;
};

}  // namespace

Result<WholeFile> WholeFile::read(const std::filesystem::path& file, std::size_t maxLine) {
    errno = 0;
    const int fd = openRegularDescriptor(file);  // never blocks on a FIFO or a device
    if (fd < 0) return openError(file);
    const auto fail = [&](std::string_view verb) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return openError(file, verb);
    };
    // Read, never mapped: a mapped file that another program cuts short kills the reader with
    // SIGBUS; read, it gives fewer bytes than it had, which is told as an error.
    WholeFile whole;
    LineLengths lengths(maxLine);
    const auto tooLong = [&] {
        ::close(fd);
        return lineTooLongError(file, lengths.number(), maxLine);
    };
    struct stat info {};
    std::size_t expected = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        expected = static_cast<std::size_t>(info.st_size);
        // Filled a piece at a time, so that a line over the limit is found before the rest is held.
        constexpr std::size_t kPiece = std::size_t{1} << 22;
        whole.m_copy.reserve(expected);
        std::size_t have = 0;
        while (have < expected) {
            whole.m_copy.resize(have + std::min(expected - have, kPiece));
            const ssize_t got = ::read(fd, whole.m_copy.data() + have, whole.m_copy.size() - have);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return fail("cannot read");
            if (got == 0) break;
            if (!lengths.feed(std::string_view(whole.m_copy).substr(have, static_cast<std::size_t>(got)))) return tooLong();
            have += static_cast<std::size_t>(got);
        }
        whole.m_copy.resize(have);
        if (have < expected) {
            ::close(fd);
            return Error{file.string() + ": the file was cut short by another program while it was read (" + std::to_string(have) +
                         " of " + std::to_string(expected) + " bytes); nothing was done with it"};
        }
    }
    // An empty file, or one that grew since: read to its end.
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail("cannot read");
        if (got == 0) break;
        if (!lengths.feed(std::string_view(chunk, static_cast<std::size_t>(got)))) return tooLong();
        whole.m_copy.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return whole;
}

WholeFile::WholeFile(WholeFile&& other) noexcept : m_copy(std::move(other.m_copy)) {}

WholeFile::~WholeFile() = default;

void WholeFile::release() { std::string().swap(m_copy); }

void hidePassText(std::string_view text, const filterflags& flags, const std::optional<std::string>& custom,
                  const BlockSink& sink) {
    std::vector<std::string> patterns = patternsOf(flags, false);
    if (custom) patterns.push_back(*custom);
    std::vector<Span> dropped;
    for (const std::string& p : patterns) matchingLines(text, 0, p, dropped);
    if (patterns.size() > 1) {
        std::sort(dropped.begin(), dropped.end());
        dropped.erase(std::unique(dropped.begin(), dropped.end()), dropped.end());
    }
    std::size_t count = countLines(text) - dropped.size();

    // The header is recognised among the lines the drops leave: the first two kept lines,
    // the second one empty.
    const std::size_t n = text.size();
    std::size_t from = 0;
    {
        std::size_t kept[2] = {0, 0}, keptEnd[2] = {0, 0};
        std::size_t found = 0;
        auto d = dropped.begin();
        for (std::size_t start = 0; start < n && found < 2;) {
            const std::size_t end = endFrom(text, start);
            while (d != dropped.end() && d->start < start) ++d;
            if (d == dropped.end() || d->start != start) {
                kept[found] = start;
                keptEnd[found] = end;
                ++found;
            }
            start = nextStart(text, end);
        }
        if (found == 2 && keptEnd[1] == kept[1]) {
            from = nextStart(text, keptEnd[1]);
            count -= 2;
        }
    }

    BlockWriter out(sink);
    putHeader(out, count);
    for (const Span& d : dropped) {
        if (d.start < from) continue;
        putLines(out, text, from, d.start);
        from = nextStart(text, d.end);
    }
    putLines(out, text, from, n);
    out.flush();
}

void showOnlyPassText(std::string_view text, std::optional<std::string_view> code,
                      const std::optional<std::string>& custom, const BlockSink& sink) {
    std::vector<std::string> patterns;
    if (code)
        if (const auto tag = tagIndex(*code))
            for (std::string_view p : tagTable()[*tag].patterns) patterns.emplace_back(p);
    if (custom) patterns.push_back(*custom);

    // A leading header (two lines, the second empty) is left out before matching.
    std::size_t body = 0;
    if (!text.empty()) {
        const std::size_t end0 = endFrom(text, 0);
        const std::size_t start1 = nextStart(text, end0);
        if (start1 < text.size() && endFrom(text, start1) == start1) body = nextStart(text, start1);
    }

    // One group per pattern, each in text order: a line two patterns take is listed twice.
    std::vector<std::vector<Span>> groups(patterns.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        matchingLines(text, body, patterns[i], groups[i]);
        count += groups[i].size();
    }
    BlockWriter out(sink);
    putHeader(out, count);
    for (const auto& group : groups)
        for (const Span& s : group) {
            out.put(text.substr(s.start, s.end - s.start));
            out.put('\n');
        }
    out.flush();
}

std::vector<std::string_view> textLines(std::string_view text) {
    std::vector<std::string_view> lines;
    lines.reserve(countLines(text));
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = endFrom(text, start);
        lines.push_back(text.substr(start, end - start));
        start = nextStart(text, end);
    }
    return lines;
}

void reshowPassText(std::string_view viewText, std::string_view reportText, const filterflags& flags,
                    const Collation& collation, const BlockSink& sink, const std::function<void()>& reportDone) {
    std::vector<std::string_view> view = textLines(viewText);
    if (view.size() >= 2 && view[1].empty()) view.erase(view.begin(), view.begin() + 2);
    // A view made from this report by hiding lines holds its lines in the report's order:
    // walked side by side, a report line that is the view's next line is known to be in the
    // view. Any other line goes with the first shown pattern that matches it; those equal to a
    // view line are turned away later, the others come back in (pattern, report order), the
    // first of equal ones only.
    std::vector<WildcardPattern> patterns;
    for (std::string& p : patternsOf(flags, true)) patterns.emplace_back(std::move(p));
    std::vector<std::vector<Span>> taken(patterns.size());
    for (std::size_t start = 0, v = 0; start < reportText.size();) {
        const std::size_t end = endFrom(reportText, start);
        const std::string_view line = reportText.substr(start, end - start);
        if (v < view.size() && line == view[v]) {
            ++v;
        } else {
            for (std::size_t k = 0; k < patterns.size(); ++k)
                if (patterns[k].matches(line)) {
                    taken[k].push_back({start, end});
                    break;
                }
        }
        start = nextStart(reportText, end);
    }
    std::vector<Span> candidates;
    for (const std::vector<Span>& group : taken) candidates.insert(candidates.end(), group.begin(), group.end());
    std::vector<std::vector<Span>>().swap(taken);
    // The lines to bring back are copied out, so the report can be let go before they go in.
    std::size_t bytes = 0;
    for (const Span& c : candidates) bytes += c.end - c.start;
    std::string kept;
    kept.reserve(bytes);
    for (Span& c : candidates) {
        const std::size_t at = kept.size();
        kept.append(reportText.substr(c.start, c.end - c.start));
        c.end = at + (c.end - c.start);
        c.start = at;
    }
    if (reportDone) reportDone();
    // The view's lines, then the lines to bring back in (pattern, report order), are put in
    // collation order together. Equal lines keep that order, so the view's come first among
    // equal ones, and a line brought back is left out when the one before it is equal to it.
    const std::string_view keptText = kept;
    const std::size_t viewCount = view.size();
    std::vector<std::string_view> all = std::move(view);
    all.reserve(viewCount + candidates.size());
    for (const Span& c : candidates) all.push_back(keptText.substr(c.start, c.end - c.start));
    std::vector<Span>().swap(candidates);
    const std::vector<std::uint32_t> order = LineOrder(all, collation).withoutRepeatsFrom(viewCount);
    std::vector<std::string_view> lines;
    lines.reserve(order.size());
    for (const std::uint32_t i : order) lines.push_back(all[i]);

    BlockWriter out(sink);
    putHeader(out, lines.size());
    for (std::string_view line : lines) {
        out.put(line);
        out.put('\n');
    }
    out.flush();
}

}  // namespace sw
