// SPDX-License-Identifier: GPL-3.0-or-later
#include "OneGameOneRom.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_map>
#include <tuple>

namespace sw::audit {

namespace {

/** The place in `order` of the best of `values`; one past the end for none. */
std::size_t placeIn(const std::vector<std::string>& order, const std::vector<std::string>& values) {
    // With `order` USA, EUR, JPN and `values` JPN, EUR the places are 2 and 1, so the result is 1.
    // A value not in `order` is found at its end, giving 3, which ranks behind every listed one.
    std::size_t best = order.size();
    for (const std::string& v : values) {
        const auto it = std::find(order.begin(), order.end(), v);
        best = std::min(best, static_cast<std::size_t>(it - order.begin()));
    }
    return best;
}

// Lower is better: 0 for a verified dump, 1 for a plain one, 2 for a fixed or alternate one. The
// verified mark is tested first, so it outweighs the other two.
int verification(const NameTags& tags) {
    if (tags.verified) return 0;
    return tags.has(NameKind::fixed) || tags.has(NameKind::alternate) ? 2 : 1;
}

// The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
// char can hold.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// The worst kind decides, so the tier 3 kinds are tested first: a hacked beta is 3, not 2. Kinds
// in neither list, such as unlicensed or homebrew, leave a game in tier 1.
int tierOf(const NameTags& tags) {
    using K = NameKind;
    for (const K kind : {K::bad, K::overdump, K::hack, K::trained, K::translation, K::pirate})
        if (tags.has(kind)) return 3;
    for (const K kind : {K::beta, K::proto, K::demo, K::sample, K::kiosk, K::promo, K::program, K::debug})
        if (tags.has(kind)) return 2;
    return 1;
}

// Compares by tier, region, language and verification, in that order; a later key counts only when
// the earlier ones tie. A beta of the first preferred region (tier 2) thus loses to a plain
// release of an unlisted one (tier 1). This is the ordering for std::sort, so it must stay a
// strict weak ordering: false for a candidate against itself.
bool ranksBefore(const Candidate& a, const Candidate& b, const Preferences& p) {
    const auto key = [&](const Candidate& c) {
        const std::size_t languages = p.languages.empty() ? 0 : placeIn(p.languages, c.tags.languages);
        return std::make_tuple(tierOf(c.tags), placeIn(p.regions, c.tags.regions), languages, verification(c.tags));
    };
    if (key(a) != key(b)) return key(a) < key(b);
    // The newest revision: the greater parts first; none is the oldest.
    if (a.tags.revision != b.tags.revision) return a.tags.revision > b.tags.revision;
    // Reached only when the revisions are equal too; the parent then goes before its clone.
    if (a.parent != b.parent) return a.parent;
    // The name settles what is left, so the result does not hang on the order the candidates came
    // in.
    return a.name < b.name;
}

// Sorts its own copy, best first. `preferred` is the best candidate whether owned or not, `chosen`
// the best owned one; `chosen` stays unset when none is owned, and both do for an empty group.
GroupChoice chooseInGroup(std::vector<Candidate> candidates, const Preferences& preferences) {
    std::sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) { return ranksBefore(a, b, preferences); });
    GroupChoice choice;
    if (!candidates.empty()) choice.preferred = candidates.front().game;
    for (const Candidate& c : candidates)
        if (c.owned) {
            choice.chosen = c.game;
            break;
        }
    return choice;
}

namespace {

// One excluded kind is enough to drop a game. After that, regions and languages must both pass,
// each by a single match: with USA and EUR wanted, a "(Europe, Japan)" game passes through EUR. An
// empty wanted list lets everything through, while a game without regions fails a list that has
// some.
bool kept(const NameTags& tags, const ListRules& rules) {
    for (const NameKind kind : rules.exclude)
        if (tags.has(kind)) return false;
    const auto any = [](const std::vector<std::string>& wanted, const std::vector<std::string>& have) {
        return wanted.empty() || std::any_of(have.begin(), have.end(), [&](const std::string& v) {
                   return std::find(wanted.begin(), wanted.end(), v) != wanted.end();
               });
    };
    return any(rules.regions, tags.regions) && any(rules.languages, tags.languages);
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : ",") + w;
    return text;
}

// Builds the text from the rules that are set, for example " (one game, one ROM: USA,EUR; En;
// excluding beta)". Commas join the words of one rule, semicolons the rules.
std::string choiceText(const ListRules& rules) {
    std::vector<std::string> parts;
    if (rules.oneGame) {
        parts.push_back(joined(rules.preferences.regions));
        if (!rules.preferences.languages.empty()) parts.push_back(joined(rules.preferences.languages));
    }
    if (!rules.exclude.empty()) {
        std::vector<std::string> words;
        for (const NameKind kind : rules.exclude) words.emplace_back(kindWord(kind));
        parts.push_back("excluding " + joined(words));
    }
    if (!rules.regions.empty()) parts.push_back("only " + joined(rules.regions));
    if (!rules.languages.empty()) parts.push_back("only " + joined(rules.languages));
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return " (" + std::string(rules.oneGame ? "one game, one ROM: " : "") + text + ")";
}

/** The groups by title, from tags read already (one per game; only those of titles are used). */
std::vector<std::vector<std::uint32_t>> groupsByTitle(const dat::Dat& dat, const std::vector<NameTags>& tags) {
    std::vector<std::vector<std::uint32_t>> groups;
    std::unordered_map<std::string, std::size_t> groupOf;
    groupOf.reserve(dat.games().size());
    for (std::uint32_t g = 0; g < dat.games().size(); ++g) {
        if (!dat.isTitle(g)) continue;
        // groups.size() is the index the next group will get. try_emplace stores it only for a new
        // title, and then the group must be appended at once to keep index and vector in step; a
        // known title gives back its old index.
        auto [it, added] = groupOf.try_emplace(lowered(tags[g].title), groups.size());
        if (added) groups.emplace_back();
        groups[it->second].push_back(g);
    }
    return groups;
}

}  // namespace

ListedGames listGames(const dat::Dat& dat, const Audit& audit, const ListRules& rules) {
    ListedGames listed;
    listed.choice = choiceText(rules);
    // Each name's tags are read once, for the groups and the ranking alike.
    std::vector<NameTags> tags(dat.games().size());
    // The vector is indexed by game number, so games that are no title keep an empty place in it.
    for (std::uint32_t g = 0; g < dat.games().size(); ++g)
        if (dat.isTitle(g)) tags[g] = readNameTags(dat.games()[g].name);
    std::vector<std::vector<std::uint32_t>> groups;
    // Groups the DAT itself gives take precedence; titles are compared only when it has none.
    if (rules.oneGame && !dat.groups().empty()) {
        for (const dat::DatGroup& group : dat.groups()) groups.push_back(group.games);
    } else if (rules.oneGame) {
        groups = groupsByTitle(dat, tags);
    } else {
        // Without the one-game rule each title is a group of its own, so the same loop below
        // serves both cases and `better` stays empty.
        for (std::uint32_t g = 0; g < dat.games().size(); ++g)
            if (dat.isTitle(g)) groups.push_back({g});
    }
    // A group is named where its first game stands: the lists keep the DAT's order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> had, missing;
    for (const std::vector<std::uint32_t>& group : groups) {
        std::vector<Candidate> candidates;
        for (const std::uint32_t g : group) {
            // Filtering comes before ranking, so a game the rules leave out can be neither chosen
            // nor named as the preferred one.
            if (!kept(tags[g], rules)) continue;
            // In a DAT without clones no candidate is marked as parent, and that step of the
            // ranking then decides nothing.
            const bool parent = dat.hasClones() && dat.games()[g].cloneof.empty();
            // The tags are moved into the candidate, so kept() has to read them first and tags[g]
            // is spent afterwards.
            candidates.push_back(Candidate{g, dat.games()[g].name, std::move(tags[g]), parent, audit.have[g]});
        }
        // A group with nothing left after the filter is not counted in `known` either.
        if (candidates.empty()) continue;
        ++listed.known;
        // Taken now, because the next line moves the candidates away and the sort there changes
        // their order.
        const std::uint32_t first = candidates.front().game;
        const GroupChoice choice = chooseInGroup(std::move(candidates), rules.preferences);
        if (choice.chosen) {
            had.emplace_back(first, *choice.chosen);
            // The group counts as had, but a game ranked higher is not owned: the pair holds the
            // owned game, then the preferred one.
            if (rules.oneGame && *choice.chosen != *choice.preferred) listed.better.emplace_back(*choice.chosen, *choice.preferred);
        } else {
            // `preferred` is set here, as the group is not empty. Each counted group ends up in
            // either `had` or `missing`, so the two add up to `known`.
            missing.emplace_back(first, *choice.preferred);
        }
    }
    for (const auto& [first, game] : had) listed.had.push_back(game);
    for (const auto& [first, game] : missing) listed.missing.push_back(game);
    return listed;
}

// Groups games as listGames does for one game, one ROM, but without its filters: the DAT's own
// groups if there are any, else the titles grouped by name.
std::vector<std::vector<std::uint32_t>> groupsOf(const dat::Dat& dat) {
    std::vector<std::vector<std::uint32_t>> groups;
    if (!dat.groups().empty()) {
        for (const dat::DatGroup& group : dat.groups()) groups.push_back(group.games);
        return groups;
    }
    std::vector<NameTags> tags(dat.games().size());
    for (std::uint32_t g = 0; g < dat.games().size(); ++g)
        if (dat.isTitle(g)) tags[g] = readNameTags(dat.games()[g].name);
    return groupsByTitle(dat, tags);
}

}  // namespace sw::audit
