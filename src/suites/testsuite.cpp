#include "suites/testsuite.h"

#include "app/log.h"

void run_test_suite(const char*) { EngineLog(1, "couldn't open test suite file.\n"); }

int GetMoves(const char*, Move*) { return 0; }
