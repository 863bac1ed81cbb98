#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An EPD test suite solved by both styles at the same time per position: the
# count of right answers of each, and the positions only one of them solved.
# The suite file is not part of the repository (for WAC, any copy of the 300
# "Win at Chess" positions with bm and id fields will do).
#
# Usage: bench/suite_styles.sh SUITE.epd [SECONDS] [CORVANE]
# Timing depends on the machine's load: run it on a quiet machine.
set -eu
suite=$1
seconds=${2:-1}
here=$(cd "${0%/*}" && pwd)
engine=${3:-$here/../build/corvane}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for style in classic modern; do
    # Each position's verdict is a line "right! (R/M)" or "wrong. (R/M)":
    # R right so far, M the position's number in the suite.
    (cd "$work" && "$engine" style=$style time=$seconds ts="$suite" >"$work/$style.log" 2>&1)
    sed -nE 's/^(right)! \([0-9]+\/([0-9]+)\)$/\2 \1/p; s/^(wrong)\. \([0-9]+\/([0-9]+)\)$/\2 \1/p' \
        "$work/$style.log" | sort -n >"$work/$style.verdicts"
    echo "$style: $(grep -c ' right$' "$work/$style.verdicts") right of $(wc -l <"$work/$style.verdicts")"
done
awk 'FNR == NR { classic[$1] = $2; next }
     classic[$1] == "right" && $2 == "wrong" { only_classic = only_classic " " $1 }
     classic[$1] == "wrong" && $2 == "right" { only_modern = only_modern " " $1 }
     END { print "solved by classic only (position numbers):" only_classic
           print "solved by modern only (position numbers):" only_modern }' \
    "$work/classic.verdicts" "$work/modern.verdicts"
