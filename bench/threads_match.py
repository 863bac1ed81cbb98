#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Strength on several threads: Corvane with threads=N (default 2) against
Corvane with one thread, on the clock in XBoard under Xvfb, without pondering
(so that only one engine thinks at a time). The games start from the opening
positions of bench/openings.fen (8 to 10 plies in: 50 common openings, then
50 made by bench/make_openings.py), each played twice with the colours
reversed; the default 100 games use the first 50, 200 games use all 100. Prints the score of the several-thread engine and the Elo
difference with its 95% error margin.

The games run through the XBoard harness of the tests (tests/xboard), which
also checks every game: an illegal move, a loss on time or an engine that
stops answering is reported at the end.

Usage: bench/threads_match.py [CORVANE] [--games 100] [--threads 2]
                              [--tc 0:10] [--inc 0.1] [--keep DIR]
"""

import argparse
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.realpath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "xboard"))
import xboard_games as harness  # noqa: E402
sys.path.insert(0, HERE)
from elo import elo_report  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("corvane", nargs="?", default=os.path.join(HERE, "..", "build", "corvane"))
    parser.add_argument("--games", type=int, default=100, help="games, two per opening position")
    parser.add_argument("--threads", type=int, default=2, help="threads of the first engine")
    parser.add_argument("--tc", default="0:10", help="XBoard's -tc (minutes[:seconds])")
    parser.add_argument("--inc", default="0.1", help="XBoard's -inc (seconds)")
    parser.add_argument("--openings", default=os.path.join(HERE, "openings.fen"))
    parser.add_argument("--keep", help="keep every match's files in this directory")
    args = parser.parse_args()

    tools = {name: harness.find_tool(name) for name in ("xboard", "Xvfb")}
    missing = [name for name, path in tools.items() if not path]
    if missing:
        print("not installed: " + ", ".join(missing))
        return 1
    engine = os.path.realpath(args.corvane)
    if not os.access(engine, os.X_OK):
        print(f"no engine binary at {engine}")
        return 1
    with open(args.openings) as f:
        openings = [line.strip() for line in f if line.strip()]
    pairs = (args.games + 1) // 2
    if pairs > len(openings):
        print(f"{args.games} games need {pairs} openings; {args.openings} has {len(openings)}")
        return 1

    root = os.path.realpath(args.keep) if args.keep else tempfile.mkdtemp(prefix="corvane-threads-")
    os.makedirs(root, exist_ok=True)
    failures = harness.Failures()
    tally = harness.new_tally()
    display = harness.Display(tools["Xvfb"])
    started = time.monotonic()
    try:
        for pair in range(pairs):
            match = harness.Match(f"opening-{pair + 1:02d}", min(2, args.games - 2 * pair), False,
                                  fen=openings[pair], engine_args=f"threads={args.threads}",
                                  opponent_command=f"{engine} threads=1", opponent_name="Corvane-1thread")
            harness.run_match(tools, engine, None, match, args.tc, args.inc, os.path.join(root, match.label),
                              display, failures, tally)
            if tally["games"]:
                print(f"after {tally['games']} games: "
                      + elo_report(tally["wins"], tally["draws"], tally["losses"]), flush=True)
    finally:
        display.close()

    print(f"\nthreads={args.threads} against threads=1, {tally['games']} games at {args.tc}+{args.inc}, "
          f"no pondering, took {time.monotonic() - started:.0f} s")
    if tally["games"]:
        print(elo_report(tally["wins"], tally["draws"], tally["losses"]))
    for line in tally["abnormal"]:
        print(f"  abnormal end: {line}")
    return harness.finish(failures, root, args.keep)


if __name__ == "__main__":
    sys.exit(main())
