# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the comparison scripts of bench/: locale set-up, timing and medians.

# Sets LC_ALL to $1 (a UTF-8 locale such as en_US.UTF-8). When the system lacks it, builds it
# with localedef into a private directory and points LOCPATH there; falls back to C.UTF-8.
use_locale() {
  local want=$1 norm
  norm=$(printf '%s' "$want" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
  if ! locale -a 2>/dev/null | tr 'A-Z' 'a-z' | grep -qx "$norm"; then
    local dir=$work/locale
    mkdir -p "$dir"
    if localedef -i "${want%%.*}" -f UTF-8 "$dir/$want" 2>/dev/null; then
      export LOCPATH=$dir
    else
      echo "locale $want is not available; using C.UTF-8" >&2
      want=C.UTF-8
    fi
  fi
  # bash itself does not see LOCPATH and would warn; the commands it starts do see it.
  export LC_ALL=$want 2>/dev/null
}

# Runs a command, prints its wall time in seconds.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", (b - a) / 1e9 }'
}

# Peak resident memory of a command, in MB.
peak_mb() {
  /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null 2>&1
  awk '{ printf "%.0f\n", $1 / 1024 }' "$work/rss"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
