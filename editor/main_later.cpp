// gridwright-later: the map editor, later edition.
#include "editor/launcher.h"

int main(int argc, char** argv) { return LaunchEditor(argc, argv, Edition::Later); }
