#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sudden-death games without increment against Fairy-Max, in XBoard under Xvfb
# (the harness of tests/xboard, "long" suite, no pondering), to count Corvane's
# losses on time: GAMES games (default 100) at each time control of TCS
# (default 1 s and 2 s), with Corvane speaking XBoard and, through polyglot,
# UCI. Prints each run's score line and the games Corvane lost on time; the
# exit status is 1 when it lost any on time.
#
# Usage: bench/sudden_death.sh [CORVANE] [GAMES] ["0:1 0:2"] ["xboard uci"] [ARGS]
# ARGS are Corvane's command-line arguments (e.g. "style=modern").
# Timing depends on the machine's load: run it on a quiet machine.
set -u
here=$(cd "${0%/*}" && pwd)
engine=${1:-$here/../build/corvane}
games=${2:-100}
tcs=${3:-0:1 0:2}
protocols=${4:-xboard uci}
engine_args=${5:-}
lost_total=0
for protocol in $protocols; do
    for tc in $tcs; do
        uci_flag=""
        [ "$protocol" = uci ] && uci_flag=--uci
        out=$(mktemp)
        python3 "$here/../tests/xboard/xboard_games.py" "$engine" --suite long $uci_flag --opponent fairymax \
            --games "$games" --ponder never --tc "$tc" --inc 0 --engine-args "$engine_args" >"$out" 2>&1
        # "  game N: White - Black RESULT {reason} (M moves)": Corvane lost on
        # time when the reason speaks of time and the other side won.
        lost=$(awk 'BEGIN { IGNORECASE = 1 }
                    /^  game [0-9]+:/ && /on time|out of time|time forfeit/ {
                        white = $0 ~ /: Corvane - /
                        if ((white && / 0-1 [{]/) || (!white && / 1-0 [{]/)) print }' "$out")
        count=$(printf '%s' "$lost" | grep -c . || true)
        lost_total=$((lost_total + count))
        echo "$protocol at $tc + 0: $(grep '^Corvane: ' "$out" || echo 'no score line (see below)')"
        echo "  Corvane's losses on time: $count"
        [ -n "$lost" ] && printf '%s\n' "$lost"
        grep -E '^  (note|abnormal end):' "$out"
        grep -q '^Corvane: ' "$out" || tail -n 20 "$out"
        rm -f "$out"
    done
done
[ "$lost_total" -eq 0 ]
