// The state of each control class, shared by the controls' window procedures,
// the user actions and the backends that draw them. Not for use outside
// platform/win.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/backend.h"
#include "platform/win/window.h"
#include "platform/win/window_impl.h"

namespace plat::win {

struct ButtonData : ControlData {
  WPARAM check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
};

struct StaticData : ControlData {
  HANDLE image = nullptr;
  HBITMAP loaded = nullptr;  // the picture its template named, freed with the static
};

struct EditData : ControlData {
  int selStart = 0;
  int selEnd = 0;
  bool modified = false;
  int64_t limit = 0;  // limits typing and EM_REPLACESEL, not WM_SETTEXT; set by the style at creation
  bool inDialog = false;  // its keys pass a dialog's keyboard handling (it was asked WM_GETDLGCODE for them)
  int firstVisibleLine = 0;
  std::string undo;
};

struct ListItem {
  std::string text;
  LPARAM data = 0;
  bool selected = false;
};

struct ComboData : ControlData {
  std::vector<ListItem> items;
  int cur = -1;
  bool dropped = false;
  int limit = 0;
  int editSelStart = 0;
  int editSelEnd = 0;
  int droppedWidth = 0;  // the smallest width asked for the list; the list is never narrower than the combo
};

struct ListData : ControlData {
  std::vector<ListItem> items;
  int cur = -1;  // single selection
  int caret = 0;
  int anchor = -1;  // where a shift-extended selection starts; none until a click or LB_SETSEL sets it
  bool captured = false;  // a button went down on it and the mouse is held
  int horizontalExtent = 0;
  int top = 0;
  int columnWidth = 0;
  int itemHeight = 16;
  int visibleRows = 8;
};

struct TabItem {
  std::string text;
  LPARAM data = 0;
  int image = -1;
};

struct TabData : ControlData {
  std::vector<TabItem> items;
  int cur = -1;
  int focus = -1;
  int minWidth = -1;
  int itemWidth = 0;
  int itemHeight = 0;
  static constexpr int kStripHeight = 22;
};

struct TreeNode {
  uint16_t generation = 0;
  bool used = false;
  std::string text;
  LPARAM data = 0;
  int parent = -1;
  std::vector<int> children;
  UINT state = 0;
  int cChildren = 0;
  int image = 0;
  int selectedImage = 0;
};

struct TreeData : ControlData {
  std::vector<TreeNode> nodes;
  std::vector<int> roots;
  int selected = -1;
  int dropHilite = -1;
  int firstVisible = -1;
  int indent = 19;
  HTREEITEM Handle(int index) const;
  int Index(HTREEITEM item) const;  // -1 when stale or unknown
  const std::vector<int>& ChildrenOf(int index) const { return index < 0 ? roots : nodes[static_cast<size_t>(index)].children; }
};

struct TrackbarData : ControlData {
  int min = 0;
  int max = 100;
  int pos = 0;
  int lineSize = 1;
  int pageSize = 20;
  int selStart = 0;
  int selEnd = 0;
  int ticFreq = 1;
  std::vector<int> tics;
};

struct ScrollBarData : ControlData {
  ScrollState s;
};

struct UpDownData : ControlData {
  int lower = 100;  // the system's default range runs from 100 down to 0
  int upper = 0;
  int pos = 0;
  HWND buddy = nullptr;
};

struct ToolbarButton {
  int bitmap = 0;
  int command = 0;
  BYTE state = 0;
  BYTE style = 0;
  uintptr_t data = 0;
  std::string text;
};

struct ToolbarData : ControlData {
  std::vector<ToolbarButton> buttons;
  int buttonWidth = 24;
  int buttonHeight = 22;
  int bitmapWidth = 16;
  int bitmapHeight = 15;
  HBITMAP bitmap = nullptr;
  int structSize = sizeof(TBBUTTON);
  int IndexOf(int command) const;
};

// Case-insensitive search of a list: a prefix (or the whole text when exact)
// from the item after start, wrapping around to start; start -1 searches all.
int FindListString(const std::vector<ListItem>& items, int start, const std::string& text, bool exact);
// Where a sorted list puts a new text.
int SortedInsertIndex(const std::vector<ListItem>& items, const std::string& text);
// Where a list's add message (add: sorted or at the end) or insert message
// (at index; -1 is the end) puts a new text; -1 for an index beyond the end.
int ItemInsertIndex(const std::vector<ListItem>& items, bool add, bool sorted, int index, const std::string& text);
// What a handler of a list box's or a combo box's message works on: the
// control as the message found it, with its item count and the wParam taken
// as an item index then.
template <typename Data>
struct ItemsMessage {
  HWND hwnd;
  Window* w;
  Data* d;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  int n;
  int index;
  bool Valid(int i) const { return i >= 0 && i < n; }
};
template <typename Data>
ItemsMessage<Data> MakeItemsMessage(HWND hwnd, Window* w, Data* d, UINT msg, WPARAM wParam, LPARAM lParam) {
  return {hwnd, w, d, msg, wParam, lParam, static_cast<int>(d->items.size()),
          static_cast<int>(static_cast<intptr_t>(wParam))};
}
// The add and insert messages' common part: the text that lParam points to
// put in its place (see ItemInsertIndex), the selection kept on its item;
// where the text went, or -1.
template <typename Data>
int InsertListItem(const ItemsMessage<Data>& m, bool add, bool sorted) {
  ListItem item;
  item.text = ParamText(m.lParam);
  const int at = ItemInsertIndex(m.d->items, add, sorted, m.index, item.text);
  if (at < 0) return -1;
  m.d->items.insert(m.d->items.begin() + at, std::move(item));
  if (m.d->cur >= at) ++m.d->cur;
  return at;
}
// The delete message's common part: the item taken out, the selection kept
// on its item (none when it was the one taken out).
template <typename Data>
void EraseListItem(Data* d, int index) {
  d->items.erase(d->items.begin() + index);
  if (d->cur == index)
    d->cur = -1;
  else if (d->cur > index)
    --d->cur;
}
// The messages both lists answer alike, each -1 (LB_ERR, CB_ERR) for an
// index that names no item. The get-text message: the item's text and its
// nul copied to the caller's buffer (sized beforehand with the
// get-text-length message, as the system requires), when one is given; the
// text's length.
LRESULT GetItemText(const std::vector<ListItem>& items, int index, LPARAM buffer);
LRESULT GetItemTextLength(const std::vector<ListItem>& items, int index);
LRESULT GetItemData(const std::vector<ListItem>& items, int index);
// The find messages: a prefix (or the whole text when exact) of the text
// lParam points to; the item found, or -1.
LRESULT FindListItem(const std::vector<ListItem>& items, int start, LPARAM text, bool exact);

// Replaces the characters from a to b of a text with insert, cut to the room
// that a limit of characters leaves; returns false when it had to cut.
bool ReplaceTextRange(std::string& text, int a, int b, std::string insert, int64_t limit);
// Where a key moves the caret of a text field (an edit, a combo box's edit
// field): Left and Right a character (with Ctrl a word), Home and End to the
// line's ends (with Ctrl the text's), and in a multi-line field Up and Down
// to the same column of the line above or below. -1 for any other key.
int CaretAfterKey(const std::string& text, int caret, int vk, bool ctrl, bool multi);
// A combo box's edit field typed over as a whole, as UserTypeText does.
bool TypeComboText(HWND combo, std::string_view text);

// The focus moved to a control: when it is a dialog's, the dialog's push
// buttons are restyled so that the focused push button, else the button of
// the default id, is the one default push button.
void DialogFocusMoved(HWND control);
// The button Enter presses in a dialog: the focused push button, else the
// default button (DM_GETDEFID), else IDOK.
int DefaultButtonId(HWND dialog);
// The letter a control's or a menu item's text marks with "&" ("&&" is a
// plain "&"), as a capital; 0 when it marks none.
unsigned char MnemonicLetter(std::string_view text);
// What Enter does in a dialog: that button is clicked (a disabled one is not).
void PressDefaultButton(HWND dialog);

// Window procedures of the controls.
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TabControlProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ToolbarProc(HWND, UINT, WPARAM, LPARAM);

// Redraws a control whose state changed, and tells the backend.
inline void Changed(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, false);
  if (CurrentBackend()) CurrentBackend()->WindowChanged(hwnd);
}

bool IsButtonKind(HWND hwnd, DWORD type);
DWORD ButtonType(HWND hwnd);

}  // namespace plat::win
