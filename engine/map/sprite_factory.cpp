// The map's sprite factory: every sprite made from a sprite type comes from
// MAP::CreateSprite, which picks the class from the type's class number.
// Classes join the table as they are built; until then their numbers are
// reported like any class the map does not make.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/foundation/error_log.h"
#include "engine/foundation/stream.h"
#include "engine/map/map.h"
#include "engine/map/sprite_record.h"
#include "engine/render/graph.h"
#include "engine/units/balloon.h"
#include "engine/units/building.h"
#include "engine/units/cannon.h"
#include "engine/units/civ_robot.h"
#include "engine/units/creature.h"
#include "engine/units/depo.h"
#include "engine/units/engine.h"
#include "engine/units/man.h"
#include "engine/units/plane.h"
#include "engine/units/rail.h"
#include "engine/units/region.h"
#include "engine/units/terrain.h"
#include "engine/units/unit.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_kinds.h"
#include "engine/world/stext.h"
#include "engine/world/vid.h"

namespace {

// The end of a saved list of sprite references.
constexpr int32_t kEndOfList = -1;

SPRITE* MakeOfClass(int spriteClass, VID* vid, const VECTOR3& coor, DIRECTION dir, SPRITE* parent) {
  switch (spriteClass) {
    case B_TERRAIN:
    case B_OBJECT:
      return new TERRAIN(vid, coor, dir, parent);
    case B_UNIT:
      return new UNIT(vid, coor, dir, parent);
    case B_MAN:
      return new MAN(vid, coor, dir, parent);
    case B_SPRITE:
      return new SPRITE(vid, coor, dir, parent);
    case B_PRIMITIVE:
      return new PRIMITIVE(vid, coor, dir, parent);
    case B_LINKER:
      return new LINKER(vid, coor, dir, parent);
    case B_BUILDED_TERRAIN:
      return new BUILDED_TERRAIN(vid, coor, dir, parent);
    case B_FRAME:
      return new FRAME(vid, coor, dir, parent);
    case B_TEXT:
      return new STEXT(vid, coor, dir, parent);
    // Aircraft, shells, regions, and the roaming kinds that the editor's
    // factory also makes.
    case B_AVIA:
      return new PLANE(vid, coor, dir, parent);
    case B_CANNON:
      return new CANNON(vid, coor, dir, parent);
    case B_REGION:
      return new REGION(vid, coor, dir, parent);
    case B_CIV_ROBOT:
      return new CIV_ROBOT(vid, coor, dir, parent);
    case B_CREATURE:
      return new CREATURE(vid, coor, dir, parent);
    case B_BALLOON:
      return new BALLOON(vid, coor, dir, parent);
    // Train cars.
    case B_ENGINE:
      return new ENGINE(vid, coor, dir, parent);
    // Buildings that build units, depots that sell them, and the rail pieces
    // that trains run on.
    case B_BUILDING:
      return new BUILDING(vid, coor, dir, parent);
    case B_DEPO:
      return new DEPO(vid, coor, dir, parent);
    case B_RAIL:
      return new RAIL(vid, coor, dir, parent);
    default:
      return nullptr;
  }
}

}  // namespace

SPRITE_DATA_LAYOUT SpriteDataLayoutOf(int spriteClass) {
  // By the class MakeOfClass (and the editor's factory, which makes some of
  // the same classes) builds, and what that class's message 81 reads.
  switch (spriteClass) {
    case B_TERRAIN:
    case B_OBJECT:
    case B_RAIL:
      return SPRITE_DATA_LAYOUT::TERRAIN;
    case B_UNIT:
    case B_MAN:
    case B_AVIA:
    case B_CIV_ROBOT:
    case B_CREATURE:
    case B_BALLOON:
    case B_BUILDING:
    case B_DEPO:
      return SPRITE_DATA_LAYOUT::UNIT;
    case B_ENGINE:
      return SPRITE_DATA_LAYOUT::CAR;
    case B_REGION:
      return SPRITE_DATA_LAYOUT::REGION;
    case B_SPRITE:
    case B_PRIMITIVE:
    case B_LINKER:
    case B_BUILDED_TERRAIN:
    case B_FRAME:
    case B_TEXT:
    case B_CANNON:
      return SPRITE_DATA_LAYOUT::SPRITE;
    default:
      return SPRITE_DATA_LAYOUT::NONE;
  }
}

SPRITE* MAP::CreateSprite(VID* vid, const VECTOR3& coor, DIRECTION dir, SPRITE* parent) {
  if (!vid || vid == &EmptyVid) return nullptr;
  if (vid->Flags & VF_REGION_CONVERSION) {
    VID* converted = ConvertRegionVid(vid, coor);
    // A region may name a source type and no type to make of it.
    if (!converted || converted == &EmptyVid) {
      if (ErrorLog) ErrorLog->Error("MAP", ERR_CREATE, "sprite - region gives no type", vid->Number);
      return nullptr;
    }
    vid = converted;
  }
  SPRITE* sprite = MakeOfClass(vid->SpriteClass, vid, coor, dir, parent);
  if (!sprite) {
    if (ErrorLog) ErrorLog->Error("MAP", ERR_CREATE, "sprite - Behave is invalidate", vid->SpriteClass);
    return nullptr;
  }
  int birth = vid->ScriptFunction[ANI_BIRTH];
  if (!IsEditor() && !IsLoading() && birth >= 0) CallScriptEvent(birth, sprite, parent ? parent->GetId() : 0, 0);
  return sprite;
}

SPRITE* MAP::LoadSpriteRef(STREAM& stream, bool* end, int32_t* read) {
  int32_t savedId = 0;
  bool last = false;
  if (!stream.ReadInt32(savedId)) {
    if (ErrorLog) ErrorLog->Error("MAP", ERR_LOAD, "sprite reference cut short", 0);
    last = true;
  } else {
    last = savedId == kEndOfList;
  }
  if (end) *end = last;
  if (read) *read = savedId;
  return last ? nullptr : GetSpriteById(savedId);
}

VID* MAP::ConvertRegionVid(VID* vid, const VECTOR3& coor) { return REGION::ConvertVid(vid, coor); }
// The type marks its frame's grid points in the height grid's second layer.
void MAP::SetSpriteGrid(SPRITE* sprite) {
  if (!sprite) return;
  const SPRITE_EXDATA* ex = sprite->GetExData();
  if (ex && ex->gridMarked) ClearSpriteGrid(sprite);
  VID* vid = sprite->GetVid();
  vid->SetGrid(sprite);
  const VECTOR3 scale = sprite->GetScale();
  const float reach = vid->GridReach() * std::max(std::fabs(scale.x), std::fabs(scale.y));
  if (reach > gridMarkReach_) gridMarkReach_ = reach;
}

void MAP::ClearSpriteGrid(SPRITE* sprite) {
  if (!sprite) return;
  lostMarks_ = LOST_MARKS();
  sprite->GetVid()->ClearGrid(sprite);
  if (lostMarks_.any) RemarkAroundLostMarks(sprite);
  gridZ_.ForgetLostCells();
}

void MAP::LOST_MARKS::Add(const VECTOR3& p) {
  const VECTOR2 at(p.x, p.y);
  if (!any) {
    low = high = at;
    any = true;
    return;
  }
  low = VECTOR2(std::min(low.x, at.x), std::min(low.y, at.y));
  high = VECTOR2(std::max(high.x, at.x), std::max(high.y, at.y));
}

void MAP::RemarkAroundLostMarks(const SPRITE* cleared) {
  SPRITE_COLLECTOR* index = GlobalSpriteCollector;
  // A release of every sprite takes every mark with it.
  if (!index || index->IsDeleting()) return;
  // A mark in a lost cell lies within a cell of one of the lost points, and
  // within the largest reach of a mark from its sprite's place.
  const VECTOR2 centre = (lostMarks_.low + lostMarks_.high) * 0.5f;
  const VECTOR2 half = (lostMarks_.high - lostMarks_.low) * 0.5f;
  const float reach = std::max(half.x, half.y) + gridMarkReach_ + float(kGridZCell);
  std::vector<SPRITE*> near;
  if (!index->CollectNear(centre, reach, near)) index->AllSprites2(near);
  // Raising is keeping the higher height: the order does not matter, and
  // marks raised again where nothing was lost change nothing. Only the
  // sprites whose own marks reach the lost cells raise theirs.
  for (SPRITE* s : near) {
    if (s == cleared || !s->IsBuildsGridZ() || !s->GetExData() || !s->GetExData()->gridMarked) continue;
    const VECTOR3 scale = s->GetScale();
    const float own = s->GetVid()->GridReach() * std::max(std::fabs(scale.x), std::fabs(scale.y)) + float(kGridZCell);
    if (std::fabs(s->GetX() - centre.x) <= half.x + own && std::fabs(s->GetY() - centre.y) <= half.y + own)
      s->GetVid()->RemarkGrid(s);
  }
}
