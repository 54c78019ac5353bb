// demo-map: loads the sprite types of a data tree, places the sprites that a
// text description names (with their sides, action stacks and groups) and
// writes the map file with the map's own writer.
#pragma once

#include <cstdio>

// Runs the tool: 0 when the map was written, 1 on a usage error, a bad
// description or a map that could not be written (with a message on err).
int RunDemoMap(int argc, const char* const* argv, FILE* out, FILE* err);
