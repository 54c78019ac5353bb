// The real program, headless, on a copy of the demo tree: a child process
// runs the programs' own entry with the headless window layer and the
// offscreen device. A timer of the window layer plays the user: it activates
// the window, switches run time on through the menu, watches the sprites
// move and closes the window. The parent reads the exit code and the log. A
// second run has an editor script that never ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "editor/map_edit.h"
#include "engine/foundation/crash_handler.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/script_budget.h"
#include "engine/map/message.h"
#include "engine/map/player.h"
#include "engine/render/graph.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "platform/base/clock.h"
#include "platform/base/hooks.h"
#include "platform/win/headless/headless.h"
#include "platform/win/menu.h"
#include "platform/win/window.h"
#include "tests/program/startup_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The user's steps, one per timer tick of 100 ms.
constexpr int kActivateTick = 2;
constexpr int kRunTimeTick = 5;
constexpr int kCloseTick = 40;

std::map<int32_t, VECTOR3> g_start;
int g_tick = 0;

void SnapshotPositions() {
  g_start.clear();
  if (!GlobalSpriteCollector) return;
  for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite())
    g_start[s->GetId()] = s->GetCoor();
}

int CountMoved() {
  int moved = 0;
  if (!GlobalSpriteCollector) return 0;
  for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite()) {
    auto it = g_start.find(s->GetId());
    if (it == g_start.end()) continue;
    const VECTOR3 a = it->second, b = s->GetCoor();
    if (a.x != b.x || a.y != b.y) ++moved;
  }
  return moved;
}

// Whether side 0's message panel stands 242 and 92 pixels in from the
// screen's lower-right corner.
void LogPanel(MAP_EDIT& edit, const char* what) {
  const VECTOR2 panel = static_cast<PLAYER_ARCADE*>(edit.GetPlayer(0))->GetMessage().GetPlace();
  const VECTOR2 screen = edit.GetScreenSize();
  const bool inPlace = panel == VECTOR2(screen.x - 242.0f, screen.y - 92.0f);
  ErrorLog->Log("test: %s %s (%.0fx%.0f)", what, inPlace ? "in place" : "misplaced", double(screen.x),
                double(screen.y));
}

// What the running program gives of the parts that the engine's layers reach
// each other through: unset hooks, the renderer's counters of the last
// frame, the players' quest answers and message panel, the crash dump name.
void LogProbes(MAP_EDIT& edit) {
  const MAP_DEBUG_STATS st = edit.ReadDebugStats();
  int drawn = 0, tested = 0;
  for (const auto& layer : st.draw) {
    drawn += layer[0];
    tested += layer[1];
  }
  ErrorLog->Log("test: missing hooks %i", int(MissingWorldHooks().size()));
  ErrorLog->Log("test: drawn %u objects, by layer %i of %i", st.objects, drawn, tested);
  PLAYER* player = edit.GetPlayer(0);
  ErrorLog->Log("test: quest %i %i", player->GetQuestState(4, 2), player->SetQuest(4, 2, 1) ? 1 : 0);
  LogPanel(edit, "panel");
  ErrorLog->Log("test: dump '%s'", GetCrashDumpName().c_str());
}

void UserTick(HWND, UINT, UINT_PTR, DWORD) {
  ++g_tick;
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  if (!edit || !ErrorLog) return;
  HWND window = edit->GetWindow();
  if (g_tick == kActivateTick) plat::headless::SwitchApp(true);
  if (g_tick == kRunTimeTick && window) {
    SnapshotPositions();
    plat::headless::ChooseMenuItem(window, CMD_RUN_TIME);
  }
  // The menu's command arrives through the message queue.
  if (g_tick == kRunTimeTick + 1 && window) {
    const UINT state = plat::GetMenuState(plat::GetMenu(window), CMD_RUN_TIME, MF_BYCOMMAND);
    ErrorLog->Log("test: run time %s, menu item %s, %i sprites", edit->IsRunTime() ? "on" : "off",
                  (state & MF_CHECKED) ? "checked" : "unchecked", int(g_start.size()));
    LogProbes(*edit);
  }
  if (g_tick == kCloseTick && window) {
    ErrorLog->Log("test: moved %i sprites, %i frames drawn", CountMoved(), edit->GetDrawnFrames());
    plat::PostMessage(window, WM_CLOSE, 0, 0);
  }
}

// The later edition: looks once frames have been drawn, then closes.
void ProbeTick(HWND, UINT, UINT_PTR, DWORD) {
  ++g_tick;
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  if (!edit || !ErrorLog || !edit->GetWindow()) return;
  if (g_tick == kActivateTick) plat::headless::SwitchApp(true);
  if (g_tick == kActivateTick + 3) {
    LogProbes(*edit);
    GlobalGraph->SetScreenSize(1024, 700);  // a change of the display mode
  }
  if (g_tick == kActivateTick + 4) {
    LogPanel(*edit, "panel after the mode change");
    plat::PostMessage(edit->GetWindow(), WM_CLOSE, 0, 0);
  }
}

// The position of a text in the log, npos when it is missing.
size_t At(const std::string& log, const std::string& text, size_t from = 0) { return log.find(text, from); }

// How often a text stands in the log.
int CountOf(const std::string& log, const std::string& text) {
  int n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

// The probes of a run, logged after `from`: every hook filled, the frame's
// counters read from the renderer, quests answered as not done and accepted,
// the panel placed for the real screen, the dump named after the dated log
// (`dump` is its expected start, "" for none).
void ExpectProbes(const std::string& log, size_t from, const std::string& dump) {
  EXPECT_NE(At(log, "test: missing hooks 0", from), std::string::npos) << log.substr(from);
  const size_t drawn = At(log, "test: drawn ", from);
  ASSERT_NE(drawn, std::string::npos);
  unsigned objects = 0;
  int layerDrawn = 0, layerTested = 0;
  ASSERT_EQ(std::sscanf(log.c_str() + drawn, "test: drawn %u objects, by layer %i of %i", &objects, &layerDrawn,
                        &layerTested),
            3);
  EXPECT_GT(objects, 0u) << log.substr(drawn, 60);
  EXPECT_GT(layerDrawn, 0) << log.substr(drawn, 60);
  EXPECT_GE(layerTested, layerDrawn);
  EXPECT_NE(At(log, "test: quest 0 1", from), std::string::npos) << log.substr(from);
  EXPECT_EQ(At(log, "Invalid quest number", from), std::string::npos);
  EXPECT_NE(At(log, "test: panel in place", from), std::string::npos) << log.substr(from);
  const size_t named = At(log, "test: dump '", from);
  ASSERT_NE(named, std::string::npos);
  const std::string name = log.substr(named + 12, log.find('\'', named + 12) - named - 12);
  if (dump.empty()) {
    EXPECT_EQ(name, "");
  } else {
    EXPECT_EQ(name.rfind("logs\\" + dump, 0), 0u) << name;
    EXPECT_NE(name.find("_dump.dmp"), std::string::npos) << name;
  }
}

// Replaces the first `from` in a file of the tree by `to`; false when the
// file does not hold it.
bool Replace(const gwtest::TempDir& dir, const std::string& file, const std::string& from, const std::string& to) {
  std::string text = dir.Read(file);
  const size_t at = text.find(from);
  if (at == std::string::npos) return false;
  text.replace(at, from.size(), to);
  dir.Write(file, text);
  return true;
}

TEST(HeadlessRunTest, DemoTreeStartsRunsAndShutsDownCleanly) {
  gwtest::TempDir dir;
  const std::string tree = programtest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty());

  EXPECT_EQ(programtest::RunProgramIn(tree, UserTick), 0);
  ASSERT_TRUE(fs::exists(tree + "/logs/error.log"));
  const std::string log = dir.Read("demo/logs/error.log");

  // Start-up completed and loaded the demo map.
  const size_t started = At(log, "sizeof(SPRITE) = 104  sizeof(INPUT) = 39");
  ASSERT_NE(started, std::string::npos) << log;
  EXPECT_EQ(At(log, "Couldn't open 'maps\\demo.map'"), std::string::npos) << log;
  // The editor's default script ran its main after the load, and its Log
  // built-in wrote its line; every built-in it calls is known.
  EXPECT_NE(At(log, "    default.lgc: the editor loaded a map", started), std::string::npos) << log;
  EXPECT_EQ(At(log, "Unknown extern Function", started), std::string::npos) << log;
  // Run time through the menu, and the sprites moved in it.
  const size_t runTime = At(log, "test: run time on, menu item checked", started);
  ASSERT_NE(runTime, std::string::npos) << log;
  const size_t movedAt = At(log, "test: moved ", runTime + 1);
  ASSERT_NE(movedAt, std::string::npos) << log;
  const int moved = std::atoi(log.c_str() + movedAt + 12);
  EXPECT_GT(moved, 0) << log.substr(movedAt, 80);
  // The depot's wagon, made between two dots of the railway, is laid along
  // it without a lost link.
  EXPECT_EQ(At(log, "rail 1", runTime), std::string::npos) << log.substr(runTime);
  EXPECT_EQ(At(log, "rail 2", runTime), std::string::npos) << log.substr(runTime);
  ExpectProbes(log, started, "");
  // The shutdown, in its order.
  size_t at = movedAt;
  for (const char* line : {"Player release", "Sprite release", "Menu   release", "Average fps=", "Script release",
                           "No EmptyVid=", "Mouse  release", "Vid    release (vid mem = "}) {
    const size_t next = At(log, line, at);
    ASSERT_NE(next, std::string::npos) << line << "\n" << log.substr(movedAt);
    at = next;
  }
  // The run's dated log was filed under its fixed name.
  size_t dated = 0;
  for (const auto& e : fs::directory_iterator(tree + "/logs"))
    if (e.path().filename() != "error.log" && e.path().filename().string().rfind("error", 0) == 0) ++dated;
  EXPECT_EQ(dated, 0u);
}

TEST(HeadlessRunTest, TheLaterEditionFillsItsHooksAndNamesItsDumpAfterTheLog) {
  gwtest::TempDir dir;
  const std::string tree = programtest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty());
  g_tick = 0;
  EXPECT_EQ(programtest::RunProgramIn(tree, ProbeTick, Edition::Later), 0);
  const std::string log = dir.Read("demo/logs/error.log");
  ExpectProbes(log, 0, "error");
  EXPECT_NE(At(log, "test: panel after the mode change in place (1024x700)"), std::string::npos) << log;
}

// A script that never ends: the editor's default script, run after every map
// the editor loads, loops after its log line. The run stops at the budget the
// configuration sets, with one line naming the script and the function, and
// the editor and its frames go on: run time starts, sprites move and the
// program shuts down as usual.
TEST(HeadlessRunTest, AScriptThatNeverEndsStopsAtItsBudgetAndTheEditorGoesOn) {
  gwtest::TempDir dir;
  const std::string tree = programtest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty()) << "the built demo tree (GW_DEMO_TREE)";
  ASSERT_TRUE(Replace(dir, "demo/gridwright.cfg", "[game]\n", "[game]\nScriptStepLimit=1000000\n"));
  ASSERT_TRUE(Replace(dir, "demo/maps/default.lgc", "the editor loaded a map\");",
                      "the editor loaded a map\");\n  while (1) {}"));
  g_tick = 0;
  EXPECT_EQ(programtest::RunProgramIn(tree, UserTick), 0);
  const std::string log = dir.Read("demo/logs/error.log");
  const std::string budget =
      "main(): the run passed its budget of 1000000 steps (statements, calls and work on texts) and stops";
  const size_t loaded = At(log, "    default.lgc: the editor loaded a map");
  ASSERT_NE(loaded, std::string::npos) << log;
  EXPECT_NE(At(log, "'maps\\default.lgc' " + budget, loaded), std::string::npos) << log;
  EXPECT_EQ(CountOf(log, budget), 1) << log;
  const size_t runTime = At(log, "test: run time on, menu item checked", loaded);
  ASSERT_NE(runTime, std::string::npos) << log;
  const size_t movedAt = At(log, "test: moved ", runTime + 1);
  ASSERT_NE(movedAt, std::string::npos) << log;
  EXPECT_GT(std::atoi(log.c_str() + movedAt + 12), 0) << log.substr(movedAt, 80);
  size_t at = movedAt;
  for (const char* line : {"Sprite release", "Script release", "Vid    release (vid mem = "}) {
    const size_t next = At(log, line, at);
    ASSERT_NE(next, std::string::npos) << line << "\n" << log.substr(movedAt);
    at = next;
  }
}

// Closes the window at the first ticks: the runs under test are the default
// script's at the start.
void CloseTick(HWND, UINT, UINT_PTR, DWORD) {
  ++g_tick;
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  if (edit && edit->GetWindow() && g_tick == 2) plat::PostMessage(edit->GetWindow(), WM_CLOSE, 0, 0);
}

// The editor's default script runs its action lines' script events at once,
// each inside the last: one that runs itself, and two that run each other.
// Each chain is refused where runs would nest past their bound, with one line
// naming the event and the depth, and the script and the editor go on.
TEST(HeadlessRunTest, EventsThatRunThemselvesWithoutEndAreRefusedAndTheEditorGoesOn) {
  for (const Edition edition : {Edition::First, Edition::Later}) {
    SCOPED_TRACE(edition == Edition::Later ? "later edition" : "first edition");
    gwtest::TempDir dir;
    const std::string tree = programtest::CopyDemoTree(dir);
    ASSERT_FALSE(tree.empty()) << "the built demo tree (GW_DEMO_TREE)";
    dir.Write("demo/maps/default.lgc",
              "extern Action(int s, int c, int a, int b, int d) 80;\n"
              "extern CreateSprite(int v, int x, int y, int z, int d, int p) 65;\n"
              "extern Log(string text) 171;\n"
              "ScriptEvent1(int s, int a, int b) { Action(s, 136, 1, a + 1, 0); return 0; }\n"
              "ScriptEvent2(int s, int a, int b) { Action(s, 136, 3, a + 1, 0); return 0; }\n"
              "ScriptEvent3(int s, int a, int b) { Action(s, 136, 2, a + 1, 0); return 0; }\n"
              "main() { int s = CreateSprite(24, 300, 300, 0, 0, 0); Action(s, 136, 1, 0, 0);\n"
              "  Log(\"default.lgc: after the first chain\"); Action(s, 136, 2, 0, 0);\n"
              "  Log(\"default.lgc: after the second chain\"); return 0; }\n");
    g_tick = 0;
    EXPECT_EQ(programtest::RunProgramIn(tree, CloseTick, edition), 0);
    const std::string log = dir.Read("demo/logs/error.log");
    const std::string refused =
        "() refused: it would run inside " + std::to_string(ScriptBudget::kRunDepthLimit) + " runs of scripts";
    const size_t first = At(log, "'maps\\default.lgc' ScriptEvent1" + refused);
    ASSERT_NE(first, std::string::npos) << log;
    const size_t after = At(log, "default.lgc: after the first chain", first);
    ASSERT_NE(after, std::string::npos) << log;
    // The chain of two runs ScriptEvent2 at odd depths below main's.
    const std::string second = ScriptBudget::kRunDepthLimit % 2 ? "ScriptEvent2" : "ScriptEvent3";
    EXPECT_NE(At(log, "'maps\\default.lgc' " + second + refused, after), std::string::npos) << log;
    EXPECT_NE(At(log, "default.lgc: after the second chain", after), std::string::npos) << log;
    EXPECT_EQ(CountOf(log, refused), 2) << log;
    EXPECT_NE(At(log, "Script release", after), std::string::npos) << log;
  }
}

// A failed save of the default script shows its "Error" box, which the user
// leaves open for a while: the window layer goes on drawing meanwhile, and
// the thread's processor time grows past the run's processor-time bound. That
// time is the user's, not the run's: answered, the run goes on to its end.
TEST(HeadlessRunTest, TheTimeABoxWaitsForTheUserIsNotTheRunsOwn) {
  gwtest::TempDir dir;
  const std::string tree = programtest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty()) << "the built demo tree (GW_DEMO_TREE)";
  // A budget of a million steps: a second of processor time.
  ASSERT_TRUE(Replace(dir, "demo/gridwright.cfg", "[game]\n", "[game]\nScriptStepLimit=1000000\n"));
  // Calls before the box start the run's clock, calls after it look at it.
  dir.Write("demo/maps/default.lgc",
            "extern Log(string text) 171;\nextern GetTime() 174;\nextern SaveMap(string f) 111;\n"
            "main() { int i;\n"
            "  for (i = 0; i < 600; i++) GetTime();\n"
            "  SaveMap(\"nofolder\\\\a.map\");\n"
            "  for (i = 0; i < 600; i++) GetTime();\n"
            "  Log(\"default.lgc: after the box\"); }\n");
  g_tick = 0;
  EXPECT_EQ(programtest::RunProgramIn(tree, CloseTick, Edition::First,
                                      [] {
                                        // The user reads the box for 1.5 s of the thread's processor time, which
                                        // the window layer spends drawing.
                                        plat::MessageBoxHandler answer = plat::SetMessageBoxHandler(nullptr);
                                        plat::SetMessageBoxHandler([answer](HWND owner, std::string_view text,
                                                                            std::string_view caption, UINT type) {
                                          const int64_t start = plat::ThreadCpuNs();
                                          while (plat::ThreadCpuNs() - start < 1500000000) {
                                          }
                                          return answer(owner, text, caption, type);
                                        });
                                      }),
            0);
  const std::string log = dir.Read("demo/logs/error.log");
  const size_t box = At(log, "message box \"Error\"");
  ASSERT_NE(box, std::string::npos) << log;
  EXPECT_NE(At(log, "default.lgc: after the box", box), std::string::npos) << log;
  EXPECT_EQ(At(log, "passed its processor time"), std::string::npos) << log;
}

}  // namespace
