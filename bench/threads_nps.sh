#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Search speed on several threads: `corvane bench` with threads=1 and with
# threads=N (default 2), run in turn RUNS times (default 5). Prints every run's
# nodes per second (summed over the threads), the medians and their ratio; on a
# quiet two-core machine two threads should reach 1.8 times one thread. Also
# checks that the one-thread runs keep the node signature of the default depth.
# Usage: bench/threads_nps.sh [corvane] [RUNS] [THREADS] [DEPTH]
set -euo pipefail
engine=${1:-$(dirname "$0")/../build/corvane}
engine=$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")
runs=${2:-5}
threads=${3:-2}
depth=${4:-}
signature=13307448
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

: > one.nps
: > many.nps
for run in $(seq "$runs"); do
    # shellcheck disable=SC2086
    "$engine" threads=1 bench $depth > one.out
    # shellcheck disable=SC2086
    "$engine" "threads=$threads" bench $depth > many.out
    one=$(awk '/^Nodes\/second:/ {print $2}' one.out)
    many=$(awk '/^Nodes\/second:/ {print $2}' many.out)
    nodes=$(awk '/^Nodes searched:/ {print $3}' one.out)
    if [ -z "$depth" ] && [ "$nodes" != "$signature" ]; then
        echo "run $run: threads=1 searched $nodes nodes, not the signature $signature" >&2
        exit 1
    fi
    echo "$one" >> one.nps
    echo "$many" >> many.nps
    echo "run $run: threads=1 $one nps, threads=$threads $many nps"
done
one_median=$(median < one.nps)
many_median=$(median < many.nps)
echo "threads=1 median: $one_median nps"
echo "threads=$threads median: $many_median nps"
awk -v a="$many_median" -v b="$one_median" -v t="$threads" 'BEGIN { printf "threads=%d / threads=1: %.2f\n", t, a / b }'
