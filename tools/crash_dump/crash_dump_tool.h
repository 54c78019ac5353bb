// The crash-dump printer: every field of a dump, and each frame as module and
// offset with, where the module's file on disk is the build the dump
// recorded, its function and source line. A function so that tests can run
// it without a process of its own.
#pragma once

#include <cstdio>

// Runs the tool: 0 on success, 1 on any failure (with a message on err).
int RunCrashDumpTool(int argc, const char* const* argv, FILE* out, FILE* err);
