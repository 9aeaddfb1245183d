// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlanSteps.h"

#include "Collation.h"
#include "LineReader.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

namespace sw {

namespace fs = std::filesystem;

namespace {

// 1 << 30 is 1,073,741,824 bytes. readStepsFile tests it after each chunk is appended, so a file
// of exactly this size still passes and a larger one is given up at most one 64 KiB chunk beyond
// it.
constexpr std::uintmax_t kLargestStepsFile = std::uintmax_t{1} << 30;

/** The header's start as the tool writes it: enough to know the file, not its run. */
std::string headerMark() { return "{\"steps\":" + jsonString(kStepsFormatName); }

// parseStepsText compares against these two words literally, so a change here must be made there
// too or the files written can no longer be read.
std::string_view runWord(StepsRun run) { return run == StepsRun::planned ? "planned" : "done"; }

// Appends one code point as one to four bytes of UTF-8: the lead byte carries the top bits and
// each following byte six more. U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9. Surrogates
// and values above 0x10FFFF are not tested here; the string reader has to keep them out.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

/** A flat JSON object of strings and whole numbers, read strictly: the only kind of line a steps file holds. */
class ObjectReader {
public:
    // Keeps only a view, so the text must outlive the reader. The position is never set back to
    // the start, so a reader serves for one call of read; the map returned owns its strings and
    // may outlive both.
    explicit ObjectReader(std::string_view text) : m_text(text) {}

    /** The members, or the reason the text is not such an object. */
    std::optional<std::map<std::string, std::string>> read(std::string& why) {
        std::map<std::string, std::string> members;
        skipBlanks();
        if (!take('{')) return fail(why, "it does not start with {");
        skipBlanks();
        if (take('}')) return finish(members, why);
        for (;;) {
            skipBlanks();
            std::string key, value;
            if (!string(key, why)) return std::nullopt;
            skipBlanks();
            if (!take(':')) return fail(why, "a \":\" is missing after \"" + key + "\"");
            skipBlanks();
            // A number is kept as its digits, so 1 and "1" give the same member value. Nested
            // objects, arrays, true, false and null are neither a string nor digits and end the
            // read here.
            if (peek() == '"') {
                if (!string(value, why)) return std::nullopt;
            } else if (!number(value)) {
                return fail(why, "the value of \"" + key + "\" is not a string");
            }
            // A key given twice keeps its last value.
            members[key] = std::move(value);
            skipBlanks();
            // After a comma the loop expects another key, so {"a":"b",} fails with "a string was
            // expected".
            if (take(',')) continue;
            if (take('}')) return finish(members, why);
            return fail(why, "a \",\" or \"}\" is missing after \"" + key + "\"");
        }
    }

private:
    std::optional<std::map<std::string, std::string>> fail(std::string& why, std::string text) {
        why = std::move(text);
        return std::nullopt;
    }
    // A complete object is accepted only when nothing but blanks follows it, so two objects on one
    // line are refused. The move in the return is needed because members is a reference, which
    // would otherwise be copied.
    std::optional<std::map<std::string, std::string>> finish(std::map<std::string, std::string>& members, std::string& why) {
        skipBlanks();
        if (m_pos != m_text.size()) return fail(why, "something follows the object");
        return std::move(members);
    }
    // The '\0' given at the end can also be a real byte of the text, which is why take tests the
    // position as well.
    char peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
    bool take(char c) {
        if (peek() != c || m_pos >= m_text.size()) return false;
        ++m_pos;
        return true;
    }
    void skipBlanks() {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r')) ++m_pos;
    }
    // Takes an optional minus and digits only. Of 1.5 it reads the 1 and leaves the point, which
    // read then reports as a missing "," or "}". With no digit at all it returns false.
    bool number(std::string& out) {
        const std::size_t start = m_pos;
        if (peek() == '-') ++m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') ++m_pos;
        out = std::string(m_text.substr(start, m_pos - start));
        return m_pos > start && out != "-";
    }
    std::optional<char32_t> hex4() {
        // Testing for all four digits first lets the loop index the text without a check of its
        // own.
        if (m_pos + 4 > m_text.size()) return std::nullopt;
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            // Each digit moves the earlier ones up four bits: 00e9 goes 0, 0, 0xE, 0xE9.
            value <<= 4;
            if (c >= '0' && c <= '9') value |= static_cast<char32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') value |= static_cast<char32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') value |= static_cast<char32_t>(c - 'A' + 10);
            else return std::nullopt;
        }
        return value;
    }
    bool string(std::string& out, std::string& why) {
        if (!take('"')) {
            why = "a string was expected";
            return false;
        }
        const std::size_t start = m_pos;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"') {
                // Tested on the decoded value once the closing quote is found, so raw bytes and
                // characters from escapes are judged together.
                if (!isUtf8Line(out)) {
                    why = "a string is not valid UTF-8";
                    return false;
                }
                return true;
            }
            // The cast matters where char is signed: bytes of 0x80 and above would be negative and
            // be taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                why = "a string holds a control character";
                return false;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            const char e = peek();
            // A backslash as the last byte moves the position one past the end. That does no harm
            // because the '\0' from peek falls to the default case, which ends the read.
            ++m_pos;
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                auto cp = hex4();
                if (cp && *cp >= 0xD800 && *cp < 0xDC00) {
                    // A pair of surrogates is one character beyond the first 65,536.
                    const auto low = take('\\') && take('u') ? hex4() : std::nullopt;
                    if (!low || *low < 0xDC00 || *low >= 0xE000) cp.reset();
                    else cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
                } else if (cp && *cp >= 0xDC00 && *cp < 0xE000) {
                    cp.reset();
                }
                if (!cp) {
                    why = "a \\u escape is not a character";
                    return false;
                }
                appendUtf8(out, *cp);
                break;
            }
            default:
                why = "a string holds an unknown escape";
                return false;
            }
        }
        m_pos = start;
        why = "a string is not closed";
        return false;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

// A file that cannot be opened gives an empty string and a short one gives just the bytes it has,
// so neither can match the full header mark.
std::string firstBytes(const fs::path& file, std::size_t count) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(openRegularFile(file), &std::fclose);
    if (!in) return {};
    std::string bytes(count, '\0');
    bytes.resize(std::fread(bytes.data(), 1, count, in.get()));
    return bytes;
}

}  // namespace

std::string jsonString(std::string_view text) {
    std::string utf8;
    // The choice is made for the text as a whole: once isUtf8Line rejects it, every byte is read
    // as Windows-1252, including any that formed valid UTF-8 sequences.
    if (isUtf8Line(text)) {
        utf8 = text;
    } else {
        const icu::UnicodeString decoded(text.data(), static_cast<std::int32_t>(text.size()), "windows-1252");
        decoded.toUTF8String(utf8);
    }
    std::string out = "\"";
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b < 0x20 || b == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// The "steps" member must stay first and without blanks, because startsAsStepsFile compares raw
// bytes; parseStepsText itself would take the members in any order.
std::string stepsHeaderLine(StepsRun run) {
    return headerMark() + ",\"version\":" + std::to_string(kStepsFormatVersion) + ",\"run\":" + jsonString(runWord(run)) + "}";
}

std::string stepLine(const PlanStep& step) {
    return "{\"kind\":" + jsonString(step.kind) + ",\"system\":" + jsonString(step.system) + ",\"from\":" + jsonString(step.from) +
           ",\"to\":" + jsonString(step.to) + ",\"reason\":" + jsonString(step.reason) + "}";
}

std::string stepsText(StepsRun run, const std::vector<PlanStep>& steps) {
    std::string text = stepsHeaderLine(run) + "\n";
    for (const PlanStep& step : steps) text += stepLine(step) + "\n";
    return text;
}

// With the present format name this is 28 bytes: 9 for {"steps": and 19 for the quoted name.
std::size_t stepsFileMarkLength() { return headerMark().size(); }

bool startsAsStepsFile(std::string_view bytes) { return bytes.starts_with(headerMark()); }

Result<StepsFile> parseStepsText(std::string_view text, const std::string& shown) {
    StepsFile file;
    std::size_t number = 0;
    bool header = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without LF is still read: the search finds no end, substr takes the rest,
        // and the emptied view stops the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        const std::string where = shown + ", line " + std::to_string(number) + ": ";
        // The header has to be the very first line; even a blank line before it is an error.
        // Members other than the three tested are ignored.
        if (!header) {
            std::string why;
            const auto members = ObjectReader(line).read(why);
            if (!members || !members->contains("steps") || members->at("steps") != kStepsFormatName)
                return Error{shown + " is not a steps file of shelfwarden-audit (its first line is not {\"steps\":\"" +
                             std::string(kStepsFormatName) + "\",...})"};
            const auto version = members->find("version");
            if (version == members->end() || version->second != std::to_string(kStepsFormatVersion))
                return Error{where + "the steps file is of another version than " + std::to_string(kStepsFormatVersion)};
            const auto run = members->find("run");
            if (run == members->end() || (run->second != "planned" && run->second != "done"))
                return Error{where + "\"run\" is neither \"planned\" nor \"done\""};
            file.run = run->second == "planned" ? StepsRun::planned : StepsRun::done;
            header = true;
            continue;
        }
        // Blank lines after the header are skipped but have been counted, so the line numbers in
        // errors match the file.
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        std::string why;
        auto members = ObjectReader(line).read(why);
        if (!members) return Error{where + "not a step (" + why + ")"};
        PlanStep step;
        // Moves the value out of the map, so each key may be asked for once only. A missing key
        // gives an empty string, which is accepted for all fields but the kind, since no entry of
        // kStepKinds is empty.
        const auto field = [&](const char* key) {
            const auto it = members->find(key);
            return it == members->end() ? std::string() : std::move(it->second);
        };
        step.kind = field("kind");
        if (std::find(kStepKinds.begin(), kStepKinds.end(), step.kind) == kStepKinds.end())
            return Error{where + "\"" + step.kind + "\" is not a kind of step"};
        step.system = field("system");
        step.from = field("from");
        step.to = field("to");
        step.reason = field("reason");
        file.steps.push_back(std::move(step));
    }
    if (!header) return Error{shown + " is empty: it is not a steps file of shelfwarden-audit"};
    return file;
}

Result<StepsFile> readStepsFile(const fs::path& file) {
    // Cleared so that an error left by an earlier call is not reported as this file's; if the
    // failure sets none, EIO stands in below.
    errno = 0;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(openRegularFile(file), &std::fclose);
    std::string bytes;
    if (in) {
        char chunk[1 << 16];
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;) {
            bytes.append(chunk, got);
            if (bytes.size() > kLargestStepsFile) return Error{"Cannot read " + file.string() + ": it is larger than 1 GB."};
        }
    }
    // fread returns 0 both at the end and on an error, so ferror is needed to keep a half-read
    // file from being parsed as a whole one.
    if (!in || std::ferror(in.get())) {
        const int err = errno ? errno : EIO;
        const std::string why = err == EINVAL ? "not a regular file (a FIFO or a device?)" : std::generic_category().message(err);
        return Error{"Cannot read " + file.string() + ": " + why + "."};
    }
    return parseStepsText(bytes, file.string());
}

Status stepsFileAllowed(const fs::path& file) {
    std::error_code ec;
    // The link itself is looked at, not its target, so a link to a steps file is refused too. For
    // a regular file only the header's mark is compared: one with another version or with damaged
    // steps still counts as the tool's own and may be overwritten.
    const fs::file_status status = fs::symlink_status(file, ec);
    if (!fs::exists(status)) return success();
    if (fs::is_regular_file(status) && startsAsStepsFile(firstBytes(file, stepsFileMarkLength()))) return success();
    return Error{file.string() + " exists and is not a steps file this tool wrote (its first line does not start with " + headerMark() +
                 "); it was left as it is (name a new file for --steps)"};
}

}  // namespace sw
