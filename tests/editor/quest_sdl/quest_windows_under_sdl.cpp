// The quest editor's windows inside the map editor's window, as a person
// uses them: the editor on the demo map in a real SDL window under a virtual
// X server, with the quest library beside it; the X server's own pointer
// (its test extension) double-clicks the first quest of the graph, which
// opens the quest property window, then presses Cancel in the property
// window and in the quest editor. What the server shows is compared with
// golden pictures (tests/data/golden/quest_graph_header.png and
// quest_property.png, GW_UPDATE_GOLDEN=1 writes them): the graph's header
// and the whole property window, each wholly inside the editor's window.
// The editor's region tool is current throughout: the click on Cancel that
// closes the quest editor must not reach the map as a drag.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "editor/map_edit.h"
#include "engine/render/graph.h"
#include "platform/base/paths.h"
#include "platform/gfx/image_file.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "tests/editor/sdl/demo_under_sdl.h"
#include "tests/editor/sdl/x_pointer.h"
#include "tests/support/golden_image.h"
#include "tests/support/temp_dir.h"

namespace {

// The demo's region type.
constexpr int kDirtPatch = 33;
// The property window's caption for the demo's quest 1_1_0, in code page
// 1251: "Редактирование квеста 1_0".
const char* const kPropCaption =
    "\xD0\xE5\xE4\xE0\xEA\xF2\xE8\xF0\xEE\xE2\xE0\xED\xE8\xE5 \xEA\xE2\xE5\xF1\xF2\xE0 1_0";
// The graph's header: the level tabs, the row of main quest texts, the quest
// names and the first row of boxes, from the view's top.
constexpr int kHeaderHeight = 110;
// The first quest's box in the graph view: one column left of the grid's
// origin (78, 65), 50 by 40.
const POINT kFirstBoxMiddle{35, 85};

MAP_EDIT* Editor() { return dynamic_cast<MAP_EDIT*>(GlobalMap.Get()); }

RECT RectOf(HWND hwnd) {
  RECT r{};
  plat::GetWindowRect(hwnd, &r);
  return r;
}

// What the server shows in a rectangle of the screen.
struct PICTURE {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
};
bool Grab(const RECT& r, PICTURE* p) {
  p->width = r.right - r.left;
  p->height = r.bottom - r.top;
  return editortest::GrabXScreen(r.left, r.top, p->width, p->height, &p->pixels);
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The screen point of a point of a window's client area.
POINT ScreenOf(HWND hwnd, POINT client) {
  plat::ClientToScreen(hwnd, &client);
  return client;
}

// One act a tick; an act that returns false is asked again next tick, up to
// a limit.
struct ACT {
  const char* what;
  std::function<bool()> run;
};

struct RESULT {
  PICTURE header, property;
  RECT editor{}, quest{}, prop{};
  bool propInside = false, questInside = false;
  bool dragAfterCancel = true;
  std::vector<std::string> failures;
};

std::vector<ACT> g_acts;
size_t g_next = 0;
int g_tries = 0;
RESULT g_result;

void UserTick(HWND, UINT, UINT_PTR, DWORD) {
  MAP_EDIT* edit = Editor();
  if (!edit || !edit->GetWindow() || g_next >= g_acts.size()) return;
  // A virtual X server has no window manager to activate the window.
  edit->SetFlag(MAP_ACTIVE, true);
  if (!g_acts[g_next].run()) {
    if (++g_tries < 50) return;
    g_result.failures.push_back(std::string("waited in vain: ") + g_acts[g_next].what);
  }
  g_tries = 0;
  ++g_next;
}

void BuildScript() {
  static HWND quest = nullptr, prop = nullptr;
  static int rest = 0;
  // Waits a few ticks, then does what it says.
  auto after = [](int ticks, std::function<bool()> then) {
    return [ticks, then] {
      if (++rest < ticks) return false;
      rest = 0;
      return then();
    };
  };
  g_acts = {
      {"the map drawn", [] { return Editor()->GetDrawnFrames() >= 3; }},
      {"the region tool, the pointer on the map",
       [] {
         MAP_EDIT& edit = *Editor();
         edit.SetCurrentVid(edit.GetVid(kDirtPatch), KIND_REGION);
         const RECT r = RectOf(edit.GetWindow());
         editortest::MoveXPointer(int(r.left + 333), int(r.top + 311));
         return true;
       }},
      {"the quest editor",
       [] {
         plat::PostMessage(Editor()->GetWindow(), WM_COMMAND, CMD_QUEST_EDITOR, 0);
         return true;
       }},
      {"its window shown", after(3, [] {
         quest = plat::FindWindow(nullptr, "Lorewright");
         return quest && plat::IsWindowVisible(quest) && editortest::QuestGraphView(quest);
       })},
      {"the graph's header", after(5, [] {
         HWND view = editortest::QuestGraphView(quest);
         RECT r = RectOf(view);
         r.bottom = r.top + kHeaderHeight;
         g_result.editor = RectOf(Editor()->GetWindow());
         g_result.quest = RectOf(quest);
         g_result.questInside = Inside(g_result.quest, g_result.editor);
         return Grab(r, &g_result.header);
       })},
      {"a double click on the first quest",
       [] {
         editortest::ClickAt(ScreenOf(editortest::QuestGraphView(quest), kFirstBoxMiddle), 2);
         return true;
       }},
      {"the property window", after(5, [] {
         prop = plat::FindWindow(nullptr, kPropCaption);
         if (!prop || !plat::IsWindowVisible(prop)) return false;
         g_result.prop = RectOf(prop);
         g_result.propInside = Inside(g_result.prop, RectOf(Editor()->GetWindow()));
         return Grab(g_result.prop, &g_result.property);
       })},
      {"its Cancel",
       [] {
         RECT c{};
         plat::GetClientRect(prop, &c);
         // The button's place: 60 by 25, 10 from the right and the bottom.
         editortest::ClickAt(ScreenOf(prop, POINT{c.right - 40, c.bottom - 22}));
         return true;
       }},
      {"the property window hidden", [] { return !plat::IsWindowVisible(prop); }},
      {"the quest editor's Cancel",
       [] {
         const RECT c = RectOf(plat::GetDlgItem(quest, 667));
         editortest::ClickAt(POINT{(c.left + c.right) / 2, (c.top + c.bottom) / 2});
         return true;
       }},
      {"the quest editor gone", [] { return !plat::IsWindowVisible(quest) && !GlobalGraph->IsGDIMode(); }},
      // The map goes on under the pointer: nothing of the click reached it.
      {"the map after the click", after(5, [] {
         const RECT r = RectOf(Editor()->GetWindow());
         editortest::MoveXPointer(int(r.left + 420), int(r.top + 380));
         return true;
       })},
      {"no drag", after(5, [] {
         // No drag begun, no outline following the pointer, no region's
         // dialog opened by a release.
         g_result.dragAfterCancel = Editor()->IsDragging() || Editor()->GetDragOutline().GetCount() > 0 ||
                                    GlobalGraph->IsGDIMode();
         return true;
       })},
      {"close",
       [] {
         editortest::CloseWithoutSaving(Editor()->GetWindow());
         return true;
       }},
  };
}

void ExpectGolden(const char* name, const PICTURE& p) {
  ASSERT_GT(p.width, 0) << name << " was not taken";
  std::vector<uint32_t> argb(p.pixels.size());
  for (size_t i = 0; i < p.pixels.size(); ++i) argb[i] = 0xFF000000u | p.pixels[i];
  const std::string beside = plat::ModuleDir() + "/" + name + ".png";
  EXPECT_TRUE(plat::WriteFileAtomic(beside, plat::gfx::EncodePng(p.pixels.data(), p.width, p.height))) << beside;
  gwtest::GoldenOptions options;
  options.tolerance = 8;
  options.allowedPixels = p.width * p.height / 1000;
  EXPECT_TRUE(gwtest::MatchesGolden(name, argb, p.width, p.height, options)) << "see " << beside;
}

class QuestWindowsUnderSdl : public editortest::UnderXPointer<> {};

TEST_F(QuestWindowsUnderSdl, WholeInsideTheEditorAndTheirClicksStayTheirs) {
  BuildScript();
  EXPECT_EQ(editortest::RunEditorUnderSdl(tree_, Edition::First, UserTick), 0);
  EXPECT_EQ(g_next, g_acts.size()) << "the script stopped at: "
                                   << (g_next < g_acts.size() ? g_acts[g_next].what : "its end");
  for (const std::string& f : g_result.failures) ADD_FAILURE() << f;

  EXPECT_TRUE(g_result.questInside) << "the quest editor inside the editor's window";
  EXPECT_TRUE(g_result.propInside) << "the property window inside the editor's window: " << g_result.prop.top << ".."
                                   << g_result.prop.bottom << " in " << g_result.editor.top << ".."
                                   << g_result.editor.bottom;
  ExpectGolden("quest_graph_header", g_result.header);
  ExpectGolden("quest_property", g_result.property);
  EXPECT_FALSE(g_result.dragAfterCancel) << "the click on Cancel reached the map";
}

}  // namespace
