// The quest editor's main window on a data tree: what it loads into which
// object, and what it makes and releases of the library-wide objects.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <string>
#include <vector>

#include "lorewright/dialog/dialog_server.h"
#include "lorewright/quest/quest_server.h"
#include "lorewright/rpg/rpg_framework.h"
#include "lorewright/ui/lorewright_main_wnd.h"
#include "lorewright/utils/assert.h"
#include "lorewright/utils/log_console.h"
#include "tests/lorewright/support/quest_tree.h"
#include "tests/support/temp_dir.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"

using namespace lw;

namespace {

// These tests build the main window over a data tree in a temporary folder; its constructor loads
// the data. They check which object holds what, and that the global dialog server and log console
// come and go with the window. The tests that need real windows start the headless window system
// and make a host window that records the commands it receives. There the main window lives in an
// inner block, so that it is gone before the window system stops. Assertion reports are collected
// in the fixture meanwhile.
class MainWnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler captures this, so TearDown has to put the old one back before the fixture is
    // destroyed.
    old_ = SetAssertReportHandler([this](int, const char* expr, const char* file, int line) {
      reports_.push_back(std::string(expr) + " " + file + ":" + std::to_string(line));
    });
  }
  void TearDown() override { SetAssertReportHandler(old_); }
  std::vector<std::string> reports_;
  qAssertReportHandler old_;
};

TEST_F(MainWnd, LoadsTheGameDataIntoTheFrameworkTheQuestServerAndTheDialogServer) {
  gwtest::TempDir dir;
  lwtest::WriteQuestTree(dir);
  {
    // The inner block ends the window's life before the checks on the global pointers below it.
    qLorewrightMainWnd wnd;
    ASSERT_TRUE(wnd.GetFramework() && wnd.GetQuestServer());
    ASSERT_TRUE(g_pDlgSrv);
    EXPECT_GT(g_pDlgSrv->GetDialogsCount(), 0);
    EXPECT_TRUE(g_pLogConsole);
    // Items and their texts in the framework, not in the quest server.
    EXPECT_TRUE(wnd.GetFramework()->FindObject("Pistol", false));
    EXPECT_TRUE(wnd.GetFramework()->FindObject("Medkit", false));
    EXPECT_FALSE(wnd.GetQuestServer()->FindObject("Medkit", false));
    // Levels, quests, their texts and the survival objects in the quest server.
    EXPECT_EQ(wnd.GetQuestServer()->GetLevelCount(), 2);
    EXPECT_GT(wnd.GetQuestServer()->GetQuestCount(), 0);
    EXPECT_TRUE(wnd.GetQuestServer()->FindObject("Arena", false));
    EXPECT_FALSE(wnd.GetFramework()->FindObject("1_1_0", false));
    EXPECT_EQ(wnd.GetQuestWnd().GetFramework(), wnd.GetFramework());
    EXPECT_EQ(wnd.GetQuestWnd().GetQuestServer(), wnd.GetQuestServer());
  }
  // The object's end releases the library-wide objects it made.
  EXPECT_EQ(g_pDlgSrv, nullptr);
  EXPECT_EQ(g_pLogConsole, nullptr);
}

TEST_F(MainWnd, ReleasingTheDataLeavesNoPointerToWhatWasDestroyed) {
  gwtest::TempDir dir;
  lwtest::WriteQuestTree(dir);
  qLorewrightMainWnd wnd;
  wnd.ReleaseData();
  EXPECT_EQ(wnd.GetFramework(), nullptr);
  EXPECT_EQ(wnd.GetQuestServer(), nullptr);
  EXPECT_EQ(g_pLogConsole, nullptr);
  EXPECT_EQ(wnd.GetQuestWnd().GetQuestServer(), nullptr);
  // A report now has no console to reach, and must not reach a freed one.
  LW_REPORT(LT_ERR, "after release");
  // Loading again after a release works on the same window object and brings back both the console
  // and the levels.
  wnd.LoadGameData();
  ASSERT_TRUE(g_pLogConsole);
  EXPECT_EQ(wnd.GetQuestServer()->GetLevelCount(), 2);
}

TEST_F(MainWnd, WithoutTheGameIniTheDialogsAreLeftOutAndTheRestLoads) {
  gwtest::TempDir dir;
  // With false the tree has no game ini. The dialog server is still made, so code that uses it
  // finds an object with no dialogs and not a null pointer.
  lwtest::WriteQuestTree(dir, false);
  qLorewrightMainWnd wnd;
  ASSERT_TRUE(g_pDlgSrv);
  EXPECT_EQ(g_pDlgSrv->GetDialogsCount(), 0);
  EXPECT_TRUE(wnd.GetFramework()->FindObject("Pistol", false));
  EXPECT_EQ(wnd.GetQuestServer()->GetLevelCount(), 2);
}

// HostProc is a plain function without access to a fixture, so the commands are kept in a static
// list. HostWindow empties it for each test.
std::vector<WPARAM>& HostCommands() {
  static std::vector<WPARAM> commands;
  return commands;
}

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) HostCommands().push_back(wParam);
  return plat::DefWindowProc(hwnd, msg, wParam, lParam);
}

// The editor's window as the library's host sees it, recording the
// commands it is sent.
HWND HostWindow() {
  HostCommands().clear();
  // More than one test makes a host window, so the class is registered only when it is not there
  // yet.
  if (!plat::GetClassInfo(nullptr, "PickHost", nullptr)) {
    WNDCLASSA wc;
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "PickHost";
    plat::RegisterClass(wc);
  }
  return plat::CreateWindowEx(0, "PickHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 800, nullptr,
                              nullptr, nullptr, nullptr);
}

TEST_F(MainWnd, APickedQuestTellsTheHostOnceAndGivesItsNumbers) {
  gwtest::TempDir dir;
  lwtest::WriteQuestTree(dir);
  // This has to be written before the window is built, since the constructor reads it. Quest 1_7_2
  // is the one clicked below, and its last two numbers come back as 7 and 2.
  dir.Write("levels.cfg", "FileVer=2\nQuest=1_7_0\nTimeLine=0\nQuest=1_7_1\nTimeLine=1\nQuest=1_7_2\nTimeLine=2\n");
  ASSERT_TRUE(plat::StartWindowSystem("headless"));
  HWND host = HostWindow();
  {
    qLorewrightMainWnd wnd;
    ASSERT_TRUE(wnd.Create(host, true));
    wnd.SetGetQuestMode(1);
    plat::headless::PumpMessages();
    // Starting from -1 shows that the zeros are written by GetCustomData when nothing has been
    // picked.
    int q = -1, s = -1;
    wnd.GetCustomData(&q, &s);
    EXPECT_EQ(q, 0);
    EXPECT_EQ(s, 0);
    POINT box;
    ASSERT_TRUE(wnd.GetQuestWnd().GetBox(7, 2, &box));
    plat::headless::MouseClick(wnd.GetQuestWnd().GetSafeHwnd(), box.x + 10, box.y + 30);
    plat::headless::PumpMessages();
    // The list must hold exactly this one command, so a second notice to the host would fail the
    // check.
    EXPECT_EQ(HostCommands(), std::vector<WPARAM>{0x029A029A});
    wnd.GetCustomData(&q, &s);
    EXPECT_EQ(q, 7);
    EXPECT_EQ(s, 2);
    EXPECT_FALSE(wnd.IsWindowVisible());
  }
  plat::StopWindowSystem();
  plat::headless::Reset();
}

TEST_F(MainWnd, OkThatCannotWriteTheQuestFilesNamesThemAndWhyAndKeepsTheWindow) {
  gwtest::TempDir dir;
  lwtest::WriteQuestTree(dir);
  const std::string levels = dir.Read("levels.cfg");
  ASSERT_TRUE(plat::StartWindowSystem("headless"));
  HWND host = HostWindow();
  {
    qLorewrightMainWnd wnd;
    ASSERT_TRUE(wnd.Create(host, true));
    {
      // A disk that takes no more than a few bytes of a file.
      rlimit old{};
      getrlimit(RLIMIT_FSIZE, &old);
      // By default SIGXFSZ ends the process. When it is ignored, the write fails with an error
      // instead, which gives the "File too large" text below.
      auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
      rlimit small = old;
      // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
      // without special rights.
      small.rlim_cur = 16;
      setrlimit(RLIMIT_FSIZE, &small);
      // SendMessage returns after the handler has run, so the whole save happens under the small
      // limit.
      plat::SendMessage(wnd.GetSafeHwnd(), WM_COMMAND, qLorewrightMainWnd::ID_OK, 0);
      // The limit covers the whole process, so it is lifted at once, and before the signal
      // setting, so that no write can meet the limit with the default action back in force.
      setrlimit(RLIMIT_FSIZE, &old);
      std::signal(SIGXFSZ, oldSignal);
    }
    ASSERT_FALSE(plat::headless::MessageBoxes().empty());
    // Both files are named, so a failure on the first does not keep the second from being tried.
    EXPECT_EQ(plat::headless::MessageBoxes().back().text,
              "Can't write to file:\nlevels.cfg (File too large)\nText/mission.txt (File too large)");
    EXPECT_TRUE(HostCommands().empty()) << "the host is not told the quests were saved";
    EXPECT_TRUE(wnd.IsWindowVisible());
    // The failed save must leave the previous quest file whole, not cut off at 16 bytes.
    EXPECT_EQ(dir.Read("levels.cfg"), levels);
  }
  plat::StopWindowSystem();
  plat::headless::Reset();
}

}  // namespace
