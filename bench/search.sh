#!/usr/bin/env bash
# Search speed: `corvane bench` beside Debian's Ethereal (`ethereal-chess bench`)
# when it is installed, run in turn RUNS times (default 5); prints every run's
# nodes per second, the medians and their ratio. Usage: bench/search.sh [corvane] [RUNS]
set -euo pipefail
engine=${1:-$(dirname "$0")/../build/corvane}
engine=$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

ethereal=$(command -v ethereal-chess || true)
[ -z "$ethereal" ] && [ -x /usr/games/ethereal-chess ] && ethereal=/usr/games/ethereal-chess

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

: > corvane.nps
: > ethereal.nps
for run in $(seq "$runs"); do
    nps=$("$engine" bench | awk '/^Nodes\/second:/ {print $2}')
    echo "$nps" >> corvane.nps
    line="run $run: corvane $nps nps"
    if [ -n "$ethereal" ]; then
        other=$("$ethereal" bench | awk '/^NPS/ {print $3}')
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
