// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up and checks of the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "board/position.h"

// Builds the engine's tables once, sets game_position to the starting position
// and moves the process into a private scratch directory ($TMPDIR, else a memory
// file system when there is one), so that the log, books and suites it writes
// stay out of the way. The directory is removed when the run ends normally and
// kept after a crash or a failed check (which names it). With quiet_stdout the
// engine's standard output is dropped.
void fuzz_init(bool quiet_stdout);

// The scratch directory fuzz_init chose.
const std::string& fuzz_dir();

// Ends the run with a message when a check fails: libFuzzer keeps the input.
void fuzz_check(bool ok, const char* what);

// Every field of two positions equal (the history pointer included).
bool same_position(const Position& a, const Position& b);

// The name of the first field in which two positions differ; null when none.
const char* position_difference(const Position& a, const Position& b);

// fuzz_check(same_position(a, b), what), naming the field that differs.
void fuzz_check_same(const Position& a, const Position& b, const char* what);

// The fuzz input as text: cut at the first zero byte, at most max_length
// characters.
std::string fuzz_text(const uint8_t* data, size_t size, size_t max_length);

// Deep checks of a position that the engine accepted: it is consistent, its
// legal moves fit a move list, each is valid, its text parses back to it, and
// making and taking it back restores the position exactly; the evaluation and
// the exchange evaluation run on it. The position is the same again on return.
void check_accepted_position(Position& position);
