#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whether the first search of a process is slower than later ones. Fresh
engines (UCI mode) each search the same few middlegame positions to a fixed
depth, the tables cleared before every search; process k starts with position
k (mod their number) and goes round the others. So every position is searched
first in some processes and later (after the other positions, whose pawns
differ) in the others. A search of one position must search the same nodes
every time. For each position the script prints the median time of its first
searches and of its later ones, as the engine reports them, and their ratio;
then the median of the ratios.

Usage: bench/first_search.py [CORVANE] [--rounds 2] [--depth 10]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.realpath(__file__))
POSITIONS = [
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/R4RK1 w - - 0 12",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "2r2rk1/pp1bqpp1/2n1p2p/3pP3/3P4/P1PB1N2/5PPP/R2Q1RK1 w - - 0 16",
    "r1bqr1k1/pp3pbp/2pp1np1/4n3/2PNP3/2N1BP2/PP1Q2PP/R3KB1R w KQ - 0 11",
]


def search_all(engine, order, depth, workdir):
    """{position index: (nodes, ms)} of one process, searched in the order given."""
    process = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, cwd=workdir)

    def send(line):
        process.stdin.write(line + "\n")
        process.stdin.flush()

    def until(prefix):
        lines = []
        for line in process.stdout:
            lines.append(line.split())
            if line.startswith(prefix):
                return lines
        sys.exit("the engine ended early")

    send("uci")
    until("uciok")
    send("setoption name OwnBook value false")
    results = {}
    for index in order:
        send("setoption name Clear Hash")
        send(f"position fen {POSITIONS[index]}")
        send("isready")
        until("readyok")
        send(f"go depth {depth}")
        last = [words for words in until("bestmove") if words[:3] == ["info", "depth", str(depth)]][-1]
        results[index] = (int(last[last.index("nodes") + 1]), int(last[last.index("time") + 1]))
    send("quit")
    process.wait()
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("corvane", nargs="?", default=os.path.join(HERE, "..", "build", "corvane"))
    parser.add_argument("--rounds", type=int, default=2, help="processes starting with each position")
    parser.add_argument("--depth", type=int, default=10)
    args = parser.parse_args()
    engine = os.path.realpath(args.corvane)
    count = len(POSITIONS)
    first = [[] for _ in range(count)]
    later = [[] for _ in range(count)]
    nodes = [set() for _ in range(count)]
    with tempfile.TemporaryDirectory(prefix="corvane-first-") as workdir:  # the engine's log goes there
        for run in range(args.rounds * count):
            order = [(run + i) % count for i in range(count)]
            results = search_all(engine, order, args.depth, workdir)
            for index, (n, ms) in results.items():
                nodes[index].add(n)
                (first if index == order[0] else later)[index].append(ms)
            print(f"process {run + 1}: " + ", ".join(f"position {i + 1} {results[i][1]} ms" for i in order), flush=True)
    ratios = []
    for index in range(count):
        if len(nodes[index]) != 1:
            print(f"position {index + 1}: the searches differ in nodes: {sorted(nodes[index])}")
            return 1
        f, l = statistics.median(first[index]), statistics.median(later[index])
        ratios.append(f / l)
        print(f"position {index + 1}: {nodes[index].pop()} nodes; first {f:g} ms, later {l:g} ms, "
              f"first / later {f / l:.2f}")
    print(f"median of first / later: {statistics.median(ratios):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
