// SPRITE: the base class of every object placed on a map - units, buildings,
// shells, smoke, regions, menu frames, text and the mouse cursor. It holds the
// position, the sprite type, the facing, the animation with its frame window,
// hit points, a goal, a command, a place in a link chain, a reference count, a
// flag word and, on demand, an extra-data record with the four action stacks.
//
// Lifetime: the map owns every sprite with a real type and deletes it; goals,
// sprite lists and goal-carrying holders add references and are told to let go
// when it is deleted. A marker sprite (the empty type, used as a point goal)
// starts at 0 and is deleted by the release that brings it back to 0.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/block_pool.h"
#include "engine/foundation/list.h"
#include "engine/foundation/text_string.h"
#include "engine/foundation/vectors.h"
#include "engine/render/color.h"
#include "engine/world/act.h"
#include "engine/world/vid.h"

class STREAM;

// Flag word bits.
constexpr uint32_t SF_UNITBIT0 = 0x1;
constexpr uint32_t SF_UNITBIT1 = 0x2;
constexpr int SF_COMMAND_SHIFT = 2;
constexpr uint32_t SF_COMMAND_MASK = 0x1F << SF_COMMAND_SHIFT;
constexpr int SF_ATTACK_SHIFT = 7;
constexpr uint32_t SF_ATTACK_MASK = 0x7 << SF_ATTACK_SHIFT;
constexpr uint32_t SF_MOVING = 0x400;
constexpr uint32_t SF_HIDDEN = 0x800;
constexpr uint32_t SF_BLOCKED = 0x1000;
constexpr uint32_t SF_JUMPTOGOAL = 0x2000;
constexpr uint32_t SF_REVERSE = 0x4000;
constexpr uint32_t SF_SOUNDPLAYED = 0x8000;
constexpr uint32_t SF_FIRED = 0x10000;
constexpr int SF_SIDE_SHIFT = 17;
constexpr uint32_t SF_SIDE_MASK = 0x7 << SF_SIDE_SHIFT;
constexpr int SF_KILLER_SHIFT = 20;
constexpr uint32_t SF_KILLER_MASK = 0x7 << SF_KILLER_SHIFT;
constexpr uint32_t SF_FIREHOLD = 0x800000;
constexpr uint32_t SF_ARRIVEDX = 0x1000000;
constexpr uint32_t SF_ARRIVEDY = 0x2000000;
constexpr uint32_t SF_INVISIBLE = 0x4000000;
constexpr uint32_t SF_NOGRID = 0x8000000;
constexpr uint32_t SF_PAUSEWAIT = 0x10000000;

// The action stacks every sprite has.
constexpr int kSpriteStackCount = 4;

// Commands (flag bits 2-6).
constexpr int CMD_NONE = 0;
constexpr int CMD_GOTO = 1;
constexpr int CMD_ATTACK = 3;
constexpr int CMD_ATTACK_PLACE = 4;
constexpr int CMD_TURN = 7;
constexpr int CMD_FOLLOW = 8;
constexpr int CMD_STAND_FIRM = 10;
constexpr int CMD_PAUSE = 18;

// Remaining life that never runs out.
constexpr int kUnlimitedLife = 999999;

// The creation parameters of the next sprite: the map's sprite-record reader
// points SpriteCreateParams at the one static record just before it creates a
// sprite, and the full constructor takes them and clears the pointer.
struct SPRITE_CREATE_PARAMS {
  int32_t side = 0;
  VECTOR3 scale{1.0f, 1.0f, 1.0f};
  GAMMA gamma;
};
// The one record, with its defaults on first use.
SPRITE_CREATE_PARAMS& SpriteCreateRecord();
extern SPRITE_CREATE_PARAMS* SpriteCreateParams;

// The size of a sprite record from format version 16 on, and before it.
constexpr int kSpriteRecordSize = 48;
constexpr int kSpriteRecordSizeV15 = 28;
constexpr int kSpriteRecordSizeOld = 14;

class SPRITE;

struct SPRITE_EXDATA {
  explicit SPRITE_EXDATA(SPRITE& s);
  // Made for sprite after sprite when a map loads: from the block pools.
  static void* operator new(size_t size) { return block_pool::Allocate(size); }
  static void operator delete(void* block, size_t size) { block_pool::Free(block, size); }

  VECTOR3 prevCoor;
  int32_t prevCoorTime = 0;
  int32_t lifeLeft = kUnlimitedLife;
  int32_t emitPeriod = 1;
  int32_t phaseStart = 0;
  float phase = 0.0f;
  float speed = 0.0f;
  VECTOR3 scale{1.0f, 1.0f, 1.0f};
  GAMMA gamma;
  int32_t gridFrame = -1;
  // The marks of gridFrame stand in the height grid.
  bool gridMarked = false;
  int32_t userValue = -1;
  int32_t shots = 0;
  LIST<int> ints;
  LIST<ACT> stacks[kSpriteStackCount];
  // Per stack, how many slots from the bottom hold lines that were written
  // since the stack was last filled, loaded or copied: raising a stack's count
  // (ACT_GOTO_STACK) brings back popped lines only up to this number.
  int32_t writtenLines[kSpriteStackCount] = {0, 0, 0, 0};
  int32_t activeStack = 0;
  STRING name;
  int32_t team = -1;
  VID* exVid = nullptr;
  int32_t variant = 0;
  // The goals that saved-command lines (code 74, written by action 70) hold
  // a reference on, with the value each such line carries in var1: the
  // goal's id, or, for a marker (which has no id), a token below -1 that
  // only this ledger knows. Each entry holds one reference.
  struct HeldGoal {
    int32_t token;
    SPRITE* sprite;
  };
  std::vector<HeldGoal> heldGoals;
};

class SPRITE {
 public:
  // A marker: a plain point of the empty type, outside the spatial index.
  SPRITE(VECTOR3 coor, DIRECTION dir);
  // A sprite of a type; the creator (or linked sprite) may be null.
  SPRITE(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* creator);
  SPRITE(const SPRITE&) = delete;
  SPRITE& operator=(const SPRITE&) = delete;
  // Sprites of every class come from the block pools, a pool per size: a map
  // of a hundred thousand sprites is made without as many allocator calls.
  // The virtual destructor passes the size of the sprite's own class.
  static void* operator new(size_t size) { return block_pool::Allocate(size); }
  static void operator delete(void* block, size_t size) { block_pool::Free(block, size); }

  // The nine virtual operations, in slot order; derived classes keep them.
  virtual ~SPRITE();
  virtual int Action(int code, int var1, int var2, int var3);
  virtual void DoCommand();
  virtual void MoveZ();
  virtual void OnSpriteDelete(SPRITE* s);
  virtual void Draw();
  virtual int Think();
  virtual void DebugText();
  virtual void DrawGoal();

  void AddRef() { ++refCount; }
  int Release();
  // Deletes the sprite. While the spatial index defers deletions (its frame
  // walk, a sprite's own step or action) the sprite leaves the index, its
  // chain and every holder at once, is marked dead and is freed when the
  // deferral ends, so that a step that deleted its own sprite can still
  // look at it and stop.
  void Delete();
  bool IsDead() const { return dead_; }
  void Error(unsigned kind, const char* text, int value) const;

  // The sprite's id (0 for a marker).
  int32_t GetId() const { return id; }

  // Extra data, made when first written.
  SPRITE_EXDATA* CreateExData();
  SPRITE_EXDATA* GetExData() const { return exData; }

  // Goal and command.
  void SetGoal(SPRITE* s);
  // Sets command and goal on this sprite alone; 1 when the command was
  // refused (commands 1 to 15 need a goal) and became 0, else 0.
  int SetCommandOnly(int command, SPRITE* goal);
  // The same, and an armed link child takes the same command and goal.
  int SetCommand(int command, SPRITE* goal);
  void SetCommandBits(int command) { flags = (flags & ~SF_COMMAND_MASK) | ((uint32_t(command) & 0x1F) << SF_COMMAND_SHIFT); }

  // The pause: timer t ms in command 18 (t = 0 ends a running pause);
  // clears SF_PAUSEWAIT. The result of SetCommand, 0 when nothing changed.
  int SetPause(int t);

  // Direction and frame window.
  void SetOwnDirection(DIRECTION d);
  void SetDirection(DIRECTION d);
  void CreateLinkVid();

  // Link chain.
  int InsertLinkFirst(SPRITE* s);
  int AppendLink(SPRITE* s);
  void Unlink();
  // Deletes the first chain member of the type; 1 when one was deleted.
  int DeleteLinkOfVid(VID* v);

  // Action stacks, i in 0..3; out-of-range numbers do nothing. The marked
  // operations create the extra data when it is missing.
  void PushAct(int i, int code, int var1, int var2, int var3);             // creates
  void PushActBottom(int i, int code, int var1, int var2, int var3);       // creates
  void InsertActAboveStop(int i, int code, int var1, int var2, int var3);  // creates
  void SetStack(int i, const LIST<ACT>& list);                             // creates
  void ClearStack(int i);
  int HasAct(int i, int code) const;
  // A line matches a pattern when it has the pattern's code and equals it in
  // each variable that is not ACT_ANY.
  int MatchAct(int i, const ACT& pattern) const;
  // Every matching line takes the replacement's code and its variables that
  // are not ACT_ANY; returns the stack's line count.
  int ReplaceActs(int i, const ACT& pattern, const ACT& replacement);
  STRING StackToText(int i) const;
  void StackFromText(int i, const STRING& text);  // creates
  // Raises stack i's count to n again after its top lines were popped, never
  // above the lines written since it was last filled; 0 when n is out of range.
  void RaiseStackCount(int i, int n);
  // The goal that a saved-command line (code 74) names by its var1: the
  // sprite this sprite's ledger holds for the token (handed over with its
  // reference: *held is set and the caller releases it once done), else a
  // live sprite of that id, else none.
  SPRITE* TakeSavedGoal(int32_t token, bool* held);
  // Editor waypoints on stack i: 1 when the click closed a loop.
  int AddWaypoint(int i, int code, float x, float y, float z);
  int IsWaypointAt(int i, int code, float x, float y, float z) const;
  void AppendInt(int v);  // creates
  void AddInt(int v);     // creates
  void SetExUserValue(int v);  // creates
  STRING IntListToText() const;
  void IntListFromText(const STRING& text);
  // The extra-data record: behave, stacks, integer list and name. The writer
  // empties stacks holding only ACT_STOP_STACK. The reader takes the format
  // version; keep 999 lets goal ids absent from the map's table name the
  // live sprite of that id. The reader returns false (and reports) when the
  // record cannot be trusted.
  void SaveExData(STREAM& s);
  bool LoadExData(STREAM& s, int version, int keep);

  // The name; a named sprite is listed by the spatial index.
  void SetName(const STRING& name);
  bool HasName() const { return exData && !exData->name.IsEmpty(); }

  // ---- Records, side, team, animation, colour, scale and sound ----

  // Writes the 48-byte sprite record; a hidden sprite writes nothing.
  void Save(STREAM& s) const;
  // Stores the record at `at` (kSpriteRecordSize bytes); false, and nothing
  // stored, for a hidden sprite.
  bool StoreRecord(unsigned char* at) const;
  // Moves the sprite and its chain to side 0 to 7 (other sides refused).
  void SetSide(int side);
  void SetTeam(int team);
  void ChangeAnimation(int n);
  void AdvanceFrame();
  int FireAnimationEvent(int n, SPRITE* source);
  VECTOR3 GetFramePoint() const;
  void SetScale(const VECTOR3& v);
  void SetGamma(GAMMA g);
  GAMMA GetGamma() const;
  void SetExVid(VID* v);
  int PlaySFX(int sfx);
  // The volume factor of the sprite's sounds.
  float GetSfxFactor() const;
  // The hit source that the children of the animation being fired see.
  SPRITE* GetHitSource() const { return hitSource_; }

  // ---- Movement and turning ----

  int StartMove();
  void StopCommand();
  float GetBaseSpeed() const;
  void ChooseMoveAnimation();
  // Turns toward t at the type's turn rate over dt ms; the difference left.
  DIRECTION TurnToward(DIRECTION t, int dt);
  void GetDirectionAndDistanceTo(const VECTOR2& p, DIRECTION* d, float* distance) const;
  void TurnToGoal(int dt);

  // ---- The motion step ----

  void Move(VECTOR3& out);
  void SetCoor(const VECTOR3& p);
  void SetCoor2(const VECTOR2& p);
  void SetX(float x) { SetCoor(VECTOR3(x, coor.y, coor.z)); }
  void SetY(float y) { SetCoor(VECTOR3(coor.x, y, coor.z)); }
  void SetZ(float z) { SetCoor(VECTOR3(coor.x, coor.y, z)); }
  // Outside the map: turns back toward it over this frame and answers 1.
  int CheckMapBorder(const VECTOR3& p);
  static bool IsInRange(float target, float from, float to, float tolerance);

  // ---- Collision and placement ----

  int IsLineOfFireBlocked(const VECTOR3& p);
  SPRITE* TracePath(VECTOR3& p);
  // The shape part of the collision test of this sprite against a type
  // placed at p facing d (the box test has passed).
  int Collide(const VID* t, const VECTOR3& p, DIRECTION d) const;
  bool BoxOverlaps(const VID* t, const VECTOR3& p) const;
  // Box, shape and height together.
  bool CollidesAt(const VID* t, const VECTOR3& p, DIRECTION d) const {
    return BoxOverlaps(t, p) && Collide(t, p, d) && ZOverlaps(t, p.z);
  }
  bool CollidesWithSprite(const SPRITE* s) const { return CollidesAt(s->vid, s->coor, s->dir); }
  SPRITE* GetBlockerAt(const VECTOR3& p);
  SPRITE* GetBlockerAtXYZ(float x, float y, float z) { return GetBlockerAt(VECTOR3(x, y, z)); }
  SPRITE* GetSpriteBlockerAt(const VECTOR3& p);
  SPRITE* GetMoveBlocker(const VECTOR3& p);
  SPRITE* FindMoveBlocker(VECTOR3& p);
  DIRECTION SteerAround(DIRECTION t, int dt);
  uint8_t GetFreeNeighbourMask(const VECTOR2& p, const VECTOR2& step);

  // ---- Combat ----

  // The sprite (or its armed link child) may attack the other sprite.
  bool IsEnemy(const SPRITE* other) const;
  // The best enemy unit in the weapon's range, or none.
  SPRITE* FindRandomTarget();
  // Per-frame aiming, ammunition and firing; stores and returns the attack
  // mode: 0 idle, 2 goal reachable but not hit now, 3 goal far off, 4 firing.
  int AutoTarget();
  // Gives the attack command when the target may be attacked; always 0.
  int TryAttack(SPRITE* target);
  // TryAttack on a marker sprite made at the point.
  int TryAttackPoint(const VECTOR3& p);
  // SetCommand with a marker sprite at the point as the goal.
  int CommandPoint(int command, const VECTOR3& p);
  // The move command toward a sprite or a point.
  void MoveToSprite(SPRITE* target);
  void MoveToPoint(const VECTOR3& p);
  void MoveToPointXYZ(float x, float y, float z) { MoveToPoint(VECTOR3(x, y, z)); }
  // Creates the children of the current animation; the child made in the
  // last pass, or none when that pass made none.
  SPRITE* Fire();
  // Stores hit points, starting the wound and death animations.
  void SetHp(int h);
  // Hit points as a fraction of the maximum, 255 at full.
  int GetHpLevel() const;
  int GetTargetPriority() const;
  int GetDamageRating() const { return 0; }
  void SetAttackMode(int m) { flags = (flags & ~SF_ATTACK_MASK) | ((uint32_t(m) & 7) << SF_ATTACK_SHIFT); }
  // Draws by a type's generator (the runtime one for sync types): 0 to n,
  // 0 to x, both components lo + up to hi - lo, and up to the limits; the
  // vector draws take y first.
  static int RandomForVid(const VID* v, int n);
  static float RandomFloatForVid(const VID* v, float x);
  static VECTOR2 RandomRangeVec2(const VID* v, float lo, float hi);
  static VECTOR2 RandomVec2(const VID* v, const VECTOR2& limits);

  // What unit kinds answer for combat: a region's area (width and height;
  // the map's size when it covers the whole map), whether it covers the
  // whole map, and a train engine's command. The plain sprite answers the
  // region size, false, and ignores the command.
  virtual VECTOR2 GetTargetPoint() const;
  virtual bool IsWholeMapRegion() const { return false; }
  virtual void SetTrainCommand(int command, int a, int b, int c);
  // Asks for the memory that a copy and a deletion of the sprite reach
  // (the sprite, its extra data and its entries in the spatial index; a
  // train car's dots and neighbours as well) to be brought into the cache
  // without waiting for it, so that the misses of a cut overlap instead of
  // coming one after the other. Step 0 asks for what the sprite's own
  // fields lead to; step 1, called a while later (after the copy of a cut),
  // for what those lead to in turn, and for what those lead to. Changes
  // nothing.
  virtual void FetchForDeletion(int step) const;

  // Random numbers: from the runtime generator for types with the sync
  // flag, which every map load reseeds, else from the engine's own.
  int Random(int n) const;
  float RandomFloat(float x) const;
  VECTOR2 RandomOffset(float lo, float hi) const;

  // Inline queries.
  float GetX() const { return coor.x; }
  float GetY() const { return coor.y; }
  float GetZ() const { return coor.z; }
  const VECTOR3& GetCoor() const { return coor; }
  VECTOR2 GetCoor2() const { return VECTOR2(coor.x, coor.y); }
  VID* GetVid() const { return vid; }
  int GetSide() const { return int((flags & SF_SIDE_MASK) >> SF_SIDE_SHIFT); }
  void SetSideBits(int side) { flags = (flags & ~SF_SIDE_MASK) | ((uint32_t(side) & 7) << SF_SIDE_SHIFT); }
  int GetBehave() const { return behave; }
  void SetBehave(int w) { behave = w; }
  SPRITE* GetGoal() const { return goal; }
  DIRECTION GetDirection() const { return dir; }
  int GetAnimation() const { return animation; }
  int GetFrame() const { return frame; }
  int GetFirstFrame() const { return firstFrame; }
  int GetLastFrame() const { return lastFrame; }
  int GetTimer() const { return timer; }
  void SetTimer(int ms) { timer = ms; }
  int GetHp() const { return hp; }
  int GetRefCount() const { return refCount; }
  float GetSpeedXY() const { return speed; }
  float GetSpeedZ() const { return speedZ; }
  int GetCommand() const { return int((flags & SF_COMMAND_MASK) >> SF_COMMAND_SHIFT); }
  bool IsCommand(int n) const { return GetCommand() == n; }
  int GetAttackMode() const { return int((flags & SF_ATTACK_MASK) >> SF_ATTACK_SHIFT); }
  SPRITE* GetLink() const { return link; }
  SPRITE* GetParent() const { return parent; }
  bool IsLinked() const { return parent != nullptr; }
  bool IsChainFlag() const { return flags & SF_INVISIBLE; }
  bool IsArrived() const { return (flags & (SF_ARRIVEDX | SF_ARRIVEDY)) == (SF_ARRIVEDX | SF_ARRIVEDY); }
  void SetFlagBit0() { flags |= SF_UNITBIT0; }
  bool IsDying() const { return animation > ANI_BIRTH; }
  int GetElapsed() const;
  float GetGroundZ() const;
  bool IsClass(int n) const { return vid->SpriteClass == n; }
  uint32_t TestVidMask(uint32_t m) const { return vid->SpriteType & m; }
  bool IsHashed() const { return vid->IsHash() && !(flags & SF_NOGRID); }
  bool IsBuildsGridZ() const {
    return (vid->Property & (P_BuildSizeToGridZ | P_BuildVidZToGridZ)) && !(flags & SF_NOGRID);
  }
  bool IsNoSave() const { return flags & SF_HIDDEN; }
  bool HasAnimationEntry(int i) const;
  int GetFrameDelay() const;
  int GetDirectionIndex() const { return vid->GetDirectionIndex(dir); }
  void SetDirectionIndex(int i);
  int GetFrameDirection() const { return vid->GetDirectionFrame(dir); }
  int GetMaxHp() const { return vid->GetPlayerMaxHp(GetSide()); }
  float GetVidParam52() const { return vid->MaxZSpeed[0]; }
  bool HasWeapon() const { return vid->HasWeapon(); }
  bool HasLinkVidChild() const { return link && vid->LinkVidPtr && link->vid == vid->LinkVidPtr; }
  bool NeedsLinkVidChild() const { return vid->LinkVidPtr && !HasLinkVidChild(); }
  bool HasArmedLink() const { return HasLinkVidChild() && link->vid->HasWeapon(); }
  int GetWeaponParam0() const;
  float GetWeaponParam7() const;
  float GetWeaponRange() const;
  float GetWeaponRange2() const;
  int GetRelation(int side) const;
  bool IsEnemyOf(const SPRITE* s) const { return GetRelation(s->GetSide()) == 1; }
  DIRECTION GetDirectionToSprite(const SPRITE* s) const { return GetDirectionTo(s->GetCoor2()); }
  DIRECTION GetDirectionTo(const VECTOR2& p) const;
  float DistanceTo(const SPRITE* s) const { return GetCoor2().ApproxDistance(s->GetCoor2()); }
  float DistanceToPoint(const VECTOR2& p) const { return GetCoor2().ApproxDistance(p); }
  float DistanceToPoint3(const VECTOR3& p) const { return (coor - p).ApproxLength(); }
  float DistanceExact(const SPRITE* s) const { return (GetCoor2() - s->GetCoor2()).Length(); }
  // The screen place through the map's camera (its zoom), and without it.
  VECTOR2 GetScreenPosition() const;
  VECTOR2 GetScreenCoor() const;
  VECTOR2 GetBoxMin() const;
  VECTOR2 GetBoxMax() const;
  bool ZOverlaps(const VID* v, float z) const { return coor.z + vid->SizeXYZ.z >= z && coor.z <= z + v->SizeXYZ.z; }
  bool ZOverlapsSprite(const SPRITE* s) const { return ZOverlaps(s->vid, s->coor.z); }
  GAMMA GetExGamma() const { return exData ? exData->gamma : GAMMA(); }
  VECTOR3 GetScale() const { return exData ? exData->scale : VECTOR3(1.0f, 1.0f, 1.0f); }
  int GetTeam() const { return exData ? exData->team : -1; }
  STRING GetName() const { return exData ? exData->name : STRING(); }
  VID* GetExVid() const { return exData ? exData->exVid : nullptr; }
  // Stack i, or a shared empty stack that must never be written.
  const LIST<ACT>& GetStack(int i) const;
  ACT* GetActAt(int i, int j) const;
  bool IsStackEmpty(int i) const;
  int GetIntCount() const { return exData ? exData->ints.Count() : 0; }
  bool HasInt(int v) const { return exData && exData->ints.Find(v) >= 0; }
  int GetIntAt(int i) const;
  int FindInt(int v) const;

  // The draw order: y - z less the view origin's y.
  // The editor's overlay (sprite_overlays.cpp): the sprite's box, number and
  // shape, and one action stack drawn as lines, marks and numbers.
  void DrawEditorBox();
  void DrawStack(int k);

  float GetDrawOrder() const;
  // Point tests of the searches.
  bool IsPointInside(const VECTOR2& p) const;
  bool IsPointInFootprint(const VECTOR2& p) const;

  // Fields. The type stands beside the place: the collision walk reads both
  // of every sprite near a step, and finds them in one cache line.
  VECTOR3 coor;
  int32_t refCount = 0;
  VID* vid = &EmptyVid;
  SPRITE* goal = nullptr;
  SPRITE* link = nullptr;
  SPRITE* parent = nullptr;
  int32_t animation = 0;
  int32_t timer = 0;
  int32_t hp = 0;
  SPRITE_EXDATA* exData = nullptr;
  int32_t firstFrame = 0;
  int32_t frame = 0;
  int32_t lastFrame = 0;
  int32_t stepTime = 0;
  int32_t birthTime = 0;
  VECTOR3 push;
  float speed = 0.0f;
  float speedZ = 0.0f;
  int32_t behave = 0;
  uint32_t flags = 0;
  DIRECTION dir;

 private:
  void SetFrameWindow(int ani, int variant);
  void RebuildWindowFor(DIRECTION d);
  void TellHoldersOfDeletion();
  void CloseChain();
  // Everything deletion does short of freeing the memory.
  void Retire();
  // Gives back the references that saved-command lines hold.
  void ReleaseHeldGoals();
  // Notes the sprite that a goal-carrying line written into a stack names
  // (see sprite_referrers.h).
  void NoteLineGoal(const ACT& a) const;
  void NoteLineGoals(const LIST<ACT>& stack) const;
  // The stack work of the command step and its parts.
  enum class StackResult { Done, Waiting, Deleted };
  StackResult WorkStacks();
  int TakeWaitLine(const ACT& a, int* done);
  void RunAnimationLine(const ACT& a);
  void EndAnimation();
  void WrapUp();
  bool StepCurvePhase();
  void EmitByAnimation(int dt);
  SPRITE* FireByFrame();
  // The parts of Fire: the barrels a two-barrel weapon fires this time, a
  // child's place relative to the sprite (and the sideways part of it that
  // its aim keeps), the way it faces, whether its birth place is free or can
  // be cleared, what a dying or lit parent passes on, its aim at the goal,
  // and the end of a fire command.
  void PickBarrels(int count, const WEAPON* w, int* first, int* end);
  VECTOR2 ChildOffset(int a, const VID* child, int i, int count, const VECTOR3& offset, const VECTOR2& along,
                      const VECTOR2& across, VECTOR2* side);
  DIRECTION ChildDirection(const VID* child, bool hitShown) const;
  bool ClearBirthPlace(VID* child, const VECTOR3& at, DIRECTION d);
  void PassOnToChild(SPRITE* c, int a, const VID* child);
  void AimChild(SPRITE* c, const VID* child, const WEAPON* w, const VECTOR2& side);
  void EndFireCommand();
  void MaybeThink();
  void DeathBlast(SPRITE* fired);
  bool EndDeath(SPRITE* fired);
  // Action helpers.
  void BuildUnit(int type, int x, int y);
  void ChangeVid(int number, int animation, int direction);
  int Damage(int amount, SPRITE* source);
  void Repair();
  void SetInvisible(int on, int noGrid);
  void ShowChain(bool show);
  void DestroyByType(int type, int x, int y);
  int GetItemType(int mask);
  int CopyStacksTo(int which, SPRITE* to);
  void SaveCommand();
  void RestoreCommand(int command, int32_t token);
  void Fidget();
  int AccelerationQuery() const;
  bool CheckStackNumber(int i, const char* what) const;
  void SynchroWarning(const char* text) const;
  void Carry(const VECTOR3& d, int depth);
  void SetCoorAt(const VECTOR3& p, int depth);
  bool IsGroundBlocked(const VECTOR3& p) const;
  SPRITE* FirstSpriteBlocker(const VECTOR3& p, bool skipLayered);

  SPRITE* hitSource_ = nullptr;
  bool dead_ = false;

  int32_t id = 0;
  // Where the spatial index last put the sprite in its active list: a hint
  // that spares a search of the whole list when the sprite leaves it.
  int32_t activeSlot = -1;
  // Where the spatial index keeps the sprite as a unit: the side list that
  // holds it (-1 none) and its slot there, and its bucket of the unit grid
  // and its slot in the bucket. Only the index writes them.
  int32_t unitList = -1;
  int32_t unitSlot = -1;
  int32_t unitCell = -1;
  int32_t unitCellSlot = -1;
  // Its bucket of the index's place grid (every sprite of the index by home
  // cell) and its slot there. Only the index writes them.
  int32_t placeCell = -1;
  int32_t placeSlot = -1;
  // Where the spatial index last put the sprite in its list of named sprites:
  // a hint that spares a search of the whole list when the name goes.
  int32_t namedSlot = -1;
  // Where the spatial index keeps the sprite in the sprite list of its home
  // cell, in the layer list of its draw cell and in its wind list (-1 none):
  // a spot may hold any number of sprites, and the lists take and give
  // one without a search (SPRITE_LIST's lists with a slot). Only the index
  // writes them.
  int32_t homeSlot = -1;
  int32_t layerSlot = -1;
  int32_t windSlot = -1;
  friend class SPRITE_COLLECTOR;
};

// The size of a region sprite (class B_REGION), which regions keep
// themselves; the region class sets this when it exists. The footprint test
// of a sprite reads it, and sprites of other classes never do.
using RegionSizeFunction = VECTOR2 (*)(const SPRITE& region);
extern RegionSizeFunction RegionSizeOf;

// A source that may take the place of the generators for SPRITE::Random: it
// answers true and sets *value when it supplies the draw of the sprite, false
// to leave the draw to the type's generator. Tests script the draws of the
// sprites they watch through it; none is set in the program.
using SpriteDrawSource = bool (*)(const SPRITE& sprite, int n, int* value);
extern SpriteDrawSource SpriteRandomSource;

// What the blocker searches answer when the ground blocks: a marker sprite
// that never stands on a map. Callers compare against it.
SPRITE* GroundMarker();

// IsWithin(a, b, c): b - c <= a <= b + c.
inline bool IsWithin(float a, float b, float c) { return b - c <= a && a <= b + c; }
// The point lies within centre - half to centre + half in both axes.
inline bool IsPointInBox(const VECTOR2& p, const VECTOR2& centre, const VECTOR2& half) {
  return IsWithin(p.x, centre.x, half.x) && IsWithin(p.y, centre.y, half.y);
}
