// Small wrappers through which dialog procedures handle their controls. A
// wrapper names one control by its dialog and its identifier and owns
// nothing; procedures make them on the fly, as locals. Every operation sends
// the control one message (or calls one window function) of the window layer.
//
// Item data: list boxes, combo boxes, tab items and tree items carry one
// pointer-sized value per item (an LPARAM); dialogs keep identifiers there.
#pragma once

#include "engine/foundation/text_string.h"
#include "platform/win/commctrl_defs.h"

class DLG_ITEM {
 public:
  DLG_ITEM(HWND dialog, int id) : dialog(dialog), id(id) {}

  void Enable(bool enable = true) const;
  void Disable() const { Enable(false); }
  void Show() const;
  void Hide() const;
  // Sends the control a message; the result is the message's result (wide
  // enough for item data).
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const;
  // A WM_COMMAND from this control with this notification code.
  bool IsCommand(UINT message, WPARAM wParam, int code) const;

  HWND dialog;
  int id;
};

class DLG_COMBO : public DLG_ITEM {
 public:
  DLG_COMBO(HWND dialog, int id) : DLG_ITEM(dialog, id) {}
  void Reset() const;
  int GetCount() const;
  int AddString(const STRING& text) const;
  // Adds the text and gives the new item the data; the index, or CB_ERR / CB_ERRSPACE.
  int AddItem(const STRING& text, LPARAM data) const;
  void SetCurSel(int index) const;
  int GetCurSel() const;
  LPARAM GetItemData(int index) const;
  LPARAM GetCurData() const;
  // The selected row's data; the fallback when no row is selected.
  LPARAM GetCurDataOr(LPARAM fallback) const;
  // Selects the first item after the first one that begins with the text
  // (without regard to case), wrapping around to the first.
  int SelectString(const STRING& text) const;
  // The selected item's text, whatever its length; empty when none is selected.
  STRING GetCurText() const;
  // The index of the item with this data, searching from the last; -1 when none.
  int FindData(LPARAM data) const;
};

class DLG_CHECK : public DLG_ITEM {
 public:
  DLG_CHECK(HWND dialog, int id) : DLG_ITEM(dialog, id) {}
  bool IsChecked() const;
  void SetCheck(bool checked) const;
  bool IsClicked(UINT message, WPARAM wParam) const { return IsCommand(message, wParam, BN_CLICKED); }
};

class DLG_LIST : public DLG_ITEM {
 public:
  DLG_LIST(HWND dialog, int id) : DLG_ITEM(dialog, id) {}
  void Reset() const;
  int GetCount() const;
  int AddString(const STRING& text) const;
  int AddItem(const STRING& text, LPARAM data) const;
  int InsertItem(int index, const STRING& text, LPARAM data) const;
  void DeleteString(int index) const;
  void SetItemData(int index, LPARAM data) const;
  LPARAM GetItemData(int index) const;
  void SetCurSel(int index) const;  // single-selection lists
  int GetCurSel() const;
  LPARAM GetCurData() const;
  void Select(int index) const;  // multiple-selection lists
  void Deselect(int index) const;
  bool IsSelected(int index) const;
  int GetSelCount() const;
  // Moves the caret to the item and scrolls it fully into view.
  void SetCaret(int index) const;
  // The item whose whole text equals the text (without regard to case),
  // searching after the first item and wrapping around to it.
  int FindExact(const STRING& text) const;
  void SetColumnWidth(int pixels) const;
  bool IsDoubleClicked(UINT message, WPARAM wParam) const { return IsCommand(message, wParam, LBN_DBLCLK); }
};

class DLG_TAB : public DLG_ITEM {
 public:
  DLG_TAB(HWND dialog, int id) : DLG_ITEM(dialog, id) {}
  int GetCount() const;
  // Appends a tab with the text and data; its index.
  int InsertItem(const STRING& text, LPARAM data) const;
  int SetCurSel(int index) const;  // the previously selected index
  int GetCurSel() const;
  LPARAM GetItemData(int index) const;  // 0 when there is no such tab
  LPARAM GetCurData() const;
  // Selects the tab with the data, searching from the last; SetCurSel's
  // result, or -1 (and nothing changes) when no tab has it.
  int SelectByData(LPARAM data) const;
  void SetMinWidth(int pixels) const;
  // A selection change of a tab control: which control sent it is not looked at.
  bool IsSelChange(UINT message, WPARAM wParam, LPARAM lParam) const;
};

class DLG_TREE : public DLG_ITEM {
 public:
  DLG_TREE(HWND dialog, int id) : DLG_ITEM(dialog, id) {}
  void DeleteAll() const;
  // An item without children, at the end of the parent's children.
  HTREEITEM InsertItem(const STRING& text, HTREEITEM parent, LPARAM data) const;
  // An item marked as having children, without data.
  HTREEITEM InsertFolder(const STRING& text, HTREEITEM parent) const;
  // The first direct child of the parent whose text equals the text exactly
  // (case counts); 0 when none. Grandchildren are not searched.
  HTREEITEM FindChild(const STRING& text, HTREEITEM parent) const;
  void SelectItem(HTREEITEM item) const;
  HTREEITEM GetSelection() const;
  LPARAM GetItemData(HTREEITEM item) const;  // 0 when there is no such item
  LPARAM GetCurData() const;
  bool IsLeafSelected() const;
  // A selection change of a tree: which control sent it is not looked at.
  bool IsSelChanged(UINT message, WPARAM wParam, LPARAM lParam) const;
};

class DLG_EDIT : public DLG_ITEM {
 public:
  DLG_EDIT(HWND dialog, int id) : DLG_ITEM(dialog, id) {}
  bool SetItemText(const STRING& text) const;
  STRING SetText(const STRING& text) const;
  // At most 31999 characters, as read through a 32000-byte buffer.
  STRING GetItemText() const;
  STRING GetText() const { return GetItemText(); }
};

class DLG_EDIT_UINT : public DLG_EDIT {
 public:
  DLG_EDIT_UINT(HWND dialog, int id) : DLG_EDIT(dialog, id) {}
  void SetValue(unsigned value) const;
  unsigned Set(unsigned value) const;
  unsigned GetValue() const;  // 0 for a text that is no number
  unsigned Get() const { return GetValue(); }
};

class DLG_EDIT_INT : public DLG_EDIT {
 public:
  DLG_EDIT_INT(HWND dialog, int id) : DLG_EDIT(dialog, id) {}
  void SetValue(int value) const;
  int Set(int value) const;
  int GetValue() const;
  int Get() const { return GetValue(); }
};

class DLG_EDIT_FLOAT : public DLG_EDIT {
 public:
  DLG_EDIT_FLOAT(HWND dialog, int id) : DLG_EDIT(dialog, id) {}
  // "3" for 3.0, "2.500000" for 2.5.
  void SetValue(float value) const;
  float Set(float value) const;
  float GetValue() const;
  float Get() const { return GetValue(); }
};

class DLG_SLIDER : public DLG_ITEM {
 public:
  DLG_SLIDER(HWND dialog, int id) : DLG_ITEM(dialog, id) {}
  void SetRange(int min, int max) const;
  int SetPos(int position) const;
  int GetPos() const;
};

// A group of radio buttons whose identifiers run from the first to the last;
// a button's index is its identifier minus the first.
class DLG_RADIO : public DLG_ITEM {
 public:
  DLG_RADIO(HWND dialog, int first, int last) : DLG_ITEM(dialog, first), last(last) {}
  void Check(int index) const;
  void SetItemText(int index, const STRING& text) const;
  // The index of the button a BN_CLICKED came from; -1 for any other message.
  int GetClicked(UINT message, WPARAM wParam) const;
  int GetDoubleClicked(UINT message, WPARAM wParam) const;

  int last;
};
