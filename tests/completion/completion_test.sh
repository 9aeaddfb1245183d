#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Completes command lines with the bash completions of both programs, run against the built
# programs. Usage: completion_test.sh COMPLETIONS_DIR CLI AUDIT WORK_DIR
set -uo pipefail
completions=$1 cli=$2 audit=$3 work=$4
source "$completions/shelfwarden-cli"
source "$completions/shelfwarden-audit"
compopt() { :; }  # only valid while bash itself completes
failures=0

# complete FUNCTION PROGRAM WORD... : COMPREPLY for the last word of the line.
complete_line() {
    local function=$1 program=$2
    shift 2
    COMP_WORDS=("$program" "$@")
    COMP_CWORD=$#
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    "$function" "$program" "${COMP_WORDS[COMP_CWORD]}" "$prev"
}

# expect "LINE" WANTED... : every wanted word is offered, and only words starting as typed.
expect() {
    local line=$1 typed=${COMP_WORDS[COMP_CWORD]}
    shift
    local offered
    offered=$(printf '%s\n' "${COMPREPLY[@]}")
    for wanted in "$@"; do
        if ! grep -qxF -- "$wanted" <<<"$offered"; then
            echo "FAIL: '$line' does not offer '$wanted'; it offers: ${COMPREPLY[*]}"
            failures=$((failures + 1))
        fi
    done
    for word in "${COMPREPLY[@]}"; do
        if [[ $word != "$typed"* ]]; then
            echo "FAIL: '$line' offers '$word', which does not start with '$typed'"
            failures=$((failures + 1))
        fi
    done
}

rm -rf "$work" && mkdir -p "$work/lists/sub dir" && touch "$work/lists/NES Miss.txt" "$work/lists/NESHave.txt"

complete_line _shelfwarden_cli "$cli" co; expect "cli co" compare copy
complete_line _shelfwarden_cli "$cli" ""; expect "cli (nothing)" info settings filter compare totals listing category export copy help --version
complete_line _shelfwarden_cli "$cli" help ex; expect "cli help ex" export
complete_line _shelfwarden_cli "$cli" compare --; expect "cli compare --" --i-need --he-needs --help
complete_line _shelfwarden_cli "$cli" export --client ""; expect "cli export --client" bpftp leapftp
complete_line _shelfwarden_cli "$cli" copy --system S; expect "cli copy --system S" SNES SMS
complete_line _shelfwarden_cli "$cli" info "$work/lists/NES"; expect "cli info FILE" "$work/lists/NES Miss.txt" "$work/lists/NESHave.txt"
complete_line _shelfwarden_cli "$cli" copy --to "$work/lists/"; expect "cli copy --to DIR" "$work/lists/sub dir"
[[ " ${COMPREPLY[*]} " != *"NESHave.txt"* ]] || { echo "FAIL: --to offers files"; failures=$((failures + 1)); }

# The tool names linked to the audit tool complete as it does.
for tool in DaviNES.exe DaviPCE.exe DaviGen.exe; do
  complete -p "$tool" 2>/dev/null | grep -q -- '-F _shelfwarden_audit ' ||
    { echo "FAIL: $tool has no completion"; failures=$((failures + 1)); }
done
complete_line _shelfwarden_audit "$audit" ren; expect "audit ren" rename renamebad
complete_line _shelfwarden_audit "$audit" rename ch; expect "audit rename ch" changes changes- changesnew changesnew-
complete_line _shelfwarden_audit "$audit" rename --; expect "audit rename --" --dry-run --system --dat --fixdat --no-cache
complete_line _shelfwarden_audit "$audit" list --system N; expect "audit --system N" NES N64 NGPx
complete_line _shelfwarden_audit "$audit" --import-dat "$work/lists/NES"; expect "audit --import-dat FILE" "$work/lists/NES Miss.txt"
complete_line _shelfwarden_audit "$audit" di; expect "audit di" dir2dat
complete_line _shelfwarden_audit "$audit" dir2dat "$work/lists/NES"; expect "audit dir2dat FILE" "$work/lists/NES Miss.txt"
complete_line _shelfwarden_audit "$audit" --import-dat a.dat --sy; expect "audit --import-dat FILE --sy" --system
complete_line _shelfwarden_audit "$audit" pat; expect "audit pat" patch
complete_line _shelfwarden_audit "$audit" patch "$work/lists/NES"; expect "audit patch FILE" "$work/lists/NES Miss.txt"
complete_line _shelfwarden_audit "$audit" patch a.ips --; expect "audit patch FILE --" --dry-run --system

echo "$failures failure(s)"
[[ $failures -eq 0 ]]
