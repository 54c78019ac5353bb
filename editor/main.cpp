// gridwright: the map editor, first edition.
#include "editor/launcher.h"

int main(int argc, char** argv) { return LaunchEditor(argc, argv, Edition::First); }
