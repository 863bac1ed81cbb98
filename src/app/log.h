// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's one output routine and its numbered log file.
//
// EngineLog(level, text) writes text unchanged (it is not a format). Level 0
// reaches standard output and the log always; level 1 reaches the log always
// and standard output only until the interface has sent "xboard" or "ics";
// LOG_ONLY reaches the log only (thinking lines after "nopost"). Both streams
// are flushed at every call. Called from every thread without a lock: a single
// call reaches each stream whole, but messages made of several calls may
// interleave with another thread's.
//
// In UCI mode (after "uci") standard output carries UCI lines only: LOG_UCI
// lines go to standard output and the log, a LOG_NOTICE text goes out as "info
// string" lines, and every other level reaches the log only. Outside UCI mode
// LOG_NOTICE is level 0 and LOG_UCI is not used.
#pragma once

#include <cstdio>

// The open log file ("logfile.%02d" in the working directory); null until
// open_log_file succeeds and after cleanup closes it.
extern FILE* log_file;

// Takes the first free number 00-99 (logfile.00 again when all exist) and creates
// or truncates the file. On failure prints "*** couldn't open log_file: NAME" and
// ends the process with exit status 1.
void open_log_file();

constexpr int LOG_ONLY = 2;
constexpr int LOG_NOTICE = 3;  // a message the user should see, whatever the interface
constexpr int LOG_UCI = 4;     // a line of the UCI protocol

void EngineLog(int level, const char* text);

// While set, EngineLog writes to the log only (the bench command's searches).
extern bool engine_log_quiet;

// Formats into a bounded buffer, then EngineLog(level, result).
void EngineLogf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Standard output only, flushed: for the outputs that bypass the log.
void print_stdout(const char* text);
void print_stdoutf(const char* format, ...) __attribute__((format(printf, 1, 2)));
