// What the unit tests share: "WEAP" elements and an objects file written with
// the engine's resource writer and read back through the map's weapon loader,
// sprite types of the unit classes with their link (gunner) types, a test
// clock that steps GameClock and PreviousGameClock like the frame step, and
// both random generators seeded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/game_clock.h"
#include "engine/foundation/vectors.h"
#include "engine/units/man.h"
#include "engine/units/region.h"
#include "engine/units/unit.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/world/test_world.h"

namespace gwtest {

// One 640-byte "WEAP" element, little-endian values at byte offsets.
class WeaponElement {
 public:
  WeaponElement& Int(int offset, int32_t v);
  WeaponElement& Float(int offset, float v);
  WeaponElement& AttackMask(uint32_t m) { return Int(0, int32_t(m)); }
  WeaponElement& Flags(uint32_t f) { return Int(4, int32_t(f)); }
  WeaponElement& SearchRange(float r) { return Float(24, r); }
  WeaponElement& FireRange(float r) { return Float(28, r); }
  WeaponElement& MaxAmmo(int a) { return Int(40, a); }
  WeaponElement& MinRange(float r) { return Float(88, r); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_ = std::vector<uint8_t>(640, 0);
};

// "objects.res" with its weapons and, when given, one "CNST" element.
struct ObjectsFile {
  std::vector<WeaponElement> weapons;
  bool hasConstants = false;
  std::vector<uint8_t> constants;
  // Written with RESOURCE's element writer; false when it could not be.
  bool Write(const std::string& path) const;
};

// 26 chunk values, each 4 bytes: floats and integers by position.
std::vector<uint8_t> ConstantsElement(const std::vector<uint32_t>& words);
uint32_t FloatBits(float f);

// The game clock as the frame step moves it.
class TestClock {
 public:
  explicit TestClock(int32_t start) { Set(start); }
  ~TestClock() { GameClock = PreviousGameClock = 0; }
  void Set(int32_t t) { GameClock = PreviousGameClock = t; }
  void Step(int32_t ms) {
    PreviousGameClock = GameClock;
    GameClock += ms;
  }
  // Steps until the clock reaches t (in one step).
  void StepTo(int32_t t) { Step(t - GameClock); }
  int32_t Now() const { return GameClock; }
};

class UnitTest : public ::testing::Test {
 protected:
  // Weapon numbers of the objects file the fixture loads.
  static constexpr int kNoWeapon = 0;
  static constexpr int kGun = 1;          // maximum 10, range 400
  static constexpr int kUnlimited = 2;    // maximum 999999
  static constexpr int kRifle = 3;        // a man's gunner: flag 0x800, maximum 30
  static constexpr int kPistol = 4;       // a man's gunner: flag 0x800, maximum 12
  static constexpr int kTurretGun = 5;    // head tracking and turret flags, maximum 50
  static constexpr float kRange = 400.0f;
  // Sprite type numbers.
  static constexpr int kShellType = 90;
  static constexpr int kTankType = 10;
  static constexpr int kTargetType = 11;
  static constexpr int kUnarmedType = 12;
  static constexpr int kUnlimitedType = 13;
  static constexpr int kTurretType = 14;
  static constexpr int kTurretTankType = 15;
  // Men: 20 carries a rifle (21), 22 a pistol (23); 25 is unarmed.
  static constexpr int kRifleman = 20;
  static constexpr int kRifle21 = 21;
  static constexpr int kPistolman = 22;
  static constexpr int kPistol23 = 23;
  static constexpr int kUnarmedMan = 25;
  static constexpr int kFontType = 50;

  UnitTest();
  ~UnitTest() override;

  // The weapons of the fixture's objects file, written and loaded again.
  ObjectsFile MakeObjectsFile() const;
  void LoadObjectsFile(const ObjectsFile& file);

  // A type of a unit class firing shells with the weapon.
  VID* AddUnitType(int number, int weapon, int spriteClass = B_UNIT, VID* linkType = nullptr);
  UNIT* MakeUnit(int type, VECTOR3 at, DIRECTION d = DIRECTION(0), int side = 0);
  MAN* MakeMan(int type, VECTOR3 at, DIRECTION d = DIRECTION(0));
  // A flying type of the class: 50 hit points, speed 0.1, instant
  // acceleration and turns, flight height and climb speed as given.
  static void SetFlying(VID& v, int spriteClass, float flight, float climb);
  // A region type (class B_REGION in the flagged list and draw layer 5), and
  // a region of a type with its size.
  VID* AddRegionType(int number);
  REGION* MakeRegion(int type, VECTOR3 at, VECTOR2 size);

  TempDir dir_;
  LogCapture log_{dir_};
  TestWorld world_;
  TestClock clock_{1000};
  VID* shell_ = nullptr;
};

}  // namespace gwtest
