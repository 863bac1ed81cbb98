#include "app/startup.h"

int main(int argc, char** argv) { return corvane_main(argc, argv); }
