// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "board/draw_board.h"

namespace {

// Parses the FEN into a fresh Position and returns what draw_board prints. A refused FEN is only
// recorded as a failure; the drawing still runs on that position.
std::string drawn(const char* fen) {
    Position p;
    EXPECT_NE(settspos(p, fen), nullptr);
    testing::internal::CaptureStdout();
    draw_board(p);
    return testing::internal::GetCapturedStdout();
}

TEST(DrawBoard, StartingPosition) {
    // Ranks run from 8 down to 1, with each square followed by a space and empty squares shown as
    // '-'. The side to move, the en-passant state and the castling rights sit to the right of the
    // third, fourth and fifth lines.
    EXPECT_EQ(drawn(START_FEN),
              "\n"
              "r n b q k b n r \n"
              "p p p p p p p p \n"
              "- - - - - - - -      white to move\n"
              "- - - - - - - -      no ep\n"
              "- - - - - - - -      castling=KQkq\n"
              "- - - - - - - - \n"
              "P P P P P P P P \n"
              "R N B Q K B N R \n"
              "\n");
}

TEST(DrawBoard, AnnotationsFollowTheState) {
    const std::string board = drawn("r3k3/8/8/8/4P3/8/8/4K2R b Kq e3 0 1");
    EXPECT_NE(board.find("     black to move\n"), std::string::npos);
    EXPECT_NE(board.find("     ep=e3\n"), std::string::npos);
    EXPECT_NE(board.find("     castling=Kq\n"), std::string::npos);
    EXPECT_NE(drawn("4k3/8/8/8/8/8/8/4K3 w - - 0 1").find("     no castling rights\n"), std::string::npos);
}

}  // namespace
