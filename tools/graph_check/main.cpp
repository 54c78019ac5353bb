/*
 * Hands the process's arguments and standard streams to RunGraphCheck, whose result becomes the
 * exit code.
 */
#include <cstdio>

#include "tools/graph_check/graph_check_tool.h"

int main(int argc, char** argv) { return RunGraphCheck(argc, argv, stdout, stderr); }
