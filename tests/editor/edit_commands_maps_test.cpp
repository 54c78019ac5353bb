// After each editing command of the tools on the demo map - a placement, a
// deletion, a fill, rails laid and deleted under the train, a region, train
// cars placed, a cut and a paste - every map the editor can write then (the
// saved map and the autosave copy) passes the check and opens again with the
// same sprites and nothing to mend.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/files/file_names.h"
#include "editor/map_edit.h"
#include "editor/resources.h"
#include "engine/map/map_check.h"
#include "engine/units/engine.h"
#include "engine/world/sprite.h"
#include "platform/win/headless/headless.h"
#include "tests/editor/demo_map_fixture.h"

namespace editortest {
namespace {

namespace hl = plat::headless;

// Sprite types of the demo tree.
constexpr int kRock = 24;
constexpr int kTree = 26;
constexpr int kWagon = 29;
constexpr int kRailway = 32;
constexpr int kDirtPatch = 33;

class EditCommandsMapsTest : public DemoMapTest {
 protected:
  void SetUp() override {
    DemoMapTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(LoadEditorResources());
    // The view over the train and the fields south of the crossroads.
    Edit().LookAt(VECTOR2(320.0f, 640.0f), 0);
    MoveTo(VECTOR2(300.0f, 600.0f));
  }

  // Saved under the name and opened again; the autosave copy written and
  // opened too: each has the sprites the map had, and nothing to mend.
  void SaveAndOpenAgain(const std::string& name) {
    const std::vector<PLACED> edited = Sprites();
    Edit().SetLastAutoSave(int(Edit().GetFrameTime()));
    Frame(30001);
    const std::string copy = AutoSaveFileName(Edit().GetFileName().c_str());
    const std::string kept = "maps\\kept-" + name.substr(5);
    ASSERT_TRUE(dir_.Exists(PathOf(copy)));
    // The copy is kept aside: the next autosave writes over it.
    dir_.Write(PathOf(kept), dir_.Read(PathOf(copy)));
    SaveAs(name);
    ASSERT_STREQ(Edit().GetFileName().c_str(), name.c_str());
    for (const std::string& file : {name, kept}) {
      SCOPED_TRACE(file);
      MAP_FILE_FAULT fault;
      EXPECT_TRUE(CheckMapFile(Edit(), file.c_str(), &fault)) << DescribeFault(fault);
      const size_t boxes = hl::MessageBoxes().size();
      Open(file);
      ASSERT_STREQ(Edit().GetFileName().c_str(), file.c_str()) << BoxesSince(boxes);
      EXPECT_EQ(BoxesSince(boxes), "");
      EXPECT_EQ(Sprites(), edited);
    }
    // The edits go on on the saved map.
    Open(name);
    Edit().LookAt(VECTOR2(320.0f, 640.0f), 0);
  }
  static std::string PathOf(const std::string& name) {
    std::string path = name;
    for (char& c : path)
      if (c == '\\') c = '/';
    return path;
  }
  void Use(int type, int kind) { Edit().SetCurrentVid(Edit().GetVid(type), kind); }
};

TEST_F(EditCommandsMapsTest, EveryMapWrittenAfterEachCommandOpensWithTheSameSprites) {
  struct Step {
    const char* name;
    std::function<void()> command;
    // What the command must have done to the map.
    std::function<bool()> done;
  };
  int trees = 0, rocks = 0, rails = 0, cars = 0, wagons = 0, wagonsCut = 0;
  const std::vector<Step> steps = {
      {"place",
       [&] {
         trees = CountOf(kTree);
         Use(kTree, KIND_OBJECT);
         ClickAt(VECTOR2(470.0f, 820.0f));
       },
       [&] { return CountOf(kTree) == trees + 1; }},
      {"delete",
       [&] {
         Command(CMD_DELETE_MODE);
         ClickAt(VECTOR2(470.0f, 820.0f));
         Command(CMD_DELETE_MODE);
       },
       [&] { return CountOf(kTree) == trees; }},
      {"fill",
       [&] {
         rocks = CountOf(kRock);
         Use(kRock, KIND_OBJECT);
         Drag(VECTOR2(330.0f, 780.0f), VECTOR2(460.0f, 850.0f));
       },
       [&] { return CountOf(kRock) > rocks + 1; }},
      {"rails",
       [&] {
         rails = CountOf(kRailway);
         Use(kRailway, KIND_RAILWAY);
         Drag(VECTOR2(120.0f, 600.0f), VECTOR2(440.0f, 600.0f));
       },
       [&] { return CountOf(kRailway) >= rails + 4; }},
      // The piece under the demo's train, with the delete tool: the car on
      // it stands off the rails in the files.
      {"rail-under-train",
       [&] {
         rails = CountOf(kRailway);
         Use(kRailway, KIND_RAILWAY);
         Command(CMD_DELETE_MODE);
         ClickAt(VECTOR2(48.0f, 700.0f));
         Command(CMD_DELETE_MODE);
       },
       [&] { return CountOf(kRailway) == rails - 1; }},
      {"region",
       [&] {
         Use(kDirtPatch, KIND_REGION);
         hl::OnNextModalDialog([](HWND dialog) { EXPECT_TRUE(hl::Click(dialog, IDOK)); });
         Drag(VECTOR2(300.0f, 700.0f), VECTOR2(420.0f, 760.0f));
       },
       [&] { return CountOf(kDirtPatch) == 2; }},
      // Wagons put on the new track, one behind the other.
      {"train",
       [&] {
         cars = int(Cars().size());
         Use(kWagon, KIND_UNIT);
         for (float x : {200.0f, 250.0f, 300.0f}) ClickAt(VECTOR2(x, 600.0f));
       },
       [&] { return int(Cars().size()) == cars + 3; }},
      // The units on the screen cut, and pasted elsewhere: the cars among
      // them with their places on the rails and their links.
      {"cut-and-paste",
       [&] {
         wagons = CountOf(kWagon);
         Use(kWagon, KIND_UNIT);
         Command(CMD_TACTIC_MODE);
         Command(CMD_SELECT_ALL_ON_SCREEN);
         Command(CMD_CUT);
         wagonsCut = CountOf(kWagon);
         MoveTo(VECTOR2(400.0f, 700.0f));
         Command(CMD_PASTE);
         Command(CMD_TACTIC_MODE);
       },
       // The cut took the wagons off the map, and the paste put them back.
       [&] { return wagonsCut < wagons && CountOf(kWagon) == wagons && int(Cars().size()) == cars + 3; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.command();
    ASSERT_TRUE(step.done()) << "the command did its work";
    SaveAndOpenAgain(std::string("maps\\") + step.name + ".map");
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace editortest
