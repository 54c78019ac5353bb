// gridwright: the map editor, first edition.
#include "editor/win_main.h"

int main(int argc, char** argv) { return ProgramMain(argc, argv, Edition::First); }
