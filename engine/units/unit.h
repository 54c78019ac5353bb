// UNIT: the base of every creature, vehicle and building that moves, fights,
// carries ammunition and speaks. It adds ammunition (in 1/64 units),
// automatic target choice, an evasive steering step, the body that follows
// its turret, the idle wandering and flight of frightened civilians, and its
// dialog part.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/units/dialog_unit.h"
#include "engine/units/terrain.h"
#include "engine/world/sprite_data.h"
#include "engine/world/vid.h"

// The weapon record of a sprite type: null for no type or a type without
// weapons.
inline const WEAPON* WeaponOfVid(const VID* v) { return v && v->NWeapon != 0 ? v->Weapon : nullptr; }

class UNIT : public TERRAIN, public DIALOG_UNIT {
 public:
  // Behave word bits that units read.
  static constexpr int kAggressive = 0x1;
  static constexpr int kActive = 0x2;
  static constexpr int kFrightened = 0x20;
  // Dodge side bits of dodgeFlags.
  static constexpr uint32_t kDodgePositive = 0x1;
  static constexpr uint32_t kDodgeNegative = 0x2;
  // The maximum ammunition that never runs out.
  static constexpr int kUnlimitedAmmo = 999999;
  static constexpr int kAmmoScale = 64;

  // Action codes of units beside the named ones.
  static constexpr int ACT_REFILL = 86;
  static constexpr int ACT_GET_AMMO = 92;
  static constexpr int ACT_CHANGE_AMMO = 93;
  static constexpr int ACT_IS_TALKING = 114;
  static constexpr int ACT_COMMAND_STEP = 130;

  UNIT(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* parent);
  ~UNIT() override;

  int Action(int code, int var1, int var2, int var3) override;
  void MoveZ() override;
  int Think() override;
  void DebugText() override;

  // Adds maximum x 64 / divisor (all of it for divisor 0) up to the maximum;
  // 1 when something was added, 0 with no maximum or a full store.
  int ReloadAmmo(int divisor);
  // Heals once in the frame in which the clock passes a multiple of 1024 ms,
  // up to the side's maximum; a unit without hit points is not healed.
  void Heal(int points);
  int GetAmmo() const { return ammo / kAmmoScale; }
  // The maximum of the link type's weapon when it has one, else of the
  // unit's own type.
  int GetMaxAmmo() const;

  // A unit's own part of its saved data, after the extra data: in formats
  // before 19 its behave word, up to format 11 a list of integers (4 bytes
  // each in 11, 2 before). False, with the fault, when it cannot be read
  // whole; `part` keeps what came before the fault.
  struct SAVED_PART {
    bool hasBehave = false;
    int32_t behave = 0;
    std::vector<int32_t> ints;
  };
  static bool ReadSavedPart(STREAM& s, int version, SAVED_PART& part, SPRITE_DATA_FAULT* fault);
  // What a unit reads of a record of the oldest layout after its spare
  // bytes: before format 7 its side, then the low byte of its behave word;
  // -1 for a byte the stream did not hold.
  struct OLD_RECORD_PART {
    int side = -1;
    int behaveByte = -1;
  };
  static OLD_RECORD_PART ReadOldRecordPart(STREAM& s, int version);

  // The dialog part reaches the unit through these.
  SPRITE* DlgGetLink() override { return GetLink(); }
  void DlgError(unsigned kind, const char* text, int value) override { Error(kind, text, value); }
  VECTOR3 DlgGetCoor() override { return GetCoor(); }
  void DlgAppendLink(SPRITE* sprite) override { AppendLink(sprite); }
  void DlgPlaySFX(int sfx) override { PlaySFX(sfx); }

  // The claimed mark of a balloon passenger: a balloon that has chosen the
  // unit marks it so that no other balloon chooses it. Only train cars keep
  // the mark; every other kind is never claimed and ignores the setting.
  virtual bool IsClaimed() const { return false; }
  virtual void SetClaimed(bool) {}

  uint32_t dodgeFlags = 0;    // kDodgePositive / kDodgeNegative once chosen
  int32_t ammo = 0;           // in 1/64 units
  uint32_t lastGiveUp = 0;    // game clock of the last attack given up
  int32_t moveOrderTime = 0;  // game clock of the watched ACT_MOVE; 0 = none
  int32_t hullFollows = 0;    // the standing body turns after its turret
  int32_t evadeTurn = 0;      // evasive turn still to make, counted toward 0

 protected:
  // The command step (code 130).
  void CommandStep();
  // A standing body turns after a turret that carries a weapon with flag
  // 0x800 when the type asks for it.
  void BodyFollowsTurret(int dt);
  // The map point at a distance in a direction from the unit, on the ground
  // its type stands on there.
  VECTOR3 GroundPointToward(DIRECTION d, float distance) const;
  // The armed link child, or none.
  SPRITE* GetArmedLink() const { return HasArmedLink() ? GetLink() : nullptr; }

 private:
  int LoadData(int stream, int version, int keep);
  int ChangeAmmo(int change);
  void Dodge();
  void AttackStep(int mode);
  void IdleStep();
  void TrackHead(int dt);
  void Steer(int dt);
  void WatchMoveOrder();
  void TakeStep(VECTOR3 p);
  bool IsGiveUpOver() const;
};
