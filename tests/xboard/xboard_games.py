#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays Corvane in the real XBoard, headless under Xvfb, and checks the games.

Suites:
  games     two 2-game matches against Fairy-Max from the initial position (one
            with pondering on, one with it off), a 2-game match from a set
            position (XBoard loads a FEN file and sends "setboard"), and a
            2-game match with pondering in which Corvane searches on two
            threads ("threads=2").
  analysis  XBoard's analysis mode on a position loaded from a FEN file; the
            session is closed by XBoard, which sends "exit" and "quit".
  takeback  a game against a user at XBoard's own window, driven by its
            keyboard shortcuts (xdotool): the user takes moves back ("Retract
            Move", which sends "remove"), also while Corvane ponders, and makes
            Corvane play the side to move ("Machine White"/"Machine Black");
            every move after a take-back must be legal in XBoard's game.
  uci       Corvane as a UCI engine (XBoard's -fUCI, which puts Debian's
            polyglot between them): two 2-game matches against Fairy-Max, one
            with pondering on, one with it off. Besides the checks of every
            match, polyglot's log of the UCI session is checked: only UCI
            lines from Corvane, no complaint ("info string"), exactly one
            "bestmove" for each "go", and "go ponder" in the ponder match only.
  chess960  a 2-game match in variant fischerandom (XBoard's -variant
            fischerandom) from a set position where both sides can castle,
            against Stockfish, a UCI engine behind polyglot with UCI_Chess960:
            the games must end normally, with no illegal move on either side;
            the castlings played are counted.
  long      --games N games against --opponent, in 2-game matches with
            pondering on in every other match (--ponder to change
            it); prints a score table. With --uci, Corvane plays as a UCI
            engine through polyglot.

Every match runs in a fresh scratch directory: the engine's working directory
(it writes logfile.NN there), the PGN (-sgf), XBoard's transcript (-debug) and
XBoard's own output. The directory is removed after a clean run and kept, with
its path printed, when a check fails (or always with --keep DIR).

A match fails on: a game without a normal result, an illegal move, a loss on
time, an engine that exits or stops answering, an "Error" line from Corvane, a
line of Corvane's torn by another line, a move that took longer than the time
Corvane had, or XBoard not finishing in time.

Exit status: 0 all checks passed, 1 a check failed, 77 a tool is missing
(xdotool for the takeback suite, polyglot for the uci suite and --uci,
polyglot and stockfish for the chess960 suite).
"""

import argparse
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from xboard_checks import (ABNORMAL_END, NORMAL_END, THINKING_LINE, Failures, check_analysis_ended_by_exit,
                           check_engine_output, check_moves, check_nothing_after_bye, check_takebacks,
                           check_uci_session, check_xboard_lines, count_plies, read_pgn_games, read_transcript,
                           termination)

SKIP = 77

# A king and queen against a bare king, white to move: Corvane mates as white
# and is mated as black.
ENDGAME_FEN = "8/8/8/4k3/8/8/3QK3/8 w - - 0 1"
# Black to move wins the queen on h5 with the knight.
ANALYSIS_FEN = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 3 3"
ANALYSIS_BEST = "Nxh5"
ANALYSIS_SECONDS = 5
# The Chess960 match starts here: both kings on the f-file beside their rook
# on the g-file, where castling short moves the king to g1 (g8) and the rook
# to f1 (f8), the two changing places; castling long takes the a-file rook.
CHESS960_FEN = "r1bq1kr1/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQ1KR1 w GAga - 4 5"
# The take-back game starts here with White's 1. Rd8+ played. Black's only move
# is Bb8+ (a discovered check), after which White's only move is Kd1. Taking
# back those two plies returns to this position, where Kd1 is illegal (the rook
# stands on d1): an engine that missed the take-back plays it at once.
TAKEBACK_FEN = "k7/pp2r3/8/4b3/8/2p5/5Pp1/3RK3 w - - 0 1"
TAKEBACK_MOVE = "Rd8+"
STALE_TAKEBACK_MOVE = "Kd1"
# What the user does: "move" lets Corvane play the side to move (XBoard's
# Machine White or Machine Black, whichever side is to move), "remove" takes the
# last two plies back (Retract Move). The second take-back comes while Corvane
# ponders on the user's reply.
TAKEBACK_PLAN = ["move", "remove", "move", "move", "move", "remove", "move", "move", "move", "move"]


def find_tool(name):
    for path in (shutil.which(name), "/usr/games/" + name, "/usr/bin/" + name):
        if path and os.path.isfile(path) and os.access(path, os.X_OK):
            return path
    return None


class Display:
    """An Xvfb server of our own on the first free display number."""

    def __init__(self, xvfb):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            [xvfb, "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, cwd="/")
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], 1)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.strip().decode()

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def processes_in(directory):
    """Process ids whose working directory is the given one (engines XBoard started)."""
    found = []
    real = os.path.realpath(directory)
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{entry}/cwd") == real:
                found.append(int(entry))
        except OSError:
            pass
    return found


def stop_process(process, grace):
    """SIGTERM (XBoard then sends the engines "exit"/"quit"), SIGKILL after the grace."""
    if process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def reap_engines(name, eng_dir, failures):
    """XBoard has sent "quit" (or was stopped): the engines it started in
    eng_dir must be gone soon after. One that is not fails the session and is
    killed."""
    deadline = time.monotonic() + 10
    while processes_in(eng_dir) and time.monotonic() < deadline:
        time.sleep(0.2)
    for pid in processes_in(eng_dir):
        failures.add(name, f"Corvane (pid {pid}) still runs after XBoard quit; stopped it")
        os.kill(pid, signal.SIGKILL)


def check_xboard_output(name, workdir, own_lines, failures):
    texts = [t for _, t in own_lines]
    out_path = os.path.join(workdir, "xboard.out")
    if os.path.exists(out_path):
        with open(out_path, encoding="latin-1") as f:
            texts += f.read().splitlines()
    check_xboard_lines(name, texts, failures)
    # In a sanitized build, reports (also those at exit, after XBoard has
    # stopped listening) go to files in the engine's directory.
    engine_dir = os.path.join(workdir, "engine")
    for report in sorted(f for f in os.listdir(engine_dir) if f.startswith("sanitizer.")):
        with open(os.path.join(engine_dir, report), encoding="latin-1") as f:
            failures.add(name, f"sanitizer report {report}:\n" + f.read()[:3000])


class Match:
    """Games played in one XBoard run, the engines swapping colours after each
    game. engine_args: Corvane's command-line arguments; opponent_command and
    opponent_name: the second engine's command line and name, in place of the
    opponent named on the command line; uci: Corvane plays as a UCI engine
    through polyglot."""

    def __init__(self, label, games, ponder, fen=None, engine_args="", opponent_command=None,
                 opponent_name=None, uci=False, variant=None, opponent_uci=False):
        self.label, self.games, self.ponder, self.fen = label, games, ponder, fen
        self.engine_args, self.opponent_command, self.opponent_name = engine_args, opponent_command, opponent_name
        self.uci, self.variant, self.opponent_uci = uci, variant, opponent_uci


def xboard_environment(workdir, display):
    """XBoard's environment: our display, a scratch home (no user settings),
    and sanitizer reports of the engine written to files beside its log."""
    env = dict(os.environ, DISPLAY=display.name, HOME=workdir)
    report = "log_path=" + os.path.join(workdir, "engine", "sanitizer")
    for variable in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        env[variable] = ":".join(filter(None, (os.environ.get(variable, ""), report)))
    return env


def new_tally():
    """The totals that run_match adds each match's games and moves to."""
    return {"games": 0, "wins": 0, "draws": 0, "losses": 0, "white": 0.0, "black": 0.0, "moves": 0,
            "ponder_searches": 0, "ponder_hits": 0, "max_share": 0.0, "max_elapsed": 0, "over_hard": [],
            "abnormal": []}


def finish(failures, root, keep):
    """The exit status: 1 with the files kept when a check failed; otherwise
    0, the scratch files removed unless they are to be kept."""
    if failures:
        print(f"{len(failures.items)} check(s) failed; files kept in {root}")
        return 1
    if not keep:
        shutil.rmtree(root, ignore_errors=True)
    return 0


def run_match(tools, engine, opponent, match, tc, inc, workdir, display, failures, tally):
    name = f"match {match.label}"
    os.makedirs(workdir)
    eng_dir, opp_dir = os.path.join(workdir, "engine"), os.path.join(workdir, "opponent")
    os.makedirs(eng_dir)
    os.makedirs(opp_dir)
    pgn, debug = os.path.join(workdir, "games.pgn"), os.path.join(workdir, "xboard.debug")
    opponent_command = match.opponent_command or {
        "fairymax": tools["fairymax"], "phalanx": tools.get("phalanx", "phalanx") + " -l-",
        "stockfish": tools.get("stockfish")}[opponent]
    engine_command = " ".join(filter(None, (engine, match.engine_args)))
    command = [tools["xboard"], "-noGUI",
               "-settingsFile", os.path.join(workdir, "xboard.ini"), "-saveSettingsOnExit", "false",
               "-soundProgram", "",
               "-fcp", engine_command, "-fd", eng_dir, "-fn", "Corvane",
               "-scp", opponent_command, "-sd", opp_dir,
               "-mg", str(match.games), "-tc", tc, "-inc", inc,
               "-ponder" if match.ponder else "-xponder",
               "-autoCallFlag", "true", "-testClaims", "true", "-xexit",
               "-sgf", pgn, "-debug", "-nameOfDebugFile", debug]
    polyglot_log = os.path.join(workdir, "polyglot.log")
    if match.uci or match.opponent_uci:
        # XBoard starts the adapter with the engine's command and directory
        # (for the second engine, with the second engine's).
        command += ["-adapterCommand",
                    f'{tools["polyglot"]} -noini -log true -lf "{polyglot_log}" -ec "%fcp" -ed "%fd"']
    if match.uci:
        command.append("-fUCI")
    if match.opponent_uci:
        command.append("-sUCI")
    if match.variant:
        command += ["-variant", match.variant]
    if match.fen:
        fen_file = os.path.join(workdir, "start.fen")
        with open(fen_file, "w") as f:
            f.write(match.fen + "\n")
        command += ["-lpf", fen_file]
    if match.opponent_name:
        command += ["-sn", match.opponent_name]
    base_seconds = sum(int(p) * 60 ** k for k, p in enumerate(reversed(tc.split(":"))))
    if ":" not in tc:
        base_seconds *= 60
    bound = match.games * (2 * base_seconds + 2 * 150 * float(inc) + 30)
    print(f"{name}: {match.games} games of \"{engine_command}\" {'as a UCI engine ' if match.uci else ''}"
          f"vs {match.opponent_name or opponent}, {tc}+{inc}, "
          f"{'ponder' if match.ponder else 'no ponder'}{', from ' + match.fen if match.fen else ''}; "
          f"bound {bound:.0f} s", flush=True)

    env = xboard_environment(workdir, display)
    with open(os.path.join(workdir, "xboard.out"), "w") as out:
        xboard = subprocess.Popen(command, cwd=workdir, env=env, stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=subprocess.STDOUT)
    start = time.monotonic()
    all_done_at = None
    timed_out = False
    while xboard.poll() is None:
        time.sleep(0.5)
        now = time.monotonic()
        if all_done_at is None and len(read_pgn_games(pgn)) >= match.games:
            all_done_at = now
        if all_done_at is not None and now - all_done_at > 20:
            print(f"{name}: every result is in; stopping XBoard (pid {xboard.pid})", flush=True)
            stop_process(xboard, 15)
        elif now - start > bound:
            timed_out = True
            stop_process(xboard, 15)
    elapsed = time.monotonic() - start

    reap_engines(name, eng_dir, failures)
    for pid in processes_in(opp_dir):
        os.kill(pid, signal.SIGKILL)

    entries, own = read_transcript(debug)
    if timed_out:
        tail = "\n".join(f"    {t} {d}{e} : {x}" for t, d, e, x in entries[-12:])
        failures.add(name, f"XBoard did not finish {match.games} games within {bound:.0f} s; "
                     f"transcript ends:\n{tail}")

    games = read_pgn_games(pgn)
    if len(games) < match.games:
        failures.add(name, f"the PGN holds {len(games)} of {match.games} games")
    for number, (headers, movetext) in enumerate(games, 1):
        result = headers.get("Result", "*")
        reason = termination(movetext)
        white, black = headers.get("White", "?"), headers.get("Black", "?")
        plies = count_plies(movetext)
        corvane_white = white == "Corvane"
        if "Corvane" not in (white, black):
            failures.add(name, f"game {number}: Corvane is not a player ({white} - {black})")
        print(f"  game {number}: {white} - {black} {result} {{{reason}}} ({plies // 2} moves)", flush=True)
        if result not in ("1-0", "0-1", "1/2-1/2"):
            failures.add(name, f"game {number} has no result ({result} {{{reason}}})")
            continue
        if ABNORMAL_END.search(reason) or not NORMAL_END.search(reason):
            failures.add(name, f"game {number} did not end normally: {result} {{{reason}}}")
        score = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}[result]
        if not corvane_white:
            score = 1.0 - score
        key = {1.0: "wins", 0.5: "draws", 0.0: "losses"}[score]
        tally[key] += 1
        tally["games"] += 1
        tally["white" if corvane_white else "black"] += score
        if ABNORMAL_END.search(reason) or not NORMAL_END.search(reason):
            tally["abnormal"].append(f"{match.label} game {number}: {result} {{{reason}}}")

    if not entries:
        failures.add(name, "XBoard wrote no transcript")
        return elapsed
    check_engine_output(name, entries, failures)
    check_xboard_output(name, workdir, own, failures)
    stats = {"moves": 0, "max_elapsed": 0, "max_share": 0.0, "over_hard": [], "ponder_searches": 0,
             "ponder_hits": 0}
    check_moves(name, entries, failures, stats)
    if match.uci:
        # polyglot does the talking in XBoard's protocol; the UCI session is in its log.
        stats["ponder_searches"] = stats["ponder_hits"] = 0
        check_uci_session(name, polyglot_log, failures, stats)
    sent = [x for _, d, e, x in entries if d == ">" and e == "first"]
    if match.ponder:
        if "hard" not in sent:
            failures.add(name, "XBoard never sent \"hard\"")
        if stats["ponder_searches"] == 0:
            failures.add(name, "Corvane never pondered although XBoard sent \"hard\"")
    else:
        if "easy" not in sent:
            failures.add(name, "XBoard never sent \"easy\"")
        if stats["ponder_searches"] > 0:
            failures.add(name, "Corvane pondered after \"easy\"")
    if match.variant:
        if f"variant {match.variant}" not in sent:
            failures.add(name, f"XBoard never sent \"variant {match.variant}\"")
        if not any(x.startswith("setboard ") for x in sent):
            failures.add(name, "XBoard never sent the start position (\"setboard\")")
        castles = sum(1 for _, d, e, x in entries if d == "<" and e == "first" and re.match(r"move O-O", x))
        received = sum(1 for _, d, e, x in entries if d == ">" and e == "first" and re.match(r"usermove O-O", x))
        # Whether anybody castles is the engines' choice within their time, so
        # it is reported, not required (the protocol tests check the notation).
        print(f"{name}: Corvane castled {castles} time(s), its opponent {received}", flush=True)
    if match.fen:
        fields = " ".join(match.fen.split()[:4])
        if not any(x.startswith("setboard " + fields) for x in sent):
            failures.add(name, f"XBoard never sent \"setboard {fields} ...\"")
    if stats["moves"] == 0:
        failures.add(name, "Corvane made no move")
    for log in sorted(f for f in os.listdir(eng_dir) if f.startswith("logfile.")):
        with open(os.path.join(eng_dir, log), encoding="latin-1") as f:
            lines = f.read().splitlines()
        if "bye..." not in lines:
            failures.add(name, f"{log} has no \"bye...\" (Corvane did not quit normally); "
                         f"it ends: {lines[-3:] if lines else 'empty'}")
        check_nothing_after_bye(name, log, lines, failures)
    tally["moves"] += stats["moves"]
    tally["ponder_searches"] += stats["ponder_searches"]
    tally["ponder_hits"] += stats["ponder_hits"]
    tally["max_share"] = max(tally["max_share"], stats["max_share"])
    tally["max_elapsed"] = max(tally["max_elapsed"], stats["max_elapsed"])
    tally["over_hard"] += stats["over_hard"]
    print(f"{name}: {elapsed:.0f} s, {stats['moves']} moves by Corvane, longest {stats['max_elapsed']} ms, "
          f"at most {stats['max_share']:.0%} of its clock; {stats['ponder_searches']} ponder searches, "
          f"{stats['ponder_hits']} predicted replies", flush=True)
    return elapsed


def run_analysis(tools, engine, workdir, display, failures, engine_args=""):
    name = "analysis"
    os.makedirs(workdir)
    eng_dir = os.path.join(workdir, "engine")
    os.makedirs(eng_dir)
    fen_file, debug = os.path.join(workdir, "position.fen"), os.path.join(workdir, "xboard.debug")
    with open(fen_file, "w") as f:
        f.write(ANALYSIS_FEN + "\n")
    command = [tools["xboard"], "-noGUI",
               "-settingsFile", os.path.join(workdir, "xboard.ini"), "-saveSettingsOnExit", "false",
               "-soundProgram", "",
               "-fcp", " ".join(filter(None, (engine, engine_args))), "-fd", eng_dir, "-fn", "Corvane",
               "-lpf", fen_file, "-initialMode", "Analysis", "-xexit",
               # Time between "exit" and "quit", for the analysis to wind down.
               "-delayBeforeQuit", "1000",
               "-debug", "-nameOfDebugFile", debug]
    print(f"{name}: XBoard analyses {ANALYSIS_FEN} for {ANALYSIS_SECONDS} s", flush=True)
    env = xboard_environment(workdir, display)
    with open(os.path.join(workdir, "xboard.out"), "w") as out:
        xboard = subprocess.Popen(command, cwd=workdir, env=env, stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=subprocess.STDOUT)
    # Let the analysis start (the engine starts up, then analyses), then close
    # XBoard as a person would: it leaves analysis mode with "exit", then "quit".
    deadline = time.monotonic() + 60
    analysing_since = None
    while xboard.poll() is None and time.monotonic() < deadline:
        time.sleep(0.5)
        if analysing_since is None:
            entries, _ = read_transcript(debug)
            if any(d == ">" and e == "first" and x == "analyze" for _, d, e, x in entries):
                analysing_since = time.monotonic()
        elif time.monotonic() - analysing_since > ANALYSIS_SECONDS:
            break
    if xboard.poll() is not None:
        failures.add(name, f"XBoard ended by itself (status {xboard.returncode})")
    stop_process(xboard, 20)
    reap_engines(name, eng_dir, failures)

    entries, own = read_transcript(debug)
    if not entries:
        failures.add(name, "XBoard wrote no transcript")
        return
    check_engine_output(name, entries, failures)
    check_xboard_output(name, workdir, own, failures)
    sent = [(i, x) for i, (_, d, e, x) in enumerate(entries) if d == ">" and e == "first"]
    fields = " ".join(ANALYSIS_FEN.split()[:4])
    setboard = [i for i, x in sent if x.startswith("setboard " + fields)]
    analyze = [i for i, x in sent if x == "analyze"]
    exits = [i for i, x in sent if x == "exit"]
    if not setboard:
        failures.add(name, f"XBoard never sent \"setboard {fields} ...\"")
    if not analyze:
        failures.add(name, "XBoard never sent \"analyze\"")
        return
    if not exits or exits[-1] < analyze[0]:
        failures.add(name, "XBoard never sent \"exit\"")
    after = entries[analyze[0]:]
    thinking = [THINKING_LINE.match(x) for _, d, e, x in after if d == "<" and e == "first"]
    thinking = [m for m in thinking if m]
    moves = [x for _, d, e, x in after if d == "<" and e == "first" and x.startswith("move ")]
    if moves:
        failures.add(name, f"Corvane played a move while analysing: {moves[0]}")
    if len(thinking) < 4:
        failures.add(name, f"only {len(thinking)} thinking lines in analysis mode")
    else:
        deepest = max(int(m.group(1)) for m in thinking)
        best = thinking[-1].group(5).split()[0]
        print(f"{name}: {len(thinking)} thinking lines, depth {deepest}, last line: {thinking[-1].group(0).strip()}",
              flush=True)
        if best != ANALYSIS_BEST:
            failures.add(name, f"the analysis ends on {best}, not {ANALYSIS_BEST}: did the position arrive?")
        if deepest < 4:
            failures.add(name, f"the analysis reached depth {deepest} only")
    # XBoard does not record output after "exit"; Corvane's log does.
    logs = sorted(f for f in os.listdir(eng_dir) if f.startswith("logfile."))
    if not logs:
        failures.add(name, "Corvane wrote no log")
        return
    with open(os.path.join(eng_dir, logs[-1]), encoding="latin-1") as f:
        lines = f.read().splitlines()
    if "bye..." not in lines:
        failures.add(name, f"{logs[-1]} has no \"bye...\": {lines[-3:]}")
        return
    check_analysis_ended_by_exit(name, lines, failures)
    check_nothing_after_bye(name, logs[-1], lines, failures)


class UserAtTheBoard:
    """Keystrokes into XBoard's main window, as a user gives them."""

    def __init__(self, xdotool, env):
        self.xdotool, self.env = xdotool, env
        self.window = None

    def run(self, *arguments):
        try:
            return subprocess.run([self.xdotool, *arguments], env=self.env, capture_output=True, text=True,
                                  timeout=10).stdout
        except subprocess.TimeoutExpired:
            return ""

    def find_window(self, timeout):
        """The board window: XBoard's largest visible window (the others are
        small dialogs such as the game's tags). The display is ours alone."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            best, best_area = None, 0
            for window in self.run("search", "--onlyvisible", "--classname", "xboard").split():
                m = re.search(r"Geometry: (\d+)x(\d+)", self.run("getwindowgeometry", window))
                if m and int(m.group(1)) * int(m.group(2)) > best_area:
                    best, best_area = window, int(m.group(1)) * int(m.group(2))
            if best and best_area > 100 * 100:
                self.window = best
                return True
            time.sleep(0.5)
        return False

    def press(self, key):
        # No window manager runs: give the board window the focus each time (a
        # dialog may have taken it).
        self.run("windowfocus", "--sync", self.window)
        self.run("key", "--clearmodifiers", key)


def wait_for_transcript(debug, count, test, timeout):
    """Waits until more than `count` transcript entries satisfy test; returns
    the entries and whether that happened."""
    deadline = time.monotonic() + timeout
    while True:
        entries, _ = read_transcript(debug)
        if sum(1 for entry in entries if test(entry)) > count:
            return entries, True
        if time.monotonic() > deadline:
            return entries, False
        time.sleep(0.2)


def run_takeback(tools, engine, workdir, display, failures, engine_args=""):
    name = "takeback"
    os.makedirs(workdir)
    eng_dir = os.path.join(workdir, "engine")
    os.makedirs(eng_dir)
    pgn, debug = os.path.join(workdir, "start.pgn"), os.path.join(workdir, "xboard.debug")
    with open(pgn, "w") as f:
        f.write(f'[Event "take-back"]\n[Site "?"]\n[Date "????.??.??"]\n[Round "-"]\n[White "?"]\n'
                f'[Black "?"]\n[Result "*"]\n[SetUp "1"]\n[FEN "{TAKEBACK_FEN}"]\n\n1. {TAKEBACK_MOVE} *\n')
    # The user's clock runs too; a minute with half a second a move is enough
    # for both sides.
    command = [tools["xboard"],
               "-settingsFile", os.path.join(workdir, "xboard.ini"), "-saveSettingsOnExit", "false",
               "-soundProgram", "", "-popupExitMessage", "false",
               "-fcp", " ".join(filter(None, (engine, engine_args))), "-fd", eng_dir, "-fn", "Corvane",
               "-lgf", pgn, "-tc", "1", "-inc", "0.5", "-ponder",
               "-debug", "-nameOfDebugFile", debug]
    print(f"{name}: a user plays Corvane in XBoard's window from {TAKEBACK_FEN} after {TAKEBACK_MOVE} "
          f"and takes moves back: {' '.join(TAKEBACK_PLAN)}", flush=True)
    env = xboard_environment(workdir, display)
    with open(os.path.join(workdir, "xboard.out"), "w") as out:
        xboard = subprocess.Popen(command, cwd=workdir, env=env, stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=subprocess.STDOUT)
    user = UserAtTheBoard(tools["xdotool"], env)
    engine_moves = lambda e: e[1] == "<" and e[2] == "first" and e[3].startswith("move ")
    removes = lambda e: e[1] == ">" and e[2] == "first" and e[3] == "remove"
    game_end = lambda e: e[2] == "first" and re.match(r"(result |1-0|0-1|1/2-1/2)", e[3])
    try:
        if not user.find_window(30):
            failures.add(name, "XBoard's window did not appear")
            return
        # The loaded game reaches the engine as its last move.
        entries, ok = wait_for_transcript(debug, 0, lambda e: e[1] == ">" and e[3].endswith("d1d8"), 30)
        if not ok:
            failures.add(name, "XBoard did not send the loaded game")
            return
        white_to_move = False  # after 1. Rd8+
        for step in TAKEBACK_PLAN:
            if any(game_end(e) for e in entries):
                break
            if step == "move":
                before = sum(1 for e in entries if engine_moves(e))
                user.press("ctrl+w" if white_to_move else "ctrl+b")
                entries, ok = wait_for_transcript(debug, before, engine_moves, 30)
                if not ok and not any(game_end(e) for e in entries):
                    failures.add(name, f"no move from Corvane after Machine {'White' if white_to_move else 'Black'}")
                    break
                white_to_move = not white_to_move
            else:
                before = sum(1 for e in entries if removes(e))
                user.press("ctrl+x")
                entries, ok = wait_for_transcript(debug, before, removes, 10)
                if not ok:
                    failures.add(name, "XBoard did not send \"remove\" for Retract Move")
                    break
        time.sleep(1)  # the last move's output
    finally:
        stop_process(xboard, 15)
        reap_engines(name, eng_dir, failures)

    entries, own = read_transcript(debug)
    if not entries:
        failures.add(name, "XBoard wrote no transcript")
        return
    check_engine_output(name, entries, failures)
    check_xboard_output(name, workdir, own, failures)
    moves = [(i, x[5:]) for i, (_, d, e, x) in enumerate(entries) if d == "<" and e == "first" and x.startswith("move ")]
    remove_at = [i for i, (_, d, e, x) in enumerate(entries) if d == ">" and e == "first" and x == "remove"]
    print(f"{name}: Corvane played {' '.join(m for _, m in moves)}; XBoard sent \"remove\" {len(remove_at)} times",
          flush=True)
    check_takebacks(name, entries, TAKEBACK_PLAN.count("remove"), STALE_TAKEBACK_MOVE, failures)
    logs = sorted(f for f in os.listdir(eng_dir) if f.startswith("logfile."))
    for log in logs:
        with open(os.path.join(eng_dir, log), encoding="latin-1") as f:
            check_nothing_after_bye(name, log, f.read().splitlines(), failures)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("corvane", help="the engine binary")
    parser.add_argument("--suite", choices=("games", "analysis", "takeback", "uci", "chess960", "all", "long"),
                        default="all")
    parser.add_argument("--uci", action="store_true", help="the long suite with Corvane as a UCI engine")
    parser.add_argument("--opponent", choices=("fairymax", "phalanx"), default="fairymax")
    parser.add_argument("--games", type=int, default=20, help="games of the long suite")
    parser.add_argument("--ponder", choices=("alternate", "always", "never"), default="alternate",
                        help="pondering in the long suite's matches: every other match, all or none")
    parser.add_argument("--tc", default="0:10", help="XBoard's -tc (minutes[:seconds])")
    parser.add_argument("--inc", default="0.1", help="XBoard's -inc (seconds)")
    parser.add_argument("--keep", help="keep everything in this directory")
    parser.add_argument("--engine-args", default="",
                        help="Corvane's command-line arguments in every match and session (e.g. \"threads=2\")")
    args = parser.parse_args()

    tools = {name: find_tool(name)
             for name in ("xboard", "Xvfb", "fairymax", "phalanx", "xdotool", "polyglot", "stockfish")}
    needed = ["xboard", "Xvfb"]
    if args.suite in ("games", "all"):
        needed.append("fairymax")
    if args.suite == "takeback":
        needed.append("xdotool")
    if args.suite == "uci":
        needed += ["fairymax", "polyglot"]
    if args.suite == "chess960":
        needed += ["stockfish", "polyglot"]
    if args.suite == "long":
        needed.append(args.opponent)
        if args.uci:
            needed.append("polyglot")
    missing = [t for t in needed if not tools[t]]
    if missing:
        print("skipped: not installed: " + ", ".join(missing))
        return SKIP
    engine = os.path.realpath(args.corvane)
    if not os.access(engine, os.X_OK):
        print(f"no engine binary at {engine}")
        return 1

    root = os.path.realpath(args.keep) if args.keep else tempfile.mkdtemp(prefix="corvane-xboard-")
    os.makedirs(root, exist_ok=True)
    if re.search(r"\s", engine):  # XBoard splits -fcp at blanks
        link = os.path.join(root, "corvane")
        if not os.path.lexists(link):
            os.symlink(engine, link)
        engine = link
    failures = Failures()
    tally = new_tally()
    try:
        display = Display(tools["Xvfb"])
    except RuntimeError as error:
        print(f"FAIL: {error}")
        return 1
    started = time.monotonic()
    try:
        if args.suite in ("analysis", "all"):
            run_analysis(tools, engine, os.path.join(root, "analysis"), display, failures, args.engine_args)
        if args.suite == "takeback" or (args.suite == "all" and tools["xdotool"]):
            run_takeback(tools, engine, os.path.join(root, "takeback"), display, failures, args.engine_args)
        if args.suite in ("games", "all"):
            matches = [Match("ponder", 2, True), Match("noponder", 2, False),
                       Match("setboard", 2, False, ENDGAME_FEN), Match("threads", 2, True, engine_args="threads=2")]
            for match in matches:
                match.engine_args = " ".join(filter(None, (args.engine_args, match.engine_args)))
                run_match(tools, engine, "fairymax", match, args.tc, args.inc,
                          os.path.join(root, match.label), display, failures, tally)
        if args.suite == "uci":
            for match in [Match("uci-ponder", 2, True, engine_args=args.engine_args, uci=True),
                          Match("uci-noponder", 2, False, engine_args=args.engine_args, uci=True)]:
                run_match(tools, engine, "fairymax", match, args.tc, args.inc,
                          os.path.join(root, match.label), display, failures, tally)
        if args.suite == "chess960":
            match = Match("chess960", 2, False, CHESS960_FEN, engine_args=args.engine_args, opponent_name="Stockfish",
                          variant="fischerandom", opponent_uci=True)
            run_match(tools, engine, "stockfish", match, args.tc, args.inc, os.path.join(root, match.label),
                      display, failures, tally)
        if args.suite == "long":
            for pair in range((args.games + 1) // 2):
                ponder = args.ponder == "always" or (args.ponder == "alternate" and pair % 2 == 0)
                match = Match(f"{args.opponent}-{'uci-' if args.uci else ''}{pair + 1:02d}",
                              min(2, args.games - 2 * pair), ponder, engine_args=args.engine_args, uci=args.uci)
                run_match(tools, engine, args.opponent, match, args.tc, args.inc,
                          os.path.join(root, match.label), display, failures, tally)
    finally:
        display.close()

    if tally["games"]:
        print(f"Corvane: {tally['games']} games, +{tally['wins']} ={tally['draws']} -{tally['losses']} "
              f"(as white {tally['white']:g}, as black {tally['black']:g}); {tally['moves']} moves, "
              f"longest {tally['max_elapsed']} ms, at most {tally['max_share']:.0%} of the clock; "
              f"{tally['ponder_searches']} ponder searches, {tally['ponder_hits']} predicted replies")
        for elapsed, hard, text in tally["over_hard"]:
            print(f"  note: {text} took {elapsed} ms, hard limit {hard} ms")
        for line in tally["abnormal"]:
            print(f"  abnormal end: {line}")
    print(f"took {time.monotonic() - started:.0f} s")
    status = finish(failures, root, args.keep)
    if status == 0:
        print("all XBoard checks passed")
    return status


if __name__ == "__main__":
    sys.exit(main())
