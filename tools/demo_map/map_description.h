// The text description of a map that demo-map writes: its size, view, ground
// tiles and sprites with their sides, stacks and groups. A reader object per
// read keeps the line and the sprite the following lines belong to.
#pragma once

#include <string>
#include <vector>

#include "engine/world/act.h"

struct DescribedSprite {
  int type = 0;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  int dir = 0;
  int side = -1;      // -1: the side the type gives
  std::string group;  // empty: in no group
  float width = 0.0f, height = 0.0f;  // a region's rectangle; 0: none given
  std::vector<ACT> stack;  // stack 0, from the top (the line that runs first)
  int line = 0;            // where the sprite was described
};

struct MapDescription {
  float width = 0.0f, height = 0.0f;
  float viewX = 0.0f, viewY = 0.0f;
  std::vector<DescribedSprite> sprites;
  std::vector<std::string> groups;  // in order of first mention
};

// Reads a description; false with a message "line N: ..." in `error`.
bool ReadMapDescription(const std::string& text, MapDescription& map, std::string& error);

// Stack 0 of a sprite from the top down, as a list from the bottom up, with a
// closing line that brings every line back when it is reached, so that the
// sprite repeats its lines for ever.
std::vector<ACT> LoopedStack(const std::vector<ACT>& fromTop);
