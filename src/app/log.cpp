// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/log.h"

#include <cstdarg>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/game_state.h"

FILE* log_file = nullptr;
bool engine_log_quiet = false;

void open_log_file() {
    char name[32];
    int chosen = 0;
    // Each name is tested by opening it for reading, so a file that exists but cannot be read
    // counts as free.
    for (int n = 0; n < 100; ++n) {
        std::snprintf(name, sizeof name, "logfile.%02d", n);
        FILE* existing = std::fopen(name, "r");
        if (existing == nullptr) {
            chosen = n;
            break;
        }
        std::fclose(existing);
    }
    std::snprintf(name, sizeof name, "logfile.%02d", chosen);
    log_file = std::fopen(name, "w");
    if (log_file == nullptr) {
        std::printf("*** couldn't open log_file: %s\n", name);
        std::fflush(stdout);
        std::exit(1);
    }
}

namespace {

// The log is written even while engine_log_quiet silences stdout, and each stream is flushed right
// after its write.
void write_both(const char* text, bool to_stdout) {
    if (to_stdout && !engine_log_quiet) {
        std::fputs(text, stdout);
        std::fflush(stdout);
    }
    if (log_file != nullptr) {
        std::fputs(text, log_file);
        std::fflush(log_file);
    }
}

// A notice in UCI mode: each line of the text as an "info string" line, in
// one write (a line too long for the buffer is cut).
void write_uci_notice(const char* text) {
    char line[1024];
    const char* start = text;
    while (*start != '\0') {
        const char* end = std::strchr(start, '\n');
        const size_t length = end ? static_cast<size_t>(end - start) : std::strlen(start);
        // Empty lines, such as the middle of "a\n\nb", produce no output.
        if (length > 0) {
            // Each line is cut to 1000 characters so that "info string ", the text and the newline
            // fit in the 1024-byte buffer.
            std::snprintf(line, sizeof line, "info string %.*s\n", static_cast<int>(std::min<size_t>(length, 1000)),
                          start);
            write_both(line, true);
        }
        if (end == nullptr) break;
        start = end + 1;
    }
}

}  // namespace

void EngineLog(int level, const char* text) {
    if (game.uci_mode.load()) {
        if (level == LOG_NOTICE)
            write_uci_notice(text);
        else
            write_both(text, level == LOG_UCI);
        return;
    }
    if (level == LOG_NOTICE) level = 0;
    write_both(text, level == 0 || (level == 1 && game.xboard_mode.load() == 0));
}

void EngineLogf(int level, const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // Text longer than 1023 characters is truncated before it is logged.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    EngineLog(level, text);
}

// Writes directly and ignores both engine_log_quiet and the log file.
void print_stdout(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void print_stdoutf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::fflush(stdout);
}
