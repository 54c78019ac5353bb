// Whether a sprite may stand at a point or take a step: the ground test, the
// box-and-shape collision test, the line of fire, tracing a straight path, the
// blocker of a step with the collision response (pushing, ramming, crushing),
// sliding and escaping from the ground, swerving, the free neighbours, and the
// placement probe of the spatial index.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/data/game_constants.h"
#include "engine/data/weapon.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/sprite_rules.h"
#include "engine/world/world_host.h"

namespace {

// A push component beyond this limit is not cut back to it but replaced by kPushReset: 31 becomes
// 5, while 30 stays 30.
constexpr float kPushLimit = 30.0f;
constexpr float kPushReset = 5.0f;
constexpr int kCrushDamage = 5;
constexpr float kEscapeReach = 32.0f;
constexpr float kEscapePush = 20.0f;
// The one sprite that always tests its line of fire.
constexpr int kAlwaysTestedType = 1830;
// Bounds the walk down a chain of linker types, which would not end if the chain led back to
// itself.
constexpr int kMaxLinkerDepth = 16;

// A type whose MoveMask is 0 shares a mask with nothing, so the blocker searches answer null for
// it before they look at ground or sprites.
bool SharesMask(const VID* a, const VID* b) { return (a->MoveMask & b->MoveMask) != 0; }
// Two sprites are in the same layer when bit 0x20 of behave is set in both or clear in both.
bool SameLayer(const SPRITE* a, const SPRITE* b) { return ((a->behave ^ b->behave) & 0x20) == 0; }

// The comparison is strict, so boxes that only touch do not meet: with a reach of 16, a distance
// of 15.9 counts and 16 does not.
bool Closer(const VECTOR2& a, const VECTOR2& b, const VECTOR2& reach) {
  return std::fabs(a.x - b.x) < reach.x && std::fabs(a.y - b.y) < reach.y;
}

void ClampPush(VECTOR3& push) {
  if (std::fabs(push.x) > kPushLimit) push.x = kPushReset;
  if (std::fabs(push.y) > kPushLimit) push.y = kPushReset;
}

}  // namespace

// One shared sprite, built on the first call, stands for the ground. Callers recognise it by
// comparing pointers, so it must be checked for before a result is treated as a sprite that stands
// on the map.
SPRITE* GroundMarker() {
  static SPRITE marker(VECTOR3(), 0);
  return &marker;
}

// Tests this sprite where it stands against type t imagined at p. Height plays no part.
bool SPRITE::BoxOverlaps(const VID* t, const VECTOR3& p) const {
  VECTOR2 reach = vid->HalfSize + t->HalfSize;
  return std::fabs(coor.x - p.x) < reach.x && std::fabs(coor.y - p.y) < reach.y;
}

// Settles the shapes only: when neither type is noise it answers 1 without looking at the
// positions, so the box test has to be made separately. A noise type counts as two smaller boxes,
// one on each side of its centre at plus and minus NoiseOffset.
int SPRITE::Collide(const VID* t, const VECTOR3& p, DIRECTION d) const {
  bool own = vid->IsNoise(), placed = t->IsNoise();
  if (!own && !placed) return 1;
  VECTOR2 at(p.x, p.y), here = GetCoor2();
  if (own && !placed) {
    VECTOR2 off = NoiseOffset(vid, dir, kNoiseOffset), reach = NoiseHalf(vid) + t->HalfSize;
    return Closer(here + off, at, reach) || Closer(here - off, at, reach);
  }
  if (!own) {
    VECTOR2 off = NoiseOffset(t, d, kNoiseOffset), reach = vid->HalfSize + NoiseHalf(t);
    return Closer(at + off, here, reach) || Closer(at - off, here, reach);
  }
  // With two noise types all four pairs of boxes are tried, and one meeting pair is enough.
  VECTOR2 mine = NoiseOffset(vid, dir, kNoiseOffset), theirs = NoiseOffset(t, d, kNoiseOffsetPlaced);
  VECTOR2 reach = NoiseHalf(vid) + NoiseHalf(t);
  for (float a : {1.0f, -1.0f})
    for (float b : {1.0f, -1.0f})
      if (Closer(here + mine * a, at + theirs * b, reach)) return 1;
  return 0;
}

bool SPRITE::IsGroundBlocked(const VECTOR3& p) const {
  return GlobalWorld && GlobalWorld->MarkSpriteGridZ(vid, p, dir) != 0;
}

// With skipLayered, sprites with bit 0x20 are passed over whatever this sprite's own bit is;
// without it, only sprites whose bit equals this sprite's can block. The box walk keeps its place
// in the index, so nothing in the loop may start another one.
SPRITE* SPRITE::FirstSpriteBlocker(const VECTOR3& p, bool skipLayered) {
  if (!GlobalSpriteCollector) return nullptr;
  for (SPRITE* s = GlobalSpriteCollector->FirstTouching(VECTOR2(p.x, p.y), vid->HalfSize); s;
       s = GlobalSpriteCollector->NextInBox()) {
    if (s == this || !SharesMask(s->vid, vid)) continue;
    if (skipLayered ? (s->behave & 0x20) != 0 : !SameLayer(s, this)) continue;
    // A B_MAN of the mover's own side does not block, unless the mover's type is hashed.
    if (s->IsClass(B_MAN) && s->GetSide() == GetSide() && !vid->IsHash()) continue;
    if (s->CollidesAt(vid, p, dir)) return s;
  }
  return nullptr;
}

SPRITE* SPRITE::GetBlockerAt(const VECTOR3& p) {
  if (vid->MoveMask == 0) return nullptr;
  if (IsGroundBlocked(p)) return GroundMarker();
  return FirstSpriteBlocker(p, false);
}

// Leaves the ground out. FindMoveBlocker uses it for places where it has already dealt with the
// ground itself.
SPRITE* SPRITE::GetSpriteBlockerAt(const VECTOR3& p) {
  if (vid->MoveMask == 0) return nullptr;
  return FirstSpriteBlocker(p, true);
}

// Unlike GetBlockerAt this has effects: it damages, pushes and runs scripts on what stands at p.
// Null can therefore also mean that whatever stood there was destroyed or did not count as a
// blocker.
SPRITE* SPRITE::GetMoveBlocker(const VECTOR3& p) {
  if (vid->MoveMask == 0) return nullptr;
  if (IsGroundBlocked(p)) return GroundMarker();
  if (!GlobalSpriteCollector) return nullptr;
  // Gathered by id first: the responses run scripts and actions that may
  // walk the index or delete sprites.
  std::vector<int32_t> found;
  for (SPRITE* s = GlobalSpriteCollector->FirstTouching(VECTOR2(p.x, p.y), vid->HalfSize); s;
       s = GlobalSpriteCollector->NextInBox()) {
    if (s == this || !s->CollidesAt(vid, p, dir)) continue;
    if (s->IsClass(B_MAN) && s->GetSide() == GetSide() && !vid->IsHash()) continue;
    found.push_back(s->GetId());
  }
  bool bumper = HasWeaponFlag(this, 0x100);
  SPRITE* result = nullptr;
  for (int32_t id : found) {
    // An earlier response in this loop may have deleted the sprite, so each id is looked up again
    // just before use.
    SPRITE* s = SpriteFromId(id);
    if (!s) continue;
    // A sprite of another layer or mask does not stop the step, but it can still take the crush
    // damage on the way.
    if (!SameLayer(s, this) || !SharesMask(s->vid, vid)) {
      if (s->vid->IsCrush() || HasWeaponFlag(this, 0x20000) || ((s->behave & 0x20) && GetWeaponRange2() != 0.0f))
        s->Action(ACT_DAMAGE, kCrushDamage, 0, 0);
      continue;
    }
    int collision = vid->ScriptFunction[SCRIPT_COLLISION];
    // The script replaces the built-in response, and the loop ends with this sprite. As the script
    // may have deleted or moved it, it blocks only if it still exists and still collides at p.
    if (collision >= 0 && GlobalWorld) {
      GlobalWorld->CallScriptEvent(collision, this, id, 0);
      s = SpriteFromId(id);
      return s && s->CollidesAt(vid, p, dir) ? s : nullptr;
    }
    float m1 = GetWeaponRange(), m2 = s->GetWeaponRange();
    // The weapon range serves as weight in the exchange below. A sprite with kUnlimitedRate cannot
    // be shifted, so the mover just loses its push.
    if (m2 == kUnlimitedRate) {
      push = VECTOR3();
    } else if (m1 != kUnlimitedRate && (!s->IsClass(B_MAN) || GetWeaponRange2() > m2) && m1 + m2 > 0.0f) {
      VECTOR2 own = dir.GetVector() * speed, theirs = s->dir.GetVector() * s->speed;
      // Both velocities are taken before either push is written, so the two results rest on the
      // speeds before contact. Each result then has the sprite's own dir * speed subtracted,
      // because push holds only what comes on top of that.
      VECTOR2 vel1 = own + VECTOR2(push.x, push.y), vel2 = theirs + VECTOR2(s->push.x, s->push.y);
      float e = bumper ? 0.8f : 0.5f;
      VECTOR2 common = vel1 * m1 + vel2 * m2;
      VECTOR2 p2 = ((vel2 - vel1) * (e * m1) + common) * (1.0f / (m1 + m2)) - theirs;
      s->push.x = p2.x;
      s->push.y = p2.y;
      ClampPush(s->push);
      if (push.x != 0.0f || push.y != 0.0f) {
        // Runs only when the mover already had a push. With equal weights, own speed 10, push 2
        // and the other at rest, this gives (-6 + 12) / 2 - 10 = -7.
        VECTOR2 p1 = ((vel2 - vel1) * (0.5f * m2) + common) * (1.0f / (m1 + m2)) - own;
        push.x = p1.x;
        push.y = p1.y;
        ClampPush(push);
      }
    }
    // Without weapon flag 0x100 the first blocker ends the step; with it every sprite found is
    // rammed in turn.
    if (!bumper) return s;
    float struck = m2 > 0.0f ? m2 : 1.0f;
    // At speed 40 with weights 2 and 4 this gives 50 * 100 * 2 / 4 = 2500, then 2501. The added 1
    // lets a hit that truncates to 0 still hurt, and is left out at INT32_MAX, where it would
    // overflow.
    int damage = TruncToInt((std::fabs(speed) + 10.0f) * 100.0f * m1 / struck);
    damage = damage < INT32_MAX ? damage + 1 : damage;
    s->Action(ACT_DAMAGE, damage, 0, 0);
    // The damage may have deleted the sprite. Only one that survives and is not dying is kept as a
    // blocker, the last such one winning.
    if (!(s = SpriteFromId(id))) continue;
    if (m2 > m1) s->speed *= 0.5f;
    if (!s->IsDying()) result = s;
  }
  return result;
}

// p goes in as the wanted place and comes out as the place decided on, perhaps slid, set on the
// ground or put back to coor. Callers must read it again even when the answer is null.
SPRITE* SPRITE::FindMoveBlocker(VECTOR3& p) {
  if (vid->MoveMask == 0 || p == coor) return nullptr;
  SPRITE* ground = GroundMarker();
  SPRITE* b = GetMoveBlocker(p);
  bool debug = GameConstants.debugMode != 0;
  if (b) {
    int collision = vid->ScriptFunction[SCRIPT_COLLISION];
    if (collision >= 0 && GlobalWorld) {
      int32_t id = b == ground ? 0 : b->GetId();
      int answer = GlobalWorld->CallScriptEvent(collision, this, id, 0);
      // A nonzero answer from the script cancels the step without naming a blocker.
      if (answer != 0) {
        p = coor;
        return nullptr;
      }
      if (id) b = SpriteFromId(id);
    }
  }
  if (b == ground && IsGroundBlocked(coor)) {
    // Stuck in the ground: look for a way out.
    if (debug && (IsClass(B_UNIT) || IsClass(B_MAN))) SetGamma(GAMMA(-255, -255, 255));
    VECTOR3 step = link ? VECTOR3(link->dir.GetVector().x, link->dir.GetVector().y, 0.0f)
                        : (p - coor) * VECTOR3(32.0f, 32.0f, 0.0f);
    // A purely vertical step leaves nothing to search along, and the loop below would never
    // advance. Otherwise a step of 0.5 probes 16 units out at a time.
    if (step == VECTOR3()) return b;
    VECTOR3 q = coor + step;
    while (IsGroundBlocked(q)) {
      if ((q - coor).ApproxLength() >= kEscapeReach) {
        p = q;
        return b;
      }
      q = q + step;
    }
    SPRITE* blocker = GetSpriteBlockerAt(q);
    if (!blocker) {
      p = q;
      return nullptr;
    }
    VECTOR2 away = GetDirectionToSprite(blocker).GetVector() * kEscapePush;
    // The way out is free of ground but occupied, so the occupant is pushed away and this sprite
    // waits where it is.
    blocker->push.x = away.x;
    blocker->push.y = away.y;
    p = coor;
    speedZ = 0.0f;
    push = VECTOR3();
    return blocker;
  }
  if (b) {
    // Going from (0, 0) to (3, 4), the slide tries (0, 4) first and then (3, 0). GetBlockerAt is
    // used because these trials must not push or damage anything.
    if (p.y != coor.y && !GetBlockerAt(VECTOR3(coor.x, p.y, p.z))) {
      p.x = coor.x;  // slides along y
    } else if (p.x != coor.x && !GetBlockerAt(VECTOR3(p.x, coor.y, p.z))) {
      p.y = coor.y;  // slides along x
    } else if (b != ground && p.z != coor.z && !GetBlockerAt(VECTOR3(p.x, p.y, coor.z))) {
      p.z = coor.z;
      speedZ = 0.0f;
    } else if (b == ground || !SameLayer(b, this) || !SharesMask(b->vid, vid) || !b->CollidesAt(vid, coor, dir) ||
               IsGroundBlocked(p)) {
      p = coor;
      speedZ = 0.0f;
      push = VECTOR3();
      return b;
    } else if (debug && !IsDying() && !b->IsDying()) {
      // Already overlapping where it stands: shown, and the step refused.
      SetGamma(GAMMA(255, -255, -255));
      b->SetGamma(GAMMA(255, -255, -255));
      return b;
    }
    // Reached after a slide, and also when the two sprites already overlapped at coor with
    // debugMode off: refusing that step would hold them together.
    push = push * 0.5f;
  }
  if (!vid->IsZeroZ()) return nullptr;
  float ground_z = GlobalWorld ? GlobalWorld->GetVidGroundZ(vid, VECTOR2(p.x, p.y), dir) : 0.0f;
  // A type under gravity may stay above the ground. Otherwise the height is set to the ground's,
  // and since that is a new place, sprites are tested there once more.
  if (p.z >= ground_z && vid->IsGravityAny()) return nullptr;
  p.z = ground_z;
  speedZ = 0.0f;
  SPRITE* blocker = GetSpriteBlockerAt(p);
  if (!blocker || (blocker->IsDying() && HasWeaponFlag(this, 0x100))) return nullptr;
  p = coor;
  return blocker;
}

// Follows linker types to the projectile finally fired. No projectile, or a chain still at a
// linker after 16 steps, counts as blocked; a projectile with no MoveMask needs no test, save for
// the one type excepted.
int SPRITE::IsLineOfFireBlocked(const VECTOR3& p) {
  VID* projectile = vid->ChildVidPtr[ANI_FIGHT];
  for (int i = 0; projectile && projectile->SpriteClass == B_LINKER && i < kMaxLinkerDepth; ++i)
    projectile = projectile->ChildVidPtr[ANI_FIGHT];
  if (!projectile || projectile->SpriteClass == B_LINKER) return 1;
  if (projectile->MoveMask == 0 && vid->Number != kAlwaysTestedType) return 0;
  if (!GlobalWorld) return 0;
  return GlobalWorld->IsSegmentBlocked(VECTOR3(coor.x, coor.y, coor.z + vid->ChildZ[ANI_FIGHT]), p);
}

SPRITE* SPRITE::TracePath(VECTOR3& p) {
  if (vid->MoveMask == 0) return nullptr;
  VECTOR3 d = p - coor;
  // Samples lie 8 units apart along the longer axis: a path of (40, 16) gives 5 steps of (8, 3.2).
  // Under 8 units nothing is tested and the answer is null.
  float q = std::max(std::fabs(d.x), std::fabs(d.y)) / 8.0f;
  int n = TruncToInt(q);
  if (n <= 0) return nullptr;
  VECTOR3 step = d * (1.0f / q);
  VECTOR3 at = coor;
  for (int i = 0; i < n; ++i) {
    if (GlobalWorld && GlobalWorld->IsBelowGridZ(at)) {
      // On a hit p is cut back to the sample that was stopped; on a free path it is left as it
      // was.
      p = at;
      return GroundMarker();
    }
    at = at + step;
    // Sprites are not tested at the first sample, so one close beside the start does not stop the
    // path at once.
    if (i == 0 || !GlobalSpriteCollector) continue;
    for (SPRITE* s = GlobalSpriteCollector->FirstTouching(VECTOR2(at.x, at.y), vid->HalfSize); s;
         s = GlobalSpriteCollector->NextInBox()) {
      if (s != this && SameLayer(s, this) && SharesMask(s->vid, vid) && s->CollidesAt(vid, at, dir)) {
        p = at;
        return s;
      }
    }
  }
  return nullptr;
}

DIRECTION SPRITE::SteerAround(DIRECTION t, int dt) {
  float up = vid->MoveUpZ, down = vid->MoveDownZ;
  // These limits belong to the type and so to all its sprites; they are doubled only for the two
  // probes and must be put back before returning.
  vid->MoveUpZ = up * 2.0f;
  vid->MoveDownZ = down * 2.0f;
  int v = t.GetValue();
  struct Probe {
    VECTOR2 a, b;
    int ifA, ifB;
  };
  const Probe* probe = nullptr;
  static const Probe kDown{{-24.0f, 12.0f}, {24.0f, 12.0f}, 88, 168};
  static const Probe kUp{{-24.0f, -12.0f}, {24.0f, -12.0f}, 40, 216};
  static const Probe kLeft{{-12.0f, 24.0f}, {-12.0f, -24.0f}, 216, 168};
  static const Probe kRight{{12.0f, 24.0f}, {12.0f, -24.0f}, 40, 88};
  if (v > 112 && v < 144)
    probe = &kDown;
  else if ((v > 240 && v < 255) || v < 16)
    probe = &kUp;
  else if (v > 176 && v < 208)
    probe = &kLeft;
  else if (v > 48 && v < 80)
    probe = &kRight;
  DIRECTION chosen = t;
  if (probe) {
    bool a = GetBlockerAtXYZ(coor.x + probe->a.x, coor.y + probe->a.y, coor.z) != nullptr;
    bool b = GetBlockerAtXYZ(coor.x + probe->b.x, coor.y + probe->b.y, coor.z) != nullptr;
    // Heading 128 with the probe at (-24, 12) blocked and the one at (24, 12) free turns toward
    // 88. When both or neither are blocked, the heading stays t.
    if (a && !b) chosen = probe->ifA;
    if (b && !a) chosen = probe->ifB;
  }
  vid->MoveUpZ = up;
  vid->MoveDownZ = down;
  return TurnToward(chosen, dt);
}

// Bit i of the result is set when the neighbour at offsets[i] is free, so the order of that table
// is part of the contract and must match the grid's mask.
uint8_t SPRITE::GetFreeNeighbourMask(const VECTOR2& p, const VECTOR2& step) {
  uint8_t mask = vid->MoveMask == 0 ? 255 : GlobalWorld ? GlobalWorld->BuildVidGridZ(vid, VECTOR3(p.x, p.y, coor.z)) : 255;
  if (!GlobalSpriteCollector) return mask;
  const VECTOR2 offsets[8] = {{0.0f, -step.y},     {0.0f, step.y},      {-step.x, 0.0f},     {step.x, 0.0f},
                              {-step.x, -step.y}, {-step.x, step.y},   {step.x, -step.y},   {step.x, step.y}};
  // The box is widened by the step so that one walk covers all eight places. It does not stop at a
  // hit, since one sprite can clear several bits.
  for (SPRITE* s = GlobalSpriteCollector->FirstAround(p, vid->HalfSize + step); s;
       s = GlobalSpriteCollector->NextInBox()) {
    if (s == this || !SharesMask(s->vid, vid) || (s->behave & 0x20)) continue;
    for (int i = 0; i < 8; ++i)
      if (s->CollidesAt(vid, VECTOR3(p.x + offsets[i].x, p.y + offsets[i].y, coor.z), dir)) mask &= uint8_t(~(1u << i));
  }
  return mask;
}

// No sprite is excluded, so a sprite already standing on the map can be found as its own blocker.
// Null also comes back for a missing type or position, not only for a free place.
SPRITE* SPRITE_COLLECTOR::SpriteAt(VID* v, const VECTOR3* position, DIRECTION d) {
  if (!v || !position || v->MoveMask == 0) return nullptr;
  if (GlobalWorld && GlobalWorld->MarkSpriteGridZ(v, *position, d) != 0) return GroundMarker();
  for (SPRITE* s = FirstTouching(VECTOR2(position->x, position->y), v->HalfSize); s; s = NextInBox())
    if (!(s->behave & 0x20) && s->CollidesAt(v, *position, d) && SharesMask(s->vid, v)) return s;
  return nullptr;
}

SPRITE* SPRITE_COLLECTOR::SpriteAtPoint(VID* v, float x, float y, float z, DIRECTION d) {
  VECTOR3 at(x, y, z);
  return SpriteAt(v, &at, d);
}
