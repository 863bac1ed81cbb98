# SPDX-License-Identifier: GPL-3.0-or-later
"""The checks of the XBoard game tests (xboard_games.py), apart from the
sessions that produce their input, so that they can be tried on known good and
bad lines (test_xboard_checks.py).

A transcript entry is (ms, direction, engine, text): direction ">" for what
XBoard sent, "<" for what it read; engine "first" is Corvane.
"""

import os
import re

# XBoard's transcript: "<ms> >first : text" for what it sends, "<ms> <first :
# text" for what it reads; its own diagnostics have no prefix.
TRANSCRIPT_LINE = re.compile(r"^(\d+) ([<>])(first|second)\s?: ?(.*)$")
# "usermove" is written in two parts: "1426 >first : usermove 1426 >first : c7c5".
SPLIT_USERMOVE = re.compile(r"^usermove \d+ >first : ")
SANITIZER_REPORT = re.compile(r"AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:")
THINKING_LINE = re.compile(r"^\s*(\d+)[.&]?\s+(-?\d+)\s+(\d+)\s+(\d+)\s+(\S.*)$")

# polyglot's log: "<seconds> Engine->Adapter: text" and "... Adapter->Engine: text".
POLYGLOT_LINE = re.compile(r"^\S+ (Engine->Adapter|Adapter->Engine): ?(.*)$")
UCI_LINE = re.compile(r"^(id name |id author |option name |info |bestmove )|^(uciok|readyok)$")

# Lines that must start a line of Corvane's output; found inside one, they
# show a line torn by another thread's output.
LINE_STARTS = ("parsed: ", "time left=", "soft time limit:", "hard time limit:", "=== ANALYZING", "pong ",
               "tellics ")
PV_FRAGMENT = re.compile(r"^([KQRBN]?[a-h]?[1-8]?x?[a-h][1-8](=[QRBN])?[+#]?|O-O(-O)?[+#]?)( \S+)*$|"
                         r"^[a-h][1-8][a-h][1-8] \((not )?predicted\)$")

# How a game may end. Anything else (or no reason at all) fails the game.
# XBoard verifies the engines' result claims (-testClaims), so a claim it let
# stand, such as Phalanx's "Drawn game" on a threefold repetition, is normal.
ABNORMAL_END = re.compile(
    r"forfeit|illegal|false|on time|out of time|exit|crash|disconnect|abort|"
    r"user adjudication|long game|unexpected",
    re.IGNORECASE)
NORMAL_END = re.compile(
    r"checkmate|\bmates\b|stalemate|repetition|draw by rep|3-fold|50-move|fifty|"
    r"insufficient|lack of mating material|bare king|trivial draw|resigns|drawn game",
    re.IGNORECASE)


class Failures:
    def __init__(self):
        self.items = []

    def add(self, where, text):
        self.items.append(f"{where}: {text}")
        print(f"FAIL {where}: {text}", flush=True)

    def __bool__(self):
        return bool(self.items)


def read_pgn_games(path):
    """[(headers, movetext)] of the complete games in a PGN file."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="latin-1") as f:
        text = f.read()
    games = []
    for chunk in re.split(r"\n(?=\[Event )", text):
        if not chunk.strip():
            continue
        headers = dict(re.findall(r'^\[(\w+) "([^"]*)"\]', chunk, re.MULTILINE))
        movetext = "\n".join(line for line in chunk.splitlines() if not line.startswith("["))
        if re.search(r"(1-0|0-1|1/2-1/2|\*)\s*$", movetext.strip()):
            games.append((headers, movetext))
    return games


def termination(movetext):
    """The last brace comment before the result: XBoard's reason for the end."""
    comments = re.findall(r"\{([^}]*)\}", movetext)
    return comments[-1].strip() if comments else ""


def count_plies(movetext):
    text = re.sub(r"\{[^}]*\}", " ", movetext)
    text = re.sub(r"\d+\.(\.\.)?", " ", text)
    return len([t for t in text.split() if t not in ("1-0", "0-1", "1/2-1/2", "*")])


def read_transcript(path):
    """[(ms, direction, engine, text)] and XBoard's own lines [(index, text)]."""
    entries, own = [], []
    if not os.path.exists(path):
        return entries, own
    with open(path, encoding="latin-1") as f:
        for index, raw in enumerate(f):
            line = raw.rstrip("\n")
            m = TRANSCRIPT_LINE.match(line)
            if m:
                text = m.group(4)
                if m.group(2) == ">" and m.group(3) == "first":
                    text = SPLIT_USERMOVE.sub("usermove ", text)
                entries.append((int(m.group(1)), m.group(2), m.group(3), text))
            else:
                own.append((index, line))
    return entries, own


def excerpt(entries, index, before=6, after=2):
    lo, hi = max(0, index - before), min(len(entries), index + after + 1)
    return "\n".join(f"    {t} {d}{e} : {x}" for t, d, e, x in entries[lo:hi])


def is_torn(text):
    """A line of Corvane's that holds a piece of another: two writers interleaved."""
    if re.match(r"\s{2,}\D", text):  # the "  " that starts a PV, without its numbers
        return True
    line = text.strip()
    if line.startswith("move ") and not re.match(r"move \S+$", line):
        return True
    if any(line.find(marker) > 0 for marker in LINE_STARTS):
        return True
    return bool(PV_FRAGMENT.match(line)) and not THINKING_LINE.match(line)


def check_engine_output(name, entries, failures):
    """Protocol checks common to games and analysis: error lines, torn lines
    and unanswered pings."""
    pending = {}
    torn = []
    for i, (ms, d, e, text) in enumerate(entries):
        if e != "first":
            continue
        if d == ">":
            m = re.match(r"ping (\d+)$", text)
            if m:
                pending[m.group(1)] = (i, ms)
        else:
            if SANITIZER_REPORT.search(text):
                failures.add(name, "a sanitizer report from Corvane:\n" + excerpt(entries, i))
            elif "Error" in text or "tellusererror" in text:
                failures.add(name, "Corvane answered with an error line:\n" + excerpt(entries, i))
            elif "Illegal move" in text:
                failures.add(name, "Corvane rejected a move XBoard sent:\n" + excerpt(entries, i))
            elif is_torn(text):
                torn.append(excerpt(entries, i, 2, 1))
            m = re.match(r"pong (\d+)$", text)
            if m:
                pending.pop(m.group(1), None)
    # A torn "move" line would cost the game: XBoard reads an illegal move.
    if torn:
        failures.add(name, f"{len(torn)} torn output lines, for example:\n" + "\n  --\n".join(torn[:3]))
    # A ping sent just before "quit" needs no answer; one that stayed
    # unanswered while the session went on for seconds does.
    last_ms = entries[-1][0] if entries else 0
    for number, (i, ms) in pending.items():
        if last_ms - ms > 3000:
            failures.add(name, f"no answer to ping {number}:\n" + excerpt(entries, i))


def check_moves(name, entries, failures, stats):
    """Every move of Corvane came within the time it had on its clock."""
    time_left = None
    started = None
    hard_limit = None
    for i, (ms, d, e, text) in enumerate(entries):
        if e != "first":
            continue
        if d == ">":
            m = re.match(r"time (-?\d+)$", text)
            if m:
                time_left = int(m.group(1)) * 10
            elif text == "go" or text.startswith("usermove "):
                started = ms
                hard_limit = None
            elif text in ("force", "new") or text.startswith("result"):
                started = None
        else:
            m = re.match(r"hard time limit: (-?\d+)$", text)
            if m and started is not None:
                hard_limit = int(m.group(1))
            if text.startswith("move ") and started is not None:
                elapsed = ms - started
                stats["moves"] += 1
                stats["max_elapsed"] = max(stats["max_elapsed"], elapsed)
                if time_left is not None and time_left > 0:
                    stats["max_share"] = max(stats["max_share"], elapsed / time_left)
                    if elapsed > time_left:
                        failures.add(name, f"a move took {elapsed} ms with {time_left} ms on the clock:\n"
                                     + excerpt(entries, i))
                if hard_limit is not None and elapsed > hard_limit + 300:
                    stats["over_hard"].append((elapsed, hard_limit, text))
                started = None
        if d == "<" and text.startswith("=== ANALYZING"):
            stats["ponder_searches"] += 1
        if d == "<" and "(predicted)" in text:
            stats["ponder_hits"] += 1


def check_xboard_lines(name, texts, failures):
    """XBoard's own lines: an engine that exited, a move it refused from
    Corvane, a sanitizer report, a move out of turn."""
    for text in texts:
        if re.search(r"exited unexpectedly|Illegal move \".*\" from first", text) or SANITIZER_REPORT.search(text):
            failures.add(name, "XBoard reports: " + text.strip())
        # A move when Corvane was not to move: a stale move, from a search the
        # game had left behind. (Game mode 8 is the end of the game: a move that
        # crossed the result on the pipe is no fault of the engine's.)
        m = re.search(r"Ignoring move out of turn by first, gameMode (\d+)", text)
        if m and m.group(1) != "8":
            failures.add(name, "XBoard ignored a move out of turn (a stale move): " + text.strip())


def check_nothing_after_bye(name, log, lines, failures):
    """"quit" stops a search first: nothing of it follows the goodbye."""
    if "bye..." in lines:
        after = lines[lines.index("bye...") + 1:]
        if after:
            failures.add(name, f"{log} goes on after \"bye...\": {after[:6]}")


def check_analysis_ended_by_exit(name, lines, failures):
    """The log of an analysis that XBoard closed with "exit", then "quit" a
    second later. The statistics block closes a search: a block between the
    last thinking line and "bye..." means a search ended, and no "stopping the
    search for shutdown..." means that "exit" ended it, not "quit"."""
    bye = lines.index("bye...") if "bye..." in lines else len(lines)
    last_thinking = max((i for i, line in enumerate(lines[:bye]) if THINKING_LINE.match(line)), default=-1)
    if (not any(line.startswith("nodes  ==>") for line in lines[last_thinking + 1:bye])
            or "stopping the search for shutdown..." in lines):
        failures.add(name, f"the analysis did not stop on \"exit\"; log ends: {lines[-6:]}")


def check_takebacks(name, entries, removes, stale_move, failures):
    """A user's take-backs ("remove"): XBoard sent as many as the user gave,
    Corvane moved again after each, and not with stale_move (the move that
    only the game before the first take-back allows) right after the first."""
    moves = [(i, x[5:]) for i, (_, d, e, x) in enumerate(entries) if d == "<" and e == "first" and x.startswith("move ")]
    remove_at = [i for i, (_, d, e, x) in enumerate(entries) if d == ">" and e == "first" and x == "remove"]
    if len(remove_at) < removes:
        failures.add(name, f"XBoard sent \"remove\" {len(remove_at)} times, not {removes}")
    for at in remove_at:
        after = [m for i, m in moves if i > at]
        if not after:
            failures.add(name, "no move from Corvane after a take-back:\n" + excerpt(entries, at))
        elif at == remove_at[0] and after[0].rstrip("+#") == stale_move:
            failures.add(name, f"Corvane played {after[0]} after the take-back: its game missed it")


def check_uci_session(name, log, failures, stats):
    """polyglot's log of its UCI session with Corvane: after the handshake only
    UCI lines, no "info string" complaint, and exactly one "bestmove" for each
    "go" (the last one may go unanswered when "quit" followed it). Counts the
    ponder searches ("go ... ponder") and hits ("ponderhit") into stats."""
    if not os.path.exists(log):
        failures.add(name, "polyglot wrote no log")
        return
    with open(log, encoding="latin-1") as f:
        session = [m.groups() for m in map(POLYGLOT_LINE.match, f.read().splitlines()) if m]
    started = False
    unanswered = 0
    quit_after_go = False
    for index, (direction, text) in enumerate(session):
        where = "\n".join(f"    {d}: {t}" for d, t in session[max(0, index - 6):index + 2])
        if direction == "Adapter->Engine":
            if text == "go" or text.startswith("go "):
                unanswered += 1
                quit_after_go = False
                if "ponder" in text.split():
                    stats["ponder_searches"] += 1
            elif text == "ponderhit":
                stats["ponder_hits"] += 1
            elif text == "quit":
                quit_after_go = unanswered > 0
            continue
        if text.startswith("id name "):
            started = True
        if not started or text == "EOF":
            continue
        if not UCI_LINE.match(text):
            failures.add(name, "a line from Corvane that is not UCI's:\n" + where)
        elif text.startswith("info string"):
            failures.add(name, "Corvane complained:\n" + where)
        elif text.startswith("bestmove "):
            if unanswered == 0:
                failures.add(name, "a bestmove without a go:\n" + where)
            unanswered = max(0, unanswered - 1)
    if unanswered > (1 if quit_after_go else 0):
        failures.add(name, f"{unanswered} go command(s) without a bestmove")
    if not started:
        failures.add(name, "Corvane never answered \"uci\"")
