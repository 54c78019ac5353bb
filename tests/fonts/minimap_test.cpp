// The minimap: panel geometry, the mouse, and its five passes as pixels.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "engine/foundation/game_clock.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/units/minimap.h"
#include "engine/units/rail_graph.h"
#include "tests/fonts/font_fixture.h"
#include "tests/support/golden_image.h"
#include "tests/world/test_world.h"

namespace {

// Checks the minimap against a 1000 x 500 world with a panel of 100 x 50 at (100, 50), so a map
// point lands at a tenth of its coordinates plus that origin. The world hands out a list of rail
// dots that the tests fill themselves. Mouse tests feed an INPUT to OnMouse and look at the input
// it leaves and the pan effect it starts on the renderer. Picture tests place units, call Draw,
// read the back buffer and then close the frame with PostTact.
class RailWorld : public gwtest::TestWorld {
 public:
  explicit RailWorld(VECTOR2 size) : gwtest::TestWorld(size) {}
  // Holds bare pointers to dots that live inside a test, so each test that adds some clears the
  // list before it returns.
  LIST<R_DOT*> dots;
  const LIST<R_DOT*>* GetRailDots() override { return &dots; }
};

class MinimapTest : public fonttest::GlobalGraphTest {
 protected:
  static constexpr int kW = 256, kH = 192;

  void SetUp() override {
    fonttest::GlobalGraphTest::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function, so it has to be asked for here.
    if (HasFatalFailure()) return;
    OpenGlobal(kW, kH);
    // Side 0 and side 1 each friendly to themselves; side 2 to nobody.
    world_.GetPlayer(0)->SetRelation(0, 2);
    world_.GetPlayer(1)->SetRelation(1, 2);
    map_.Show(100, 50, 100, 50);  // a tenth of the 1000 x 500 map
  }
  void TearDown() override {
    // Sprites go before types, because each sprite was made from a pointer to its type.
    world_.Index().DeleteAll();
    world_.DeleteAllVids();
    fonttest::GlobalGraphTest::TearDown();
  }

  VID* Type(int number, uint32_t mask, int spriteClass, uint32_t property = 0) {
    return world_.AddVid(number, [=](VID& t) {
      t.SpriteType = mask;
      t.SpriteClass = spriteClass;
      t.Property = property;
    });
  }
  SPRITE* Unit(VID* type, float x, float y, int side) {
    // Unit classes are not made by the map's factory yet: a plain sprite of
    // the type stands in the index's lists as a unit would.
    auto* s = new SPRITE(type, VECTOR3(x, y, 0.0f), 0, nullptr);
    s->SetSide(side);
    return s;
  }
  // Alpha is masked off, so results compare with plain RGB values. Call it after Draw and before
  // PostTact.
  uint32_t Pixel(int x, int y) {
    int w = 0;
    std::vector<uint32_t> p = BackPixels(&w);
    return p[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF;
  }
  // Leaves the frame open: the caller reads its pixels and then calls PostTact.
  void Draw() {
    ASSERT_EQ(graph_->PreTact(), 0);
    graph_->Clear(COLOR_BLACK);
    map_.Draw();
  }

  RailWorld world_{VECTOR2(1000, 500)};
  MINIMAP map_;
};

TEST_F(MinimapTest, PanelGeometry) {
  EXPECT_TRUE(map_.IsShown());
  EXPECT_EQ(map_.MapToPanel(VECTOR2(0, 0)), VECTOR2(100, 50));
  EXPECT_EQ(map_.MapToPanel(VECTOR2(1000, 500)), VECTOR2(200, 100));
  // The way back: (150 - 100) * 10 = 500 and (75 - 50) * 10 = 250.
  EXPECT_EQ(map_.PanelToMap(VECTOR2(150, 75)), VECTOR2(500, 250));
  EXPECT_TRUE(map_.Contains(VECTOR2(100, 50)));
  EXPECT_TRUE(map_.Contains(VECTOR2(199.9f, 99.9f)));
  // The left and top edges belong to the panel, the right and bottom ones do not: 100 is inside,
  // 199.9 too, 200 is outside.
  EXPECT_FALSE(map_.Contains(VECTOR2(200, 75)));
  EXPECT_FALSE(map_.Contains(VECTOR2(150, 100)));
  EXPECT_FALSE(map_.Contains(VECTOR2(99.9f, 75.0f)));
}

TEST_F(MinimapTest, HoldingIsSwallowedAndAPressPansOnce) {
  INPUT in;
  in.SetMousePos(VECTOR2(200, 100));  // origin + size: outside
  in.Press(IM_LBUTTONDOWN, 1);
  in.Press(IM_LBUTTONCLICK, 1);
  EXPECT_EQ(map_.OnMouse(in), 0);
  EXPECT_NE(in.Get(IM_LBUTTONDOWN), 0);
  EXPECT_NE(in.Get(IM_LBUTTONCLICK), 0);

  // Ends the press but leaves the button down, the state of a drag that enters the panel.
  in.Release(IM_LBUTTONCLICK, 0);
  in.SetMousePos(VECTOR2(150, 75));
  EXPECT_EQ(map_.OnMouse(in), 0) << "held without a press";
  // OnMouse returns 0 here and still clears the held button, so a return of 0 does not mean the
  // input is untouched.
  EXPECT_EQ(in.Get(IM_LBUTTONDOWN), 0);
  EXPECT_EQ(graph_->effectStart[GRAPH::EFF_PAN], 0u);

  // A start of 0 stands for no pan in these checks, so the clock needs another value for the start
  // to show.
  GameClock = 500;
  in.Press(IM_LBUTTONCLICK, 1);
  // Asked before OnMouse, which uses up the click.
  EXPECT_TRUE(map_.IsClicked(in));
  EXPECT_EQ(map_.OnMouse(in), 1);
  EXPECT_EQ(in.Get(IM_LBUTTONCLICK), 0);
  EXPECT_EQ(graph_->effectStart[GRAPH::EFF_PAN], 500u);
  EXPECT_EQ(graph_->GetEffectValue1(GRAPH::EFF_PAN), 500);
  EXPECT_EQ(graph_->GetEffectValue2(GRAPH::EFF_PAN), 250);
  // Stops the first pan, so that a second one started by the next call would show.
  graph_->SetEffect(GRAPH::EFF_STOP, 0, 0, -1);
  EXPECT_EQ(map_.OnMouse(in), 0) << "the press was used once";
  EXPECT_EQ(graph_->effectStart[GRAPH::EFF_PAN], 0u);
  // The clock is global and this fixture does not restore it.
  GameClock = 0;
}

TEST_F(MinimapTest, UnitsByRelationAndKind) {
  VID* air = Type(1, U_AVIA, B_AVIA);
  VID* airEngine = Type(2, U_AVIA, B_ENGINE);
  VID* building = Type(3, U_UNIT, B_BUILDING);
  VID* depot = Type(4, U_UNIT, B_DEPO);
  VID* plain = Type(5, U_UNIT, B_UNIT);
  VID* engine = Type(6, U_UNIT, B_ENGINE);
  VID* hashed = Type(7, U_OBJECT, B_OBJECT, P_Hash);
  VID* loose = Type(8, U_OBJECT, B_OBJECT);
  // Aircraft have shades of their own for sides 0 and 1, where buildings and engines use plain
  // green and red. Side 2 shows yellow, but its ordinary aircraft are left out.
  const uint32_t kAir0 = 0x00FFD2, kGreen = COLOR_GREEN.GetARGB() & 0xFFFFFF, kRed = COLOR_RED.GetARGB() & 0xFFFFFF;
  const uint32_t kYellow = COLOR_YELLOW.GetARGB() & 0xFFFFFF, kLightRed = COLOR_LIGHT_RED.GetARGB() & 0xFFFFFF;
  Unit(air, 200, 100, 0);       // panel (120, 60)
  Unit(air, 300, 100, 1);       // (130, 60)
  Unit(air, 400, 100, 2);       // (140, 60): not drawn
  Unit(airEngine, 500, 100, 2); // (150, 60): an engine of another side
  Unit(building, 200, 300, 1);  // (120, 80): 4 x 4
  Unit(depot, 300, 300, 2);     // (130, 80)
  Unit(plain, 400, 300, 0);     // (140, 80): not drawn
  Unit(engine, 500, 300, 0);    // (150, 80)
  Unit(hashed, 700, 300, 0);    // (170, 80): grey
  Unit(loose, 800, 300, 0);     // (180, 80): not drawn
  R_DOT dot{900, 450, 50};      // (190, 90)
  world_.dots.Add(&dot);
  Draw();
  EXPECT_EQ(Pixel(120, 60), kAir0);
  // One pixel right of and below the unit's point (130, 60), so a small dot covers more than a
  // single pixel.
  EXPECT_EQ(Pixel(131, 61), kLightRed);
  // Taken where no unit stands, as the colour expected wherever a unit is not drawn.
  const uint32_t background = Pixel(140, 70);
  EXPECT_EQ(Pixel(140, 60), background);
  EXPECT_EQ(Pixel(150, 60), kYellow);
  // The building's point is (120, 80) and its 4 x 4 dot runs from (118, 78) to (121, 81), the two
  // corners tested here.
  EXPECT_EQ(Pixel(118, 78), kRed) << "a big dot reaches 2 pixels left and up";
  EXPECT_EQ(Pixel(121, 81), kRed);
  EXPECT_EQ(Pixel(128, 78), kYellow);
  EXPECT_EQ(Pixel(140, 80), background);
  EXPECT_EQ(Pixel(150, 80), kGreen);
  EXPECT_EQ(Pixel(170, 80), 0x808080u);
  EXPECT_EQ(Pixel(180, 80), background);
  EXPECT_EQ(Pixel(190, 90), COLOR_GREY.GetARGB() & 0xFFFFFF);
  EXPECT_NE(background, 0u) << "the blue panel";
  EXPECT_EQ(Pixel(90, 70), 0u) << "nothing outside the panel";
  graph_->PostTact(0);
  world_.dots.Clear();
}

TEST_F(MinimapTest, Picture) {
  VID* building = Type(3, U_UNIT, B_BUILDING);
  VID* tank = world_.AddVid(4, [](VID& t) {
    t.SpriteType = U_UNIT;
    t.SpriteClass = B_UNIT;
    // A weapon and the fight child set below distinguish this type from the plain B_UNIT that the
    // test above expects not to be drawn.
    t.NWeapon = 1;
  });
  VID* shell = Type(9, 0, B_PRIMITIVE);
  tank->ChildVidPtr[ANI_FIGHT] = shell;
  VID* air = Type(5, U_AVIA, B_AVIA);
  VID* tree = Type(7, U_OBJECT, B_OBJECT, P_Hash);
  // The remainders scatter the trees the same way on each run and keep them on the map: x from 40
  // to 939, y from 30 to 459. Tree 7 stands at (99, 97).
  for (int i = 0; i < 30; ++i) Unit(tree, float(40 + (i * 137) % 900), float(30 + (i * 71) % 430), 0);
  Unit(building, 150, 120, 0);
  Unit(building, 820, 380, 1);
  for (int i = 0; i < 6; ++i) {
    Unit(tank, float(200 + 30 * i), float(160 + 10 * i), 0);
    Unit(tank, float(700 - 25 * i), float(350 - 12 * i), 1);
  }
  Unit(air, 500, 200, 0);
  Unit(air, 600, 260, 1);
  std::deque<R_DOT> rail;  // dots stay where they are made
  for (int i = 0; i < 60; ++i) rail.emplace_back(50 + 15 * i, 450 - (i * 5), 0);
  for (R_DOT& d : rail) world_.dots.Add(&d);
  *world_.GetViewOrigin() = VECTOR2(300, 150);
  // Replaces the panel of SetUp. Both axes scale by 0.24, so the aircraft at (500, 200) appears at
  // (128, 56).
  map_.Show(8, 8, 240, 120);
  Draw();
  EXPECT_TRUE(gwtest::SurfaceMatchesGolden("minimap", graph_->GetBackBuffer()));
  graph_->PostTact(0);
  world_.dots.Clear();
  // The shell is a type of the world in its own right, so the link is cut before TearDown deletes
  // the types.
  tank->ChildVidPtr[ANI_FIGHT] = nullptr;
}

}  // namespace
