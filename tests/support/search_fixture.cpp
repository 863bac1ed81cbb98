// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/search_fixture.h"

#include "moves/notation.h"

void SearchFixture::play(const std::vector<std::string>& moves) {
    for (const std::string& text : moves) {
        // Each move is parsed against the position after the earlier ones. ASSERT_NE leaves play
        // on the first unreadable move, with the moves before it already made.
        const Move move = parse_move(text.c_str(), position_).move;
        ASSERT_NE(move, 0u) << text;
        make_move(position_, move);
    }
}
