// The editor's dialog table: the procedure of each dialog template. The
// table starts with the editor's own dialogs (the procedures below, each in
// its file in editor/dialogs/); a command that opens a template without a
// procedure logs the missing entry and does nothing. Tests may put a
// procedure of their own in a template's place and reset the table after.
#pragma once

#include "engine/foundation/text_string.h"
#include "platform/win/winuser_defs.h"

// Registers (or replaces, or with null removes) the procedure of a template.
void RegisterEditorDialog(const char* templateName, DLGPROC proc);
// The procedure of a template; null when none is registered.
DLGPROC FindEditorDialog(const char* templateName);
// The same, with a missing procedure logged.
DLGPROC FindEditorDialogOrLog(const char* templateName);
// The region's own dialog, shown for a region picked or drawn.
inline constexpr const char* kRegionPropertyTemplate = "REGION_PROPERTY";
// A read-only report dialog's messages: the text `report` builds is shown
// in its edit when it opens; OK ends it with 1, Cancel with 0.
INT_PTR ReportDialogProc(HWND dialog, UINT message, WPARAM wParam, STRING (*report)());
// The table as the editor starts with it: its own dialogs' procedures.
void ResetEditorDialogs();

// The dialog procedures. Those that work on the editor hand the message to
// the member of the one MAP_EDIT of the same name ("SELECT_VID" to
// MAP_EDIT::SelectVidDlg and so on); they end the dialog with 0 when no
// editor runs.
INT_PTR SelectVidProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR FindSpriteProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR MapPropertyProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR ConvertSpriteProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR RegionPropertyProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The sprite-type editor (no command opens it) and the later edition's
// report of unused sprite types (a free procedure: it works on no editor
// member).
INT_PTR VidEditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR UnusedVidProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The property dialogs of the selected units and text sprites.
INT_PTR UnitPropertyProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR TextPropertyProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

class MAP_EDIT;
// The editor a dialog procedure hands its messages to; without one running
// the dialog ends with 0 as it opens, and null is returned.
MAP_EDIT* EditorOfDialog(HWND dialog, UINT message);

// Draws the map once more behind a dialog, with the values just changed
// (the renderer's target cleared to black, a frame begun, the world drawn
// and the frame shown), then repaints the dialog over it.
void RedrawMapBehind(HWND dialog);

// ---- What the dialogs remember from one opening to the next, for the run ----
// (The name "FIND_SPRITE" took last is the editor's: MAP_EDIT::GetFindSpriteText.)
// The fields of "CONVERTSPRITE".
struct CONVERT_SPRITE_STATE {
  int sourceVid = 5;
  int destinationVid = 5;
  bool keepSource = true;
  int directions[4] = {};  // begin and end of the source, then of the destination
  int shift[3] = {};       // x, y, z
};
const CONVERT_SPRITE_STATE& GetConvertSpriteState();
// Every dialog's remembered values back to those of the program's start.
void ResetRememberedDialogState();
// The parts of that reset, one per dialog that remembers something.
void ResetConvertSpriteState();
void ResetMapPropertyState();
// The unit property dialog's working state and line clipboard; the text
// property dialog's working word and clear-stacks flag.
void ResetUnitPropertyState();
void ResetTextPropertyState();

// ---- The map info report and the dialog-text editor ----
// "MAP_INFO" and "DIALOG_TEXT", both opened over the stack-line editor (and
// "MAP_INFO" by the map info command too).
INT_PTR MapInfoProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR DialogTextProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The dialog that "DIALOG_TEXT" scrolls to: its tag in "text\dialogs.txt" is
// "<number_subNumber>", or "<number>" when the sub-number is 0. The stack-line
// editor sets it from its var1 and var2 fields before it opens the dialog.
struct DIALOG_TEXT_POSITION {
  int number = 0;
  int subNumber = 0;
};
DIALOG_TEXT_POSITION& GetDialogTextPosition();
void ResetDialogTextState();
// The sprite-type editor's edited type and its way back.
void ResetVidEditorState();
// ---- Dialogs shown over another dialog (the line editors, the map info
// report, the dialog-text editor) ----
// The template's dialog from the table, owned by the calling dialog, with
// the renderer left as it is; what it ended with. A template without a
// procedure is logged and gives -1.
INT_PTR ShowDialogOver(HWND owner, const char* templateName);

// ---- The options dialog and the control panel ----
// The kinds as the type chooser and the control panel show them as tabs:
// the tab's text and its kind mask as item data.
struct KIND_TAB {
  const char* text;
  int kind;
};
// The eight tabs of both editions, Dummy to Region.
constexpr int kKindTabCount = 8;
extern const KIND_TAB kKindTabs[kKindTabCount];
// The later edition's "Other" tab (cannons and plain sprites).
extern const KIND_TAB kOtherKindTab;
INT_PTR OptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Hands every message to MAP_EDIT::ControlPanelDlg; nothing without an editor.
INT_PTR ControlPanelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The control panel's favourite slots, "CustomVid0" to "CustomVid11".
constexpr int kControlPanelSlots = 12;
// The type number a favourite slot holds (-1: none).
int GetControlPanelFavourite(int slot);
// "Sort Vid by Name" of "OPTIONS" off again.
void ResetOptionsState();
// The favourites empty, no pending type.
void ResetControlPanelState();
