#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Search speed: `corvane bench` beside Debian's Ethereal (`ethereal-chess bench`)
# when it is installed, the two run in turn RUNS times (default 5). Each engine
# reports its own nodes per second over its searches; the script prints every
# run, the medians and their ratio (Corvane / Ethereal), and checks that
# Corvane keeps its node signature. Usage: bench/search.sh [corvane] [RUNS] [DEPTH]
# DEPTH (for a quick check of the script itself) is given to both benches.
set -euo pipefail
engine=${1:-$(dirname "$0")/../build/corvane}
engine=$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")
runs=${2:-5}
depth=${3:-}
signature=13307448
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # the engine's log files go there

ethereal=$(command -v ethereal-chess || true)
[ -z "$ethereal" ] && [ -x /usr/games/ethereal-chess ] && ethereal=/usr/games/ethereal-chess

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

: > corvane.nps
: > ethereal.nps
for run in $(seq "$runs"); do
    # shellcheck disable=SC2086
    "$engine" bench $depth > corvane.out
    nps=$(awk '/^Nodes\/second:/ {print $2}' corvane.out)
    nodes=$(awk '/^Nodes searched:/ {print $3}' corvane.out)
    if [ -z "$nps" ] || { [ -z "$depth" ] && [ "$nodes" != "$signature" ]; }; then
        echo "run $run: corvane searched ${nodes:-no} nodes, not the signature $signature" >&2
        exit 1
    fi
    echo "$nps" >> corvane.nps
    line="run $run: corvane $nps nps"
    if [ -n "$ethereal" ]; then
        # shellcheck disable=SC2086
        other=$("$ethereal" bench $depth | awk '/^NPS/ {print $3}')
        if [ -z "$other" ]; then
            echo "run $run: no NPS line from $ethereal" >&2
            exit 1
        fi
        echo "$other" >> ethereal.nps
        line="$line, ethereal $other nps"
    fi
    echo "$line"
done
corvane_median=$(median < corvane.nps)
echo "corvane median: $corvane_median nps"
if [ -n "$ethereal" ]; then
    ethereal_median=$(median < ethereal.nps)
    echo "ethereal median: $ethereal_median nps"
    awk -v a="$corvane_median" -v b="$ethereal_median" 'BEGIN { printf "corvane / ethereal: %.2f\n", a / b }'
else
    echo "ethereal-chess not installed: no comparison"
fi
