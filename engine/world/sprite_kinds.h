// Three small sprite classes beside the units: PRIMITIVE only plays its
// animation (a deletion notice still takes back its goal and tells its
// chain, as for any sprite: a goal an action line gave it would otherwise
// outlive its sprite); LINKER rides on a target at a fixed offset and turns
// with it; BUILDED_TERRAIN is terrain that starts in its death animation.
#pragma once

#include "engine/world/sprite.h"

class PRIMITIVE : public SPRITE {
 public:
  PRIMITIVE(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* creator) : SPRITE(vid, coor, dir, creator) {}
  void DoCommand() override { AdvanceFrame(); }
  void MoveZ() override {}
  int Think() override { return 0; }
  void DebugText() override {}
  void DrawGoal() override {}
};

class LINKER : public SPRITE {
 public:
  LINKER(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* target);
  ~LINKER() override;

  // The sprite followed; none once it is deleted.
  SPRITE* GetTarget() const;
  // Places the linker by its target (or its parent) turned to d.
  void FollowTarget(DIRECTION d);
  const VECTOR2& GetOffset() const { return offset_; }

 private:
  VECTOR2 offset_;
  DIRECTION baseDir_;
  // Held by id: a deleted target resolves to none.
  int32_t targetId_ = 0;
};

class BUILDED_TERRAIN : public SPRITE {
 public:
  BUILDED_TERRAIN(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* creator);
};
