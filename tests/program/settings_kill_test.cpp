// A setting the designer changes is in the settings store's file from the
// pass of the main loop after the change: a run killed (kill -9) a moment
// later keeps it, as it keeps a place the window was moved to, and the next
// start of the program comes up with them. The real program entry runs
// headless on a copy of the demo tree in child processes; the first kills
// itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "editor/map_edit.h"
#include "platform/base/paths.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"
#include "tests/program/startup_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// The ticks of the user's timer (every 100 ms).
int g_ticks = 0;

// Turns the gamma off (a menu command), sets the grid and moves the window
// once the editor runs, and kills the program two seconds later, before any
// shutdown could write a setting.
void ChangeThenKill(HWND, UINT, UINT_PTR, DWORD) {
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  if (!edit || !edit->GetWindow()) return;
  plat::headless::SwitchApp(true);
  ++g_ticks;
  if (g_ticks == 3) {
    plat::PostMessage(edit->GetWindow(), WM_COMMAND, CMD_GAMMA_OFF, 0);
    edit->SetGridSteps(24, 12);
    plat::SetWindowPos(edit->GetWindow(), nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (g_ticks == 23) kill(getpid(), SIGKILL);
}

// The next start: what the editor came up with, written to "kept.txt" in
// the tree at its first tick; then the window closes.
void TellWhatCameUp(HWND, UINT, UINT_PTR, DWORD) {
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  if (!edit || !edit->GetWindow() || g_ticks++ > 0) return;
  RECT rect{};
  plat::GetWindowRect(edit->GetWindow(), &rect);
  std::ofstream("kept.txt") << "gamma off " << edit->TestEditFlag(EDIT_GAMMA_OFF) << ", grid "
                            << edit->GetGridStepX() << " x " << edit->GetGridStepY() << ", window at "
                            << rect.left << ", " << rect.top;
  plat::PostMessage(edit->GetWindow(), WM_CLOSE, 0, 0);
}

TEST(SettingsKill, ASettingChangedBeforeTheProgramIsKilledIsKeptForTheNextStart) {
  gwtest::TempDir dir;
  const std::string tree = programtest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty());
  // A window, not the full screen: its place is a setting.
  dir.Write("demo/config/gridwright/registry.reg",
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pellwick\\gridwright]\n\"FullScreen\"=dword:00000000\n");
  g_ticks = 0;
  ASSERT_EQ(programtest::RunProgramIn(tree, ChangeThenKill), 128 + SIGKILL);
  std::string store;
  ASSERT_TRUE(plat::ReadWholeFile(tree + "/config/gridwright/registry.reg", store)) << "no settings store was written";
  for (const char* line : {"\"GammaOff\"=dword:00000001\n", "\"GridLineX\"=dword:00000018\n",
                           "\"GridLineY\"=dword:0000000c\n", "\"WindowPositionX\"=dword:00000028\n",
                           "\"WindowPositionY\"=dword:0000001e\n", "\"GamePath\"="})
    EXPECT_NE(store.find(line), std::string::npos) << line << "\n" << store;

  g_ticks = 0;
  EXPECT_EQ(programtest::RunProgramIn(tree, TellWhatCameUp), 0);
  ASSERT_TRUE(dir.Exists("demo/kept.txt")) << "the next start did not come up";
  EXPECT_EQ(dir.Read("demo/kept.txt"), "gamma off 1, grid 24 x 12, window at 40, 30");
}

}  // namespace
