// The command-line lister of the sprite types an "objects.res" and its load
// list give, as a function so that tests can run it without a process.
#pragma once

#include <cstdio>

// Runs the tool: 0 when the resource file was read, 1 on a usage error or a
// file that cannot be opened (with a message on err). The loader's log lines
// go to err.
int RunObjectsList(int argc, const char* const* argv, FILE* out, FILE* err);
