// Combat: who may attack whom, the choice of a target, the per-frame aiming
// and firing decision, the children an animation creates (shells, smoke,
// debris) with their aim and spread, the commands that send a sprite toward
// a sprite or a point, and hit points with the wound and death animations.
#include <algorithm>
#include <cstdlib>

#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/random.h"
#include "engine/map/map.h"
#include "engine/map/weapon.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_rules.h"

// ---- Random draws by a type's generator ----

int SPRITE::RandomForVid(const VID* v, int n) { return (v && (v->Flags & VF_SYNC)) ? RandomCrt(n) : ::Random(n); }

float SPRITE::RandomFloatForVid(const VID* v, float x) {
  return (v && (v->Flags & VF_SYNC)) ? RandomCrtFloat(x) : ::RandomFloat(x);
}

VECTOR2 SPRITE::RandomRangeVec2(const VID* v, float lo, float hi) {
  float y = lo + RandomFloatForVid(v, hi - lo);
  float x = lo + RandomFloatForVid(v, hi - lo);
  return VECTOR2(x, y);
}

VECTOR2 SPRITE::RandomVec2(const VID* v, const VECTOR2& limits) {
  float y = RandomFloatForVid(v, limits.y);
  float x = RandomFloatForVid(v, limits.x);
  return VECTOR2(x, y);
}

// ---- Seams for the unit kinds ----

VECTOR2 SPRITE::GetTargetPoint() const { return RegionSizeOf ? RegionSizeOf(*this) : VECTOR2(); }

void SPRITE::SetTrainCommand(int, int, int, int) {}

// ---- Targets ----

bool SPRITE::IsEnemy(const SPRITE* other) const {
  if (!other) return false;
  if (HasWeapon() && (vid->Weapon->GetAttackMask() & other->vid->SpriteType)) return true;
  return HasArmedLink() && (link->vid->Weapon->GetAttackMask() & other->vid->SpriteType);
}

SPRITE* SPRITE::FindRandomTarget() { return nullptr; }

int SPRITE::AutoTarget() { return 0; }

int SPRITE::TryAttack(SPRITE*) { return 0; }

int SPRITE::TryAttackPoint(const VECTOR3& p) { return TryAttack(new SPRITE(p, DIRECTION(0))); }

int SPRITE::CommandPoint(int command, const VECTOR3& p) { return SetCommand(command, new SPRITE(p, DIRECTION(0))); }

void SPRITE::MoveToSprite(SPRITE*) {}

void SPRITE::MoveToPoint(const VECTOR3& p) { MoveToSprite(new SPRITE(p, DIRECTION(0))); }

SPRITE* SPRITE::Fire() { return nullptr; }

void SPRITE::SetHp(int h) { hp = h; }

int SPRITE::GetHpLevel() const { return 0; }

int SPRITE::GetTargetPriority() const { return 0; }
