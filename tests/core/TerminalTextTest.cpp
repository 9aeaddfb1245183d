// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/TerminalText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace sw;

namespace {

/** What the terminal should get for `text`: each control byte but LF and tab as \xNN. */
std::string expectedOf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Plain char may be signed: 0xC3 would then be negative and count as below 0x20. As
        // unsigned it is 195 and passes through unchanged.
        const auto u = static_cast<unsigned char>(c);
        // DEL (0x7f) lies above the control range, so it needs its own test.
        out += (u < 0x20 && c != '\n' && c != '\t') || u == 0x7f ? printable(std::string(1, c)) : std::string(1, c);
    }
    return out;
}

}  // namespace

TEST(EscapingBuffer, EscapesControlBytesInSmallAndLargeWrites) {
    std::mt19937 gen(11);
    const std::string sample = "Name (U) [!]\t\xC3\xA9\xFF~";
    // The length 6 keeps the NUL inside the string; built from the pointer alone, it would end
    // after four bytes.
    const std::string controls = std::string("\r\x1B\x7F\x01\x00\x1F", 6);
    std::vector<std::string> texts = {"", "plain line\n", std::string(20000, 'a'), "\x1B[2J\r\n"};
    for (std::size_t length : {std::size_t{7}, std::size_t{4095}, std::size_t{5000}, std::size_t{70000}}) {
        std::string text;
        // About one byte in 50 is a control, so escapes fall at irregular places between long
        // plain runs.
        for (std::size_t i = 0; i < length; ++i)
            text += gen() % 50 == 0 ? controls[gen() % controls.size()] : sample[gen() % sample.size()];
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        // Written in pieces of several sizes, some past the buffer, some within it.
        for (std::size_t piece : {std::size_t{1}, std::size_t{100}, std::size_t{6000}, text.size() + 1}) {
            std::stringbuf target;
            {
                EscapingBuffer buffer(&target);
                std::ostream out(&buffer);
                // The last piece is cut to what is left: 20000 bytes in pieces of 6000 end with
                // one of 2000. A piece of size() + 1 writes the whole text at once.
                for (std::size_t at = 0; at < text.size(); at += piece)
                    out.write(text.data() + at, static_cast<std::streamsize>(std::min(piece, text.size() - at)));
                out.flush();
            }
            EXPECT_EQ(target.str(), expectedOf(text)) << "text of " << text.size() << " bytes in pieces of " << piece;
        }
    }
}
