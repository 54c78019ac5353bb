// Wrappers of the controls the quest windows use. Each creates its control as
// a child of a window object and then only sends the control's messages; the
// control keeps the state. Notifications reach the parent's message map as
// WM_COMMAND or WM_NOTIFY.
#pragma once

#include <string>

#include "platform/mfc/window.h"

namespace plat::mfc {

// A child control of the class with the style (WS_CHILD is added).
bool CreateControl(Window& control, const char* className, const char* text, DWORD style, const RECT& rect,
                   const Window& parent, UINT id);

// Push buttons and check boxes (BS_AUTOCHECKBOX toggles on each click).
class Button : public Window {
 public:
  bool Create(const char* caption, DWORD style, const RECT& rect, const Window& parent, UINT id);
  int GetCheck();  // BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE
  void SetCheck(int state);
};

// Edit boxes, single- or multi-line.
class Edit : public Window {
 public:
  bool Create(DWORD style, const RECT& rect, const Window& parent, UINT id);
  int GetLineCount();
  // Line `line` (0 first) without its line end; at most maxLength bytes.
  std::string GetLine(int line, int maxLength = 1024);
  bool GetModify();
  void SetModify(bool modified = true);
  void LimitText(int maxChars);
};

// Combo boxes; CBS_SORT keeps the entries in order.
class ComboBox : public Window {
 public:
  bool Create(DWORD style, const RECT& rect, const Window& parent, UINT id);
  int AddString(const char* text);  // its index, or CB_ERR
  int InsertString(int index, const char* text);
  int DeleteString(int index);
  void ResetContent();
  int GetCount();
  int GetCurSel();
  int SetCurSel(int index);  // -1 clears the selection
  std::string GetLBText(int index);
  int SetItemData(int index, DWORD_PTR data);
  DWORD_PTR GetItemData(int index);
  // The first entry after `startAfter` that begins with the text (case
  // ignored), or CB_ERR; -1 searches from the start.
  int FindString(int startAfter, const char* prefix);
  int FindStringExact(int startAfter, const char* text);
  int SelectString(int startAfter, const char* prefix);
};

// Tab controls.
class TabControl : public Window {
 public:
  bool Create(DWORD style, const RECT& rect, const Window& parent, UINT id);
  int InsertItem(int index, const char* text, LPARAM data = 0);  // its index, or -1
  bool DeleteAllItems();
  int GetItemCount();
  int GetCurSel();
  int SetCurSel(int index);  // the previous selection, or -1
  LPARAM GetItemData(int index);
  std::string GetItemText(int index);
};

// Scroll-bar controls (SBS_HORZ or SBS_VERT).
class ScrollBar : public Window {
 public:
  bool Create(DWORD style, const RECT& rect, const Window& parent, UINT id);
  void SetScrollRange(int minPos, int maxPos, bool redraw = true);
  void GetScrollRange(int* minPos, int* maxPos);
  int SetScrollPos(int pos, bool redraw = true);  // the previous position
  int GetScrollPos();
  bool SetScrollInfo(const SCROLLINFO& info, bool redraw = true);
  bool GetScrollInfo(SCROLLINFO* info, UINT mask = SIF_ALL);
  // The largest position a user can reach: the range's end less the page.
  int GetScrollLimit();
};

}  // namespace plat::mfc
