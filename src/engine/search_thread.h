// The search thread: one search cycle per post of go_signal.
#pragma once

// Creates the search thread (detached; it runs until the process ends).
void start_search_thread();

void search_thread_main();
