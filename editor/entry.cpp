// The editor library's one export: the program proper, which the programs'
// small entry loads and calls (launcher.h).
#include "editor/launcher.h"
#include "editor/win_main.h"

extern "C" __attribute__((visibility("default"))) int GridwrightProgramMain(int argc, char** argv, int edition) {
  return ProgramMain(argc, argv, edition == 1 ? Edition::Later : Edition::First);
}
