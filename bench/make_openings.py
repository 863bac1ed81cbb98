#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Opening positions for the self-play matches: from the initial position, each
ply picks at random among the three best moves of a short Stockfish search that
lie within --margin centipawns of the best, for 8 to 10 plies. Positions
already in the file, and positions out of balance at the end, are skipped.
Appends to the file (bench/openings.fen by default).

Usage: bench/make_openings.py COUNT [--seed 1] [--file bench/openings.fen]
                              [--stockfish PATH] [--depth 10] [--margin 40]
"""

import argparse
import os
import random
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.realpath(__file__))


class Stockfish:
    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.send("uci")
        self.wait("uciok")
        self.send("setoption name MultiPV value 3")

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def wait(self, prefix):
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                sys.exit("stockfish ended")
            lines.append(line.strip())
            if line.startswith(prefix):
                return lines

    def best_moves(self, moves, depth):
        """(move, centipawns) of the best lines at the final depth."""
        self.send("position startpos moves " + " ".join(moves))
        self.send(f"go depth {depth}")
        found = {}
        for line in self.wait("bestmove"):
            words = line.split()
            if "multipv" not in words or "pv" not in words or "cp" not in words:
                continue
            if int(words[words.index("depth") + 1]) != depth:
                continue
            found[int(words[words.index("multipv") + 1])] = (words[words.index("pv") + 1],
                                                             int(words[words.index("cp") + 1]))
        return [found[k] for k in sorted(found)]

    def fen(self, moves):
        self.send("position startpos moves " + " ".join(moves))
        self.send("d")
        for line in self.wait("Checkers"):
            if line.startswith("Fen: "):
                return line[5:]
        sys.exit("no FEN from stockfish")

    def close(self):
        self.send("quit")
        self.process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("count", type=int)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--file", default=os.path.join(HERE, "openings.fen"))
    parser.add_argument("--stockfish", default=shutil.which("stockfish") or "/usr/games/stockfish")
    parser.add_argument("--depth", type=int, default=10)
    parser.add_argument("--margin", type=int, default=40)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    with open(args.file) as f:
        known = {" ".join(line.split()[:4]) for line in f if line.strip()}
    engine = Stockfish(args.stockfish)
    added = []
    while len(added) < args.count:
        moves = []
        plies = rng.randint(8, 10)
        score = 0
        while len(moves) < plies:
            lines = engine.best_moves(moves, args.depth)
            if not lines:
                break
            best = lines[0][1]
            move, score = rng.choice([entry for entry in lines if entry[1] >= best - args.margin])
            moves.append(move)
        fen = engine.fen(moves)
        if len(moves) < plies or abs(score) > 60 or " ".join(fen.split()[:4]) in known:
            continue
        known.add(" ".join(fen.split()[:4]))
        added.append(fen)
        print(fen, flush=True)
    engine.close()
    with open(args.file, "a") as f:
        f.write("".join(fen + "\n" for fen in added))
    return 0


if __name__ == "__main__":
    sys.exit(main())
