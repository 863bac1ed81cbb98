#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a UCI interface shows of Corvane's thinking: games of Corvane against
Stockfish (or any UCI engine) through UCI, on the clock, from the positions of
bench/openings.fen (each opening played once with each colour). Wall time
from "go" to "bestmove" is charged to the mover's clock, with the increment
added after the move. Every line Corvane sends during its searches is kept
with the time it arrived (--log writes them out), and at the end the referee
counts:

  - bestmoves whose move is not the first move of the last PV shown before it;
  - info lines at depth 8 or more whose PV has one or two moves;
  - bestmoves without a ponder move, and how many of those positions had a
    legal reply (asked of the opponent engine with "go perft 1"); whether the
    engine's table held a move there cannot be seen from outside;
  - the longest silence: between "go" or an info line and the next info line,
    and between the last line and "bestmove".

A game ends at mate or stalemate (the mover answers "bestmove (none)" or
"0000"), at a loss on time, after --max-plies plies, or when the movers'
last scores have been 1000 cp or more in size for eight plies in a row.

Usage: bench/uci_referee.py CORVANE [--opponent /usr/games/stockfish]
           [--moves 500] [--tc 10+0.1 | --movetime MS] [--log FILE]
"""

import argparse
import os
import queue
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.realpath(__file__))


class Engine:
    """A UCI engine behind pipes; a reader thread stamps every line."""

    def __init__(self, command, name):
        self.name = name
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put((time.monotonic(), line.rstrip("\n")))
        self.lines.put((time.monotonic(), None))

    def send(self, text):
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()

    def wait_for(self, prefix, timeout=60.0):
        """Lines up to and with the first that starts with prefix."""
        seen = []
        deadline = time.monotonic() + timeout
        while True:
            try:
                stamp, line = self.lines.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                raise RuntimeError(f"{self.name}: no '{prefix}' within {timeout} s")
            if line is None:
                raise RuntimeError(f"{self.name}: ended while waiting for '{prefix}'")
            seen.append((stamp, line))
            if line.startswith(prefix):
                return seen

    def start(self, options):
        self.send("uci")
        self.wait_for("uciok")
        for name, value in options:
            self.send(f"setoption name {name} value {value}")
        self.send("isready")
        self.wait_for("readyok")

    def close(self):
        try:
            self.send("quit")
            self.process.wait(timeout=5)
        except Exception:
            self.process.kill()


def field(words, name):
    """The word after `name` in an info line, or None."""
    try:
        return words[words.index(name) + 1]
    except (ValueError, IndexError):
        return None


class Counts:
    def __init__(self):
        self.moves = 0
        self.last_pv_differs = 0
        self.no_pv_shown = 0
        self.no_move = 0
        self.deep_lines = 0
        self.deep_short_pv = 0
        self.no_ponder = 0
        self.no_ponder_with_reply = 0
        self.longest_between_info = 0.0
        self.longest_before_bestmove = 0.0
        self.info_lines = 0
        self.examples = []

    def search(self, go_time, lines, position_command, opponent):
        """One answer of Corvane: the lines from "go" to "bestmove"."""
        self.moves += 1
        last_pv_move = None
        previous = go_time
        for stamp, line in lines:
            words = line.split()
            if not words:
                continue
            if words[0] == "info" and "string" not in words[:2]:
                self.info_lines += 1
                self.longest_between_info = max(self.longest_between_info, stamp - previous)
                previous = stamp
                depth = field(words, "depth")
                if "pv" in words:
                    pv = words[words.index("pv") + 1:]
                    last_pv_move = pv[0] if pv else None
                    if depth is not None and int(depth) >= 8:
                        self.deep_lines += 1
                        if len(pv) <= 2:
                            self.deep_short_pv += 1
            elif words[0] == "bestmove":
                self.longest_before_bestmove = max(self.longest_before_bestmove, stamp - previous)
                best = words[1]
                if best in ("(none)", "0000"):
                    self.no_move += 1
                elif last_pv_move is None:
                    self.no_pv_shown += 1
                elif last_pv_move != best:
                    self.last_pv_differs += 1
                    if len(self.examples) < 5:
                        self.examples.append(f"{position_command} -> last pv {last_pv_move}, bestmove {best}")
                if field(words, "ponder") is None and best not in ("(none)", "0000"):
                    self.no_ponder += 1
                    if legal_moves(opponent, f"{position_command} {best}" if " moves " in position_command
                                   else f"{position_command} moves {best}") > 0:
                        self.no_ponder_with_reply += 1

    def report(self):
        print(f"Corvane answers:                          {self.moves}")
        print(f"info lines (not 'info string'):           {self.info_lines}")
        print(f"bestmove not first move of last PV shown: {self.last_pv_differs}")
        print(f"bestmove with no PV shown before it:      {self.no_pv_shown}")
        print(f"no move to play (bestmove 0000 / (none)): {self.no_move}")
        print(f"info lines at depth >= 8:                 {self.deep_lines}")
        print(f"  of those with a PV of 1 or 2 moves:     {self.deep_short_pv}")
        print(f"bestmoves without ponder:                 {self.no_ponder}")
        print(f"  of those with a legal reply:            {self.no_ponder_with_reply}")
        print(f"longest silence before an info line:      {self.longest_between_info:.3f} s")
        print(f"longest silence before bestmove:          {self.longest_before_bestmove:.3f} s")
        for example in self.examples:
            print("  e.g.", example)


def legal_moves(engine, position_command):
    engine.send(position_command)
    engine.send("go perft 1")
    for _, line in engine.wait_for("Nodes searched"):
        if line.startswith("Nodes searched"):
            return int(line.split(":")[1])
    return 0


def play_game(corvane, opponent, checker, fen, corvane_white, args, counts, log):
    clocks = [args.base_ms, args.base_ms]  # white, black
    moves = []
    white_to_move = fen.split()[1] == "w"
    decided = 0
    for engine in (corvane, opponent):
        engine.send("ucinewgame")
        engine.send("isready")
        engine.wait_for("readyok")
    for _ in range(args.max_plies):
        mover_is_corvane = white_to_move == corvane_white
        engine = corvane if mover_is_corvane else opponent
        position = f"position fen {fen}" + (" moves " + " ".join(moves) if moves else "")
        engine.send(position)
        if args.movetime:
            go = f"go movetime {args.movetime}"
        else:
            go = f"go wtime {clocks[0]} btime {clocks[1]} winc {args.inc_ms} binc {args.inc_ms}"
        start = time.monotonic()
        engine.send(go)
        lines = engine.wait_for("bestmove", timeout=600)
        spent_ms = int((lines[-1][0] - start) * 1000)
        side = 0 if white_to_move else 1
        if not args.movetime:
            clocks[side] -= spent_ms
            if clocks[side] < 0:
                return f"{engine.name} lost on time"
            clocks[side] += args.inc_ms
        if mover_is_corvane:
            if log:
                log.write(f"{position}\n{go}\n")
                for stamp, line in lines:
                    log.write(f"{(stamp - start) * 1000:9.1f} {line}\n")
            counts.search(start, lines, position, checker)
        best = lines[-1][1].split()[1]
        if best in ("(none)", "0000"):
            return "no move"
        scores = [field(l.split(), "cp") for _, l in lines if l.startswith("info") and " score cp " in l]
        if scores and abs(int(scores[-1])) >= 1000:
            decided += 1
        else:
            decided = 0
        if decided >= 8:
            return "decided"
        moves.append(best)
        white_to_move = not white_to_move
    return "ply limit"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("corvane")
    parser.add_argument("--opponent", default="/usr/games/stockfish")
    parser.add_argument("--openings", default=os.path.join(HERE, "openings.fen"))
    parser.add_argument("--moves", type=int, default=500, help="Corvane answers to play (at least)")
    parser.add_argument("--tc", default="10+0.1", help="seconds per game + increment")
    parser.add_argument("--movetime", type=int, default=0, help="fixed ms per move instead of a clock")
    parser.add_argument("--max-plies", type=int, default=160)
    parser.add_argument("--opponent-elo", type=int, default=0, help="UCI_Elo for the opponent (0: full strength)")
    parser.add_argument("--log")
    args = parser.parse_args()
    base, _, inc = args.tc.partition("+")
    args.base_ms = int(float(base) * 1000)
    args.inc_ms = int(float(inc or 0) * 1000)

    openings = [line.strip() for line in open(args.openings) if line.strip() and not line.startswith("#")]
    corvane = Engine([args.corvane], "Corvane")
    corvane.start([("Ponder", "true")])
    opponent = Engine([args.opponent], "opponent")
    options = [("Threads", 1), ("Hash", 16)]
    if args.opponent_elo:
        options += [("UCI_LimitStrength", "true"), ("UCI_Elo", args.opponent_elo)]
    opponent.start(options)
    checker = Engine([args.opponent], "checker")
    checker.start([])
    log = open(args.log, "w") if args.log else None
    counts = Counts()
    games = 0
    began = time.monotonic()
    try:
        while counts.moves < args.moves:
            fen = openings[(games // 2) % len(openings)]
            corvane_white = games % 2 == 0
            ending = play_game(corvane, opponent, checker, fen, corvane_white, args, counts, log)
            games += 1
            print(f"game {games}: {ending}; {counts.moves} Corvane answers so far", file=sys.stderr, flush=True)
    finally:
        for engine in (corvane, opponent, checker):
            engine.close()
        if log:
            log.close()
    load = os.getloadavg()
    print(f"{games} games in {time.monotonic() - began:.0f} s; load average at the end {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}")
    counts.report()


if __name__ == "__main__":
    main()
