// input-check: opens a window, reads the key bindings and sets up the first
// game controller as the game does, then prints the input codes that are set
// in each frame whenever they change: the actions and buttons by name, the
// pointer, the joystick's axes, the key value and the wheel. A function, so
// that tests run it without a process of its own.
#pragma once

#include <cstdio>

// 0 on success, 1 on a failure (with a message on err).
int RunInputCheck(int argc, const char* const* argv, FILE* out, FILE* err);
