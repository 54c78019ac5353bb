// The message panel: rows filling from the bottom, icons for lines with a
// map point, the line time, the queue, and sprites deleted from outside.
#include <gtest/gtest.h>

#include <vector>

#include "engine/data/game_constants.h"
#include "engine/foundation/game_clock.h"
#include "engine/map/message.h"
#include "engine/world/stext.h"
#include "tests/world/test_world.h"

namespace {

constexpr int kFont = 4;
constexpr int kIcon = 6;

// The test world, remembering where the view was asked to go.
struct Pan {
  VECTOR2 point;
  int mode;
};
class MessageWorld : public gwtest::TestWorld {
 public:
  void LookAt(const VECTOR2& point, int mode) override { pans.push_back({point, mode}); }
  std::vector<Pan> pans;
};

class MessageTest : public ::testing::Test {
 protected:
  // The line height is the font's frame height plus one, so 15 gives rows 16 apart. The clock
  // starts away from zero so that elapsed times are true differences.
  MessageTest() {
    // Line height 16.
    world_.AddVid(kFont, [](VID& v) { v.FrameHeight = 15; });
    world_.AddVid(kIcon);
    GameClock = 1000;
    PreviousGameClock = 990;
  }
  ~MessageTest() override {
    GameClock = 0;
    PreviousGameClock = 0;
    GameConstants.messageTime = 0;
  }
  // Advances the game clock by dt and runs one panel step.
  void Step(MESSAGE& m, int dt) {
    // The step the panel sees is the difference of the two clocks, so a dt of 0 stands for paused
    // time.
    PreviousGameClock = GameClock;
    GameClock += dt;
    m.Tact();
  }
  // Row 0 is the top one; new lines enter at the last index and push the others towards 0.
  std::vector<std::string> Rows(const MESSAGE& m) const {
    std::vector<std::string> rows;
    for (int i = 0; i < m.GetLineCount(); ++i) rows.push_back(m.GetLineText(i).c_str());
    return rows;
  }
  MessageWorld world_;
};

TEST_F(MessageTest, SixLinesIntoFiveRowsLeaveTheLastFiveBottomUp) {
  MESSAGE m(kFont, kIcon, 398.0f, 388.0f, 5, 5000);
  for (const char* line : {"1", "2", "3", "4", "5", "6"}) m.AddLine(line, 10.0f, 20.0f);
  EXPECT_EQ(Rows(m), (std::vector<std::string>{"2", "3", "4", "5", "6"}));
  // Rows stand one line height apart, the bottom one at 4 lines + 388 + 2000.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(m.GetText(i));
    // Y has the height of 2000 from Z added, because the view subtracts height from y. The bottom
    // row is at 388 + 64 + 2000 = 2452.
    EXPECT_FLOAT_EQ(m.GetText(i)->GetY(), 388.0f + 16.0f * float(i) + 2000.0f) << i;
    EXPECT_FLOAT_EQ(m.GetText(i)->GetZ(), 2000.0f);
    EXPECT_FLOAT_EQ(m.GetText(i)->GetX(), 398.0f);
    ASSERT_TRUE(m.GetIcon(i));
    // The extra 8 is half a line height, which centres the icon on its row.
    EXPECT_FLOAT_EQ(m.GetIcon(i)->GetY(), 388.0f + 16.0f * float(i) + 8.0f + 2000.0f) << i;
    EXPECT_FLOAT_EQ(m.GetIcon(i)->GetX(), 388.0f);
  }
  int live = 0;
  for (SPRITE* s = world_.Index().FirstSprite(); s; s = world_.Index().NextSprite()) ++live;
  // Six lines made twelve sprites; five rows with a text and an icon each leave ten.
  EXPECT_EQ(live, 10) << "the first line's text and icon are gone";
}

TEST_F(MessageTest, ARowOfATextTypeShowsItsLine) {
  constexpr int kTextFont = 7;
  world_.AddVid(kTextFont, [](VID& v) {
    v.FrameHeight = 15;
    v.SpriteClass = B_TEXT;
  });
  MESSAGE m(kTextFont, kIcon, 398.0f, 388.0f, 2, 5000);
  m.AddLine("first", -1.0f, -1.0f);
  m.AddLine("second", -1.0f, -1.0f);
  // With a type of class B_TEXT the row's sprite is an STEXT that carries the string itself, so
  // the cast must succeed.
  auto* bottom = dynamic_cast<STEXT*>(m.GetText(1));
  auto* top = dynamic_cast<STEXT*>(m.GetText(0));
  ASSERT_TRUE(bottom && top);
  EXPECT_STREQ(bottom->GetText().c_str(), "second");
  EXPECT_STREQ(top->GetText().c_str(), "first");
}

TEST_F(MessageTest, IconsOnlyForPointsAndEmptyTextsChangeNothing) {
  MESSAGE m(kFont, kIcon, 0.0f, 0.0f, 3, 5000);
  m.AddLine("no point", -1.0f, -1.0f);
  EXPECT_TRUE(m.GetText(2));
  EXPECT_EQ(m.GetIcon(2), nullptr);
  // A single -1 still names a point; only the pair (-1, -1) above went without an icon.
  m.AddLine("point", -1.0f, 5.0f);
  ASSERT_TRUE(m.GetIcon(2));
  EXPECT_EQ(m.GetPointY(2), 5.0f);
  // "point" was added at 1000. An empty line at 9000 must not restart the timer, so at 9010 more
  // than 5000 ms have passed and the rows move.
  GameClock = 9000;
  m.AddLine("", 3.0f, 3.0f);
  EXPECT_EQ(Rows(m), (std::vector<std::string>{"", "no point", "point"}));
  // The shift timer did not restart: the line time has passed since "point".
  Step(m, 10);
  EXPECT_EQ(Rows(m), (std::vector<std::string>{"no point", "point", ""}));
}

TEST_F(MessageTest, OneRowGoesEachTimeTheLineTimePassesWithoutNewLines) {
  MESSAGE m(kFont, kIcon, 0.0f, 0.0f, 5, 5000);
  m.AddLine("a", 1.0f, 1.0f);
  m.AddLine("b", 1.0f, 1.0f);
  Step(m, 5000);
  EXPECT_EQ(Rows(m)[4], "b") << "exactly the line time is not more than it";
  Step(m, 1);
  // The shift comes at 6001, when the time since the last line is 5001 and so more than 5000; the
  // bottom row is left empty.
  EXPECT_EQ(Rows(m), (std::vector<std::string>{"", "", "a", "b", ""}));
  EXPECT_EQ(m.GetIcon(4), nullptr);
  // The shift restarted the timer at 6001, so 11001 is again exactly 5000 later and the next row
  // goes at 11002.
  Step(m, 5000);
  EXPECT_EQ(Rows(m)[2], "a");
  Step(m, 1);
  EXPECT_EQ(Rows(m), (std::vector<std::string>{"", "a", "b", "", ""}));
}

TEST_F(MessageTest, QueuedLinesShowOnTimeAndWaitWhileTheClockStands) {
  GameConstants.messageTime = 3000;
  // The long line time keeps the upward shift out of this test.
  MESSAGE m(kFont, kIcon, 0.0f, 0.0f, 5, 100000);
  m.AddText("later", -1.0f, -1.0f);
  Step(m, 1000);
  Step(m, 0);  // time paused
  // 1000 + 0 + 1999 = 2999, one short of the 3000 wait. Unlike the shift, the queue releases a
  // line as soon as the time is reached.
  Step(m, 1999);
  EXPECT_EQ(m.GetQueueSize(), 1u);
  EXPECT_EQ(Rows(m)[4], "");
  Step(m, 1);
  EXPECT_EQ(m.GetQueueSize(), 0u);
  EXPECT_EQ(Rows(m)[4], "later");
}

TEST_F(MessageTest, RowCountsAreClampedAndDeletedSpritesForgotten) {
  MESSAGE big(kFont, kIcon, 0.0f, 0.0f, 1000, 5000);
  EXPECT_EQ(big.GetLineCount(), MESSAGE::kMaxLines);
  for (int i = 0; i < 50; ++i) big.AddLine("x", 1.0f, 1.0f);
  MESSAGE none(kFont, kIcon, 0.0f, 0.0f, 0, 5000);
  EXPECT_EQ(none.GetLineCount(), 1);
  none.AddLine("only", 2.0f, 2.0f);
  SPRITE* text = none.GetText(0);
  // This only makes the panel forget the pointer; the sprite still exists, and the test deletes
  // the text itself.
  none.OnSpriteDelete(text);
  none.OnSpriteDelete(none.GetIcon(0));
  EXPECT_EQ(none.GetText(0), nullptr);
  EXPECT_EQ(none.GetIcon(0), nullptr);
  delete text;  // the panel no longer holds it
  // A font type that is not loaded makes no text sprites: rows stay empty.
  MESSAGE unloaded(99, -1, 0.0f, 0.0f, 2, 5000);
  unloaded.AddLine("lost", 3.0f, 3.0f);
  EXPECT_EQ(unloaded.GetText(1), nullptr);
  EXPECT_EQ(unloaded.GetIcon(1), nullptr);
  // The row keeps its line's point even though no sprites could be made for it.
  EXPECT_EQ(unloaded.GetPointX(1), 3.0f);
}

TEST_F(MessageTest, ClickingARowsIconInTheMenuPansToItsPoint) {
  MESSAGE m(kFont, kIcon, 0.0f, 0.0f, 3, 50000);
  m.AddLine("a", 100.0f, 200.0f);
  m.AddLine("b", 300.0f, 400.0f);
  // This pair still gets an icon, unlike (-1, -1), but a click on it pans nowhere.
  m.AddLine("c", -999999.0f, -999999.0f);
  ASSERT_TRUE(m.GetIcon(1) && m.GetIcon(2));
  MENU& menu = world_.menu;
  struct Case {
    SPRITE* item;
    int flags;
    bool pans;
  } cases[] = {
      {m.GetIcon(1), MENU::MENU_LEFT_CLICK, true},
      {m.GetIcon(1), MENU::MENU_RIGHT_CLICK, false},  // the menu is not active
      {m.GetIcon(2), MENU::MENU_LEFT_CLICK, false},   // the row names no place
      {m.GetText(1), MENU::MENU_LEFT_CLICK, false},   // not an icon
      {nullptr, MENU::MENU_LEFT_CLICK, false},
  };
  for (const Case& c : cases) {
    world_.pans.clear();
    menu.SetCurrentItem(c.item);
    // Item and flags are set by hand to stand for a click; the panel reads them in its next Tact.
    menu.SetFlags(c.flags);
    Step(m, 10);
    ASSERT_EQ(world_.pans.size(), c.pans ? 1u : 0u) << (c.item ? c.item->GetId() : 0);
    if (c.pans) {
      EXPECT_EQ(world_.pans[0].point, VECTOR2(300.0f, 400.0f));
      EXPECT_EQ(world_.pans[0].mode, MAP::LOOK_AT_PAN);
    }
  }
  // The menu belongs to the world, which outlives the panel, so no row's sprite may stay its
  // current item.
  menu.SetCurrentItem(nullptr);
}

}  // namespace
