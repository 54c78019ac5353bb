// The keys "-" and "+" of the editor, headless: the previous and next type
// of the current kind, the regions of the map for the Region kind, the
// groups of the map in tactic mode, and the toolbar buttons' states.
#include <gtest/gtest.h>

#include <vector>

#include "editor/map_edit.h"
#include "engine/map/group.h"
#include "engine/render/graph.h"
#include "engine/units/region.h"
#include "engine/world/sprite.h"
#include "engine/world/vid.h"
#include "platform/win/headless/headless.h"
#include "platform/win/menu.h"
#include "platform/win/resources.h"
#include "platform/win/window.h"
#include "tests/editor/frame_fixture.h"

namespace editortest {
namespace {

class SteppingTest : public FrameTest {
 protected:
  int Current() { return Edit().GetPointerVid() ? Edit().GetPointerVid()->Number : -1; }
  VECTOR2 ViewCentre() { return *Edit().GetViewOrigin() + GlobalGraph->GetScreenSize() * 0.5f; }
  REGION* PlaceRegion(const VECTOR2& at) {
    return static_cast<REGION*>(Place(VID_REGION, VECTOR3(at.x, at.y, 0.0f)));
  }
};

TEST_F(SteppingTest, MinusAndPlusStepThroughTheTypesOfTheKind) {
  struct Case {
    int kind;
    int start;
    std::vector<UINT> commands;
    std::vector<int> types;  // current after each command
  } cases[] = {
      {KIND_OBJECT, VID_OBJECT_A, {CMD_NEXT_VID, CMD_NEXT_VID, CMD_PREV_VID}, {VID_OBJECT_B, VID_OBJECT_A, VID_OBJECT_B}},
      {KIND_UNIT, VID_UNIT, {CMD_NEXT_VID, CMD_NEXT_VID, CMD_NEXT_VID, CMD_PREV_VID},
       {VID_ROBOT, VID_CREATURE, VID_UNIT, VID_CREATURE}},
      // A kind of one type stays on it.
      {KIND_TERRAIN, VID_TERRAIN, {CMD_NEXT_VID, CMD_PREV_VID}, {VID_TERRAIN, VID_TERRAIN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Edit().SetCurrentVid(Edit().GetVid(c.start), c.kind);
    ASSERT_EQ(Current(), c.start);
    for (size_t i = 0; i < c.commands.size(); ++i) {
      Command(c.commands[i]);
      EXPECT_EQ(Current(), c.types[i]) << "step " << i;
      EXPECT_EQ(Edit().GetKind(), c.kind);
    }
  }
  // The keys themselves, through the accelerators.
  HACCEL accelerators = plat::LoadAccelerators(nullptr, "AppAccel");
  ASSERT_NE(accelerators, nullptr);
  Edit().SetCurrentVid(Edit().GetVid(VID_OBJECT_A), KIND_OBJECT);
  plat::headless::TypeChars("+");
  plat::headless::PumpMessages(Edit().GetWindow(), accelerators);
  EXPECT_EQ(Current(), int(VID_OBJECT_B));
  plat::headless::TypeChars("-");
  plat::headless::PumpMessages(Edit().GetWindow(), accelerators);
  EXPECT_EQ(Current(), int(VID_OBJECT_A));
}

TEST_F(SteppingTest, TheWheelOverTheControlPanelStepsTheType) {
  // A window stands in for the control panel: the pointer right of the
  // viewport is over it.
  HWND panel = plat::CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(panel, nullptr);
  Edit().SetControlPanel(panel);
  Edit().SetCurrentVid(Edit().GetVid(VID_UNIT), KIND_UNIT);
  struct Turn {
    int notches;  // up is positive
    int type;
  } turns[] = {{-2, VID_CREATURE}, {1, VID_ROBOT}, {-1, VID_CREATURE}};
  for (const Turn& t : turns) {
    Input().SetMousePos(VECTOR2(GlobalGraph->GetViewportRight() + 4.0f, 100.0f));
    plat::headless::MouseWheel(Edit().GetWindow(), t.notches * WHEEL_DELTA);
    Frame();
    EXPECT_EQ(Current(), t.type) << t.notches;
    EXPECT_EQ(Edit().GetZOffset(), 0.0f) << "the wheel over the panel moves no height";
  }
  // Over the map the wheel is the height's again.
  PointAt(VECTOR2(200.0f, 200.0f));
  plat::headless::MouseWheel(Edit().GetWindow(), -WHEEL_DELTA);
  Frame();
  EXPECT_EQ(Current(), int(VID_CREATURE));
  Edit().SetControlPanel(nullptr);
  plat::DestroyWindow(panel);
}

TEST_F(SteppingTest, TheRegionKindStepsTheHeldRegion) {
  REGION* first = PlaceRegion(VECTOR2(900.0f, 900.0f));
  REGION* second = PlaceRegion(VECTOR2(1500.0f, 300.0f));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  Place(VID_OBJECT_A, VECTOR3(100.0f, 100.0f, 0.0f));
  // Choosing the kind takes the first region and looks at it.
  Command(CMD_KIND_REGION);
  EXPECT_EQ(Edit().GetKind(), int(KIND_REGION));
  EXPECT_EQ(Edit().GetHeldRegion(), first);
  EXPECT_EQ(Current(), int(VID_REGION));
  EXPECT_LT((ViewCentre() - VECTOR2(900.0f, 900.0f)).Length(), 2.0f);
  // "+" keeps the held region; "-" on the first region does nothing.
  Edit().LookAt(VECTOR2(1200.0f, 1200.0f), 0);
  Command(CMD_NEXT_VID);
  EXPECT_EQ(Edit().GetHeldRegion(), first);
  EXPECT_LT((ViewCentre() - VECTOR2(900.0f, 900.0f)).Length(), 2.0f) << "the view comes back to it";
  Edit().LookAt(VECTOR2(1200.0f, 1200.0f), 0);
  Command(CMD_PREV_VID);
  EXPECT_EQ(Edit().GetHeldRegion(), first);
  EXPECT_LT((ViewCentre() - VECTOR2(1200.0f, 1200.0f)).Length(), 2.0f) << "the view stays";
  // From the second region "-" steps back to the first.
  Edit().SetHeldRegion(second);
  Command(CMD_PREV_VID);
  EXPECT_EQ(Edit().GetHeldRegion(), first);
  EXPECT_LT((ViewCentre() - VECTOR2(900.0f, 900.0f)).Length(), 2.0f);
  // "-" is off for regions, "+" on.
  Frame();
  EXPECT_FALSE(ToolbarEnabled(CMD_PREV_VID));
  EXPECT_TRUE(ToolbarEnabled(CMD_NEXT_VID));
  // Without regions nothing is held and the type stays.
  delete first;
  delete second;
  EXPECT_EQ(Edit().GetHeldRegion(), nullptr);
  Command(CMD_NEXT_VID);
  EXPECT_EQ(Edit().GetHeldRegion(), nullptr);
  EXPECT_EQ(Current(), int(VID_REGION));
}

TEST_F(SteppingTest, TacticModeStepsThroughTheGroups) {
  GROUP& ring = Edit().GetGroups();
  std::vector<std::vector<SPRITE*>> members;
  std::vector<GROUP*> groups;
  for (int g = 0; g < 3; ++g) {
    std::vector<SPRITE*> sprites;
    for (int i = 0; i <= g; ++i)
      sprites.push_back(Place(VID_OBJECT_A, VECTOR3(300.0f + 500.0f * float(g), 400.0f + 30.0f * float(i), 0.0f)));
    GROUP* group = GROUP::Create(&ring, sprites[0]);
    for (size_t i = 1; i < sprites.size(); ++i) group->AddSprite(sprites[i]);
    members.push_back(sprites);
    groups.push_back(group);
  }
  // The ring lists the groups from the last made.
  ASSERT_EQ(ring.First(), groups[2]);
  EnterTactic({});
  Frame();
  EXPECT_TRUE(ToolbarEnabled(CMD_PREV_VID));
  EXPECT_TRUE(ToolbarEnabled(CMD_NEXT_VID));
  VID* const type = Edit().GetCustomVid(Edit().GetKind());
  const int kind = Edit().GetKind();
  ASSERT_NE(type, nullptr);
  auto selected = [&](int g) {
    const SPRITE_LIST& selection = Edit().GetSelection();
    if (selection.Count() != int(members[size_t(g)].size())) return false;
    for (SPRITE* s : members[size_t(g)])
      if (Edit().GetSelection().Find(s) < 0) return false;
    return true;
  };
  // "+" goes 2 -> 1 -> 0 -> 2, "-" back again; the view follows the group.
  struct Step {
    UINT command;
    int group;
  } steps[] = {{CMD_NEXT_VID, 1}, {CMD_NEXT_VID, 0}, {CMD_NEXT_VID, 2},
               {CMD_PREV_VID, 0}, {CMD_PREV_VID, 1}, {CMD_PREV_VID, 2}};
  for (const Step& s : steps) {
    Command(s.command);
    EXPECT_EQ(ring.First(), groups[size_t(s.group)]);
    EXPECT_TRUE(selected(s.group)) << s.group;
    EXPECT_LT((ViewCentre() - groups[size_t(s.group)]->GetCentre()).Length(), 2.0f);
    EXPECT_EQ(Edit().GetCustomVid(kind), type) << "the current type stays";
    EXPECT_EQ(Edit().GetKind(), kind);
  }
  EXPECT_EQ(ring.CountGroups(), 3);
  // Without groups both keys are off and do nothing.
  ring.DeleteRing();
  Edit().GetSelection().Clear();
  Frame();
  EXPECT_FALSE(ToolbarEnabled(CMD_PREV_VID));
  EXPECT_FALSE(ToolbarEnabled(CMD_NEXT_VID));
  Command(CMD_NEXT_VID);
  EXPECT_EQ(Edit().GetSelection().Count(), 0);
}

}  // namespace
}  // namespace editortest
