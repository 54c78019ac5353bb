// The quest editor opened from the map editor: the editor started on a copy
// of the demo tree, with the real liblorewright.so that the build puts beside
// this program; Q, the library's OK and Cancel, the pick of the action-line
// editor in the graph view, and the editor's end with the window open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "editor/map_edit.h"
#include "editor/quest_binding.h"
#include "engine/render/graph.h"
#include "engine/world/act.h"
#include "platform/base/paths.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/quest_frames.h"

namespace {

constexpr const char* kQuestWindowCaption = "Lorewright";

class QuestEditorTest : public editortest::DemoEditorTest {
 protected:
  void SetUp() override {
    editortest::DemoEditorTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Edit().GetLorewrightModule()) << FixedLog();
    Edit().SetFlag(MAP_ACTIVE, true);
  }

  void Command(UINT command, UINT high = 0) {
    plat::SendMessage(Edit().GetWindow(), WM_COMMAND, MAKEWPARAM(WORD(command), WORD(high)), 0);
  }
  static bool InGdi() { return questtest::InGdiMode(); }
  bool FrameDrawn() { return questtest::FrameDrawn(Edit()); }
  bool MapStandsStill() { return questtest::MapStandsStill(Edit()); }
  static HWND QuestWindow() { return plat::FindWindow(nullptr, kQuestWindowCaption); }
  // Q pressed over the editor's window: the accelerator gives the command.
  void PressQ() {
    plat::SetFocus(Edit().GetWindow());
    plat::headless::PressKey('Q');
    Edit().Tact();
  }
};

TEST_F(QuestEditorTest, QOpensTheQuestEditorAboveTheMapWhichStandsStillUntilOk) {
  ASSERT_TRUE(FrameDrawn());
  const std::string levels = dir_.Read("levels.cfg");
  PressQ();
  ASSERT_TRUE(InGdi());
  HWND quest = QuestWindow();
  ASSERT_TRUE(quest);
  EXPECT_TRUE(plat::IsWindowVisible(quest));
  // A window of its own above the editor's, owned by it.
  EXPECT_EQ(plat::GetParent(quest), Edit().GetWindow());
  EXPECT_FALSE(plat::IsChild(Edit().GetWindow(), quest));
  EXPECT_TRUE(plat::GetWindowLong(quest, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(MapStandsStill());
  EXPECT_TRUE(MapStandsStill());
  // OK saves the library's files and tells the editor, which draws again.
  ASSERT_TRUE(plat::headless::Click(quest, 666));
  EXPECT_FALSE(InGdi());
  EXPECT_FALSE(plat::IsWindowVisible(quest));
  EXPECT_EQ(dir_.Read("levels.cfg.bak"), levels);
  EXPECT_NE(dir_.Read("levels.cfg").find("Quest=1_1_2"), std::string::npos);
  EXPECT_TRUE(dir_.Exists("text/mission.txt.bak"));
  EXPECT_TRUE(FrameDrawn());
  EXPECT_TRUE(FrameDrawn());
}

TEST_F(QuestEditorTest, CancelWritesNothingAndDrawingResumes) {
  Command(CMD_QUEST_EDITOR);
  ASSERT_TRUE(InGdi());
  HWND quest = QuestWindow();
  ASSERT_TRUE(quest);
  ASSERT_TRUE(plat::headless::Click(quest, 667));
  EXPECT_FALSE(InGdi());
  EXPECT_FALSE(plat::IsWindowVisible(quest));
  EXPECT_FALSE(dir_.Exists("levels.cfg.bak"));
  EXPECT_FALSE(dir_.Exists("text/mission.txt.bak"));
  EXPECT_TRUE(FrameDrawn());
}

TEST_F(QuestEditorTest, OpeningTwiceLeavesOneWindowAndOnlyTheFullNotificationEndsGdiMode) {
  Command(CMD_QUEST_EDITOR);
  HWND first = QuestWindow();
  ASSERT_TRUE(first);
  Command(CMD_QUEST_EDITOR);
  HWND second = QuestWindow();
  ASSERT_TRUE(second);
  EXPECT_NE(first, second);
  EXPECT_FALSE(plat::IsWindow(first));
  EXPECT_TRUE(InGdi());
  // 666 with another high word: nothing changes.
  for (UINT high : {0u, 1u, 667u, 0xFFFFu}) {
    Command(CMD_QUEST_NOTIFY, high);
    EXPECT_TRUE(InGdi()) << high;
    EXPECT_TRUE(plat::IsWindowVisible(second)) << high;
  }
  EXPECT_TRUE(MapStandsStill());
  Command(CMD_QUEST_NOTIFY, CMD_QUEST_NOTIFY);
  EXPECT_FALSE(InGdi());
  EXPECT_TRUE(FrameDrawn());
}

TEST_F(QuestEditorTest, TheEditorEndsWithTheQuestEditorStillOpen) {
  Command(CMD_QUEST_EDITOR);
  HWND quest = QuestWindow();
  ASSERT_TRUE(quest);
  Finish();
  EXPECT_FALSE(plat::IsWindow(quest));
  EXPECT_EQ(FixedLog().find("liblorewright.so"), std::string::npos) << FixedLog();
}

// ---- A quest picked for an action line ----

// The stand-in for the action-line editor: a plain window that takes the
// library's notification as the line editor does.
struct LineEditorState {
  HMODULE module = nullptr;
  int selectedCode = 0;
  int notifications = 0;
  QUEST_LINE_PICK line;
};
LineEditorState g_line;

LRESULT LineEditorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && IsQuestNotification(wParam)) {
    ++g_line.notifications;
    TakePickedQuest(g_line.module, g_line.selectedCode, &g_line.line);
    return 0;
  }
  return plat::DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(QuestEditorTest, AQuestPickedInTheGraphViewGivesTheLineItsTwoNumbers) {
  WNDCLASSA wc;
  wc.lpfnWndProc = LineEditorProc;
  wc.lpszClassName = "LineEditorStandIn";
  if (!plat::GetClassInfo(nullptr, wc.lpszClassName, nullptr)) plat::RegisterClass(wc);
  HWND dialog = plat::CreateWindowEx(0, wc.lpszClassName, "Action line", WS_POPUP | WS_VISIBLE, 100, 80, 800, 600,
                                     Edit().GetWindow(), nullptr, nullptr, nullptr);
  ASSERT_TRUE(dialog);
  // The graph's boxes: 50 by 40 in steps of 68 and 56, the first at (10, 65)
  // of the view. The demo's quests: 1_1_0, 1_1_1 and 1_1_2 in the first row
  // (columns 0, 2 and 3), 1_2_0 in the second (column 1), 2_3_0 in the third
  // (column 5). A quest's two numbers are its quest and subquest numbers.
  struct Case {
    int selectedCode;
    int column, row;
    int var1, var2;
    int code;
  } cases[] = {
      {ACT_SET_QUEST, 3, 0, 1, 2, ACT_SET_QUEST},
      {33, 1, 1, 2, 0, ACT_WHILE_NOT_QUEST},
      {ACT_WHILE_NOT_QUEST, 5, 2, 3, 0, ACT_WHILE_NOT_QUEST},
      {ACT_SET_QUEST, 2, 0, 1, 1, ACT_SET_QUEST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
    g_line = LineEditorState();
    g_line.module = Edit().GetLorewrightModule();
    g_line.selectedCode = c.selectedCode;
    g_line.line.var3 = 5;
    ASSERT_TRUE(PickQuest(g_line.module, dialog));
    EXPECT_TRUE(InGdi());
    HWND quest = QuestWindow();
    ASSERT_TRUE(quest);
    EXPECT_EQ(plat::GetParent(quest), dialog);
    HWND view = nullptr;
    for (HWND w = plat::GetWindow(quest, GW_CHILD); w; w = plat::GetWindow(w, GW_HWNDNEXT))
      if (plat::GetWindowTextString(w) == "qLorewrightWnd") view = w;
    ASSERT_TRUE(view);
    plat::headless::PumpMessages();
    plat::UpdateWindow(view);
    plat::headless::MouseClick(view, 10 + c.column * 68 + 25, 65 + c.row * 56 + 20);
    plat::headless::PumpMessages();
    EXPECT_EQ(g_line.notifications, 1);
    EXPECT_EQ(g_line.line.var1, c.var1);
    EXPECT_EQ(g_line.line.var2, c.var2);
    EXPECT_EQ(g_line.line.var3, 0);
    EXPECT_EQ(g_line.line.code, c.code);
    EXPECT_FALSE(InGdi());
    EXPECT_FALSE(plat::IsWindowVisible(quest));
    EXPECT_TRUE(FrameDrawn());
  }
  // Picking wrote nothing.
  EXPECT_FALSE(dir_.Exists("levels.cfg.bak"));
  // The line editor closes, and its owned quest window goes with it; the menu
  // still opens a new one.
  plat::DestroyWindow(dialog);
  Command(CMD_QUEST_EDITOR);
  HWND quest = QuestWindow();
  ASSERT_TRUE(quest);
  EXPECT_EQ(plat::GetParent(quest), Edit().GetWindow());
  ASSERT_TRUE(plat::headless::Click(quest, 667));
  EXPECT_FALSE(InGdi());
}

}  // namespace
