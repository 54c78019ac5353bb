// FRAME: the sprite of class B_FRAME. A frame whose type is a menu type
// (U_MENU) is placed in screen coordinates and stands in the map's menu list
// while it lives, so that menu screens can select it.
#pragma once

#include "engine/world/sprite.h"

class FRAME : public SPRITE {
 public:
  FRAME(VID* vid, VECTOR3 position, DIRECTION dir, SPRITE* parent);
  ~FRAME() override;
  // 130: a frame in its birth animation goes to animation 0.
  int Action(int code, int var1, int var2, int var3) override;

 private:
  bool IsMenuType() const { return vid->TestSpriteType(U_MENU) != 0; }
};
