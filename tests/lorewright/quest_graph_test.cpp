// The quest graph view's drawing, checked pixel by pixel on the headless
// canvas: the grid, the boxes' places and colours, the links, the text rows,
// the flag dots and the level lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lorewright/quest/quest.h"
#include "lorewright/quest/quest_server.h"
#include "lorewright/ui/lorewright_wnd.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"
#include "platform/gfx/image_file.h"
#include "platform/mfc/dc.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"
#include "tests/lorewright/support/graph_origin.h"
#include "tests/lorewright/support/quest_support.h"
#include "tests/support/temp_dir.h"

using namespace lw;

namespace {

// The bitmap must take in the farthest grid cell tested, the ninth column at X0 + 544 and the
// sixth row at Y0 + 280, since At reads without a bounds check.
constexpr int kWidth = 700, kHeight = 400;
using lwtest::X0;
using lwtest::Y0;

// A COLORREF keeps red in its low byte, while a bitmap pixel keeps it in bits 16 to 23, so the
// channels are moved before comparing: RGB(255, 180, 180) becomes 0xFFB4B4. The top byte stays
// zero.
constexpr uint32_t Px(COLORREF c) {
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

class QuestGraph : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(plat::StartWindowSystem("headless")); }
  // The server goes while the window system still runs. Tests that load several quest sets set
  // server_ to null in between, so only the last one is left to destroy here.
  void TearDown() override {
    if (server_) server_->Destroy();
    plat::StopWindowSystem();
    plat::headless::Reset();
  }
  // Reads the quests and paints the view into a bitmap.
  void Paint(const std::string& levels, const std::string& mission = "") {
    // The texts are read only while server_ is null. A later Paint("") therefore repaints the
    // quests already loaded, with whatever selection or hover was set since; to load other quests
    // a test must first destroy the server and clear the pointer.
    if (!server_) {
      server_ = new qQuestServer();
      lwtest::LoadQuestText(server_, nullptr, "FileVer=2\n" + levels, mission);
      view_.SetQuestServer(server_);
    }
    plat::mfc::MemoryDC dc;
    plat::mfc::Bitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(dc, kWidth, kHeight));
    dc.SelectObject(bitmap);
    view_.DrawGraph(dc, kWidth, kHeight);
    plat::GetBitmapPixels(bitmap.Handle(), &px_, nullptr, nullptr);
  }
  // Pixels lie row by row from the top: x 5, y 5 is element 5 * 700 + 5 = 3505. The caller keeps x
  // and y inside the bitmap.
  uint32_t At(int x, int y) const { return px_[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)]; }
  // The second number is the quest's position in its group, not its subquest number. A missing box
  // fails the test but lets it go on with -1, -1.
  POINT Box(int q, int pos) const {
    POINT p{-1, -1};
    EXPECT_TRUE(view_.GetBox(q, pos, &p)) << q << "/" << pos;
    return p;
  }
  // Whether any pixel of the rows holds text (dark, as the glyphs' edges
  // are blended) between the columns.
  bool InkIn(int left, int right, int top, int bottom) const {
    // Right and bottom are exclusive. The limit of 300 lies well below the fills, as white sums to
    // 765 and the main quests' pink to 615, so only dark pixels count; a black link line would
    // count too.
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        uint32_t p = At(x, y);
        if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 300) return true;
      }
    return false;
  }
  // Unlike Box, this looks a quest up by its subquest number.
  qRPGQuest* Quest(int q, int sub) { return ToQuest(server_->GetQuest(q, sub, false, false)); }

  qQuestServer* server_ = nullptr;
  qLorewrightWnd view_;
  std::vector<uint32_t> px_;
};

TEST_F(QuestGraph, WithoutQuestsOnlyTheGridIsDrawn) {
  Paint("");
  // The places show cells of 50 by 40 pixels repeated every 68 by 56, which leaves gaps of 18 and
  // 16. X0 + 49, Y0 + 39 is the last pixel of the first cell, and X0 + 67, Y0 + 55 the last one of
  // the gap before the next cell both ways.
  struct Case {
    int x, y;
    COLORREF c;
  } cases[] = {
      {X0, Y0, RGB(190, 190, 190)},          {X0 + 49, Y0 + 39, RGB(190, 190, 190)},
      {X0 - 1, Y0, RGB(200, 200, 200)},      {X0 + 50, Y0, RGB(200, 200, 200)},
      {X0, Y0 + 40, RGB(200, 200, 200)},     {X0 + 68, Y0, RGB(190, 190, 190)},
      {X0 + 68 * 8, Y0 + 56 * 5, RGB(190, 190, 190)}, {X0 + 67, Y0 + 55, RGB(200, 200, 200)},
      {5, 5, RGB(200, 200, 200)},
  };
  for (const Case& c : cases) EXPECT_EQ(At(c.x, c.y), Px(c.c)) << c.x << "," << c.y;
  EXPECT_EQ(view_.GetMaxX(), 0);
  EXPECT_EQ(view_.GetMaxY(), 0);
  // A missing box is answered with false even when no point is given to receive it.
  EXPECT_FALSE(view_.GetBox(1, 0, nullptr));
}

TEST_F(QuestGraph, AMainQuestAndItsLinkedSubquestShareTheFirstRow) {
  // The link 1001 is quest 1 times 1000 plus subquest 1, so it names 1_1_1.
  Paint("Quest=1_1_0\nTimeLine=0\nNextQuests=1001\nComment=x\nQuest=1_1_1\nTimeLine=2\nComment=y\n");
  POINT main = Box(1, 0), sub = Box(1, 1);
  // A main quest stands one column left of a subquest with the same time line: time 0 gives X0 -
  // 68 here, while time 2 gives the subquest X0 + 2 * 68 = X0 + 136.
  EXPECT_EQ(main.x, X0 - 68);
  EXPECT_EQ(main.y, Y0);
  EXPECT_EQ(sub.x, X0 + 136);
  EXPECT_EQ(sub.y, Y0);
  // The fill is sampled near the lower left corner, where the one-letter comments leave no glyphs.
  EXPECT_EQ(At(main.x + 2, main.y + 38), Px(RGB(255, 180, 180)));
  EXPECT_EQ(At(sub.x + 2, sub.y + 38), Px(RGB(255, 255, 255)));
  // One black line from the main box's right middle to the subquest's left middle.
  for (int x = X0 - 18; x < X0 + 136; x += 7) EXPECT_EQ(At(x, Y0 + 20), 0u) << x;
  // The main box is 50 wide and ends at X0 - 18, where the line starts. The rows above and below
  // it must not be black, which holds the line to one pixel in height.
  EXPECT_NE(At(X0 - 18, Y0 + 21), 0u);
  EXPECT_NE(At(X0 - 18, Y0 + 19), 0u);
}

TEST_F(QuestGraph, UnlinkedSubquestsAtOneTimeLineTakeTwoRowsAndAtTwoTimeLinesOne) {
  // Both sets differ only in the last quest's time line. Sharing time 2 pushes 1_1_2 one row down,
  // by 56; time 3 gives it a free column at 3 * 68 = 204 in the first row.
  struct Case {
    const char* levels;
    int pos;
    POINT box;
  } cases[] = {
      {"Quest=1_1_0\nTimeLine=0\nQuest=1_1_1\nTimeLine=2\nQuest=1_1_2\nTimeLine=2\n", 2, {X0 + 136, Y0 + 56}},
      {"Quest=1_1_0\nTimeLine=0\nQuest=1_1_1\nTimeLine=2\nQuest=1_1_2\nTimeLine=3\n", 2, {X0 + 204, Y0}},
  };
  for (const Case& c : cases) {
    // Paint loads the next case only when server_ is null, so the old server is destroyed and
    // forgotten first.
    if (server_) server_->Destroy();
    server_ = nullptr;
    Paint(c.levels);
    POINT b = Box(1, c.pos);
    EXPECT_EQ(b.x, c.box.x) << c.levels;
    EXPECT_EQ(b.y, c.box.y) << c.levels;
  }
}

TEST_F(QuestGraph, AGroupStartsBelowTheGroupBeforeItAndGapsInTheNumberingAreSkipped) {
  Paint("Quest=1_1_0\nTimeLine=0\nQuest=1_3_0\nTimeLine=5\nQuest=1_3_1\nTimeLine=6\nQuest=1_3_2\nTimeLine=6\n");
  EXPECT_EQ(Box(1, 0).y, Y0);
  // Quest number 2 has no quests: group 3 is drawn right below group 1.
  EXPECT_EQ(Box(3, 0).y, Y0 + 56);
  EXPECT_EQ(Box(3, 0).x, X0 - 68 + 5 * 68);
  EXPECT_EQ(Box(3, 1).y, Y0 + 56);
  EXPECT_EQ(Box(3, 2).y, Y0 + 112);
  // The greatest y is the top of the lowest box, not its bottom edge.
  EXPECT_EQ(view_.GetMaxY(), Y0 + 112);
}

TEST_F(QuestGraph, HighQuestNumbersAndLongGroupsAreDrawnWhole) {
  // The time lines run through 1 to 5 again and again, so each of the five columns gets 62 of the
  // 310 subquests. Quest number 60 and position 310 are there to catch a fixed-size table that is
  // too small.
  std::string levels = "Quest=1_60_0\nTimeLine=0\n";
  for (int sub = 1; sub <= 310; ++sub)
    levels += "Quest=1_60_" + std::to_string(sub) + "\nTimeLine=" + std::to_string(1 + sub % 5) + "\n";
  Paint(levels);
  POINT last = Box(60, 310);
  EXPECT_EQ(last.x, X0 + (1 + 310 % 5) * 68);
  EXPECT_GT(last.y, Y0);
  // With the main quest at position 0 the last position is 310, so 311 is the first without a box.
  EXPECT_FALSE(view_.GetBox(60, 311, nullptr));
}

TEST_F(QuestGraph, BoxTextIsWrappedAfterShortWords) {
  struct Case {
    const char* comment;
    int lines;
  } cases[] = {{"a bb ccc", 2}, {"aaa bb ccc", 2}, {"aaa bbb ccc", 3}, {"abcd", 1}};
  for (const Case& c : cases) {
    if (server_) server_->Destroy();
    server_ = nullptr;
    Paint(std::string("Quest=1_1_1\nTimeLine=3\nComment=") + c.comment + "\n");
    // 1_1_1 is the only quest of its group, so it has position 0 although its subquest number is
    // 1.
    POINT b = Box(1, 0);
    // Text rows are 10 pixels apart and each is sampled from its pixel 3 to 8. Both presence and
    // absence are checked: for two lines, y 3 to 8 and 13 to 18 must hold ink, and 23 to 28 and 33
    // to 38 must not.
    for (int line = 0; line < 4; ++line)
      EXPECT_EQ(InkIn(b.x + 1, b.x + 40, b.y + 10 * line + 3, b.y + 10 * line + 9), line < c.lines)
          << c.comment << " line " << line;
  }
}

TEST_F(QuestGraph, FiveFlagsShowFiveDotsDownTheRightEdge) {
  Paint("Quest=1_1_0\nTimeLine=1\nUnneeded=1\nBeginNext=1\nAccomplished=1\nWinOnBegin=1\nUnactualNext=1\n");
  POINT b = Box(1, 0);
  // The colours are listed from the top dot down. As all five flags are set at once, the test
  // fixes the order of the dots but not which flag owns which colour.
  COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0), RGB(0, 255, 255), RGB(59, 150, 100)};
  for (int i = 0; i < 5; ++i) {
    // The centres lie 8 pixels apart, at y 4, 12, 20, 28 and 36, so five dots just fill the box's
    // height of 40.
    EXPECT_EQ(At(b.x + 46, b.y + 4 + i * 8), Px(colours[i])) << i;
    EXPECT_EQ(At(b.x + 42, b.y + i * 8), Px(RGB(255, 180, 180))) << i;  // the circle's corner is the box
  }
}

TEST_F(QuestGraph, ALevelAtTimeLineThreeDrawsADarkRedLine) {
  Paint("Map=Level001\nTimeLine=3\n");
  // The line runs in the middle of the gap before column 3: the box of column 2 ends at X0 + 186,
  // column 3 starts at X0 + 204, and halfway is X0 + 195.
  EXPECT_EQ(At(X0 + 195, 10), Px(RGB(115, 0, 0)));
  EXPECT_EQ(At(X0 + 195, kHeight - 1), Px(RGB(115, 0, 0)));
  EXPECT_NE(At(X0 + 194, 10), Px(RGB(115, 0, 0)));
  // A level line counts towards the greatest x even when there are no quests.
  EXPECT_EQ(view_.GetMaxX(), X0 + 195);
}

TEST_F(QuestGraph, SelectedHoveredAndMainQuestsHaveTheirColours) {
  Paint("Quest=1_1_0\nTimeLine=0\nQuest=1_1_1\nTimeLine=1\nQuest=1_1_2\nTimeLine=2\nQuest=1_1_3\nTimeLine=3\n");
  // The quests exist only once the first Paint has loaded them, so selection and hover are set
  // after it and a second Paint shows them.
  view_.SetSelectedQuest(Quest(1, 1));
  view_.SetHoverQuest(Quest(1, 2));
  Paint("");
  struct Case {
    int pos;
    COLORREF c;
  } cases[] = {{0, RGB(255, 180, 180)}, {1, RGB(150, 255, 150)}, {2, RGB(150, 150, 255)}, {3, RGB(255, 255, 255)}};
  for (const Case& c : cases) {
    POINT b = Box(1, c.pos);
    EXPECT_EQ(At(b.x + 2, b.y + 38), Px(c.c)) << c.pos;
  }
  // A selected quest that is deleted is no longer selected.
  server_->DeleteQuest(server_->GetQuest(1, 1, false, false));
  Paint("");
  // With 1_1_1 gone, position 1 belongs to 1_1_2, which is still the hovered quest and so has the
  // hover colour.
  EXPECT_EQ(At(Box(1, 1).x + 2, Box(1, 1).y + 38), Px(RGB(150, 150, 255)));
}

TEST_F(QuestGraph, MainInfoTextsShareTheTopRowWithoutRunningOverEachOther) {
  // The main infos of 1_1_0 and 1_2_0 stand one column apart; 1_3_0 shares
  // the column of 1_1_0.
  const std::string levels =
      "Quest=1_1_0\nTimeLine=0\nComent2=1_1_0Coment2\nQuest=1_2_0\nTimeLine=1\nComent2=1_2_0Coment2\n"
      "Quest=1_3_0\nTimeLine=0\nComent2=1_3_0Coment2\n";
  const std::string first = "<1_1_0Coment2>\nThe elder waits by the well.\n";
  const std::string second = "<1_2_0Coment2>\nThe brass key opens the old shed.\n";
  // The wide letters would leave ink beyond the first text if both were drawn in the shared
  // column.
  const std::string third = "<1_3_0Coment2>\nWWWWWWWWWWWWWWWWWWWWWWWW\n";
  // Loads the same quests with the given mission text and returns the 15 pixel rows of the main
  // info line over the full width. Only the text differs between calls, so strips can be compared
  // pixel by pixel.
  auto row = [&](const std::string& mission) {
    if (server_) server_->Destroy();
    server_ = nullptr;
    Paint(levels, mission);
    std::vector<uint32_t> pixels;
    for (int y = qLorewrightWnd::MAIN_INFO_Y; y < qLorewrightWnd::MAIN_INFO_Y + 15; ++y)
      for (int x = 0; x < kWidth; ++x) pixels.push_back(At(x, y));
    return pixels;
  };
  std::vector<uint32_t> both = row(first + second), secondAlone = row(second), firstAlone = row(first);
  std::vector<uint32_t> sharedColumn = row(first + third);
  // Compares only the columns from "from" up to but not including "to"; the remainder by kWidth
  // turns an index of the strip back into its column.
  auto same = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int from, int to) {
    for (size_t i = 0; i < a.size(); ++i) {
      int x = static_cast<int>(i % kWidth);
      if (x >= from && x < to && a[i] != b[i]) return false;
    }
    return true;
  };
  // From the second column on, the row is the second text alone; before it,
  // the first text, cut short.
  EXPECT_TRUE(same(both, secondAlone, X0 - 4, kWidth));
  EXPECT_TRUE(same(both, firstAlone, 0, X0 - 4));
  // Guards the two checks above: if the first text drew nothing left of X0 - 4, they would hold on
  // an empty row as well.
  EXPECT_FALSE(same(firstAlone, row(""), X0 - 68, X0 - 4));
  // Of two texts in one column the first is shown.
  EXPECT_TRUE(same(sharedColumn, firstAlone, 0, kWidth));
}

// One quest set with groups, both kinds of link, levels, flags and Cyrillic
// comments, painted and compared with a reference picture. GW_UPDATE_GOLDEN=1
// writes the reference instead (look at it before committing it); on a
// mismatch the picture and a difference image are written beside the test.
TEST_F(QuestGraph, ASetOfQuestsPaintsAsTheReferencePicture) {
  // Link numbers are quest * 1000 + subquest. The LineQuests links point back in time: 1_1_3 at
  // time 2 to 1_1_0 (1000), and 1_2_1 at time 6 to 1_1_2 (1002) in the other group. Cyrillic is
  // turned into code page 1251, as the quest texts are single-byte.
  std::string levels =
      "Map=Level001\nTimeLine=0\nMap=Level002\nTimeLine=5\n"
      "Quest=1_1_0\nTimeLine=0\nNextQuests=1001\nComment=" + plat::Utf8ToCp1251("Найти ключ") + "\n"
      "Quest=1_1_1\nTimeLine=2\nNextQuests=1002\nUnneeded=1\nBeginNext=1\nComment=Open the door\n"
      "Quest=1_1_2\nTimeLine=4\nAccomplished=1\nWinOnBegin=1\nUnactualNext=1\nComment=" +
      plat::Utf8ToCp1251("Выйти из мельницы") + "\n"
      "Quest=1_1_3\nTimeLine=2\nLineQuests=1 1000\nComment=a bb ccc\n"
      "Quest=1_2_0\nTimeLine=3\nComment=Second group\n"
      "Quest=1_2_1\nTimeLine=6\nLineQuests=1 1002\nComment=Back link\n";
  Paint(levels);
  view_.SetSelectedQuest(Quest(1, 1));
  view_.SetHoverQuest(Quest(2, 1));
  Paint("");
  std::string golden = gwtest::DataDir() + "/lorewright/quest_graph.png";
  std::string png = plat::gfx::EncodePng(px_.data(), kWidth, kHeight);
  // After writing the reference the test is skipped, not passed, so an update run can't be
  // mistaken for a successful comparison.
  if (std::getenv("GW_UPDATE_GOLDEN")) {
    ASSERT_TRUE(plat::WriteFileAtomic(golden, png));
    GTEST_SKIP() << "wrote " << golden;
  }
  std::string bytes;
  ASSERT_TRUE(plat::ReadWholeFile(golden, bytes)) << golden;
  plat::gfx::Image ref;
  std::string error;
  ASSERT_TRUE(plat::gfx::DecodeImage(bytes, ref, error)) << error;
  std::vector<uint32_t> want = ref.ToArgb();
  // Both sizes must match before the loop below, which indexes the reference by the painted
  // picture's pixel count.
  ASSERT_EQ(ref.width, kWidth);
  ASSERT_EQ(ref.height, kHeight);
  std::vector<uint32_t> diff(px_.size(), 0);
  size_t differing = 0;
  // The top byte is masked off, since a decoded picture may carry alpha there; only the colours
  // count.
  for (size_t i = 0; i < px_.size(); ++i)
    if ((want[i] & 0xFFFFFF) != (px_[i] & 0xFFFFFF)) {
      ++differing;
      // Differing pixels become red on a black image.
      diff[i] = 0xFF0000;
    }
  if (differing) {
    plat::WriteFileAtomic("quest_graph.actual.png", png);
    plat::WriteFileAtomic("quest_graph.diff.png", plat::gfx::EncodePng(diff.data(), kWidth, kHeight));
  }
  EXPECT_EQ(differing, 0u) << "see quest_graph.actual.png and quest_graph.diff.png in " << plat::CurrentDir();
}

}  // namespace
