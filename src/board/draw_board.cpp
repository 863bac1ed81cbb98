// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/draw_board.h"

#include "app/log.h"

// Row 0 is rank 8: square s sits at row s / 8 and file s % 8, so the diagram prints from Black's
// back rank down to White's.
void draw_board(const Position& p) {
    // The table is indexed by code + 6, so -6 gives 'k', 0 gives '-' and 6 gives 'K'.
    static constexpr char letters[] = "kqrnbp-PBNRQK";  // by code + 6
    EngineLog(0, "\n");
    for (int row = 0; row < 8; ++row) {
        char line[17];
        for (int file = 0; file < 8; ++file) {
            // Each square takes two characters, a letter and a blank, so eight squares fill
            // line[0..15] and line[16] ends the string.
            line[2 * file] = letters[p.board[row * 8 + file] + 6];
            line[2 * file + 1] = ' ';
        }
        line[16] = '\0';
        EngineLog(0, line);
        if (row == 2) EngineLog(0, p.side_to_move == WHITE ? "     white to move" : "     black to move");
        if (row == 3) {
            // The square is written as a file letter and a rank digit. For example, square 20
            // gives 'a' + 4 = 'e' and '8' - 2 = '6', which is e6.
            if (p.ep_square == NO_SQUARE)
                EngineLog(0, "     no ep");
            else
                EngineLogf(0, "     ep=%c%c", 'a' + p.ep_square % 8, '8' - p.ep_square / 8);
        }
        if (row == 4) {
            if (p.castling == 0) {
                EngineLog(0, "     no castling rights");
            } else {
                // The letters follow the label in KQkq order on the same line; the newline comes
                // only at the end of the row.
                EngineLog(0, "     castling=");
                if (p.castling & WHITE_SHORT) EngineLog(0, "K");
                if (p.castling & WHITE_LONG) EngineLog(0, "Q");
                if (p.castling & BLACK_SHORT) EngineLog(0, "k");
                if (p.castling & BLACK_LONG) EngineLog(0, "q");
            }
        }
        EngineLog(0, "\n");
    }
    EngineLog(0, "\n");
}
