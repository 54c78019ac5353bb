// The program's entry: the editor object made, run frame by frame while its
// start-up completed, and deleted.
#pragma once

#include "engine/foundation/edition.h"
#include "platform/base/wintypes.h"

// Runs the editor with the whole command line as one text; always 0.
int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int showCommand);

// What both programs' main() do: fix the edition, start the window layer
// (the backend GW_WIN_BACKEND names, else SDL2 when there is a display, else
// headless, whose frames the offscreen device draws) unless it runs already,
// read the editor's resources, install the crash handler (later edition),
// and run WinMain with the arguments joined by spaces. The exit code.
int ProgramMain(int argc, char** argv, Edition edition);

// "--help" and "--version" anywhere among the arguments: the text printed
// to the standard output and true (the program then ends with 0, before
// any start-up); false without either.
bool HandleInfoOption(int argc, char** argv, Edition edition);
