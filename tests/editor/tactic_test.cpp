// Tactic mode in the editor, by menu commands on an empty map: the toggle
// keeps the placing state aside; copy, cut and paste keep layout, heights,
// names and stacks in step (also past a refused type and a hidden sprite);
// the clipboard forms outside tactic mode; the selections, align, hide,
// group, the searches that wrap once, the deletes, and the property dialog
// through the dialog table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/dialogs/dialog_table.h"
#include "editor/map_edit.h"
#include "editor/resources.h"
#include "engine/map/group.h"
#include "engine/render/color.h"
#include "engine/render/graph.h"
#include "engine/world/menu.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"
#include "platform/base/hooks.h"
#include "platform/win/dialog.h"
#include "platform/win/resources.h"
#include "tests/editor/frame_fixture.h"

namespace editortest {
namespace {

// Where a search or "next selected" panned the view.
VECTOR2 PanTarget() {
  return VECTOR2(float(GlobalGraph->GetEffectValue1(GRAPH::EFF_PAN)),
                 float(GlobalGraph->GetEffectValue2(GRAPH::EFF_PAN)));
}

class TacticTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ASSERT_NE(MouseCursorSprite, nullptr);
  }
  void TearDown() override {
    // The stand-ins go; the editor's own dialogs come back.
    ResetEditorDialogs();
    FrameTest::TearDown();
  }

  // The cursor at a point: paste puts the copy there.
  void CursorAt(const VECTOR3& at) { MouseCursorSprite->SetCoor(at); }
  // The selection's sprites.
  std::vector<SPRITE*> Selected() {
    std::vector<SPRITE*> sprites;
    for (int i = 0; i < Edit().GetSelection().Count(); ++i) sprites.push_back(Edit().GetSelection()[i]);
    return sprites;
  }
  // A sprite with a name and a line in its first stack that tell it apart.
  SPRITE* Marked(int type, const VECTOR3& at, const char* name, int mark) {
    SPRITE* s = Place(type, at);
    s->SetName(name);
    s->PushAct(0, 33, mark, mark, 0);
    return s;
  }
  // The dialog templates the commands show (their procedures come later:
  // a case puts a stand-in in the dialog table).
  void AddDialogTemplates() {
    std::string script(EditorResourceScript());
    for (const char* name : {"EDIT_STACK_LINE", "FIND_SPRITE", "TEXT_PROPERTY", "REGION_PROPERTY", "UNIT_PROPERTY"})
      script += std::string("dialog ") + name + " 0 0 100 40\n  control defbutton 1 \"OK\" 10 10 40 14\nend\n";
    plat::ResourceSet set;
    std::string error;
    ASSERT_TRUE(plat::ParseResourceScript(script, "test", &set, &error)) << error;
    plat::SetResources(nullptr, std::move(set));
  }
};

// ---- The toggle ----

TEST_F(TacticTest, TheToggleKeepsThePlacingStateAsideAndOneSelectedSpriteBecomesTheNextToPlace) {
  struct Case {
    const char* what;
    bool ground0;
    float zOffset;
    bool pickOne;  // one sprite selected when tactic mode ends
  } cases[] = {
      {"Ground0 off, raised", false, 40.0f, false},
      {"Ground0 on, lowered", true, -12.0f, false},
      {"one sprite picked", false, 7.0f, true},
  };
  SPRITE* unit = Place(VID_UNIT, VECTOR3(300, 300, 0));
  unit->SetDirection(DIRECTION(96));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MAP_EDIT& edit = Edit();
    edit.SetCurrentVid(edit.GetVid(VID_OBJECT_B), KIND_OBJECT);
    edit.SetEditFlag(EDIT_GROUND0, c.ground0);
    edit.SetZOffset(c.zOffset);
    Command(CMD_TACTIC_MODE);
    ASSERT_TRUE(edit.IsTacticMode());
    EXPECT_EQ(edit.GetPointerVid(), edit.GetVid(1)) << "no preview while picking";
    EXPECT_TRUE(edit.TestEditFlag(EDIT_GROUND0));
    EXPECT_EQ(edit.GetZOffset(), 0.0f);
    EXPECT_TRUE(ToolbarChecked(CMD_TACTIC_MODE));
    EXPECT_TRUE(ToolbarChecked(CMD_GROUND0));
    for (UINT placing : {CMD_CELL_STEP, CMD_ODD_ROWS, CMD_DELETE_MODE, CMD_AIR_BRUSH, CMD_RANDOM_DIRECTION})
      EXPECT_FALSE(ToolbarEnabled(placing)) << placing;
    EXPECT_TRUE(ToolbarEnabled(CMD_GROUP));
    EXPECT_FALSE(ToolbarEnabled(CMD_PROPERTIES)) << "nothing selected yet";
    edit.GetSelection().Clear();
    if (c.pickOne) edit.GetSelection().Add(unit);
    Command(CMD_TACTIC_MODE);
    EXPECT_FALSE(edit.IsTacticMode());
    EXPECT_EQ(edit.TestEditFlag(EDIT_GROUND0), c.ground0);
    EXPECT_EQ(edit.GetZOffset(), c.zOffset);
    EXPECT_EQ(ToolbarChecked(CMD_GROUND0), c.ground0);
    EXPECT_TRUE(ToolbarEnabled(CMD_CELL_STEP));
    EXPECT_FALSE(ToolbarEnabled(CMD_GROUP));
    if (c.pickOne) {
      EXPECT_EQ(edit.GetPointerVid(), edit.GetVid(VID_UNIT));
      EXPECT_EQ(edit.GetKind(), KIND_UNIT);
      EXPECT_EQ(MouseCursorSprite->GetDirection().GetValue(), 96);
    } else {
      EXPECT_EQ(edit.GetPointerVid(), edit.GetVid(VID_OBJECT_B));
      EXPECT_EQ(edit.GetKind(), KIND_OBJECT);
    }
  }
}

// ---- Copy, cut and paste ----

TEST_F(TacticTest, PastedSpritesKeepTheirLayoutAndHeightsAroundTheCursorAndTheirOwnData) {
  SPRITE* a = Marked(VID_OBJECT_A, VECTOR3(100, 100, 0), "alpha", 1);
  SPRITE* b = Marked(VID_UNIT, VECTOR3(160, 130, 20), "bravo", 2);
  SPRITE* c = Marked(VID_OBJECT_B, VECTOR3(130, 190, 50), "charlie", 3);
  EnterTactic({a, b, c});
  Command(CMD_COPY);
  // The centre of the three is (130, 140, 23.33).
  CursorAt(VECTOR3(1000, 800, 5));
  Command(CMD_PASTE);
  const std::vector<SPRITE*> pasted = Selected();
  ASSERT_EQ(pasted.size(), 3u);
  struct Expect {
    const SPRITE* original;
    VECTOR3 at;
    const char* name;
    int mark;
  } expected[] = {
      {a, {970, 760, 0}, "alpha", 1},
      {b, {1030, 790, 20}, "bravo", 2},
      {c, {1000, 850, 50}, "charlie", 3},
  };
  for (size_t i = 0; i < 3; ++i) {
    const Expect& e = expected[i];
    SCOPED_TRACE(e.name);
    SPRITE* s = pasted[i];
    EXPECT_NE(s, e.original);
    EXPECT_EQ(s->GetVid(), e.original->GetVid());
    EXPECT_NEAR(s->GetX(), e.at.x, 1e-3);
    EXPECT_NEAR(s->GetY(), e.at.y, 1e-3);
    EXPECT_NEAR(s->GetZ(), e.at.z, 1e-3) << "heights kept";
    EXPECT_EQ(std::string(s->GetName().c_str()), e.name);
    EXPECT_EQ(s->MatchAct(0, ACT(33, e.mark, e.mark, ACT_ANY)), 1);
  }
  // The originals stay where they were.
  EXPECT_EQ(a->GetCoor2(), VECTOR2(100, 100));
}

TEST_F(TacticTest, OneCopiedUnitLandsAtTheCursorHeightIncluded) {
  SPRITE* unit = Marked(VID_UNIT, VECTOR3(300, 300, 40), "scout", 9);
  EnterTactic({unit});
  Command(CMD_COPY);
  CursorAt(VECTOR3(700, 650, 12));
  for (int paste = 0; paste < 2; ++paste) {
    Command(CMD_PASTE);
    ASSERT_EQ(Edit().GetSelection().Count(), 1);
    SPRITE* s = Edit().GetSelection()[0];
    EXPECT_EQ(s->GetCoor(), VECTOR3(700, 650, 12)) << "paste " << paste;
    EXPECT_EQ(std::string(s->GetName().c_str()), "scout");
  }
}

TEST_F(TacticTest, APastedMenuItemKeepsItsHeightAndFollowsTheViewSinceTheCopy) {
  Edit().GetVid(VID_MENU)->SpriteClass = B_FRAME;
  SPRITE* item = Place(VID_MENU, VECTOR3(50, 60, 30));
  ASSERT_EQ(Edit().GetMenu()->Count(), 1);
  const VECTOR2 copiedOrigin = *Edit().GetViewOrigin();
  EnterTactic({item});
  Command(CMD_COPY);
  struct Case {
    const char* what;
    VECTOR2 viewShift;
  } cases[] = {{"same view", {0, 0}}, {"view moved", {200, 100}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Edit().LookAt(copiedOrigin + c.viewShift + GlobalGraph->GetScreenSize() * 0.5f, 0);
    const VECTOR2 shift = *Edit().GetViewOrigin() - copiedOrigin;
    ASSERT_EQ(shift, c.viewShift);
    CursorAt(VECTOR3(400, 300, 0));
    Command(CMD_PASTE);
    ASSERT_EQ(Edit().GetSelection().Count(), 1);
    SPRITE* s = Edit().GetSelection()[0];
    EXPECT_TRUE(s->GetVid()->TestSpriteType(U_MENU));
    // A menu item's record is read as a screen point; on paste its drawn
    // place (y less its height) comes back to the cursor's as the copy's
    // screen saw it.
    EXPECT_EQ(s->GetCoor(), VECTOR3(400.0f + shift.x, 300.0f + shift.y + 30.0f, 30.0f));
  }
}

TEST_F(TacticTest, ARefusedTypeOrAHiddenSpriteInACopyLeavesTheOthersTheirOwnData) {
  struct Case {
    const char* what;
    bool hideMiddle;    // the middle sprite is deleted (kept hidden for undo) but still selected
    bool refuseMiddle;  // the middle sprite's type is gone when pasting
  } cases[] = {{"hidden", true, false}, {"refused", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VID* stored = Edit().GetVid(VID_OBJECT_B);
    if (c.refuseMiddle) stored->SetStoredInMap();
    SPRITE* a = Marked(VID_OBJECT_A, VECTOR3(100, 100, 0), "first", 1);
    SPRITE* b = Marked(VID_OBJECT_B, VECTOR3(200, 100, 0), "middle", 2);
    SPRITE* d = Marked(VID_UNIT, VECTOR3(300, 100, 0), "last", 3);
    EnterTactic({a, b, d});
    if (c.hideMiddle) b->Action(132, 0, 0, 0);
    Command(CMD_COPY);
    EXPECT_EQ(Edit().GetCopyBuffer().count, c.hideMiddle ? 2 : 3);
    if (c.refuseMiddle) {
      Command(CMD_DELETE_STORED_VIDS);
      ASSERT_FALSE(Edit().IsVidLoaded(VID_OBJECT_B));
    }
    CursorAt(VECTOR3(1000, 1000, 0));
    Command(CMD_PASTE);
    const std::vector<SPRITE*> pasted = Selected();
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(std::string(pasted[0]->GetName().c_str()), "first");
    EXPECT_EQ(pasted[0]->MatchAct(0, ACT(33, 1, 1, ACT_ANY)), 1);
    EXPECT_EQ(pasted[1]->GetVid(), Edit().GetVid(VID_UNIT));
    EXPECT_EQ(std::string(pasted[1]->GetName().c_str()), "last");
    EXPECT_EQ(pasted[1]->MatchAct(0, ACT(33, 3, 3, ACT_ANY)), 1);
    Edit().GetSelection().Clear();
    if (c.hideMiddle) b->Action(133, 0, 0, 0);
  }
}

TEST_F(TacticTest, ADamagedCopyBufferKeepsTheSpritesReadBeforeTheFaultAndNoOthersData) {
  SPRITE* a = Marked(VID_OBJECT_A, VECTOR3(100, 100, 0), "alpha", 1);
  SPRITE* b = Marked(VID_UNIT, VECTOR3(160, 130, 0), "bravo", 2);
  COPY_BUFFER whole;
  ASSERT_TRUE(whole.Write(Edit(), {a, b}));
  std::vector<unsigned char> bytes(size_t(whole.stream.Remaining()));
  whole.stream.Read(bytes.data(), int(bytes.size()));
  constexpr size_t kRecord = 48;
  struct Case {
    const char* what;
    size_t keep;       // bytes kept from the start
    bool loseMarker;   // the -1 after the records overwritten
    size_t sprites;    // sprites made
    size_t named;      // of them, with their own name
  } cases[] = {
      {"whole", bytes.size(), false, 2, 2},
      {"cut in the last sprite's data", bytes.size() - 2, false, 2, 1},
      {"cut in the second record", kRecord + 20, false, 1, 0},
      {"the records' end lost", bytes.size(), true, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    COPY_BUFFER damaged;
    damaged.count = 2;
    std::vector<unsigned char> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(c.keep));
    if (c.loseMarker) part[2 * kRecord] = 0x7F;
    damaged.stream.Write(part.data(), int(part.size()));
    std::vector<SPRITE*> made;
    for (int32_t id : damaged.Read(Edit()))
      if (SPRITE* s = SpriteFromId(id)) made.push_back(s);
    ASSERT_EQ(made.size(), c.sprites);
    const char* names[] = {"alpha", "bravo"};
    for (size_t i = 0; i < made.size(); ++i) {
      const std::string name = made[i]->GetName().c_str();
      EXPECT_EQ(name, i < c.named ? names[i] : "") << i;
      made[i]->Delete();
    }
  }
}

TEST_F(TacticTest, CutIsUndoneAndRedoneLikeADeletionButPasteIsNotUndone) {
  SPRITE* a = Place(VID_OBJECT_A, VECTOR3(100, 100, 0));
  SPRITE* b = Place(VID_OBJECT_A, VECTOR3(140, 100, 0));
  const int32_t ids[] = {a->GetId(), b->GetId()};
  EnterTactic({a, b});
  Command(CMD_CUT);
  EXPECT_EQ(Edit().GetSelection().Count(), 0);
  for (int32_t id : ids) EXPECT_TRUE(SpriteFromId(id)->IsNoSave()) << "cut hides";
  Command(CMD_UNDO);
  for (int32_t id : ids) EXPECT_FALSE(SpriteFromId(id)->IsNoSave()) << "undo shows";
  Command(CMD_REDO);
  for (int32_t id : ids) EXPECT_TRUE(SpriteFromId(id)->IsNoSave()) << "redo hides again";
  Command(CMD_UNDO);
  // The cut's copy pastes; Undo then steps back nothing of the paste.
  CursorAt(VECTOR3(600, 600, 0));
  Command(CMD_PASTE);
  const std::vector<SPRITE*> pasted = Selected();
  ASSERT_EQ(pasted.size(), 2u);
  Command(CMD_UNDO);
  for (SPRITE* s : pasted) EXPECT_FALSE(s->IsNoSave());
  for (int32_t id : ids) EXPECT_FALSE(SpriteFromId(id)->IsNoSave()) << "nothing older to undo";
}

// About 190 walkers placed in one step and all selected: their green boxes
// are drawn. Undo hides them and they leave the selection at once, so none
// of their boxes is drawn in the next frame; Redo shows them unselected. A
// deletion that Redo hides again takes them out of the selection too.
TEST_F(TacticTest, SpritesThatUndoHidesLeaveTheSelectionAtOnce) {
  // The green of the empty map's frame (its overlay's own texts).
  const uint32_t kBoxGreen = COLOR_GREEN.GetARGB();
  EnterTactic({});
  Frame();
  const int empty = CountScreenPixels(kBoxGreen);
  Edit().GetUndo().BeginStep();
  std::vector<int32_t> ids;
  for (int row = 0; row < 10; ++row)
    for (int column = 0; column < 19; ++column) {
      SPRITE* s = Place(VID_UNIT, VECTOR3(60.0f + 40.0f * float(column), 60.0f + 40.0f * float(row), 0.0f));
      Edit().GetUndo().AddCreated(s);
      ids.push_back(s->GetId());
    }
  Edit().GetUndo().EndStep();
  Edit().SetCurrentVid(Edit().GetVid(VID_UNIT), KIND_UNIT);
  EnterTactic({});
  Command(CMD_SELECT_ALL);
  ASSERT_EQ(Edit().GetSelection().Count(), 190);
  Frame();
  ASSERT_GT(CountScreenPixels(kBoxGreen), empty) << "the selected walkers' boxes are drawn";
  Command(CMD_UNDO);
  EXPECT_EQ(Edit().GetSelection().Count(), 0);
  for (int32_t id : ids) ASSERT_TRUE(SpriteFromId(id)->IsNoSave()) << "undo hides the placement";
  Frame();
  EXPECT_EQ(CountScreenPixels(kBoxGreen), empty) << "no box of a hidden walker is drawn";
  Command(CMD_REDO);
  for (int32_t id : ids) ASSERT_FALSE(SpriteFromId(id)->IsNoSave());
  EXPECT_EQ(Edit().GetSelection().Count(), 0);
  // Deleted undoably, brought back and selected again (twice, between
  // others): Redo hides it again and every entry of it leaves the selection,
  // the others keeping their order.
  SPRITE* first = SpriteFromId(ids[0]);
  SPRITE* second = SpriteFromId(ids[1]);
  Edit().GetUndo().BeginStep();
  Edit().GetUndo().AddDeleted(first);
  Edit().GetUndo().EndStep();
  Command(CMD_UNDO);
  EnterTactic({second, first, second});
  Command(CMD_REDO);
  ASSERT_TRUE(first->IsNoSave());
  ASSERT_EQ(Edit().GetSelection().Count(), 2);
  EXPECT_EQ(Edit().GetSelection()[0], second);
  EXPECT_EQ(Edit().GetSelection()[1], second);
}

TEST_F(TacticTest, OutsideTacticModeTheClipboardCarriesTheCursorAndMovesTheView) {
  CursorAt(VECTOR3(120.9f, 340.2f, 7.8f));
  Command(CMD_COPY);
  std::string text;
  ASSERT_TRUE(plat::ClipboardGetText(text));
  EXPECT_EQ(text, "120,340,7");
  struct Case {
    const char* clipboard;
    bool moves;
    VECTOR2 to;
  } cases[] = {
      {"100.5,200", true, {100, 200}},  // the pan target is whole units
      {"120,340,0", true, {120, 340}},  // the copy's own form: the first two numbers
      {"300", false, {}},
      {"abc,5", false, {}},
      {"nan,5", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clipboard);
    GlobalGraph->SetEffect(GRAPH::EFF_PAN, -1, -1, 0);
    plat::ClipboardSetText(c.clipboard);
    Command(CMD_PASTE);
    EXPECT_EQ(PanTarget(), c.moves ? c.to : VECTOR2(-1, -1));
  }
  // In tactic mode with nothing selected, copy is the same.
  Edit().SetEditFlag(EDIT_TACTIC, true);
  CursorAt(VECTOR3(-5.5f, 64.0f, 0.0f));
  Command(CMD_CUT);
  ASSERT_TRUE(plat::ClipboardGetText(text));
  EXPECT_EQ(text, "-5,64,0");
}

// ---- Selections, next selected, align, hide and group ----

TEST_F(TacticTest, SelectionsTakeTheViewOrTheWholeMapAndTheFirstSelectedType) {
  // The view shows (0, 0) to the viewport's far corner; the map is 2048 wide.
  const VECTOR2 far = *Edit().GetViewOrigin() + GlobalGraph->GetViewportMax();
  SPRITE* inViewA = Place(VID_OBJECT_A, VECTOR3(100, 100, 0));
  SPRITE* inViewA2 = Place(VID_OBJECT_A, VECTOR3(200, 150, 0));
  SPRITE* inViewB = Place(VID_OBJECT_B, VECTOR3(150, 100, 0));
  SPRITE* farA = Place(VID_OBJECT_A, VECTOR3(far.x + 300.0f, 1500.0f, 0.0f));
  SPRITE* farB = Place(VID_OBJECT_B, VECTOR3(far.x + 400.0f, 1600.0f, 0.0f));
  SPRITE* unit = Place(VID_UNIT, VECTOR3(120, 120, 0));  // another kind
  (void)unit;
  Edit().SetCurrentVid(Edit().GetVid(VID_OBJECT_A), KIND_OBJECT);
  struct Case {
    UINT command;
    SPRITE* first;  // selected before the command
    std::vector<SPRITE*> after;
  } cases[] = {
      {CMD_SELECT_SAME_ON_SCREEN, inViewA, {inViewA, inViewA2}},
      {CMD_SELECT_SAME_ON_SCREEN, nullptr, {}},
      {CMD_SELECT_ALL, nullptr, {inViewA, inViewA2, inViewB, farA, farB}},
      {CMD_SELECT_ALL_ON_SCREEN, nullptr, {inViewA, inViewA2, inViewB}},
      {CMD_SELECT_ALL_SAME, farB, {farB, inViewB}},
      {CMD_SELECT_ALL_SAME, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << (c.first ? " with a selection" : " without"));
    EnterTactic({});
    if (c.first) Edit().GetSelection().Add(c.first);
    Command(c.command);
    std::vector<SPRITE*> got = Selected();
    EXPECT_EQ(got.size(), c.after.size());
    for (SPRITE* s : c.after) EXPECT_EQ(std::count(got.begin(), got.end(), s), 1) << s->GetCoor2().x;
  }
  // Outside tactic mode nothing is selected.
  Edit().SetEditFlag(EDIT_TACTIC, false);
  Edit().GetSelection().Clear();
  Command(CMD_SELECT_ALL);
  EXPECT_EQ(Edit().GetSelection().Count(), 0);
}

TEST_F(TacticTest, NextSelectedWrapsAndAlignMovesAllButTheFirstOnOneAxis) {
  SPRITE* a = Place(VID_OBJECT_A, VECTOR3(100, 110, 10));
  SPRITE* b = Place(VID_OBJECT_A, VECTOR3(300, 310, 30));
  SPRITE* c = Place(VID_OBJECT_A, VECTOR3(500, 510, 50));
  EnterTactic({a, b, c});
  // The index starts at the first: the first press goes to the second.
  for (SPRITE* expected : {b, c, a, b}) {
    Command(CMD_NEXT_SELECTED);
    EXPECT_EQ(PanTarget(), expected->GetCoor2());
  }
  struct Case {
    UINT command;
    VECTOR3 b, c;
  } cases[] = {
      {CMD_ALIGN_X, {100, 310, 30}, {100, 510, 50}},
      {CMD_ALIGN_Y, {100, 110, 30}, {100, 110, 50}},
      {CMD_ALIGN_Z, {100, 110, 10}, {100, 110, 10}},
  };
  for (const Case& k : cases) {
    Command(k.command);
    EXPECT_EQ(a->GetCoor(), VECTOR3(100, 110, 10)) << k.command;
    EXPECT_EQ(b->GetCoor(), k.b) << k.command;
    EXPECT_EQ(c->GetCoor(), k.c) << k.command;
  }
}

TEST_F(TacticTest, HideInvertsTheTypeOncePerSelectedSprite) {
  SPRITE* a1 = Place(VID_OBJECT_A, VECTOR3(100, 100, 0));
  SPRITE* a2 = Place(VID_OBJECT_A, VECTOR3(200, 100, 0));
  SPRITE* b = Place(VID_OBJECT_B, VECTOR3(300, 100, 0));
  VID* typeA = Edit().GetVid(VID_OBJECT_A);
  VID* typeB = Edit().GetVid(VID_OBJECT_B);
  EnterTactic({a1, a2});
  Command(CMD_HIDE_SELECTED);
  EXPECT_FALSE(typeA->IsHidden()) << "a pair of one type: inverted twice";
  EnterTactic({a1, b});
  Command(CMD_HIDE_SELECTED);
  EXPECT_TRUE(typeA->IsHidden());
  EXPECT_TRUE(typeB->IsHidden());
  Command(CMD_HIDE_SELECTED);
  EXPECT_FALSE(typeA->IsHidden());
  EXPECT_FALSE(typeB->IsHidden());
  // Without a selection: the pointer's type.
  Edit().SetEditFlag(EDIT_TACTIC, false);
  Edit().SetCurrentVid(typeB, KIND_OBJECT);
  Command(CMD_HIDE_SELECTED);
  EXPECT_TRUE(typeB->IsHidden());
  EXPECT_FALSE(typeA->IsHidden());
  typeB->SetHide(0);
}

TEST_F(TacticTest, GroupTwiceUngroupsAndGroupsAgainTakingMembersFromOtherGroups) {
  SPRITE* u1 = Place(VID_UNIT, VECTOR3(100, 100, 0));
  SPRITE* u2 = Place(VID_UNIT, VECTOR3(140, 100, 0));
  SPRITE* u3 = Place(VID_UNIT, VECTOR3(180, 100, 0));
  SPRITE* other = Place(VID_UNIT, VECTOR3(900, 900, 0));
  GROUP& ring = Edit().GetGroups();
  // u3 and another unit start in a group of their own.
  GROUP* old = GROUP::Create(&ring, u3);
  old->AddSprite(other);
  EnterTactic({u1, u2, u3});
  Command(CMD_GROUP);
  GROUP* made = ring.First();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(Edit().GetSelection().IsEqual(made));
  EXPECT_EQ(ring.CountGroups(), 2);
  EXPECT_EQ(old->Count(), 1) << "u3 left its old group";
  Command(CMD_GROUP);
  EXPECT_EQ(ring.CountGroups(), 1) << "the selection was the first group: it goes";
  EXPECT_EQ(ring.First(), old);
  Command(CMD_GROUP);
  EXPECT_EQ(ring.CountGroups(), 2);
  EXPECT_TRUE(Edit().GetSelection().IsEqual(ring.First()));
  Command(CMD_DELETE_GROUPS);
  EXPECT_EQ(ring.CountGroups(), 0);
  // An empty selection makes no group.
  EnterTactic({});
  Command(CMD_GROUP);
  EXPECT_EQ(ring.CountGroups(), 0);
}

// ---- Searches ----

// The stand-ins of the search dialogs: they set what a designer would type
// and press OK, or Cancel.
ACT g_searchLine;
STRING g_findText;
bool g_cancel = false;
int g_shown = 0;
INT_PTR StackLineStandIn(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  ++g_shown;
  auto& edit = *static_cast<MAP_EDIT*>(GlobalMap.Get());
  ACT& line = edit.GetStackSearchLine();
  if (g_shown == 1) {
    EXPECT_EQ(line.var1, ACT_ANY) << "the first search starts from any values";
  }
  line.code = g_searchLine.code;
  line.var1 = g_searchLine.var1;
  plat::EndDialog(dialog, g_cancel ? IDCANCEL : IDOK);
  return TRUE;
}
INT_PTR FindSpriteStandIn(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  ++g_shown;
  static_cast<MAP_EDIT*>(GlobalMap.Get())->GetFindSpriteText() = g_findText;
  plat::EndDialog(dialog, g_cancel ? IDCANCEL : IDOK);
  return TRUE;
}

TEST_F(TacticTest, SearchesFindTheNextMatchWrapOnceAndSelectIt) {
  AddDialogTemplates();
  RegisterEditorDialog("EDIT_STACK_LINE", StackLineStandIn);
  RegisterEditorDialog("FIND_SPRITE", FindSpriteStandIn);
  // Three units with a line (33, 5); one with (33, 6); names to find.
  SPRITE* m1 = Marked(VID_UNIT, VECTOR3(100, 100, 0), "north gate", 5);
  SPRITE* m2 = Marked(VID_UNIT, VECTOR3(300, 100, 0), "south gate", 5);
  SPRITE* m3 = Marked(VID_UNIT, VECTOR3(500, 100, 0), "tower", 5);
  SPRITE* other = Marked(VID_UNIT, VECTOR3(700, 100, 0), "well", 6);
  // The walk order of the acting sprites decides which comes first.
  std::vector<SPRITE*> order;
  int cursor = 0;
  for (SPRITE* s = GlobalSpriteCollector->FirstFlagged(&cursor); s; s = GlobalSpriteCollector->NextFlagged(&cursor))
    order.push_back(s);
  auto walk = [&order](std::vector<SPRITE*> wanted) {
    std::vector<SPRITE*> inOrder;
    for (SPRITE* s : order)
      if (std::count(wanted.begin(), wanted.end(), s)) inOrder.push_back(s);
    return inOrder;
  };
  const std::vector<SPRITE*> fives = walk({m1, m2, m3});
  ASSERT_EQ(fives.size(), 3u) << "units are acting sprites";
  auto expectFound = [this](SPRITE* s) {
    EXPECT_TRUE(Edit().IsTacticMode());
    ASSERT_EQ(Edit().GetSelection().Count(), 1);
    EXPECT_EQ(Edit().GetSelection()[0], s);
    EXPECT_EQ(PanTarget(), s->GetCoor2());
  };
  // Find at stack: each press the next, back to the first after the last.
  g_searchLine = ACT(33, 5, 0, 0);
  for (int press = 0; press < 4; ++press) {
    if (Edit().IsTacticMode()) Command(CMD_TACTIC_MODE);
    Command(CMD_FIND_AT_STACK);
    expectFound(fives[size_t(press % 3)]);
  }
  g_searchLine = ACT(33, 6, 0, 0);
  Command(CMD_FIND_AT_STACK);
  expectFound(other);
  // Nothing matches: the selection stays.
  g_searchLine = ACT(34, ACT_ANY, 0, 0);
  Command(CMD_FIND_AT_STACK);
  expectFound(other);
  // Cancel ends the command.
  g_cancel = true;
  g_searchLine = ACT(33, 5, 0, 0);
  Command(CMD_FIND_AT_STACK);
  expectFound(other);
  g_cancel = false;

  // Find by name: "gate" is in two names.
  const std::vector<SPRITE*> gates = walk({m1, m2});
  g_findText = "gate";
  for (int press = 0; press < 3; ++press) {
    Command(CMD_FIND_BY_NAME);
    expectFound(gates[size_t(press % 2)]);
  }
  g_findText = "tow";
  Command(CMD_FIND_BY_NAME);
  expectFound(m3);

  // F7: the acting sprites of the pointer's type, here the unit's, in view
  // one after the other.
  Edit().SetEditFlag(EDIT_TACTIC, false);
  Edit().SetCurrentVid(Edit().GetVid(VID_UNIT), KIND_UNIT);
  const std::vector<SPRITE*> units = walk({m1, m2, m3, other});
  for (int press = 0; press < 5; ++press) {
    Command(CMD_VIEW_NEXT_OF_TYPE);
    EXPECT_EQ(PanTarget(), units[size_t(press % 4)]->GetCoor2()) << press;
  }
}

TEST_F(TacticTest, FindInvalidTakesAGotoPastItsStackThenABlockedUnit) {
  SPRITE* fine = Place(VID_UNIT, VECTOR3(100, 100, 0));
  fine->PushAct(1, 33, 0, 0, 0);
  fine->PushAct(1, 71, 0, 0, 0);  // goes to its first entry: valid
  SPRITE* bad = Place(VID_UNIT, VECTOR3(400, 100, 0));
  bad->PushAct(2, 33, 0, 0, 0);
  bad->PushAct(2, 71, 2, 0, 0);  // entry 2 of two entries: past the end
  Command(CMD_FIND_INVALID);
  ASSERT_TRUE(Edit().IsTacticMode()) << "a find turns tactic mode on";
  ASSERT_EQ(Edit().GetSelection().Count(), 1);
  EXPECT_EQ(Edit().GetSelection()[0], bad);
  Command(CMD_FIND_INVALID);
  EXPECT_EQ(Edit().GetSelection()[0], bad) << "the only one, found again after the wrap";
  // Mended, the units are searched: a unit that moves, standing on a
  // hashed object that blocks its moves.
  bad->ClearStack(2);
  Edit().GetVid(VID_UNIT)->MoveMask = 1;
  VID* rock = Edit().GetVid(VID_OBJECT_B);
  rock->MoveMask = 1;
  rock->Property |= P_Hash;
  SPRITE* stuck = Place(VID_UNIT, VECTOR3(800, 800, 0));
  Place(VID_OBJECT_B, VECTOR3(800, 800, 0));
  ASSERT_NE(stuck->GetBlockerAt(stuck->GetCoor()), nullptr);
  ASSERT_EQ(fine->GetBlockerAt(fine->GetCoor()), nullptr);
  for (int press = 0; press < 2; ++press) {
    Edit().GetSelection().Clear();
    Command(CMD_FIND_INVALID);
    ASSERT_EQ(Edit().GetSelection().Count(), 1);
    EXPECT_EQ(Edit().GetSelection()[0], stuck) << press;
  }
}

// ---- Deletes ----

TEST_F(TacticTest, DeleteCurrentTypeTakesEveryOneOfItsLayerUndoablyAndEnginesAtOnce) {
  for (int engineClass : {0, 1}) {
    SCOPED_TRACE(engineClass ? "engines" : "objects");
    VID* type = Edit().GetVid(VID_OBJECT_A);
    type->SpriteClass = engineClass ? B_ENGINE : B_OBJECT;
    std::vector<int32_t> ids;
    // Not through the factory: the engine's class needs rails; the undo
    // history only asks for the class.
    for (int i = 0; i < 6; ++i)
      ids.push_back((new SPRITE(type, VECTOR3(100.0f + 40.0f * float(i), 100.0f, 0.0f), DIRECTION(0), nullptr))->GetId());
    SPRITE* keep = Place(VID_OBJECT_B, VECTOR3(500, 500, 0));
    Edit().SetCurrentVid(type, KIND_OBJECT);
    Command(CMD_DELETE_CURRENT);
    for (int32_t id : ids) {
      SPRITE* s = SpriteFromId(id);
      if (engineClass)
        EXPECT_EQ(s, nullptr) << "engines are deleted at once";
      else
        EXPECT_TRUE(s && s->IsNoSave()) << "kept hidden for undo";
    }
    EXPECT_FALSE(keep->IsNoSave());
    Command(CMD_UNDO);
    if (!engineClass) {
      for (int32_t id : ids) EXPECT_FALSE(SpriteFromId(id)->IsNoSave());
    }
    for (int32_t id : ids)
      if (SPRITE* s = SpriteFromId(id)) s->Delete();
    keep->Delete();
    type->SpriteClass = B_OBJECT;
  }
}

TEST_F(TacticTest, DeleteMenuOffScreenKeepsWhatIsOffOnOneSideOnly) {
  Edit().GetVid(VID_MENU)->SpriteClass = B_FRAME;
  Edit().GetVid(VID_MENU)->FrameSize = VECTOR2(10, 10);
  const VECTOR2 screen = Edit().GetScreenSize();
  struct Case {
    const char* where;
    VECTOR2 at;  // a screen point
    bool stays;
  } cases[] = {
      {"on screen", {100, 100}, true},
      {"off to the right only", {screen.x + 200.0f, 100.0f}, true},
      {"off below only", {100.0f, screen.y + 200.0f}, true},
      {"off right and below", {screen.x + 200.0f, screen.y + 200.0f}, false},
      {"off left and above", {-200, -200}, false},
      {"off left only", {-200, 100}, true},
  };
  std::vector<int32_t> ids;
  for (const Case& c : cases) ids.push_back(Place(VID_MENU, VECTOR3(c.at.x, c.at.y, 0.0f))->GetId());
  ASSERT_EQ(Edit().GetMenu()->Count(), int(ids.size()));
  Command(CMD_DELETE_MENU_OFF_SCREEN);
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(SpriteFromId(ids[i]) != nullptr, cases[i].stays) << cases[i].where;
  // Delete menu: every item, not for undo.
  Edit().GetMenu()->Add(Edit().GetMenu()->operator[](0));  // listed twice: deleted once
  Command(CMD_DELETE_MENU);
  EXPECT_EQ(Edit().GetMenu()->Count(), 0);
  for (int32_t id : ids) EXPECT_EQ(SpriteFromId(id), nullptr);
  EXPECT_EQ(Edit().GetUndo().GetLevel(), 0);
}

TEST_F(TacticTest, DeleteStoredTypesTakesTheirSpritesAlsoThoseKeptForUndo) {
  VID* stored = Edit().GetVid(VID_OBJECT_B);
  stored->SetStoredInMap();
  SPRITE* shown = Place(VID_OBJECT_B, VECTOR3(100, 100, 0));
  SPRITE* deleted = Place(VID_OBJECT_B, VECTOR3(200, 100, 0));
  SPRITE* kept = Place(VID_OBJECT_A, VECTOR3(300, 100, 0));
  const int32_t ids[] = {shown->GetId(), deleted->GetId()};
  Edit().GetUndo().BeginStep();
  Edit().GetUndo().AddDeleted(deleted);
  Edit().GetUndo().EndStep();
  Edit().SetCurrentVid(stored, KIND_OBJECT);
  Command(CMD_DELETE_STORED_VIDS);
  EXPECT_FALSE(Edit().IsVidLoaded(VID_OBJECT_B));
  for (int32_t id : ids) EXPECT_EQ(SpriteFromId(id), nullptr);
  EXPECT_EQ(SpriteFromId(kept->GetId()), kept);
  EXPECT_NE(Edit().GetPointerVid(), stored);
  // Nothing left to bring back: undo touches no freed type.
  Command(CMD_UNDO);
  Frame();
}

// ---- The property dialog ----

const char* g_opened = nullptr;
template <int N>
INT_PTR PropertyStandIn(HWND dialog, UINT message, WPARAM, LPARAM) {
  static const char* const kNames[] = {"TEXT_PROPERTY", "REGION_PROPERTY", "UNIT_PROPERTY"};
  if (message != WM_INITDIALOG) return FALSE;
  g_opened = kNames[N];
  plat::EndDialog(dialog, IDOK);
  return TRUE;
}

TEST_F(TacticTest, EnterOpensTheDialogOfTheFirstSelectedSprite) {
  AddDialogTemplates();
  RegisterEditorDialog("TEXT_PROPERTY", PropertyStandIn<0>);
  RegisterEditorDialog("REGION_PROPERTY", PropertyStandIn<1>);
  RegisterEditorDialog("UNIT_PROPERTY", PropertyStandIn<2>);
  Edit().GetVid(VID_MENU)->SpriteClass = B_TEXT;
  SPRITE* text = Place(VID_MENU, VECTOR3(100, 100, 0));
  SPRITE* unit = Place(VID_UNIT, VECTOR3(300, 300, 0));
  struct Case {
    bool tactic;
    SPRITE* first;
    int kind;
    const char* opened;
  } cases[] = {
      {true, text, KIND_UNIT, "TEXT_PROPERTY"},
      {true, unit, KIND_REGION, "REGION_PROPERTY"},
      {true, unit, KIND_UNIT, "UNIT_PROPERTY"},
      {true, nullptr, KIND_UNIT, nullptr},
      {false, unit, KIND_UNIT, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened ? c.opened : "none");
    Edit().SetCurrentVid(Edit().GetVid(c.kind == KIND_REGION ? VID_REGION : VID_UNIT), c.kind);
    EnterTactic({});
    if (c.first) Edit().GetSelection().Add(c.first);
    Edit().SetEditFlag(EDIT_TACTIC, c.tactic);
    g_opened = nullptr;
    Command(CMD_PROPERTIES);
    EXPECT_EQ(g_opened ? std::string(g_opened) : "", c.opened ? c.opened : "");
    EXPECT_FALSE(GlobalGraph->IsGDIMode());
  }
}

}  // namespace
}  // namespace editortest
