# SPDX-License-Identifier: GPL-3.0-or-later
"""The XBoard game tests' checks on known good and bad input: each check must
pass what a sound session prints and flag what a faulty one would.

Run: python3 -B -m unittest test_xboard_checks (in tests/xboard; CTest does).
"""

import os
import tempfile
import unittest

import xboard_checks as checks


def corvane_said(*texts, start=1000, step=10):
    """Transcript entries of lines Corvane printed, 10 ms apart."""
    return [(start + step * i, "<", "first", text) for i, text in enumerate(texts)]


class TornLines(unittest.TestCase):
    WHOLE = [
        " 5&    17  15581    155817   Bxa6 bxc3 Bxc3 exd5 Ng4 ",
        " 9.   -15 390798   3907984   Bxa6 exd5 Nxg6 fxg6 ",
        " 2&   +++    344      3440   Nd5 ",
        "move Nf3",
        "move O-O-O",
        "move exd8=Q#",
        "parsed: e2e4 (not predicted)",
        "time left=60000, inc=2",
        "soft time limit: 4400",
        "hard time limit: 8000",
        "pong 3",
        "=== ANALYZING e7e5 ===",
        "tellics whisper book move: e4, freq=30 (75%)",
        "game stage at root = 0",
        "--- (45,111) -> (-55,45)",
        "nodes  ==> interior: 0k; quiescence: 0k; total: 0k; nps: 102k",
        "",
    ]
    TORN = [
        "  Bxa6 bxc3 Bxc3 ",                     # a line without its numbers
        "move Nf3 Nc6",                          # a move line with more after it
        "move Nf3 5&    17",
        "parsed: e2e4 (not predicted)pong 4",    # another line's start inside a line
        " 5&    17  15581  time left=100",
        " 7.    28  14767    147673   Nc3 === ANALYZING e7e5 ===",
        "hard time limit: 8000soft time limit: 4400",
        "Nf3",                                   # pieces of a line of moves
        "e4 e5 Nf3",
        "O-O-O+ Kb8",
        "e2e4 (predicted)",                      # the end of a "parsed:" line
    ]

    def test_whole_lines_pass(self):
        for line in self.WHOLE:
            with self.subTest(line=line):
                self.assertFalse(checks.is_torn(line))

    def test_torn_lines_are_found(self):
        for line in self.TORN:
            with self.subTest(line=line):
                self.assertTrue(checks.is_torn(line))


class EngineOutput(unittest.TestCase):
    def failures_for(self, entries):
        failures = checks.Failures()
        checks.check_engine_output("test", entries, failures)
        return failures.items

    def test_a_sound_session_passes(self):
        entries = [(0, ">", "first", "ping 1")] + corvane_said(
            "pong 1", "parsed: e2e4 (not predicted)", " 1&    31      0        22   Nf3 ", "move Nf3")
        entries += [(5000, ">", "second", "ping 9")]  # the opponent's pings are not Corvane's
        self.assertEqual(self.failures_for(entries), [])

    def test_faults_are_reported(self):
        cases = {
            "error line": (corvane_said("Error (unknown command): foo"), "error line"),
            "refused move": (corvane_said("Illegal move: e2e5"), "rejected a move"),
            "sanitizer": (corvane_said("==1==ERROR: AddressSanitizer: heap-buffer-overflow"), "sanitizer"),
            "torn line": (corvane_said("move Nf3 Nc6"), "torn"),
            "unanswered ping": ([(0, ">", "first", "ping 4")] + corvane_said("move e4", start=5000),
                                "no answer to ping 4"),
        }
        for name, (entries, expected) in cases.items():
            with self.subTest(name):
                found = self.failures_for(entries)
                self.assertEqual(len(found), 1, found)
                self.assertIn(expected, found[0])

    def test_a_ping_just_before_the_end_needs_no_answer(self):
        entries = [(0, ">", "first", "ping 4")] + corvane_said("move e4", start=2000)
        self.assertEqual(self.failures_for(entries), [])


class MoveTimes(unittest.TestCase):
    def run_checks(self, entries):
        failures = checks.Failures()
        stats = {"moves": 0, "max_elapsed": 0, "max_share": 0.0, "over_hard": [], "ponder_searches": 0,
                 "ponder_hits": 0}
        checks.check_moves("test", entries, failures, stats)
        return failures.items, stats

    def session(self, move_at_ms, time_left_cs=100, hard=None):
        entries = [(0, ">", "first", f"time {time_left_cs}"), (10, ">", "first", "usermove e2e4")]
        if hard is not None:
            entries.append((20, "<", "first", f"hard time limit: {hard}"))
        entries.append((10 + move_at_ms, "<", "first", "move e5"))
        return entries

    def test_a_move_within_the_clock_passes(self):
        failures, stats = self.run_checks(self.session(900))
        self.assertEqual(failures, [])
        self.assertEqual(stats["moves"], 1)
        self.assertEqual(stats["max_elapsed"], 900)

    def test_a_move_past_the_clock_fails(self):
        failures, _ = self.run_checks(self.session(1001))
        self.assertEqual(len(failures), 1)
        self.assertIn("took 1001 ms with 1000 ms on the clock", failures[0])

    def test_a_move_well_past_the_hard_limit_is_noted(self):
        _, stats = self.run_checks(self.session(900, hard=500))
        self.assertEqual(len(stats["over_hard"]), 1)
        _, stats = self.run_checks(self.session(700, hard=500))
        self.assertEqual(stats["over_hard"], [])

    def test_force_mode_moves_are_not_timed(self):
        entries = [(0, ">", "first", "time 100"), (10, ">", "first", "usermove e2e4"), (20, ">", "first", "force"),
                   (5000, "<", "first", "move e5")]
        failures, stats = self.run_checks(entries)
        self.assertEqual(failures, [])
        self.assertEqual(stats["moves"], 0)

    def test_ponder_searches_and_hits_are_counted(self):
        entries = corvane_said("=== ANALYZING e7e5 ===", "parsed: e7e5 (predicted)", "=== ANALYZING d7d5 ===")
        _, stats = self.run_checks(entries)
        self.assertEqual(stats["ponder_searches"], 2)
        self.assertEqual(stats["ponder_hits"], 1)


class GameEnds(unittest.TestCase):
    def test_normal_and_abnormal_ends(self):
        cases = {
            "1. f3 e5 2. g4 Qh4# {Black mates} 0-1": True,
            "1. e4 {book} e5 {Xboard adjudication: 3-fold repetition} 1/2-1/2": True,
            "{Corvane: stalemate} 1/2-1/2": True,
            "{Fairy-Max wins on time} 1-0": False,
            "{Corvane forfeits: illegal move} 0-1": False,
            "{xboard exit} *": False,
            "1. e4 e5 1-0": False,  # no reason at all
        }
        for movetext, normal in cases.items():
            with self.subTest(movetext):
                reason = checks.termination(movetext)
                self.assertEqual(bool(checks.NORMAL_END.search(reason)) and not checks.ABNORMAL_END.search(reason),
                                 normal, reason)

    def test_plies_are_counted_without_numbers_comments_and_result(self):
        self.assertEqual(checks.count_plies("1. e4 {book} e5 2. Nf3 Nc6 3... a6 1/2-1/2"), 5)


class XBoardLines(unittest.TestCase):
    def failures_for(self, texts):
        failures = checks.Failures()
        checks.check_xboard_lines("test", texts, failures)
        return failures.items

    def test_a_sound_session_passes(self):
        texts = ["recognized 'normal' (-1) as variant normal",
                 "Ignoring move out of turn by first, gameMode 8",  # crossed the result on the pipe
                 'Illegal move "Kd1" from second']                  # the opponent's fault, not Corvane's
        self.assertEqual(self.failures_for(texts), [])

    def test_faults_are_reported(self):
        cases = {
            "engine gone": ("first chess program (Corvane) exited unexpectedly", "XBoard reports"),
            "illegal move": ('Illegal move "Kd1" from first', "XBoard reports"),
            "sanitizer": ("==7==ERROR: AddressSanitizer: stack-use-after-scope", "XBoard reports"),
            "stale move": ("Ignoring move out of turn by first, gameMode 2", "stale move"),
        }
        for name, (text, expected) in cases.items():
            with self.subTest(name):
                found = self.failures_for(["recognized 'normal' (-1) as variant normal", text])
                self.assertEqual(len(found), 1, found)
                self.assertIn(expected, found[0])


class LogEnds(unittest.TestCase):
    ANALYSIS = [" 3.    41    120      1201   Nxh5 Qxh5 ", " 4.    38    240      2402   Nxh5 Qxh5 d6 ",
                "nodes  ==> interior: 1k; quiescence: 1k; total: 2k; nps: 10k"]

    def failures_for(self, check, lines):
        failures = checks.Failures()
        if check == "bye":
            checks.check_nothing_after_bye("test", "logfile.00", lines, failures)
        else:
            checks.check_analysis_ended_by_exit("test", lines, failures)
        return failures.items

    def test_sound_logs_pass(self):
        self.assertEqual(self.failures_for("bye", ["move Nf3", "bye..."]), [])
        self.assertEqual(self.failures_for("analysis", self.ANALYSIS + ["bye..."]), [])

    def test_faults_are_reported(self):
        cases = {
            "a move after the goodbye": ("bye", ["bye...", "move Nf3"], "goes on after"),
            "statistics after the goodbye": ("bye", ["bye...", "nodes  ==> interior: 1k"], "goes on after"),
            "analysis still running at quit": ("analysis", self.ANALYSIS[:2] + ["bye..."], "did not stop"),
            "analysis stopped by quit": ("analysis", ["stopping the search for shutdown..."] + self.ANALYSIS
                                         + ["bye..."], "did not stop"),
        }
        for name, (check, lines, expected) in cases.items():
            with self.subTest(name):
                found = self.failures_for(check, lines)
                self.assertEqual(len(found), 1, found)
                self.assertIn(expected, found[0])


class Takebacks(unittest.TestCase):
    def failures_for(self, steps, removes=2):
        """steps: "remove" (XBoard sends it) or a move Corvane plays."""
        entries = [(100 * i, ">", "first", s) if s == "remove" else (100 * i, "<", "first", "move " + s)
                   for i, s in enumerate(steps)]
        failures = checks.Failures()
        checks.check_takebacks("test", entries, removes, "Kd1", failures)
        return failures.items

    def test_a_sound_game_passes(self):
        self.assertEqual(self.failures_for(["Bb8+", "remove", "Kf1", "Bb8+", "remove", "Re8"]), [])
        # The stale move is only wrong right after the first take-back.
        self.assertEqual(self.failures_for(["Bb8+", "remove", "Re8", "Bb8+", "remove", "Kd1"]), [])

    def test_faults_are_reported(self):
        cases = {
            "the move the take-back removed": (["Bb8+", "remove", "Kd1+", "remove", "Re8"], "missed it"),
            "no move after a take-back": (["Bb8+", "remove", "Kf1", "remove"], "no move from Corvane"),
            "a take-back not sent": (["Bb8+", "remove", "Kf1"], "1 times, not 2"),
        }
        for name, (steps, expected) in cases.items():
            with self.subTest(name):
                found = self.failures_for(steps)
                self.assertEqual(len(found), 1, found)
                self.assertIn(expected, found[0])


class Files(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="corvane-xboard-checks-")

    def tearDown(self):
        for name in os.listdir(self.dir):
            os.remove(os.path.join(self.dir, name))
        os.rmdir(self.dir)

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_transcript_lines_and_the_split_usermove(self):
        path = self.write("xboard.debug", "recognized 'normal' (-1) as variant normal\n"
                                          "1426 >first : usermove 1426 >first : c7c5\n"
                                          "1500 <first : move Nf3\n"
                                          "1510 >second: go\n")
        entries, own = checks.read_transcript(path)
        self.assertEqual(entries, [(1426, ">", "first", "usermove c7c5"), (1500, "<", "first", "move Nf3"),
                                   (1510, ">", "second", "go")])
        self.assertEqual(own, [(0, "recognized 'normal' (-1) as variant normal")])

    def test_only_complete_games_are_read(self):
        path = self.write("games.pgn", '[Event "a"]\n[White "Corvane"]\n\n1. e4 e5 {Black resigns} 1-0\n\n'
                                       '[Event "b"]\n[White "Fairy-Max"]\n\n1. d4 d5 2. c4\n')
        games = checks.read_pgn_games(path)
        self.assertEqual(len(games), 1)
        self.assertEqual(games[0][0]["White"], "Corvane")
        self.assertEqual(checks.read_pgn_games(os.path.join(self.dir, "missing.pgn")), [])


if __name__ == "__main__":
    unittest.main()
