#include "engine/world/sprite.h"

#include <climits>
#include <cmath>

#include "engine/data/weapon.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/fetch_lines.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/int_arith.h"
#include "engine/foundation/random.h"
#include "engine/foundation/script_work.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/sprite_referrers.h"
#include "engine/world/world_host.h"

SPRITE_CREATE_PARAMS* SpriteCreateParams = nullptr;
RegionSizeFunction RegionSizeOf = nullptr;
SpriteDrawSource SpriteRandomSource = nullptr;

SPRITE_CREATE_PARAMS& SpriteCreateRecord() {
  static SPRITE_CREATE_PARAMS record;
  return record;
}

namespace {

// Box sides are the frame size times 1.3, halved.
constexpr float kBoxScale = 1.3f / 2.0f;
// Random spread of a P_MoveWithAnyDirection sprite's start position.
constexpr float kStartSpread = 2.0f;

const LIST<ACT>& EmptyStack() {
  static const LIST<ACT> empty;
  return empty;
}

WEAPON* WeaponOf(const VID* v) { return v ? v->Weapon : nullptr; }

}  // namespace

SPRITE_EXDATA::SPRITE_EXDATA(SPRITE& s)
    : prevCoor(s.coor.x, s.coor.y, 0.0f), lifeLeft(s.vid->LifeTime), phaseStart(GameClock) {
  VID* v = s.vid;
  if (SpriteCreateParams) {
    scale = SpriteCreateParams->scale;
    gamma = SpriteCreateParams->gamma;
  }
  if (v->IsMoveWithAnyDirection()) {
    // The type's life time may be any int: the spread is reckoned in 64 bits.
    if (lifeLeft != kUnlimitedLife && lifeLeft > 4)
      lifeLeft = ClampToInt32(int64_t(lifeLeft) + s.Random(lifeLeft / 2) - lifeLeft / 4);
    if (!SpriteCreateParams) scale = scale + scale * (s.RandomFloat(0.6f) - 0.3f);
  }
  if (v->IsSkipGridw()) variant = s.Random(v->NoDir - 1);
  speed = v->MaxSpeed[0] != v->MaxSpeed[1] ? v->MaxSpeed[0] + s.RandomFloat(v->MaxSpeed[1] - v->MaxSpeed[0])
                                           : v->MaxSpeed[0];
}

SPRITE::SPRITE(VECTOR3 c, DIRECTION d) : coor(c), stepTime(GameClock), birthTime(GameClock), dir(d) {
  SetFrameWindow(ANI_STAND, 0);
  EmptyVid.AddSprite(0);
}

SPRITE::SPRITE(VID* v, VECTOR3 c, DIRECTION d, SPRITE* creator) : coor(c), vid(v ? v : &EmptyVid), dir(d) {
  // 1. Types that stand on the ground take its height, offset by the
  // creator's height when there is a creator.
  if (vid->IsZeroZ() && GlobalWorld) {
    float ground = GlobalWorld->GetVidGroundZ(vid, GetCoor2(), dir);
    coor.z = creator ? c.z - creator->coor.z + ground : ground;
  }
  // 2. A sprite made from a saved record stands where it was saved: the
  // spread would move it a little further at every load.
  if (vid->IsMoveWithAnyDirection() && !SpriteCreateParams) {
    VECTOR2 jitter = RandomOffset(-kStartSpread, kStartSpread);
    coor.x += jitter.x;
    coor.y += jitter.y;
  }
  // 3. Side: the creation record, the creator, else the weapon's default.
  int side = 0;
  if (SpriteCreateParams) {
    side = SpriteCreateParams->side;
  } else if (creator) {
    side = creator->GetSide();
  } else {
    const VID* from = vid->NWeapon == 0 && vid->LinkVidPtr ? vid->LinkVidPtr : vid;
    if (WEAPON* w = WeaponOf(from)) side = w->GetDefaultSide();
  }
  // 4.
  stepTime = birthTime = GameClock;
  // 5.
  const VID* behaveFrom = vid->LinkVidPtr && vid->LinkVidPtr->HasWeapon() ? vid->LinkVidPtr : vid;
  if (WEAPON* w = WeaponOf(behaveFrom)) behave = w->GetDefaultBehave();
  // 6.
  flags = 0;
  SetSideBits(side);
  dir = 0;
  hp = GetMaxHp();
  // 7.
  if (creator && vid->IsDblLight()) push = creator->push;
  // 8.
  bool templated = SpriteCreateParams && (SpriteCreateParams->scale != VECTOR3(1.0f, 1.0f, 1.0f) ||
                                          !SpriteCreateParams->gamma.IsZero());
  if (vid->NeedsStep || templated) CreateExData();
  SpriteCreateParams = nullptr;
  // 9. Start animation and its frame window.
  const int* count = vid->AnimFrameCount;
  if (count[ANI_STAND] == 0 && count[2] == 0 && count[ANI_DEATH] > 0)
    animation = ANI_DEATH;
  else if (count[ANI_BIRTH] > 0 && !(GlobalWorld && GlobalWorld->IsLoading()))
    animation = ANI_BIRTH;
  int variant = 0;
  if (vid->IsSkipGridw() && creator && creator->vid->IsSkipGridw() && creator->exData) {
    variant = creator->exData->variant;
    if (exData) exData->variant = variant;
  }
  SetFrameWindow(animation, variant);
  // 10.
  SetDirection(d);
  // 11. Idle animations start at a random frame.
  if (animation == ANI_STAND && lastFrame > firstFrame && !vid->IsOnePhase() && !(vid->SpriteType & U_MENU))
    frame += Random(lastFrame - firstFrame);
  // 12.
  if (vid != &EmptyVid) {
    refCount = 1;
    id = RegisterSpriteId(this);
    if (GlobalSpriteCollector) GlobalSpriteCollector->Insert(this);
    // A script's run that makes it is charged for it (so is one that
    // deletes it, Retire).
    script_work::Made(1);
  }
  // 13.
  CreateLinkVid();
  vid->AddSprite(GetSide());
  if (IsBuildsGridZ() && GlobalWorld) GlobalWorld->SetSpriteGrid(this);
}

void SPRITE::SetFrameWindow(int ani, int variant) {
  int count = vid->AnimFrameCount[ani];
  firstFrame = vid->AnimFirstFrame[ani];
  if (vid->IsSkipGridw()) firstFrame += variant * count;
  frame = firstFrame;
  lastFrame = firstFrame + count - 1;
}

SPRITE::~SPRITE() {
  if (vid == &EmptyVid) {
    if (refCount != 0) Error(ERR_INVALID, "noRef for SPRITE with EmptyVid", refCount);
    EmptyVid.RemoveSprite(GetSide());
    delete exData;
    return;
  }
  if (!dead_) Retire();
  // 7.
  delete exData;
  exData = nullptr;
}

void SPRITE::FetchForDeletion(int step) const {
  if (step == 0) {
    FetchLines(this, sizeof(SPRITE));
    FetchLines(exData, sizeof(SPRITE_EXDATA));
  }
  if (!GlobalSpriteCollector || IsDead()) return;
  GlobalSpriteCollector->FetchForRemoval(this, step);
  if (step == 1) GlobalSpriteCollector->FetchForRemoval(this, 2);
}

void SPRITE::Retire() {
  // Marked first: a DESTROY event that deletes the sprite again is ignored.
  dead_ = true;
  script_work::Made(1);
  // 2.
  if (vid->ScriptFunction[SCRIPT_DESTROY] >= 0 && GlobalWorld)
    GlobalWorld->CallScriptEvent(vid->ScriptFunction[SCRIPT_DESTROY], this, 0, 0);
  if (IsBuildsGridZ() && GlobalWorld) GlobalWorld->ClearSpriteGrid(this);
  if (GlobalSpriteCollector) GlobalSpriteCollector->Remove(this);
  if (GlobalSpriteCollector && (flags & SF_HIDDEN)) GlobalSpriteCollector->NoteHidden(this, false);
  // From here on the sprite's id names nothing: lines and values that still
  // carry it resolve to no sprite.
  ReleaseSpriteId(id);
  if (GlobalWorld) GlobalWorld->OnSpriteIdReleased(id);
  // 3.
  TellHoldersOfDeletion();
  // 4.
  vid->RemoveSprite(GetSide());
  SetGoal(nullptr);
  ReleaseHeldGoals();
  // 5.
  CloseChain();
  // 6.
  if (--refCount != 0) Error(ERR_GENERAL, "Reference count non zero after delete", refCount);
}

void SPRITE::Delete() {
  if (dead_) return;
  SPRITE_COLLECTOR* index = GlobalSpriteCollector;
  if (vid != &EmptyVid && index && index->IsDeferring()) {
    Retire();
    index->DeferFree(this);
    return;
  }
  delete this;
}

void SPRITE::ReleaseHeldGoals() {
  if (!exData) return;
  std::vector<SPRITE_EXDATA::HeldGoal> held;
  held.swap(exData->heldGoals);
  for (const SPRITE_EXDATA::HeldGoal& h : held) h.sprite->Release();
}

void SPRITE::TellHoldersOfDeletion() {
  bool held = refCount > 1;
  if (held && GlobalWorld) GlobalWorld->OnSpriteDelete(this);
  // Members of its own chain may hold it too (a hanging sprite whose goal is
  // its head): they let it go now, before the chain closes and deletes them,
  // so none gives a reference back to a sprite already gone.
  if (held)
    for (SPRITE* m = link; m; m = m->link) m->OnSpriteDelete(this);
  // The units are told of a unit of a side other than 1, and everything of a
  // sprite still held; of those, only the sprites that have named it can
  // have anything to forget.
  const std::vector<int32_t> referrers = TakeReferrers(id);
  if (SPRITE_COLLECTOR* index = GlobalSpriteCollector)
    index->TellReferrers(this, referrers, held || (IsClass(B_UNIT) && GetSide() != 1), held);
  // The walks meet only what the index holds: a sprite that named this one
  // and stands in no index (hidden when another index was current, deleted
  // with none) or in a layer no walk goes through still holds it. Each is
  // told now, while anything holds the sprite, so that no pointer to it
  // outlives it.
  for (size_t i = 0; i < referrers.size() && refCount > 1; ++i)
    if (SPRITE* q = SpriteFromId(referrers[i]); q && q != this) q->OnSpriteDelete(this);
}

void SPRITE::CloseChain() {
  if (parent) {
    // The LinkVid children directly below go with it; the rest of the chain
    // closes up under the parent.
    while (link && vid->LinkVidPtr && link->vid == vid->LinkVidPtr) link->Delete();
    parent->link = link;
    if (link) link->parent = parent;
    link = nullptr;
    parent = nullptr;
    return;
  }
  // A chain head takes its whole chain with it: each deleted member closes
  // the chain up under this sprite again.
  while (link) {
    SPRITE* next = link;
    next->Delete();
    if (link == next) link = nullptr;  // a member that failed to unhook itself
  }
}

int SPRITE::Release() {
  --refCount;
  if (refCount > 0) return refCount;
  if (refCount == 0) {
    Delete();
    return 0;
  }
  Error(ERR_INVALID, "noRef at Release", refCount);
  return 0;
}

void SPRITE::Error(unsigned kind, const char* text, int value) const {
  if (!ErrorLog) return;
  int number = vid && vid != &EmptyVid ? vid->Number : -1;
  ErrorLog->Error("SPRITE [%i](%i,%i,%i)", kind, text, value, number, TruncToInt(coor.x), TruncToInt(coor.y),
                  TruncToInt(coor.z));
}

SPRITE_EXDATA* SPRITE::CreateExData() {
  if (!exData) exData = new SPRITE_EXDATA(*this);
  return exData;
}

void SPRITE::OnSpriteDelete(SPRITE* s) {
  if (!s) return;
  if (link) link->OnSpriteDelete(s);
  if (goal == s) {
    if (animation == ANI_FIGHT && !(flags & SF_FIRED))
      SetCommandOnly(CMD_ATTACK_PLACE, new SPRITE(s->coor, s->dir));  // the attack goes on against the place
    else
      SetCommandOnly(CMD_NONE, nullptr);
  }
  if (!exData || s->id == 0) return;
  // Saved commands naming it give their references back.
  std::vector<SPRITE_EXDATA::HeldGoal>& ledger = exData->heldGoals;
  for (size_t i = ledger.size(); i-- > 0;)
    if (ledger[i].sprite == s) {
      ledger.erase(ledger.begin() + std::ptrdiff_t(i));
      s->Release();
    }
  for (LIST<ACT>& stack : exData->stacks)
    for (int i = 0; i < stack.Count(); ++i)
      if (IsGoalActCode(stack[i].code) && stack[i].var1 == s->id) {
        stack[i].code = ACT_DEAD;
        stack[i].var1 = 0;
      }
}

void SPRITE::Draw() { vid->Draw(this); }

int SPRITE::Think() {
  if (animation > 13 || vid->ScriptFunction[SCRIPT_DETECT] < 0 || !GlobalWorld) return 0;
  return GlobalWorld->CallScriptEvent(vid->ScriptFunction[SCRIPT_DETECT], this, 0, 0);
}

void SPRITE::SetGoal(SPRITE* s) {
  // The new goal is held before the old one is let go, so that setting the
  // same goal again never frees it.
  if (s) {
    s->AddRef();
    if (s != goal) NoteReferrer(s->id, this);
  }
  SPRITE* old = goal;
  goal = s;
  if (old) old->Release();
}

void SPRITE::RebuildWindowFor(DIRECTION d) {
  if (vid->NoDir == 1 || vid->IsSkipGridw()) return;
  int offset = frame - firstFrame;
  int count = vid->AnimFrameCount[animation];
  firstFrame = vid->AnimFirstFrame[animation] + vid->GetDirectionFrame(d) * count;
  lastFrame = firstFrame + count - 1;
  frame = firstFrame + offset;
}

void SPRITE::SetOwnDirection(DIRECTION d) {
  if (d == dir) return;
  RebuildWindowFor(d);
  dir = d;
}

void SPRITE::SetDirectionIndex(int i) {
  int views = vid->DirectionCount();
  SetDirection(DIRECTION(i * 256 / views));
}

int SPRITE::InsertLinkFirst(SPRITE* s) {
  if (!s || s->parent || s == this) return 1;
  SPRITE* old = link;
  link = nullptr;
  if (old) {
    old->parent = nullptr;
    s->AppendLink(old);
  }
  link = s;
  s->parent = this;
  return 0;
}

int SPRITE::AppendLink(SPRITE* s) {
  if (!s || s->parent || s == this) return 1;
  SPRITE* last = this;
  while (last->link) last = last->link;
  last->link = s;
  s->parent = last;
  return 0;
}

void SPRITE::SetName(const STRING& name) {
  bool wasNamed = exData && !exData->name.IsEmpty();
  if (!exData && name.IsEmpty()) return;
  if (wasNamed && name.IsEmpty() && GlobalSpriteCollector && vid != &EmptyVid)
    GlobalSpriteCollector->RemoveNamed(this);
  CreateExData()->name = name;
  if (!wasNamed && !name.IsEmpty() && GlobalSpriteCollector && vid != &EmptyVid)
    GlobalSpriteCollector->AddNamed(this);
}

int SPRITE::Random(int n) const {
  int value = 0;
  if (SpriteRandomSource && SpriteRandomSource(*this, n, &value)) return value;
  return RandomForVid(vid, n);
}

float SPRITE::RandomFloat(float x) const { return RandomFloatForVid(vid, x); }

VECTOR2 SPRITE::RandomOffset(float lo, float hi) const {
  float x = lo + RandomFloat(hi - lo);
  float y = lo + RandomFloat(hi - lo);
  return VECTOR2(x, y);
}

int SPRITE::GetElapsed() const { return int(uint32_t(GameClock) - uint32_t(stepTime)); }

float SPRITE::GetGroundZ() const { return GlobalWorld ? GlobalWorld->GetVidGroundZ(vid, GetCoor2(), dir) : 0.0f; }

bool SPRITE::HasAnimationEntry(int i) const {
  if (i < 0 || i >= ANI_COUNT) return false;
  return vid->AnimFrameCount[i] > 0 || vid->ChildVidPtr[i] || vid->SFX[i];
}

int SPRITE::GetFrameDelay() const {
  return animation >= 0 && animation < ANI_COUNT ? vid->FrameSpeed[animation] : vid->DefaultFrameSpeed;
}

int SPRITE::GetWeaponParam0() const {
  WEAPON* w = WeaponOf(HasArmedLink() ? link->vid : vid);
  return w ? w->GetAttackMask() : 0;
}

float SPRITE::GetWeaponParam7() const {
  WEAPON* own = WeaponOf(vid);
  float range = own ? own->GetFireRange() : 0.0f;
  if (range == 0.0f && HasArmedLink())
    if (WEAPON* w = WeaponOf(link->vid)) range = w->GetFireRange();
  return range;
}

float SPRITE::GetWeaponRange() const {
  WEAPON* w = WeaponOf(vid->NWeapon == 0 && link ? link->vid : vid);
  return w ? w->GetMass() : 0.0f;
}

float SPRITE::GetWeaponRange2() const {
  WEAPON* w = WeaponOf(vid->NWeapon == 0 && link ? link->vid : vid);
  return w ? w->GetPushThreshold() : 0.0f;
}

int SPRITE::GetRelation(int side) const {
  return GlobalWorld ? GlobalWorld->GetSideRelation(GetSide(), side) : 0;
}

DIRECTION SPRITE::GetDirectionTo(const VECTOR2& p) const {
  VECTOR2 d = p - GetCoor2();
  if (d.x == 0.0f && d.y == 0.0f) return dir;  // no way to point at itself
  return DIRECTION(d);
}

VECTOR2 SPRITE::GetScreenPosition() const { return GlobalWorld ? GlobalWorld->MapToScreenScaled3(coor) : coor.Project(); }

VECTOR2 SPRITE::GetScreenCoor() const { return GlobalWorld ? GlobalWorld->MapToScreen3(coor) : coor.Project(); }

VECTOR2 SPRITE::GetBoxMin() const {
  VECTOR3 s = GetScale();
  return GetScreenCoor() - vid->FrameSize * VECTOR2(s.x, s.y) * kBoxScale;
}

VECTOR2 SPRITE::GetBoxMax() const {
  VECTOR3 s = GetScale();
  return GetScreenCoor() + vid->FrameSize * VECTOR2(s.x, s.y) * kBoxScale;
}

const LIST<ACT>& SPRITE::GetStack(int i) const {
  if (!exData || i < 0 || i > 3) return EmptyStack();
  return exData->stacks[i];
}

ACT* SPRITE::GetActAt(int i, int j) const {
  if (!exData || i < 0 || i > 3 || j < 0 || j >= exData->stacks[i].Count()) return nullptr;
  return &exData->stacks[i][j];
}

bool SPRITE::IsStackEmpty(int i) const {
  const LIST<ACT>& stack = GetStack(i);
  return stack.Count() == 0 || stack.Last().code == ACT_STOP_STACK;
}

int SPRITE::GetIntAt(int i) const {
  if (!exData || i < 0 || i >= exData->ints.Count()) return 0;
  return exData->ints[i];
}

int SPRITE::FindInt(int v) const {
  if (!exData) return -1;
  return exData->ints.Find(v) + 1;
}

float SPRITE::GetDrawOrder() const {
  float originY = GlobalWorld ? GlobalWorld->GetViewOrigin()->y : 0.0f;
  return coor.y - coor.z - originY;
}

bool SPRITE::IsPointInside(const VECTOR2& p) const {
  const VECTOR2& half = vid->HalfSize;
  float top = coor.y - coor.z;
  return IsWithin(p.x, coor.x, half.x) && top - vid->SizeXYZ.z - half.y < p.y && p.y < top + half.y;
}

bool SPRITE::IsPointInFootprint(const VECTOR2& p) const {
  VECTOR2 r = (RegionSizeOf ? RegionSizeOf(*this) : VECTOR2()) * 0.5f;
  VECTOR2 lo = VECTOR2(coor.x, coor.y - coor.z) - r - VECTOR2(0.0f, vid->SizeXYZ.z);
  VECTOR2 hi = GetCoor2() + r;
  return p.x >= lo.x && p.y >= lo.y && p.x <= hi.x && p.y <= hi.y;
}
