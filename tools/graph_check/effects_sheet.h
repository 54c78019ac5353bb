// graph-check's effect frames: a fade at half time, rain and snow, a tagged
// text sprite with its box and cursor, and the minimap over a small map of
// units, objects and a rail line, each saved as its own BMP file.
#pragma once

#include <cstdio>
#include <string>

class GRAPH;

// Draws and saves the four frames as stem + "-fade.bmp", "-weather.bmp",
// "-text.bmp" and "-minimap.bmp"; false with a message on err.
bool DrawEffectFrames(GRAPH& g, const std::string& stem, FILE* out, FILE* err);
