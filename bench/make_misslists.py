#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes two made-up Miss lists for the comparison benchmarks.

Usage: make_misslists.py DIR [NAMES] [SEED]

DIR/mine.txt and DIR/his.txt each hold NAMES entries (default 1,000,000) after the two header
lines, in random order: 70 % of the names are in both lists, one in twenty of those spelled in
other letter case in his list, and some names carry accented letters.
"""
import random
import sys

WORDS = """adventure alpha arcade atomic battle blaster blocky bomber castle champion chase circuit
city cosmic crystal cyber dragon dream dungeon eagle empire fever fighter fire fortress galaxy
ghost gold grand hero hyper island jungle kart king knight labyrinth legend lode mage maze
mega metal mission monster moon ninja ocean omega phantom pinball pirate planet power prince
puzzle quest racer raid rally ranger rescue robot rocket runner saga samurai shadow shark
soccer space speed spirit star storm street strike super tank tennis thunder tiger titan
tower turbo ultra valley viper warrior wizard wonder zero zone""".split()
ACCENTED = "café señor über élan façade naïve rösti smörgås crème déjà".split()
TAGS = ["(U)", "(E)", "(J)", "(U) [!]", "(E) [!]", "(J) [b1]", "(PD)", "(UE) [h1]", "(Beta)", "(F)"]


def name(rng, serial):
    words = [rng.choice(WORDS).capitalize() for _ in range(rng.randint(2, 4))]
    if rng.random() < 0.05:
        words[rng.randrange(len(words))] = rng.choice(ACCENTED).capitalize()
    return f"{' '.join(words)} {serial} {rng.choice(TAGS)}"


def recase(rng, text):
    return "".join(c.swapcase() if rng.random() < 0.3 else c for c in text)


def main():
    out = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    shared_count = n * 7 // 10
    serial = iter(range(1, 10 * n))
    shared = [name(rng, next(serial)) for _ in range(shared_count)]
    mine = shared + [name(rng, next(serial)) for _ in range(n - shared_count)]
    his = [recase(rng, s) if rng.random() < 0.05 else s for s in shared]
    his += [name(rng, next(serial)) for _ in range(n - shared_count)]
    rng.shuffle(mine)
    rng.shuffle(his)
    for file, names in (("mine.txt", mine), ("his.txt", his)):
        with open(f"{out}/{file}", "w", encoding="utf-8", newline="") as f:
            f.write(f" You are missing {len(names)} of {3 * n} known NES/Famicom\r\n\r\n")
            f.write("\r\n".join(names))
            f.write("\r\n")


if __name__ == "__main__":
    main()
