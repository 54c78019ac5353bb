// PLAYER: one of the map's eight sides. A player keeps the side's money, its
// relations to the other sides (1 hostile, 2 friendly, 0 neutral), the unit
// it controls and a hero that scripts name, a list of sprites, a control
// mode, a pause flag, a quest book and an input record of its own. The map
// makes all eight as PLAYER_ARCADE, which adds the side's message panel and
// the direct control of a man unit from the input: eight-way or
// rotate-and-drive movement, aiming and attacking at the pointer, stepping
// back out of places where the man got stuck, turning his weapon.
//
// The "PLAY" chunk of a map holds one 4-byte record per player: the saved id
// of its unit, 0 without one.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/foundation/text_string.h"
#include "engine/foundation/vectors.h"
#include "engine/input/input.h"
#include "engine/world/ptr_sprite.h"
#include "engine/world/sprite_list.h"
#include "engine/world/world_host.h"

class SPRITE;
class STREAM;
class MESSAGE;

// Control modes of a player.
constexpr int kControlNone = 0;
constexpr int kControlEightWay = 2;  // any mode but 0, 3 and 4 moves in eight screen directions
constexpr int kControlAimOnly = 3;
constexpr int kControlDrive = 4;

// One step of the man's trail, kept to step back along it.
struct PLAYER_ITEM {
  VECTOR3 position;
  DIRECTION direction;
  int32_t forward = 0;
  int32_t time = 0;  // game ms
};

class PLAYER {
 public:
  static constexpr int kTrailLength = 7;
  static constexpr int kStartMoney = 1000;

  explicit PLAYER(int side = 0);
  // Resets the player before its members go.
  virtual ~PLAYER();
  PLAYER(const PLAYER&) = delete;
  PLAYER& operator=(const PLAYER&) = delete;

  // ---- The virtual operations, in their order ----
  // After the map's load has bound its scripts.
  virtual void OnMapLoaded() {}
  // Drops the sprite from the list, and from unit and hero.
  virtual void OnSpriteDelete(SPRITE* sprite);
  // The "PLAY" record: the unit's saved id, 0 without one. False when the
  // stream failed.
  virtual bool Save(STREAM& stream) const;
  // Reads the record and holds the unit it names; -1, 0 or an id the map
  // did not read is no unit.
  virtual bool Load(STREAM& stream);
  // Back to the start values; the sprite list is left as it is.
  virtual void Reset();
  virtual void SpareHook() {}
  // Holds the sprite as the unit and empties the trail.
  virtual void SetUnit(SPRITE* unit);
  // The control step; nothing for the plain player.
  virtual void Tact(INPUT& input) { (void)input; }
  virtual void OnScriptOn() {}
  virtual void OnScriptOff() {}
  virtual void AddMessage(const STRING& text, float x, float y) { (void)text, (void)x, (void)y; }
  virtual void NotifySprite(SPRITE* sprite) { (void)sprite; }
  // The units text of the hero's type in the game texts, "" without a hero.
  virtual STRING GetUnitsText();

  // ---- Money, relations, modes ----
  int GetMoney() const { return money_; }
  void SetMoney(int n) { money_ = n; }
  void AddMoney(int n) { money_ = int(uint32_t(money_) + uint32_t(n)); }
  // Sides from scripts may be any number: the side is taken modulo 8.
  int GetRelation(int side) const { return relation_[side & 7]; }
  void SetRelation(int side, int relation) { relation_[side & 7] = relation; }
  int GetControlMode() const { return controlMode_; }
  void SetControlMode(int mode) { controlMode_ = mode; }
  int IsPaused() const { return paused_; }
  void SetPaused(int flag) { paused_ = flag; }
  int GetSide() const { return side_; }

  // ---- Unit, hero and sprite list ----
  SPRITE* GetUnit() const { return unit_.Get(); }
  SPRITE* GetHero() const { return hero_.Get(); }
  void SetHero(SPRITE* hero) { hero_.Set(hero); }
  SPRITE_LIST& GetSpriteList() { return sprites_; }
  INPUT& GetInput() { return input_; }

  // ---- Quests ----
  // A player keeps no quests of its own: every quest state it is asked for is
  // 0 (not yet done), and every quest it is told to set is accepted.
  int GetQuestState(int quest, int part) const;
  bool SetQuest(int quest, int part, int state);

  // ---- The control step's parts ----
  // Hands the command and goal of a group's busy member to its idle members.
  void SelectGroupTarget();
  // Direct control of the man unit from the input.
  void ChangePosition(INPUT& input);

  // Read by tests and the debug overlay.
  int GetTrailCount() const { return trailCount_; }
  const PLAYER_ITEM& GetTrailItem(int i) const { return trail_[i]; }
  bool IsSteppingBack() const { return steppingBack_ != 0; }
  VECTOR2 GetCheckPosition() const { return checkPosition_; }
  int GetCheckTime() const { return checkTime_; }

  // The default relation of side `from` to side `to`.
  static int DefaultRelation(int from, int to);

 private:
  void SetDefaultRelations();
  VECTOR3 AimPoint(INPUT& input, const VECTOR2& pointer) const;
  void StopIdleMan(SPRITE* unit);
  void KeepTrail(INPUT& input, SPRITE* unit);
  void FindFreePlace(SPRITE* unit);
  void TurnWeapon(SPRITE* unit, const VECTOR3& aim, int elapsed);

  PLAYER_ITEM trail_[kTrailLength];
  int32_t trailCount_ = 0;
  int32_t steppingBack_ = 0;
  int32_t lastTrailTime_ = 0;
  VECTOR3 stepBackTarget_;
  int32_t money_ = kStartMoney;
  int32_t relation_[8] = {};
  VECTOR2 previousPointer_;
  int32_t side_ = 0;
  int32_t controlMode_ = kControlEightWay;
  int32_t paused_ = 0;
  PTR_SPRITE unit_;
  SPRITE_LIST sprites_;
  PTR_SPRITE hero_;
  DIRECTION weaponDirection_;
  VECTOR2 checkPosition_;
  int32_t checkTime_ = 0;
  INPUT input_;
};

class PLAYER_ARCADE : public PLAYER {
 public:
  explicit PLAYER_ARCADE(int side = 0);
  ~PLAYER_ARCADE() override;

  void OnSpriteDelete(SPRITE* sprite) override;
  void Tact(INPUT& input) override;
  void AddMessage(const STRING& text, float x, float y) override;
  MESSAGE& GetMessage() { return *message_; }
  // Puts the message panel 242 and 92 pixels in from the lower-right corner
  // of a screen of that size.
  void PlaceMessage(const VECTOR2& screen);

  // The sprite-type switch typed with '[' or ']' and not carried out yet:
  // one for the whole program (0 none, 1 '[', 2 ']').
  static int PendingVidSwitch;

 private:
  std::unique_ptr<MESSAGE> message_;
};
