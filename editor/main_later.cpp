// gridwright-later: the map editor, later edition.
#include "editor/win_main.h"

int main(int argc, char** argv) { return ProgramMain(argc, argv, Edition::Later); }
