/*
 * A linker keeps its target's id and its starting offset, from which each follow step places it
 * afresh; built terrain merely starts in its death animation.
 */
#include "engine/world/sprite_kinds.h"

#include "engine/world/sprite_ids.h"

namespace {

// The screen squeezes map y by this factor; offsets are kept unsquashed.
constexpr float kScreenSquash = 0.7070602f;

}  // namespace

LINKER::LINKER(VID* v, VECTOR3 c, DIRECTION d, SPRITE* target) : SPRITE(v, c, d, target), baseDir_(d) {
  if (!target) return;
  targetId_ = target->GetId();
  target->AppendLink(this);
  // A y distance of 70.70602 is stored as 100.
  offset_ = VECTOR2(coor.x - target->GetX(), (coor.y - target->GetY()) / kScreenSquash);
}

LINKER::~LINKER() {
  // Only the first sprite of this type not yet dying gets the death animation; the walk reads the
  // links, so it precedes Unlink.
  if (VID* type = vid->LinkVidPtr) {
    for (SPRITE* s = link; s; s = s->link)
      if (!s->IsDying() && s->vid == type) {
        s->ChangeAnimation(ANI_DEATH);
        break;
      }
  }
  Unlink();
}

SPRITE* LINKER::GetTarget() const { return SpriteFromId(targetId_); }

void LINKER::FollowTarget(DIRECTION d) {
  // A deleted target gives way to the parent; with neither, the linker stays put.
  SPRITE* base = targetId_ ? GetTarget() : parent;
  if (!base) base = parent;
  if (!base) return;
  VECTOR2 turned = (d - baseDir_).RotateScreen(offset_);
  SetCoor2(base->GetCoor2() + turned);
}

BUILDED_TERRAIN::BUILDED_TERRAIN(VID* v, VECTOR3 c, DIRECTION d, SPRITE* creator) : SPRITE(v, c, d, creator) {
  ChangeAnimation(ANI_DEATH);
}
