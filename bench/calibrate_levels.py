# SPDX-License-Identifier: GPL-3.0-or-later
"""The strength of each level of UCI_LimitStrength / UCI_Elo, measured in games.

Every level of the table in src/search/strength.cpp plays bench/match.py games
against engines of known strength (the anchors below, installed from Debian),
at 10 s + 0.1 by default, balanced openings with both colours. For each level
the script prints one row per anchor (games, score, the Elo that score stands
for against that anchor) and the level's rating fitted to all its games at once
(maximum likelihood over the anchors, 95% margin from the curvature of the
likelihood), against the rating that the level is meant to have.

The anchors' ratings come from different lists and controls, so the measured
figures place the levels on a rough common scale, no finer:
  HoiChess 0.22 about 1800 (CCRL Blitz), Fairy-Max 5.0b about 1950 (middle of
  1850-2050), Phalanx XXV about 2610 (CCRL 40/15), Stockfish 15.1 at its own
  UCI_Elo (its calibration). Sjeng 11.2 has no rating here: its games are
  shown but not fitted.

Usage:
  bench/calibrate_levels.py [--games 20] [--tc 10+0.1] [--levels 1200,1500]
                            [--engine build/corvane] [--log DIR]
"""

import argparse
import math
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# name: (command line, protocol, UCI options, rating or None)
def anchor(name, level):
    if name == "stockfish":
        elo = max(1350, min(2850, level))
        return (f"stockfish {elo}", "/usr/games/stockfish", "uci",
                ["Hash=16", "UCI_LimitStrength=true", f"UCI_Elo={elo}"], elo)
    return {
        "hoichess": ("hoichess", "/usr/games/hoichess -x", "xboard", [], 1800),
        "fairymax": ("fairymax", "/usr/games/fairymax", "xboard", [], 1950),
        "sjeng": ("sjeng", "/usr/games/sjeng", "xboard", [], None),
        "phalanx": ("phalanx", "/usr/games/phalanx -b- -l- -t16384", "xboard", [], 2610),
    }[name]

# The anchors each level meets: those within reach of its intended rating.
PLAN = {
    1200: ["stockfish", "hoichess"],
    1500: ["stockfish", "hoichess"],
    1800: ["stockfish", "hoichess", "fairymax"],
    2100: ["stockfish", "fairymax", "sjeng"],
    2400: ["stockfish", "sjeng", "phalanx"],
}

RESULT = re.compile(r"games (\d+): score [\d.]+/\d+ \([\d.]+%\): \+(\d+) =(\d+) -(\d+)")
PROBLEMS = re.compile(r"forfeits \(time or silence\) \[(\d+), (\d+)\], illegal moves \[(\d+), (\d+)\], "
                      r"crashes \[(\d+), (\d+)\]")


def expected(rating, opponent):
    return 1.0 / (1.0 + 10.0 ** ((opponent - rating) / 400.0))


def fit(results):
    """The rating that makes the scores most likely against the rated anchors,
    and its 95% margin. results: (anchor rating, games, points)."""
    rated = [(a, n, p) for a, n, p in results if a is not None and n > 0]
    if not rated:
        return None, None
    low, high = 0.0, 4000.0
    for _ in range(100):  # the likelihood's slope falls with the rating: bisect it
        mid = (low + high) / 2
        slope = sum(p - n * expected(mid, a) for a, n, p in rated)
        low, high = (mid, high) if slope > 0 else (low, mid)
    rating = (low + high) / 2
    c = math.log(10) / 400
    information = sum(n * expected(rating, a) * (1 - expected(rating, a)) * c * c for a, n, p in rated)
    return rating, 1.96 / math.sqrt(information) if information > 0 else None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", default=os.path.join(HERE, "..", "build", "corvane"))
    parser.add_argument("--games", type=int, default=20)
    parser.add_argument("--tc", default="10+0.1")
    parser.add_argument("--levels", default=",".join(str(level) for level in PLAN))
    parser.add_argument("--log", default=os.path.join(HERE, "..", "build", "calibration"))
    args = parser.parse_args()
    os.makedirs(args.log, exist_ok=True)
    summary = []
    for level in (int(x) for x in args.levels.split(",")):
        results = []
        for name in PLAN.get(level, ["stockfish"]):
            label, command, protocol, options, rating = anchor(name, level)
            cmd = [sys.executable, os.path.join(HERE, "match.py"),
                   "--engine1", f"{args.engine} hash=16", "--option1", "UCI_LimitStrength=true",
                   "--option1", f"UCI_Elo={level}", "--engine2", command, "--proto2", protocol,
                   "--games", str(args.games), "--tc", args.tc, "--concurrency", "2"]
            for option in options:
                cmd += ["--option2", option]
            log = os.path.join(args.log, f"level{level}-{name}.log")
            with open(log, "w") as out:
                subprocess.run(cmd, stdout=out, stderr=subprocess.STDOUT, check=False)
            text = open(log).read()
            m, q = RESULT.search(text), PROBLEMS.search(text)
            if not m:
                print(f"level {level} against {label}: no result, see {log}", flush=True)
                continue
            n, w, d, l = (int(x) for x in m.groups())
            points = w + d / 2
            row = f"| {level} | {label} | {n} | +{w} ={d} -{l} | {points / n:.1%} |"
            if rating is not None and 0 < points < n:
                row += f" {rating - 400 * math.log10(n / points - 1):.0f} |"
            else:
                row += " - |"
            row += f" {','.join(q.groups()) if q else '?'} |"
            print(row, flush=True)
            summary.append(row)
            results.append((rating, n, points))
        rating, margin = fit(results)
        rated = [(a, n, p) for a, n, p in results if a is not None]
        total, points = sum(n for _, n, _ in rated), sum(p for _, _, p in rated)
        if rated and points in (0, total):
            # No likelihood has a top when one side took every point: the
            # rating at which the other side would expect half a point bounds it.
            a, n, p = rated[0]
            bound, _ = fit([(a, n, 0.5 if points == 0 else n - 0.5)] + rated[1:])
            text = f"{'<' if points == 0 else '>'} {bound:.0f}"
        else:
            text = f"{rating:.0f} +/- {margin:.0f}" if rating is not None and margin else "-"
        line = f"| {level} | fitted | {sum(n for _, n, _ in results)} | | | {text} | |"
        print(line, flush=True)
        summary.append(line)
    print("\n| Level | Anchor | Games | W-D-L | Score | Elo | forfeits/illegal/crashes (level, anchor) |")
    print("|---|---|---|---|---|---|---|")
    print("\n".join(summary))


if __name__ == "__main__":
    main()
