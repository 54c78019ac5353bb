// graph-check's contact sheet: every frame of a surface sprite type (a
// ".vid" file or an image type) drawn in rows of cells of the type's frame
// size, each frame at its place in its cell, on the renderer's back buffer.
#pragma once

#include <cstdio>
#include <string>

class GRAPH;

// Draws into the open frame; false with a message on err.
bool DrawContactSheet(GRAPH& g, const std::string& file, FILE* out, FILE* err);
