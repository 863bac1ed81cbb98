#include "app/log.h"

#include <cstdarg>
#include <cstdlib>

#include "engine/game_state.h"

FILE* log_file = nullptr;
bool engine_log_quiet = false;

void open_log_file() {
    char name[32];
    int chosen = 0;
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

void EngineLog(int level, const char* text) {
    if (!engine_log_quiet && (level == 0 || (level == 1 && game.xboard_mode.load() == 0))) {
        std::fputs(text, stdout);
        std::fflush(stdout);
    }
    if (log_file != nullptr) {
        std::fputs(text, log_file);
        std::fflush(log_file);
    }
}

void EngineLogf(int level, const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    EngineLog(level, text);
}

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
