// The editor's settings in a temporary store: the defaults of a first run,
// what the shutdown writes and the next start reads, the values start-up
// mends (a big Z step out of range, a hidden-type list longer than the
// types), the check-list mode that writes nothing, and the later edition's
// detail level.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/map_edit.h"
#include "engine/foundation/crc32.h"
#include "engine/foundation/edition.h"
#include "engine/render/graph.h"
#include "engine/world/vid.h"
#include "platform/base/paths.h"
#include "platform/win/headless/headless.h"
#include "platform/win/menu.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/frame_fixture.h"

namespace editortest {
namespace {

class EditorSettingsTest : public EditorTest {};

TEST_F(EditorSettingsTest, FirstRunTakesTheDefaultsAndTheShutdownWritesThemBack) {
  MAP_EDIT& edit = StartEditor();
  ASSERT_TRUE(edit.IsStarted()) << FixedLog();
  EXPECT_EQ(edit.GetEditFlags(), uint32_t(EDIT_GROUND0 | EDIT_NEW_MAP)) << "Ground0 on; the logo map is new";
  EXPECT_EQ(edit.GetBigStepZ(), 90);
  EXPECT_EQ(edit.GetGridStepX(), 0);
  EXPECT_EQ(edit.GetGridStepY(), 0);
  EXPECT_EQ(edit.GetAutoSavePeriod(), 60000);
  EXPECT_EQ(edit.GetAirBrushRadius(), 10);
  EXPECT_EQ(edit.GetAirBrushRate(), 20);
  EXPECT_EQ(GlobalGraph->GetGraphDetail(), 9u);
  // Type 1 is no Object: the first Object after it is current.
  EXPECT_EQ(edit.GetKind(), KIND_OBJECT);
  ASSERT_NE(edit.GetPointerVid(), nullptr);
  EXPECT_EQ(edit.GetPointerVid()->Number, int(VID_OBJECT_A));
  EXPECT_EQ(MenuText(kModeMenuPosition, true), "0002 Object:A");
  Finish();

  REGISTRY store = Store();
  const struct {
    const char* name;
    int value;
  } written[] = {{"GraphDetail", 9}, {"GammaOff", 0}, {"DrawName", 0},   {"DrawMap", 0},
                 {"Ground0", 1},     {"ControlPanel", 0}, {"GridLineX", 0}, {"GridLineY", 0},
                 {"NoHideVids", 0},  {"convertDrawingVid0", 0}, {"convertDrawingVid4", 0}};
  for (const auto& w : written) EXPECT_EQ(store.GetInt(w.name, -1), w.value) << w.name;
  EXPECT_STREQ(store.GetString("nameDrawingVid3", "none").c_str(), "");
  // Written by the options dialog's OK only.
  EXPECT_EQ(store.GetInt("BigStepZ", -1), -1);
  // Read at start-up, never written.
  EXPECT_EQ(store.GetInt("AutoSavePeriod", -1), -1);
}

TEST_F(EditorSettingsTest, ChangesSurviveARestart) {
  MAP_EDIT& edit = StartEditor();
  ASSERT_TRUE(edit.IsStarted()) << FixedLog();
  edit.SetGridSteps(32, 16);
  edit.SetEditFlag(EDIT_GROUND0, false);
  edit.SetEditFlag(EDIT_DRAW_NAMES, true);
  edit.SetEditFlag(EDIT_GAMMA_OFF, true);
  edit.SetEditFlag(EDIT_MAP_PANEL, true);
  edit.ShowControlPanel(1);
  edit.GetVid(VID_OBJECT_B)->SetHide(1);
  edit.GetVid(VID_UNIT)->SetHide(1);
  edit.SetOverride(2, 4095, "vid\\missing.vid");
  GlobalGraph->SetGraphDetail(5);
  const unsigned detail = GlobalGraph->GetGraphDetail();
  Finish();
  EXPECT_EQ(Store().GetInt("NoHideVids", -1), 2);
  std::vector<unsigned char> hidden(8);
  EXPECT_EQ(Store().GetData("HideVids", hidden.data(), 8), 8);
  EXPECT_EQ(hidden, Int32Bytes({VID_OBJECT_B, VID_UNIT})) << "ascending numbers";

  MAP_EDIT& again = StartEditor();
  ASSERT_TRUE(again.IsStarted()) << FixedLog();
  EXPECT_EQ(again.GetGridStepX(), 32);
  EXPECT_EQ(again.GetGridStepY(), 16);
  EXPECT_EQ(again.GetEditFlags() & ~uint32_t(EDIT_NEW_MAP),
            uint32_t(EDIT_DRAW_NAMES | EDIT_GAMMA_OFF | EDIT_MAP_PANEL | EDIT_CONTROL_PANEL));
  EXPECT_EQ(GlobalGraph->GetGraphDetail(), detail);
  EXPECT_TRUE(again.GetVid(VID_OBJECT_B)->IsHidden());
  EXPECT_TRUE(again.GetVid(VID_UNIT)->IsHidden());
  EXPECT_FALSE(again.GetVid(VID_OBJECT_A)->IsHidden());
  EXPECT_EQ(again.GetOverrideVid(2), 4095);
  EXPECT_STREQ(again.GetOverrideFile(2).c_str(), "vid\\missing.vid");
  // The menu and the toolbar show what was read.
  EXPECT_TRUE(plat::GetMenuState(plat::GetMenu(again.GetWindow()), CMD_GAMMA_OFF, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(ButtonState(CMD_GROUND0) & TBSTATE_CHECKED);
  EXPECT_TRUE(ButtonState(CMD_CONTROL_PANEL) & TBSTATE_CHECKED);
}

TEST_F(EditorSettingsTest, BigZStepOutOfRangeReadsAsTheDefault) {
  const struct {
    int stored, read;
  } cases[] = {{20000, 90}, {-10001, 90}, {10000, 10000}, {-10000, -10000}};
  for (const auto& c : cases) {
    Store().SetInt("BigStepZ", c.stored);
    MAP_EDIT& edit = StartEditor();
    ASSERT_TRUE(edit.IsStarted()) << FixedLog();
    EXPECT_EQ(edit.GetBigStepZ(), c.read) << c.stored;
    Finish();
    EXPECT_EQ(Store().GetInt("BigStepZ", 0), c.stored) << "the shutdown leaves the stored step alone";
  }
}

TEST_F(EditorSettingsTest, HiddenTypesSkipUnloadedNumbersAndACountPastTheTable) {
  // A count of 5000 with 5000 numbers: only the first 4096 are read, and
  // numbers without a loaded type or outside 0-4095 are skipped.
  std::vector<int32_t> numbers(5000, 4000);
  numbers[0] = VID_OBJECT_B;
  numbers[1] = -5;
  numbers[2] = 70000;
  numbers[4095] = VID_RAIL;
  numbers[4096] = VID_UNIT;  // past the table: not read
  Store().SetInt("NoHideVids", 5000);
  const std::vector<unsigned char> bytes = Int32Bytes(numbers);
  Store().SetData("HideVids", bytes.data(), int(bytes.size()));
  MAP_EDIT& edit = StartEditor();
  ASSERT_TRUE(edit.IsStarted()) << FixedLog();
  EXPECT_TRUE(edit.GetVid(VID_OBJECT_B)->IsHidden());
  EXPECT_TRUE(edit.GetVid(VID_RAIL)->IsHidden());
  EXPECT_FALSE(edit.GetVid(VID_UNIT)->IsHidden());
  Finish();

  // A count larger than the stored value reads only what the value holds.
  Store().SetInt("NoHideVids", 3000);
  const std::vector<unsigned char> two = Int32Bytes({VID_OBJECT_A, 9999});
  Store().SetData("HideVids", two.data(), int(two.size()));
  MAP_EDIT& short_ = StartEditor();
  ASSERT_TRUE(short_.IsStarted()) << FixedLog();
  EXPECT_TRUE(short_.GetVid(VID_OBJECT_A)->IsHidden());
  EXPECT_FALSE(short_.GetVid(VID_OBJECT_B)->IsHidden());
}

TEST_F(EditorSettingsTest, CheckListModeLogsTwoIndependentSumsAndWritesNothing) {
  dir_.Write("maps/a.map", "first map bytes");
  dir_.Write("text.ini", "some text");
  dir_.Write("maps/check_list.lst", "a.map\r\n");
  dir_.Write("maps/check_list2.lst", "text.ini\r\n");
  const uint32_t first = CRC32("first map bytes", 15).GetValue();
  const uint32_t second = CRC32("some text", 9).GetValue();
  MAP_EDIT& edit = StartEditor("cr_crc");
  EXPECT_FALSE(edit.IsStarted());
  Finish();
  const std::string log = FixedLog();
  EXPECT_NE(log.find("Check right resource = " + std::to_string(first)), std::string::npos) << log;
  EXPECT_NE(log.find("Check (check_list2.lst) strings.ini = " + std::to_string(second)), std::string::npos) << log;
  for (const char* name : {"GraphDetail", "Ground0", "NoHideVids", "GridLineX", "convertDrawingVid0"})
    EXPECT_EQ(Store().GetInt(name, -1), -1) << name;
}

TEST_F(EditorSettingsTest, LaterEditionWritesTheDetailLevelButDoesNotReadIt) {
  Store().SetInt("GraphDetail", 3);
  SetEdition(Edition::Later);
  MAP_EDIT& edit = StartEditor();
  ASSERT_TRUE(edit.IsStarted()) << FixedLog();
  const unsigned detail = GlobalGraph->GetGraphDetail();
  EXPECT_NE(detail, 3u);
  Finish();
  EXPECT_EQ(Store().GetInt("GraphDetail", -1), int(detail));
}

// The editor running, frame by frame on the manual clock: the store's file
// is looked at as another program (or the next start after a crash) finds it.
class SettingsWhileRunningTest : public FrameTest {
 protected:
  std::string StoreFile() const {
    std::string text;
    plat::ReadWholeFile(registry_->file(), text);
    return text;
  }
  int Writes() const { return plat::ReplacementsOf(registry_->file()); }
  static std::string Dword(const char* name, unsigned value) {
    char line[80];
    std::snprintf(line, sizeof line, "\"%s\"=dword:%08x\n", name, value);
    return line;
  }
};

TEST_F(SettingsWhileRunningTest, AChangedSettingReachesTheFileInThePassAfterTheChange) {
  // The start's settings went in one write at the first pass.
  EXPECT_EQ(Writes(), 1);
  EXPECT_NE(StoreFile().find(Dword("Ground0", 1)), std::string::npos) << StoreFile();
  Frame(2000);
  EXPECT_EQ(Writes(), 1) << "nothing changed, nothing written";
  // What one moment changes goes in one write: a menu command and the grid.
  Command(CMD_GAMMA_OFF);
  Edit().SetGridSteps(32, 16);
  Frame();
  EXPECT_EQ(Writes(), 2);
  for (const std::string& line : {Dword("GammaOff", 1), Dword("GridLineX", 32), Dword("GridLineY", 16)})
    EXPECT_NE(StoreFile().find(line), std::string::npos) << line << StoreFile();
  // A value that changes in every frame costs one write a second, and its
  // last value is written.
  for (int step = 1; step <= 30; ++step) {
    Edit().SetGridSteps(step, 16);
    Frame(100);
  }
  EXPECT_GE(Writes(), 4);
  EXPECT_LE(Writes(), 6);
  Frame(1000);
  EXPECT_NE(StoreFile().find(Dword("GridLineX", 30)), std::string::npos) << StoreFile();
  // While the editor waits for the user, at once.
  Edit().SetFlag(MAP_ACTIVE, false);
  const int writes = Writes();
  Edit().SetGridSteps(64, 64);
  Frame(1);
  EXPECT_EQ(Writes(), writes + 1);
  EXPECT_NE(StoreFile().find(Dword("GridLineX", 64)), std::string::npos) << StoreFile();
}

TEST_F(SettingsWhileRunningTest, AStoreThatCannotBeWrittenIsToldWhenAWriteFailsAndOnce) {
  // A folder where the store's file would go: no file can take its place.
  std::filesystem::create_directories(dir_.path() + "/taken.reg");
  plat::SetRegistryFile(dir_.path() + "/taken.reg");
  const size_t boxes = plat::headless::MessageBoxes().size();
  Edit().SetGridSteps(8, 8);
  Frame(1000);
  ASSERT_EQ(plat::headless::MessageBoxes().size(), boxes + 1) << "told in the pass of the failed write";
  const std::string told = plat::headless::MessageBoxes().back().text;
  EXPECT_EQ(told.rfind("The settings cannot be saved in " + dir_.path() + "/taken.reg: the file cannot be written", 0),
            0u)
      << told;
  // Further changes fail alike, and are not told again.
  Edit().SetGridSteps(9, 9);
  Frame(2000);
  Frame(2000);
  EXPECT_EQ(plat::headless::MessageBoxes().size(), boxes + 1);
  // Once the file can be written, the changes kept reach it, with no box.
  std::filesystem::remove(dir_.path() + "/taken.reg");
  Frame(2000);
  EXPECT_EQ(plat::headless::MessageBoxes().size(), boxes + 1);
  std::string text;
  ASSERT_TRUE(plat::ReadWholeFile(dir_.path() + "/taken.reg", text));
  EXPECT_NE(text.find(Dword("GridLineX", 9)), std::string::npos) << text;
  Finish();
  const std::string log = FixedLog();
  EXPECT_NE(log.find("The settings cannot be saved in"), std::string::npos) << log;
  EXPECT_NE(log.find("REGISTRY: the settings store is written again"), std::string::npos) << log;
  plat::SetRegistryFile(registry_->file());
}

}  // namespace
}  // namespace editortest
