// The editor's parts of the frame step that come with the tools of their own:
// the autosave (with the file commands), the mouse tool (with placement and
// the rail and region tools) and the stepping of the current type (with the
// type chooser's stepping). Until then each does nothing: no autosave, no
// mouse tool, and no type to step to.
#include "editor/map_edit.h"

void MAP_EDIT::AutoSaveWhenDue() {}

void MAP_EDIT::MouseTool() {}

int MAP_EDIT::SelectPrev() { return -1; }

int MAP_EDIT::SelectNext() { return -1; }
