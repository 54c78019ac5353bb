// Ammunition: the store in 1/64 units, its changes, reloads and refills, and
// healing in the 1024 ms window.
#include <climits>

#include "tests/units/units_fixture.h"

namespace gwtest {
namespace {

class UnitAmmoTest : public UnitTest {
 protected:
  UnitAmmoTest() {
    AddUnitType(kTankType, kGun);
    AddUnitType(kUnlimitedType, kUnlimited);
    AddUnitType(kUnarmedType, kNoWeapon);
  }
};

TEST_F(UnitAmmoTest, StartsFullAndAnswersWholeUnits) {
  UNIT* u = MakeUnit(kTankType, VECTOR3(100.0f, 100.0f, 0.0f));
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->ammo, 640);
  EXPECT_EQ(u->GetMaxAmmo(), 10);
  EXPECT_EQ(u->Action(UNIT::ACT_GET_AMMO, 0, 0, 0), 10);
  u->ammo = 63;
  EXPECT_EQ(u->GetAmmo(), 0);
}

struct AmmoChange {
  int type;
  int32_t before;  // 1/64 units
  int change;      // whole units
  int32_t after;
  int answer;
};

TEST_F(UnitAmmoTest, ChangeTable) {
  const AmmoChange cases[] = {
      {kTankType, 640, -3, 448, 7},
      {kTankType, 640, -11, 0, 0},
      {kTankType, 640, INT_MIN, 0, 0},            // far below 0: empty, never negative
      {kTankType, 0, INT_MAX, INT_MAX, INT_MAX / 64},  // the sum saturates instead of wrapping
      {kTankType, 100, 5, 420, 6},                 // a change may go above the maximum
      {kUnlimitedType, 0, -5, 64 * 999999, 999999},
      {kUnlimitedType, 64, INT_MIN, 64 * 999999, 999999},
  };
  for (const AmmoChange& c : cases) {
    UNIT* u = MakeUnit(c.type, VECTOR3(100.0f, 100.0f, 0.0f));
    u->ammo = c.before;
    int answer = u->Action(UNIT::ACT_CHANGE_AMMO, c.change, 0, 0);
    EXPECT_EQ(u->ammo, c.after) << c.type << " " << c.before << " " << c.change;
    EXPECT_EQ(answer, c.answer) << c.type << " " << c.before << " " << c.change;
    u->Delete();
  }
}

TEST_F(UnitAmmoTest, ReloadByThirdsFillsOnTheFourthCall) {
  UNIT* u = MakeUnit(kTankType, VECTOR3(100.0f, 100.0f, 0.0f));
  u->ammo = 0;
  for (int expected : {213, 426, 639}) {
    EXPECT_EQ(u->ReloadAmmo(3), 1);
    EXPECT_EQ(u->ammo, expected);
  }
  EXPECT_EQ(u->ReloadAmmo(3), 1);
  EXPECT_EQ(u->ammo, 640);
  EXPECT_EQ(u->ReloadAmmo(3), 0);  // full
  u->ammo = 5;
  EXPECT_EQ(u->ReloadAmmo(0), 1);  // divisor 0 fills at once
  EXPECT_EQ(u->ammo, 640);
  UNIT* unarmed = MakeUnit(kUnarmedType, VECTOR3(200.0f, 100.0f, 0.0f));
  EXPECT_EQ(unarmed->ammo, 0);
  EXPECT_EQ(unarmed->ReloadAmmo(3), 0);  // no maximum
  EXPECT_EQ(unarmed->ammo, 0);
}

TEST_F(UnitAmmoTest, RefillAndTheLinkTypesMaximum) {
  VID* turret = AddUnitType(kTurretType, kTurretGun);
  // The hull's own weapon is the gun (10), its turret carries 50: the
  // turret's maximum counts.
  AddUnitType(kTurretTankType, kGun, B_UNIT, turret);
  UNIT* u = MakeUnit(kTurretTankType, VECTOR3(100.0f, 100.0f, 0.0f));
  EXPECT_EQ(u->GetMaxAmmo(), 50);
  EXPECT_EQ(u->ammo, 64 * 50);
  u->ammo = 7;
  u->Action(UNIT::ACT_REFILL, 0, 0, 0);
  EXPECT_EQ(u->ammo, 64 * 50);
}

TEST_F(UnitAmmoTest, HealsOncePerWindowOf1024Ms) {
  UNIT* u = MakeUnit(kTankType, VECTOR3(100.0f, 100.0f, 0.0f));
  u->SetHp(60);
  clock_.Set(2040);
  clock_.Step(10);  // 2040 -> 2050 passes 2048
  u->Heal(15);
  EXPECT_EQ(u->GetHp(), 75);
  clock_.Step(10);  // 2050 -> 2060: same window
  u->Heal(15);
  EXPECT_EQ(u->GetHp(), 75);
  clock_.StepTo(3072);  // 2060 -> 3072 passes 3072
  u->Heal(50);
  EXPECT_EQ(u->GetHp(), 100);  // capped at the side's maximum
  u->hp = 0;
  clock_.StepTo(4100);
  u->Heal(50);
  EXPECT_EQ(u->GetHp(), 0);  // a unit without hit points is not healed
}

}  // namespace
}  // namespace gwtest
