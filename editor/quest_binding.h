// The map editor's side of the quest library (liblorewright.so): it is
// loaded once at start-up from the program's own folder and freed first at
// shutdown; the menu's "Quest Editor" (Q) opens its main window above the
// editor, and the action-line editor opens it to pick a quest. The library
// answers its parent window with one WM_COMMAND, 666 in both words, when its
// window's OK or Cancel is pressed or a quest has been picked.
//
// The editor keeps only the module handle. Every export is looked up by name
// each time it is needed, so a library without one of them still loads.
// While the library's window is open the renderer is in GDI mode: the
// editor's frame step only waits for messages, and the notification ends it.
#pragma once

#include "platform/base/wintypes.h"

class MAP;

// The library's file, beside the program.
inline constexpr const char* kQuestLibraryFile = "liblorewright.so";

// The exports the editor calls.
inline constexpr const char* kQuestCreateExport = "CreateNew_qLorewrightMainWnd";
inline constexpr const char* kQuestDeleteExport = "Delete_qLorewrightMainWnd";
inline constexpr const char* kQuestPickModeExport = "SetGetQuestMode";
inline constexpr const char* kQuestPickedExport = "GetCustomData";

// The library's notification: WM_COMMAND with 666 in the low and in the high
// word of wParam. A 666 with another high word is no notification.
inline constexpr UINT kQuestNotifyCode = 666;
constexpr bool IsQuestNotification(WPARAM wParam) {
  return (wParam & 0xFFFF) == kQuestNotifyCode && ((wParam >> 16) & 0xFFFF) == kQuestNotifyCode;
}

// Loads the library from the program's folder by its full path (never from
// the working folder, the data tree). Null when it does not load; the map
// then reports it (load error naming the file) and logs the loader's reason.
HMODULE LoadQuestLibrary(const MAP& map);

// The shutdown's first step: the library forgets (and takes down) its main
// window through its delete export when it has one, then it is unloaded.
// Nothing for a null module.
void FreeQuestLibrary(HMODULE module);

// The menu's command: the library's main window, owned by the editor's main
// window, opened above it with the renderer in GDI mode. Nothing without the
// library; a library without the create export is reported (each time) and
// nothing else happens; a window that could not be made is reported and GDI
// mode is left again, so the editor goes on drawing.
void OpenQuestEditor(const MAP& map, HMODULE module, HWND mainWindow);

// ---- Picking a quest for an action line (the line editor's "Sel quest") ----

// Opens the library's main window in quest-picking mode with the dialog as
// its parent, the renderer in GDI mode: true when the window opened. Without
// the library or its create export nothing happens (false). When no window
// could be made, GDI mode is left again (false). A library without the
// picking export opens its window without that mode.
bool PickQuest(HMODULE module, HWND dialog);

// What a picked quest does to the action line being edited: its first two
// values take the quest's two numbers, the third becomes 0, and the code
// becomes ACT_WHILE_NOT_QUEST (selected by that name in the dialog's list)
// unless ACT_SET_QUEST was chosen.
struct QUEST_LINE_PICK {
  int var1 = 0;
  int var2 = 0;
  int var3 = 0;
  int code = 0;
  // The action list's entry to select by its text; null: the selection stays.
  const char* selectAction = nullptr;
};
QUEST_LINE_PICK QuestLineFromPick(int selectedCode, int questNum, int subQuestNum);

// The dialog's handling of the library's notification after PickQuest: the
// picked numbers read through the library's export and turned into the line
// by QuestLineFromPick. GDI mode is left in every case. False (and `line`
// untouched) without the library or without that export.
bool TakePickedQuest(HMODULE module, int selectedCode, QUEST_LINE_PICK* line);
