#include "book/book.h"

#include <cstdio>

#include "app/log.h"
#include "engine/game_state.h"

void open_book_file() {
    game.book_file = std::fopen("book.dat", "r+b");
    if (game.book_file == nullptr) EngineLogf(0, "opening book %s NOT found.\n", "book.dat");
}
