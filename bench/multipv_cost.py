#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What several best lines cost: the time and nodes to a fixed depth with
MultiPV N against MultiPV 1, from varied positions (every k-th line of
bench/openings.fen and a few middlegames). Each search runs in a fresh engine
(UCI mode, one thread, empty tables), so the two counts of one position do not
share a table. Prints a line per position (its nodes and milliseconds as the
engine reports them, for 1 line and for N) and the totals with their ratios.

Usage: bench/multipv_cost.py [CORVANE] [--lines 4] [--depth 10] [--positions 8]
                             [--style classic|modern]
Run it with nice when the machine is shared; the times are only as steady as
the machine.
"""

import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.realpath(__file__))
MIDDLEGAMES = [
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/R4RK1 w - - 0 12",
    "2r2rk1/pp1bqpp1/2n1p2p/3pP3/3P4/P1PB1N2/5PPP/R2Q1RK1 w - - 0 16",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
]


def search(engine, fen, lines, depth, style):
    """Nodes and milliseconds of the last info line before bestmove."""
    commands = (f"uci\nsetoption name Style value {style}\nsetoption name MultiPV value {lines}\n"
                f"setoption name OwnBook value false\nisready\nposition fen {fen}\ngo depth {depth}\n")
    process = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                               cwd=os.environ.get("TMPDIR", "/tmp"))
    process.stdin.write(commands)
    process.stdin.flush()
    last = None
    for line in process.stdout:
        if line.startswith("info depth"):
            last = line.split()
        if line.startswith("bestmove"):
            break
    process.stdin.write("quit\n")
    process.stdin.close()
    process.wait()
    nodes = int(last[last.index("nodes") + 1])
    ms = int(last[last.index("time") + 1])
    return nodes, ms


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("engine", nargs="?", default=os.path.join(HERE, "..", "build", "corvane"))
    parser.add_argument("--lines", type=int, default=4)
    parser.add_argument("--depth", type=int, default=10)
    parser.add_argument("--positions", type=int, default=8)
    parser.add_argument("--style", default="classic")
    args = parser.parse_args()
    with open(os.path.join(HERE, "openings.fen")) as f:
        openings = [line.strip() for line in f if line.strip()]
    count = max(args.positions - len(MIDDLEGAMES), 1)
    fens = openings[:: max(len(openings) // count, 1)][:count] + MIDDLEGAMES
    fens = fens[: args.positions]
    totals = [[0, 0], [0, 0]]
    print(f"{args.style}, depth {args.depth}: nodes and ms with MultiPV 1, then {args.lines}")
    for fen in fens:
        one = search(args.engine, fen, 1, args.depth, args.style)
        many = search(args.engine, fen, args.lines, args.depth, args.style)
        for i in range(2):
            totals[0][i] += one[i]
            totals[1][i] += many[i]
        print(f"{one[0]:>10} {one[1]:>7}  {many[0]:>10} {many[1]:>7}  {fen}")
    print(f"total: {totals[0][0]} nodes {totals[0][1]} ms with 1; {totals[1][0]} nodes {totals[1][1]} ms "
          f"with {args.lines}; ratio nodes {totals[1][0] / max(totals[0][0], 1):.2f}, "
          f"time {totals[1][1] / max(totals[0][1], 1):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
