// SPDX-License-Identifier: GPL-3.0-or-later
// The clrmamepro text format: blocks "word ( key value ... )", values quoted or bare, blocks
// nested one inside another (a game's "rom ( ... )").

#include "dat/DatReaders.h"

#include <vector>

namespace sw::dat {

namespace fs = std::filesystem;

namespace {

// Reads the text in one forward pass: Lexer cuts it into tokens, Reader gathers each top-level
// block into a tree of Items, and addGame turns a game's tree into entries of the DatContent.
// Tokens and Items are views into the input text, which must outlive the reading. A lexical or
// nesting fault is left in m_problem, so it has to be tested after each token taken; the first
// fault ends the reading with an error that names its line.
struct Token {
    enum class Kind { open, close, word, end } kind = Kind::end;
    std::string_view text;
    // Byte position in the whole text, from which datError works out the line number.
    std::size_t offset = 0;
};

class Lexer {
public:
    explicit Lexer(std::string_view text) : m_text(text) {}

    /** The next token; an unterminated quote sets `problem`. */
    Token next(std::string& problem) {
        while (m_pos < m_text.size() && isBlank(m_text[m_pos])) ++m_pos;
        Token t;
        // Taken after the blanks are skipped, so an error names the token's own line and not that
        // of the blank before it.
        t.offset = m_pos;
        // The default kind is end, and further calls at the end of the text give it again.
        if (m_pos >= m_text.size()) return t;
        const char c = m_text[m_pos];
        if (c == '(' || c == ')') {
            t.kind = c == '(' ? Token::Kind::open : Token::Kind::close;
            t.text = m_text.substr(m_pos++, 1);
            return t;
        }
        t.kind = Token::Kind::word;
        if (c == '"') {
            // There are no escapes: the next quote closes the text. Stopping at a newline too
            // keeps a forgotten quote from swallowing the lines after it.
            const std::size_t close = m_text.find_first_of("\"\n", m_pos + 1);
            // The position does not move on this fault, so the caller has to stop; another call
            // would meet the same quote again.
            if (close == std::string_view::npos || m_text[close] != '"') {
                problem = "a quoted text that does not end on its line";
                return t;
            }
            // For "ab" at position 0 the closing quote is at 3: two characters from 1 are the
            // value, and reading goes on at 4. An empty pair of quotes gives an empty word.
            t.text = m_text.substr(m_pos + 1, close - m_pos - 1);
            m_pos = close + 1;
            return t;
        }
        // A bare word runs to the next blank, so parentheses inside it belong to it: "12)" is one
        // word, and a closing ")" needs a blank before it.
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && !isBlank(m_text[m_pos])) ++m_pos;
        t.text = m_text.substr(start, m_pos - start);
        return t;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
    std::string_view m_text;
    std::size_t m_pos = 0;
};

/** A block's key-value pairs in order, nested blocks with their own pairs. */
struct Item {
    std::string_view key, value;
    std::size_t offset = 0;
    std::vector<Item> block;
    // Tells an empty block from a key whose quoted value is empty; both have no value and no
    // nested items.
    bool isBlock = false;
};

class Reader {
public:
    Reader(std::string_view text, const fs::path& file, const std::atomic<bool>* stop)
        : m_text(text), m_file(file), m_lexer(text), m_stop(stop) {}

    Result<DatContent> read() {
        DatContent dat;
        // Counts top-level blocks of every kind. Starting at 1 puts the first look at the stop
        // flag at block 1024.
        for (std::size_t blocks = 1;; ++blocks) {
            if (stopSeen(m_stop, blocks)) return Dat::stoppedError(m_file);
            Token word = take();
            // Tested before the kind, because an unterminated quote still comes back as a word,
            // with empty text.
            if (!m_problem.empty()) return fail(word.offset);
            if (word.kind == Token::Kind::end) break;
            if (word.kind != Token::Kind::word) return fail(word.offset, "a block name was expected, not \"" + std::string(word.text) + "\"");
            Token open = take();
            if (!m_problem.empty()) return fail(open.offset);
            if (open.kind != Token::Kind::open) return fail(open.offset, "\"" + std::string(word.text) + "\" is not followed by \"(\"");
            std::vector<Item> items;
            if (!readBlock(items, word)) return fail(m_problemOffset);
            if (word.text == "clrmamepro") {
                for (const Item& i : items)
                    if (!i.isBlock && i.key == "name") dat.name = i.value;
                    else if (!i.isBlock && i.key == "version") dat.version = i.value;
            } else if (word.text == "game" || word.text == "machine") {
                if (Status added = addGame(items, word.offset, dat); !added) return added.error();
            }
            // "resource" blocks (BIOS files) and anything else are no games.
        }
        return dat;
    }

private:
    Token take() { return m_lexer.next(m_problem); }

    Error fail(std::size_t offset, std::string what = {}) {
        if (what.empty()) what = m_problem;
        return datError(m_file, m_text, static_cast<std::ptrdiff_t>(offset), "clrmamepro text DAT: " + what);
    }

    /** Reads up to the ")" that closes the block `name` opened; false with m_problem set on a fault. */
    bool readBlock(std::vector<Item>& items, const Token& name, int depth = 0) {
        // The outermost block has depth 0, so nine levels pass and a tenth is refused. The limit
        // bounds the recursion on malformed input.
        if (depth > 8) return problem(name.offset, "blocks nested too deep");
        for (;;) {
            Token key = take();
            if (!m_problem.empty()) return problem(key.offset, m_problem);
            if (key.kind == Token::Kind::close) return true;
            // Reported at the name that opened the block, since the end of the text would say
            // nothing about which ")" is absent.
            if (key.kind == Token::Kind::end)
                return problem(name.offset, "the \"" + std::string(name.text) + " (\" block opened here is never closed");
            if (key.kind != Token::Kind::word) return problem(key.offset, "a key was expected, not \"(\"");
            Token value = take();
            if (!m_problem.empty()) return problem(value.offset, m_problem);
            Item item{key.text, {}, key.offset, {}, false};
            if (value.kind == Token::Kind::open) {
                item.isBlock = true;
                // The inner call has already recorded the fault and its offset; passing false up
                // unchanged keeps the innermost place.
                if (!readBlock(item.block, key, depth + 1)) return false;
            } else if (value.kind == Token::Kind::word) {
                item.value = value.text;
            } else {
                return problem(key.offset, "\"" + std::string(key.text) + "\" has no value");
            }
            items.push_back(std::move(item));
        }
    }

    // The text is taken by value because callers also pass m_problem itself, which is then copied
    // before it is assigned to.
    bool problem(std::size_t offset, std::string what) {
        m_problem = std::move(what);
        m_problemOffset = offset;
        return false;
    }

    // Goes over the items twice, so that the order of keys does not matter: an "isbios yes" after
    // the ROMs still keeps them all out of the DatContent.
    Status addGame(const std::vector<Item>& items, std::size_t offset, DatContent& dat) {
        DatGame game;
        bool notAGame = false;
        for (const Item& i : items) {
            if (i.isBlock) continue;
            if (i.key == "name") game.name = i.value;
            else if (i.key == "cloneof") game.cloneof = i.value;
            else if (i.key == "id") game.id = i.value;
            else if (i.key == "cloneofid") game.cloneofid = i.value;
            else if ((i.key == "isbios" || i.key == "isdevice") && isYes(i.value)) notAGame = true;
        }
        if (game.name.empty()) return datError(m_file, m_text, static_cast<std::ptrdiff_t>(offset), "a game without a name");
        if (notAGame) return success();
        // The place the game will have if it is added below. A game that ends with no ROMs is not
        // added, and the next one gets the same index.
        const auto gameIndex = static_cast<std::uint32_t>(dat.games.size());
        for (const Item& i : items) {
            if (!i.isBlock || i.key != "rom") continue;
            // Keys not found stay empty, which romOf takes as absent. Of the status values only
            // "nodump" is passed on.
            RomFields fields;
            for (const Item& f : i.block) {
                if (f.isBlock) continue;
                if (f.key == "name") fields.name = f.value;
                else if (f.key == "size") fields.size = f.value;
                else if (f.key == "crc") fields.crc = f.value;
                else if (f.key == "md5") fields.md5 = f.value;
                else if (f.key == "sha1") fields.sha1 = f.value;
                else if (f.key == "sha256") fields.sha256 = f.value;
                else if (f.key == "header") fields.header = f.value;
                else if ((f.key == "status" || f.key == "flags") && f.value == "nodump") fields.status = f.value;
            }
            std::string problem;
            auto rom = romOf(fields, problem);
            // Tested before the ROM, as romOf returns nothing in two cases: with a problem the
            // whole reading fails, without one only this ROM is left out.
            if (!problem.empty()) return datError(m_file, m_text, static_cast<std::ptrdiff_t>(i.offset), problem);
            if (!rom) continue;
            rom->game = gameIndex;
            // The index is the size before the ROM is appended, so this has to come before the
            // push_back.
            game.roms.push_back(static_cast<std::uint32_t>(dat.roms.size()));
            dat.roms.push_back(std::move(*rom));
        }
        if (!game.roms.empty()) dat.games.push_back(std::move(game));
        return success();
    }

    std::string_view m_text;
    // Held by reference: the path must outlive the Reader, which here lives only for the one call
    // in readTextDat.
    const fs::path& m_file;
    Lexer m_lexer;
    std::string m_problem;
    std::size_t m_problemOffset = 0;
    const std::atomic<bool>* m_stop;
};

}  // namespace

Result<DatContent> readTextDat(std::string_view text, const fs::path& file, const std::atomic<bool>* stop) {
    return Reader(text, file, stop).read();
}

}  // namespace sw::dat
