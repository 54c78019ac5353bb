// Sprite conversion and the region properties, answered by scripts.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/dialogs/dialog_table.h"
#include "engine/foundation/dlg_item.h"
#include "engine/render/vid.h"
#include "engine/units/region.h"
#include "engine/world/sprite.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "tests/editor/dialogs/dialog_fixture.h"

namespace editortest {
namespace {

using plat::headless::Click;
using plat::headless::TypeText;

// Fills in two modal dialogs by script and checks what they do to the map. Scripts are queued
// before the dialog opens and run while it is open, so a check inside a script sees live state and
// a check after Open sees the final outcome. The conversion tests place sprites, run the dialog
// and then count or inspect the sprites by type, and they also cover the values it remembers
// between openings. The region tests first make a region the held one, which is the one the dialog
// edits, and compare its fields after OK and Cancel.
constexpr int kSource = 1057, kDestination = 1058, kKeep = 2001;
constexpr int kShiftX = 1007, kShiftY = 1010, kShiftZ = 1013, kBeginDirection = 1008;

// Picks the row of a type in a combo box of types.
void ChooseVid(HWND dialog, int id, int vid) {
  // Rows are found by the type number in their item data, since a row's position need not equal
  // that number. A negative row means the type is not listed.
  const int row = DLG_COMBO(dialog, id).FindData(vid);
  EXPECT_GE(row, 0) << vid;
  EXPECT_TRUE(plat::headless::SelectComboItem(dialog, id, row));
}

// Adds one helper that runs a whole conversion. It sets the two types, the keep switch and the Z
// shift, and leaves the other fields as the dialog shows them.
class ConvertTest : public DialogTest {
 protected:
  // Fills the dialog and presses OK.
  void Convert(int from, int to, bool keep, const char* shiftZ) {
    // Captured by value: the script is stored first and runs only inside the Open call below.
    Answer([=](HWND dialog) {
      ChooseVid(dialog, kSource, from);
      ChooseVid(dialog, kDestination, to);
      // A click toggles the box and the dialog opens with the remembered setting, so the state is
      // read first. With the initial setting, which is on, asking to keep needs no click.
      if (DLG_CHECK(dialog, kKeep).IsChecked() != keep) {
        EXPECT_TRUE(Click(dialog, kKeep));
      }
      EXPECT_TRUE(TypeText(dialog, kShiftZ, shiftZ));
      EXPECT_TRUE(Click(dialog, IDOK));
    });
    EXPECT_EQ(Open("CONVERTSPRITE"), 1);
  }
};

// With the same type on both sides, the new sprites are themselves of the source type. Two sources
// must give four sprites, so the conversion must not go on to convert what it has just made.
TEST_F(ConvertTest, KeepingWithSourceAsDestinationDoublesEverySpriteOnce) {
  Started();
  Place(VID_OBJECT_A, VECTOR3(10.0f, 20.0f, 0.0f), 64);
  Place(VID_OBJECT_A, VECTOR3(50.0f, 60.0f, 0.0f), 128);
  Place(VID_OBJECT_B, VECTOR3(90.0f, 90.0f, 0.0f));
  Convert(VID_OBJECT_A, VID_OBJECT_A, true, "0");
  const std::vector<SPRITE*> all = SpritesOf(VID_OBJECT_A);
  ASSERT_EQ(all.size(), 4u);
  // Each old place must now hold exactly two sprites. A total of four alone would also fit three
  // at one place and one at the other.
  for (float x : {10.0f, 50.0f})
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [x](SPRITE* s) { return s->GetCoor().x == x; }), 2);
  EXPECT_EQ(SpritesOf(VID_OBJECT_B).size(), 1u);
}

TEST_F(ConvertTest, AShiftLiftsEachNewSpriteAndTheOldOnesGo) {
  Started();
  Place(VID_OBJECT_A, VECTOR3(10.0f, 20.0f, 0.0f), 64);
  Place(VID_OBJECT_A, VECTOR3(50.0f, 60.0f, 7.0f), 128);
  Convert(VID_OBJECT_A, VID_OBJECT_B, false, "50");
  EXPECT_TRUE(SpritesOf(VID_OBJECT_A).empty());
  std::vector<SPRITE*> made = SpritesOf(VID_OBJECT_B);
  ASSERT_EQ(made.size(), 2u);
  // Sorted by x so that the checks do not depend on the order in which the sprites were made: x 10
  // comes first, then x 50.
  std::sort(made.begin(), made.end(), [](SPRITE* a, SPRITE* b) { return a->GetCoor().x < b->GetCoor().x; });
  EXPECT_EQ(made[0]->GetCoor().z, 50.0f);
  EXPECT_EQ(made[0]->GetDirection().GetValue(), 64);
  // The shift is added to each sprite's own height: 7 + 50 = 57, while the sprite at height 0 ends
  // at 50.
  EXPECT_EQ(made[1]->GetCoor().z, 57.0f);
  EXPECT_EQ(made[1]->GetCoor().y, 60.0f);
  EXPECT_EQ(made[1]->GetDirection().GetValue(), 128);
}

TEST_F(ConvertTest, AFullDestinationKeepsEverySourceSpriteAndTheRefusalIsLogged) {
  MAP_EDIT& edit = Started();
  Place(VID_OBJECT_A, VECTOR3(10.0f, 20.0f, 0.0f));
  Place(VID_OBJECT_A, VECTOR3(50.0f, 60.0f, 0.0f));
  Place(VID_OBJECT_A, VECTOR3(70.0f, 60.0f, 0.0f));
  Place(VID_OBJECT_B, VECTOR3(90.0f, 90.0f, 0.0f));
  // One sprite of the destination type is already placed, so a limit of 2 leaves room for one
  // more. Of the three sources one is converted and two stay.
  edit.GetVid(VID_OBJECT_B)->InstanceLimit = 2;
  Convert(VID_OBJECT_A, VID_OBJECT_B, false, "0");
  EXPECT_EQ(SpritesOf(VID_OBJECT_B).size(), 2u);
  EXPECT_EQ(SpritesOf(VID_OBJECT_A).size(), 2u) << "the sprites without a successor stay";
  Finish();
  // The log counts the sprites left over, 2 of 3, and names the source type by its number, which
  // is 2 for VID_OBJECT_A.
  EXPECT_NE(FixedLog().find("CONVERTSPRITE: 2 of 3 sprites of vid[2] not converted"), std::string::npos) << FixedLog();
}

TEST_F(ConvertTest, TheValuesAreRememberedOnOkAndCancelKeepsThemAndTheMap) {
  Started();
  // Bound by reference, so the checks after each opening read the current values and not a copy
  // taken here.
  const CONVERT_SPRITE_STATE& state = GetConvertSpriteState();
  EXPECT_EQ(state.sourceVid, 5);
  EXPECT_EQ(state.destinationVid, 5);
  EXPECT_TRUE(state.keepSource);
  Place(VID_OBJECT_A, VECTOR3(10.0f, 20.0f, 0.0f));
  Answer([](HWND dialog) {
    EXPECT_EQ(int(DLG_COMBO(dialog, kSource).GetCurData()), VID_UNIT);
    EXPECT_TRUE(DLG_CHECK(dialog, kKeep).IsChecked());
    // No terrain sprite is placed by this test, so this OK can be used to look at the remembered
    // values while the one placed sprite stays as it is.
    ChooseVid(dialog, kSource, VID_TERRAIN);
    ChooseVid(dialog, kDestination, VID_OBJECT_C);
    EXPECT_TRUE(Click(dialog, kKeep));
    EXPECT_TRUE(TypeText(dialog, kShiftX, "-3"));
    EXPECT_TRUE(TypeText(dialog, kShiftY, "4"));
    EXPECT_TRUE(TypeText(dialog, kBeginDirection, "32"));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  EXPECT_EQ(Open("CONVERTSPRITE"), 1);
  EXPECT_EQ(state.sourceVid, VID_TERRAIN);
  EXPECT_EQ(state.destinationVid, VID_OBJECT_C);
  EXPECT_FALSE(state.keepSource);
  EXPECT_EQ(state.shift[0], -3);
  EXPECT_EQ(state.shift[1], 4);
  EXPECT_EQ(state.directions[0], 32);
  // Shown again; Cancel changes neither the values nor the map.
  Answer([](HWND dialog) {
    EXPECT_EQ(int(DLG_COMBO(dialog, kSource).GetCurData()), VID_TERRAIN);
    EXPECT_EQ(int(DLG_COMBO(dialog, kDestination).GetCurData()), VID_OBJECT_C);
    EXPECT_FALSE(DLG_CHECK(dialog, kKeep).IsChecked());
    EXPECT_EQ(ControlText(dialog, kShiftX), "-3");
    EXPECT_EQ(ControlText(dialog, kBeginDirection), "32");
    // Had Cancel converted anything, the placed sprite would have become a VID_OBJECT_C, the
    // destination still shown. The two counts at the end would reveal it.
    ChooseVid(dialog, kSource, VID_OBJECT_A);
    EXPECT_TRUE(TypeText(dialog, kShiftX, "99"));
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  EXPECT_EQ(Open("CONVERTSPRITE"), 0);
  EXPECT_EQ(state.sourceVid, VID_TERRAIN);
  EXPECT_EQ(state.shift[0], -3);
  EXPECT_EQ(SpritesOf(VID_OBJECT_A).size(), 1u);
  EXPECT_TRUE(SpritesOf(VID_OBJECT_C).empty());
}

TEST_F(ConvertTest, TheConvertCommandOpensTheDialogInBothEditions) {
  for (Edition edition : {Edition::First, Edition::Later}) {
    SCOPED_TRACE(edition == Edition::First ? "first" : "later");
    Started(edition);
    Answer([](HWND dialog) { EXPECT_TRUE(Click(dialog, IDCANCEL)); });
    EXPECT_TRUE(OpenByCommand(CMD_CONVERT_SPRITE));
    // Ends this edition's run before the loop starts the editor again with the other one.
    Finish();
  }
}

// ---- Region properties ----

constexpr int kInvert = 1051, kAllMap = 2001, kTwist = 2002, kSlowBorn = 1055, kWave = 2003;
constexpr int kTexture = 1057, kEnvironment = 1058, kFogTop = 1012, kFogBottom = 1013, kFogRed = 1014;
// Control numbers are local to a dialog, so they repeat: 1007 is the X shift in the conversion
// dialog and the X coordinate here, and 2001 is the keep switch there and the all-map switch here.
constexpr int kCoorX = 1007, kCoorY = 1009, kCoorZ = 1011, kSizeX = 1008, kSizeY = 1010;
constexpr int kFirstSource = 1076, kFirstConversion = 1077, kSecondSource = 1078, kSecondConversion = 1079;

class RegionTest : public DialogTest {
 protected:
  // Places a region at 200, 200, 100 with size 100 by 80 and makes it the held one. The tests rely
  // on these numbers when they read the fields.
  REGION* Held() {
    REGION* region = PlaceRegion(VECTOR3(200.0f, 200.0f, 100.0f), 100.0f, 80.0f);
    EXPECT_TRUE(region);
    Edit().SetHeldRegion(region);
    return region;
  }
  bool PlaceAndSizeEnabled(HWND dialog) {
    // The two values agree only when the five edits are all on or all off. With one edit on and
    // four off, any is true and all is false, and the check fails.
    bool any = false, all = true;
    for (int id : {kCoorX, kCoorY, kCoorZ, kSizeX, kSizeY}) {
      const bool on = plat::IsWindowEnabled(plat::GetDlgItem(dialog, id));
      any = any || on;
      all = all && on;
    }
    EXPECT_EQ(any, all) << "the five edits go together";
    return all;
  }
};

TEST_F(RegionTest, SwitchesActAtOnceCancelGivesTheWordBackAndOkKeepsIt) {
  struct Case {
    const char* name;
    int control;
    uint32_t bit;
    int clicks;
    int button;
    uint32_t after;  // the bit afterwards
  } cases[] = {
      {"Wave twice, Cancel", kWave, REGION::kWave, 2, IDCANCEL, 0},
      {"Wave once, OK", kWave, REGION::kWave, 1, IDOK, REGION::kWave},
      {"Wave once, Cancel", kWave, REGION::kWave, 1, IDCANCEL, 0},
      {"Invert once, OK", kInvert, REGION::kInvert, 1, IDOK, REGION::kInvert},
      {"Twist wind once, OK", kTwist, REGION::kTwistWind, 1, IDOK, REGION::kTwistWind},
      {"Slow born once, OK", kSlowBorn, REGION::kSlowBorn, 1, IDOK, REGION::kSlowBorn},
  };
  Started();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    REGION* region = Held();
    // Both outcomes must carry this bit through: OK may not rebuild the word from the visible
    // switches alone, and Cancel must give back the whole word.
    region->regionFlags = 0x100;  // a bit of the word the dialog does not show
    uint32_t live = 0;
    Answer([&](HWND dialog) {
      for (int i = 0; i < c.clicks; ++i) ASSERT_TRUE(Click(dialog, c.control));
      live = region->regionFlags;
      EXPECT_TRUE(Click(dialog, c.button));
    });
    EXPECT_EQ(Open("REGION_PROPERTY"), c.button == IDOK ? 1 : 0);
    // An odd number of clicks leaves the bit set and an even number clears it again. One click on
    // Wave gives 0x100 with kWave added, two give plain 0x100.
    EXPECT_EQ(live, 0x100 | (c.clicks % 2 ? c.bit : 0u)) << "the switch acts at once";
    EXPECT_EQ(region->regionFlags, 0x100 | c.after);
  }
}

TEST_F(RegionTest, AllMapDisablesPlaceAndSizeAtOpeningAndAfterEachClick) {
  Started();
  REGION* region = Held();
  std::vector<bool> enabled;
  Answer([&](HWND dialog) {
    enabled.push_back(PlaceAndSizeEnabled(dialog));
    ASSERT_TRUE(Click(dialog, kAllMap));
    EXPECT_TRUE(region->regionFlags & REGION::kAllMap);
    enabled.push_back(PlaceAndSizeEnabled(dialog));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  EXPECT_EQ(Open("REGION_PROPERTY"), 1);
  Answer([&](HWND dialog) {
    enabled.push_back(PlaceAndSizeEnabled(dialog));
    ASSERT_TRUE(Click(dialog, kAllMap));
    enabled.push_back(PlaceAndSizeEnabled(dialog));
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  EXPECT_EQ(Open("REGION_PROPERTY"), 0);
  // The readings in order: first opening, after its click, second opening, after its click. The
  // third is false because OK kept the switch, and the fourth shows that a click frees the edits
  // again.
  EXPECT_EQ(enabled, (std::vector<bool>{true, false, false, true}));
  EXPECT_TRUE(region->regionFlags & REGION::kAllMap) << "Cancel gives back the word of the second opening";
}

TEST_F(RegionTest, OkAppliesTypeFogPlaceSizeAndPairsAndAZeroSourceLeavesItsSlotEmpty) {
  MAP_EDIT& edit = Started();
  REGION* region = Held();
  Answer([&](HWND dialog) {
    EXPECT_EQ(ControlText(dialog, kCoorX), "200");
    EXPECT_EQ(ControlText(dialog, kSizeX), "100");
    EXPECT_EQ(ControlText(dialog, kFirstSource), "0");
    ChooseVid(dialog, kTexture, VID_REGION_B);
    ChooseVid(dialog, kEnvironment, VID_REGION);
    EXPECT_TRUE(TypeText(dialog, kFogTop, "60"));
    EXPECT_TRUE(TypeText(dialog, kFogBottom, "-20"));
    EXPECT_TRUE(TypeText(dialog, kFogRed, "200"));
    EXPECT_TRUE(TypeText(dialog, kCoorX, "300"));
    EXPECT_TRUE(TypeText(dialog, kCoorZ, "120"));
    EXPECT_TRUE(TypeText(dialog, kSizeY, "90"));
    // A source of 0 means no type, so the first slot stays null even though its conversion, 37, is
    // still stored. The second pair uses real numbers on both sides.
    EXPECT_TRUE(TypeText(dialog, kFirstSource, "0"));
    EXPECT_TRUE(TypeText(dialog, kFirstConversion, "37"));
    EXPECT_TRUE(TypeText(dialog, kSecondSource, "2"));
    EXPECT_TRUE(TypeText(dialog, kSecondConversion, "3"));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  EXPECT_EQ(Open("REGION_PROPERTY"), 1);
  EXPECT_EQ(region->GetVid()->Number, VID_REGION_B);
  EXPECT_EQ(region->environmentVid, edit.GetVid(VID_REGION));
  EXPECT_EQ(region->GetFogTop(), 60);
  EXPECT_EQ(region->GetFogBottom(), -20);
  EXPECT_EQ(region->GetFogColour().GetR(), 200);
  // The opacity is not typed by the script, yet it must come out as full.
  EXPECT_EQ(region->GetFogColour().GetA(), 255);
  EXPECT_EQ(region->GetCoor().x, 300.0f);
  EXPECT_EQ(region->GetCoor().z, 120.0f);
  EXPECT_EQ(region->GetOwnSize().y, 90.0f);
  EXPECT_EQ(region->sourceVids[0], nullptr);
  EXPECT_EQ(region->convertVids[0], edit.GetVid(37));
  EXPECT_EQ(region->sourceVids[1], edit.GetVid(VID_OBJECT_A));
  EXPECT_EQ(region->convertVids[1], edit.GetVid(VID_OBJECT_B));
}

TEST_F(RegionTest, ANewSourceConvertsASpritePlacedAfterOk) {
  MAP_EDIT& edit = Started();
  REGION* region = Held();
  // The type must start without this flag, so that the conversion seen below can only come from
  // the pair entered in the dialog.
  ASSERT_FALSE(edit.GetVid(VID_OBJECT_C)->Flags & VF_REGION_CONVERSION);
  Answer([&](HWND dialog) {
    EXPECT_TRUE(TypeText(dialog, kFirstSource, "37"));
    EXPECT_TRUE(TypeText(dialog, kFirstConversion, "3"));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  EXPECT_EQ(Open("REGION_PROPERTY"), 1);
  // Ten units from the region's own x and y, so it counts as inside and comes back as type 3. The
  // second sprite, far away at 900, 900, must keep its type.
  SPRITE* placed = Place(VID_OBJECT_C, VECTOR3(210.0f, 190.0f, 0.0f));
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->GetVid()->Number, VID_OBJECT_B);
  SPRITE* outside = Place(VID_OBJECT_C, VECTOR3(900.0f, 900.0f, 0.0f));
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->GetVid()->Number, VID_OBJECT_C);
  (void)region;
}

TEST_F(RegionTest, WithoutAHeldRegionTheDialogClosesAtOnceWith0) {
  Started();
  Edit().SetHeldRegion(nullptr);
  EXPECT_EQ(Open("REGION_PROPERTY"), 0);
  // No script was queued, so the dialog had to end without an answer, and none may be left waiting
  // for a later opening.
  EXPECT_EQ(plat::headless::PendingDialogScripts(), 0u);
}

}  // namespace
}  // namespace editortest
