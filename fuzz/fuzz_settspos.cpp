// SPDX-License-Identifier: GPL-3.0-or-later
// settspos on arbitrary text: a refused text leaves the position exactly as it
// was; an accepted one gives a consistent position whose moves all behave, and
// the rest it returns lies inside the text.
#include <cstring>

#include "board/position.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_init(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz_text(data, size, 4096);
    Position position;
    settspos(position, START_FEN);
    const Position before = position;
    const char* rest = settspos(position, text.c_str());
    if (rest == nullptr) {
        fuzz_check_same(position, before, "a refused FEN leaves the position as it was");
        return 0;
    }
    fuzz_check(rest >= text.c_str() && rest <= text.c_str() + text.size(), "the rest lies inside the text");
    fuzz_check(position.ply_count == 0 && position.fifty_count == 0, "a set-up position starts a new history");
    check_accepted_position(position);
    return 0;
}
