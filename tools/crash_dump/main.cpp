/*
 * Passes the command line and the standard streams to RunCrashDumpTool, whose result becomes the
 * exit code.
 */
#include <cstdio>

#include "tools/crash_dump/crash_dump_tool.h"

int main(int argc, char** argv) { return RunCrashDumpTool(argc, argv, stdout, stderr); }
