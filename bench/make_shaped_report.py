#!/usr/bin/env python3
"""Writes a made-up Miss report of LINES lines, CR LF, in one of several shapes, for the reshow
benchmark. The same arguments always give the same bytes.

  vocab     short names from a small vocabulary, many sharing long prefixes, random order
  long      long names (80 to 160 characters), random order
  tags      names carrying many naming codes each, random order
  nonascii  names with accented letters, Greek and Japanese in a third of the lines

Usage: make_shaped_report.py SHAPE LINES OUT
"""
import random
import sys

SERIES = ["Super Mario Bros. Championship Edition", "Super Mario Bros. Championship Deluxe",
          "The Legend of the Dragon Knight Chronicles", "The Legend of the Dragon Knight Returns",
          "Pro Wrestling Tournament Special", "Pro Wrestling Tournament Gold"]
WORDS = ["Castle", "Quest", "Island", "Racing", "Tower", "Magic", "Sword", "World"]
REGIONS = ["(U)", "(E)", "(J)", "(JU)", "(UE)", "(F)", "(G)"]
CODES = ["[!]", "[b1]", "[b2]", "[h1]", "[h2C]", "[t1]", "[o1]", "[a1]", "[T+Fre]", "(PD)", "(fixed)", "[f1]", "[p1]"]
FOREIGN = ["Café", "Über", "Niño", "Élan", "Ærø", "Straße", "Ωmega", "ドラゴン", "Çà", "Øre"]


def vocab(rng, i):
    name = "%s - %s %s %d %s" % (rng.choice(SERIES), rng.choice(WORDS), rng.choice(WORDS), rng.randrange(100),
                                 rng.choice(REGIONS))
    if rng.random() < 0.3:
        name = name.lower()
    if rng.random() < 0.6:
        name += " " + rng.choice(CODES)
    return name


def long_name(rng, i):
    words = [rng.choice(WORDS + [w.split()[-1] for w in SERIES]) for _ in range(rng.randrange(12, 22))]
    name = " ".join(words)[:150] + " %d %s" % (i % 997, rng.choice(REGIONS))
    if rng.random() < 0.6:
        name += " " + rng.choice(CODES)
    return name


def tags(rng, i):
    name = "%s %s %d %s" % (rng.choice(WORDS), rng.choice(WORDS), rng.randrange(1000), rng.choice(REGIONS))
    return name + " " + " ".join(rng.sample(CODES, rng.randrange(3, 8)))


def nonascii(rng, i):
    name = vocab(rng, i)
    if rng.random() < 0.33:
        name = rng.choice(FOREIGN) + " " + name
    return name


def main():
    shape, count, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    rng = random.Random(2023)
    make = {"vocab": vocab, "long": long_name, "tags": tags, "nonascii": nonascii}[shape]
    lines = [make(rng, i) for i in range(count)]
    with open(out, "w", encoding="utf-8", newline="") as f:
        f.write(" You are missing %d of %d known NES/Famicom roms\r\n\r\n" % (count, count * 2))
        f.write("".join(line + "\r\n" for line in lines))


if __name__ == "__main__":
    main()
