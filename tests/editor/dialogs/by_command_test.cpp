// The dialogs that other parts of the editor open: find-by-name (41137),
// the map properties (45087) and the region properties by Enter (40073) in
// tactic mode, each opened by its command as the menu sends it.
#include <gtest/gtest.h>

#include "editor/dialogs/dialog_table.h"
#include "engine/foundation/dlg_item.h"
#include "engine/render/graph.h"
#include "engine/render/vid.h"
#include "engine/units/region.h"
#include "engine/world/sprite.h"
#include "platform/win/dialog.h"
#include "tests/editor/dialogs/dialog_fixture.h"

namespace editortest {
namespace {

using plat::headless::Click;
using plat::headless::PressKey;
using plat::headless::SetTrackbarPos;
using plat::headless::TypeText;

class ByCommandTest : public DialogTest, public ::testing::WithParamInterface<Edition> {};

TEST_P(ByCommandTest, FindByNameAsksForTheNameAndSelectsTheSpriteThatHasIt) {
  MAP_EDIT& edit = Started(GetParam());
  // The sprite that must not be found is placed first, so a search that merely took the first
  // sprite would fail.
  SPRITE* other = Place(VID_UNIT, VECTOR3(100.0f, 100.0f, 0.0f));
  SPRITE* guard = Place(VID_UNIT, VECTOR3(300.0f, 200.0f, 0.0f));
  ASSERT_TRUE(other && guard);
  other->SetName("h3 post");
  guard->SetName("m12 guard");
  Answer([](HWND dialog) {
    // Only the start of "m12 guard" is typed, so a part of the name has to be enough for a match.
    EXPECT_TRUE(TypeText(dialog, 1011, "m12"));
    PressKey(VK_RETURN);
  });
  ASSERT_TRUE(OpenByCommand(CMD_FIND_BY_NAME));
  ASSERT_EQ(edit.GetSelection().Count(), 1);
  EXPECT_EQ(edit.GetSelection()[0], guard);
  EXPECT_STREQ(edit.GetFindSpriteText().c_str(), "m12");
  // Escape keeps the name, shown again, and finds nothing new.
  std::string shown;
  // The text is copied out while the dialog is open and compared after the command returns; the
  // capture by reference needs the string declared outside the lambda.
  Answer([&](HWND dialog) {
    shown = ControlText(dialog, 1011);
    PressKey(VK_ESCAPE);
  });
  ASSERT_TRUE(OpenByCommand(CMD_FIND_BY_NAME));
  EXPECT_EQ(shown, "m12");
  EXPECT_STREQ(edit.GetFindSpriteText().c_str(), "m12");
}

TEST_P(ByCommandTest, MapPropertyOkKeepsTheGammaAndCancelRestoresIt) {
  MAP_EDIT& edit = Started(GetParam());
  // Known starting values, so that both a restored and a changed setting can be told from what was
  // there before.
  GlobalGraph->SetGamma(GAMMA(0, 0, 0));
  edit.SetSize(VECTOR2(640.0f, 480.0f));
  // The same entries are made in both rounds and only the closing button differs, so any
  // difference in the result comes from Cancel or OK.
  Answer([](HWND dialog) {
    EXPECT_TRUE(SetTrackbarPos(dialog, 1033, -100));
    EXPECT_TRUE(TypeText(dialog, 1009, "500"));
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  ASSERT_TRUE(OpenByCommand(CMD_MAP_PROPERTY));
  EXPECT_TRUE(GlobalGraph->GetGamma().IsZero());
  EXPECT_EQ(edit.GetSize().y, 480.0f);
  Answer([](HWND dialog) {
    EXPECT_TRUE(SetTrackbarPos(dialog, 1033, -100));
    EXPECT_TRUE(TypeText(dialog, 1009, "500"));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  ASSERT_TRUE(OpenByCommand(CMD_MAP_PROPERTY));
  // The trackbar position is the gamma with its sign turned: -100 on the bar gives 100.
  EXPECT_EQ(GlobalGraph->GetGamma().GetR(), 100);
  EXPECT_EQ(edit.GetSize().y, 500.0f);
}

TEST_P(ByCommandTest, EnterOnASelectedRegionInTacticModeOpensTheRegionsDialog) {
  MAP_EDIT& edit = Started(GetParam());
  auto* region = PlaceRegion(VECTOR3(200.0f, 200.0f, 100.0f), 100.0f, 80.0f);
  ASSERT_TRUE(region);
  edit.SetHeldRegion(region);
  edit.SetCurrentVid(edit.GetVid(VID_REGION), KIND_REGION);
  // The region type and kind are chosen before the switch to tactic mode; the asserts after it
  // make sure that both mode and kind hold before the properties command is sent.
  Command(CMD_TACTIC_MODE);
  ASSERT_TRUE(edit.IsTacticMode());
  ASSERT_EQ(edit.GetKind(), KIND_REGION);
  // The region has to be the only selected sprite, whatever placing it or switching the mode left
  // selected.
  edit.GetSelection().Clear();
  edit.GetSelection().Add(region);
  std::string width;
  Answer([&](HWND dialog) {
    width = ControlText(dialog, 1008);
    EXPECT_TRUE(Click(dialog, 2003));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  ASSERT_TRUE(OpenByCommand(CMD_PROPERTIES));
  // The width of 100.0f is shown without a decimal part.
  EXPECT_EQ(width, "100");
  // Read from the region itself after OK, so it proves the tick reached the sprite and not just
  // the control.
  EXPECT_TRUE(region->regionFlags & REGION::kWave);
}

// The lambda's text becomes the end of each test's name, so it must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(BothEditions, ByCommandTest, ::testing::Values(Edition::First, Edition::Later),
                         [](const auto& info) { return info.param == Edition::First ? "First" : "Later"; });

}  // namespace
}  // namespace editortest
