// SPDX-License-Identifier: GPL-3.0-or-later
// The command input: whitespace-separated tokens and decimal integers read from
// one stream (standard input in play), shared by the command loop and the
// command handlers, which read their own arguments from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t TOKEN_SIZE = 256;  // a token holds at most 255 characters

// Reads from this stream; tests and fuzzers point it elsewhere.
void set_command_input(FILE* stream);

// Reads the next whitespace-delimited token into buffer (size TOKEN_SIZE).
// A longer token is cut to 255 characters and the rest of it is consumed.
// Returns false at the end of the input when no token was read.
bool read_token(char* buffer);

// Scans a decimal integer the way "%d" does: skips white space, takes an
// optional sign and the digits up to the first other character. When no digit
// follows, nothing is consumed and false is returned (the caller keeps its
// value). Values beyond the 32-bit range are clamped to it.
bool read_integer(int32_t& value);

// Reads the rest of the current line (what follows the token just read) into
// buffer (size TOKEN_SIZE), without its leading and trailing blanks and without
// the line end, which is consumed. A longer rest is cut to 255 characters and
// the rest of it consumed. For the commands whose arguments are their line
// ("level", "setboard", "name"): a missing argument then never swallows the
// next command. Returns false at the end of the input when nothing was read.
bool read_rest_of_line(char* buffer);

// The same into a buffer of the given size (at least 1): a longer rest is cut
// to size - 1 characters and the rest of it consumed.
bool read_rest_of_line(char* buffer, size_t size);

// Reads the next token of the current line (a token as read_token makes it).
// Returns false, with the line end consumed, when the line holds no more tokens
// (or the input has ended). For line-based commands whose lines may be long
// (a UCI "position" with a game of moves): they read one token at a time.
bool read_line_token(char* buffer);
