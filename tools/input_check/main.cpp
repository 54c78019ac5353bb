/*
 * Hands the arguments and the standard streams to RunInputCheck and exits with its status.
 */
#include <cstdio>

#include "tools/input_check/input_check_tool.h"

int main(int argc, char** argv) { return RunInputCheck(argc, argv, stdout, stderr); }
