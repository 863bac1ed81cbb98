#!/usr/bin/env bash
# Perft speed: Corvane's "perft" console command (legal generation by
# make/test/unmake, leaves counted without making them) beside Stockfish's
# "go perft" when Debian's stockfish is installed. Usage: bench/perft.sh [corvane]
set -euo pipefail
engine=${1:-$(dirname "$0")/../build/corvane}
engine=$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

kiwipete="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"

corvane_perft() {  # fen depth -> "count ms"
    printf 'setboard %s\nperft %s\nquit\n' "$1" "$2" | "$engine" | awk -v d="$2" '$1=="perft" && $2==d":" {split($3,c,";"); sub("ms=","",$4); sub(";","",$4); print c[1], $4}'
}

report() {  # name count ms
    awk -v n="$1" -v c="$2" -v ms="$3" 'BEGIN { printf "%-28s %12d nodes %8d ms %10.1f Mnps\n", n, c, ms, c / (ms > 0 ? ms : 1) / 1000 }'
}

read -r count ms < <(corvane_perft "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" 6)
report "corvane perft 6 initial" "$count" "$ms"
corvane_initial_ms=$ms
read -r count ms < <(corvane_perft "$kiwipete" 5)
report "corvane perft 5 kiwipete" "$count" "$ms"

stockfish=$(command -v stockfish || true)
[ -z "$stockfish" ] && [ -x /usr/games/stockfish ] && stockfish=/usr/games/stockfish
if [ -n "$stockfish" ]; then
    # Stockfish prints no time for perft: time the whole process, and its
    # start-up alone (perft 1) to give the count's own time as well.
    start=$(date +%s%N)
    count=$(printf 'position startpos\ngo perft 6\n' | "$stockfish" | awk '/Nodes searched/ {print $3}')
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    start=$(date +%s%N)
    printf 'position startpos\ngo perft 1\n' | "$stockfish" > /dev/null
    startup_ms=$(( ($(date +%s%N) - start) / 1000000 ))
    report "stockfish perft 6 initial" "$count" "$ms"
    echo "stockfish start-up: $startup_ms ms"
    awk -v a="$corvane_initial_ms" -v b="$ms" -v s="$startup_ms" 'BEGIN {
        printf "corvane speed / stockfish speed: %.1f%% (stockfish timed as a whole process), %.1f%% (its start-up left out)\n",
               100 * b / a, 100 * (b - s) / a }'
else
    echo "stockfish not installed: no comparison"
fi
