#include "engine/protocol.h"

#include <cstring>

#include "app/startup.h"
#include "engine/game_state.h"
#include "engine/timeman.h"

int handle_protocol_command(const char* token) {
    game.last_command_time = read_clock();
    if (std::strcmp(token, "quit") == 0) quit_engine();
    return 0;
}
