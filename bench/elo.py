# SPDX-License-Identifier: GPL-3.0-or-later
"""The Elo difference of a match score and its 95% error margin (bench/match.py,
bench/threads_match.py)."""

import math


def elo(score):
    return -400.0 * math.log10(1.0 / score - 1.0) + 0.0  # + 0.0: no "-0"


def elo_report(wins, draws, losses):
    """The score, the Elo difference and its 95% margin, as text."""
    games = wins + draws + losses
    if games == 0:
        return "no game finished"
    points = wins + draws / 2
    score = points / games
    text = f"score {points:g}/{games} ({score:.1%}): +{wins} ={draws} -{losses}"
    if score in (0.0, 1.0):
        return text + "; Elo difference unbounded (one side scored every point)"
    # The spread of one game's result around the mean, then of the mean.
    variance = (wins * (1 - score) ** 2 + draws * (0.5 - score) ** 2 + losses * score ** 2) / games
    margin = 1.96 * math.sqrt(variance / games)
    low, high = max(score - margin, 1e-6), min(score + margin, 1 - 1e-6)
    return text + f"; Elo {elo(score):+.0f} +/- {(elo(high) - elo(low)) / 2:.0f} (95%)"
