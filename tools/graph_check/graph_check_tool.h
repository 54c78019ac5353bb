// graph-check: opens the renderer as the start-up does, from a settings
// file, lists the adapters and display modes, draws one frame of primitives
// and debug text at a chosen detail level and writes a BMP screenshot. A
// function, so that tests run it without a process of its own.
#pragma once

#include <cstdio>

// 0 on success, 1 on any failure (with a message on err).
int RunGraphCheck(int argc, const char* const* argv, FILE* out, FILE* err);
