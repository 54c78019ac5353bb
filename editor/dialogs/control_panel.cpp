// "CONTROL_PANEL": the modeless strip right of the map view. The kinds as
// tabs, the loaded types of the current kind as a tree, twelve favourite
// types kept in the settings store, and a status line. Picking a type in it
// makes that type current; the editor tells it of every change of the
// current kind (0x6000) or type (0x6001) by calling its procedure directly.
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>

#include "editor/dialogs/dialog_table.h"
#include "editor/map_edit.h"
#include "engine/foundation/dlg_item.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/int_arith.h"
#include "engine/foundation/registry.h"
#include "engine/input/input.h"
#include "engine/render/graph.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"

namespace {

constexpr int kStatusLine = 1007;
constexpr int kKindTabControl = 1104;
constexpr int kTypeTree = 1111;
constexpr int kSort = 2003;
constexpr int kFirstSlot = 1092;
constexpr int kLastSlot = 1103;
// The text of a slot without a loaded type.
constexpr const char* kUnsetSlotText = "unsetted";
// The settings value of slot i: "CustomVid" and i in decimal.
constexpr const char* kSlotSetting = "CustomVid";
// The tabs' narrowest width, in pixels.
constexpr int kTabMinWidth = 50;
constexpr int kTabMinWidthLater = 42;

// The later edition's two further tabs: cannons and plain sprites, and
// every kind at once (it goes through SetCurrentVid as any kind above 128).
constexpr int kKindEverything = 1567;
const KIND_TAB kLaterTabs[] = {kOtherKindTab, {"All", kKindEverything}};

// The panel's state for the run. The pending type is the one a double click
// stores in its slot: the type current before the click (the first click of
// a double click makes the slot's old type current) or the type last picked
// in the tree. It is kept by number, so that a type released with its map
// cannot be reached through it.
struct CONTROL_PANEL_STATE {
  CONTROL_PANEL_STATE() { favourites.fill(-1); }
  std::array<int, kControlPanelSlots> favourites;
  int pendingVid = -1;
  int depth = 0;
};
CONTROL_PANEL_STATE& State() {
  static CONTROL_PANEL_STATE state;
  return state;
}

// The re-entry counter: raised while a message is handled, so that the
// tree's selection notifications that the panel's own fills cause (at a
// depth above 1) are told from the user's.
struct DEPTH_GUARD {
  DEPTH_GUARD() { ++State().depth; }
  ~DEPTH_GUARD() { --State().depth; }
  DEPTH_GUARD(const DEPTH_GUARD&) = delete;
  DEPTH_GUARD& operator=(const DEPTH_GUARD&) = delete;
};

STRING SlotSetting(int slot) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%d", kSlotSetting, slot);
  return STRING(name);
}

int VidNumber(const VID* vid) { return vid ? vid->Number : -1; }

// A whole number for the status line; values beyond an int's range are held
// to it.
int Whole(float value) { return TruncToInt(value); }

void ShowSlot(const MAP_EDIT& edit, HWND dialog, int slot) {
  const int number = State().favourites[size_t(slot)];
  STRING text(kUnsetSlotText);
  if (const VID* vid = edit.FindLoadedVid(number)) vid->GetListName(text);
  DLG_RADIO(dialog, kFirstSlot, kLastSlot).SetItemText(slot, text);
}

// The first slot holding the pointer's type is checked, none when no slot does.
void CheckFavourite(const MAP_EDIT& edit, HWND dialog) {
  const int number = VidNumber(edit.GetPointerVid());
  int checked = -1;
  for (int slot = 0; slot < kControlPanelSlots && checked < 0; ++slot)
    if (State().favourites[size_t(slot)] == number) checked = slot;
  DLG_RADIO(dialog, kFirstSlot, kLastSlot).Check(checked);
}

void FillTree(MAP_EDIT& edit, HWND dialog) {
  // Tactic mode previews no type: nothing is selected.
  const int selected = edit.IsTacticMode() ? -1 : VidNumber(edit.GetPointerVid());
  edit.FillVidTree(plat::GetDlgItem(dialog, kTypeTree), uint32_t(edit.GetKind()), selected,
                   edit.TestEditFlag(EDIT_SORT_BY_NAME));
}

void InitPanel(MAP_EDIT& edit, HWND dialog) {
  REGISTRY* settings = SettingsRegistry;
  for (int slot = 0; slot < kControlPanelSlots; ++slot) {
    State().favourites[size_t(slot)] = settings ? settings->GetInt(SlotSetting(slot), -1) : -1;
    ShowSlot(edit, dialog, slot);
  }
  FillTree(edit, dialog);
  const DLG_TAB tabs(dialog, kKindTabControl);
  for (const KIND_TAB& tab : kKindTabs) tabs.InsertItem(tab.text, tab.kind);
  if (IsLaterEdition())
    for (const KIND_TAB& tab : kLaterTabs) tabs.InsertItem(tab.text, tab.kind);
  tabs.SetMinWidth(IsLaterEdition() ? kTabMinWidthLater : kTabMinWidth);
  tabs.SelectByData(edit.GetKind());
  DLG_CHECK(dialog, kSort).SetCheck(edit.TestEditFlag(EDIT_SORT_BY_NAME));
  // The status line is written only here.
  INPUT& input = edit.GetInput();
  VID* pointer = edit.GetPointerVid();
  const VECTOR2 at = input.GetCursorPtr();
  const DIRECTION dir = MouseCursorSprite ? MouseCursorSprite->GetDirection() : DIRECTION(0);
  const float ground = pointer ? edit.GetVidGroundZ(pointer, at, dir) : 0.0f;
  const float depth = GlobalGraph ? GlobalGraph->GetDepthAt(input.GetMousePos()) : 0.0f;
  char status[128];
  std::snprintf(status, sizeof status, "%-8i %-8i %6i+%-20i %i", Whole(at.x), Whole(at.y), Whole(edit.GetZOffset()),
                Whole(ground), Whole(depth));
  DLG_EDIT(dialog, kStatusLine).SetItemText(status);
}

}  // namespace

int GetControlPanelFavourite(int slot) {
  return slot >= 0 && slot < kControlPanelSlots ? State().favourites[size_t(slot)] : -1;
}

void ResetControlPanelState() { State() = CONTROL_PANEL_STATE(); }

INT_PTR ControlPanelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  return edit ? edit->ControlPanelDlg(dialog, message, wParam, lParam) : 0;
}

INT_PTR MAP_EDIT::ControlPanelDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const DEPTH_GUARD guard;
  CONTROL_PANEL_STATE& state = State();
  const DLG_RADIO slots(dialog, kFirstSlot, kLastSlot);
  // A loaded type made current, after leaving the tactic mode.
  const auto takeAsCurrent = [this](int number) {
    if (IsTacticMode()) plat::SendMessage(GetWindow(), WM_COMMAND, CMD_TACTIC_MODE, 0);
    VID* vid = GetVid(number);
    SetCurrentVid(vid, int(vid->SpriteType));
  };
  switch (message) {
    case WM_INITDIALOG:
      InitPanel(*this, dialog);
      return 1;
    case kPanelKindChanged:
      DLG_TAB(dialog, kKindTabControl).SelectByData(kind_);
      FillTree(*this, dialog);
      CheckFavourite(*this, dialog);
      return 0;
    case kPanelVidChanged:
      if (VID* pointer = GetPointerVid())
        DLG_TREE(dialog, kTypeTree).SelectItem(reinterpret_cast<HTREEITEM>(pointer->TreeItem));
      CheckFavourite(*this, dialog);
      return 0;
    case WM_NCHITTEST: {
      // The map's pointer follows the mouse over the panel.
      RECT window{};
      plat::GetWindowRect(GetWindow(), &window);
      GetInput().SetMousePos(
          VECTOR2(float(GET_X_LPARAM(lParam) - window.left), float(GET_Y_LPARAM(lParam) - window.top)));
      return 0;
    }
    case WM_NOTIFY: {
      const DLG_TAB tabs(dialog, kKindTabControl);
      if (tabs.IsSelChange(message, wParam, lParam)) {
        SetCurrentVid(GetPointerVid(), int(tabs.GetCurData()));
        return 0;
      }
      const DLG_TREE tree(dialog, kTypeTree);
      if (!tree.IsSelChanged(message, wParam, lParam) || state.depth != 1) return 0;
      const auto* change = reinterpret_cast<const NMTREEVIEWA*>(lParam);
      if (!change->itemNew.hItem) return 0;
      // A folder of the tree carries no type.
      const int number = int(tree.GetItemData(change->itemNew.hItem));
      if (!IsVidLoaded(number)) return 0;
      state.pendingVid = number;
      takeAsCurrent(number);
      return 0;
    }
    case WM_COMMAND:
      break;
    default:
      return 0;
  }
  if (const int slot = slots.GetClicked(message, wParam); slot >= 0) {
    state.pendingVid = VidNumber(GetPointerVid());
    // A slot whose type is not loaded (shown "unsetted") makes nothing current.
    const int number = state.favourites[size_t(slot)];
    if (number < 0 || !IsVidLoaded(number)) return 1;
    takeAsCurrent(number);
    return 1;
  }
  if (const int slot = slots.GetDoubleClicked(message, wParam); slot >= 0) {
    if (!IsVidLoaded(state.pendingVid)) state.pendingVid = VidNumber(GetPointerVid());
    VID* vid = FindLoadedVid(state.pendingVid);
    if (!vid) return 1;
    state.favourites[size_t(slot)] = vid->Number;
    ShowSlot(*this, dialog, slot);
    if (SettingsRegistry) SettingsRegistry->SetInt(SlotSetting(slot), vid->Number);
    SetCurrentVid(vid, int(vid->SpriteType));
    state.pendingVid = -1;
    return 1;
  }
  if (DLG_CHECK(dialog, kSort).IsClicked(message, wParam)) {
    editFlags_ ^= EDIT_SORT_BY_NAME;
    DLG_CHECK(dialog, kSort).SetCheck(TestEditFlag(EDIT_SORT_BY_NAME));
    FillTree(*this, dialog);
    return 1;
  }
  return 0;
}
