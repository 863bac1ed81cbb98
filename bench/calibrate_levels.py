#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The strength of each row of the level table, measured in games.

The rows of the table in src/search/strength.cpp (each reached through
UCI_LimitStrength and UCI_Elo = the row's number) play bench/match.py games
against engines of known strength (the anchors below, installed from Debian)
and against the neighbouring rows, at 10 s + 0.1 by default, balanced openings
with both colours. The script prints one line per pairing (games, result,
score) and then every row's rating fitted to all games at once: the maximum of
the likelihood with the anchors' ratings fixed, the 95% margins from its
curvature. The games between rows tie the rows to each other, so a row that
meets few anchors is still placed. The fitted ratings are what the table's
Elo column is set to.

The anchors' ratings come from different lists and controls, so the figures
place the levels on a rough common scale, no finer:
  HoiChess 0.22 about 1800 (CCRL Blitz), Fairy-Max 5.0b about 1950 (middle of
  1850-2050), Phalanx XXV about 2610 (CCRL 40/15), Stockfish 15.1 at its own
  UCI_Elo (1350 at least). Sjeng 11.2 has no rating here: its games are shown
  but not fitted.

A plan is a list of pairings: "ROW:ANCHOR" (stockfish=ELO for Stockfish at a
UCI_Elo) or "ROW-ROW" (two rows of the table), rows counted from 0.

Usage:
  bench/calibrate_levels.py [--games 20] [--tc 10+0.1] [--plan 0:stockfish=1350,0-1]
                            [--engine build/corvane] [--log DIR] [--fit-only]
"""

import argparse
import math
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "..", "src", "search", "strength.cpp")

DEFAULT_PLAN = ("0:stockfish=1350,0:hoichess,1:stockfish=1500,1:hoichess,2:stockfish=1800,2:fairymax,"
                "3:stockfish=2000,3:fairymax,0-1,1-2,2-3")


def anchor(token):
    """(label, command line, protocol, UCI options, rating or None)."""
    name, _, value = token.partition("=")
    if name == "stockfish":
        elo = int(value or 1350)
        return (f"stockfish {elo}", "/usr/games/stockfish", "uci",
                ["Hash=16", "UCI_LimitStrength=true", f"UCI_Elo={elo}"], elo)
    return {
        "hoichess": ("hoichess", "/usr/games/hoichess -x", "xboard", [], 1800),
        "fairymax": ("fairymax", "/usr/games/fairymax", "xboard", [], 1950),
        "sjeng": ("sjeng", "/usr/games/sjeng", "xboard", [], None),
        "phalanx": ("phalanx", "/usr/games/phalanx -b- -l- -t16384", "xboard", [], 2610),
    }[name]


def table_rows():
    """The rows of the level table: (elo, nodes, lines, margin)."""
    text = open(TABLE).read()
    body = text[text.index("strength_table[] = {"):]
    body = body[:body.index("};")]
    return [tuple(int(x) for x in m.groups())
            for m in re.finditer(r"\{\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)\s*\}", body)]


RESULT = re.compile(r"games (\d+): score [\d.]+/\d+ \([\d.]+%\): \+(\d+) =(\d+) -(\d+)")
PROBLEMS = re.compile(r"forfeits \(time or silence\) \[(\d+), (\d+)\], illegal moves \[(\d+), (\d+)\], "
                      r"crashes \[(\d+), (\d+)\]")


def expected(a, b):
    return 1.0 / (1.0 + 10.0 ** ((b - a) / 400.0))


def solve(matrix, vector):
    """Gaussian elimination with partial pivoting (small systems)."""
    n = len(vector)
    m = [row[:] + [vector[i]] for i, row in enumerate(matrix)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(m[r][col]))
        m[col], m[pivot] = m[pivot], m[col]
        for r in range(n):
            if r != col and m[col][col] != 0:
                f = m[r][col] / m[col][col]
                for c in range(col, n + 1):
                    m[r][c] -= f * m[col][c]
    return [m[i][n] / m[i][i] if m[i][i] != 0 else 0.0 for i in range(n)]


def joint_fit(count, games):
    """Ratings of rows 0..count-1 that make the games most likely.
    games: (row, opponent, n, points) with opponent ("row", i) or ("anchor",
    rating). Returns (ratings, margins); margins None where the data do not
    bound a row."""
    c = math.log(10) / 400
    ratings = [1500.0] * count
    for _ in range(200):
        gradient = [0.0] * count
        hessian = [[0.0] * count for _ in range(count)]
        for row, (kind, other), n, points in games:
            b = ratings[other] if kind == "row" else other
            e = expected(ratings[row], b)
            g, h = c * (points - n * e), c * c * n * e * (1 - e)
            gradient[row] += g
            hessian[row][row] += h
            if kind == "row":
                gradient[other] -= g
                hessian[other][other] += h
                hessian[row][other] -= h
                hessian[other][row] -= h
        step = solve([[hessian[i][j] + (1e-9 if i == j else 0) for j in range(count)] for i in range(count)],
                     gradient)
        step = [max(-200.0, min(200.0, s)) for s in step]
        ratings = [r + s for r, s in zip(ratings, step)]
        if max(abs(s) for s in step) < 0.01:
            break
    margins = []
    for i in range(count):
        unit = [1.0 if j == i else 0.0 for j in range(count)]
        variance = solve(hessian, unit)[i] if hessian[i][i] > 0 else 0
        margins.append(1.96 * math.sqrt(variance) if variance > 0 else None)
    return ratings, margins


def parse_pairing(pairing, rows):
    """(row, anchor token or None, other row or None) of "ROW:ANCHOR" or "ROW-ROW"."""
    left, sep, token = pairing.partition(":")
    row, _, other = left.partition("-")
    numbers = [int(row)] + ([] if sep else [int(other)])
    if any(not 0 <= n < len(rows) for n in numbers):
        sys.exit(f"calibrate_levels: pairing {pairing}: the table has rows 0 to {len(rows) - 1}")
    return numbers[0], (token if sep else None), (None if sep else numbers[1])


def play(args, pairing, rows, log):
    row, token, other = parse_pairing(pairing, rows)
    cmd = [sys.executable, os.path.join(HERE, "match.py"), "--engine1", f"{args.engine} hash=16",
           "--option1", "UCI_LimitStrength=true", "--option1", f"UCI_Elo={rows[row][0]}",
           "--games", str(args.games), "--tc", args.tc, "--concurrency", "2"]
    if token:
        _, command, protocol, options, _ = anchor(token)
        cmd += ["--engine2", command, "--proto2", protocol]
        for option in options:
            cmd += ["--option2", option]
    else:
        cmd += ["--engine2", f"{args.engine} hash=16", "--option2", "UCI_LimitStrength=true",
                "--option2", f"UCI_Elo={rows[other][0]}"]
    with open(log, "w") as out:
        subprocess.run(cmd, stdout=out, stderr=subprocess.STDOUT, check=False)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", default=os.path.join(HERE, "..", "build", "corvane"))
    parser.add_argument("--games", type=int, default=20)
    parser.add_argument("--tc", default="10+0.1")
    parser.add_argument("--plan", default=DEFAULT_PLAN)
    parser.add_argument("--log", default=os.path.join(HERE, "..", "build", "calibration"))
    parser.add_argument("--fit-only", action="store_true", help="fit the logs of --log, play nothing")
    args = parser.parse_args()
    args.engine = os.path.abspath(args.engine)
    os.makedirs(args.log, exist_ok=True)
    rows = table_rows()
    games = []
    print("| Pairing | Games | W-D-L (first side) | Score | forfeits/illegal/crashes (first, second) |")
    print("|---|---|---|---|---|")
    plan = args.plan.split(",")
    for pairing in plan:
        parse_pairing(pairing, rows)  # every pairing checked before any game is played
    for pairing in plan:
        log = os.path.join(args.log, pairing.replace(":", "-vs-").replace("=", "") + ".log")
        if not args.fit_only:
            play(args, pairing, rows, log)
        if not os.path.exists(log):
            continue
        text = open(log).read()
        m, q = RESULT.search(text), PROBLEMS.search(text)
        if not m:
            print(f"| {pairing} | no result, see {log} | | | |", flush=True)
            continue
        n, w, d, l = (int(x) for x in m.groups())
        points = w + d / 2
        row, token, other = parse_pairing(pairing, rows)
        if token:
            label, _, _, _, rating = anchor(token)
            name = f"row {row} ({rows[row][0]}) against {label}"
            if rating is not None:
                games.append((row, ("anchor", rating), n, points))
        else:
            name = f"row {row} ({rows[row][0]}) against row {other} ({rows[other][0]})"
            games.append((row, ("row", other), n, points))
        print(f"| {name} | {n} | +{w} ={d} -{l} | {points / n:.1%} | {','.join(q.groups()) if q else '?'} |",
              flush=True)
    ratings, margins = joint_fit(len(rows), games)
    print("\n| Row | Nodes | Lines | Margin (cp) | Table Elo | Games | Fitted Elo |")
    print("|---|---|---|---|---|---|---|")
    for i, (elo, nodes, lines, margin) in enumerate(rows):
        own = [g for g in games if g[0] == i or (g[1][0] == "row" and g[1][1] == i)]
        total = sum(g[2] for g in own)
        fitted = f"{ratings[i]:.0f} +/- {margins[i]:.0f}" if total and margins[i] else "-"
        print(f"| {i} | {nodes} | {lines} | {margin} | {elo} | {total} | {fitted} |")


if __name__ == "__main__":
    main()
