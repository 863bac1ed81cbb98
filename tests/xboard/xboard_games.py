#!/usr/bin/env python3
"""Plays Corvane in the real XBoard, headless under Xvfb, and checks the games.

Suites:
  games     two 2-game matches against Fairy-Max from the initial position (one
            with pondering on, one with it off) and a 2-game match from a set
            position (XBoard loads a FEN file and sends "setboard").
  analysis  XBoard's analysis mode on a position loaded from a FEN file; the
            session is closed by XBoard, which sends "exit" and "quit".
  long      --games N games against --opponent, in 2-game matches with
            pondering on in every other match; prints a score table.

Every match runs in a fresh scratch directory: the engine's working directory
(it writes logfile.NN there), the PGN (-sgf), XBoard's transcript (-debug) and
XBoard's own output. The directory is removed after a clean run and kept, with
its path printed, when a check fails (or always with --keep DIR).

A match fails on: a game without a normal result, an illegal move, a loss on
time, an engine that exits or stops answering, an "Error" line from Corvane, a
line of Corvane's torn by another line, a move that took longer than the time
Corvane had, or XBoard not finishing in time.

Exit status: 0 all checks passed, 1 a check failed, 77 a tool is missing.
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

from xboard_checks import (ABNORMAL_END, NORMAL_END, SANITIZER_REPORT, THINKING_LINE, Failures, check_engine_output,
                           check_moves, count_plies, read_pgn_games, read_transcript, termination)

SKIP = 77

# A king and queen against a bare king, white to move: Corvane mates as white
# and is mated as black.
ENDGAME_FEN = "8/8/8/4k3/8/8/3QK3/8 w - - 0 1"
# Black to move wins the queen on h5 with the knight.
ANALYSIS_FEN = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 3 3"
ANALYSIS_BEST = "Nxh5"
ANALYSIS_SECONDS = 5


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


def check_xboard_output(name, workdir, own_lines, failures):
    texts = [t for _, t in own_lines]
    out_path = os.path.join(workdir, "xboard.out")
    if os.path.exists(out_path):
        with open(out_path, encoding="latin-1") as f:
            texts += f.read().splitlines()
    for text in texts:
        if re.search(r"exited unexpectedly|Illegal move \".*\" from first", text) or SANITIZER_REPORT.search(text):
            failures.add(name, "XBoard reports: " + text.strip())
    # In a sanitized build, reports (also those at exit, after XBoard has
    # stopped listening) go to files in the engine's directory.
    engine_dir = os.path.join(workdir, "engine")
    for report in sorted(f for f in os.listdir(engine_dir) if f.startswith("sanitizer.")):
        with open(os.path.join(engine_dir, report), encoding="latin-1") as f:
            failures.add(name, f"sanitizer report {report}:\n" + f.read()[:3000])


class Match:
    def __init__(self, label, games, ponder, fen=None):
        self.label, self.games, self.ponder, self.fen = label, games, ponder, fen


def xboard_environment(workdir, display):
    """XBoard's environment: our display, a scratch home (no user settings),
    and sanitizer reports of the engine written to files beside its log."""
    env = dict(os.environ, DISPLAY=display.name, HOME=workdir)
    report = "log_path=" + os.path.join(workdir, "engine", "sanitizer")
    for variable in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        env[variable] = ":".join(filter(None, (os.environ.get(variable, ""), report)))
    return env


def run_match(tools, engine, opponent, match, tc, inc, workdir, display, failures, tally):
    name = f"match {match.label}"
    os.makedirs(workdir)
    eng_dir, opp_dir = os.path.join(workdir, "engine"), os.path.join(workdir, "opponent")
    os.makedirs(eng_dir)
    os.makedirs(opp_dir)
    pgn, debug = os.path.join(workdir, "games.pgn"), os.path.join(workdir, "xboard.debug")
    opponent_command = {"fairymax": tools["fairymax"], "phalanx": tools.get("phalanx", "phalanx") + " -l-"}[opponent]
    command = [tools["xboard"], "-noGUI",
               "-settingsFile", os.path.join(workdir, "xboard.ini"), "-saveSettingsOnExit", "false",
               "-soundProgram", "",
               "-fcp", engine, "-fd", eng_dir, "-fn", "Corvane",
               "-scp", opponent_command, "-sd", opp_dir,
               "-mg", str(match.games), "-tc", tc, "-inc", inc,
               "-ponder" if match.ponder else "-xponder",
               "-autoCallFlag", "true", "-testClaims", "true", "-xexit",
               "-sgf", pgn, "-debug", "-nameOfDebugFile", debug]
    if match.fen:
        fen_file = os.path.join(workdir, "start.fen")
        with open(fen_file, "w") as f:
            f.write(match.fen + "\n")
        command += ["-lpf", fen_file]
    base_seconds = sum(int(p) * 60 ** k for k, p in enumerate(reversed(tc.split(":"))))
    if ":" not in tc:
        base_seconds *= 60
    bound = match.games * (2 * base_seconds + 2 * 150 * float(inc) + 30)
    print(f"{name}: {match.games} games vs {opponent}, {tc}+{inc}, "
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

    # XBoard sent "quit"; the engines must be gone soon after.
    deadline = time.monotonic() + 10
    while processes_in(eng_dir) and time.monotonic() < deadline:
        time.sleep(0.2)
    for pid in processes_in(eng_dir):
        failures.add(name, f"Corvane (pid {pid}) still runs after XBoard quit; stopped it")
        os.kill(pid, signal.SIGKILL)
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
    if match.fen:
        fields = " ".join(match.fen.split()[:4])
        if not any(x.startswith("setboard " + fields) for x in sent):
            failures.add(name, f"XBoard never sent \"setboard {fields} ...\"")
    if stats["moves"] == 0:
        failures.add(name, "Corvane made no move")
    for log in sorted(f for f in os.listdir(eng_dir) if f.startswith("logfile.")):
        with open(os.path.join(eng_dir, log), encoding="latin-1") as f:
            lines = f.read().splitlines()
        # A search stopped by "quit" may print its statistics after "bye...".
        if "bye..." not in lines:
            failures.add(name, f"{log} has no \"bye...\" (Corvane did not quit normally); "
                         f"it ends: {lines[-3:] if lines else 'empty'}")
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


def run_analysis(tools, engine, workdir, display, failures):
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
               "-fcp", engine, "-fd", eng_dir, "-fn", "Corvane",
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
    deadline = time.monotonic() + 10
    while processes_in(eng_dir) and time.monotonic() < deadline:
        time.sleep(0.2)
    for pid in processes_in(eng_dir):
        failures.add(name, f"Corvane (pid {pid}) still runs after XBoard quit; stopped it")
        os.kill(pid, signal.SIGKILL)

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
    # XBoard does not record output after "exit"; Corvane's log does. The
    # statistics block closes a search, and "quit" comes a second after "exit":
    # a block between the last thinking line and "bye..." means "exit" ended
    # the analysis (one that "quit" stopped prints it after "bye...").
    logs = sorted(f for f in os.listdir(eng_dir) if f.startswith("logfile."))
    if not logs:
        failures.add(name, "Corvane wrote no log")
        return
    with open(os.path.join(eng_dir, logs[-1]), encoding="latin-1") as f:
        lines = f.read().splitlines()
    if "bye..." not in lines:
        failures.add(name, f"{logs[-1]} has no \"bye...\": {lines[-3:]}")
        return
    bye = lines.index("bye...")
    last_thinking = max((i for i, line in enumerate(lines[:bye]) if THINKING_LINE.match(line)), default=-1)
    if not any(line.startswith("nodes  ==>") for line in lines[last_thinking + 1:bye]):
        failures.add(name, "the analysis did not stop on \"exit\" (no statistics block before \"bye...\"); "
                     f"log ends: {lines[-6:]}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("corvane", help="the engine binary")
    parser.add_argument("--suite", choices=("games", "analysis", "all", "long"), default="all")
    parser.add_argument("--opponent", choices=("fairymax", "phalanx"), default="fairymax")
    parser.add_argument("--games", type=int, default=20, help="games of the long suite")
    parser.add_argument("--tc", default="0:10", help="XBoard's -tc (minutes[:seconds])")
    parser.add_argument("--inc", default="0.1", help="XBoard's -inc (seconds)")
    parser.add_argument("--keep", help="keep everything in this directory")
    args = parser.parse_args()

    tools = {name: find_tool(name) for name in ("xboard", "Xvfb", "fairymax", "phalanx")}
    needed = ["xboard", "Xvfb"]
    if args.suite in ("games", "all"):
        needed.append("fairymax")
    if args.suite == "long":
        needed.append(args.opponent)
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
    tally = {"games": 0, "wins": 0, "draws": 0, "losses": 0, "white": 0.0, "black": 0.0, "moves": 0,
             "ponder_searches": 0, "ponder_hits": 0, "max_share": 0.0, "max_elapsed": 0, "over_hard": [],
             "abnormal": []}
    try:
        display = Display(tools["Xvfb"])
    except RuntimeError as error:
        print(f"FAIL: {error}")
        return 1
    started = time.monotonic()
    try:
        if args.suite in ("analysis", "all"):
            run_analysis(tools, engine, os.path.join(root, "analysis"), display, failures)
        if args.suite in ("games", "all"):
            matches = [Match("ponder", 2, True), Match("noponder", 2, False),
                       Match("setboard", 2, False, ENDGAME_FEN)]
            for match in matches:
                run_match(tools, engine, "fairymax", match, args.tc, args.inc,
                          os.path.join(root, match.label), display, failures, tally)
        if args.suite == "long":
            for pair in range((args.games + 1) // 2):
                match = Match(f"{args.opponent}-{pair + 1:02d}", min(2, args.games - 2 * pair), pair % 2 == 0)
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
    if failures:
        print(f"{len(failures.items)} check(s) failed; files kept in {root}")
        return 1
    if not args.keep:
        shutil.rmtree(root, ignore_errors=True)
    print("all XBoard checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
