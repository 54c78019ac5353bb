// Quick clicks on the toolbar: the editor on the demo map in a real SDL
// window under a virtual X server, its pointer moved, its buttons pressed
// and its keys typed through the server's test extension, as a person's
// mouse and keyboard would. Each round gives the All kind's button a click
// right after something else the toolbar or a dialog took:
// - a click on the Terrain kind's button, then at once one on All;
// - the New map dialog, opened from the File menu, closed by Enter, then at
//   once a click on All;
// with a pause between the two of none up to a few frames, and each click's
// button let go a moment after it went down. Each edition starts as by
// default, in full screen. Every click on
// All must check its button and make All the current kind. The picture
// after the last round is left beside the program as
// "toolbar_clicks_sdl_<edition>.png" for a person to look at.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/map_edit.h"
#include "platform/base/paths.h"
#include "platform/gfx/image_file.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/dialog.h"
#include "platform/win/headless/headless.h"
#include "platform/win/sdl/sdl_window.h"
#include "platform/win/window.h"
#include "tests/editor/sdl/demo_under_sdl.h"
#include "tests/editor/sdl/step_script.h"
#include "tests/editor/sdl/x_pointer.h"

namespace {

namespace hl = plat::headless;

// The X server's left button.
constexpr int kLeft = 1;
// The demo's oak: the current type before each round.
constexpr int kOak = 26;
// The pauses between the first act and the click on All, in milliseconds:
// one round of each kind with each.
constexpr int kPauses[] = {0, 10, 30, 80};
constexpr int kRounds = int(sizeof kPauses / sizeof kPauses[0]);

MAP_EDIT* Editor() { return editortest::STEP_SCRIPT::Editor(); }

// The middle of a toolbar button on the screen.
POINT ButtonPoint(UINT command) { return editortest::STEP_SCRIPT::ToolbarButtonPoint(command); }

// A click as a person's quick hand gives it: the button let go a moment
// after it went down.
void XClickAt(POINT p) {
  editortest::MoveXPointer(int(p.x), int(p.y));
  editortest::PressXButton(kLeft, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(12));
  editortest::PressXButton(kLeft, false);
}

// ---- The script: one step a tick ----

struct SCRIPT : editortest::STEP_SCRIPT {
  std::vector<std::string> lost;
  int rounds = 0;
  // The user's hand: a thread that sends the X server the round's input with
  // its pause, while the program goes on reading and drawing.
  std::thread hand;
  std::atomic<bool> handDone{true};
  std::vector<uint32_t> picture;
  int pictureWidth = 0, pictureHeight = 0;
};
SCRIPT g_script;

void Fail(const std::string& why) { g_script.Fail(why); }
void Tick(HWND, UINT, UINT_PTR, DWORD) { g_script.Tick(); }
void Until(const std::string& what, std::function<bool()> done, int limit = 50) {
  g_script.Until(what, std::move(done), limit);
}
void Do(const std::string& what, std::function<void()> action) { g_script.Do(what, std::move(action)); }
// Waits until the window has shown a few frames since the step began.
void Frames(const std::string& what, int frames) {
  auto start = std::make_shared<int>(-1);
  Until(what, [start, frames] {
    const int now = plat::sdl::FramesShown();
    if (*start < 0) *start = now;
    return now - *start >= frames;
  });
}

// The hand sends the first act, pauses, and clicks All.
void StartHand(std::function<void()> first, int pauseMs, POINT all) {
  g_script.handDone = false;
  g_script.hand = std::thread([first, pauseMs, all] {
    first();
    if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    XClickAt(all);
    g_script.handDone = true;
  });
}

int AllKind() { return IsLaterEdition() ? KIND_OTHER : KIND_ALL; }
bool AllChecked() { return plat::SendMessage(Editor()->GetToolbar(), TB_ISBUTTONCHECKED, CMD_KIND_ALL, 0) == TRUE; }

// One round: the kind set to Object, the first act and the click on All from
// the hand, and after a few frames the kind and the button checked.
void Round(const std::string& name, bool afterDialog, int pauseMs) {
  Do(name + ": Object is the kind", [] { Editor()->SetCurrentVid(Editor()->GetVid(kOak), KIND_OBJECT); });
  Frames(name + ": drawn", 2);
  if (afterDialog) {
    // File, then its first item, New map.
    Do(name + ": File", [] {
      RECT r{};
      plat::GetWindowRect(Editor()->GetWindow(), &r);
      XClickAt(POINT{r.left + 20, r.top + 10});
    });
    Frames(name + ": the menu drawn", 3);
    Do(name + ": New map", [] {
      RECT r{};
      plat::GetWindowRect(Editor()->GetWindow(), &r);
      XClickAt(POINT{r.left + 30, r.top + 34});
    });
    Until(name + ": the dialog is shown", [] { return hl::ActiveModalDialog() != nullptr; });
    Frames(name + ": the dialog drawn", 3);
  }
  Do(name + ": the hand", [afterDialog, pauseMs] {
    const POINT all = ButtonPoint(CMD_KIND_ALL);
    if (afterDialog) {
      StartHand([] {
        editortest::PressXKey("Return", true);
        editortest::PressXKey("Return", false);
      }, pauseMs, all);
    } else {
      const POINT terrain = ButtonPoint(CMD_KIND_TERRAIN);
      StartHand([terrain] { XClickAt(terrain); }, pauseMs, all);
    }
  });
  Until(name + ": the hand is done", [] {
    if (!g_script.handDone) return false;
    g_script.hand.join();
    return true;
  });
  Frames(name + ": the clicks' frames", 6);
  // On a loaded machine the server's events may reach the window some
  // frames later: they are given up to two seconds more.
  auto waited = std::make_shared<int>(0);
  Until(name + ": the clicks taken", [waited] {
    return (AllChecked() && Editor()->GetKind() == AllKind() && !hl::ActiveModalDialog()) || ++*waited > 20;
  });
  Do(name + ": All is the kind", [name] {
    ++g_script.rounds;
    const bool checked = AllChecked();
    const bool kind = Editor()->GetKind() == AllKind();
    const bool dialog = hl::ActiveModalDialog() != nullptr;
    if (!checked || !kind || dialog) {
      char text[256];
      std::snprintf(text, sizeof text, "%s: the click on All was lost (kind %d, button %s%s)", name.c_str(),
                    Editor()->GetKind(), checked ? "checked" : "not checked", dialog ? ", the dialog still open" : "");
      g_script.lost.push_back(text);
      if (dialog) plat::EndDialog(hl::ActiveModalDialog(), 0);
    }
  });
}

void BuildScript() {
  static_cast<editortest::STEP_SCRIPT&>(g_script) = editortest::STEP_SCRIPT();
  g_script.lost.clear();
  g_script.rounds = 0;
  g_script.picture.clear();
  Until("the editor draws the demo map", [] { return Editor()->GetDrawnFrames() >= 5; }, 300);
  Do("the pointer rests on the window", [] {
    RECT r{};
    plat::GetWindowRect(Editor()->GetWindow(), &r);
    editortest::MoveXPointer((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  });
  Frames("rest", 3);
  for (int i = 0; i < kRounds; ++i) {
    const int pause = kPauses[i];
    Round("Terrain, then All after " + std::to_string(pause) + " ms (round " + std::to_string(i + 1) + ")", false,
          pause);
    Round("Enter on New map, then All after " + std::to_string(pause) + " ms (round " + std::to_string(i + 1) + ")",
          true, pause);
  }
  Do("the picture", [] {
    RECT r{};
    plat::GetWindowRect(Editor()->GetWindow(), &r);
    g_script.pictureWidth = r.right - r.left;
    g_script.pictureHeight = r.bottom - r.top;
    if (!editortest::GrabXScreen(r.left, r.top, g_script.pictureWidth, g_script.pictureHeight, &g_script.picture))
      Fail("no picture of the window");
  });
  Do("close", [] {
    g_script.closing = true;
    editortest::CloseWithoutSaving(Editor()->GetWindow());
  });
}

// Each edition as it starts by default: in full screen, where a window of
// the mode's size stands in for the screen.
struct RUN {
  Edition edition;
  const char* name;
};

class ToolbarClicksUnderSdl : public editortest::UnderXPointer<::testing::TestWithParam<RUN>> {};

TEST_P(ToolbarClicksUnderSdl, NoClickOnTheToolbarIsLostAfterAButtonOrADialog) {
  const RUN run = GetParam();
  BuildScript();
  EXPECT_EQ(editortest::RunEditorUnderSdl(tree_, run.edition, Tick, true), 0);
  if (g_script.hand.joinable()) g_script.hand.join();
  EXPECT_TRUE(g_script.Done()) << "the script stopped at: " << g_script.Stopped();
  for (const std::string& f : g_script.failures) ADD_FAILURE() << f;
  EXPECT_EQ(g_script.rounds, 2 * kRounds);
  for (const std::string& l : g_script.lost) ADD_FAILURE() << l;
  if (!g_script.picture.empty()) {
    const std::string name = plat::ModuleDir() + "/toolbar_clicks_sdl_" + run.name + ".png";
    EXPECT_TRUE(plat::WriteFileAtomic(
        name, plat::gfx::EncodePng(g_script.picture.data(), g_script.pictureWidth, g_script.pictureHeight)))
        << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, ToolbarClicksUnderSdl,
                         ::testing::Values(RUN{Edition::First, "FirstEdition"}, RUN{Edition::Later, "LaterEdition"}),
                         [](const ::testing::TestParamInfo<RUN>& info) { return std::string(info.param.name); });

}  // namespace
