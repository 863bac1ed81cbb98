#include "book/book_builder.h"

#include "app/log.h"

void build_book(const char*) { EngineLog(1, "couldn't open PGN file.\n"); }
