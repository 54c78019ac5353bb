// The quest editor's main window on a data tree: what it loads into which
// object, and what it makes and releases of the library-wide objects.
#include <gtest/gtest.h>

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

using namespace lw;

namespace {

class MainWnd : public ::testing::Test {
 protected:
  void SetUp() override {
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
  wnd.LoadGameData();
  ASSERT_TRUE(g_pLogConsole);
  EXPECT_EQ(wnd.GetQuestServer()->GetLevelCount(), 2);
}

TEST_F(MainWnd, WithoutTheGameIniTheDialogsAreLeftOutAndTheRestLoads) {
  gwtest::TempDir dir;
  lwtest::WriteQuestTree(dir, false);
  qLorewrightMainWnd wnd;
  ASSERT_TRUE(g_pDlgSrv);
  EXPECT_EQ(g_pDlgSrv->GetDialogsCount(), 0);
  EXPECT_TRUE(wnd.GetFramework()->FindObject("Pistol", false));
  EXPECT_EQ(wnd.GetQuestServer()->GetLevelCount(), 2);
}

}  // namespace
