// The editor's start-up and shutdown: the check-list mode, the settings read
// from and written back to the settings store, the toolbar, the start map,
// the hidden sprite types, the item names and the drawing overrides; and the
// release of a map's editor state.
#include <algorithm>
#include <vector>

#include "editor/map_edit.h"
#include "editor/quest_binding.h"
#include "editor/startup_readers.h"
#include "engine/foundation/crc32.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/registry.h"
#include "engine/foundation/resource.h"
#include "engine/render/graph.h"
#include "engine/units/region.h"
#include "engine/world/mouse.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "platform/base/clock.h"
#include "platform/win/menu.h"
#include "platform/win/toolbar.h"
#include "platform/win/window.h"

MAP_EDIT_UNDO_HOOKS EditUndoHooks;

namespace {

// The check-list mode's argument and files.
constexpr const char* kCheckListArgument = "cr_crc";
constexpr const char* kCheckList = "maps\\check_list.lst";
constexpr const char* kCheckList2 = "maps\\check_list2.lst";

// A big Z step outside this range was stored by mistake: the default instead.
constexpr int kBigStepZLimit = 10000;
constexpr int kBigStepZDefault = 90;
constexpr int kGraphDetailDefault = 9;

// The start-up clears these bits of the flag word.
constexpr uint32_t kClearedAtStart = EDIT_MAP_PANEL | EDIT_SORT_BY_NAME | EDIT_FLAG_4 | EDIT_DELETE | EDIT_CELL_STEP |
                                     EDIT_ODD_ROWS | EDIT_AIR_BRUSH | EDIT_RANDOM_DIR | EDIT_TACTIC | EDIT_NEW_MAP |
                                     EDIT_HAS_RUN | EDIT_RUN_TIME;

// The toolbar's buttons in order: image, command, style (a separator has
// neither image nor command).
struct TOOLBAR_BUTTON {
  int image;
  UINT command;
  BYTE style;
};
constexpr BYTE kSep = BYTE(TBSTYLE_SEP);
constexpr BYTE kPush = BYTE(TBSTYLE_BUTTON);
constexpr BYTE kCheck = BYTE(TBSTYLE_CHECK);
constexpr BYTE kGroup = BYTE(TBSTYLE_CHECKGROUP);
constexpr TOOLBAR_BUTTON kToolbarButtons[] = {
    {0, CMD_MAP_PROPERTY, kPush},     {1, CMD_OPEN, kPush},           {2, CMD_SAVE, kPush},
    {0, 0, kSep},                     {3, CMD_UNDO, kPush},           {4, CMD_REDO, kPush},
    {0, 0, kSep},                     {5, CMD_CELL_STEP, kCheck},     {6, CMD_ODD_ROWS, kCheck},
    {7, CMD_DELETE_MODE, kCheck},     {8, CMD_GROUND0, kCheck},       {9, CMD_AIR_BRUSH, kCheck},
    {10, CMD_RANDOM_DIRECTION, kCheck}, {0, 0, kSep},                 {11, CMD_KIND_ALL, kGroup},
    {12, CMD_KIND_DUMMY, kGroup},     {13, CMD_KIND_TERRAIN, kGroup}, {14, CMD_KIND_OBJECT, kGroup},
    {15, CMD_KIND_UNIT, kGroup},      {16, CMD_KIND_AVIA, kGroup},    {17, CMD_KIND_RAILWAY, kGroup},
    {18, CMD_KIND_MENU, kGroup},      {19, CMD_KIND_REGION, kGroup},  {0, 0, kSep},
    {20, CMD_TACTIC_MODE, kCheck},    {0, 0, kSep},                   {21, CMD_GROUP, kCheck},
    {0, 0, kSep},                     {22, CMD_PROPERTIES, kPush},    {0, 0, kSep},
    {23, CMD_PREV_VID, kPush},        {24, CMD_NEXT_VID, kPush},      {0, 0, kSep},
    {25, CMD_OPTIONS, kPush},         {26, CMD_CONTROL_PANEL, kCheck},
};
// Each image of the bitmap strip.
constexpr int kButtonImageWidth = 16;
constexpr int kButtonImageHeight = 15;

// A setting name with the slot digit appended.
STRING SettingForSlot(const char* name, int slot) {
  const char digit[2] = {char('0' + slot), '\0'};
  return STRING(name) + digit;
}

REGISTRY* Settings() { return SettingsRegistry; }

}  // namespace

MAP_EDIT::MAP_EDIT(HINSTANCE instance, HINSTANCE previous, const STRING& commandLine, int showCommand,
                   GRAPH_PARAMS& params)
    : MAP(instance, previous, commandLine, showCommand, params) {
  SetFlag(MAP_EDITOR, true);
  undo_.SetHideListener([this](SPRITE* sprite) { ForgetHiddenSprite(sprite); });
  StartUp(commandLine);
}

void MAP_EDIT::StartUp(const STRING& commandLine) {
  // 2. Check-list mode: two independent checksums logged, and the program
  // ends without the editor set up.
  if (commandLine.Contains(kCheckListArgument)) {
    CRC32 resources, strings;
    resources.CheckList(kCheckList);
    if (ErrorLog) ErrorLog->Log("Check right resource = %u", resources.GetValue());
    strings.CheckList(kCheckList2);
    if (ErrorLog) ErrorLog->Log("Check (check_list2.lst) strings.ini = %u", strings.GetValue());
    SetFlag(MAP_STARTED, false);
    return;
  }
  // 3. A start-up that stopped early leaves nothing to edit.
  if (!IsStarted()) return;
  // 4.
  heldRegion_ = nullptr;
  kind_ = KIND_OBJECT;
  toolbar_ = nullptr;
  controlPanel_ = nullptr;
  editFlags_ &= ~kClearedAtStart;
  airBrushRadius_ = 10;
  airBrushRate_ = 20;
  cellOffsetX_ = cellOffsetY_ = 0;
  lastAutoSave_ = 0;
  // 5.
  ReadSettings();
  // 6.
  CreateToolbar();
  // 7.
  ShowControlPanel(Settings() ? Settings()->GetInt("ControlPanel", 0) : 0);
  if (auto* mouse = dynamic_cast<MOUSE*>(MouseCursorSprite)) mouse->UseSpriteCursor();
  // 8. The logo map counts as a new unnamed map.
  if (GetRequestedMap() == kLogoMap) editFlags_ |= EDIT_NEW_MAP;
  Load(GetRequestedMap());
  KeepWorkAtStart();
  // 9.
  HideStoredVids();
  // 10.
  ReadItemNames();
  // 11. The quest library, from the program's folder; the editor goes on
  // without it.
  questLibrary_ = LoadQuestLibrary(*this);
  // 12. Type 1 is no Object: the first Object type after it becomes current.
  SetCurrentVid(GetVid(1), KIND_OBJECT);
}

void MAP_EDIT::ReadSettings() {
  REGISTRY* settings = Settings();
  if (!settings) return;
  // The later edition keeps the detail level the start-up chose.
  if (!IsLaterEdition() && GlobalGraph)
    GlobalGraph->SetGraphDetail(unsigned(settings->GetInt("GraphDetail", kGraphDetailDefault)));
  SetEditFlag(EDIT_GAMMA_OFF, settings->GetInt("GammaOff", 0) != 0);
  if (HMENU menu = GetWindow() ? plat::GetMenu(GetWindow()) : nullptr)
    plat::CheckMenuItem(menu, CMD_GAMMA_OFF,
                        MF_BYCOMMAND | (TestEditFlag(EDIT_GAMMA_OFF) ? MF_CHECKED : MF_UNCHECKED));
  SetEditFlag(EDIT_DRAW_NAMES, settings->GetInt("DrawName", 0) != 0);
  SetEditFlag(EDIT_MAP_PANEL, settings->GetInt("DrawMap", TestEditFlag(EDIT_MAP_PANEL) ? 1 : 0) != 0);
  bigStepZ_ = settings->GetInt("BigStepZ", kBigStepZDefault);
  SetEditFlag(EDIT_GROUND0, settings->GetInt("Ground0", 1) != 0);
  gridStepX_ = settings->GetInt("GridLineX", 0);
  gridStepY_ = settings->GetInt("GridLineY", 0);
  autoSavePeriod_ = settings->GetInt("AutoSavePeriod", 60000);
  editFlags_ &= ~uint32_t(EDIT_SHIFT_STACKS);
  for (VID*& slot : customVids_) slot = nullptr;
  for (int i = 0; i < kDrawingOverrides; ++i) {
    overrideVids_[i] = settings->GetInt(SettingForSlot("convertDrawingVid", i), 0);
    overrideFiles_[i] = settings->GetString(SettingForSlot("nameDrawingVid", i), "");
    ApplyDrawingOverride(i, false);
  }
  editFlags_ &= ~uint32_t(EDIT_CONTROL_PANEL);
  heldRegion_ = nullptr;
  tacticSavedVid_ = nullptr;
  if (bigStepZ_ > kBigStepZLimit || bigStepZ_ < -kBigStepZLimit) bigStepZ_ = kBigStepZDefault;
}

MAP_EDIT::KEPT_SETTINGS MAP_EDIT::KeptSettings() {
  KEPT_SETTINGS k;
  if (GlobalGraph) k.graphDetail = int(GlobalGraph->GetGraphDetail());
  k.gammaOff = TestEditFlag(EDIT_GAMMA_OFF) ? 1 : 0;
  k.drawName = TestEditFlag(EDIT_DRAW_NAMES) ? 1 : 0;
  k.drawMap = TestEditFlag(EDIT_MAP_PANEL) ? 1 : 0;
  k.ground0 = TestEditFlag(EDIT_GROUND0) ? 1 : 0;
  k.controlPanel = TestEditFlag(EDIT_CONTROL_PANEL) ? 1 : 0;
  k.gridLineX = gridStepX_;
  k.gridLineY = gridStepY_;
  for (int n = 0; n < MAX_VID; ++n)
    if (IsVidLoaded(n) && GetVid(n)->IsHidden()) k.hiddenVids.push_back(n);
  for (int i = 0; i < kDrawingOverrides; ++i) {
    k.overrideVids[size_t(i)] = overrideVids_[i];
    k.overrideFiles[size_t(i)] = overrideFiles_[i];
  }
  return k;
}

void MAP_EDIT::WriteSettings(bool changedOnly) {
  REGISTRY* settings = Settings();
  if (!settings) return;
  KEPT_SETTINGS k = KeptSettings();
  if (changedOnly && writtenSettings_ && *writtenSettings_ == k) return;
  if (k.graphDetail >= 0) settings->SetInt("GraphDetail", k.graphDetail);
  settings->SetInt("GammaOff", k.gammaOff);
  settings->SetInt("DrawName", k.drawName);
  settings->SetInt("DrawMap", k.drawMap);
  settings->SetInt("Ground0", k.ground0);
  settings->SetInt("ControlPanel", k.controlPanel);
  settings->SetInt("GridLineX", k.gridLineX);
  settings->SetInt("GridLineY", k.gridLineY);
  // "AutoSavePeriod" is read at start-up and never written: the options
  // dialog changes the period for the run only.
  std::vector<unsigned char> bytes;
  for (int32_t n : k.hiddenVids)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(uint32_t(n) >> shift));
  settings->SetInt("NoHideVids", int(k.hiddenVids.size()));
  settings->SetData("HideVids", bytes.data(), int(bytes.size()));
  for (int i = 0; i < kDrawingOverrides; ++i) {
    settings->SetInt(SettingForSlot("convertDrawingVid", i), k.overrideVids[size_t(i)]);
    settings->SetString(SettingForSlot("nameDrawingVid", i), k.overrideFiles[size_t(i)]);
  }
  writtenSettings_ = std::move(k);
}

void MAP_EDIT::KeepSettings(bool waiting) {
  WriteSettings(true);
  WriteSettingsStore(waiting ? SETTINGS_WRITE::IDLE : SETTINGS_WRITE::FRAME);
}

void MAP_EDIT::CreateToolbar() {
  if (!GetWindow()) return;
  std::vector<TBBUTTON> buttons;
  for (const TOOLBAR_BUTTON& b : kToolbarButtons) {
    TBBUTTON t;
    t.iBitmap = b.style == kSep ? 0 : b.image;
    t.idCommand = int(b.command);
    t.fsStyle = b.style;
    t.fsState = b.style == kSep ? 0 : TBSTATE_ENABLED;
    if (b.command == CMD_GROUND0 && TestEditFlag(EDIT_GROUND0)) t.fsState |= TBSTATE_CHECKED;
    if (b.command == CMD_KIND_OBJECT) t.fsState |= TBSTATE_CHECKED;
    buttons.push_back(t);
  }
  toolbar_ = plat::CreateToolbarEx(GetWindow(), WS_CHILD | WS_VISIBLE | WS_BORDER | TBSTYLE_TOOLTIPS, kToolbarId,
                                   kToolbarImages, GetInstance(), kToolbarBitmap, buttons.data(), int(buttons.size()),
                                   0, 0, kButtonImageWidth, kButtonImageHeight, sizeof(TBBUTTON));
  if (!toolbar_) {
    Error(ERR_CREATE, "toolbar", 0);
    return;
  }
  // The map is drawn below the toolbar.
  RECT r{};
  plat::GetWindowRect(toolbar_, &r);
  if (GlobalGraph) {
    const VECTOR2 min = GlobalGraph->GetViewportMin(), max = GlobalGraph->GetViewportMax();
    GlobalGraph->SetViewPort(min + VECTOR2(0.0f, float(r.bottom - r.top)), max);
  }
}

void MAP_EDIT::HideStoredVids() {
  REGISTRY* settings = Settings();
  if (!settings) return;
  const int count = settings->GetInt("NoHideVids", 0);
  if (count <= 0) return;
  // The value is read whole, whatever its size; the reader then takes no
  // more numbers than the value holds, the count says and the types allow.
  const int size = settings->GetData("HideVids", nullptr, 0);
  if (size <= 0) return;
  std::vector<unsigned char> buffer(static_cast<size_t>(size));
  const int read = settings->GetData("HideVids", buffer.data(), size);
  buffer.resize(std::min(buffer.size(), size_t(std::max(read, 0))));
  for (int number : ReadHiddenVids(count, buffer.data(), buffer.size()))
    if (IsVidLoaded(number)) GetVid(number)->SetHide(1);
}

void MAP_EDIT::ReadItemNames() { ReadItemNamesFile(kItemNamesFile, itemNames_); }

void MAP_EDIT::ApplyDrawingOverride(int slot, bool reload) {
  if (slot < 0 || slot >= kDrawingOverrides) return;
  const int number = overrideVids_[slot];
  if (number == 0 || !IsVidLoaded(number)) return;
  VID* vid = GetVid(number);
  STRING file = overrideFiles_[slot];
  if (file.IsEmpty()) {
    // After the options dialog an empty name restores the type's own frames.
    if (!reload) return;
    file = vid->FileName;
  }
  if (reload) vid->ReleaseDeviceObjects();
  RESOURCE res;
  if (res.OpenRead(file, FourCC("VID ")) != 0) {
    if (ErrorLog) ErrorLog->Log("LOAD::Can't open file %s", file.c_str());
    return;
  }
  DRAWING_HEAD head;
  if (!ReadDrawingHead(res, &head)) return;
  vid->SetFileHead(head.format, head.frameSpeed, head.frames, head.width, head.height);
  vid->Load(res);
}

MAP_EDIT::~MAP_EDIT() {
  // 1. The quest library takes its window down and goes first of all.
  FreeQuestLibrary(questLibrary_);
  questLibrary_ = nullptr;
  // 2.
  if (auto* mouse = dynamic_cast<MOUSE*>(MouseCursorSprite)) mouse->UseSystemCursor();
  // 3. Check-list mode and a failed start-up write nothing.
  if (IsStarted()) WriteSettings();
  // 4. The selection's references go before the map's sprites.
  selection_.Clear();
}

void MAP_EDIT::DeleteAll() {
  if (ErrorLog) ErrorLog->Log("Undo   release");
  if (EditUndoHooks.Clear) EditUndoHooks.Clear(*this);
  if (ErrorLog) ErrorLog->Log("Select release");
  selection_.Clear();
  heldRegion_ = nullptr;
  // The types the map brought go with it: no slot may keep one.
  for (VID*& slot : customVids_)
    if (slot && slot->IsStoredInMap()) slot = nullptr;
  if (tacticSavedVid_ && tacticSavedVid_->IsStoredInMap()) tacticSavedVid_ = nullptr;
  MAP::DeleteAll();
}

void MAP_EDIT::ForgetHiddenSprite(SPRITE* sprite) {
  // The selection may hold a sprite more than once; its order stays.
  while (selection_.RemoveKeepOrder(sprite) == 0) {
  }
  if (static_cast<SPRITE*>(heldRegion_) == sprite) heldRegion_ = nullptr;
}

void MAP_EDIT::OnSpriteDelete(SPRITE* sprite) {
  if (sprite && sprite->GetRefCount() > 1) selection_.Remove(sprite);
  if (sprite && static_cast<SPRITE*>(heldRegion_) == sprite) heldRegion_ = nullptr;
  MAP::OnSpriteDelete(sprite);
}
