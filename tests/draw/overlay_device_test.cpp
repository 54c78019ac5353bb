// On the offscreen device: a sprite's action stack, editor box, goal line and
// debug lines drawn over a black screen and read back; the mouse tip, a text
// sprite of a real font, placed beside a resting pointer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "engine/data/game_constants.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/world/sprite_rules.h"
#include "engine/world/stext.h"
#include "tests/draw/draw_world.h"
#include "tests/fonts/font_fixture.h"

using drawtest::DrawWorld;

namespace {

class OverlayTest : public fonttest::GlobalGraphTest {
 protected:
  static constexpr int kW = 320, kH = 240;
  void SetUp() override {
    // A fatal failure inside the base SetUp returns only from that function, so it has to be asked
    // for here before the device is used.
    GlobalGraphTest::SetUp();
    if (HasFatalFailure()) return;
    // The small size is entered among the allowed ones before the device is opened with it.
    params_.allowedWidths[0] = kW;
    params_.allowedHeights[0] = kH;
    OpenGlobal(kW, kH);
    world_ = std::make_unique<DrawWorld>();
    world_->screen = VECTOR2(kW, kH);
    world_->AddVid(50);
  }
  void TearDown() override {
    world_.reset();
    GlobalGraphTest::TearDown();
  }
  // Draws over a black screen and reads the back buffer.
  template <class F>
  void Frame(F draw) {
    // A failure here leaves only Frame, not the calling test, and pixels_ then still holds the
    // previous picture.
    ASSERT_EQ(graph_->PreTact(), 0);
    graph_->Clear(COLOR_BLACK);
    draw();
    graph_->PostTact(0);
    pixels_ = BackPixels(&width_);
  }
  uint32_t At(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)] & 0xFFFFFFu; }
  // Compares channel by channel and accepts a difference of up to 8: 0x28 and 0x30 still match,
  // 0x28 and 0x31 do not.
  static bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8) return false;
    return true;
  }
  ::testing::AssertionResult Is(int x, int y, COLOR c) const {
    const uint32_t want = c.GetARGB() & 0xFFFFFFu;
    if (Near(At(x, y), want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << "pixel (" << std::dec << x << ", " << y << ") is " << std::hex
                                         << At(x, y) << ", not " << want;
  }
  // Some pixel of the rectangle is not black.
  bool AnyLit(int x0, int y0, int x1, int y1) const {
    // The right and bottom bounds are exclusive, and there is no tolerance: one pixel that differs
    // at all from pure black is enough.
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (At(x, y)) return true;
    return false;
  }

  std::unique_ptr<DrawWorld> world_;
  std::vector<uint32_t> pixels_;
  int width_ = 0;
};

TEST_F(OverlayTest, StackDrawsEachLineKindInItsColour) {
  SPRITE* s = world_->Put(50, 100, 100);
  SPRITE* target = world_->Put(50, 260, 180);
  SPRITE* uplink = world_->Put(50, 260, 40);
  // In drawing order, from the top of the stack down.
  const ACT lines[] = {
      {ACT_MOVE, 200, 100, 0},                  // green to (200, 100), which becomes the point
      {ACT_CHANGE_COOR, 200, 180, 0},           // light green down to (200, 180)
      {ACT_COOR_ATTACK, 120, 180, 0},           // blue back to (120, 180)
      {ACT_BUILD_UNIT, 5, -30, -20},            // light red box of 30 x 20 around the sprite
      {ACT_BUILD_UNIT, 5, -60, -60},            // only the first such line draws
      {ACT_ATTACK, target->GetId(), 0, 0},      // red to the target, which becomes the point
      {ACT_SET_UPLINK, uplink->GetId(), 0, 0},  // yellow up to the uplink
      {ACT_SET_GOAL_FOR_TELEPORT, 300, 180, 0}, // grey on to (300, 180)
      {ACT_FLAGMAN_TRIGGER, 50, 200, 15},       // white circle
      {ANI_LAZY, 0, 0, 0},
  };
  // Pushed from the last entry to the first, so that the first entry of the table ends on top of
  // the stack, where drawing starts.
  for (int i = int(std::size(lines)) - 1; i >= 0; --i)
    s->PushAct(0, lines[i].code, lines[i].var1, lines[i].var2, lines[i].var3);
  Frame([&] { s->DrawStack(0); });
  // Most samples lie inside one line, away from the corners where colours meet: (150, 100) is
  // halfway from the sprite at (100, 100) to (200, 100).
  EXPECT_TRUE(Is(150, 100, COLOR_GREEN));
  EXPECT_TRUE(Is(200, 140, COLOR_LIGHT_GREEN));
  EXPECT_TRUE(Is(160, 180, COLOR_BLUE));
  EXPECT_TRUE(Is(70, 100, COLOR_LIGHT_RED));
  EXPECT_TRUE(Is(100, 80, COLOR_LIGHT_RED));
  // The second box would have its left edge at 100 - 60 = 40, so black here shows that it was
  // skipped.
  EXPECT_TRUE(Is(40, 100, COLOR_BLACK));
  EXPECT_TRUE(Is(230, 180, COLOR_RED));
  EXPECT_TRUE(Is(260, 110, COLOR_YELLOW));
  // The yellow line did not move the point: the grey one starts at the target, (260, 180), and its
  // middle on the way to (300, 180) is x = 280.
  EXPECT_TRUE(Is(280, 180, COLOR_GREY));
  // The circle has its centre at (50, 200) and radius 15, so it crosses this row at x = 65 and x =
  // 35.
  EXPECT_TRUE(Is(65, 200, COLOR_WHITE));
  EXPECT_TRUE(Is(35, 200, COLOR_WHITE));
  // The move's index (its place in the stack) in green beside its point.
  EXPECT_TRUE(AnyLit(203, 108, 220, 124));
  // Other stacks and sprites without extra data draw nothing.
  Frame([&] {
    s->DrawStack(1);
    s->DrawStack(7);
    target->DrawStack(0);
  });
  EXPECT_FALSE(AnyLit(0, 0, kW, kH));
}

TEST_F(OverlayTest, EditorBoxColourFollowsTheType) {
  struct Case {
    const char* what;
    uint32_t mask;
    uint32_t property;
    int layer;
    int spriteClass;
    COLOR colour;
  };
  // Some rows also fix which rule wins: a unit on layer 7 is white and not green, and a type that
  // is both unit and object is green and not yellow.
  const Case cases[] = {
      {"hashed terrain", U_TERRAIN, P_Hash, 0, B_SPRITE, COLOR_BLACK},
      {"layer 7", U_UNIT, 0, 7, B_SPRITE, COLOR_WHITE},
      {"unit", U_UNIT | U_OBJECT, 0, 3, B_SPRITE, COLOR_GREEN},
      {"aircraft", U_AVIA, 0, 3, B_SPRITE, COLOR_LIGHT_BLUE},
      {"object", U_OBJECT, 0, 3, B_SPRITE, COLOR_YELLOW},
      {"railway", U_RAILWAY, 0, 3, B_SPRITE, COLOR_RED},
      {"cannon", U_CANNON, 0, 3, B_SPRITE, COLOR_GREY},
      {"menu frame", 0, 0, 3, B_FRAME, COLOR_WHITE},
      {"anything else", U_TERRAIN, 0, 3, B_SPRITE, COLOR_RED},
  };
  int number = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world_->AddVid(number, [&](VID& v) {
      v.SpriteType = c.mask;
      v.Property = c.property;
      v.Layer = c.layer;
      v.SpriteClass = c.spriteClass;
      v.HalfSize = VECTOR2(40, 20);
      v.SizeXYZ = VECTOR3(80, 40, 30);
    });
    SPRITE* s = world_->Put(number++, 160, 120);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(graph_->PreTact(), 0);
    // Frame is not used because it clears to black, on which the black box of the first case could
    // not be seen. This grey is 0x282828, the value the search for the printed number compares
    // with.
    graph_->Clear(COLOR(40, 40, 40));
    s->DrawEditorBox();
    graph_->PostTact(0);
    pixels_ = BackPixels(&width_);
    // A half size of 40 x 20 around (160, 120) gives a box from (120, 100) to (200, 140).
    EXPECT_TRUE(Is(140, 100, c.colour));  // top edge
    EXPECT_TRUE(Is(120, 110, c.colour));  // left edge
    // The blue line at y = 105 lies inside the ground box, between its top edge and the centre,
    // and is expected just for types with the unit or object bit.
    const bool standing = c.mask & (U_OBJECT | U_UNIT);
    EXPECT_EQ(Is(160, 105, COLOR_BLUE), standing);
    // The type number is printed at the position.
    bool printed = false;
    // The searched area stays inside the box, whose edges are at x = 200 and y = 140, so the
    // outline cannot pass for the number.
    for (int y = 121; y < 135; ++y)
      for (int x = 161; x < 190; ++x) printed = printed || !Near(At(x, y), 0x282828);
    EXPECT_TRUE(printed);
    s->Delete();
  }
}

TEST_F(OverlayTest, NoiseShapeShowsItsTwoCollisionBoxes) {
  world_->AddVid(70, [](VID& v) {
    v.Property = P_Noise;
    v.HalfSize = VECTOR2(4, 4);
    v.LoadedSize = VECTOR3(40, 100, 10);
  });
  SPRITE* s = world_->Put(70, 160, 120);
  Frame([&] { s->DrawEditorBox(); });
  // The expected places come from the same helpers the collision rules offer, not from fixed
  // numbers: one box lies at the offset from the sprite and the other at its mirror image.
  const VECTOR2 off = NoiseOffset(s->GetVid(), s->GetDirection(), kNoiseOffset);
  const VECTOR2 half = NoiseHalf(s->GetVid());
  for (float sign : {-1.0f, 1.0f}) {
    const VECTOR2 centre = VECTOR2(160, 120) + off * sign;
    // The edge falls on the row its fractional place rounds to.
    const int y = int(centre.y - half.y);
    EXPECT_TRUE(Is(int(centre.x), y, COLOR_YELLOW) || Is(int(centre.x), y + 1, COLOR_YELLOW) ||
                Is(int(centre.x), y - 1, COLOR_YELLOW))
        << sign << " " << centre.x << "," << centre.y;
  }
}

TEST_F(OverlayTest, GoalLineColourFollowsTheCommand) {
  struct Case {
    int command;
    COLOR colour;
  };
  for (const Case& c : {Case{CMD_ATTACK, COLOR_RED}, Case{CMD_ATTACK_PLACE, COLOR(128, 64, 64)},
                        Case{CMD_GOTO, COLOR_GREEN}}) {
    SPRITE* s = world_->Put(50, 50, 100);
    SPRITE* goal = world_->Put(50, 250, 100);
    s->SetGoal(goal);
    s->SetCommandBits(c.command);
    Frame([&] { s->DrawGoal(); });
    EXPECT_TRUE(Is(150, 100, c.colour)) << c.command;
    // The goal is released first, so that the sprite no longer refers to it when the two are
    // deleted.
    s->SetGoal(nullptr);
    s->Delete();
    goal->Delete();
  }
}

TEST_F(OverlayTest, DebugLinesShowTheStateTheStackAndTheGoal) {
  SPRITE* s = world_->Put(50, 50, 200);
  SPRITE* goal = world_->Put(50, 250, 200);
  s->SetGoal(goal);
  Frame([&] { s->DebugText(); });
  // The first text row takes y 0 to 11 and the second y 12 to 23. The goal line at y = 200 is far
  // below both, so it cannot light them.
  EXPECT_TRUE(AnyLit(22, 0, kW, 12));
  EXPECT_FALSE(AnyLit(0, 12, kW, 24));  // no link, no stack
  EXPECT_TRUE(Is(150, 200, COLOR_GREEN));
  s->PushAct(0, ACT_MOVE, 1, 2, 3);
  Frame([&] { s->DebugText(); });
  bool white = false;
  for (int y = 12; y < 24; ++y)
    for (int x = 30; x < kW; ++x) white = white || Near(At(x, y), 0xFFFFFF);
  EXPECT_TRUE(white);
  s->SetGoal(nullptr);
}

// ---- The mouse tip ----

class MouseTipTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    if (HasFatalFailure()) return;
    VID head;
    head.Number = 15;
    head.SpriteClass = B_TEXT;
    head.Layer = kSortedLayer;
    head.SizeXYZ = VECTOR3(8, 10, 0);
    world_->SetVid(15, new VID_FONT(head, "Courier"));
    // Tips show only while this map flag is set; the "tips off" case clears it to make a tip go.
    world_->SetMapFlags(1u << 21);
    world_->tipText = "two tanks";
    // The delay is a global shared with other tests, so TearDown puts the old value back.
    savedDelay_ = GameConstants.mouseTipDelay;
    GameConstants.mouseTipDelay = 300;
    ResetMouseTipsState();
  }
  void TearDown() override {
    GameConstants.mouseTipDelay = savedDelay_;
    OverlayTest::TearDown();
  }
  // One update at a time with the pointer at a place.
  void At(uint32_t t, float x, float y, std::initializer_list<int> codes = {}) {
    // This overload hides the pixel reader At(x, y) of the base class. The time is in
    // milliseconds, and each call stands for one frame.
    world_->SetFrameTime(t);
    // A fresh input keeps a press of an earlier step from counting again in this one.
    input_ = INPUT();
    input_.SetMousePos(VECTOR2(x, y));
    for (int c : codes) {
      // The key state is set through a window message, unlike the mouse codes, which are pressed
      // directly.
      if (c == IM_KEYDOWN)
        input_.ProcessMessage(nullptr, WM_KEYDOWN, 'A', 0);
      else
        input_.Press(c, 1);
    }
    world_->tips.Update(&input_);
  }
  // Height moves a sprite up the screen, so z is taken from y before the view origin. With the
  // origin at (1000, 500) and z = 4000, a tip at world (1120, 4608) is at (120, 108) on the
  // screen. A tip must exist.
  VECTOR2 TipScreen() const {
    const SPRITE* tip = world_->tips.GetTip();
    return VECTOR2(tip->GetX(), tip->GetY() - tip->GetZ()) - *world_->GetViewOrigin();
  }
  // A left click on a menu item: the menu then reports it as active.
  void ClickMenuItem() {
    world_->AddVid(51, [](VID& v) {
      v.MoveMask = 1;
      v.HalfSize = VECTOR2(20, 10);
      for (int a = 0; a <= 5; ++a) v.NoFrame[a] = v.AnimFrameCount[a] = 1;
    });
    SPRITE* item = world_->Put(51, 10, 10);
    world_->menu.Add(item);
    // Codes 56 and 55 are left button down and up. The menu needs one update for each, with the
    // pointer over the item both times, before it reports a click.
    for (int code : {56, 55}) {
      INPUT click;
      click.SetMousePos(VECTOR2(10, 10));
      click.Press(code, 1);
      world_->menu.Update(&click);
    }
    ASSERT_TRUE(world_->menu.IsActive());
  }
  float TipWidth() const { return static_cast<const STEXT*>(world_->tips.GetTip())->GetTextSize().x; }

  INPUT input_;
  int savedDelay_ = 0;
};

TEST_F(MouseTipTest, TipAppearsAfterTheRestAndGoesWithTheMouse) {
  *world_->GetViewOrigin() = VECTOR2(1000, 500);
  At(1000, 100, 100);
  EXPECT_FALSE(world_->tips.HasTip());
  At(1300, 100, 100);
  EXPECT_FALSE(world_->tips.HasTip());  // rested exactly the delay
  // The rest began at 1000, so 1301 is the first millisecond beyond the delay of 300.
  At(1301, 100, 100);
  ASSERT_TRUE(world_->tips.HasTip());
  EXPECT_EQ(TipScreen(), VECTOR2(120, 108));
  EXPECT_EQ(world_->tips.GetTip()->GetZ(), 4000.0f);
  EXPECT_GT(TipWidth(), 0.0f);
  At(1350, 101, 100);
  EXPECT_FALSE(world_->tips.HasTip());
}

TEST_F(MouseTipTest, TipStaysInsideTheViewport) {
  At(1000, 300, 100);
  At(2000, 300, 100);
  ASSERT_TRUE(world_->tips.HasTip());
  // The usual place would be x = 300 + 20 = 320, the right edge itself, so the tip is pushed left
  // by its whole width. Its y is 118, which is 10 lower than the 108 of a tip that fits.
  EXPECT_EQ(TipScreen(), VECTOR2(float(kW) - TipWidth(), 118.0f));
  // The clock goes back to 1000 for the second placement, so both the rest state and the old tip
  // have to go first.
  ResetMouseTipsState();
  world_->tips.DeleteTip();
  At(1000, 50, -20);
  At(2000, 50, -20);
  ASSERT_TRUE(world_->tips.HasTip());
  const float half = world_->GetVid(15)->SizeXYZ.y / 2.0f;
  // Above the viewport the usual y would be -20 + 8 = -12; the tip is held at half the font height
  // below -10 instead, while x keeps its normal 50 + 20.
  EXPECT_EQ(TipScreen(), VECTOR2(70.0f, -10.0f + half));
}

TEST_F(MouseTipTest, TipGoesOnClicksKeysMenusAndWhenSwitchedOff) {
  struct Case {
    const char* what;
    std::function<void()> set;
    std::initializer_list<int> codes;
  };
  const Case cases[] = {
      {"left button down", [] {}, {56}},
      {"key held", [] {}, {IM_KEYDOWN}},
      {"menu clicked", [&] { ClickMenuItem(); }, {}},
      {"tips off", [&] { world_->SetMapFlags(0); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetMouseTipsState();
    world_->SetMapFlags(1u << 21);
    At(1000, 100, 100);
    At(2000, 100, 100);
    ASSERT_TRUE(world_->tips.HasTip());
    c.set();
    // The pointer stays where it was, so the tip can only go because of the case's own cause and
    // not because of a movement.
    At(2100, 100, 100, c.codes);
    EXPECT_FALSE(world_->tips.HasTip());
    INPUT away;
    away.SetMousePos(VECTOR2(-500, -500));
    world_->menu.Update(&away);  // the click is over
  }
}

TEST_F(MouseTipTest, ChangedTextIsRebuiltAtTheNextRefresh) {
  At(1000, 100, 100);
  At(1400, 100, 100);
  ASSERT_TRUE(world_->tips.HasTip());
  SPRITE* first = world_->tips.GetTip();
  world_->tipText = "three tanks";
  At(1700, 100, 100);  // before the 500 ms refresh
  EXPECT_EQ(world_->tips.GetTip(), first);
  // 1801 is 801 ms after the rest began, just over the delay of 300 plus the refresh of 500; 1700
  // was only 700. This update only removes the old tip, and the next one builds the new.
  At(1801, 100, 100);
  EXPECT_FALSE(world_->tips.HasTip());
  At(1802, 100, 100);
  ASSERT_TRUE(world_->tips.HasTip());
  EXPECT_EQ(static_cast<const STEXT*>(world_->tips.GetTip())->GetText(), STRING("three tanks"));
  world_->tipText = "";
  world_->tips.DeleteTip();
  At(1803, 100, 100);
  EXPECT_FALSE(world_->tips.HasTip());  // no text, no tip
}

TEST_F(MouseTipTest, TipDeletedElsewhereIsForgottenNotFreedTwice) {
  At(1000, 100, 100);
  At(2000, 100, 100);
  ASSERT_TRUE(world_->tips.HasTip());
  // The tip is deleted behind the owner's back. HasTip must notice this, and the later DeleteTip
  // must then find nothing left to delete.
  world_->tips.GetTip()->Delete();
  EXPECT_FALSE(world_->tips.HasTip());
  world_->tips.DeleteTip();
}

}  // namespace
