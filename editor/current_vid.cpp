// The editor's current sprite type and kind, its sprite factory, and the
// small operations its commands and dialogs share: the menu-bar file name,
// modal dialogs, moving the coordinates of action stacks, the toolbar's
// button states and the control panel.
#include <cmath>

#include "editor/dialogs/dialog_table.h"
#include "editor/map_edit.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/render/graph.h"
#include "engine/render/vid.h"
#include "engine/units/balloon.h"
#include "engine/units/civ_robot.h"
#include "engine/units/creature.h"
#include "engine/units/rail.h"
#include "engine/units/region.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/dialog.h"
#include "platform/win/menu.h"
#include "platform/win/window.h"

namespace {

// The control panel's template.
constexpr const char* kControlPanelTemplate = "CONTROL_PANEL";

// The toolbar button of each kind.
struct KIND_BUTTON {
  int kind;
  UINT command;
};
constexpr KIND_BUTTON kKindButtons[] = {
    {KIND_DUMMY, CMD_KIND_DUMMY}, {KIND_TERRAIN, CMD_KIND_TERRAIN}, {KIND_OBJECT, CMD_KIND_OBJECT},
    {KIND_UNIT, CMD_KIND_UNIT},   {KIND_AVIA, CMD_KIND_AVIA},       {KIND_MENU, CMD_KIND_MENU},
    {KIND_RAILWAY, CMD_KIND_RAILWAY}, {KIND_ALL, CMD_KIND_ALL},     {KIND_REGION, CMD_KIND_REGION},
    {KIND_OTHER, CMD_KIND_ALL},
};

// The slot of a kind's last type.
int CustomSlot(int kind) {
  for (int i = 0; i < kCustomVidSingleSlots; ++i)
    if (kind == 1 << i) return i;
  return kCustomVidSingleSlots;
}

// The action codes whose lines hold a map point: all three coordinates, or
// x and y only.
bool MovesXYZ(int code) {
  return code == ACT_MOVE || code == ACT_MOVE_ACCURATELY || code == ACT_STAND_FIRM || code == ACT_CHANGE_COOR;
}
bool MovesXY(int code) { return code == ACT_COOR_ATTACK || code == ACT_FLAGMAN_TRIGGER; }

int32_t Shifted(int32_t value, float by) { return int32_t(std::lround(double(value) + double(by))); }

// A menu item's text (by position or by command), and the menu bar redrawn.
void SetMenuText(HWND window, UINT item, bool byPosition, const STRING& text) {
  HMENU menu = window ? plat::GetMenu(window) : nullptr;
  if (!menu) return;
  MENUITEMINFOA info;
  info.fMask = MIIM_TYPE;
  info.fType = MFT_STRING;
  info.dwTypeData = const_cast<LPSTR>(text.c_str());
  plat::SetMenuItemInfo(menu, item, byPosition, &info);
  plat::DrawMenuBar(window);
}

}  // namespace

VID* MAP_EDIT::GetCustomVid(int kind) const { return customVids_[CustomSlot(kind)]; }

void MAP_EDIT::SetCustomVid(int kind, VID* vid) { customVids_[CustomSlot(kind)] = vid; }

VID* MAP_EDIT::GetPointerVid() const { return MouseCursorSprite ? MouseCursorSprite->GetVid() : nullptr; }

void MAP_EDIT::EnableButton(UINT command, bool on) {
  if (toolbar_) plat::SendMessage(toolbar_, TB_ENABLEBUTTON, command, MAKELPARAM(on ? 1 : 0, 0));
}

void MAP_EDIT::CheckButton(UINT command, bool on) {
  if (toolbar_) plat::SendMessage(toolbar_, TB_CHECKBUTTON, command, MAKELPARAM(on ? 1 : 0, 0));
}

void MAP_EDIT::SetCurrentVid(VID* vid, int kind) {
  // 1.
  cellOffsetX_ = cellOffsetY_ = 0;
  if (!vid) return;
  // 2. A type of another kind gives way to the kind's last type, else to
  // the next type of the kind; a kind without types changes nothing.
  if (!vid->TestSpriteType(uint32_t(kind))) {
    if (kind <= KIND_REGION) {
      if (VID* custom = GetCustomVid(kind)) {
        vid = custom;
      } else {
        const int next = NextVidOfKind(vid->Number, uint32_t(kind));
        VID* found = next >= 0 ? GetVid(next) : &EmptyVid;
        if (found == &EmptyVid) return;
        vid = found;
        SetCustomVid(kind, vid);
      }
    }
  } else {
    SetCustomVid(kind, vid);
  }
  // 3.
  const int previousKind = kind_;
  kind_ = kind;
  const bool kindChanged = previousKind != kind;
  // 4. Tactic mode previews nothing: the pointer takes its own type.
  if (TestEditFlag(EDIT_TACTIC)) {
    vid = GetVid(1);
  } else if (kindChanged) {
    selection_.Clear();
    if ((previousKind < KIND_RAILWAY) != (kind < KIND_RAILWAY)) {
      const bool placing = kind < KIND_RAILWAY;
      for (UINT command : {CMD_CELL_STEP, CMD_ODD_ROWS, CMD_AIR_BRUSH, CMD_RANDOM_DIRECTION})
        EnableButton(command, placing);
      EnableButton(CMD_DELETE_MODE, kind <= KIND_REGION);
      EnableButton(CMD_GROUND0, kind < KIND_REGION);
    }
  }
  // 5.
  if (vid != GetPointerVid() || kindChanged) {
    STRING text;
    if (TestEditFlag(EDIT_TACTIC))
      text = "Tactic mode";
    else if (!IsLaterEdition() && kind == KIND_REGION)
      text = "Region edit mode";
    else if (!IsLaterEdition() && kind > KIND_REGION)
      text = "Unknown mode";
    else
      vid->GetListName(text);
    SetMenuText(GetWindow(), kModeMenuPosition, true, text);
    if (MouseCursorSprite) MouseCursorSprite->Action(ACT_CHANGE_VID, vid->Number, 0, 0);
    if (controlPanel_) ControlPanelDlg(controlPanel_, kindChanged ? kPanelKindChanged : kPanelVidChanged, 0, 0);
    if (kindChanged)
      for (const KIND_BUTTON& b : kKindButtons)
        if (b.kind == kind) CheckButton(b.command, true);
  }
  // 6. The region tool works on a held region: the first one of the map
  // when none is held, and the pointer previews its type.
  if (kind == KIND_REGION) {
    if (!heldRegion_) StepRegion(true);
    if (heldRegion_ && MouseCursorSprite)
      MouseCursorSprite->Action(ACT_CHANGE_VID, heldRegion_->GetVid()->Number, 0, 0);
  }
}

void MAP_EDIT::UpdateMapName() {
  // A trailing "*" marks a map changed since it was loaded or saved.
  SetMenuText(GetWindow(), CMD_MAP_NAME, false, work_.changed ? fileName_ + "*" : fileName_);
}

INT_PTR MAP_EDIT::DoModal(LPCSTR templateName, DLGPROC proc) {
  if (GlobalGraph) GlobalGraph->EnterGDI();
  const INT_PTR result = plat::DialogBoxParam(GetInstance(), templateName, GetWindow(), proc, 0);
  if (GlobalGraph) GlobalGraph->LeaveGDI();
  return result;
}

void MAP_EDIT::ShiftStackCoordinates(SPRITE* sprite, const VECTOR3& offset) {
  if (!sprite) return;
  for (int stack = 0; stack < 4; ++stack) {
    const int lines = sprite->GetStack(stack).Count();
    for (int j = 0; j < lines; ++j) {
      ACT* line = sprite->GetActAt(stack, j);
      if (!line) continue;
      if (MovesXYZ(line->code) || MovesXY(line->code)) {
        line->var1 = Shifted(line->var1, offset.x);
        line->var2 = Shifted(line->var2, offset.y);
      }
      if (MovesXYZ(line->code)) line->var3 = Shifted(line->var3, offset.z);
    }
  }
}

void MAP_EDIT::ShowControlPanel(int show) {
  DLGPROC proc = FindEditorDialog(kControlPanelTemplate);
  if (controlPanel_ && !show) {
    plat::DestroyWindow(controlPanel_);
    controlPanel_ = nullptr;
    if (GlobalGraph) GlobalGraph->SetViewPort(GlobalGraph->GetViewportMin(), panelViewportMax_);
  } else if (!controlPanel_ && show && proc && GlobalGraph) {
    panelViewportMax_ = GlobalGraph->GetViewportMax();
    controlPanel_ = plat::CreateDialogParam(GetInstance(), kControlPanelTemplate, GetWindow(), proc, 0);
    if (controlPanel_) {
      RECT panel{}, client{}, bar{};
      plat::GetWindowRect(controlPanel_, &panel);
      plat::GetClientRect(GetWindow(), &client);
      if (toolbar_) plat::GetWindowRect(toolbar_, &bar);
      const VECTOR2 screen = GlobalGraph->GetScreenSize();
      const int width = int(panel.right - panel.left);
      const int x = int(screen.x - GlobalGraph->GetViewportLeft()) - width;
      const int y = int(client.top) + int(bar.bottom - bar.top) - 2;
      plat::SetWindowPos(controlPanel_, nullptr, x, y, width, int(screen.y - GlobalGraph->GetViewportTop()) + 2,
                         SWP_SHOWWINDOW | SWP_NOZORDER);
      GlobalGraph->SetViewPort(GlobalGraph->GetViewportMin(),
                               VECTOR2(screen.x - float(width), GlobalGraph->GetViewportBottom()));
      plat::SetFocus(GetWindow());
      plat::EnableWindow(controlPanel_, false);
    }
  }
  // Without a panel to show the bit still keeps the stored choice.
  SetEditFlag(EDIT_CONTROL_PANEL, show != 0);
  CheckButton(CMD_CONTROL_PANEL, show != 0);
}

SPRITE* MAP_EDIT::CreateSprite(VID* vid, const VECTOR3& coor, DIRECTION dir, SPRITE* parent) {
  // 1.
  if (!vid || vid == &EmptyVid) return nullptr;
  // 2. A region may give a source type another type at this point.
  if (vid->Flags & VF_REGION_CONVERSION) {
    vid = ConvertRegionVid(vid, coor);
    if (!vid || vid == &EmptyVid) return nullptr;
  }
  // 3.
  if (vid->InstanceLimit >= 0 && vid->GetSpriteCount() >= vid->InstanceLimit) return nullptr;
  // 4.
  if (SPRITE* made = CreateEditorClass(vid, coor, dir, parent)) return made;
  return MAP::CreateSprite(vid, coor, dir, parent);
}

SPRITE* MAP_EDIT::CreateEditorClass(VID* vid, const VECTOR3& coor, DIRECTION dir, SPRITE* parent) {
  // Buildings (3) and depots (24) come from the map's factory with the
  // other unit kinds.
  switch (vid->SpriteClass) {
    case B_CIV_ROBOT: return new CIV_ROBOT(vid, coor, dir, parent);
    case B_RAIL: return new RAIL(vid, coor, dir, parent);
    case B_CREATURE: return new CREATURE(vid, coor, dir, parent);
    case B_BALLOON: return new BALLOON(vid, coor, dir, parent);
    default: return nullptr;
  }
}
