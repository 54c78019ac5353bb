/*
 * Passes the command line and the standard streams to RunDemoMap, whose result becomes the exit
 * code.
 */
#include <cstdio>

#include "tools/demo_map/demo_map_tool.h"

int main(int argc, char** argv) { return RunDemoMap(argc, argv, stdout, stderr); }
