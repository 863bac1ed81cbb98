#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes tests/data/chess960_perft.txt: Chess960 positions and their perft
counts, counted by Stockfish ("go perft N" with UCI_Chess960 on). Run once when
the table changes; the unit tests only read the file.

Usage: bench/chess960_fixture.py [stockfish] > tests/data/chess960_perft.txt
The positions: twelve start positions by their standard numbers, 24 random
walks (fixed seed) from other start positions that keep castling rights, and
positions made for castling's corner cases. Each position is counted up to
the first depth whose count passes two million (at most depth 6)."""
import random
import re
import subprocess
import sys

HEADER = """# Chess960 perft counts: name|FEN|counts of depths 1, 2, ... (each depth up to the
# first count above two million). Counted once by Stockfish 15.1 (UCI_Chess960 on,
# "go perft N") with bench/chess960_fixture.py; start positions by their
# standard numbers, walks by random moves from a start position with castling
# rights left, then positions made for castling's corner cases."""

CORNER_CASES = [
    ("king b1 beside its rook a1", "r4kr1/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAga - 0 1"),
    ("king g1 beside its rook h1", "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAga - 0 1"),
    ("rooks already on their castling squares", "3rkr2/pppppppp/8/8/8/8/PPPPPPPP/3RKR2 w FDfd - 0 1"),
    ("king and rook change places", "1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w GBgb - 0 1"),
    ("king b1 castles short past its rook on c1", "1kr5/pppppppp/8/8/8/8/PPPPPPPP/1KR5 w Cc - 0 1"),
    ("enemy rook behind the castling rook", "4k3/pppppppp/8/8/8/8/PPPPPPPP/rR2K2R w HB - 0 1"),
    ("standard castling read as Chess960",
     "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"),
]


class Engine:
    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.send("uci")
        self.read_until("uciok")
        self.send("setoption name UCI_Chess960 value true")
        self.send("isready")
        self.read_until("readyok")

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def read_until(self, start):
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("the engine ended")
            lines.append(line.rstrip("\n"))
            if line.startswith(start):
                return lines

    def set_position(self, fen, moves):
        self.send("position fen " + fen + (" moves " + " ".join(moves) if moves else ""))

    def perft(self, fen, depth, moves=()):
        """The count and the moves of the first ply."""
        self.set_position(fen, moves)
        self.send("go perft %d" % depth)
        lines = self.read_until("Nodes searched")
        first = [line.split(":")[0] for line in lines if re.match(r"^[a-h][1-8][a-h][1-8][qrbn]?: \d+$", line)]
        return int(lines[-1].split(":")[1]), first

    def fen(self, fen, moves=()):
        self.set_position(fen, moves)
        self.send("d")
        for line in self.read_until("Checkers"):
            if line.startswith("Fen: "):
                return line[5:]
        raise RuntimeError("no FEN in the display")


def start_position(number):
    """The start position of a standard number, 0 to 959 (518 is the usual one)."""
    rank = [None] * 8
    rank[2 * (number % 4) + 1] = "B"
    number //= 4
    rank[2 * (number % 4)] = "B"
    number //= 4
    free = [i for i in range(8) if rank[i] is None]
    rank[free[number % 6]] = "Q"
    number //= 6
    knights = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)][number]
    free = [i for i in range(8) if rank[i] is None]
    for k in knights:
        rank[free[k]] = "N"
    for square, piece in zip([i for i in range(8) if rank[i] is None], "RKR"):
        rank[square] = piece
    white = "".join(rank)
    return "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w KQkq - 0 1" % (white.lower(), white)


def pieces_by_square(fen):
    squares = {}
    for row, text in enumerate(fen.split()[0].split("/")):
        column = 0
        for c in text:
            if c.isdigit():
                column += int(c)
            else:
                squares["abcdefgh"[column] + str(8 - row)] = c
                column += 1
    return squares


def random_walk(engine, rng):
    """A walk of 8 to 23 plies that moves kings and rooks seldom (castling,
    the king taking its own rook, often); None when it ends the game or no
    castling right is left."""
    number = rng.randrange(960)
    fen = start_position(number)
    moves = []
    for _ in range(rng.randrange(8, 24)):
        _, first = engine.perft(fen, 1, moves)
        if not first:
            return None
        squares = pieces_by_square(engine.fen(fen, moves))
        weights = []
        for move in first:
            piece, target = squares[move[:2]], squares.get(move[2:4])
            castling = piece in "Kk" and target is not None and target in "Rr" and target.isupper() == piece.isupper()
            weights.append(3.0 if castling else 0.05 if piece in "Kk" else 0.1 if piece in "Rr" else 1.0)
        moves.append(rng.choices(first, weights)[0])
    final = engine.fen(fen, moves)
    if final.split()[2] == "-":
        return None
    return "walk from start position %d, %d plies" % (number, len(moves)), final


def main():
    engine = Engine(sys.argv[1] if len(sys.argv) > 1 else "/usr/games/stockfish")
    positions = [("start position %d" % n, start_position(n))
                 for n in [0, 1, 77, 191, 212, 338, 462, 518, 601, 734, 851, 959]]
    rng = random.Random(960)
    walks = 0
    for _ in range(400):
        if walks == 24:
            break
        walk = random_walk(engine, rng)
        if walk:
            positions.append(walk)
            walks += 1
    positions += CORNER_CASES
    print(HEADER)
    for name, fen in positions:
        counts = []
        for depth in range(1, 7):
            counts.append(engine.perft(fen, depth)[0])
            if counts[-1] > 2000000:
                break
        print("%s|%s|%s" % (name, fen, ",".join(map(str, counts))), flush=True)


if __name__ == "__main__":
    main()
