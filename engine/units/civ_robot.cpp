/*
 * Decides whether a civil robot's proposed step is allowed and finds the objects it seeks. MoveZ
 * checks the step against height limits, region, map and blocker in turn, and commits it only when
 * all four agree; a refusal goes to RandomTurn instead. That sets evadeTurn, which the robot's
 * code 130 step counts back to zero while turning. The state chosen there also widens what MayPass
 * lets through.
 */
#include "engine/units/civ_robot.h"

#include <algorithm>

#include "engine/foundation/error_log.h"
#include "engine/units/region.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "engine/world/world_host.h"

CIV_ROBOT::CIV_ROBOT(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* parent) : CREATURE(vid, coor, dir, parent) {
  state = 0;
  alarm[0] = 0;
  alarm[1] = 0;
}

CIV_ROBOT::~CIV_ROBOT() {
  if (SPRITE* held = target.Get()) {
    held->Error(ERR_GENERAL, "PTR_SPRITE with this sprite not clear", 0);
    // Reported, then let go: the reference would otherwise keep the sprite
    // counted as held for the rest of the map.
    target.Set(nullptr);
  }
}

void CIV_ROBOT::OnSpriteDelete(SPRITE* s) {
  if (s && target.Get() == s) target.Set(nullptr);
  CREATURE::OnSpriteDelete(s);
}

bool CIV_ROBOT::IsTargetVid(const SPRITE* s) {
  if (!s) return false;
  const int number = s->GetVid()->Number;
  return std::find(std::begin(kTargetVids), std::end(kTargetVids), number) != std::end(kTargetVids);
}

// Each match is taken at once on a draw of 0, otherwise the walk goes on and the last match serves
// as fallback. A single match is therefore always returned, and null means that nothing qualified.
SPRITE* CIV_ROBOT::FindTarget() {
  if (!GlobalSpriteCollector) return nullptr;
  SPRITE* remembered = nullptr;
  const REGION* home = GetRegion();
  for (SPRITE* s = GlobalSpriteCollector->FirstInBox(coor.x - kSearchHalfX, coor.y - kSearchHalfY,
                                                     coor.x + kSearchHalfX, coor.y + kSearchHalfY);
       s; s = GlobalSpriteCollector->NextInBox()) {
    // The walk covers whole cells: only the box itself counts.
    if (!IsPointInBox(s->GetCoor2(), GetCoor2(), VECTOR2(kSearchHalfX, kSearchHalfY))) continue;
    if (!s->TestVidMask(U_OBJECT) || !s->IsClass(B_OBJECT) || !IsTargetVid(s)) continue;
    if (home) {
      REGION* r = FindRegion(s->GetCoor2());
      if (!r || r->GetVid() != home->GetVid()) continue;
    }
    if (Random(3) == 0) return s;
    remembered = s;
  }
  return remembered;
}

void CIV_ROBOT::RandomTurn() {
  speed = 0.0f;
  // A turn already running keeps its side and count, so repeated refusals do not make the robot
  // waver.
  if (evadeTurn == 0) evadeTurn = Random(1) == 1 ? kTurnFrames : -kTurnFrames;
  if (IsCommand(CMD_GOTO) && Random(8) == 0) {
    StopCommand();
    state = 0;
  }
}

void CIV_ROBOT::SetLinkAnimation(int n) {
  if (!HasLinkVidChild()) return;
  SPRITE* child = GetLink();
  if (child->GetAnimation() != n && child->GetFrame() >= child->GetLastFrame()) child->ChangeAnimation(n);
}

void CIV_ROBOT::TurnLink(DIRECTION d) {
  if (!HasLinkVidChild()) return;
  SPRITE* child = GetLink();
  if (child->GetFrame() >= child->GetLastFrame()) child->TurnToward(d, GetElapsed());
}

bool CIV_ROBOT::MayPass(SPRITE* b) const {
  if (!b) return true;
  if (b == GroundMarker()) return false;
  // Already overlapping: the robot may walk out of it.
  if (BoxOverlaps(b->GetVid(), b->GetCoor()) && ZOverlapsSprite(b)) return true;
  if (IsTargetVid(b) && state == kStatePassTarget) {
    // The robot must stand behind the target: if its back points to 128, a robot seen from it at
    // 150 is 22 off and passes, while one at 170 is 42 off and does not.
    const DIRECTION back = b->GetDirection().Opposite();
    if (b->GetDirectionToSprite(this).Difference(back) <= kPassCone) return true;
  }
  if (b->GetVid() == vid) {
    const auto* other = dynamic_cast<const CIV_ROBOT*>(b);
    if (state == kStatePassRobots || (other && other->state == kStatePassRobots)) return true;
  }
  return false;
}

void CIV_ROBOT::MoveZ() {
  // 1.
  RetryRegion();
  VECTOR3 p;
  Move(p);
  // Must come before the height test, which for types kept on the ground then measures the rise or
  // drop of the terrain itself.
  KeepToGround(p);
  // 2.
  if (p.z - coor.z > vid->MoveUpZ || coor.z - p.z > vid->MoveDownZ) {
    RandomTurn();
    return;
  }
  // 3.
  const VECTOR2 p2(p.x, p.y);
  const REGION* home = GetRegion();
  if (home && !home->Contains(p2)) {
    REGION* r = FindRegion(p2);
    if (!r || r->GetVid() != home->GetVid()) {
      RandomTurn();
      return;
    }
    SetRegion(r);
  }
  // 4.
  if (GlobalWorld && !GlobalWorld->IsInside(p2)) {
    RandomTurn();
    return;
  }
  // 5.
  if (!MayPass(GetMoveBlocker(VECTOR3(p.x, p.y, coor.z)))) {
    // The blocker was looked up at the present height, coor.z, not at the height of the new place.
    RandomTurn();
    return;
  }
  SetCoor(p);
}
