#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Perft speed beside Debian's Stockfish (`go perft N`): perft 6 of the initial
# position and perft 5 of "Kiwipete", each engine timed as a whole process
# (start-up, set-up and the count), the two engines taking turns RUNS times
# (default 5). Prints every run, the medians and the speed ratio
# (Stockfish's median time / Corvane's: above 1 Corvane is faster). Every count
# must agree with the known total, or the script stops with status 1.
# Corvane's "perft N" also counts depths 1 to N - 1 on the way; that stays in
# its time. Usage: bench/perft.sh [corvane] [RUNS] [SCALE] [chess960]
# SCALE (default 0) lowers both depths, for a quick check of the script itself.
# With "chess960" both engines play Chess960 ("variant fischerandom",
# UCI_Chess960) on perft 6 of start position 0 (BBQNNRKR) and perft 5 of a
# middlegame with all four castling rights, reached from start position 397.
set -euo pipefail
engine=${1:-$(dirname "$0")/../build/corvane}
engine=$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")
runs=${2:-5}
scale=${3:-0}
variant=${4:-normal}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # the engine's log files go there

stockfish=$(command -v stockfish || true)
[ -z "$stockfish" ] && [ -x /usr/games/stockfish ] && stockfish=/usr/games/stockfish

initial="rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
kiwipete="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
# name, FEN, depth, and the counts by depth (1 to 6) that must come out.
names=(initial kiwipete)
fens=("$initial" "$kiwipete")
depths=($((6 - scale)) $((5 - scale)))
initial_counts=(20 400 8902 197281 4865609 119060324)
kiwipete_counts=(48 2039 97862 4085603 193690690 8031647685)
corvane_set_up=""
stockfish_set_up=""
if [ "$variant" = chess960 ]; then
    names=(start0 walk397)
    fens=("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1"
          "1r1bnkbr/2pppppp/p7/1pq5/P1n2P1P/8/QPPPP1P1/1RNB1KBR b HBhb - 1 7")
    start0_counts=(20 400 9006 201143 4975808 121983565)
    walk397_counts=(43 1149 46386 1360342 52645046)
    corvane_set_up=$'variant fischerandom\n'
    stockfish_set_up=$'setoption name UCI_Chess960 value true\n'
fi

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

# Each prints "count ms" for one whole process.
corvane_run() {  # fen depth
    local start count
    start=$(now_ms)
    count=$(printf '%ssetboard %s\nperft %s\nquit\n' "$corvane_set_up" "$1" "$2" | "$engine" |
            awk -v d="$2" '$1 == "perft" && $2 == d":" {sub(";", "", $3); print $3}')
    echo "${count:-none} $(( $(now_ms) - start ))"
}

stockfish_run() {  # fen depth
    local start count
    start=$(now_ms)
    count=$(printf '%sposition fen %s\ngo perft %s\nquit\n' "$stockfish_set_up" "$1" "$2" | "$stockfish" |
            awk '/^Nodes searched/ {print $3}')
    echo "${count:-none} $(( $(now_ms) - start ))"
}

check_count() {  # engine position got expected
    if [ "$3" != "$4" ]; then
        echo "$1 counted $3 on $2, not $4" >&2
        exit 1
    fi
}

for i in 0 1; do
    name=${names[$i]}
    depth=${depths[$i]}
    counts_var="${name}_counts[$((depth - 1))]"
    expected=${!counts_var}
    : > "corvane.$name"
    : > "stockfish.$name"
    for run in $(seq "$runs"); do
        read -r count ms < <(corvane_run "${fens[$i]}" "$depth")
        check_count corvane "$name" "$count" "$expected"
        echo "$ms" >> "corvane.$name"
        line="perft $depth $name, run $run: corvane $ms ms"
        if [ -n "$stockfish" ]; then
            read -r count ms < <(stockfish_run "${fens[$i]}" "$depth")
            check_count stockfish "$name" "$count" "$expected"
            echo "$ms" >> "stockfish.$name"
            line="$line, stockfish $ms ms"
        fi
        echo "$line"
    done
done

echo
for i in 0 1; do
    name=${names[$i]}
    corvane_ms=$(median < "corvane.$name")
    if [ -n "$stockfish" ]; then
        stockfish_ms=$(median < "stockfish.$name")
        awk -v n="perft ${depths[$i]} $name" -v a="$corvane_ms" -v b="$stockfish_ms" 'BEGIN {
            printf "%-20s median corvane %6d ms, stockfish %6d ms: corvane speed / stockfish speed %.2f\n",
                   n, a, b, b / (a > 0 ? a : 1) }'
    else
        echo "perft ${depths[$i]} $name median corvane $corvane_ms ms (stockfish not installed: no comparison)"
    fi
done
if [ -n "$stockfish" ]; then
    # For reading the ratios: the part of Stockfish's time that is its start-up.
    start=$(now_ms)
    printf 'position startpos\ngo perft 1\nquit\n' | "$stockfish" > /dev/null
    echo "stockfish start-up alone (perft 1, one run): $(( $(now_ms) - start )) ms"
fi
