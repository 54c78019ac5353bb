// The program's entry: the editor object made, run frame by frame while its
// start-up completed, and deleted.
#pragma once

#include "editor/program_info.h"
#include "engine/foundation/edition.h"
#include "platform/base/wintypes.h"

// Runs the editor with the whole command line as one text: 0, or 1 (with a
// line on the standard error) when its start-up stopped on a fault.
int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int showCommand);

// The program proper, which both programs run once their small entry has
// loaded the editor (launcher.h): fix the edition, start the window layer
// (the backend GW_WIN_BACKEND names, whose headless one draws its frames
// on the offscreen device; else SDL2 on the display; without a display, or
// when no window opens on it, a line on the standard error and 1) unless it
// runs already, read the editor's resources, install the crash handler
// (later edition), and run WinMain with the arguments joined by spaces. The
// exit code.
int ProgramMain(int argc, char** argv, Edition edition);
