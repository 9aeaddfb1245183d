#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes a made-up Miss report for the list benchmarks: a Miss-list header, then titles of three
# to six words, a number, a region and, for six lines in ten, one of the naming codes (bad dumps,
# hacks, trainers, verified dumps, ...). The same LINES always give the same bytes.
# Usage: bench/make_report.sh LINES OUT
set -euo pipefail
lines=$1 out=$2
awk -v n="$lines" 'BEGIN {
    srand(12345);
    nw = split("Super Mega Ultra Adventure Quest Legend Dragon Knight Castle Island Racing Soccer Tennis Golf Ninja Warrior Fighter Space Star Galaxy Planet Robot Monster Puzzle Tetris Mario Kart Zelda Metroid Kirby Pinball Baseball Hockey Boxing Wrestling Tiger Eagle Shadow Dungeon Tower Magic Sword Fire Ice Thunder World Cup Pro Street Turbo", w, " ");
    nr = split("(U) (E) (J) (JU) (UE) (F) (G) (S) (I) (K) (W)", r, " ");
    nc = split("[!] [b1] [b2] [h1] [h2C] [t1] [o1] [a1] [T+Fre] [T-Ger] (PD) (fixed) [BF] [f1] [p1] [x] (bad dump) [h1][t1] [b1][!]", c, " ");
    printf " You are missing %d of %d known NES/Famicom roms\r\n\r\n", n, n * 2;
    for (i = 0; i < n; i++) {
        k = 3 + int(rand() * 4); t = "";
        for (j = 0; j < k; j++) t = t (j ? " " : "") w[1 + int(rand() * nw)];
        if (rand() < 0.3) t = tolower(t);
        line = t " " int(rand() * 1000) " " r[1 + int(rand() * nr)];
        if (rand() < 0.6) line = line " " c[1 + int(rand() * nc)];
        printf "%s\r\n", line;
    }
}' >"$out"
