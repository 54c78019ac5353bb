// What a designer meets in the editor on the demo map, in a real SDL window
// under a virtual X server, its keys typed and its pointer moved through the
// X server's test extension (tests/editor/sdl/x_pointer.h), in each edition.
//
// RailCut: the whole railway cut, the train left standing off the
// rails, a new track dragged and the map saved. The Railway kind from its
// toolbar button; Space for tactic mode; "Select all" from the Selection
// menu by the keys (a click on File, then Right to Selection, whose first
// item is lit, and Enter); Shift+Delete cuts every piece, the ones under the
// train's four cars too; Space again; a drag at 60 degrees lays a new track;
// F2 saves. The editor goes on drawing, the cars stand where they stood,
// off the rails, and the map holds the new track alone; Undo (Backspace)
// then has nothing left to bring back. Leaves "rail_cut_sdl_<edition>.png".
//
// Options: the Options dialog from its toolbar button; its "Avia"
// hide box, whose kind the demo has no type of, checked and unchecked by
// clicks, and "Units", whose types it hides and shows at once. Leaves
// "options_sdl_<edition>.png", the dialog with both boxes checked.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editor/map_edit.h"
#include "engine/foundation/edition.h"
#include "engine/units/engine.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "platform/win/dialog.h"
#include "platform/win/headless/headless.h"
#include "platform/win/winuser_defs.h"
#include "platform/win/sdl/sdl_window.h"
#include "platform/win/window.h"
#include "tests/editor/sdl/demo_under_sdl.h"
#include "tests/editor/sdl/script_steps.h"
#include "tests/editor/sdl/step_script.h"
#include "tests/editor/sdl/user_input_under_sdl.h"
#include "tests/editor/sdl/x_pointer.h"

namespace {

namespace hl = plat::headless;
using namespace editortest::steps;

constexpr int kLeft = 1;
// The pointer moves by at most this many pixels between two frames.
constexpr float kMoveStep = 24.0f;
// The demo train's four cars.
constexpr size_t kCars = 4;

MAP_EDIT* Editor() { return editortest::STEP_SCRIPT::Editor(); }
editortest::STEP_SCRIPT& g_script = editortest::TheScript();


// The rail pieces and train cars on the map (not those an undo step holds
// hidden).
std::vector<SPRITE*> Placed(int spriteClass) {
  std::vector<SPRITE*> found;
  SPRITE_COLLECTOR* index = GlobalSpriteCollector;
  if (!index) return found;
  for (SPRITE* s = index->FirstSprite(); s; s = index->NextSprite())
    if (s->IsClass(spriteClass) && !s->IsNoSave()) found.push_back(s);
  return found;
}

// Whether a menu of the menu bar is open, as the interface draws it.
bool MenuOpen() { return ImGui::GetCurrentContext() && ImGui::GetCurrentContext()->OpenPopupStack.Size > 0; }

struct SCENE {
  size_t railsBefore = 0;
  std::vector<VECTOR3> carsAt;
  std::vector<int32_t> track;
};
std::shared_ptr<SCENE> g_scene;

void BuildScript() {
  g_script = editortest::STEP_SCRIPT();
  g_scene = std::make_shared<SCENE>();
  auto scene = g_scene;
  g_script.StartOnTheDemoMap();
  Do("the demo's railway and train", [scene] {
    scene->railsBefore = Placed(B_RAIL).size();
    for (SPRITE* car : Placed(B_ENGINE)) scene->carsAt.push_back(car->GetCoor());
    Expect(scene->railsBefore > 10, "the demo map has its railway");
    Expect(scene->carsAt.size() == kCars, "the demo map has its four cars");
  });
  Do("a click on the toolbar's Railway",
     [] { XClickAt(editortest::STEP_SCRIPT::ToolbarButtonPoint(CMD_KIND_RAILWAY)); });
  Until("the Railway kind", [] { return Editor()->GetKind() == KIND_RAILWAY; }, 30);
  Do("the pointer back on the map", [] {
    RECT r{};
    plat::GetWindowRect(Editor()->GetWindow(), &r);
    editortest::MoveXPointer((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  });
  Frames(2);
  XKey("Space: tactic mode", "space");
  Until("tactic mode", [] { return Editor()->IsTacticMode(); }, 30);
  Do("a click on File", [] {
    RECT r{};
    plat::GetWindowRect(Editor()->GetWindow(), &r);
    XClickAt(POINT{r.left + 20, r.top + 10});
  });
  Until("the File menu open", MenuOpen, 30);
  Frames(2);
  XKey("Right: Edit", "Right");
  Frames(2);
  XKey("Right: Selection", "Right");
  Frames(2);
  XKey("Enter", "Return");
  Until("the menu closed", [] { return !MenuOpen(); }, 30);
  Frames(2);
  Do("every piece selected", [scene] {
    const size_t selected = size_t(Editor()->GetSelection().Count());
    Expect(selected == scene->railsBefore, std::to_string(selected) + " of the " +
                                               std::to_string(scene->railsBefore) + " pieces selected");
  });
  Do("Shift+Delete: cut", [] {
    editortest::PressXKey("Shift_L", true);
    PressX("Delete");
    editortest::PressXKey("Shift_L", false);
  });
  Until("no piece left", [] { return Placed(B_RAIL).empty(); }, 30);
  Frames(3);
  XKey("Space: tactic mode off", "space");
  Until("placing rails again", [] { return !Editor()->IsTacticMode() && Editor()->GetKind() == KIND_RAILWAY; },
        30);
  Frames(2);
  // A drag at 60 degrees clockwise from up, over the grass east of the
  // railway, about four cells long.
  auto from = std::make_shared<VECTOR2>();
  auto step = std::make_shared<int>(0);
  const VECTOR2 press(300.0f, 330.0f);
  const float a = 60.0f * 3.14159265f / 180.0f;
  const VECTOR2 release = press + VECTOR2(std::sin(a), -std::cos(a)) * 260.0f;
  const int steps = int(std::ceil(260.0f / kMoveStep));
  auto windowPoint = [](const VECTOR2& p) {
    RECT r{};
    plat::GetWindowRect(Editor()->GetWindow(), &r);
    return POINT{r.left + LONG(std::lround(p.x)), r.top + LONG(std::lround(p.y))};
  };
  Do("press", [=] {
    const POINT p = windowPoint(press);
    editortest::MoveXPointer(int(p.x), int(p.y));
    editortest::PressXButton(kLeft, true);
  });
  Until("the drag started", [] { return Editor()->IsDragging(); }, 30);
  Until("the drag", [=] {
    ++*step;
    const POINT p = windowPoint(press + (release - press) * (float(*step) / float(steps)));
    editortest::MoveXPointer(int(p.x), int(p.y));
    return *step >= steps;
  }, steps + 10);
  Frames(2);
  Do("let go", [] { editortest::PressXButton(kLeft, false); });
  Until("the track laid", [scene] {
    if (Editor()->IsDragging()) return false;
    for (SPRITE* s : Placed(B_RAIL)) scene->track.push_back(s->GetId());
    return true;
  }, 30);
  Do("a track of four pieces or more", [scene] {
    Expect(scene->track.size() >= 4, "the drag laid " + std::to_string(scene->track.size()) + " pieces");
  });
  XKey("F2: save", "F2");
  Until("saved", [] { return !Editor()->HasUnsavedWork(); }, 30);
  Frames(20);
  Do("the cars off the rails where they stood", [scene] {
    const std::vector<SPRITE*> cars = Placed(B_ENGINE);
    Expect(cars.size() == kCars, std::to_string(cars.size()) + " cars after the save");
    for (size_t i = 0; i < cars.size() && i < scene->carsAt.size(); ++i) {
      Expect(cars[i]->GetCoor() == scene->carsAt[i], "a car moved");
      Expect(dynamic_cast<ENGINE*>(cars[i]) && !dynamic_cast<ENGINE*>(cars[i])->GetHeadPos().dot,
             "a car still stands on rails");
    }
    Expect(Placed(B_RAIL).size() == scene->track.size(), "the new track alone is on the map");
  });
  XKey("BackSpace: Undo", "BackSpace");
  Frames(10);
  Do("Undo brought nothing back", [scene] {
    Expect(Placed(B_RAIL).size() == scene->track.size(), "Undo after the save changed the railway");
  });
  KeepPicture("the picture",
              [] { return std::string("rail_cut_sdl_") + (IsLaterEdition() ? "later" : "first") + ".png"; });
  g_script.CloseTheEditor();
}



// ---- The Options dialog's hide boxes ----

constexpr int kHideUnits = 1024, kHideAvia = 1025;
// A walker: one of the demo's unit types.
constexpr int kWalker = 8;

HWND OptionsDialog() { return editortest::TopDialog("Gridwright Options"); }
bool Checked(int box) {
  HWND dialog = OptionsDialog();
  return dialog && plat::SendDlgItemMessage(dialog, box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
void ClickControl(const std::string& what, int id) {
  Do("a click on " + what, [id] { XClickAt(editortest::sdluser::CentreOf(plat::GetDlgItem(OptionsDialog(), id))); });
}

void BuildOptionsScript() {
  g_script = editortest::STEP_SCRIPT();
  g_script.StartOnTheDemoMap();
  Do("a click on the toolbar's Options",
     [] { XClickAt(editortest::STEP_SCRIPT::ToolbarButtonPoint(CMD_OPTIONS)); });
  Until("the Options dialog", [] { return OptionsDialog() != nullptr; }, 30);
  Frames(3);
  Do("Avia and Units unchecked", [] {
    Expect(!Checked(kHideAvia), "Avia opens checked");
    Expect(!Checked(kHideUnits), "Units opens checked");
  });
  ClickControl("Avia", kHideAvia);
  Until("Avia checked", [] { return Checked(kHideAvia); }, 20);
  ClickControl("Avia again", kHideAvia);
  Until("Avia unchecked", [] { return !Checked(kHideAvia); }, 20);
  ClickControl("Units", kHideUnits);
  Until("Units checked, the walkers hidden",
        [] { return Checked(kHideUnits) && Editor()->GetVid(kWalker)->IsHidden(); }, 20);
  ClickControl("Avia with the units hidden", kHideAvia);
  Until("Avia checked beside Units", [] { return Checked(kHideAvia) && Checked(kHideUnits); }, 20);
  Frames(2);
  KeepPicture("the picture", [] { return std::string("options_sdl_") + (IsLaterEdition() ? "later" : "first") + ".png"; });
  ClickControl("Units again", kHideUnits);
  Until("Units unchecked, the walkers shown",
        [] { return !Checked(kHideUnits) && !Editor()->GetVid(kWalker)->IsHidden(); }, 20);
  ClickControl("Cancel", IDCANCEL);
  Until("the dialog closed", [] { return hl::ActiveModalDialog() == nullptr; }, 30);
  Frames(3);
  g_script.CloseTheEditor();
}

// ---- The runs ----

class DesignerUnderSdl : public editortest::UnderXPointer<::testing::TestWithParam<Edition>> {
 protected:
  void RunScript(void (*build)()) {
    build();
    EXPECT_EQ(editortest::RunEditorUnderSdl(tree_, GetParam(), Tick), 0);
    EXPECT_TRUE(g_script.Done()) << "the script stopped at: " << g_script.Stopped();
    for (const std::string& f : g_script.failures) ADD_FAILURE() << f;
  }
};

TEST_P(DesignerUnderSdl, RailCutUnderTheTrainThenADragAndASave) { RunScript(BuildScript); }

TEST_P(DesignerUnderSdl, OptionsHideBoxOfAKindWithoutTypesTakesItsClicks) { RunScript(BuildOptionsScript); }

INSTANTIATE_TEST_SUITE_P(Editions, DesignerUnderSdl, ::testing::Values(Edition::First, Edition::Later),
                         [](const ::testing::TestParamInfo<Edition>& info) {
                           return std::string(info.param == Edition::Later ? "Later" : "First");
                         });
}  // namespace
