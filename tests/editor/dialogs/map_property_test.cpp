// The map property dialog: the live gamma and its packed edits, OK's size,
// bounds, wind and switches, Cancel's gamma, the redraw when the dialog
// moves; the later edition's master slider, sun and "Delete empty top".
#include <gtest/gtest.h>

#include "editor/dialogs/dialog_table.h"
#include "engine/foundation/dlg_item.h"
#include "engine/render/graph.h"
#include "engine/render/vid.h"
#include "engine/world/sprite.h"
#include "platform/gfx/test_controls.h"
#include "platform/win/dialog.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"
#include "tests/editor/dialogs/dialog_fixture.h"

namespace editortest {
namespace {

using plat::headless::Click;
using plat::headless::SetTrackbarPos;
using plat::headless::TypeText;

// Slider ids per gamma channel. A slider stands at the negated channel value, so gamma 10 reads
// -10 and the top end, -255, gives 255.
constexpr int kRed = 1033, kGreen = 1032, kBlue = 1031, kMaster = 1048;
constexpr int kRedZero = 1079;
constexpr int kHex = 1007, kPacked = 1017;
constexpr int kWidth = 1008, kHeight = 1009, kWindDirection = 1010, kWindSpeed = 1011;
constexpr int kShadow = 1050, kRain = 1045, kSnow = 1049;
constexpr int kSunRed = 1034, kAzimuth = 1117, kElevation = 1118, kSunLight = 1119, kDeleteTop = 1120;

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

class MapPropertyTest : public DialogTest {
 protected:
  // Gives every test the same start: 640 x 480 and a gamma whose three channels differ in size and
  // sign, so a swapped channel or a lost negation shows.
  MAP_EDIT& StartedAt(Edition edition) {
    MAP_EDIT& edit = Started(edition);
    edit.SetSize(VECTOR2(640.0f, 480.0f));
    GlobalGraph->SetGamma(GAMMA(10, -20, 30));
    return edit;
  }
  int Pos(HWND dialog, int id) { return DLG_SLIDER(dialog, id).GetPos(); }
};

TEST_F(MapPropertyTest, OpensShowingTheMapsValuesAndTheRedSliderAtTheTopGivesRed255) {
  StartedAt(Edition::First);
  // The dialog shows 2250 as it is set here; the graph's own speed is a thousandth of the typed
  // figure, as the 1500 and 1.5 of the OK test show.
  GlobalGraph->SetWind(2250, DIRECTION(64));
  GlobalGraph->SetEnvironment(GRAPH::ENV_RAIN_MASK);
  Answer([&](HWND dialog) {
    EXPECT_EQ(Pos(dialog, kRed), -10);
    EXPECT_EQ(Pos(dialog, kGreen), 20);
    EXPECT_EQ(Pos(dialog, kBlue), -30);
    EXPECT_EQ(ControlText(dialog, kWidth), "640");
    EXPECT_EQ(ControlText(dialog, kHeight), "480");
    EXPECT_EQ(ControlText(dialog, kWindDirection), "64");
    EXPECT_EQ(ControlText(dialog, kWindSpeed), "2250");
    EXPECT_TRUE(DLG_CHECK(dialog, kRain).IsChecked());
    EXPECT_FALSE(DLG_CHECK(dialog, kSnow).IsChecked());
    ASSERT_TRUE(SetTrackbarPos(dialog, kRed, -255));
    // Read while the dialog is still open: the slider acts at once, without waiting for OK, and
    // leaves green as it was.
    const GAMMA now = GlobalGraph->GetGamma();
    EXPECT_EQ(now.GetR(), 255);
    EXPECT_EQ(now.GetG(), -20);
    EXPECT_EQ(ControlText(dialog, kHex), Hex(now.ToPacked()));
    EXPECT_EQ(ControlText(dialog, kPacked), std::to_string(now.ToPacked()));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  ASSERT_TRUE(OpenByCommand(CMD_MAP_PROPERTY));
  EXPECT_EQ(GlobalGraph->GetGamma().GetR(), 255) << "OK keeps the gamma";
}

TEST_F(MapPropertyTest, APackedValueTypedInto1017ChangesTheGammaButNoSlider) {
  StartedAt(Edition::First);
  // Field 1017 takes the packed value in decimal, 270565520 here, and kHex shows the same number
  // as 10208090.
  const GAMMA typed = GAMMA::FromPacked(0x10208090u);
  Answer([&](HWND dialog) {
    ASSERT_TRUE(TypeText(dialog, kPacked, std::to_string(0x10208090u)));
    EXPECT_EQ(GlobalGraph->GetGamma(), typed);
    EXPECT_EQ(ControlText(dialog, kHex), "10208090");
    // The sliders still stand for the old gamma, so OK must keep the typed value and not work the
    // gamma out from them; the check after the dialog would otherwise find 10, -20, 30.
    EXPECT_EQ(Pos(dialog, kRed), -10);
    EXPECT_EQ(Pos(dialog, kBlue), -30);
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  EXPECT_EQ(Open("MAP_PROPERTY"), 1);
  EXPECT_EQ(GlobalGraph->GetGamma(), typed);
}

TEST_F(MapPropertyTest, CancelGivesBackTheGammaFoundAtOpening) {
  StartedAt(Edition::First);
  const GAMMA before = GlobalGraph->GetGamma();
  Answer([&](HWND dialog) {
    ASSERT_TRUE(SetTrackbarPos(dialog, kGreen, -100));
    ASSERT_TRUE(Click(dialog, kRedZero));
    EXPECT_EQ(Pos(dialog, kRed), 0);
    EXPECT_EQ(GlobalGraph->GetGamma(), GAMMA(0, 100, 30));
    ASSERT_TRUE(TypeText(dialog, kPacked, "0"));
    EXPECT_TRUE(GlobalGraph->GetGamma().IsZero());
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  // Several live edits have changed the gamma by now; Cancel has to put back the value found at
  // opening, not the one before the last edit.
  EXPECT_EQ(Open("MAP_PROPERTY"), 0);
  EXPECT_EQ(GlobalGraph->GetGamma(), before);
}

TEST_F(MapPropertyTest, OkAppliesSizeBoundsWindAndSwitchesAndKeepsTheHeightGridOfAnUnchangedSize) {
  MAP_EDIT& edit = StartedAt(Edition::First);
  // A mark in the height grid: a grid made anew reads 0 here, so 77 tells whether the old one
  // survived.
  edit.GetHeightGrid().At(0, 3, 2) = 77;
  struct Case {
    const char* name;
    const char* width;
    bool shadow, rain, snow;
    uint32_t environment;  // the groups' bits afterwards
  } cases[] = {
      {"same size, all on", "640", true, true, true, 0x1 | 0xC00 | 0xC000},
      {"wider, all off", "800", false, false, false, 0},
      {"same size, rain only", "800", false, true, false, 0xC00},
  };
  // The cases build on each other in one editor: the third is the same size because the second
  // left the map 800 wide.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Worked out before the dialog, as OK changes the size it compares with: 640 against 640 is
    // false, 800 against 640 true, 800 against 800 false.
    const bool resized = std::string(c.width) != std::to_string(int(edit.GetSize().x));
    Answer([&](HWND dialog) {
      ASSERT_TRUE(TypeText(dialog, kWidth, c.width));
      ASSERT_TRUE(TypeText(dialog, kWindSpeed, "1500"));
      ASSERT_TRUE(TypeText(dialog, kWindDirection, "192"));
      // A click toggles, and the switches keep their state from case to case, so a box is clicked
      // just when it differs from the wanted state.
      for (auto [id, on] : {std::pair{kShadow, c.shadow}, {kRain, c.rain}, {kSnow, c.snow}})
        if (DLG_CHECK(dialog, id).IsChecked() != on) {
          EXPECT_TRUE(Click(dialog, id));
        }
      EXPECT_TRUE(Click(dialog, IDOK));
    });
    ASSERT_EQ(Open("MAP_PROPERTY"), 1);
    EXPECT_EQ(edit.GetSize().x, float(std::stoi(c.width)));
    EXPECT_EQ(edit.GetSize().y, 480.0f);
    EXPECT_EQ(edit.GetBoundsMinX(), -450.0f);
    // The bounds reach 450 past the map on both sides: a width of 800 gives -450 to 1250.
    EXPECT_EQ(edit.GetBoundsMaxX(), edit.GetSize().x + 450.0f);
    EXPECT_EQ(edit.GetBoundsMaxY(), 480.0f + 450.0f);
    EXPECT_FLOAT_EQ(GlobalGraph->GetWindSpeed(), 1.5f);
    EXPECT_EQ(GlobalGraph->GetWindDirection().GetValue(), 192);
    EXPECT_EQ(GlobalGraph->TestEnvironment(0x1 | 0xC00 | 0xC000), c.environment);
    EXPECT_EQ(edit.GetHeightGrid().At(0, 3, 2), resized ? 0 : 77) << "a resize makes the grid anew";
    // Puts the mark back after a resize wiped it, so the next case starts from 77 again.
    edit.GetHeightGrid().At(0, 3, 2) = 77;
  }
}

TEST_F(MapPropertyTest, SizesTheMapCannotHoldAreRefusedWithTheBoundAndNothingIsApplied) {
  MAP_EDIT& edit = StartedAt(Edition::First);
  edit.GetHeightGrid().At(0, 3, 2) = 77;
  const char* const railGrid =
      "A map is at most 7500 x 7500 map units: the rail grid covers 7500 map units (100 cells of 75) along each side.";
  // The cases stand on both sides of the limit: 7501 is one too many, 7500 is taken. 99999999999
  // does not fit a 32-bit integer and gets the message about whole numbers. The taken case must
  // come last, because it resizes the map, clears the mark and sets the wind speed that the
  // refused cases expect untouched.
  struct Case {
    const char* width;
    const char* height;
    std::string says;  // the message's start; empty: taken
  } cases[] = {
      {"6401024", "480768", std::string(railGrid) + " 6401024 x 480768 is refused and the map keeps its size."},
      {"7501", "480", std::string(railGrid) + " 7501 x 480 is refused and the map keeps its size."},
      {"640", "40000", std::string(railGrid) + " 640 x 40000 is refused and the map keeps its size."},
      {"0", "480", "A map is at least 1 x 1 map units: 0 x 480 is refused."},
      {"99999999999", "480", "The map's width and height are whole numbers of map units."},
      {"7500", "7500", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.height);
    const VECTOR2 size = edit.GetSize();
    const size_t boxes = plat::headless::MessageBoxes().size();
    bool stayed = false;
    Answer([&](HWND dialog) {
      ASSERT_TRUE(TypeText(dialog, kWidth, c.width));
      ASSERT_TRUE(TypeText(dialog, kHeight, c.height));
      // A valid value beside the refused size; if it reached the graph, OK would have applied part
      // of the dialog.
      ASSERT_TRUE(TypeText(dialog, kWindSpeed, "1500"));
      EXPECT_TRUE(Click(dialog, IDOK));
      // A refused size leaves the dialog open for the values to be mended.
      stayed = plat::IsModalDialogRunning(dialog);
      // A dialog that stayed open has to be cancelled here, or Open below would not return; one
      // that OK closed must not be clicked again.
      if (stayed) {
        EXPECT_TRUE(Click(dialog, IDCANCEL));
      }
    });
    Open("MAP_PROPERTY");
    if (c.says.empty()) {
      EXPECT_FALSE(stayed);
      EXPECT_EQ(edit.GetSize(), VECTOR2(7500.0f, 7500.0f));
      continue;
    }
    EXPECT_TRUE(stayed);
    // Fatal, because back() on the next line needs a box to be there; boxes + 1 also rules out a
    // second message.
    ASSERT_EQ(plat::headless::MessageBoxes().size(), boxes + 1);
    EXPECT_EQ(plat::headless::MessageBoxes().back().text, c.says);
    EXPECT_EQ(edit.GetSize(), size) << "nothing is resized";
    EXPECT_EQ(edit.GetHeightGrid().At(0, 3, 2), 77);
    EXPECT_NE(GlobalGraph->GetWindSpeed(), 1.5f) << "nothing of the dialog applies";
  }
}

TEST_F(MapPropertyTest, MovingTheDialogDrawsTheMapAgainBehindIt) {
  StartedAt(Edition::First);
  bool redrawn = false;
  Answer([&](HWND dialog) {
    // A red back buffer that only a new frame of the map paints over.
    GlobalGraph->Clear(COLOR(255, 0, 0));
    std::vector<uint32_t> before, after;
    int w = 0, h = 0;
    ASSERT_TRUE(plat::gfx::ReadSurfacePixels(GlobalGraph->GetBackBuffer(), before, w, h));
    // The middle of the view (the clear leaves the toolbar's rows alone).
    const size_t middle = size_t(h / 2) * size_t(w) + size_t(w / 2);
    // Without a red pixel to start from, a changed colour after the move would prove nothing. The
    // mask drops the top byte, leaving the colour.
    ASSERT_EQ(before[middle] & 0xFFFFFFu, 0xFF0000u);
    RECT r{};
    plat::GetWindowRect(dialog, &r);
    plat::MoveWindow(dialog, r.left + 40, r.top + 30, r.right - r.left, r.bottom - r.top, true);
    ASSERT_TRUE(plat::gfx::ReadSurfacePixels(GlobalGraph->GetBackBuffer(), after, w, h));
    redrawn = (after[middle] & 0xFFFFFFu) != 0xFF0000u;
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  EXPECT_EQ(Open("MAP_PROPERTY"), 0);
  EXPECT_TRUE(redrawn);
}

TEST_F(MapPropertyTest, LaterMasterSliderMovesAllThreeChannelsTogether) {
  StartedAt(Edition::Later);
  Answer([&](HWND dialog) {
    EXPECT_EQ(Pos(dialog, kMaster), 0);
    ASSERT_TRUE(SetTrackbarPos(dialog, kMaster, 20));
    // The master's shift is added to all three sliders, and the negation turns that into less
    // gamma: red at -10 + 20 = 10 gives -10, green at 40 gives -40, blue at -10 gives 10.
    EXPECT_EQ(Pos(dialog, kRed), -10 + 20);
    EXPECT_EQ(Pos(dialog, kGreen), 20 + 20);
    EXPECT_EQ(Pos(dialog, kBlue), -30 + 20);
    EXPECT_EQ(GlobalGraph->GetGamma(), GAMMA(-10, -40, 10));
    // A second move counts from where the master stands.
    ASSERT_TRUE(SetTrackbarPos(dialog, kMaster, 5));
    // From 20 to 5 is a step of -15, so red goes from 10 to -5; adding the full 5 would give 15.
    EXPECT_EQ(Pos(dialog, kRed), -10 + 5);
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  EXPECT_EQ(Open("MAP_PROPERTY"), 0);
  EXPECT_EQ(GlobalGraph->GetGamma(), GAMMA(10, -20, 30));
}

TEST_F(MapPropertyTest, LaterSunSlidersRebuildTheSunAndTheAzimuthLeavesTheGamma) {
  StartedAt(Edition::Later);
  GlobalGraph->BuildSunTexture(COLOR(200, 150, 100), 10, 40);
  const GAMMA gamma = GlobalGraph->GetGamma();
  std::string packedAfter;
  Answer([&](HWND dialog) {
    // Two of the sun's settings are shown reversed: red 200 reads 55 and elevation 40 reads 23,
    // while the azimuth is shown as it is.
    EXPECT_EQ(Pos(dialog, kSunRed), 255 - 200);
    EXPECT_EQ(Pos(dialog, kAzimuth), 10);
    EXPECT_EQ(Pos(dialog, kElevation), 63 - 40);
    ASSERT_TRUE(SetTrackbarPos(dialog, kAzimuth, 99));
    packedAfter = ControlText(dialog, kPacked);
    ASSERT_TRUE(SetTrackbarPos(dialog, kSunRed, 0));
    ASSERT_TRUE(SetTrackbarPos(dialog, kElevation, 3));
    ASSERT_TRUE(Click(dialog, kSunLight));
    EXPECT_TRUE(GlobalGraph->TestEnvironment(GRAPH::ENV_SUN_LIGHT));
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  EXPECT_EQ(Open("MAP_PROPERTY"), 0);
  EXPECT_EQ(GlobalGraph->GetGamma(), gamma);
  EXPECT_EQ(packedAfter, std::to_string(gamma.ToPacked())) << "1017 keeps showing the gamma";
  EXPECT_EQ(GlobalGraph->GetSunAzimuth(), 99);
  EXPECT_EQ(GlobalGraph->GetSunColour().GetR(), 255);
  // 63 - 3 = 60, by the same reversal as at opening; the sun's values outlive Cancel, unlike the
  // gamma.
  EXPECT_EQ(GlobalGraph->GetSunElevation(), 60);
  EXPECT_TRUE(GlobalGraph->TestEnvironment(GRAPH::ENV_SUN_LIGHT)) << "Cancel leaves the sun as it was set";
}

TEST_F(MapPropertyTest, LaterDeleteEmptyTopCutsDownToTheTopmostSprite) {
  // y grows downwards, so the topmost sprite has the smallest y, and that y is the cut: at 300 the
  // sprites go from 300 and 400 to 0 and 100 and the height from 480 to 180. With the top sprite
  // at 0 or above the map there is nothing to take off.
  struct Case {
    const char* name;
    float topY;
    bool cut;
  } cases[] = {{"top sprite at 0", 0.0f, false}, {"above the map", -20.0f, false}, {"top sprite at 300", 300.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MAP_EDIT& edit = StartedAt(Edition::Later);
    SPRITE* top = Place(VID_OBJECT_A, VECTOR3(100.0f, c.topY, 0.0f));
    SPRITE* low = Place(VID_OBJECT_B, VECTOR3(200.0f, 400.0f, 5.0f));
    ASSERT_TRUE(top && low);
    // The button ends the dialog by itself with 1; no OK follows.
    Answer([&](HWND dialog) { EXPECT_TRUE(Click(dialog, kDeleteTop)); });
    EXPECT_EQ(Open("MAP_PROPERTY"), 1);
    const float cut = c.cut ? c.topY : 0.0f;
    EXPECT_EQ(top->GetCoor().y, c.topY - cut);
    EXPECT_EQ(low->GetCoor().y, 400.0f - cut);
    EXPECT_EQ(low->GetCoor().z, 5.0f);
    EXPECT_EQ(edit.GetSize().y, 480.0f - cut);
    if (c.cut) {
      EXPECT_EQ(edit.GetBoundsMaxY(), 480.0f - cut + 450.0f);
    }
    // The run is ended before its log is read, and the next case starts a new one.
    Finish();
    const bool logged = FixedLog().find("DELETE_EMPTY_TOP upper sprite vid[2](100, 300, 0)") != std::string::npos;
    EXPECT_EQ(logged, c.cut) << FixedLog();
  }
}

}  // namespace
}  // namespace editortest
