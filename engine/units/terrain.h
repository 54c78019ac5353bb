// TERRAIN: a sprite that tells the host listener when it comes and goes. The
// base of every unit kind and of rails.
#pragma once

#include "engine/world/sprite.h"

class TERRAIN : public SPRITE {
 public:
  TERRAIN(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* parent);
  ~TERRAIN() override;

  int Action(int code, int var1, int var2, int var3) override;

  // The action code that reads the rest of a sprite record of an older map
  // format: var1 is the stream's handle, var2 the format version.
  static constexpr int ACT_LOAD_OLD_RECORD = 200;
  // Writing and reading the sprite's own data through a lent stream.
  static constexpr int ACT_SAVE_DATA = 80;
  static constexpr int ACT_LOAD_DATA = 81;

  // The spare bytes a record of the oldest layout carries after the sprite
  // part (one, two from format 8), read and passed over; a stream that ends
  // early ends them.
  static void ReadOldSpareBytes(STREAM& s, int version);
};
