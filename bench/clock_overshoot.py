#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How closely Corvane keeps its time limits, through UCI on its pipes.

Two tables:
  overshoot  for each thread count and each time left, searches from the
             middlegames of bench/openings.fen with "go wtime T btime T" (no
             increment): the answer time (from writing "go" to reading
             "bestmove") less the hard limit the engine computes (a tenth of
             the time left, at most the time left less Move Overhead and a
             32nd of it), as median and largest, and how many answers came
             later than the time left.
  movetime   "go movetime N": median, smallest and largest answer time, and
             whether the median lies within 2% + 5 ms of N.

The book is off; every search starts from a fresh "ucinewgame". Timing
figures depend on the machine and its load: run it on a quiet machine, e.g.
with `nice -n -5` where allowed.

Usage: bench/clock_overshoot.py [CORVANE] [--threads 1,2,8,64]
           [--times 1,10,50,400,5000] [--searches 20] [--movetime 100,300,1000]
           [--movetime-searches 10] [--overhead 100] [--skip-overshoot]
           [--skip-movetime]
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.realpath(__file__))


class Engine:
    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1,
                                        cwd=HERE)
        self.send("uci")
        self.wait("uciok")

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def wait(self, prefix):
        while True:
            line = self.process.stdout.readline()
            if not line:
                sys.exit(f"the engine ended (status {self.process.wait()}) while waiting for {prefix}")
            if line.startswith(prefix):
                return line

    def ready(self):
        self.send("isready")
        self.wait("readyok")

    def timed_go(self, fen, go):
        """Milliseconds from writing the "go" to reading its "bestmove"."""
        self.send("ucinewgame")
        self.send(f"position fen {fen}")
        self.ready()
        start = time.monotonic()
        self.send(go)
        self.wait("bestmove")
        return (time.monotonic() - start) * 1000.0

    def quit(self):
        self.send("quit")
        self.process.wait(10)


def hard_limit(time_left, overhead):
    return max(0, min(time_left // 10, time_left - overhead - time_left // 32))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("corvane", nargs="?", default=os.path.join(HERE, "..", "build", "corvane"))
    parser.add_argument("--threads", default="1,2,8,64")
    parser.add_argument("--times", default="1,10,50,400,5000")
    parser.add_argument("--searches", type=int, default=20)
    parser.add_argument("--movetime", default="100,300,1000")
    parser.add_argument("--movetime-searches", type=int, default=10)
    parser.add_argument("--overhead", type=int, default=100, help="Move Overhead")
    parser.add_argument("--skip-overshoot", action="store_true")
    parser.add_argument("--skip-movetime", action="store_true")
    args = parser.parse_args()

    with open(os.path.join(HERE, "openings.fen")) as f:
        fens = [line.strip() for line in f if line.strip()]
    engine = Engine(os.path.realpath(args.corvane))
    engine.send("setoption name OwnBook value false")
    engine.send(f"setoption name Move Overhead value {args.overhead}")
    late_total = 0
    if not args.skip_overshoot:
        print("overshoot: answer time - hard limit (ms), over", args.searches, "searches each")
        print(f"{'threads':>7} {'time left':>9} {'hard':>5} {'median':>8} {'max':>8} {'later than time left':>21}")
        for threads in (int(t) for t in args.threads.split(",")):
            engine.send(f"setoption name Threads value {threads}")
            engine.ready()
            for time_left in (int(t) for t in args.times.split(",")):
                limit = hard_limit(time_left, args.overhead)
                over, late = [], 0
                for i in range(args.searches):
                    fen = fens[i % len(fens)]
                    ms = engine.timed_go(fen, f"go wtime {time_left} btime {time_left}")
                    over.append(ms - limit)
                    late += ms > time_left
                late_total += late
                print(f"{threads:>7} {time_left:>9} {limit:>5} {statistics.median(over):>8.1f} {max(over):>8.1f} "
                      f"{late:>21}", flush=True)
        engine.send("setoption name Threads value 1")
    if not args.skip_movetime:
        print("movetime: answer time (ms) over", args.movetime_searches, "searches each, one thread")
        print(f"{'N':>6} {'median':>8} {'min':>8} {'max':>8}  within 2% + 5 ms")
        for n in (int(t) for t in args.movetime.split(",")):
            times = [engine.timed_go(fens[i % len(fens)], f"go movetime {n}") for i in range(args.movetime_searches)]
            median = statistics.median(times)
            within = abs(median - n) <= 0.02 * n + 5
            print(f"{n:>6} {median:>8.1f} {min(times):>8.1f} {max(times):>8.1f}  {'yes' if within else 'NO'}",
                  flush=True)
    engine.quit()
    return 1 if late_total else 0


if __name__ == "__main__":
    sys.exit(main())
