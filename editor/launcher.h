// The programs' own small entry. It answers "--help" and "--version" with
// the C library alone; for anything else it loads the editor, which lives
// in a library beside the program together with every library the window,
// the renderer and the sound need, and runs it. So a question about the
// program costs no more than starting a small program, and the user still
// starts one command.
#pragma once

#include "engine/foundation/edition.h"

// The editor library's file name, in the program's own folder.
inline constexpr char kEditorLibrary[] = "libgridwright-editor.so";
// The function the editor library exports: the program proper, with the
// arguments and the edition (0 first, 1 later); the exit code.
inline constexpr char kEditorEntry[] = "GridwrightProgramMain";
using EditorEntry = int (*)(int argc, char** argv, int edition);

// main() of both programs: the exit code.
int LaunchEditor(int argc, char** argv, Edition edition);
