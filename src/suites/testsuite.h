// The test-suite runner: searches every position of an EPD-like file for a fixed
// time and counts the engine's move right when it is one of the listed best moves.
#pragma once

#include "moves/move.h"

void run_test_suite(const char* path);

// Reads the best-move operation from the text after the four FEN fields into
// list (room for five moves); returns the number it reports.
int GetMoves(const char* text, Move* list);
