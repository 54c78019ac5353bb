// Men: ammunition that never runs out, aiming through the gunner link, and
// the ammunition kept per weapon slot when the man's type changes.
#include <algorithm>

#include "tests/units/units_fixture.h"

namespace gwtest {
namespace {

class ManTest : public UnitTest {
 protected:
  ManTest() {
    // Armed men 20 and 30 with their weapon types 1 and 2 above them (rifle,
    // pistol); 25 is unarmed; 40's gunner type lies far above it.
    for (int base : {20, 30}) {
      VID* rifle = Gunner(base + 1, kRifle);
      Gunner(base + 2, kPistol);
      AddUnitType(base, kNoWeapon, B_MAN, rifle);
    }
    AddUnitType(kUnarmedMan, kGun, B_MAN);
    AddUnitType(40, kNoWeapon, B_MAN, Gunner(60, kRifle));
  }
  VID* Gunner(int number, int weapon) {
    VID* v = AddUnitType(number, weapon, B_SPRITE);
    v->MoveMask = 0;
    return v;
  }
  MAN* Man(int type) {
    MAN* m = MakeMan(type, VECTOR3(1000.0f, 1000.0f, 0.0f));
    EXPECT_NE(m, nullptr);
    return m;
  }
};

TEST_F(ManTest, AmmunitionIsAlways1024) {
  MAN* m = Man(20);
  const int32_t store = m->ammo;
  EXPECT_EQ(m->Action(UNIT::ACT_GET_AMMO, 0, 0, 0), 1024);
  EXPECT_EQ(m->Action(UNIT::ACT_CHANGE_AMMO, -500, 0, 0), 1024);
  EXPECT_EQ(m->Action(UNIT::ACT_GET_AMMO, 0, 0, 0), 1024);
  EXPECT_EQ(m->ammo, store);
  EXPECT_TRUE(m->HasInt(MAN::kManItem));
  EXPECT_TRUE(std::all_of(std::begin(m->weaponAmmo), std::end(m->weaponAmmo), [](int a) { return a == 0; }));
  EXPECT_EQ(m->GetViewShift(), VECTOR2(0.0f, 0.0f));
}

struct AimCase {
  int z;          // var3 of the order
  int timer;      // the gunner's timer
  float aimZ;     // expected height of the point aimed at; < 0: no order
};

TEST_F(ManTest, CoorAttackThroughTheGunner) {
  const AimCase cases[] = {
      {81, 0, 60.0f},   // above 80 over the man: aimed at 60
      {80, 0, 80.0f},
      {0, 4999, 0.0f},
      {0, 5000, -1.0f},  // the gunner is still busy
  };
  for (const AimCase& c : cases) {
    MAN* m = Man(20);
    SPRITE* gunner = m->GetLink();
    ASSERT_NE(gunner, nullptr);
    gunner->SetTimer(c.timer);
    const int answer = m->Action(ACT_COOR_ATTACK, 1100, 1000, c.z);
    if (c.aimZ < 0.0f) {
      EXPECT_EQ(answer, 1) << c.timer;
      EXPECT_EQ(gunner->GetCommand(), CMD_NONE);
    } else {
      EXPECT_EQ(answer, 0) << c.z;
      EXPECT_EQ(gunner->GetCommand(), CMD_ATTACK_PLACE);
      ASSERT_NE(gunner->GetGoal(), nullptr);
      EXPECT_EQ(gunner->GetGoal()->GetCoor(), VECTOR3(1100.0f, 1000.0f + c.aimZ, c.aimZ)) << c.z;
    }
    m->Delete();
  }
  MAN* m = Man(20);
  EXPECT_EQ(m->Action(ACT_COOR_ATTACK, 1600, 1000, 0), 1);  // beyond the gunner's range
  MAN* unarmed = Man(kUnarmedMan);
  EXPECT_EQ(unarmed->Action(ACT_COOR_ATTACK, 1100, 1000, 0), 1);  // no gunner
}

TEST_F(ManTest, ArmedToUnarmedRefillsAndRemembersTheSlot) {
  MAN* m = Man(20);
  ASSERT_EQ(m->GetWeaponSlot(), 0);
  m->ammo = 7 * 64;
  m->Action(ACT_CHANGE_VID, kUnarmedMan, 0, 0);
  EXPECT_EQ(m->GetVid()->Number, kUnarmedMan);
  EXPECT_EQ(m->weaponAmmo[0], 7);
  EXPECT_EQ(m->GetAmmo(), 10);  // the unarmed type's maximum
}

TEST_F(ManTest, ArmedToArmedKeepsTheSlotAndSwitchesTheGunner) {
  MAN* m = Man(20);
  m->GetLink()->Action(ACT_CHANGE_VID, 22, 0, 0);  // he took up the pistol
  ASSERT_EQ(m->GetWeaponSlot(), 1);
  m->ammo = 5 * 64;
  m->Action(ACT_CHANGE_VID, 30, 0, 0);
  ASSERT_NE(m->GetLink(), nullptr);
  EXPECT_EQ(m->GetLink()->GetVid()->Number, 32);
  EXPECT_EQ(m->weaponAmmo[1], 5);
  EXPECT_EQ(m->GetAmmo(), 5);
  // Back to an armed type whose slot held nothing: the store takes the slot.
  m->weaponAmmo[1] = 3;
  m->Action(ACT_CHANGE_VID, 20, 0, 0);
  EXPECT_EQ(m->GetLink()->GetVid()->Number, 22);
  EXPECT_EQ(m->weaponAmmo[1], 5);
  EXPECT_EQ(m->GetAmmo(), 5);
}

TEST_F(ManTest, SlotOutsideTheTenIsNotRemembered) {
  MAN* m = Man(40);
  ASSERT_EQ(m->GetWeaponSlot(), 19);
  m->ammo = 9 * 64;
  m->Action(ACT_CHANGE_VID, 30, 0, 0);
  EXPECT_EQ(m->GetVid()->Number, 30);
  EXPECT_TRUE(std::all_of(std::begin(m->weaponAmmo), std::end(m->weaponAmmo), [](int a) { return a == 0; }));
  EXPECT_EQ(m->GetAmmo(), 9);
}

TEST_F(ManTest, ManTakesNoTargetsOfHisOwn) {
  MAN* m = Man(kUnarmedMan);
  m->SetBehave(UNIT::kAggressive);
  world_.AddVid(kTargetType, [](VID& v) {
    v.SpriteType = U_UNIT;
    v.MaxHp = 100;
  });
  SPRITE* enemy = world_.CreateSprite(world_.GetVid(kTargetType), VECTOR3(1000.0f, 900.0f, 0.0f), 0, nullptr);
  enemy->SetSide(1);
  clock_.StepTo(10000);
  m->Think();
  EXPECT_EQ(m->GetCommand(), CMD_NONE);
}

}  // namespace
}  // namespace gwtest
