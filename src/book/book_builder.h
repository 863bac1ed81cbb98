// Building "book.dat" from a PGN game collection.
#pragma once

// Reads the games of the PGN file, records the key of every position within the
// first 30 plies of each game, counts the repeats and writes "book.dat" in the
// working directory, replacing the old book only once the new one is complete.
// Reports progress and a summary on standard output.
void build_book(const char* path);
