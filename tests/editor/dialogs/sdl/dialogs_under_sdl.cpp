// The editor's dialogs as the user sees them: the editor on the demo map in
// a real SDL window under a virtual X server opens each dialog over the
// drawn map as its command does; a scripted reply takes the frame the
// window shows, cuts the dialog out of it and closes the dialog. Each picture
// is compared with tests/data/editor/golden/<template>.png (the later
// edition's with "-later"), within a small tolerance; with GW_WRITE_GOLDEN=1
// the pictures are written there instead. Every picture is also left beside
// the program for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/dialogs/dialog_table.h"
#include "editor/dialogs/line_editors.h"
#include "editor/map_edit.h"
#include "editor/win_main.h"
#include "engine/foundation/registry.h"
#include "engine/foundation/resource.h"
#include "engine/units/region.h"
#include "engine/world/action_arg.h"
#include "engine/world/sprite.h"
#include "engine/world/stext.h"
#include "platform/base/paths.h"
#include "platform/gfx/image_file.h"
#include "platform/win/dialog.h"
#include "platform/win/headless/headless.h"
#include "platform/win/sdl/sdl_window.h"
#include "platform/win/window.h"
#include "tests/editor/sdl/demo_under_sdl.h"
#include "tests/program/startup_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A region type added to the copied demo tree, for the region dialog.
constexpr int kRegionVid = 40;
constexpr const char* kRegionRecord = R"(
Number = 40
Name = Regions:Mist
SpriteType = 128
SpriteClass = 23
Property = 0
MoveMask = 0
SizeXYZ = 128 128 0
MaxHp = 0
MaxSpeed = 0 0
MaxZSpeed = 0 0
Acceleration = 999999 999999
RotationPeriod = 0
NWeapon = 0
DeathRange = 0
DeathDamageMinMax = 0 0
DeathPush = 0
LinkXYZ = 0 0 0
LinkVid = 0
TopZ = 0
MoveUpZ = 0
MoveDownZ = 0
LifeTime = 999999
Reserved = 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
NoDir = 1
NoFrame = 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
SFX = 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
FrameSpeed = 120 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
ChildX = 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
ChildY = 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
ChildZ = 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
ChildVid = 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
NoChild = 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
GammaRGBA = 0 0 0 0
ScaleXYZ = 1 1 1
FileName = vid\dirt.vid
)";

// A dialog to show: its template, the command that opens it (0: opened
// through the dialog table as Enter does on a selected region in tactic
// mode) and the name of its picture.
struct SHOT {
  SHOT(const char* templateName, UINT command, std::string picture)
      : templateName(templateName), command(command), picture(std::move(picture)) {}
  const char* templateName;
  UINT command;
  std::string picture;
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
  // Parts kept in the picture but not compared: what depends on how far the
  // view has scrolled when the picture is taken (the map beside the control
  // panel, and the panel's line with the pointer's place on the map).
  std::vector<RECT> shownOnly;
};

std::vector<SHOT> g_shots;
constexpr int kSetUpTick = 3;
constexpr int kShotTick = 12;
int g_tick = 0;
bool g_inShots = false;

// Takes the frame the window shows and cuts out a box of the screen.
void CaptureBox(const RECT& box, SHOT& shot) {
  std::vector<uint32_t> frame;
  int w = 0, h = 0;
  // The first frame of a new dialog lays it out; the second shows it.
  for (int i = 0; i < 2; ++i)
    if (!plat::sdl::CaptureFrame(&frame, &w, &h)) return;
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  RECT window{};
  plat::GetWindowRect(edit->GetWindow(), &window);
  const int x0 = box.left - window.left, y0 = box.top - window.top;
  shot.width = box.right - box.left;
  shot.height = box.bottom - box.top;
  shot.pixels.assign(size_t(shot.width) * size_t(shot.height), 0);
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const int fx = x0 + x, fy = y0 + y;
      if (fx >= 0 && fy >= 0 && fx < w && fy < h)
        shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)] = frame[size_t(fy) * size_t(w) + size_t(fx)] & 0xFFFFFFu;
    }
}

// ---- The property dialogs: Enter in tactic mode on a selected walker with
// lines in all four stacks, and on a selected label ----
constexpr int kWalkerVid = 8;
constexpr int kLabelVid = 16;

SPRITE* PropertyWalker(MAP_EDIT& edit) {
  SPRITE* walker = edit.CreateSprite(edit.GetVid(kWalkerVid), VECTOR3(520.0f, 260.0f, 0.0f), DIRECTION(64), nullptr);
  if (!walker) return nullptr;
  const ACT lines[4][3] = {
      {ACT(ACT_MOVE, 520, 340, 0), ACT(ACT_PAUSE, 1500, 500, 0), ACT(ACT_GOTO_STACK, 0, 0, 0)},
      {ACT(ACT_SET_BEHAVE, 3, 0, 0), ACT(ACT_ATTACK, 0, 0, 0), ACT(ACT_STOP, 1, 0, 0)},
      {ACT(ACT_BUILD_UNIT, 23, -40, -40), ACT(ACT_BUILD_UNIT, 27, 0, 0), ACT(ACT_SET_QUEST, 1, 2, 2)},
      {ACT(ACT_WHILE_NOT_QUEST, 1, 2, 1), ACT(ACT_SET_DIALOG, 4, 1, 0), ACT(ACT_PLAY_SFX, 3, 0, 0)},
  };
  for (int stack = 0; stack < 4; ++stack) {
    LIST<ACT> list;
    for (const ACT& a : lines[stack]) list.Add(a);
    walker->SetStack(stack, list);
  }
  walker->SetName("m1 Pistol9mm");
  walker->SetBehave(0x3);
  walker->AppendInt(23);
  return walker;
}

SPRITE* PropertyLabel(MAP_EDIT& edit) {
  SPRITE* label = edit.CreateSprite(edit.GetVid(kLabelVid), VECTOR3(300.0f, 120.0f, 0.0f), DIRECTION(0), nullptr);
  if (!label) return nullptr;
  label->SetBehave(STEXT::TEXT_CENTRE | STEXT::TEXT_BOTTOM | STEXT::KIND_MENU_TEXT);
  STRING source("menu.start");
  const ACTION_ARG lent(&source);
  label->Action(STEXT::ACT_SET_SOURCE, lent.Handle(), 0, 0);
  return label;
}

// Tactic mode on, and the sprite the shot's dialog shows selected.
void SelectForShot(MAP_EDIT& edit, const SHOT& shot) {
  const std::string name = shot.templateName;
  if (name != "UNIT_PROPERTY" && name != "TEXT_PROPERTY") return;
  if (!edit.IsTacticMode()) edit.ToggleTacticMode();
  SPRITE* sprite = name == "UNIT_PROPERTY" ? PropertyWalker(edit) : PropertyLabel(edit);
  edit.GetSelection().Clear();
  if (sprite) edit.GetSelection().Add(sprite);
}

// Cuts out the dialog.
void Capture(HWND dialog, SHOT& shot) {
  RECT box{};
  plat::GetWindowRect(dialog, &box);
  CaptureBox(box, shot);
}

// ---- The control panel: modeless, shown by its command a few ticks before
// its shot so that the map is drawn narrower beside it, and taken before
// the modal dialogs; its picture is the panel with a strip of the map on
// its left, and the panel is hidden again after it ----
constexpr int kPanelTick = 6;
constexpr int kPanelShotTick = 10;
constexpr int kMapStripBeside = 160;
// The height of the panel's first line (the pointer's place on the map).
constexpr int kPanelStatusLine = 24;

bool IsPanelShot(const SHOT& shot) { return shot.command == CMD_CONTROL_PANEL; }

void ShowPanelForShot(MAP_EDIT& edit) {
  bool wanted = false;
  for (const SHOT& shot : g_shots) wanted = wanted || IsPanelShot(shot);
  if (!wanted) return;
  // A favourite of the pointer's type and one of a type that is not loaded.
  if (SettingsRegistry) {
    SettingsRegistry->SetInt("CustomVid0", edit.GetPointerVid() ? edit.GetPointerVid()->Number : -1);
    SettingsRegistry->SetInt("CustomVid3", 4000);
  }
  plat::SendMessage(edit.GetWindow(), WM_COMMAND, CMD_CONTROL_PANEL, 0);
}

void CapturePanel(MAP_EDIT& edit) {
  SHOT* found = nullptr;
  for (SHOT& shot : g_shots)
    if (IsPanelShot(shot)) found = &shot;
  HWND panel = edit.GetControlPanel();
  if (!found) return;
  SHOT& shot = *found;
  if (!panel) return;
  RECT box{};
  plat::GetWindowRect(panel, &box);
  box.left -= kMapStripBeside;
  CaptureBox(box, shot);
  shot.shownOnly = {RECT{0, 0, kMapStripBeside, shot.height}, RECT{kMapStripBeside, 0, shot.width, kPanelStatusLine}};
  plat::SendMessage(edit.GetWindow(), WM_COMMAND, CMD_CONTROL_PANEL, 0);
}

void OpenDialogs(MAP_EDIT& edit) {
  g_inShots = true;
  // The region dialog works on a held region.
  if (SPRITE* made = edit.CreateSprite(edit.GetVid(kRegionVid), VECTOR3(400.0f, 300.0f, 60.0f), DIRECTION(0), nullptr))
    if (auto* region = dynamic_cast<REGION*>(made)) {
      region->SetSize(256.0f, 192.0f);
      edit.SetHeldRegion(region);
    }
  // The action-line editor shows a dialog line: its help and "Dialog text".
  LineEditorState().line = ACT(ACT_SET_DIALOG, 12, 3, 0);
  for (SHOT& shot : g_shots) {
    SelectForShot(edit, shot);
    if (IsPanelShot(shot)) continue;
    plat::headless::OnNextModalDialog([&shot](HWND dialog) {
      Capture(dialog, shot);
      plat::EndDialog(dialog, 0);
    });
    if (shot.command)
      plat::SendMessage(edit.GetWindow(), WM_COMMAND, shot.command, 0);
    else
      edit.DoModal(shot.templateName, FindEditorDialog(shot.templateName));
  }
  editortest::CloseWithoutSaving(edit.GetWindow());
}

void UserTick(HWND, UINT, UINT_PTR, DWORD) {
  // The dialogs' own loops run this timer too.
  if (g_inShots) return;
  ++g_tick;
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  if (!edit || !edit->GetWindow()) return;
  // A virtual X server has no window manager to activate the window.
  edit->SetFlag(MAP_ACTIVE, true);
  if (g_tick == kSetUpTick) edit->GetInput().SetMousePos(VECTOR2(300.0f, 300.0f));
  if (g_tick == kPanelTick) ShowPanelForShot(*edit);
  if (g_tick == kPanelShotTick) CapturePanel(*edit);
  if (g_tick == kShotTick) OpenDialogs(*edit);
}

// Share of the compared pixels (per mille) whose channels differ by more than
// the tolerance from the golden picture; -1 when the sizes differ.
int DifferentPerMille(const SHOT& shot, const plat::gfx::Image& golden) {
  if (golden.width != shot.width || golden.height != shot.height) return -1;
  constexpr int kChannelTolerance = 24;
  const std::vector<uint32_t> argb = golden.ToArgb();
  size_t different = 0, compared = 0;
  for (size_t i = 0; i < shot.pixels.size(); ++i) {
    const int x = int(i % size_t(shot.width)), y = int(i / size_t(shot.width));
    bool shown = false;
    for (const RECT& r : shot.shownOnly) shown = shown || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
    if (shown) continue;
    ++compared;
    for (int shift : {0, 8, 16}) {
      const int a = int((argb[i] >> shift) & 0xFF), b = int((shot.pixels[i] >> shift) & 0xFF);
      if (std::abs(a - b) > kChannelTolerance) {
        ++different;
        break;
      }
    }
  }
  return int(different * 1000 / std::max<size_t>(1, compared));
}

void ShowDialogs(Edition edition, std::vector<SHOT> shots) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  const char* goldenDir = std::getenv("GW_GOLDEN_DIR");
  ASSERT_TRUE(goldenDir) << "GW_GOLDEN_DIR";
  const bool write = std::getenv("GW_WRITE_GOLDEN") && std::string(std::getenv("GW_WRITE_GOLDEN")) == "1";
  gwtest::TempDir dir;
  const std::string tree = editortest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty()) << "the built demo tree (GW_DEMO_TREE)";
  const fs::path oldCwd = fs::current_path();
  fs::current_path(tree);
  {
    std::FILE* f = std::fopen("region_type.ini", "wb");
    ASSERT_TRUE(f);
    std::fputs((std::string(programtest::kObjectDeclarations) + kRegionRecord).c_str(), f);
    std::fclose(f);
    RESOURCE objects;
    ASSERT_EQ(objects.OpenUpdate("objects.res", FourCC("DATA")), 0);
    ASSERT_EQ(objects.CompileIni("region_type.ini"), 0);
    ASSERT_EQ(objects.Close(), 0);
  }
  g_shots = std::move(shots);
  g_tick = 0;
  g_inShots = false;
  EXPECT_EQ(editortest::RunEditorUnderSdl(tree, edition, UserTick), 0);
  fs::current_path(oldCwd);

  for (const SHOT& shot : g_shots) {
    SCOPED_TRACE(shot.picture);
    ASSERT_GT(shot.width, 0) << "the dialog was not shown";
    const std::string png = plat::gfx::EncodePng(shot.pixels.data(), shot.width, shot.height);
    const std::string beside = plat::ModuleDir() + "/" + shot.picture;
    EXPECT_TRUE(plat::WriteFileAtomic(beside, png)) << beside;
    const std::string golden = std::string(goldenDir) + "/" + shot.picture;
    if (write) {
      EXPECT_TRUE(plat::WriteFileAtomic(golden, png)) << golden;
      continue;
    }
    plat::gfx::Image image;
    std::string error;
    ASSERT_TRUE(plat::gfx::ReadImageFile(golden, image, error)) << golden << ": " << error;
    EXPECT_EQ(image.width, shot.width);
    EXPECT_EQ(image.height, shot.height);
    const int perMille = DifferentPerMille(shot, image);
    EXPECT_GE(perMille, 0);
    EXPECT_LE(perMille, 1) << "compare " << beside << " with " << golden;
  }
}

TEST(EditorDialogsUnderSdl, FirstEdition) {
  // The dialog-text editor shows the demo's dialog 1_2 first.
  GetDialogTextPosition() = {1, 2};
  ShowDialogs(Edition::First, {
                          {"SELECT_VID", CMD_SELECT_VID, "SELECT_VID.png"},
                          {"FIND_SPRITE", CMD_FIND_BY_NAME, "FIND_SPRITE.png"},
                          {"APPABOUT", CMD_ABOUT, "APPABOUT.png"},
                          {"MAP_PROPERTY", CMD_MAP_PROPERTY, "MAP_PROPERTY.png"},
                          {"CONVERTSPRITE", CMD_CONVERT_SPRITE, "CONVERTSPRITE.png"},
                          {"REGION_PROPERTY", 0, "REGION_PROPERTY.png"},
                          // The map info report and the dialog-text editor.
                          {"MAP_INFO", CMD_MAP_INFO, "MAP_INFO.png"},
                          {"DIALOG_TEXT", 0, "DIALOG_TEXT.png"},
                          // The sprite-type editor on the pointer's type (no command opens it).
                          {"VID_EDITOR", 0, "VID_EDITOR.png"},
                          // The action-line editors.
                          {"EDIT_STACK_LINE", 0, "EDIT_STACK_LINE.png"},
                          {"EDIT_NUMBER_LINE", 0, "EDIT_NUMBER_LINE.png"},
                          {"CONVERT_STACK_LINE", CMD_CONVERT_STACK_LINE, "CONVERT_STACK_LINE.png"},
                          // The options dialog, and the control panel beside the map.
                          {"OPTIONS", CMD_OPTIONS, "OPTIONS.png"},
                          {"CONTROL_PANEL", CMD_CONTROL_PANEL, "CONTROL_PANEL.png"},
                          // Last: they switch tactic mode on.
                          // The property dialogs of the selected units and text sprites.
                          {"UNIT_PROPERTY", CMD_PROPERTIES, "UNIT_PROPERTY.png"},
                          {"TEXT_PROPERTY", CMD_PROPERTIES, "TEXT_PROPERTY.png"},
                      });
}

TEST(EditorDialogsUnderSdl, LaterEdition) {
  ShowDialogs(Edition::Later, {
                          {"SELECT_VID", CMD_SELECT_VID, "SELECT_VID-later.png"},
                          {"MAP_PROPERTY", CMD_MAP_PROPERTY, "MAP_PROPERTY-later.png"},
                          // The report of unused sprite types over the demo tree.
                          {"UNUSED_VID", CMD_UNUSED_VIDS, "UNUSED_VID-later.png"},
                          // The options dialog, and the control panel beside the map.
                          {"OPTIONS", CMD_OPTIONS, "OPTIONS-later.png"},
                          {"CONTROL_PANEL", CMD_CONTROL_PANEL, "CONTROL_PANEL-later.png"},
                      });
}

}  // namespace
