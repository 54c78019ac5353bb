// The editor's parts of the mouse tool that come with their tools: the rail
// and region kinds (map_edit_rail.cpp). Until then they do nothing.
#include "editor/map_edit.h"

void MAP_EDIT::MouseToolRail(INPUT&) {}

void MAP_EDIT::MouseToolRegion(INPUT&) {}
