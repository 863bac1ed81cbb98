#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What one technique of the modern search gains (the names are those of
# src/search/modern/modern_techniques.h; several joined by commas count as
# one). For a technique in use, the engine is built without it and the normal
# build plays it; for one built but not in use (its name preceded by +), the
# engine is built with it and plays the normal build. Either way the engine
# with the technique is the first of bench/match.py (balanced openings, both
# colours), so a score above 50% says the technique gains.
#
# Both engines are built alike in build-ablation/ (without link-time
# optimisation, so that a new variant recompiles only the modern search's
# files and links quickly): build-ablation/corvane-normal and
# build-ablation/corvane-<without|with>-<TECHNIQUES>. The match's output is
# printed and kept in build-ablation/<without|with>-<TECHNIQUES>-<CONTROL>.log.
#
# Usage: bench/ablation.sh [+]TECHNIQUE[,TECHNIQUE...] [GAMES] [CONTROL]
#   e.g. bench/ablation.sh NULL_MOVE 200 2+0.02
#        bench/ablation.sh +SINGULAR_EXTENSION 200 5+0.05
# With ABLATION_KEEP_NORMAL=1 an existing build-ablation/corvane-normal is
# reused (for a series of measurements against the same normal build).
set -eu
techniques=$1
games=${2:-200}
control=${3:-2+0.02}
here=$(cd "${0%/*}" && pwd)
root=$here/..
dir=$root/build-ablation
build_variant() {  # $1: techniques left out, $2: techniques added, $3: the binary's name
    cmake -S "$root" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_LTO=OFF \
        -DCORVANE_MODERN_WITHOUT="$1" -DCORVANE_MODERN_WITH="$2" >/dev/null
    cmake --build "$dir/build" --target corvane -j 2 >/dev/null
    cp "$dir/build/corvane" "$dir/$3"
}
mkdir -p "$dir"
[ "${ABLATION_KEEP_NORMAL:-0}" = 1 ] && [ -x "$dir/corvane-normal" ] || build_variant "" "" corvane-normal
if [ "${techniques#+}" != "$techniques" ]; then
    techniques=${techniques#+}
    name=with-${techniques//,/+}
    build_variant "" "$techniques" "corvane-$name"
    first=$dir/corvane-$name second=$dir/corvane-normal
else
    name=without-${techniques//,/+}
    build_variant "$techniques" "" "corvane-$name"
    first=$dir/corvane-normal second=$dir/corvane-$name
fi
python3 "$here/match.py" --engine1 "$first style=modern hash=16" --engine2 "$second style=modern hash=16" \
    --games "$games" --tc "$control" --concurrency 2 | tee "$dir/$name-$control.log" | tail -3
