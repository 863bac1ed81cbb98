// The opening book "book.dat".
#pragma once

// Opens "book.dat" for reading and updating as book_file; without it the engine
// says so and plays without a book.
void open_book_file();
