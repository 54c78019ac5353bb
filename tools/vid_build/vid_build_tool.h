// The command line of vid-build, as a function so that tests can run it
// without a process of its own.
#pragma once

#include <cstdio>

// Runs the tool: 0 on success, 1 on any failure (with a message on err).
int RunVidBuild(int argc, const char* const* argv, FILE* out, FILE* err);
