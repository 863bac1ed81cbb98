#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays Corvane in XBoard under Xvfb (see xboard_games.py). Exits 77, which
# CTest reports as skipped, when a needed program is not installed.
# Usage: run_games.sh CORVANE_BINARY [xboard_games.py options]
here=${0%/*}
PATH="$PATH:/usr/games"
for tool in python3 xboard Xvfb; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
exec python3 -B "$here/xboard_games.py" "$@"
