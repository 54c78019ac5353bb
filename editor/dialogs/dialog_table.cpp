/*
 * Keeps a map from dialog template names to window procedures and opens modal dialogs through it.
 * The map is filled from a fixed array on first use; registering, looking up and resetting all
 * work on that one shared map, so a replaced procedure is what the next ShowDialogOver runs. Other
 * helpers here serve the dialog procedures themselves: finding the running editor, showing a
 * report, redrawing the map and clearing remembered values.
 */
#include "editor/dialogs/dialog_table.h"

#include <map>
#include <string>

#include "editor/dialogs/line_editors.h"
#include "editor/map_edit.h"
#include "engine/foundation/dlg_item.h"
#include "engine/foundation/error_log.h"
#include "engine/render/color.h"
#include "engine/render/graph.h"
#include "engine/units/region.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"

namespace {

// The editor's own dialogs.
struct EDITOR_DIALOG {
  const char* templateName;
  DLGPROC proc;
};
constexpr EDITOR_DIALOG kEditorDialogs[] = {
    {"SELECT_VID", SelectVidProc},           {"FIND_SPRITE", FindSpriteProc},
    {"APPABOUT", AboutProc},                 {"MAP_PROPERTY", MapPropertyProc},
    {"CONVERTSPRITE", ConvertSpriteProc},    {"REGION_PROPERTY", RegionPropertyProc},
    // The map info report and the dialog-text editor.
    {"MAP_INFO", MapInfoProc},               {"DIALOG_TEXT", DialogTextProc},
    // The sprite-type editor and the report of unused sprite types.
    {"VID_EDITOR", VidEditorProc},           {"UNUSED_VID", UnusedVidProc},
    // The action-line editors.
    {"EDIT_STACK_LINE", EditStackLineProc},
    {"EDIT_NUMBER_LINE", EditNumberLineProc},
    {"CONVERT_STACK_LINE", ConvertStackLineProc},
    // The property dialogs of the selected units and text sprites.
    {"UNIT_PROPERTY", UnitPropertyProc},     {"TEXT_PROPERTY", TextPropertyProc},
    // The options dialog and the control panel.
    {"OPTIONS", OptionsProc},                {"CONTROL_PANEL", ControlPanelProc},
};

std::map<std::string, DLGPROC> EditorTable() {
  std::map<std::string, DLGPROC> table;
  // Assignment by key means that if a template name stood in the array twice, the later row would
  // win.
  for (const EDITOR_DIALOG& e : kEditorDialogs) table[e.templateName] = e.proc;
  return table;
}

// The function-local static is built at the first call, so the table is ready whichever function
// here is called first. The std::string key makes lookups compare the text of a name, not its
// pointer.
std::map<std::string, DLGPROC>& Dialogs() {
  static std::map<std::string, DLGPROC> table = EditorTable();
  return table;
}

}  // namespace

// The kind tabs of the type chooser and the control panel.
const KIND_TAB kKindTabs[kKindTabCount] = {
    {"Dummy", KIND_DUMMY}, {"Terrain", KIND_TERRAIN}, {"Object", KIND_OBJECT}, {"Unit", KIND_UNIT},
    {"Avia", KIND_AVIA},   {"Menu", KIND_MENU},       {"Railway", KIND_RAILWAY}, {"Region", KIND_REGION},
};
// Kept out of kKindTabs, so a loop up to kKindTabCount does not reach it.
const KIND_TAB kOtherKindTab = {"Other", KIND_OTHER};

void RegisterEditorDialog(const char* templateName, DLGPROC proc) {
  if (!templateName) return;
  if (proc)
    Dialogs()[templateName] = proc;
  else
    Dialogs().erase(templateName);
}

DLGPROC FindEditorDialog(const char* templateName) {
  if (!templateName) return nullptr;
  // find, unlike operator[], adds no null entry for an unknown name.
  auto it = Dialogs().find(templateName);
  return it == Dialogs().end() ? nullptr : it->second;
}

DLGPROC FindEditorDialogOrLog(const char* templateName) {
  DLGPROC proc = FindEditorDialog(templateName);
  if (!proc && ErrorLog) ErrorLog->Log("MAP_EDIT: no dialog procedure for %s", templateName);
  return proc;
}

// Assigning a fresh map drops added templates as well as restoring replaced or removed ones.
void ResetEditorDialogs() { Dialogs() = EditorTable(); }

INT_PTR ReportDialogProc(HWND dialog, UINT message, WPARAM wParam, STRING (*report)()) {
  // The report's read-only edit.
  constexpr int kReport = 1007;
  switch (message) {
    case WM_INITDIALOG:
      // The report is built once, as the dialog opens; later changes to the map do not show in it.
      DLG_EDIT(dialog, kReport).SetItemText(report());
      return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        plat::EndDialog(dialog, LOWORD(wParam) == IDOK ? 1 : 0);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

MAP_EDIT* EditorOfDialog(HWND dialog, UINT message) {
  // The cast gives null both without a map and when the map is not a MAP_EDIT, so callers must
  // check the result on every message.
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  // Only the opening message ends the dialog; the messages that follow just get null.
  if (!edit && message == WM_INITDIALOG) plat::EndDialog(dialog, 0);
  return edit;
}

void RedrawMapBehind(HWND dialog) {
  if (GRAPH* graph = GlobalGraph) {
    graph->Clear(COLOR(0, 0, 0));
    // A frame that can't begin skips the drawing, but PostTact still runs.
    if (graph->PreTact() == GRAPH::PRETACT_OK) graph->Draw(1);
    graph->PostTact(1);
  }
  plat::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void ResetRememberedDialogState() {
  ResetConvertSpriteState();
  ResetMapPropertyState();
  ResetVidEditorState();
  REGION::ResetPropertyDlgState();
  ResetDialogTextState();  // the dialog-text editor's position
  ResetLineEditorState();
  // The unit and text property dialogs.
  ResetUnitPropertyState();
  ResetTextPropertyState();
  // The options dialog and the control panel.
  ResetOptionsState();
  ResetControlPanelState();
}

// ---- Dialogs shown over another dialog ----

INT_PTR ShowDialogOver(HWND owner, const char* templateName) {
  DLGPROC proc = FindEditorDialogOrLog(templateName);
  // -1 keeps a missing procedure apart from Cancel, which ends a dialog with 0.
  if (!proc) return -1;
  return plat::DialogBoxParam(GlobalMap ? GlobalMap->GetInstance() : nullptr, templateName, owner, proc, 0);
}
