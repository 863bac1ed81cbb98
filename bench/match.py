#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A match between two engines, refereed here without a GUI: faster than the
XBoard harness, and enough games at once to keep both cores busy.

Each engine speaks UCI or XBoard (protocol 2). The games start from the
positions of bench/openings.fen, each played twice with the colours reversed,
two (--concurrency) at a time. The referee keeps the clocks (a base time plus
an increment, or a fixed node count per move through UCI "go nodes"), checks
every move, ends games by the rules (mate, stalemate, threefold repetition,
fifty moves, bare kings) and adjudicates: a win once both engines agree for
--resign-moves moves in a row that one side leads by --resign-score
centipawns, a draw once both scores stay within --draw-score for
--draw-moves moves after move --draw-after. A move past the clock is a loss on
time; an illegal move, or an engine that dies or stops answering, loses the
game and is counted.

After every game it prints the running score of the first engine with its Elo
difference and 95% margin, and, with --sprt, the log-likelihood ratio of the
sequential test between --elo0 and --elo1 (alpha = beta = 0.05), stopping
when the test decides.

Usage:
  bench/match.py --engine1 "build/corvane style=modern hash=16" \\
                 --engine2 "build/corvane hash=16" --games 100 --tc 2+0.05
  bench/match.py ... --engine2 /usr/games/phalanx --proto2 xboard
  bench/match.py ... --nodes 20000            # a node budget per move (UCI only)
  bench/match.py ... --sprt --elo0 0 --elo1 20
"""

import argparse
import math
import os
import queue
import shlex
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.realpath(__file__))
sys.path.insert(0, HERE)
import chessrules  # noqa: E402
from elo import elo_report  # noqa: E402

NO_SCORE = None


class EngineDied(Exception):
    pass


class Engine:
    """One engine process; lines from its output arrive through a queue."""

    def __init__(self, command, proto, name, options):
        self.proto, self.name = proto, name
        self.process = subprocess.Popen(shlex.split(command), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, bufsize=1,
                                        cwd=os.environ.get("MATCH_ENGINE_DIR", "/tmp"))
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.score = NO_SCORE
        if proto == "uci":
            self.send("uci")
            self.wait_for(lambda l: l == "uciok", 30)
            for option in options:
                name, _, value = option.partition("=")
                self.send(f"setoption name {name} value {value}")
            self.send("isready")
            self.wait_for(lambda l: l == "readyok", 30)
        else:
            self.send("xboard")
            self.send("protover 2")
            self.features = {}
            # done=1 ends the features; an engine without them gets two seconds.
            try:
                self.wait_for(lambda l: self._feature_line(l), 5)
            except TimeoutError:
                pass

    def _feature_line(self, line):
        if not line.startswith("feature "):
            return False
        for item in shlex.split(line[8:]):
            key, _, value = item.partition("=")
            self.features[key] = value
            if key in ("done", "usermove", "setboard", "san"):
                self.send(f"accepted {key}")
        return self.features.get("done") == "1"

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.strip())
        self.lines.put(None)

    def send(self, text):
        try:
            self.process.stdin.write(text + "\n")
            self.process.stdin.flush()
        except (BrokenPipeError, OSError):
            raise EngineDied(self.name)

    def wait_for(self, accept, timeout):
        """The first line that `accept` takes; raises TimeoutError or EngineDied."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(self.name)
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                raise TimeoutError(self.name)
            if line is None:
                raise EngineDied(self.name)
            self._note_score(line)
            if accept(line):
                return line

    def _note_score(self, line):
        words = line.split()
        if self.proto == "uci":
            if words[:1] == ["info"] and "score" in words:
                i = words.index("score")
                if i + 2 < len(words):
                    kind, value = words[i + 1], int(words[i + 2])
                    self.score = value if kind == "cp" else (100000 if value > 0 else -100000)
        elif len(words) >= 4 and words[0].rstrip(".&").isdigit() and words[1].lstrip("-").isdigit():
            self.score = int(words[1])

    def quit(self):
        try:
            self.send("quit")
        except EngineDied:
            pass
        try:
            self.process.wait(timeout=3)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def send_by_edit(engine, position):
    """The start position through XBoard's edit mode, for an engine without
    setboard (Fairy-Max): a dummy move first when Black is to move, then the
    White and the Black pieces. Edit mode cannot say that castling rights were
    lost with king and rook at home, nor give an en-passant square."""
    if not position.white:
        engine.send("a2a3")
    engine.send("edit")
    engine.send("#")
    for colour in ("white", "black"):
        if colour == "black":
            engine.send("c")
        for rank in range(8):
            for file in range(8):
                piece = position.board[rank][file]
                if piece != "." and piece.isupper() == (colour == "white"):
                    engine.send(f"{piece.upper()}{'abcdefgh'[file]}{rank + 1}")
    engine.send(".")


class Settings:
    def __init__(self, args):
        self.base_ms, self.inc_ms = 0, 0
        if args.tc:
            base, _, inc = args.tc.partition("+")
            self.base_ms, self.inc_ms = int(float(base) * 1000), int(float(inc or 0) * 1000)
        self.nodes = args.nodes
        self.args = args


def play_game(settings, setups, fen, first_is_white):
    """One game; returns (result for White: 1, 0.5 or 0, reason, counts of
    problems by engine index)."""
    args = settings.args
    engines = [Engine(*setup) for setup in setups]
    problems = {"forfeit": [0, 0], "illegal": [0, 0], "crash": [0, 0]}
    white_index = 0 if first_is_white else 1
    position = chessrules.Position(fen)
    start_fen = position.fen()
    moves = []
    history = [position.key()]
    clock = [settings.base_ms, settings.base_ms]  # by colour: 0 White, 1 Black
    adjudicate = {"resign": 0, "draw": 0}
    try:
        for e in engines:
            if e.proto == "uci":
                e.send("ucinewgame")
            else:
                e.send("new")
                e.send("easy")
                e.send("post")
                if settings.base_ms:
                    seconds = settings.base_ms // 1000
                    e.send(f"level 0 {seconds // 60}:{seconds % 60:02d} {settings.inc_ms / 1000:g}")
                e.send("force")
                if e.features.get("setboard") == "1":
                    e.send(f"setboard {start_fen}")
                else:
                    send_by_edit(e, position)
        while True:
            legal = position.legal_moves()
            if not legal:
                return (0 if position.white else 1) if position.in_check() else 0.5, \
                    "mate" if position.in_check() else "stalemate", problems
            if position.halfmoves >= 100:
                return 0.5, "fifty moves", problems
            if history.count(history[-1]) >= 3:
                return 0.5, "repetition", problems
            if position.bare_material():
                return 0.5, "material", problems
            colour = 0 if position.white else 1
            index = white_index if position.white else 1 - white_index
            engine = engines[index]
            engine.score = NO_SCORE
            started = time.monotonic()
            if engine.proto == "uci":
                engine.send(f"position fen {start_fen}" + (" moves " + " ".join(moves) if moves else ""))
                if settings.nodes:
                    engine.send(f"go nodes {settings.nodes}")
                else:
                    engine.send(f"go wtime {max(clock[0], 1)} btime {max(clock[1], 1)} "
                                f"winc {settings.inc_ms} binc {settings.inc_ms}")
                wait = 60 if settings.nodes else clock[colour] / 1000 + 5
                line = engine.wait_for(lambda l: l.startswith("bestmove"), wait)
                text = line.split()[1] if len(line.split()) > 1 else ""
            else:
                engine.send(f"time {max(clock[colour], 0) // 10}")
                engine.send(f"otim {max(clock[1 - colour], 0) // 10}")
                engine.send("go")
                line = engine.wait_for(lambda l: l.startswith("move "), clock[colour] / 1000 + 5)
                text = line.split()[1]
            elapsed = int((time.monotonic() - started) * 1000)
            if not settings.nodes:
                clock[colour] -= elapsed
                if clock[colour] < 0:
                    problems["forfeit"][index] += 1
                    return (0 if position.white else 1), \
                        f"{engine.name} lost on time (ply {len(moves) + 1}, {elapsed} ms of {elapsed + clock[colour]})", \
                        problems
                clock[colour] += settings.inc_ms
            move = chessrules.normalise_move(position, text)
            if move is None:
                problems["illegal"][index] += 1
                return (0 if position.white else 1), f"{engine.name} played illegal {text}", problems
            if engine.proto == "xboard":
                engine.send("force")
            other = engines[1 - index]
            if other.proto == "xboard":
                other.send(f"usermove {move}" if other.features.get("usermove") == "1" else move)
            moves.append(move)
            position = position.play(move)
            history.append(position.key())
            # Adjudication from both engines' latest scores (each from its own side).
            mover_score = engine.score
            other_score = None if other.score is None else -other.score
            if mover_score is not None and other_score is not None:
                if abs(mover_score) >= args.resign_score and abs(other_score) >= args.resign_score \
                        and (mover_score > 0) == (other_score > 0):
                    adjudicate["resign"] += 1
                    if adjudicate["resign"] >= 2 * args.resign_moves:
                        mover_white = not position.white
                        winner_white = mover_white == (mover_score > 0)
                        return (1 if winner_white else 0), "adjudicated win", problems
                else:
                    adjudicate["resign"] = 0
                if len(moves) >= 2 * args.draw_after and abs(mover_score) <= args.draw_score \
                        and abs(other_score) <= args.draw_score:
                    adjudicate["draw"] += 1
                    if adjudicate["draw"] >= 2 * args.draw_moves:
                        return 0.5, "adjudicated draw", problems
                else:
                    adjudicate["draw"] = 0
    except TimeoutError as error:
        i = engines.index(next(e for e in engines if e.name == str(error)))
        problems["forfeit"][i] += 1
        return (0 if i == white_index else 1), f"{error} stopped answering", problems
    except EngineDied as error:
        i = engines.index(next(e for e in engines if e.name == str(error)))
        problems["crash"][i] += 1
        return (0 if i == white_index else 1), f"{error} died", problems
    finally:
        for e in engines:
            e.quit()


def sprt_llr(w, d, l, elo0, elo1):
    """Log-likelihood ratio of elo1 against elo0 for the games' mean score
    (normal approximation of the trinomial)."""
    n = w + d + l
    if n == 0 or w + d / 2 in (0, n):
        return 0.0
    s = (w + d / 2) / n
    var = (w * (1 - s) ** 2 + d * (0.5 - s) ** 2 + l * s ** 2) / n
    if var <= 0:
        return 0.0
    s0, s1 = 1 / (1 + 10 ** (-elo0 / 400)), 1 / (1 + 10 ** (-elo1 / 400))
    return n * (s1 - s0) * (2 * s - s0 - s1) / (2 * var)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine1", required=True, help="command line of the engine measured")
    parser.add_argument("--engine2", required=True, help="command line of its opponent")
    parser.add_argument("--proto1", default="uci", choices=("uci", "xboard"))
    parser.add_argument("--proto2", default="uci", choices=("uci", "xboard"))
    parser.add_argument("--option1", action="append", default=[], help="UCI option NAME=VALUE (repeatable)")
    parser.add_argument("--option2", action="append", default=[])
    parser.add_argument("--games", type=int, default=100)
    parser.add_argument("--tc", help="seconds+increment, e.g. 2+0.05")
    parser.add_argument("--nodes", type=int, default=0, help="nodes per move instead of a clock (UCI)")
    parser.add_argument("--concurrency", type=int, default=2)
    parser.add_argument("--openings", default=os.path.join(HERE, "openings.fen"))
    parser.add_argument("--sprt", action="store_true")
    parser.add_argument("--elo0", type=float, default=0.0)
    parser.add_argument("--elo1", type=float, default=20.0)
    parser.add_argument("--resign-score", type=int, default=1000)
    parser.add_argument("--resign-moves", type=int, default=4)
    parser.add_argument("--draw-score", type=int, default=10)
    parser.add_argument("--draw-moves", type=int, default=10)
    parser.add_argument("--draw-after", type=int, default=40)
    parser.add_argument("--pgn", help="append the games here")
    args = parser.parse_args()
    if not args.tc and not args.nodes:
        parser.error("give --tc or --nodes")
    settings = Settings(args)
    openings = [line.strip() for line in open(args.openings) if line.strip() and not line.startswith("#")]
    setups = [(args.engine1, args.proto1, "engine1", args.option1), (args.engine2, args.proto2, "engine2", args.option2)]
    jobs = queue.Queue()
    for g in range(args.games):
        jobs.put((g, openings[(g // 2) % len(openings)], g % 2 == 0))
    lock = threading.Lock()
    tally = {"w": 0, "d": 0, "l": 0, "forfeit": [0, 0], "illegal": [0, 0], "crash": [0, 0], "done": 0}
    stop = threading.Event()
    bounds = (math.log(0.05 / 0.95), math.log(0.95 / 0.05))

    def worker():
        while not stop.is_set():
            try:
                g, fen, first_white = jobs.get_nowait()
            except queue.Empty:
                return
            result, reason, problems = play_game(settings, setups, fen, first_white)
            first_points = result if first_white else 1 - result
            with lock:
                key = "w" if first_points == 1 else "l" if first_points == 0 else "d"
                tally[key] += 1
                tally["done"] += 1
                for kind in ("forfeit", "illegal", "crash"):
                    for i in (0, 1):
                        tally[kind][i] += problems[kind][i]
                line = f"game {g + 1:4d} ({'w' if first_white else 'b'}) {first_points:g} {reason:44s} " \
                       f"{elo_report(tally['w'], tally['d'], tally['l'])}"
                if args.sprt:
                    llr = sprt_llr(tally["w"], tally["d"], tally["l"], args.elo0, args.elo1)
                    line += f" LLR {llr:+.2f} [{bounds[0]:.2f},{bounds[1]:.2f}]"
                    if llr <= bounds[0] or llr >= bounds[1]:
                        stop.set()
                print(line, flush=True)
                if args.pgn:
                    with open(args.pgn, "a") as out:
                        out.write(f'[FEN "{fen}"]\n[White "{"engine1" if first_white else "engine2"}"]\n'
                                  f'[Result "{ {1: "1-0", 0: "0-1"}.get(result, "1/2-1/2") }"]\n'
                                  f"{{{reason}}}\n\n")

    threads = [threading.Thread(target=worker) for _ in range(args.concurrency)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    w, d, l = tally["w"], tally["d"], tally["l"]
    print(f"\nengine1: {args.engine1}\nengine2: {args.engine2}")
    control = f"{args.nodes} nodes per move" if args.nodes else f"{args.tc} s"
    print(f"control: {control}; games {w + d + l}: {elo_report(w, d, l)}")
    if args.sprt:
        llr = sprt_llr(w, d, l, args.elo0, args.elo1)
        verdict = "H1 accepted" if llr >= bounds[1] else "H0 accepted" if llr <= bounds[0] else "undecided"
        print(f"SPRT elo0={args.elo0:g} elo1={args.elo1:g}: LLR {llr:+.2f} ({verdict})")
    print(f"forfeits (time or silence) {tally['forfeit']}, illegal moves {tally['illegal']}, "
          f"crashes {tally['crash']} (engine1, engine2)")


if __name__ == "__main__":
    main()
