// The editor object's own operations on a started editor: the toolbar it
// makes, the current-type logic, its sprite factory, the stack shift, the
// item names, the drawing overrides and what a deleted sprite leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/map_edit.h"
#include "engine/foundation/edition.h"
#include "engine/render/graph.h"
#include "engine/units/balloon.h"
#include "engine/units/civ_robot.h"
#include "engine/units/creature.h"
#include "engine/units/rail.h"
#include "engine/units/region.h"
#include "engine/units/unit.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/window.h"
#include "tests/editor/editor_fixture.h"
#include "tests/vid_surface/surface_fixture.h"

namespace editortest {
namespace {

class EditorObjectTest : public EditorTest {
 protected:
  // Checks with EXPECT because gtest's fatal assertions need a function returning void and this
  // one returns a reference. After a failed start the log is printed and the test goes on.
  MAP_EDIT& Started(const std::string& commandLine = "") {
    MAP_EDIT& edit = StartEditor(commandLine);
    EXPECT_TRUE(edit.IsStarted()) << FixedLog();
    return edit;
  }
  bool Enabled(UINT command) { return (ButtonState(command) & TBSTATE_ENABLED) != 0; }
  bool Checked(UINT command) { return (ButtonState(command) & TBSTATE_CHECKED) != 0; }
  // Gives -1 when the pointer has no type, a number that no type of the tree has.
  int PointerVid() { return Edit().GetPointerVid() ? Edit().GetPointerVid()->Number : -1; }
};

// Compares the toolbar with a fixed table by position. A button added, removed or moved in the
// editor needs the same change at the same place here.
TEST_F(EditorObjectTest, ToolbarHoldsItsButtonsInOrderAndMovesTheViewportDown) {
  MAP_EDIT& edit = Started();
  ASSERT_NE(edit.GetToolbar(), nullptr);
  struct Row {
    int image;
    UINT command;
    BYTE style;
    BYTE state;
  };
  constexpr BYTE kOn = TBSTATE_ENABLED;
  constexpr BYTE kSep = BYTE(TBSTYLE_SEP), kButton = BYTE(TBSTYLE_BUTTON), kCheck = BYTE(TBSTYLE_CHECK),
                 kGroup = BYTE(TBSTYLE_CHECKGROUP);
  const Row rows[] = {
      {0, 45087, kButton, kOn}, {1, 40001, kButton, kOn}, {2, 40002, kButton, kOn}, {0, 0, kSep, 0},
      {3, 40078, kButton, kOn}, {4, 45092, kButton, kOn}, {0, 0, kSep, 0},       {5, 40025, kCheck, kOn},
      {6, 40034, kCheck, kOn},  {7, 40053, kCheck, kOn},
      {8, 45085, kCheck, kOn | TBSTATE_CHECKED},  // Ground0 is on by default
      {9, 45097, kCheck, kOn},  {10, 45099, kCheck, kOn}, {0, 0, kSep, 0},      {11, 41129, kGroup, kOn},
      {12, 41114, kGroup, kOn}, {13, 40047, kGroup, kOn},
      {14, 40048, kGroup, kOn | TBSTATE_CHECKED},  // Object, the start kind
      {15, 40049, kGroup, kOn}, {16, 40050, kGroup, kOn}, {17, 45091, kGroup, kOn}, {18, 40051, kGroup, kOn},
      {19, 45090, kGroup, kOn}, {0, 0, kSep, 0},       {20, 40032, kCheck, kOn}, {0, 0, kSep, 0},
      {21, 40067, kCheck, kOn}, {0, 0, kSep, 0},       {22, 40073, kButton, kOn}, {0, 0, kSep, 0},
      {23, 40061, kButton, kOn}, {24, 40062, kButton, kOn}, {0, 0, kSep, 0},    {25, 45098, kButton, kOn},
      {26, 41107, kCheck, kOn},
  };
  // Fatal, because the loop below uses one index for both the toolbar and the table.
  ASSERT_EQ(plat::SendMessage(edit.GetToolbar(), TB_BUTTONCOUNT, 0, 0), LRESULT(std::size(rows)));
  for (int i = 0; i < int(std::size(rows)); ++i) {
    TBBUTTON b;
    ASSERT_TRUE(plat::SendMessage(edit.GetToolbar(), TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b)));
    // The trace counts from 1, so a failure reported at 4 is rows[3], the first separator.
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(b.fsStyle, rows[i].style);
    // A separator is compared by its style alone; the zeros in its row are not checked.
    if (rows[i].style == kSep) continue;
    EXPECT_EQ(b.iBitmap, rows[i].image);
    EXPECT_EQ(UINT(b.idCommand), rows[i].command);
    EXPECT_EQ(b.fsState, rows[i].state);
  }
  EXPECT_EQ(plat::GetDlgCtrlID(edit.GetToolbar()), int(kToolbarId));
  RECT r{};
  plat::GetWindowRect(edit.GetToolbar(), &r);
  // With a height of zero the viewport check below would pass even if the toolbar had pushed
  // nothing down.
  EXPECT_GT(r.bottom - r.top, 0);
  // The viewport began at the client area's top in the window.
  RECT window{};
  plat::GetWindowRect(edit.GetWindow(), &window);
  POINT client{0, 0};
  plat::ClientToScreen(edit.GetWindow(), &client);
  // Both tops are screen coordinates, so their difference is the part of the window above the
  // client area. If that were 40 and the toolbar 28 high, the viewport would have to begin at 68.
  EXPECT_EQ(GlobalGraph->GetViewportTop(), float(client.y - window.top) + float(r.bottom - r.top));
}

// SetCurrentVid takes the given type if it belongs to the kind, else the type last used for that
// kind, else the next type of the kind after the given one. The steps share one editor and what it
// remembers, so their order is part of the test.
TEST_F(EditorObjectTest, SetCurrentVidUsesTheKindsLastTypeOrItsNextAndIgnoresAnEmptyKind) {
  MAP_EDIT& edit = Started();
  ASSERT_EQ(PointerVid(), int(VID_OBJECT_A));
  edit.SetCurrentVid(edit.GetVid(VID_OBJECT_B), KIND_OBJECT);
  EXPECT_EQ(PointerVid(), int(VID_OBJECT_B));
  EXPECT_EQ(edit.GetCustomVid(KIND_OBJECT), edit.GetVid(VID_OBJECT_B));
  // The text is the type's number padded to four digits, then its name: Object B is number 3,
  // hence 0003.
  EXPECT_EQ(MenuText(kModeMenuPosition, true), "0003 Object:B");

  struct Step {
    const char* what;
    int vid;  // the type given
    int kind;
    int current;      // the pointer's type afterwards
    int kindAfter;
  } steps[] = {
      {"an Object given for Unit: the first Unit after it", VID_OBJECT_B, KIND_UNIT, VID_UNIT, KIND_UNIT},
      {"a Unit given for Object: Object's last type", VID_UNIT, KIND_OBJECT, VID_OBJECT_B, KIND_OBJECT},
      {"Dummy has no type: nothing changes", VID_OBJECT_B, KIND_DUMMY, VID_OBJECT_B, KIND_OBJECT},
      {"Unit again: its last type", VID_OBJECT_A, KIND_UNIT, VID_UNIT, KIND_UNIT},
      {"a Unit given for Unit becomes its last type", VID_ROBOT, KIND_UNIT, VID_ROBOT, KIND_UNIT},
      {"a type for a kind above Region is kept", VID_MENU, KIND_OTHER, VID_MENU, KIND_OTHER},
  };
  // In the first step no Unit has been used yet, so the search goes on from type 3, passes the
  // rail at 4 and stops at 5. The second step returns to type 3 because the call before the table
  // made it Object's last type.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Sets an offset that is not zero before the call, so that the zeros below prove a reset. The
    // Dummy step, which changes neither type nor kind, must reset it as well.
    edit.SetCellOffset(3, 4);
    edit.SetCurrentVid(edit.GetVid(s.vid), s.kind);
    EXPECT_EQ(PointerVid(), s.current);
    EXPECT_EQ(edit.GetKind(), s.kindAfter);
    EXPECT_EQ(edit.GetCellOffsetX(), 0);
    EXPECT_EQ(edit.GetCellOffsetY(), 0);
  }
  // Unit remembers the robot of the fifth step and not the earlier type 5; the Menu step after it
  // left Unit's slot alone.
  EXPECT_EQ(edit.GetCustomVid(KIND_UNIT), edit.GetVid(VID_ROBOT));
  // Slot 12 is shared by the kinds that are not one bit.
  edit.SetCustomVid(KIND_ALL, edit.GetVid(VID_RAIL));
  // Stored under one kind and read back under another, which shows the shared slot. Railway has a
  // slot of its own, so it stays empty although the stored type is a rail.
  EXPECT_EQ(edit.GetCustomVid(KIND_OTHER), edit.GetVid(VID_RAIL));
  EXPECT_EQ(edit.GetCustomVid(KIND_RAILWAY), nullptr);
}

// Runs the same steps in both editions, with a new editor for each. The editions differ here only
// in the mode text for Region and for the kind above it: the later one names the type, the first
// shows a fixed phrase.
TEST_F(EditorObjectTest, KindChangesSwitchTheToolbarAndTheModeText) {
  for (Edition edition : {Edition::First, Edition::Later}) {
    SCOPED_TRACE(edition == Edition::First ? "first edition" : "later edition");
    // Set before the start, so that the editor is built under this edition. TearDown returns to
    // the first one.
    SetEdition(edition);
    MAP_EDIT& edit = Started();
    const bool later = edition == Edition::Later;
    // The rows depend on their order, because some button states are left over from the row
    // before. Railway appears twice: reached from Object it has Ground0 enabled, reached from
    // Region it still has it disabled.
    struct Step {
      int vid;
      int kind;
      bool placing;   // 40025, 40034, 45097, 45099 enabled
      bool deleting;  // 40053 enabled
      bool ground0;   // 45085 enabled
      UINT button;    // checked kind button
      std::string text;
    } steps[] = {
        {VID_RAIL, KIND_RAILWAY, false, true, true, CMD_KIND_RAILWAY, "0004 Rail"},
        {VID_OBJECT_A, KIND_OBJECT, true, true, true, CMD_KIND_OBJECT, "0002 Object:A"},
        {VID_REGION, KIND_REGION, false, true, false, CMD_KIND_REGION, later ? "0009 Region" : "Region edit mode"},
        // Region to Railway does not cross 64: the buttons stay as they are.
        {VID_RAIL, KIND_RAILWAY, false, true, false, CMD_KIND_RAILWAY, "0004 Rail"},
        {VID_UNIT, KIND_UNIT, true, true, true, CMD_KIND_UNIT, "0005 Unit"},
        {VID_MENU, KIND_OTHER, false, false, false, CMD_KIND_ALL, later ? "0010 Menu" : "Unknown mode"},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.text);
      // Puts something into the selection so that the count of zero below means it was cleared.
      // Every row changes the kind from the one before it, the first row from the start kind
      // Object; a row repeating a kind would not test this.
      edit.GetSelection().Add(MouseCursorSprite);
      edit.SetCurrentVid(edit.GetVid(s.vid), s.kind);
      EXPECT_EQ(edit.GetSelection().Count(), 0) << "a change of kind clears the selection";
      for (UINT c : {CMD_CELL_STEP, CMD_ODD_ROWS, CMD_AIR_BRUSH, CMD_RANDOM_DIRECTION}) EXPECT_EQ(Enabled(c), s.placing) << c;
      EXPECT_EQ(Enabled(CMD_DELETE_MODE), s.deleting);
      EXPECT_EQ(Enabled(CMD_GROUND0), s.ground0);
      EXPECT_TRUE(Checked(s.button));
      // The check above shows that the new button is down, but not that the old one came up.
      // Counting over the whole group shows both.
      int checkedKinds = 0;
      for (UINT b : {CMD_KIND_ALL, CMD_KIND_DUMMY, CMD_KIND_TERRAIN, CMD_KIND_OBJECT, CMD_KIND_UNIT, CMD_KIND_AVIA,
                     CMD_KIND_RAILWAY, CMD_KIND_MENU, CMD_KIND_REGION})
        checkedKinds += Checked(b) ? 1 : 0;
      EXPECT_EQ(checkedKinds, 1) << "one kind button of the group is down";
      EXPECT_EQ(MenuText(kModeMenuPosition, true), s.text);
      EXPECT_EQ(PointerVid(), s.vid);
    }
    // In tactic mode the pointer previews nothing.
    edit.SetEditFlag(EDIT_TACTIC, true);
    // Object B is asked for, but the pointer must take the plain sprite type 1, and the menu shows
    // the mode in place of a type.
    edit.SetCurrentVid(edit.GetVid(VID_OBJECT_B), KIND_OBJECT);
    EXPECT_EQ(PointerVid(), int(VID_POINTER));
    EXPECT_EQ(MenuText(kModeMenuPosition, true), "Tactic mode");
    Finish();
  }
}

// Covers what CreateSprite returns: the class that fits the type, null when it refuses, or a
// sprite of another type when a region converts it. The caller owns the result, so the sprites
// made here are deleted by the test.
TEST_F(EditorObjectTest, FactoryMakesTheEditorsClassesAndRefusesWhatItMayNotMake) {
  MAP_EDIT& edit = Started();
  const VECTOR3 at(200.0f, 200.0f, 0.0f);
  // The lambdas capture nothing and so convert to plain function pointers, which lets the table
  // hold one class check per type.
  struct Case {
    int vid;
    const char* kind;
    bool (*isKind)(SPRITE*);
  } cases[] = {
      {VID_RAIL, "rail", [](SPRITE* s) { return dynamic_cast<RAIL*>(s) != nullptr; }},
      {VID_ROBOT, "civil robot", [](SPRITE* s) { return dynamic_cast<CIV_ROBOT*>(s) != nullptr; }},
      {VID_CREATURE, "creature", [](SPRITE* s) { return dynamic_cast<CREATURE*>(s) != nullptr; }},
      {VID_BALLOON, "balloon", [](SPRITE* s) { return dynamic_cast<BALLOON*>(s) != nullptr; }},
      {VID_UNIT, "unit from the map's factory", [](SPRITE* s) { return dynamic_cast<UNIT*>(s) != nullptr; }},
      {VID_REGION, "region from the map's factory", [](SPRITE* s) { return dynamic_cast<REGION*>(s) != nullptr; }},
  };
  for (const Case& c : cases) {
    SPRITE* s = edit.CreateSprite(edit.GetVid(c.vid), at, DIRECTION(0), nullptr);
    ASSERT_NE(s, nullptr) << c.kind;
    EXPECT_TRUE(c.isKind(s)) << c.kind;
    EXPECT_EQ(s->GetVid()->Number, c.vid);
    delete s;
  }
  EXPECT_EQ(edit.CreateSprite(nullptr, at, DIRECTION(0), nullptr), nullptr);
  EXPECT_EQ(edit.CreateSprite(&EmptyVid, at, DIRECTION(0), nullptr), nullptr);

  // The instance limit counts the live sprites of the type (the pointer
  // shows Object A: a type no sprite has).
  VID* limited = edit.GetVid(VID_MENU);
  // With a limit of 1 the first sprite is made and the second refused. Deleting the first frees
  // its place at once, so the next call succeeds.
  limited->InstanceLimit = 1;
  SPRITE* first = edit.CreateSprite(limited, at, DIRECTION(0), nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(edit.CreateSprite(limited, at, DIRECTION(0), nullptr), nullptr);
  delete first;
  SPRITE* again = edit.CreateSprite(limited, at, DIRECTION(0), nullptr);
  EXPECT_NE(again, nullptr);
  delete again;
  // Zero is a real limit and does not mean unlimited: no sprite of the type is alive at this
  // point, and still none may be made.
  limited->InstanceLimit = 0;
  EXPECT_EQ(edit.CreateSprite(limited, at, DIRECTION(0), nullptr), nullptr);
  limited->InstanceLimit = -1;

  // A region that converts Object A into Object B above a point.
  edit.GetVid(VID_REGION)->Layer = REGION::kRegionLayer;
  auto* region = dynamic_cast<REGION*>(edit.CreateSprite(edit.GetVid(VID_REGION), VECTOR3(0, 0, 100), DIRECTION(0), nullptr));
  ASSERT_NE(region, nullptr);
  region->regionFlags |= REGION::kAllMap;
  // The two arrays are paired by index: a sprite of the type in sourceVids[0] becomes one of the
  // type in convertVids[0].
  region->sourceVids[0] = edit.GetVid(VID_OBJECT_A);
  region->convertVids[0] = edit.GetVid(VID_OBJECT_B);
  edit.GetVid(VID_OBJECT_A)->Flags |= VF_REGION_CONVERSION;
  SPRITE* converted = edit.CreateSprite(edit.GetVid(VID_OBJECT_A), at, DIRECTION(0), nullptr);
  ASSERT_NE(converted, nullptr);
  // Type 2 was asked for and type 3 came back, so a caller must read the type from the sprite and
  // not assume the one it passed.
  EXPECT_EQ(converted->GetVid()->Number, int(VID_OBJECT_B));
  delete converted;
  delete region;
}

// Pushes the same eight lines onto four stacks, shifts the sprite's stacks once and compares every
// line with the result expected for its code.
TEST_F(EditorObjectTest, StackShiftMovesTheCoordinatesOfPointCodesOnly) {
  MAP_EDIT& edit = Started();
  SPRITE* s = edit.CreateSprite(edit.GetVid(VID_UNIT), VECTOR3(100, 100, 0), DIRECTION(0), nullptr);
  ASSERT_NE(s, nullptr);
  // Every line starts as 10, 20, 30 and the shift rounds to 1, -2, 3. The first four codes move in
  // all three coordinates, to 11, 18, 33. The next two keep their third number, giving 11, 18, 30.
  // The last two hold no point and must stay 10, 20, 30.
  struct Line {
    int code;
    ACT after;
  } lines[] = {
      {ACT_MOVE, ACT(ACT_MOVE, 11, 18, 33)},
      {ACT_MOVE_ACCURATELY, ACT(ACT_MOVE_ACCURATELY, 11, 18, 33)},
      {ACT_STAND_FIRM, ACT(ACT_STAND_FIRM, 11, 18, 33)},
      {ACT_CHANGE_COOR, ACT(ACT_CHANGE_COOR, 11, 18, 33)},
      {ACT_COOR_ATTACK, ACT(ACT_COOR_ATTACK, 11, 18, 30)},
      {ACT_FLAGMAN_TRIGGER, ACT(ACT_FLAGMAN_TRIGGER, 11, 18, 30)},
      {ACT_ATTACK, ACT(ACT_ATTACK, 10, 20, 30)},
      {ACT_RANDOM, ACT(ACT_RANDOM, 10, 20, 30)},
  };
  // Fills the four stacks alike, so that a shift which missed one of them would show.
  for (int stack = 0; stack < 4; ++stack)
    for (const Line& l : lines) s->PushActBottom(stack, l.code, 10, 20, 30);
  // Rounded to whole numbers: 1.4 -> 1, -2.4 -> -2, 2.6 -> 3.
  edit.ShiftStackCoordinates(s, VECTOR3(1.4f, -2.4f, 2.6f));
  for (int stack = 0; stack < 4; ++stack) {
    // The shift may neither add nor drop lines, and the indexing below relies on the count.
    ASSERT_EQ(s->GetStack(stack).Count(), int(std::size(lines)));
    // With eight lines ACT_MOVE, pushed first, is read at index 7 and ACT_RANDOM, pushed last, at
    // index 0.
    for (int j = 0; j < int(std::size(lines)); ++j) {
      // The line pushed last stands first.
      const ACT* a = s->GetActAt(stack, int(std::size(lines)) - 1 - j);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(*a, lines[j].after) << "stack " << stack << " code " << lines[j].code;
    }
  }
  delete s;
}

// The weapon file is written before the start, because the names are already expected on the
// started editor. Its lines try the edge cases: a comment line, a comment after a value, blanks
// around key and value, an empty value, a key that is no item key and a key in lower case.
TEST_F(EditorObjectTest, ItemNamesComeFromTheWeaponFile) {
  dir_.Write("weapon.cfg",
             "; items\r\nWeapon=Gun ; the first\r\nAmmo=Shells\r\n  Armor=Plate\t\r\nImplant=\r\nEquip=Kit\r\n"
             "Objects=Crate\r\nName=Other\r\nweapon=lower\r\n");
  MAP_EDIT& edit = Started();
  std::vector<std::string> names;
  for (int i = 0; i < edit.GetItemNames().Count(); ++i) names.push_back(edit.GetItemNames()[i].c_str());
  // Nine lines give five names, in the order of the file. The comment line, the empty Implant,
  // Name and the lower-case weapon add nothing, not even an empty entry, so a name's index is not
  // its line number.
  EXPECT_EQ(names, (std::vector<std::string>{"Gun", "Shells", "Plate", "Kit", "Crate"}));
}

// An override replaces how a type is drawn and leaves its identity alone. The other file has two
// frames of 24x16 where the tree's picture has one of 8x8, so the frame count tells which file was
// used.
TEST_F(EditorObjectTest, DrawingOverrideTakesTheOtherFilesHeadAndFrames) {
  SURFACE_VID_SOURCE other;
  other.frames.push_back(surfacetest::Picture(24, 16));
  other.frames.push_back(surfacetest::Picture(24, 16));
  std::string error;
  ASSERT_TRUE(WriteSurfaceVid((dir_.path() + "/vid/other.vid").c_str(), other, error)) << error;
  // Overrides are numbered pairs in the settings store, a type and a file under the same digit,
  // and are stored before the start that applies them. Of the three pairs here one is good, one
  // names a file that is not there and one a type that is not there; the bad ones must not stop
  // the start.
  Store().SetInt("convertDrawingVid0", VID_OBJECT_B);
  Store().SetString("nameDrawingVid0", "vid\\other.vid");
  Store().SetInt("convertDrawingVid1", VID_UNIT);
  Store().SetString("nameDrawingVid1", "vid\\missing.vid");
  Store().SetInt("convertDrawingVid2", 3000);  // no such type
  Store().SetString("nameDrawingVid2", "vid\\other.vid");
  MAP_EDIT& edit = Started();
  VID* b = edit.GetVid(VID_OBJECT_B);
  EXPECT_EQ(b->noCadr, 2) << "the other file's frame count";
  // The size is held both as floats and as FrameWidth and FrameHeight, and the two must still
  // agree after the override.
  EXPECT_EQ(b->FrameSize.x, float(b->FrameWidth));
  EXPECT_EQ(b->FrameSize.y, float(b->FrameHeight));
  EXPECT_STREQ(b->Name.c_str(), "Object:B") << "the type keeps its number and name";
  EXPECT_EQ(b->Number, int(VID_OBJECT_B));
  // Object A has no override and Unit's file is missing, so both keep the single frame of the
  // tree's picture.
  EXPECT_EQ(edit.GetVid(VID_OBJECT_A)->noCadr, 1);
  EXPECT_EQ(edit.GetVid(VID_UNIT)->noCadr, 1);
  Finish();
  EXPECT_NE(FixedLog().find("LOAD::Can't open file vid\\missing.vid"), std::string::npos) << FixedLog();
}

// The editor keeps plain pointers to sprites in its selection and as the held region. Both must
// drop a sprite when it is deleted, or they would point at freed memory.
TEST_F(EditorObjectTest, DeletedSpritesLeaveTheSelectionAndTheHeldRegion) {
  MAP_EDIT& edit = Started();
  SPRITE* kept = edit.CreateSprite(edit.GetVid(VID_UNIT), VECTOR3(100, 100, 0), DIRECTION(0), nullptr);
  SPRITE* gone = edit.CreateSprite(edit.GetVid(VID_UNIT), VECTOR3(150, 100, 0), DIRECTION(0), nullptr);
  auto* region = dynamic_cast<REGION*>(edit.CreateSprite(edit.GetVid(VID_REGION), VECTOR3(0, 0, 0), DIRECTION(0), nullptr));
  ASSERT_TRUE(kept && gone && region);
  edit.GetSelection().AddUnique(kept);
  edit.GetSelection().AddUnique(gone);
  edit.SetHeldRegion(region);
  // Nothing but the delete happens here: the selection is not told by the test, so the editor has
  // to learn of it from the deletion itself.
  delete gone;
  ASSERT_EQ(edit.GetSelection().Count(), 1);
  EXPECT_EQ(edit.GetSelection()[0], kept);
  delete region;
  EXPECT_EQ(edit.GetHeldRegion(), nullptr);

  // A release empties both and clears the undo history through its hook.
  static int cleared = 0;
  // Its destructor puts the real hooks back at the end of the scope, also when a fatal assertion
  // leaves the test early.
  SavedUndoHooks keep;
  // The counter is static so that the lambda can reach it without a capture. It takes the place of
  // the real Clear for the rest of the test.
  EditUndoHooks.Clear = [](MAP_EDIT&) { ++cleared; };
  edit.SetHeldRegion(
      dynamic_cast<REGION*>(edit.CreateSprite(edit.GetVid(VID_REGION), VECTOR3(0, 0, 0), DIRECTION(0), nullptr)));
  ASSERT_NE(edit.GetHeldRegion(), nullptr);
  // A kind's last type that the map brought goes with the map's types.
  edit.SetCustomVid(KIND_UNIT, edit.GetVid(VID_UNIT));
  edit.SetCustomVid(KIND_RAILWAY, edit.GetVid(VID_RAIL));
  // Only the rail type is marked as brought by the map. After DeleteAll, Railway must have
  // forgotten its last type while Unit, whose type is not marked, still has it.
  edit.GetVid(VID_RAIL)->SetStoredInMap();
  edit.DeleteAll();
  EXPECT_EQ(edit.GetCustomVid(KIND_UNIT), edit.GetVid(VID_UNIT));
  EXPECT_EQ(edit.GetCustomVid(KIND_RAILWAY), nullptr);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(edit.GetSelection().Count(), 0);
  EXPECT_EQ(edit.GetHeldRegion(), nullptr);
  Finish();
  const std::string log = FixedLog();
  // Compares positions in the log: the undo history has to be released before the selection.
  EXPECT_LT(log.find("Undo   release"), log.find("Select release")) << log;
}

}  // namespace
}  // namespace editortest

namespace editortest {
namespace {

// Saves a map with a gamma of its own, loads it with gamma switched off, then starts a second
// editor directly on that file.
TEST_F(EditorObjectTest, LoadClearsTheUndoHistoryShowsTheNameAndKeepsGammaAside) {
  // The file is empty; it is written so that the maps folder exists when Save needs it.
  dir_.Write("maps/keep", "");
  MAP_EDIT& edit = Started();
  ASSERT_TRUE(edit.TestEditFlag(EDIT_NEW_MAP)) << "the logo map counts as new";
  // The map's own gamma, saved with it.
  GlobalGraph->SetGamma(GAMMA(10, 20, 30));
  edit.Save("maps\\edited.map");
  // Clears the screen's gamma after saving, so that the 10, 20, 30 expected below can only come
  // from the file.
  GlobalGraph->SetGamma(GAMMA());
  static int cleared = 0;
  SavedUndoHooks keep;
  EditUndoHooks.Clear = [](MAP_EDIT&) { ++cleared; };
  // Switched on before Load, so that the loaded gamma goes into the stored one and the screen
  // stays at zero. In the other order this would test the switch and not the load.
  edit.SetEditFlag(EDIT_GAMMA_OFF, true);
  edit.Load("maps\\edited.map");
  // A lower bound only: how many times one load clears the history is left open.
  EXPECT_GE(cleared, 1);
  EXPECT_STREQ(edit.GetFileName().c_str(), "maps\\edited.map");
  EXPECT_EQ(MenuText(CMD_MAP_NAME, false), "maps\\edited.map");
  EXPECT_EQ(edit.GetStoredGamma(), GAMMA(10, 20, 30));
  EXPECT_TRUE(GlobalGraph->GetGamma().IsZero());
  // The bounds reach one margin beyond the map: the smallest x is the negative margin, the largest
  // y the map's height plus the margin.
  EXPECT_EQ(edit.GetBoundsMinX(), -kEditorViewMargin);
  EXPECT_EQ(edit.GetBoundsMaxY(), edit.GetSize().y + kEditorViewMargin);
  // The editor is kept only until Finish, so the reference edit must not be used from here on.
  Finish();

  // A start map of its own is no new map.
  MAP_EDIT& named = Started("maps\\edited.map");
  EXPECT_FALSE(named.TestEditFlag(EDIT_NEW_MAP));
  EXPECT_STREQ(named.GetFileName().c_str(), "maps\\edited.map");
}

}  // namespace
}  // namespace editortest
