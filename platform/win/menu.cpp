/*
 * Keeps menus and accelerator tables as handle-addressed records and carries out menu commands.
 * Functions that take a handle resolve it to a record for the length of the call. Edits go through
 * one item lookup, by position or by command id, and then notify the backend for top-level windows
 * that have a menu. User choices and accelerator keys share one sequence: the window gets
 * WM_INITMENU and perhaps WM_INITMENUPOPUP, the item is looked up again, and WM_COMMAND follows if
 * it is still enabled. Menu resources are turned into live menus through the same calls a program
 * would use.
 */
#include "platform/win/menu.h"

#include <algorithm>

#include "platform/win/backend.h"
#include "platform/win/handle_table.h"
#include "platform/win/resources.h"
#include "platform/win/window.h"
#include "platform/win/window_impl.h"

namespace plat {

using namespace win;

namespace {

// MF_POPUP in flags tells whether popup is meaningful; MakeItem fills either popup or id, never
// both. data is reached only through GetMenuItemInfo and SetMenuItemInfo, and a newly made item
// starts with 0.
struct MenuItem {
  UINT flags = 0;  // type and state bits (MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED, ...)
  UINT id = 0;
  std::string text;
  HMENU popup = nullptr;
  uintptr_t data = 0;
};

struct Menu {
  uint16_t generation = 0;
  bool used = false;
  bool popup = false;
  std::vector<MenuItem> items;
};

struct AccelTable {
  uint16_t generation = 0;
  bool used = false;
  std::vector<ACCEL> entries;
};

// The table is allocated on first use and never deleted, so it remains usable while other static
// objects are destroyed at exit. Accels() works the same way.
HandleTable<Menu>& Menus() {
  static HandleTable<Menu>* t = new HandleTable<Menu>();
  return *t;
}
HandleTable<AccelTable>& Accels() {
  static HandleTable<AccelTable>* t = new HandleTable<AccelTable>();
  return *t;
}

// A null handle gives null without a log line, since having no menu is ordinary. Lookups that
// merely probe pass log = false so that a stale handle stays quiet too.
Menu* GetMenuData(HMENU m, bool log = true) {
  Menu* menu = Menus().Get(reinterpret_cast<uintptr_t>(m));
  if (!menu && m && log) Log("stale or invalid menu handle");
  return menu;
}

// The bits MIIM_STATE reads and replaces; the remaining flags describe the item's type and survive
// a state change.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

// Finds an item by command (searching pop-ups too) or by position.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags, HMENU* owner = nullptr, int* position = nullptr) {
  Menu* m = GetMenuData(menu, false);
  if (!m) return nullptr;
  // MF_BYCOMMAND is zero, so a missing MF_BYPOSITION means a search by id. A position applies to
  // this menu alone and never descends into pop-ups.
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return nullptr;
    if (owner) *owner = menu;
    if (position) *position = static_cast<int>(item);
    return &m->items[item];
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    // Pop-ups are searched depth first where they stand, so the first match in menu order wins
    // when an id is repeated. The pop-up entry itself is never matched by id, and separators are
    // skipped because their id is commonly 0. owner and position are written only on success, and
    // name the menu that directly holds the item.
    if (it.flags & MF_POPUP) {
      if (MenuItem* found = FindItem(it.popup, item, flags, owner, position)) return found;
    } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
      if (owner) *owner = menu;
      if (position) *position = static_cast<int>(i);
      return &it;
    }
  }
  return nullptr;
}

MenuItem MakeItem(UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  MenuItem it;
  // These bits tell a call what to do and are not properties of the item, so they are not stored.
  it.flags = flags & ~(MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_REMOVE);
  if (flags & MF_POPUP)
    it.popup = reinterpret_cast<HMENU>(idOrPopup);
  else
    it.id = static_cast<UINT>(idOrPopup);
  if (text && !(flags & MF_SEPARATOR)) it.text = text;
  return it;
}

// A menu does not record which windows show it, and the edit may be in a nested pop-up, so every
// top-level window with a menu is notified.
void MenusChanged() {
  if (!CurrentBackend()) return;
  for (HWND h : TopLevelWindows())
    if (GetMenu(h)) CurrentBackend()->MenuChanged(h);
}

// Recursion completes each pop-up before its handle is appended to the parent. Only the handle is
// held across the loop, and AppendMenu resolves it afresh each time, because creating nested menus
// adds records to the same table.
HMENU Build(const std::vector<MenuTemplateItem>& items, bool popup) {
  HMENU m = popup ? CreatePopupMenu() : CreateMenu();
  for (const MenuTemplateItem& t : items) {
    if (t.flags & MF_POPUP)
      AppendMenu(m, t.flags, reinterpret_cast<UINT_PTR>(Build(t.popup, true)), t.text.c_str());
    else
      AppendMenu(m, t.flags, t.id, t.text.c_str());
  }
  return m;
}

// The pop-up of a window's menu bar that holds a command, for WM_INITMENUPOPUP.
bool PopupHolding(HMENU menu, UINT id, HMENU* popup, int* position) {
  Menu* m = GetMenuData(menu, false);
  if (!m) return false;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    // The result is the bar's own entry, not the innermost pop-up: for a command in File > Recent,
    // with File first, it is File's pop-up and position 0. A command placed directly on the bar
    // gives false.
    if ((it.flags & MF_POPUP) && FindItem(it.popup, id, MF_BYCOMMAND)) {
      *popup = it.popup;
      *position = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

}  // namespace

HMENU CreateMenu() { return reinterpret_cast<HMENU>(Menus().Add()); }

HMENU CreatePopupMenu() {
  HMENU m = CreateMenu();
  if (Menu* d = GetMenuData(m)) d->popup = true;
  return m;
}

bool DestroyMenu(HMENU menu) {
  Menu* m = GetMenuData(menu);
  if (!m) return false;
  // The pop-up handles are copied out first because Free gives up the record that holds them.
  // Freeing the parent before its pop-ups also means a nested link back to it finds a stale handle
  // and stops.
  std::vector<HMENU> subs;
  for (const MenuItem& it : m->items)
    if (it.flags & MF_POPUP) subs.push_back(it.popup);
  Menus().Free(reinterpret_cast<uintptr_t>(menu));
  for (HMENU s : subs) DestroyMenu(s);
  return true;
}

bool IsMenu(HMENU menu) { return GetMenuData(menu, false) != nullptr; }

bool AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  Menu* m = GetMenuData(menu);
  if (!m) return false;
  m->items.push_back(MakeItem(flags, idOrPopup, text));
  MenusChanged();
  return true;
}

bool InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  Menu* m = GetMenuData(menu);
  if (!m) return false;
  if (flags & MF_BYPOSITION) {
    // Position -1 or anything past the end appends: with 3 items, position 10 becomes 3.
    size_t at = position == static_cast<UINT>(-1) ? m->items.size() : std::min<size_t>(position, m->items.size());
    m->items.insert(m->items.begin() + static_cast<long>(at), MakeItem(flags, idOrPopup, text));
  } else {
    HMENU owner = nullptr;
    int pos = 0;
    // By command, the new item goes in front of the found one, inside whichever nested menu holds
    // it. When the id is not found nothing is inserted.
    if (!FindItem(menu, position, MF_BYCOMMAND, &owner, &pos)) return false;
    Menu* o = GetMenuData(owner);
    o->items.insert(o->items.begin() + pos, MakeItem(flags, idOrPopup, text));
  }
  MenusChanged();
  return true;
}

// The item is replaced whole: state bits, text and pop-up link come from the arguments, and its
// data returns to 0. A pop-up it held is unlinked but not destroyed.
bool ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  MenuItem* it = FindItem(menu, position, flags);
  if (!it) return false;
  *it = MakeItem(flags, idOrPopup, text);
  MenusChanged();
  return true;
}

// Detaches the item only. A pop-up it held stays alive under its own handle, which is how
// DeleteMenu differs.
bool RemoveMenu(HMENU menu, UINT position, UINT flags) {
  HMENU owner = nullptr;
  int pos = 0;
  if (!FindItem(menu, position, flags, &owner, &pos)) return false;
  Menu* o = GetMenuData(owner);
  o->items.erase(o->items.begin() + pos);
  MenusChanged();
  return true;
}

bool DeleteMenu(HMENU menu, UINT position, UINT flags) {
  MenuItem* it = FindItem(menu, position, flags);
  if (!it) return false;
  // The pop-up handle is saved before RemoveMenu, because the erase there invalidates the item
  // pointer. Only a lookup by position can yield a pop-up here, as a search by command never
  // returns one.
  HMENU sub = (it->flags & MF_POPUP) ? it->popup : nullptr;
  if (!RemoveMenu(menu, position, flags)) return false;
  if (sub) DestroyMenu(sub);
  return true;
}

int GetMenuItemCount(HMENU menu) {
  Menu* m = GetMenuData(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  Menu* m = GetMenuData(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return static_cast<UINT>(-1);
  const MenuItem& it = m->items[static_cast<size_t>(position)];
  // A pop-up has no command id to report, so it gives the same -1 as a bad position.
  return (it.flags & MF_POPUP) ? static_cast<UINT>(-1) : it.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  Menu* m = GetMenuData(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return nullptr;
  const MenuItem& it = m->items[static_cast<size_t>(position)];
  return (it.flags & MF_POPUP) ? it.popup : nullptr;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  MenuItem* it = FindItem(menu, item, flags);
  if (!it) return static_cast<UINT>(-1);
  UINT state = it->flags & (kStateBits | MF_SEPARATOR | MF_POPUP | MF_MENUBREAK | MF_MENUBARBREAK);
  // For a pop-up the item count goes above the low byte: 3 items give 0x300, combined with the
  // flags. The max turns the -1 of a stale pop-up handle into 0, which would otherwise set all the
  // high bits.
  if (it->flags & MF_POPUP) state |= static_cast<UINT>(std::max(0, GetMenuItemCount(it->popup))) << 8;
  return state;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuItem* it = FindItem(menu, item, flags);
  if (!it) return static_cast<DWORD>(-1);
  DWORD old = it->flags & MF_CHECKED;
  if (flags & MF_CHECKED)
    it->flags |= MF_CHECKED;
  else
    it->flags &= ~MF_CHECKED;
  // The backend hears only of real changes, so a program may refresh its check marks repeatedly
  // without causing redraws.
  if (old != (it->flags & MF_CHECKED)) MenusChanged();
  return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuItem* it = FindItem(menu, item, flags);
  if (!it) return -1;
  UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced together, so MF_ENABLED, which is zero, clears them. Greying an enabled
  // item returns 0; greying it again returns MF_GRAYED and notifies nobody.
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  if (old != (it->flags & (MF_GRAYED | MF_DISABLED))) MenusChanged();
  return static_cast<BOOL>(old);
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
  MenuItem* it = FindItem(menu, item, flags);
  if (!it) return 0;
  // Without a usable buffer the full length is returned, so a caller can size one. With a buffer,
  // the count excludes the terminator: "Options" into size 5 gives 4.
  if (!buffer || size <= 0) return static_cast<int>(it->text.size());
  CopyOut(it->text, buffer, size);
  return static_cast<int>(std::min(it->text.size(), static_cast<size_t>(size - 1)));
}

bool GetMenuItemInfo(HMENU menu, UINT item, bool byPosition, MENUITEMINFOA* info) {
  MenuItem* it = FindItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!it || !info) return false;
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it->flags & (MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK | MF_RIGHTJUSTIFY);
  if (info->fMask & MIIM_STATE) info->fState = it->flags & kStateBits;
  if (info->fMask & MIIM_ID) info->wID = it->id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it->popup;
  if (info->fMask & MIIM_DATA) info->dwItemData = it->data;
  if (info->fMask & (MIIM_TYPE | MIIM_STRING)) {
    if (info->dwTypeData && info->cch > 0) CopyOut(it->text, info->dwTypeData, static_cast<int>(info->cch));
    // cch always returns the full text length, even when the copy was cut short or no buffer was
    // given. It is overwritten after the copy because it is also the buffer size on input.
    info->cch = static_cast<UINT>(it->text.size());
  }
  return true;
}

bool SetMenuItemInfo(HMENU menu, UINT item, bool byPosition, const MENUITEMINFOA* info) {
  MenuItem* it = FindItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!it || !info) return false;
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE))
    it->flags = (it->flags & ~(MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK | MF_RIGHTJUSTIFY)) |
                (info->fType & (MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK | MF_RIGHTJUSTIFY));
  if (info->fMask & MIIM_STATE) it->flags = (it->flags & ~kStateBits) | (info->fState & kStateBits);
  if (info->fMask & MIIM_ID) it->id = info->wID;
  // MF_POPUP is kept in step with the handle, since every lookup and traversal trusts the flag to
  // decide whether to follow popup.
  if (info->fMask & MIIM_SUBMENU) {
    it->popup = info->hSubMenu;
    if (it->popup)
      it->flags |= MF_POPUP;
    else
      it->flags &= ~MF_POPUP;
  }
  if (info->fMask & MIIM_DATA) it->data = info->dwItemData;
  // The type was applied above, so an item turned into a separator by this same call keeps its old
  // text.
  if ((info->fMask & (MIIM_TYPE | MIIM_STRING)) && info->dwTypeData && !(it->flags & MF_SEPARATOR))
    it->text = info->dwTypeData;
  MenusChanged();
  return true;
}

bool SetMenu(HWND hwnd, HMENU menu) {
  Window* w = Get(hwnd);
  // Child windows cannot have a menu. A null menu is accepted and removes the bar; the previous
  // menu is not destroyed and stays with its holder.
  if (!w || w->parent) return false;
  if (menu && !GetMenuData(menu)) return false;
  RECT before;
  GetClientRect(hwnd, &before);
  w->menu = menu;
  RECT after;
  GetClientRect(hwnd, &after);
  if (CurrentBackend()) CurrentBackend()->MenuChanged(hwnd);
  // Adding or removing a bar can change the client area without the window itself being resized,
  // so the window is told its new client size. Swapping one bar for another of equal height sends
  // nothing.
  if (!EqualRect(&before, &after))
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(after.right), static_cast<WORD>(after.bottom)));
  return true;
}

HMENU GetMenu(HWND hwnd) {
  Window* w = Find(hwnd);
  return (w && !w->parent) ? w->menu : nullptr;
}

bool DrawMenuBar(HWND hwnd) {
  if (!IsWindow(hwnd)) return false;
  // Nothing is drawn here; the backend is told to refresh, and the call succeeds even without one.
  if (CurrentBackend()) CurrentBackend()->MenuChanged(hwnd);
  return true;
}

HMENU LoadMenu(HINSTANCE instance, LPCSTR name) {
  const ResourceSet* set = GetResources(instance);
  std::string key = ResourceKey(name);
  if (set) {
    auto it = set->menus.find(key);
    if (it != set->menus.end()) return Build(it->second, false);
  }
  const ResourceSet* program = GetResources(nullptr);
  // The instance's own resources take precedence and the set for a null instance is the fallback,
  // skipped when it is the one already searched. Each successful call builds a separate menu.
  if (program && program != set) {
    auto it = program->menus.find(key);
    if (it != program->menus.end()) return Build(it->second, false);
  }
  Log("LoadMenu: no menu '%s'", key.c_str());
  return nullptr;
}

// The result is a copy that later edits do not affect. Nested pop-ups appear as handles, to be
// expanded by another call.
std::vector<MenuItemView> GetMenuItems(HMENU menu) {
  std::vector<MenuItemView> out;
  Menu* m = GetMenuData(menu, false);
  if (!m) return out;
  for (const MenuItem& it : m->items) {
    MenuItemView v;
    v.flags = it.flags;
    v.id = it.id;
    v.text = it.text;
    v.popup = it.popup;
    out.push_back(std::move(v));
  }
  return out;
}

bool ChooseMenuCommand(HWND hwnd, UINT id) {
  HMENU menu = GetMenu(hwnd);
  if (!menu || !IsWindowEnabled(hwnd)) return false;
  // SendMessage returns only after the window has handled it, which gives the program its chance
  // to update items before they are judged.
  SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  HMENU popup = nullptr;
  int pos = 0;
  if (PopupHolding(menu, id, &popup, &pos))
    SendMessage(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(static_cast<WORD>(pos), 0));
  // The handlers may have edited or replaced the menu, so both the bar and the item are fetched
  // again; a pointer from before the messages could dangle.
  MenuItem* it = FindItem(GetMenu(hwnd), id, MF_BYCOMMAND);
  if (!it || (it->flags & (MF_GRAYED | MF_DISABLED))) return false;
  // The command is posted, so it runs later from the message queue. The zero high word marks it as
  // coming from a menu.
  PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
  return true;
}

// ---- Accelerators ----

namespace {
AccelTable* AccelOf(HACCEL table) {
  AccelTable* t = Accels().Get(reinterpret_cast<uintptr_t>(table));
  if (!t && table) Log("stale or invalid accelerator table handle");
  return t;
}
}  // namespace

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
  if (!entries || count <= 0) return nullptr;
  uintptr_t h = Accels().Add();
  AccelTable* t = Accels().Get(h);
  if (!t) return nullptr;
  // The entries are copied, so the caller's array may go away afterwards.
  t->entries.assign(entries, entries + count);
  return reinterpret_cast<HACCEL>(h);
}

bool DestroyAcceleratorTable(HACCEL table) {
  if (!AccelOf(table)) return false;
  Accels().Free(reinterpret_cast<uintptr_t>(table));
  return true;
}

int CopyAcceleratorTable(HACCEL table, ACCEL* out, int count) {
  AccelTable* t = AccelOf(table);
  if (!t) return 0;
  // A null buffer asks for the number of entries, and count is then ignored.
  if (!out) return static_cast<int>(t->entries.size());
  int n = std::min(count, static_cast<int>(t->entries.size()));
  std::copy_n(t->entries.begin(), n, out);
  return n;
}

HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name) {
  std::string key = ResourceKey(name);
  for (const ResourceSet* set : {GetResources(instance), GetResources(nullptr)}) {
    if (!set) continue;
    auto it = set->accelerators.find(key);
    // An empty table counts as not found, so the search moves on to the next set.
    if (it != set->accelerators.end() && !it->second.empty())
      return CreateAcceleratorTable(it->second.data(), static_cast<int>(it->second.size()));
  }
  Log("LoadAccelerators: no accelerator table '%s'", key.c_str());
  return nullptr;
}

// Returns 1 when the key was taken, even if no command was sent, so the caller should not dispatch
// the message further; 0 leaves it as ordinary input.
int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg) {
  if (!hwnd || !msg) return 0;
  AccelTable* t = AccelOf(table);
  if (!t) return 0;
  UINT m = msg->message;
  if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_CHAR && m != WM_SYSCHAR) return 0;
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  // The system variants of the key messages are taken as Alt being down, whatever the key state
  // says.
  bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0 || m == WM_SYSKEYDOWN || m == WM_SYSCHAR;
  const ACCEL* hit = nullptr;
  for (const ACCEL& a : t->entries) {
    if (a.fVirt & FVIRTKEY) {
      if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN) continue;
      if (a.key != static_cast<WORD>(msg->wParam)) continue;
      // Modifiers must match exactly: an entry for Ctrl+S does not fire on Ctrl+Shift+S.
      if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != ctrl ||
          ((a.fVirt & FALT) != 0) != alt)
        continue;
    } else {
      if (m != WM_CHAR && m != WM_SYSCHAR) continue;
      if (a.key != static_cast<WORD>(msg->wParam & 0xFF)) continue;
      // Shift and Ctrl are not compared for character entries, because the character already
      // reflects them. Only Alt is, through the message kind.
      if (((a.fVirt & FALT) != 0) != (m == WM_SYSCHAR)) continue;
    }
    hit = &a;
    break;
  }
  if (!hit) return 0;
  // The command is copied out before any message is sent, since a handler could destroy the table
  // that hit points into.
  WORD cmd = hit->cmd;
  // The command's menu item, when it has one, decides: a greyed or disabled
  // item's accelerator does nothing (the key is still taken).
  HMENU menu = GetMenu(hwnd);
  if (menu && FindItem(menu, cmd, MF_BYCOMMAND)) {
    // While the window is disabled or the mouse is captured, the key is swallowed before the
    // program is asked to update its menu.
    if (!IsWindowEnabled(hwnd) || GetCapture()) return 1;
    SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    HMENU popup = nullptr;
    int pos = 0;
    if (PopupHolding(GetMenu(hwnd), cmd, &popup, &pos))
      SendMessage(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(static_cast<WORD>(pos), 0));
    MenuItem* it = FindItem(GetMenu(hwnd), cmd, MF_BYCOMMAND);
    // An item that the handlers have just removed is treated like a greyed one.
    if (!it || (it->flags & (MF_GRAYED | MF_DISABLED))) return 1;
  } else if (!IsWindowEnabled(hwnd)) {
    return 1;
  }
  // Unlike a menu choice, this is sent, so the command has finished when the function returns. The
  // high word 1 marks an accelerator: command 40 arrives as 0x00010028.
  SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(cmd, 1), 0);
  return 1;
}

}  // namespace plat
