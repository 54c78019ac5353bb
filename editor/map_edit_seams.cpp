// The editor's part of the frame step that comes with its tools: the mouse
// tool (with placement and the rail and region tools). Until then it does
// nothing.
#include "editor/map_edit.h"

void MAP_EDIT::MouseTool() {}
