#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates the modern evaluation's training data and its weights: self-play
# positions from corvane-datagen, then corvane-tune, which rewrites
# src/eval/modern/modern_weights.h. Run from the top of the source tree.
#
#   tools/make_weights.sh [POSITIONS] [THREADS] [EPOCHS]
#
# Defaults: 240,000 positions, all cores, 300 epochs: the run that made the
# weights in the source. The tuner fits the first nine tenths of the data; the
# last tenth is held out, to see that the loss falls there too (print it with
# corvane-tune --data FILE --start src/eval/modern/modern_weights.h --epochs 0
# --output /dev/null).
# The data go to build/tune/positions.txt (about 80 bytes a position) and stay
# out of the repository. See README ("Tuning the modern evaluation") for times.
set -eu
positions=${1:-240000}
threads=${2:-$(nproc)}
epochs=${3:-300}
train=$((positions * 9 / 10))
data=build/tune/positions.txt

cmake --build build --target corvane-datagen corvane-tune
mkdir -p build/tune
build/tools/corvane-datagen --positions "$positions" --threads "$threads" --nodes 5000 --seed 1 \
    --openings bench/openings.fen --random-plies 4 --output "$data"
build/tools/corvane-tune --data "$data" --limit "$train" --epochs "$epochs" --threads "$threads" --seed 1 \
    --output src/eval/modern/modern_weights.h --quiet
