// The sprite-type operations that walk the map's sprites: the height-grid
// marks under a sprite and the per-side hit-point rescaling.
#include <gtest/gtest.h>

#include <climits>

#include "engine/world/sprite.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/world/test_world.h"

namespace {

using gwtest::TestWorld;

class VidGridTest : public ::testing::Test {
 protected:
  // A type with three frames: frame 0 marks two points, frame 1 one point,
  // frame 2 (the last) the rest up to the end.
  VID* MakeGridType() {
    return world_.AddVid(7, [](VID& v) {
      v.GridPoints = new VECTOR3[4]{{0.0f, 0.0f, 20.0f}, {8.0f, 0.0f, 30.0f}, {0.0f, 16.0f, 40.0f}, {16.0f, 16.0f, 50.0f}};
      v.GridPointCount = 4;
      v.noCadr = 3;
      v.GridFrameStart = new int[3]{0, 2, 3};
    });
  }

  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
  TestWorld world_;
};

TEST_F(VidGridTest, MarksThePointsOfTheCurrentFrameScaledAndTakesThemBack) {
  VID* v = MakeGridType();
  auto* s = new SPRITE(v, VECTOR3(100.0f, 200.0f, 5.0f), 0, nullptr);
  s->CreateExData()->scale = VECTOR3(2.0f, 1.0f, 1.0f);
  s->frame = 0;
  v->SetGrid(s);
  EXPECT_EQ(s->GetExData()->gridFrame, 0);
  EXPECT_EQ(world_.GridZ1(100.0f, 200.0f), 25);  // 20 + the sprite's z
  EXPECT_EQ(world_.GridZ1(116.0f, 200.0f), 35);  // x 8 scaled by 2
  EXPECT_EQ(world_.gridZ1.size(), 2u);

  // The frame moves on: clearing uses the frame that was marked.
  s->frame = 1;
  v->ClearGrid(s);
  EXPECT_TRUE(world_.gridZ1.empty());

  // The last frame runs to the end of the points; a frame past the table
  // starts at 0 and runs to the end as well.
  s->frame = 2;
  v->SetGrid(s);
  EXPECT_EQ(world_.gridZ1.size(), 1u);
  EXPECT_EQ(world_.GridZ1(132.0f, 216.0f), 55);
  v->ClearGrid(s);
  s->frame = 9;
  v->SetGrid(s);
  EXPECT_EQ(world_.gridZ1.size(), 4u);
  v->ClearGrid(s);
  EXPECT_TRUE(world_.gridZ1.empty());
  delete s;
}

// A sprite of a type that builds the height grid marks it when it is made
// and takes the marks back when it is deleted; a type that does not, or a
// sprite told to keep off the grid, leaves the grid alone.
TEST_F(VidGridTest, ASpriteMarksTheGridForItsLifetime) {
  struct Case {
    uint32_t property;
    int sets;
  };
  for (const Case& c : {Case{P_BuildVidZToGridZ, 1}, Case{P_BuildSizeToGridZ, 1}, Case{0, 0}}) {
    VID* v = world_.AddVid(9, [&c](VID& t) { t.Property |= c.property; });
    world_.gridSets = world_.gridClears = 0;
    SPRITE* s = world_.CreateSprite(v, VECTOR3(100.0f, 200.0f, 0.0f), 0, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(world_.gridSets, c.sets) << "property " << c.property;
    EXPECT_EQ(world_.gridClears, 0);
    s->Delete();
    EXPECT_EQ(world_.gridClears, c.sets) << "property " << c.property;
  }
  VID* v = world_.AddVid(9, [](VID& t) { t.Property |= P_BuildVidZToGridZ; });
  SPRITE* s = world_.CreateSprite(v, VECTOR3(100.0f, 200.0f, 0.0f), 0, nullptr);
  ASSERT_NE(s, nullptr);
  s->Action(ACT_SET_INVISIBLE, 0, 1, 0);  // kept off the grid: its marks go
  world_.gridSets = world_.gridClears = 0;
  s->Delete();
  EXPECT_EQ(world_.gridClears, 0);
}

// The map's grid calls made by moving sprites go to the type's own marks.
TEST_F(VidGridTest, TheMapsGridCallsMarkThroughTheType) {
  VID* v = MakeGridType();
  auto* s = new SPRITE(v, VECTOR3(100.0f, 200.0f, 5.0f), 0, nullptr);
  s->CreateExData();
  s->frame = 0;
  world_.MAP::SetSpriteGrid(s);
  EXPECT_EQ(world_.GridZ1(100.0f, 200.0f), 25);
  EXPECT_EQ(world_.GridZ1(108.0f, 200.0f), 35);
  world_.MAP::ClearSpriteGrid(s);
  EXPECT_TRUE(world_.gridZ1.empty());
  world_.MAP::SetSpriteGrid(nullptr);
  delete s;
}

TEST_F(VidGridTest, ClearingKeepsAHigherMarkAndOffMapPointsAreIgnored) {
  VID* v = MakeGridType();
  auto* s = new SPRITE(v, VECTOR3(100.0f, 200.0f, 0.0f), 0, nullptr);
  s->CreateExData();
  v->SetGrid(s);
  world_.RaiseGridZ1(VECTOR3(100.0f, 200.0f, 90.0f));  // something higher on the same cell
  v->ClearGrid(s);
  EXPECT_EQ(world_.GridZ1(100.0f, 200.0f), 90);
  EXPECT_EQ(world_.GridZ1(108.0f, 200.0f), 0);

  auto* edge = new SPRITE(v, VECTOR3(-4.0f, -4.0f, 0.0f), 0, nullptr);
  edge->CreateExData();
  world_.gridZ1.clear();
  v->SetGrid(edge);  // (-4, -4) is off the map, (4, -4) too
  EXPECT_TRUE(world_.gridZ1.empty());
  delete edge;
  delete s;
}

TEST_F(VidGridTest, NothingHappensWithoutPointsExtraDataOrAMarkedFrame) {
  VID* v = MakeGridType();
  VID* plain = world_.AddVid(8);
  auto* s = new SPRITE(v, VECTOR3(100.0f, 200.0f, 0.0f), 0, nullptr);

  // No extra data: reported, nothing marked, none made.
  v->SetGrid(s);
  EXPECT_TRUE(log_.Contains("not exData for SetGrid")) << log_.Text();
  EXPECT_EQ(s->GetExData(), nullptr);
  EXPECT_TRUE(world_.gridZ1.empty());

  // Never marked: clearing does nothing.
  s->CreateExData();
  world_.RaiseGridZ1(VECTOR3(100.0f, 200.0f, 20.0f));
  v->ClearGrid(s);
  EXPECT_EQ(world_.GridZ1(100.0f, 200.0f), 20);

  // A type without points and the mouse cursor mark nothing.
  auto* p = new SPRITE(plain, VECTOR3(300.0f, 300.0f, 0.0f), 0, nullptr);
  p->CreateExData();
  plain->SetGrid(p);
  EXPECT_EQ(p->GetExData()->gridFrame, -1);
  MouseCursorSprite = s;
  world_.gridZ1.clear();
  v->SetGrid(s);
  MouseCursorSprite = nullptr;
  EXPECT_TRUE(world_.gridZ1.empty());
  delete p;
  delete s;
}

class VidHpTest : public ::testing::Test {
 protected:
  SPRITE* Make(VID* v, int side, int hp) {
    auto* s = new SPRITE(v, VECTOR3(100.0f + float(sprites_.size()) * 20.0f, 100.0f, 0.0f), 0, nullptr);
    s->SetSideBits(side);
    s->hp = hp;
    sprites_.push_back(s);
    return s;
  }
  void TearDown() override {
    for (SPRITE* s : sprites_) delete s;
  }

  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
  TestWorld world_;
  std::vector<SPRITE*> sprites_;
};

TEST_F(VidHpTest, PercentRescalesTheSidesSpritesInIntegersUpTo5000) {
  VID* v = world_.AddVid(3, [](VID& t) { t.MaxHp = 300; });
  VID* other = world_.AddVid(4, [](VID& t) { t.MaxHp = 300; });
  SPRITE* a = Make(v, 2, 100);
  SPRITE* b = Make(v, 2, 1);
  SPRITE* otherSide = Make(v, 3, 100);
  SPRITE* otherType = Make(other, 2, 100);

  v->SetPlayerMaxHpPercent(10, 50);  // side 10 & 7 = 2: 150 of 300
  EXPECT_EQ(v->GetPlayerMaxHp(2), 150);
  EXPECT_EQ(a->hp, 50);   // 100 * 150 / 300
  EXPECT_EQ(b->hp, 1);    // 1 * 150 / 300 = 0, at least 1
  EXPECT_EQ(otherSide->hp, 100);
  EXPECT_EQ(otherType->hp, 100);

  // Above 5000 in floating point: 50 * 6000 / 150 = 2000.
  v->SetPlayerMaxHpPercent(2, 2000);
  EXPECT_EQ(v->GetPlayerMaxHp(2), 6000);
  EXPECT_EQ(a->hp, 2000);

  // A negative percent keeps the maximum: the sprites keep their share.
  v->SetPlayerMaxHpPercent(2, -1);
  EXPECT_EQ(a->hp, 2000);

  // A share of a maximum at the end of int holds to the largest int.
  VID* huge = world_.AddVid(7, [](VID& t) { t.MaxHp = INT_MAX; });
  SPRITE* c = Make(huge, 2, 100);
  huge->SetPlayerMaxHpPercent(2, 200);
  EXPECT_EQ(huge->GetPlayerMaxHp(2), INT_MAX);
  EXPECT_EQ(c->hp, 100);
  huge->SetPlayerMaxHpPercent(2, INT_MAX);
  EXPECT_EQ(huge->GetPlayerMaxHp(2), INT_MAX);
  huge->SetPlayerMaxHpPercent(2, 50);
  EXPECT_EQ(huge->GetPlayerMaxHp(2), INT_MAX / 2);
  EXPECT_EQ(c->hp, 49);  // 100 * 1073741823 / 2147483647, truncated
}

// A sprite that changes sides keeps its share of the side's maximum, in
// 256ths; far above the old maximum the new hit points hold at the end of int.
TEST_F(VidHpTest, SideChangeKeepsTheShareOfTheMaximum) {
  VID* v = world_.AddVid(3, [](VID& t) { t.MaxHp = 100; });
  v->SetPlayerMaxHp(1, 1);
  v->SetPlayerMaxHp(3, 200);
  SPRITE* s = Make(v, 2, 50);
  s->SetSide(3);
  EXPECT_EQ(s->hp, 100);  // 50 * 256 / 100 = 128 256ths of 200
  s->hp = INT_MAX;
  s->SetSide(2);
  EXPECT_EQ(s->hp, 1073741823);  // 2748779068 256ths of 100
  s->hp = 1000000000;
  s->SetSide(1);
  EXPECT_EQ(s->hp, 10000000);  // 2560000000 256ths of 1
  s->hp = INT_MAX;
  s->SetSide(3);
  EXPECT_EQ(s->hp, INT_MAX);
  EXPECT_FALSE(s->IsDying());
}

TEST_F(VidHpTest, ValueRescalesWithoutTheMinimumAndReachesTheLinkType) {
  VID* link = world_.AddVid(5, [](VID& t) { t.MaxHp = 100; });
  VID* v = world_.AddVid(6, [](VID& t) { t.MaxHp = 400; });
  v->LinkVidPtr = link;
  SPRITE* a = Make(v, 1, 399);
  SPRITE* b = Make(v, 1, 1);
  SPRITE* l = Make(link, 1, 50);

  struct Case {
    int value;
    int expectA;
    int expectB;
  };
  // 399 * 200 * 256 / 400 / 256 = 199; 1 * 200 / 400 = 0 (no minimum).
  // Then from 200 to 9000: 199 * 9000 / 200 = 8955 in floating point.
  // Then back to 4000: 8955 * 4000 * 256 / 9000 / 256 = 3980.
  const Case cases[] = {{200, 199, 0}, {9000, 8955, 0}, {4000, 3980, 0}};
  int oldLink = 100;
  int linkHp = 50;
  for (const Case& c : cases) {
    v->SetPlayerMaxHp(1, c.value);
    EXPECT_EQ(v->GetPlayerMaxHp(1), c.value);
    EXPECT_EQ(a->hp, c.expectA) << c.value;
    EXPECT_EQ(b->hp, c.expectB) << c.value;
    // The link type gets the same value and rescales its own sprites.
    EXPECT_EQ(link->GetPlayerMaxHp(1), c.value);
    linkHp = c.value <= 5000 ? int(int64_t(linkHp) * c.value * 256 / oldLink / 256)
                             : int(double(linkHp) * c.value / oldLink);
    EXPECT_EQ(l->hp, linkHp) << c.value;
    oldLink = c.value;
  }
}

TEST_F(VidHpTest, IndestructibleTypesKeepTheirSpritesHitPoints) {
  VID* v = world_.AddVid(3, [](VID& t) { t.MaxHp = 0; });
  SPRITE* a = Make(v, 0, 77);
  v->SetPlayerMaxHp(0, 500);
  EXPECT_EQ(v->GetPlayerMaxHp(0), 500);
  EXPECT_EQ(a->hp, 77);
}

}  // namespace
