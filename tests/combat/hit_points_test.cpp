// Hit points: the wound effect, the death animations, the gauge child, the
// hit-point level and the rescale on a change of side.
#include "engine/world/sprite_ids.h"
#include "tests/combat/combat_fixture.h"

namespace gwtest {
namespace {

constexpr int ANI_WOUND = 13;

class HitPointsTest : public CombatTest {
 protected:
  HitPointsTest() {
    wound_ = world_.AddVid(20, [](VID& v) { v.SpriteClass = B_LINKER; });
    tank_ = world_.AddVid(21, [this](VID& v) {
      v.SpriteType = U_UNIT;
      v.MaxHp = 100;
      v.ChildVidPtr[ANI_WOUND] = wound_;
      v.ChildVid[ANI_WOUND] = 20;
      v.NoChild[ANI_WOUND] = 1;
    });
  }
  int WoundsOn(const SPRITE* s) const {
    int n = 0;
    for (SPRITE* l = s->GetLink(); l; l = l->GetLink()) n += l->GetVid() == wound_;
    return n;
  }
  VID* wound_ = nullptr;
  VID* tank_ = nullptr;
};

// 100 to 40 starts the wound once (its child joins the chain); back above
// half the wound child is deleted.
TEST_F(HitPointsTest, WoundStartsOnceAndHealingRemovesIt) {
  SPRITE* s = new SPRITE(tank_, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);
  ASSERT_EQ(s->GetHp(), 100);
  s->SetHp(40);
  EXPECT_EQ(s->GetHp(), 40);
  EXPECT_EQ(WoundsOn(s), 1);
  s->SetHp(30);
  EXPECT_EQ(WoundsOn(s), 1);
  int32_t child = s->GetLink()->GetId();
  s->SetHp(60);
  EXPECT_EQ(s->GetHp(), 60);
  EXPECT_EQ(WoundsOn(s), 0);
  EXPECT_EQ(SpriteFromId(child), nullptr);  // deleted
  s->SetHp(50);  // half exactly counts as wounded
  EXPECT_EQ(WoundsOn(s), 1);

  // A type with wound frames plays the animation instead of the hook.
  tank_->NoFrame[ANI_WOUND] = 1;
  tank_->AnimFrameCount[ANI_WOUND] = 1;
  SPRITE* t = new SPRITE(tank_, VECTOR3(900.0f, 900.0f, 0.0f), DIRECTION(0), nullptr);
  t->SetHp(10);
  EXPECT_EQ(t->GetAnimation(), ANI_WOUND);
  EXPECT_EQ(WoundsOn(t), 0);
}

// A fatal blow: animation 16 when the damage exceeds the maximum and the
// type has a child for it, else 15; hit points kept; counted once.
TEST_F(HitPointsTest, DeathAnimations) {
  VID* debris = world_.AddVid(22);
  struct Row {
    int blow;
    bool hasDeath2Child;
    int animation;
  };
  const Row rows[] = {{0, true, ANI_DEATH}, {-1, true, ANI_DEATH2}, {-1, false, ANI_DEATH}, {-150, true, ANI_DEATH2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.blow);
    tank_->ChildVidPtr[ANI_DEATH2] = r.hasDeath2Child ? debris : nullptr;
    tank_->DeathCount[0] = 0;
    SPRITE* s = new SPRITE(tank_, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);
    s->SetHp(r.blow);
    EXPECT_EQ(s->GetAnimation(), r.animation);
    EXPECT_EQ(s->GetHp(), 100);
    EXPECT_EQ(tank_->DeathCount[0], 1);
    s->SetHp(-500);  // already dying
    EXPECT_EQ(s->GetAnimation(), r.animation);
    EXPECT_EQ(tank_->DeathCount[0], 1);
    delete s;
  }

  // An indestructible type simply stores the value.
  VID* wall = world_.AddVid(23);
  SPRITE* w = new SPRITE(wall, VECTOR3(10.0f, 10.0f, 0.0f), DIRECTION(0), nullptr);
  w->SetHp(-5);
  EXPECT_EQ(w->GetHp(), -5);
  EXPECT_EQ(w->GetAnimation(), ANI_STAND);
}

// The gauge child's direction: 255 - c * 255 / MaxHp - half a view, c the
// hit points held to 0..MaxHp.
TEST_F(HitPointsTest, GaugeDirection) {
  world_.GetWeapon(kSpareWeapon)->SetInt(1, 0x4000);
  VID* gauge = world_.AddVid(24, [](VID& v) {
    v.NWeapon = kSpareWeapon;
    v.NoDir = 8;
    v.DirOffset = 16;
  });
  VID* truck = world_.AddVid(25, [gauge](VID& v) {
    v.SpriteType = U_UNIT;
    v.MaxHp = 1000;
    v.LinkVidPtr = gauge;
  });
  SPRITE* s = new SPRITE(truck, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);
  ASSERT_TRUE(s->HasLinkVidChild());
  struct Row {
    int hp;
    int direction;
  };
  const Row rows[] = {
      {1, 255 - 16},         // the lowest reading (c * 255 / 1000 is 0)
      {1000, 256 - 16},      // full
      {1500, 256 - 16},      // above full
      {500, 255 - 127 - 16}  // half
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.hp);
    s->SetHp(r.hp);
    EXPECT_EQ(s->GetLink()->GetDirection(), DIRECTION(r.direction));
  }
  // Without the gauge flag the child is left alone.
  world_.GetWeapon(kSpareWeapon)->SetInt(1, 0);
  s->SetHp(1);
  EXPECT_EQ(s->GetLink()->GetDirection(), DIRECTION(255 - 127 - 16));
}

TEST_F(HitPointsTest, HitPointLevel) {
  SPRITE* s = new SPRITE(tank_, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);
  EXPECT_EQ(s->GetHpLevel(), 255);
  s->hp = 51;
  EXPECT_EQ(s->GetHpLevel(), 130);
  VID* rock = world_.AddVid(9);
  EXPECT_EQ((new SPRITE(rock, VECTOR3(1.0f, 1.0f, 0.0f), DIRECTION(0), nullptr))->GetHpLevel(), 0);

  // An armed part's level stands for its carrier's.
  VID* hull = AddArmedHull(400);
  SPRITE* tank = new SPRITE(hull, VECTOR3(700.0f, 700.0f, 0.0f), DIRECTION(0), nullptr);
  tank->GetLink()->hp = 20;
  EXPECT_EQ(tank->GetHpLevel(), 51);
  EXPECT_EQ(tank->GetTargetPriority(), 0);
  Weapon().SetInt(21, 7);
  EXPECT_EQ(tank->GetTargetPriority(), 7);  // no weapon number: the part's record
}

// A change of side rescales through SetHp: a rescale to 0 is a death.
TEST_F(HitPointsTest, SideChangeRescalesThroughSetHp) {
  tank_->SetPlayerMaxHp(1, 200);
  SPRITE* s = new SPRITE(tank_, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);
  s->SetHp(50);
  EXPECT_EQ(WoundsOn(s), 1);
  s->SetSide(1);
  EXPECT_EQ(s->GetHp(), 100);
  EXPECT_EQ(WoundsOn(s), 1);  // still at half

  tank_->SetPlayerMaxHp(2, 10);
  s->hp = 3;
  s->SetSide(2);  // 3 * 256 / 200 = 3, then 3 * 10 / 256 = 0
  EXPECT_EQ(s->GetAnimation(), ANI_DEATH);
  EXPECT_EQ(s->GetHp(), 3);
}

TEST_F(HitPointsTest, RandomDrawsFollowTheTypesGenerator) {
  VID* synced = world_.AddVid(27, [](VID& v) { v.Flags |= VF_SYNC; });
  SeedCrtRandom(99);
  int n = RandomCrt(10);
  float f = RandomCrtFloat(2.0f);
  float y = RandomCrtFloat(4.0f), x = RandomCrtFloat(4.0f);
  float ly = RandomCrtFloat(6.0f), lx = RandomCrtFloat(5.0f);
  SeedCrtRandom(99);
  EXPECT_EQ(SPRITE::RandomForVid(synced, 10), n);
  EXPECT_EQ(SPRITE::RandomFloatForVid(synced, 2.0f), f);
  EXPECT_EQ(SPRITE::RandomRangeVec2(synced, -2.0f, 2.0f), VECTOR2(x - 2.0f, y - 2.0f));
  EXPECT_EQ(SPRITE::RandomVec2(synced, VECTOR2(5.0f, 6.0f)), VECTOR2(lx, ly));

  // Other types leave the runtime generator alone.
  uint32_t state = GetCrtRandomState();
  VID* plain = world_.AddVid(28);
  for (int i = 0; i < 50; ++i) {
    int v = SPRITE::RandomForVid(plain, 3);
    EXPECT_TRUE(v >= 0 && v <= 3);
  }
  EXPECT_EQ(GetCrtRandomState(), state);
  EXPECT_EQ(SPRITE(VECTOR3(), DIRECTION(0)).GetDamageRating(), 0);
}

}  // namespace
}  // namespace gwtest
