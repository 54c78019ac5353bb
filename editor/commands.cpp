// The editor's window procedure: the toolbar's tool-tips, the control
// panel's switch as the pointer crosses into it, tactic mode's Ctrl+[ and ],
// and the commands of the menu, the accelerators and the toolbar.
#include <ctime>
#include <string>

#include "editor/dialogs/dialog_table.h"
#include "editor/map_edit.h"
#include "editor/quest_binding.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/input/input.h"
#include "engine/render/graph.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "platform/base/paths.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/dialog.h"
#include "platform/win/menu.h"
#include "platform/win/resources.h"
#include "platform/win/window.h"

namespace {

// Input codes of the map's input record.
constexpr int kInputCtrl = 33;
constexpr int kInputShift = 34;
// The '[' and ']' keys.
constexpr WPARAM kKeyOpenBracket = 219;
constexpr WPARAM kKeyCloseBracket = 221;

// The tool-tip's text stays in this buffer after the notification returns.
constexpr int kTooltipBytes = 256;
char g_tooltip[kTooltipBytes];

// The commands that open a dialog: its template, whether it is shown
// without GDI mode, and the edition that has the command.
enum class EditionOnly { Both, First, Later };
struct DIALOG_COMMAND {
  UINT command;
  const char* templateName;
  bool direct;
  EditionOnly edition;
};
constexpr DIALOG_COMMAND kDialogCommands[] = {
    {CMD_ABOUT, "APPABOUT", false, EditionOnly::First},
    {CMD_CONVERT_SPRITE, "CONVERTSPRITE", false, EditionOnly::Both},
    {CMD_SELECT_VID, "SELECT_VID", false, EditionOnly::Both},
    {CMD_MAP_INFO, "MAP_INFO", false, EditionOnly::Both},
    {CMD_CONVERT_STACK_LINE, "CONVERT_STACK_LINE", true, EditionOnly::Both},
    {CMD_UNUSED_VIDS, "UNUSED_VID", false, EditionOnly::Later},
};

// The commands that set the current kind.
struct KIND_COMMAND {
  UINT command;
  int kind;
};
constexpr KIND_COMMAND kKindCommands[] = {
    {CMD_KIND_DUMMY, KIND_DUMMY}, {CMD_KIND_TERRAIN, KIND_TERRAIN}, {CMD_KIND_OBJECT, KIND_OBJECT},
    {CMD_KIND_UNIT, KIND_UNIT},   {CMD_KIND_AVIA, KIND_AVIA},       {CMD_KIND_MENU, KIND_MENU},
    {CMD_KIND_RAILWAY, KIND_RAILWAY}, {CMD_KIND_ALL, KIND_ALL},
};

// The commands the menus offer that do nothing.
constexpr UINT kCommandsWithoutAction[] = {CMD_HELP, CMD_RECALC_GRID_Z, CMD_INVISIBLE_OBJECT, CMD_REBUILD_GROUND,
                                           CMD_FIND_NEXT};

bool Offered(EditionOnly edition) {
  return edition == EditionOnly::Both || (edition == EditionOnly::Later) == IsLaterEdition();
}

// The flag each toggle command switches.
struct TOGGLE_COMMAND {
  UINT command;
  uint32_t flag;
};
constexpr TOGGLE_COMMAND kToggleCommands[] = {
    {CMD_ODD_ROWS, EDIT_ODD_ROWS}, {CMD_DELETE_MODE, EDIT_DELETE},          {CMD_GROUND0, EDIT_GROUND0},
    {CMD_AIR_BRUSH, EDIT_AIR_BRUSH}, {CMD_RANDOM_DIRECTION, EDIT_RANDOM_DIR},
};

}  // namespace

STRING ScreenShotName(const std::tm& local) {
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::string name = std::string("Screens\\") + stamp + ".bmp";
  // The time's colons cannot stand in a file name: 12:05:33 becomes 12h05m33.
  for (char mark : {'h', 'm', 's'}) {
    const size_t colon = name.find(':');
    if (colon == std::string::npos) break;
    name[colon] = mark;
  }
  return STRING(name.c_str());
}

bool MAP_EDIT::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  NoteInput(message);
  switch (message) {
    case WM_CLOSE:
      // Exit, Alt+F4 and the window's close box all end here. While a modal
      // dialog (or the question itself) is up, the window stays.
      if (!plat::IsWindowEnabled(window) || !AskToKeepWork()) return true;
      break;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), wParam);
      return true;
    case WM_NOTIFY:
      OnNotify(lParam);
      return true;
    case WM_INITMENUPOPUP:
      return true;
    case WM_NCHITTEST:
      OnHitTest(lParam);
      break;
    case WM_KEYDOWN:
      OnKeyDown(wParam);
      break;
    default:
      break;
  }
  return MAP::WndProc(window, message, wParam, lParam);
}

void MAP_EDIT::OnNotify(LPARAM lParam) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (!hdr || hdr->code != TTN_NEEDTEXTA) return;
  auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
  // A button without a string gets an empty text.
  plat::LoadString(GetInstance(), UINT(hdr->idFrom), g_tooltip, kTooltipBytes);
  info->lpszText = g_tooltip;
}

void MAP_EDIT::OnHitTest(LPARAM lParam) {
  RECT window{};
  plat::GetWindowRect(GetWindow(), &window);
  const VECTOR2 point(float(GET_X_LPARAM(lParam) - window.left), float(GET_Y_LPARAM(lParam) - window.top));
  const bool overPanel =
      GlobalGraph && point.x > GlobalGraph->GetViewportRight() && point.y > GlobalGraph->GetViewportTop();
  if (overPanel) {
    GetInput().SetMousePos(point);
    if (controlPanel_) plat::EnableWindow(controlPanel_, true);
    return;
  }
  if (!controlPanel_) return;
  const bool wasEnabled = plat::IsWindowEnabled(controlPanel_);
  plat::EnableWindow(controlPanel_, false);
  if (wasEnabled) plat::SetFocus(GetWindow());
}

void MAP_EDIT::OnKeyDown(WPARAM key) {
  if (!TestEditFlag(EDIT_TACTIC) || !GetInput().Get(kInputCtrl)) return;
  if (key != kKeyOpenBracket && key != kKeyCloseBracket) return;
  const float step = GetInput().Get(kInputShift) ? float(bigStepZ_) : 1.0f;
  const VECTOR3 move = key == kKeyOpenBracket ? VECTOR3(0.0f, step, step) : VECTOR3(0.0f, -step, -step);
  for (int i = 0; i < selection_.Count(); ++i)
    if (SPRITE* s = selection_[i]) s->SetCoor(s->GetCoor() + move);
}

void MAP_EDIT::OnCommand(UINT command, WPARAM wParam) {
  // Tactic mode and its edit commands (tools/tactic.cpp).
  if (TacticCommand(command)) return;
  for (const KIND_COMMAND& k : kKindCommands) {
    if (k.command != command) continue;
    // The later edition's "Other" takes the button of all kinds.
    const int kind = command == CMD_KIND_ALL && IsLaterEdition() ? KIND_OTHER : k.kind;
    SetCurrentVid(GetPointerVid(), kind);
    return;
  }
  for (const TOGGLE_COMMAND& t : kToggleCommands) {
    if (t.command != command) continue;
    editFlags_ ^= t.flag;
    return;
  }
  for (const DIALOG_COMMAND& d : kDialogCommands) {
    if (d.command != command) continue;
    if (!Offered(d.edition)) return;
    DLGPROC proc = FindEditorDialogOrLog(d.templateName);
    if (!proc) return;
    if (d.direct)
      plat::DialogBoxParam(GetInstance(), d.templateName, GetWindow(), proc, 0);
    else
      DoModal(d.templateName, proc);
    return;
  }
  for (UINT none : kCommandsWithoutAction)
    if (none == command) return;
  switch (command) {
    // ---- Files, type stepping and the Region kind ----
    case CMD_OPEN:
    case CMD_MAP_NAME:
      OpenCommand();
      return;
    case CMD_SAVE:
      SaveCommand();
      return;
    case CMD_SAVE_AS:
      SaveAsCommand();
      return;
    case CMD_NEW_MAP:
      NewMapCommand();
      return;
    case CMD_MAP_PROPERTY:
      MapPropertyCommand();
      return;
    case CMD_GAMMA_OFF:
      ToggleGammaOff();
      return;
    case CMD_PREV_VID:
    case CMD_NEXT_VID:
    case CMD_KIND_REGION: {
      const int kind = command == CMD_KIND_REGION ? int(KIND_REGION) : kind_;
      const int number = command == CMD_PREV_VID ? SelectPrev(kind) : SelectNext(kind);
      if (number >= 0) SetCurrentVid(GetVid(number), kind);
      return;
    }
    // ---- The quest library: its main window opened, and its notification
    // that the window is done (editor/quest_binding.h) ----
    case CMD_QUEST_EDITOR:
      OpenQuestEditor(*this, questLibrary_, GetWindow());
      return;
    case CMD_QUEST_NOTIFY:
      // The quest library's window closed: drawing resumes.
      if (IsQuestNotification(wParam) && GlobalGraph) GlobalGraph->LeaveGDI();
      return;
    case CMD_EXIT:
      plat::PostMessage(GetWindow(), WM_CLOSE, 0, 0);
      return;
    case CMD_CELL_STEP:
      cellOffsetX_ = cellOffsetY_ = 0;
      editFlags_ ^= EDIT_CELL_STEP;
      CheckButton(CMD_CELL_STEP, TestEditFlag(EDIT_CELL_STEP));
      return;
    case CMD_NEW_GRID_Z:
      CreateGridZ();
      return;
    case CMD_CENTRE_MAP:
      LookAt(GetSize() * 0.5f, 0);
      return;
    case CMD_CENTRE_SCREEN:
      GetInput().SetCursor(GetScreenSize() * 0.5f);
      return;
    case CMD_CONTROL_PANEL:
      ShowControlPanel(TestEditFlag(EDIT_CONTROL_PANEL) ? 0 : 1);
      return;
    // The options dialog; its drawing overrides are applied again whether
    // it ended with OK or not (an empty file name there gives the type its
    // own frames back).
    case CMD_OPTIONS:
      if (DLGPROC proc = FindEditorDialogOrLog("OPTIONS")) DoModal("OPTIONS", proc);
      for (int slot = 0; slot < kDrawingOverrides; ++slot) ApplyDrawingOverride(slot, true);
      return;
    case CMD_RUN_TIME:
      ToggleRunTime();
      return;
    case CMD_UNDO:
      if (EditUndoHooks.Undo) EditUndoHooks.Undo(*this);
      return;
    case CMD_REDO:
      if (EditUndoHooks.Redo) EditUndoHooks.Redo(*this);
      return;
    case CMD_SCREENSHOT:
      if (IsLaterEdition()) SaveScreen();
      return;
    // ---- The mouse tool's command (tools/place.cpp) ----
    case CMD_FILL:
      FillCommand();
      return;
    case CMD_MAP_PANEL:
      if (!IsLaterEdition()) return;
      editFlags_ ^= EDIT_MAP_PANEL;
      if (HMENU menu = GetWindow() ? plat::GetMenu(GetWindow()) : nullptr)
        plat::CheckMenuItem(menu, CMD_MAP_PANEL,
                            MF_BYCOMMAND | (TestEditFlag(EDIT_MAP_PANEL) ? MF_CHECKED : MF_UNCHECKED));
      return;
    default:
      return;
  }
}

void MAP_EDIT::SaveScreen() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const STRING name = ScreenShotName(local);
  // The folder is made when the first picture is taken.
  plat::CreateDirectory("Screens");
  const VECTOR2 screen = GetScreenSize();
  SaveScreenShot(name, 0, 0, int(screen.x), int(screen.y));
}
