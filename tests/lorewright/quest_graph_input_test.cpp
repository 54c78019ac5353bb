// Editing the quest graph with the mouse, the keys, the tabs and the scroll
// bars, through the headless window system's input: each gesture is checked
// on the quest data and on the view afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/registry.h"
#include "lorewright/quest/quest.h"
#include "lorewright/quest/quest_server.h"
#include "lorewright/ui/lorewright_wnd.h"
#include "platform/mfc/module_state.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"
#include "tests/lorewright/support/graph_origin.h"
#include "tests/lorewright/support/quest_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_registry.h"

using namespace lw;
namespace hl = plat::headless;

namespace {

using lwtest::X0;
using lwtest::Y0;

// A static list, because the window procedure is a plain function and cannot reach the fixture. It
// outlives each test, so SetUp empties it.
std::vector<WPARAM>& Commands() {
  static std::vector<WPARAM> commands;
  return commands;
}

// Stands in for the main window: it notes the commands the view sends and still passes each
// message on.
LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) Commands().push_back(wParam);
  return plat::DefWindowProc(hwnd, msg, wParam, lParam);
}

// A test calls Open first, sends input through the headless system, lets Pump handle it, and then
// looks at the quests and the view.
class GraphInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::StartWindowSystem("headless"));
    Commands().clear();
    // The class may still be registered from an earlier test, so it is registered just when it is
    // missing.
    if (!plat::GetClassInfo(nullptr, "GraphFrame", nullptr)) {
      WNDCLASSA wc;
      wc.lpfnWndProc = FrameProc;
      wc.lpszClassName = "GraphFrame";
      plat::RegisterClass(wc);
    }
    frame_ = plat::CreateWindowEx(0, "GraphFrame", "frame", WS_POPUP | WS_VISIBLE, 0, 0, 720, 480, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_TRUE(frame_);
  }
  // The view goes before the server it points to, and both go before the window system stops. The
  // server is null if a test ended before Open.
  void TearDown() override {
    view_.reset();
    if (server_) server_->Destroy();
    plat::StopWindowSystem();
    hl::Reset();
  }
  // Overwrites server_ without freeing the old one, so a test that opens twice must first reset
  // view_ and then destroy server_, in that order.
  void Open(const std::string& levels) {
    server_ = new qQuestServer();
    lwtest::LoadQuestText(server_, nullptr, "FileVer=2\n" + levels);
    view_ = std::make_unique<qLorewrightWnd>();
    view_->SetQuestServer(server_);
    // As in the main window: made empty, then given its place, which lays
    // out its bars and tabs.
    ASSERT_TRUE(view_->Create(RECT{0, 0, 0, 0}, frame_));
    view_->MoveWindow(RECT{0, 0, 700, 450}, true);
    Pump();
  }
  // The second round handles messages that the forced repaint may have caused.
  void Pump() {
    hl::PumpMessages();
    plat::UpdateWindow(view_->GetSafeHwnd());
    hl::PumpMessages();
  }
  HWND View() const { return view_->GetSafeHwnd(); }
  // The middle of the box of (quest number, position).
  POINT Mid(int q, int pos) {
    // If the box is not found, the point stays far outside the view, so a click there cannot hit
    // another box by chance.
    POINT b{-1000, -1000};
    EXPECT_TRUE(view_->GetBox(q, pos, &b)) << q << "/" << pos;
    return POINT{b.x + 25, b.y + 20};
  }
  qRPGQuest* Quest(int q, int sub) { return ToQuest(server_->GetQuest(q, sub, false, false)); }
  void Click(POINT p, hl::Button b = hl::Button::Left) {
    hl::MouseClick(View(), p.x, p.y, b);
    Pump();
  }
  // The pointer passes the halfway point before the target, so the view sees real movement between
  // press and release.
  void Drag(POINT from, POINT to) {
    hl::MouseDown(View(), from.x, from.y);
    hl::MouseMove(View(), (from.x + to.x) / 2, (from.y + to.y) / 2);
    hl::MouseMove(View(), to.x, to.y);
    hl::MouseUp(View(), to.x, to.y);
    Pump();
  }
  // PressKey names no window, so the view must have the focus first.
  void Key(int vk) {
    view_->SetFocus();
    hl::PressKey(vk);
    Pump();
  }
  // Packs the target as in the quest text: 1_1_2 becomes 1002. No link gives -1, which no packed
  // number can be.
  int Next(int q, int sub) {
    qQuestIface* t = Quest(q, sub)->GetJump(JT_NEXT);
    return t ? t->GetQuestNum() * 1000 + t->GetSubQuestNum() : -1;
  }
  int Line(int q, int sub) {
    qQuestIface* t = Quest(q, sub)->GetJump(JT_LINE);
    return t ? t->GetQuestNum() * 1000 + t->GetSubQuestNum() : -1;
  }

  // The registry is built from the directory, so dir_ has to be declared first; it is then also
  // destroyed later.
  gwtest::TempDir dir_;
  gwtest::TempRegistry registry_{dir_};
  HWND frame_ = nullptr;
  qQuestServer* server_ = nullptr;
  std::unique_ptr<qLorewrightWnd> view_;
};

const char* kChain =
    "Quest=1_1_0\nTimeLine=0\n"
    "Quest=1_1_1\nTimeLine=2\n"
    "Quest=1_1_2\nTimeLine=5\n"
    "Quest=1_1_3\nTimeLine=5\n";

TEST_F(GraphInput, AClickSelectsAndAClickOnEmptySpaceKeepsTheSelection) {
  Open(kChain);
  Click(Mid(1, 1));
  EXPECT_EQ(view_->GetSelectedQuest(), Quest(1, 1));
  Click(POINT{600, 400});
  EXPECT_EQ(view_->GetSelectedQuest(), Quest(1, 1));
  EXPECT_EQ(plat::GetFocus(), View());
}

TEST_F(GraphInput, DraggingLinksForwardAsNextQuestsAndBackAsLineQuests) {
  struct Case {
    int from, to;  // subquest numbers of quest 1
    int next, line;  // the links of `from` afterwards (-1: none)
  } cases[] = {{1, 2, 1002, -1}, {2, 1, -1, 1001}, {2, 3, -1, -1}};
  for (const Case& c : cases) {
    view_.reset();
    if (server_) server_->Destroy();
    Open(kChain);
    // The link starts at the selected quest, so the box is selected before the drag.
    Click(Mid(1, c.from));
    Drag(Mid(1, c.from), Mid(1, c.to));
    EXPECT_EQ(Next(1, c.from), c.next) << c.from << "->" << c.to;
    EXPECT_EQ(Line(1, c.from), c.line) << c.from << "->" << c.to;
    EXPECT_EQ(view_->GetDragPoint().x, 0);
  }
}

TEST_F(GraphInput, ADragNeedNotStartOnTheSelectedBox) {
  Open(kChain);
  Click(Mid(1, 1));
  // The drag starts on empty space, yet the link runs from the selected 1_1_1 to the box where the
  // button is released.
  Drag(POINT{600, 400}, Mid(1, 2));
  EXPECT_EQ(Next(1, 1), 1002);
}

TEST_F(GraphInput, ARightClickRemovesTheLineQuestsLinkFirst) {
  Open("Quest=1_1_0\nTimeLine=0\nQuest=1_1_1\nTimeLine=2\nNextQuests=1002\nLineQuests=1 1000\n"
       "Quest=1_1_2\nTimeLine=4\n");
  // Checked first, since a link that was never loaded would also read as -1 after the click.
  ASSERT_EQ(Line(1, 1), 1000);
  Click(Mid(1, 1), hl::Button::Right);
  EXPECT_EQ(Line(1, 1), -1);
  EXPECT_EQ(Next(1, 1), 1002);
  Click(Mid(1, 1), hl::Button::Right);
  EXPECT_EQ(Next(1, 1), -1);
}

TEST_F(GraphInput, DeleteRemovesASubquestButNeverAMainQuest) {
  Open("Quest=1_1_0\nTimeLine=0\nNextQuests=1001\nQuest=1_1_1\nTimeLine=2\n");
  Click(Mid(1, 0));
  Key(VK_DELETE);
  // The count includes the main quest: 2 is the main quest and its one subquest.
  EXPECT_EQ(server_->GetSubQuestCount(1), 2);
  Click(Mid(1, 1));
  Key(VK_DELETE);
  EXPECT_EQ(server_->GetSubQuestCount(1), 1);
  // The view must let go of the deleted quest, or it would keep a pointer to a destroyed object.
  EXPECT_EQ(view_->GetSelectedQuest(), nullptr);
  EXPECT_EQ(Next(1, 0), -1);  // the link to it went with it
}

TEST_F(GraphInput, LeftAndRightMoveAlongTheTimeLine) {
  struct Case {
    const char* levels;
    int sub;
    int key;
    std::vector<int> timeLines;  // of subquests 0, 1, 2 afterwards
    // A and D act like the left and right arrows. A quest at 0 stays there, and one at 3 cannot
    // move left onto its predecessor at 2, while one at 6 goes to 5. Moving right from 3 to 4
    // pushes the follower from 4 to 5 and the level from 4 to 5 too; from 1 to 2 there is room, so
    // follower and level stay. A -1 stands for a subquest the case does not have.
    int level;                   // time line of the level afterwards
  } cases[] = {
      {"Map=L\nTimeLine=4\nQuest=1_1_0\nTimeLine=0\nQuest=1_1_1\nTimeLine=0\n", 1, VK_LEFT, {0, 0, -1}, 4},
      {"Map=L\nTimeLine=4\nQuest=1_1_0\nTimeLine=0\nQuest=1_1_1\nTimeLine=2\nNextQuests=1002\nQuest=1_1_2\nTimeLine=3\n",
       2, 'A', {0, 2, 3}, 4},
      {"Map=L\nTimeLine=4\nQuest=1_1_0\nTimeLine=0\nQuest=1_1_1\nTimeLine=3\nNextQuests=1002\nQuest=1_1_2\nTimeLine=6\n",
       2, 'A', {0, 3, 5}, 4},
      {"Map=L\nTimeLine=4\nQuest=1_1_0\nTimeLine=0\nQuest=1_1_1\nTimeLine=3\nNextQuests=1002\nQuest=1_1_2\nTimeLine=4\n",
       1, VK_RIGHT, {0, 4, 5}, 5},
      {"Map=L\nTimeLine=4\nQuest=1_1_0\nTimeLine=0\nQuest=1_1_1\nTimeLine=1\nNextQuests=1002\nQuest=1_1_2\nTimeLine=4\n",
       1, 'D', {0, 2, 4}, 4},
  };
  for (const Case& c : cases) {
    view_.reset();
    if (server_) server_->Destroy();
    Open(c.levels);
    Click(Mid(1, c.sub));
    Key(c.key);
    for (size_t i = 0; i < c.timeLines.size(); ++i)
      if (c.timeLines[i] >= 0) {
        EXPECT_EQ(Quest(1, static_cast<int>(i))->GetTimeLine(), c.timeLines[i]) << c.levels << " " << i;
      }
    EXPECT_EQ(server_->GetLevel(0)->GetTimeLine(), c.level) << c.levels;
  }
}

TEST_F(GraphInput, DoubleClicksMakeSubquestsAndMainQuests) {
  Open("Quest=1_1_0\nTimeLine=0\nQuest=1_1_1\nTimeLine=2\n");
  POINT sub = Mid(1, 1);
  hl::MouseDoubleClick(View(), sub.x + 2 * 68, sub.y);
  Pump();
  ASSERT_EQ(server_->GetSubQuestCount(1), 3);
  qRPGQuest* made = Quest(1, 2);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetTimeLine(), 4);
  EXPECT_EQ(Next(1, 1), 1002);
  EXPECT_EQ(view_->GetSelectedQuest(), made);
  // Both counts are taken now because the double click at height 30, in the main-quest band, must
  // raise each by one.
  int mains = server_->GetQuestCount();
  int tabs = view_->GetQuestTab().GetItemCount();
  hl::MouseDoubleClick(View(), 300, 30);
  Pump();
  EXPECT_EQ(server_->GetQuestCount(), mains + 1);
  EXPECT_EQ(view_->GetQuestTab().GetItemCount(), tabs + 1);
  // Between the main-quest band and the grid nothing happens.
  hl::MouseDoubleClick(View(), 300, 60);
  Pump();
  EXPECT_EQ(server_->GetQuestCount(), mains + 1);
}

TEST_F(GraphInput, ADoubleClickAwayFromEveryBoxTakesAQuestNumberThatHasAMainQuest) {
  // Number 2 has no quests: the new subquest goes to number 3, whose main
  // quest stands alone.
  Open("Quest=1_1_0\nTimeLine=0\nQuest=1_1_1\nTimeLine=1\nQuest=1_3_0\nTimeLine=0\n");
  // The point is far from the boxes, so no neighbour decides the number. Number 1 is passed over
  // as well and keeps its two quests.
  hl::MouseDoubleClick(View(), 600, 400);
  Pump();
  EXPECT_EQ(server_->GetSubQuestCount(2), 0);
  EXPECT_EQ(server_->GetSubQuestCount(3), 2);
  EXPECT_EQ(server_->GetSubQuestCount(1), 2);
}

TEST_F(GraphInput, ARightClickInTheGapBeforeAColumnTogglesALevel) {
  Open("Quest=1_1_0\nTimeLine=0\n");
  int x = view_->GetSlideX() + 10 + 68 * 3 + 60;
  hl::MouseClick(View(), x, 300, hl::Button::Right);
  Pump();
  ASSERT_EQ(server_->GetLevelCount(), 1);
  EXPECT_EQ(server_->GetLevel(0)->GetTimeLine(), 3);
  EXPECT_EQ(view_->GetLevelTab().GetItemCount(), 2);
  // The same x hits the same gap just as long as the slide has not moved; the second click then
  // removes the level.
  hl::MouseClick(View(), x, 300, hl::Button::Right);
  Pump();
  EXPECT_EQ(server_->GetLevelCount(), 0);
  // Inside a column nothing happens, nor in the gap before column 0.
  hl::MouseClick(View(), view_->GetSlideX() + 10 + 68 * 3 + 20, 300, hl::Button::Right);
  hl::MouseClick(View(), view_->GetSlideX() + 10 + 60, 300, hl::Button::Right);
  Pump();
  EXPECT_EQ(server_->GetLevelCount(), 0);
  // And the extent that drops back to nothing scrolls to the start.
  EXPECT_EQ(view_->GetHScroll().GetScrollPos(), 0);
}

TEST_F(GraphInput, TheSlideFollowsTheBarAndIsKeptForTheNextView) {
  // A level line at 680 - 69 + 9 ... makes m_iMaxX = 680: time line 9 at x0 + 612 - 9 - 1.
  Open("Map=L\nTimeLine=9\nQuest=1_1_0\nTimeLine=0\n");
  // An assertion, because the numbers below are worked out from this extent and divided by it.
  ASSERT_EQ(view_->GetMaxX(), 9 * 68 + X0 - 9);
  int maxX = view_->GetMaxX();
  int pos0 = view_->GetHScroll().GetScrollPos();
  hl::Scroll(View(), qLorewrightWnd::ID_HSCROLL, SB_LINERIGHT, 0);
  Pump();
  // The bar counts in thousandths of the extent, so one step of a 68 pixel column is 68000 / maxX;
  // for an extent of 680 that is 100.
  EXPECT_EQ(view_->GetHScroll().GetScrollPos(), pos0 + 68000 / maxX);
  view_->StoreSlidePos(500);
  // The slide is negative because the content moves left: half of an extent of 680 gives -340.
  EXPECT_EQ(view_->GetSlideX(), -(maxX * 500) / 1000);
  EXPECT_EQ(REGISTRY(qLorewrightWnd::REGISTRY_PATH).GetInt(qLorewrightWnd::SLIDE_VALUE, 0), view_->GetSlideX());
  int kept = view_->GetSlideX();
  // The second view has no level and a new server, so the slide it starts with can come just from
  // the registry.
  view_.reset();
  server_->Destroy();
  Open("Quest=1_1_0\nTimeLine=0\n");
  EXPECT_EQ(view_->GetSlideX(), kept);
}

TEST_F(GraphInput, TheLevelTabsLeadToTheirLevelsInTimeLineOrder) {
  // The levels stand in the order 0, 8, 4, so the second tab has to lead to B and not to C.
  Open("Map=A\nTimeLine=0\nMap=C\nTimeLine=8\nMap=B\nTimeLine=4\nQuest=1_1_0\nTimeLine=0\n");
  plat::mfc::TabControl& tabs = view_->GetLevelTab();
  ASSERT_EQ(tabs.GetItemCount(), 3);
  EXPECT_EQ(tabs.GetItemText(0), "01");
  hl::SelectTab(View(), qLorewrightWnd::ID_LEVEL_TAB, 1);
  Pump();
  // The second tab leads to the level at time line 4: its column comes one
  // column from the left edge.
  EXPECT_EQ(view_->GetSlideX(), -(view_->GetMaxX() * (3 * 68 * 1000 / view_->GetMaxX())) / 1000);
  hl::SelectTab(View(), qLorewrightWnd::ID_LEVEL_TAB, 0);
  Pump();
  EXPECT_EQ(view_->GetSlideX(), 0);
}

TEST_F(GraphInput, InPickingModeAClickHandsTheQuestToTheMainWindow) {
  Open("Quest=1_7_0\nTimeLine=0\nQuest=1_7_1\nTimeLine=1\nQuest=1_7_2\nTimeLine=2\n");
  view_->SetGetQuestMode(1);
  // A click that hits no box must not send a command, or the main window would take over a quest
  // nobody picked.
  Click(POINT{600, 400});
  EXPECT_TRUE(Commands().empty());
  Click(Mid(7, 2));
  EXPECT_EQ(view_->GetPickedQuestNum(), 7);
  EXPECT_EQ(view_->GetPickedSubQuestNum(), 2);
  // The command looks like a button press and carries no quest; the main window has to ask the
  // view for the two picked numbers. Picking leaves the selection alone.
  EXPECT_EQ(Commands(), std::vector<WPARAM>{MAKEWPARAM(667, BN_CLICKED)});
  EXPECT_EQ(view_->GetSelectedQuest(), nullptr);
}

}  // namespace
