// SPDX-License-Identifier: GPL-3.0-or-later
#include "patch/PatchSource.h"

#include <algorithm>
#include <optional>

namespace sw::audit {

namespace {

// Matches a patch to a dump by name alone. chooseByName reduces the patch's name and each
// candidate's to a key with patchNameKey, drops bad dumps, and settles several matches by their
// "[!]" mark or lack of brackets. The functions keep no state, and ASCII case is folded here
// without the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool hasBracket(std::string_view name) { return name.find('[') != std::string_view::npos; }

}  // namespace

std::string patchNameKey(std::string_view name) {
    std::string kept;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool bracket = c == '[';
        // The bounds test covers both characters looked at after the "(".
        const bool translation = c == '(' && i + 2 < name.size() && (name[i + 1] == 'T' || name[i + 1] == 't') &&
                                 (name[i + 2] == '+' || name[i + 2] == '-');
        if (bracket || translation) {
            const std::size_t close = name.find(bracket ? ']' : ')', i + 1);
            // A part without its closing sign is kept as ordinary text. A removed part leaves a
            // blank so that its neighbours do not join: "A[x]B" gives "a b".
            if (close != std::string_view::npos) {
                kept += ' ';
                i = close;
                continue;
            }
        }
        kept += c;
    }
    std::string key;
    for (const char c : kept) {
        const bool blank = c == ' ' || c == '\t' || c == '_';
        if (blank) {
            if (!key.empty() && key.back() != ' ') key += ' ';
        } else {
            key += lower(c);
        }
    }
    while (!key.empty() && key.back() == ' ') key.pop_back();
    return key;
}

bool isBadDumpName(std::string_view name) {
    for (std::size_t at = name.find("[b"); at != std::string_view::npos; at = name.find("[b", at + 1)) {
        // A name ending in "[b" counts as if it were closed. "[b1]" is a bad dump, "[bios]" is
        // not.
        const char next = at + 2 < name.size() ? name[at + 2] : ']';
        if (next == ']' || (next >= '0' && next <= '9')) return true;
    }
    return false;
}

bool isVerifiedName(std::string_view name) { return name.find("[!]") != std::string_view::npos; }

NameChoice chooseByName(std::string_view patchName, const std::vector<std::string>& names) {
    const std::string key = patchNameKey(patchName);
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!key.empty() && !isBadDumpName(names[i]) && patchNameKey(names[i]) == key) matches.push_back(i);
    if (matches.empty()) return {};
    if (matches.size() == 1) return {NameChoice::Outcome::chosen, matches.front()};
    // Gives nothing both when no match passes the test and when two do, so the first of several is
    // not picked by chance.
    const auto single = [&](auto&& test) -> std::optional<std::size_t> {
        std::optional<std::size_t> found;
        for (const std::size_t i : matches) {
            if (!test(names[i])) continue;
            if (found) return std::nullopt;
            found = i;
        }
        return found;
    };
    const auto verified = [](const std::string& name) { return isVerifiedName(name); };
    if (const auto chosen = single(verified)) return {NameChoice::Outcome::chosen, *chosen};
    // Tells those two cases apart: with several verified names the choice stays ambiguous, and the
    // unbracketed name is tried only when none is verified.
    const bool anyVerified = std::any_of(matches.begin(), matches.end(), [&](std::size_t i) { return isVerifiedName(names[i]); });
    if (!anyVerified) {
        const auto plain = [](const std::string& name) { return !hasBracket(name); };
        if (const auto chosen = single(plain)) return {NameChoice::Outcome::chosen, *chosen};
    }
    return {NameChoice::Outcome::ambiguous, 0, matches};
}

}  // namespace sw::audit
