// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Audit.h"
#include "model/Selection.h"
#include "select/NameTags.h"

#include "dat/Dat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sw::audit {

/** The collector's order of regions and of languages, best first. */
struct Preferences {
    std::vector<std::string> regions{"USA", "WORLD", "EUR", "JPN"};
    /** None: languages do not rank. */
    std::vector<std::string> languages;
};

/** A game of a group as the choice sees it. */
struct Candidate {
    std::uint32_t game = 0;
    /** The game's name, which the DAT (or the caller) keeps. */
    std::string_view name;
    NameTags tags;
    /** The DAT gives parents and this game is one. */
    bool parent = false;
    bool owned = false;
};

/** 1 for a usable release, 2 for a pre-release (beta, proto, demo...), 3 for the rest (bad, hack, pirate...); the worse of two. */
int tierOf(const NameTags& tags);

/**
 * True when `a` ranks before `b`: by tier; by the place in the collector's order of the best
 * of its regions (a game with none of them after all that have one); by its languages the
 * same way when some are preferred; verified before plain before fixed or alternate; the
 * newest revision; a parent before its clones; and last the name, byte by byte.
 */
bool ranksBefore(const Candidate& a, const Candidate& b, const Preferences& preferences);

/** The best-ranked version of a group, and the best-ranked one the collector owns. */
struct GroupChoice {
    std::optional<std::uint32_t> preferred;
    std::optional<std::uint32_t> chosen;
};

GroupChoice chooseInGroup(std::vector<Candidate> candidates, const Preferences& preferences);

/** How the lists count games: by groups, and which games the filters leave. */
struct ListRules {
    /** One game, one ROM: a group counts once, as its chosen or preferred version. */
    bool oneGame = false;
    Preferences preferences;
    /** Games of these kinds are left out. */
    std::vector<NameKind> exclude;
    /** Only games of one of these regions, and of one of these languages, are kept; none: all. */
    std::vector<std::string> regions;
    std::vector<std::string> languages;

    bool active() const { return oneGame || !exclude.empty() || !regions.empty() || !languages.empty(); }
};

/**
 * The games the lists name under the rules: the filters leave a game with none of the kinds
 * excluded and (when given) one of the regions and one of the languages; with one game, one
 * ROM a group the filters empty is gone, a group is had when any version is owned, and it is
 * named by its chosen (had) or preferred (missing) version; without it every game left counts
 * on its own.
 */
ListedGames listGames(const dat::Dat& dat, const Audit& audit, const ListRules& rules);

/**
 * The groups of a DAT's games (the first entry of each name): the DAT's own parent/clone
 * groups where it gives them; else games whose names without their tags are the same
 * (ignoring case) are one group. In the order their first game appears.
 */
std::vector<std::vector<std::uint32_t>> groupsOf(const dat::Dat& dat);

}  // namespace sw::audit
