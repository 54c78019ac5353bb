/*
 * Passes the command line and the standard streams to MapDumpMain and exits with its status.
 */
#include <cstdio>

#include "tools/map_dump/map_dump_tool.h"

int main(int argc, char** argv) { return MapDumpMain(argc, argv, stdout, stderr); }
