// Tactic mode's side of the mouse tool, by scripted mouse and keys on the
// manual clock: selection by click (Ctrl toggles, an empty click clears, a
// drag under 10 units is a click), by rectangle and by lasso, Alt keeping to
// the first selected sprite's type; the cursor's shapes; Delete, "r" and "l"
// on the selection; the four orders of the right button; a selected region
// held.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "editor/map_edit.h"
#include "engine/map/player.h"
#include "engine/units/region.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "engine/world/vid.h"
#include "platform/win/headless/headless.h"
#include "tests/editor/mouse_fixture.h"

namespace editortest {
namespace {

namespace hl = plat::headless;

class TacticMouseTest : public MouseTest {
 protected:
  // Tactic mode on for the kind's sprites, nothing selected.
  void StartTactic(int kind, int type) {
    Edit().SetCurrentVid(Edit().GetVid(type), kind);
    Command(CMD_TACTIC_MODE);
    ASSERT_TRUE(Edit().IsTacticMode());
    Edit().GetSelection().Clear();
  }
  std::vector<SPRITE*> Selected() {
    std::vector<SPRITE*> sprites;
    for (int i = 0; i < Edit().GetSelection().Count(); ++i) sprites.push_back(Edit().GetSelection()[i]);
    return sprites;
  }
  void Select(std::initializer_list<SPRITE*> sprites) {
    Edit().GetSelection().Clear();
    for (SPRITE* s : sprites) Edit().GetSelection().Add(s);
  }
  int CursorShape() { return MouseCursorSprite->GetAnimation(); }
  // The top line of stack 0.
  ACT Top(SPRITE* s) {
    const LIST<ACT>& stack = s->GetStack(0);
    return stack.Count() > 0 ? stack[stack.Count() - 1] : ACT();
  }
};

bool SameSet(std::vector<SPRITE*> a, std::vector<SPRITE*> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

TEST_F(TacticMouseTest, ClicksSelectOneCtrlTogglesAnEmptyClickClearsAndAShortDragIsAClick) {
  SPRITE* a = Place(VID_OBJECT_A, VECTOR3(200, 200, 0));
  SPRITE* b = Place(VID_OBJECT_A, VECTOR3(300, 200, 0));
  StartTactic(KIND_OBJECT, VID_OBJECT_A);
  ClickAt(VECTOR2(200, 200));
  EXPECT_EQ(Selected(), std::vector<SPRITE*>{a});
  ClickAt(VECTOR2(300, 200));
  EXPECT_EQ(Selected(), std::vector<SPRITE*>{b}) << "a plain click selects one sprite";
  hl::KeyDown(VK_CONTROL);
  ClickAt(VECTOR2(200, 200));
  EXPECT_TRUE(SameSet(Selected(), {a, b}));
  ClickAt(VECTOR2(300, 200));
  EXPECT_EQ(Selected(), std::vector<SPRITE*>{a}) << "Ctrl+click takes a selected sprite out";
  hl::KeyUp(VK_CONTROL);
  ClickAt(VECTOR2(250, 350));
  EXPECT_TRUE(Selected().empty()) << "a click on empty ground clears";
  // Less than 10 units in x and in y: a click on the sprite under the
  // release, not a rectangle.
  Drag(VECTOR2(296, 196), VECTOR2(305, 205));
  EXPECT_EQ(Selected(), std::vector<SPRITE*>{b});
  EXPECT_EQ(Edit().GetDragOutline().GetCount(), 0);
  EXPECT_FALSE(Edit().IsDragging());
}

TEST_F(TacticMouseTest, RectanglesAndLassosSelectTheKindInsideAndAltKeepsToTheFirstSelectedType) {
  SPRITE* a1 = Place(VID_OBJECT_A, VECTOR3(200, 200, 0));
  SPRITE* a2 = Place(VID_OBJECT_A, VECTOR3(300, 200, 0));
  SPRITE* b = Place(VID_OBJECT_B, VECTOR3(250, 220, 0));
  SPRITE* far = Place(VID_OBJECT_B, VECTOR3(400, 300, 0));
  Place(VID_UNIT, VECTOR3(260, 210, 0));  // another kind: never selected
  StartTactic(KIND_OBJECT, VID_OBJECT_A);
  // A rectangle, dragged either way round.
  Drag(VECTOR2(180, 180), VECTOR2(320, 240));
  EXPECT_TRUE(SameSet(Selected(), {a1, a2, b}));
  Drag(VECTOR2(320, 240), VECTOR2(180, 180));
  EXPECT_TRUE(SameSet(Selected(), {a1, a2, b}));
  // The outline was drawn while dragging and is gone after.
  EXPECT_EQ(Edit().GetDragOutline().GetCount(), 0);

  // A lasso with Shift around the far sprite alone.
  PressAt(VECTOR2(380, 280));
  hl::KeyDown(VK_SHIFT);
  for (VECTOR2 p : {VECTOR2(420, 280), VECTOR2(420, 320), VECTOR2(380, 320)}) Hover(p);
  EXPECT_GE(Edit().GetDragOutline().GetCount(), 3);
  Release();
  hl::KeyUp(VK_SHIFT);
  EXPECT_EQ(Selected(), std::vector<SPRITE*>{far});

  // Alt: a rectangle over everything adds only the first selected one's
  // type; an Alt+click adds a sprite of that type and passes over others.
  Select({a1});
  hl::KeyDown(VK_MENU);
  Drag(VECTOR2(180, 180), VECTOR2(420, 320));
  EXPECT_TRUE(SameSet(Selected(), {a1, a2}));
  Select({b});
  ClickAt(VECTOR2(200, 200));
  EXPECT_EQ(Selected(), std::vector<SPRITE*>{b});
  ClickAt(VECTOR2(400, 300));
  EXPECT_TRUE(SameSet(Selected(), {b, far}));
  hl::KeyUp(VK_MENU);
}

TEST_F(TacticMouseTest, TheCursorShowsWhatTheRightButtonWouldDo) {
  MAP_EDIT& edit = Edit();
  VID* unitType = edit.GetVid(VID_UNIT);
  SPRITE* unit = Place(VID_UNIT, VECTOR3(200, 200, 0));
  SPRITE* enemy = Place(VID_UNIT, VECTOR3(300, 200, 0));
  SPRITE* friendly = Place(VID_UNIT, VECTOR3(200, 300, 0));
  enemy->SetSide(1);
  edit.GetPlayer(0)->SetRelation(1, kRelationHostile);
  edit.GetPlayer(0)->SetRelation(0, kRelationFriendly);
  // A round of two waypoints: the newest lies at the stack's bottom.
  unit->CreateExData();
  unit->AddWaypoint(0, ACT_MOVE, 400.0f, 350.0f, 0.0f);
  unit->AddWaypoint(0, ACT_MOVE, 420.0f, 250.0f, 0.0f);
  // A projectile that needs no free line: the way to the pointer is clear.
  VID* shell = edit.GetVid(VID_OBJECT_B);
  StartTactic(KIND_UNIT, VID_UNIT);
  struct Case {
    const char* what;
    bool selected;
    bool clearLine;
    VECTOR2 at;
    int vk;
    int shape;
  } cases[] = {
      {"nothing selected", false, true, {300, 200}, 0, 0},
      {"Ctrl held", true, true, {300, 200}, VK_CONTROL, 0},
      {"over a sprite with Alt: link", true, true, {300, 200}, VK_MENU, 10},
      {"over an enemy: attack", true, true, {300, 200}, 0, 5},
      {"over a friend: move", true, true, {200, 300}, 0, 2},
      {"Shift on open ground: attack", true, true, {350, 350}, VK_SHIFT, 5},
      {"open ground: move", true, true, {350, 350}, 0, 2},
      {"no line to the pointer: no move", true, false, {350, 350}, 0, 8},
      {"on an earlier waypoint of the round: cycle", true, true, {400, 350}, 0, 9},
      {"on it with Shift: cycle", true, true, {400, 350}, VK_SHIFT, 9},
      {"on the last waypoint: move on", true, true, {420, 250}, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unitType->ChildVidPtr[ANI_FIGHT] = c.clearLine ? shell : nullptr;
    if (c.selected)
      Select({unit});
    else
      Select({});
    if (c.vk) hl::KeyDown(c.vk);
    Hover(c.at);
    EXPECT_EQ(CursorShape(), c.shape);
    if (c.vk) hl::KeyUp(c.vk);
    Frame();
  }
  unitType->ChildVidPtr[ANI_FIGHT] = nullptr;
  (void)friendly;
}

TEST_F(TacticMouseTest, DeleteRemovesTheSelectionAsOneStepAndRAndLPushTheirActions) {
  SPRITE* a = Place(VID_OBJECT_A, VECTOR3(200, 200, 0));
  SPRITE* b = Place(VID_OBJECT_B, VECTOR3(300, 200, 0));
  StartTactic(KIND_OBJECT, VID_OBJECT_A);
  Select({a, b});
  hl::TypeChars("r");
  Frame();
  for (SPRITE* s : {a, b}) EXPECT_EQ(Top(s).code, ACT_RANDOM);
  hl::TypeChars("l");
  Frame();
  for (SPRITE* s : {a, b}) EXPECT_EQ(Top(s).code, ANI_LAZY);
  // With Ctrl held the keys do nothing.
  hl::KeyDown(VK_CONTROL);
  hl::TypeChars("r");
  Frame();
  hl::KeyUp(VK_CONTROL);
  EXPECT_EQ(Top(a).code, ANI_LAZY);

  hl::PressKey(VK_DELETE);
  Frame();
  EXPECT_TRUE(Selected().empty());
  EXPECT_TRUE(SpritesOf(VID_OBJECT_A).empty());
  EXPECT_TRUE(SpritesOf(VID_OBJECT_B).empty());
  EXPECT_EQ(Edit().GetUndo().GetLevel(), 1);
  Command(CMD_UNDO);
  EXPECT_EQ(SpritesOf(VID_OBJECT_A), std::vector<SPRITE*>{a});
  EXPECT_EQ(SpritesOf(VID_OBJECT_B), std::vector<SPRITE*>{b});
}

TEST_F(TacticMouseTest, TheRightButtonGivesTheSelectionItsFourOrdersInStack0) {
  SPRITE* first = Place(VID_UNIT, VECTOR3(200, 200, 0));
  SPRITE* second = Place(VID_UNIT, VECTOR3(240, 200, 0));
  SPRITE* target = Place(VID_UNIT, VECTOR3(350, 250, 0));
  for (SPRITE* s : {first, second}) s->CreateExData();
  StartTactic(KIND_UNIT, VID_UNIT);
  MouseCursorSprite->SetZ(30.0f);
  Select({first, second});
  // Open ground: a move waypoint at the pointer with the cursor's height.
  RightClickAt(VECTOR2(400, 120));
  for (SPRITE* s : {first, second}) {
    const ACT& bottom = s->GetStack(0)[0];
    EXPECT_EQ(bottom.code, ACT_MOVE);
    EXPECT_EQ(bottom.var1, 400);
    EXPECT_EQ(bottom.var2, 120);
  }
  // Shift: an attack waypoint on the ground.
  hl::KeyDown(VK_SHIFT);
  RightClickAt(VECTOR2(450, 330));
  hl::KeyUp(VK_SHIFT);
  EXPECT_EQ(first->GetStack(0)[0].code, ACT_COOR_ATTACK);
  EXPECT_EQ(first->GetStack(0)[0].var3, 0);
  // Another sprite under the pointer: attack it; with Alt: link up to it.
  RightClickAt(VECTOR2(350, 250));
  EXPECT_EQ(Top(first).code, ACT_ATTACK);
  EXPECT_EQ(Top(second).var1, target->GetId());
  hl::KeyDown(VK_MENU);
  RightClickAt(VECTOR2(350, 250));
  hl::KeyUp(VK_MENU);
  EXPECT_EQ(Top(first).code, ACT_SET_UPLINK);
  EXPECT_EQ(Top(first).var1, target->GetId());
  // A click within 24 by 16 of an earlier waypoint closes the round there.
  RightClickAt(VECTOR2(410, 126));
  const LIST<ACT>& stack = first->GetStack(0);
  EXPECT_EQ(stack[0].code, ACT_GOTO_STACK);
  EXPECT_EQ(stack[1].code, ACT_MOVE);
  EXPECT_EQ(stack[1].var1, 400);
  EXPECT_EQ(stack[1].var2, 120);
}

TEST_F(TacticMouseTest, ASelectedRegionBecomesTheHeldRegion) {
  SPRITE* region = Place(VID_REGION, VECTOR3(300, 250, 0));
  StartTactic(KIND_REGION, VID_REGION);
  Edit().SetHeldRegion(nullptr);
  Select({region});
  Frame();
  EXPECT_EQ(Edit().GetHeldRegion(), dynamic_cast<REGION*>(region));
}

}  // namespace
}  // namespace editortest
