#include "platform/win/sdl/imgui_ui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "platform/base/codepage.h"
#include "platform/win/controls_impl.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/menu.h"
#include "platform/win/text_layout.h"
#include "platform/win/user_actions.h"
#include "platform/win/window.h"

namespace plat::win {

namespace {

// A control's text for display: UTF-8, without the '&' that marks a mnemonic
// ("&&" is a plain "&"). `letter`, when given, gets where the marked letter
// (the one the keys press: the first "&" not doubled) lies in the result, or
// std::string::npos.
std::string Label(const std::string& cp1251, size_t* letter = nullptr) {
  std::string s;
  size_t marked = std::string::npos;
  for (size_t i = 0; i < cp1251.size(); ++i) {
    if (cp1251[i] != '&') {
      s += cp1251[i];
      continue;
    }
    if (i + 1 >= cp1251.size()) continue;
    if (cp1251[i + 1] == '&') {
      s += '&';
      ++i;
    } else if (marked == std::string::npos) {
      marked = Cp1251ToUtf8(s).size();
    }
  }
  if (letter) *letter = marked;
  return Cp1251ToUtf8(s);
}

// Closes one of Dear ImGui's pop-ups (a menu, a combo box's list) and those
// opened from it, when it is open.
void ClosePopup(ImGuiID id, bool restoreFocus) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  for (int level = 0; level < g.OpenPopupStack.Size; ++level)
    if (g.OpenPopupStack[level].PopupId == id) {
      ImGui::ClosePopupToLevel(level, restoreFocus);
      return;
    }
}

// Underlines the "&" letter of a text drawn with its first line's top left
// corner at `at`, broken into lines at `wrapWidth` (0: not broken) as Dear
// ImGui breaks them: a line one pixel below the letter's baseline, as wide
// as the letter.
void UnderlineMnemonic(ImDrawList* dl, ImVec2 at, const std::string& cp1251, float wrapWidth, ImU32 ink) {
  size_t letter = 0;
  const std::string label = Label(cp1251, &letter);
  if (letter == std::string::npos) return;
  const ImFont* font = ImGui::GetFont();
  const float size = ImGui::GetFontSize();
  const float scale = size / font->FontSize;
  const float left = std::floor(at.x);
  float x = left, y = std::floor(at.y);
  const char* s = label.c_str();
  const char* end = s + label.size();
  const char* eol = nullptr;
  while (s < end) {
    if (wrapWidth > 0) {
      if (!eol) {
        eol = font->CalcWordWrapPositionA(scale, s, end, wrapWidth - (x - left));
        if (eol == s) ++eol;  // too narrow for a word: one character a line
      }
      if (s >= eol) {
        x = left;
        y += size;
        eol = nullptr;
        // A broken line's next one starts after the blanks.
        while (s < end && (*s == ' ' || *s == '\t')) ++s;
        if (s < end && *s == '\n') ++s;
        continue;
      }
    }
    unsigned int c = 0;
    const int n = ImTextCharFromUtf8(&c, s, end);
    const float advance = c == '\n' || c == '\r' ? 0.0f : font->GetCharAdvance(static_cast<ImWchar>(c)) * scale;
    if (s == label.c_str() + letter) {
      const float base = y + std::round(font->Ascent * scale) + 1;
      dl->AddRectFilled(ImVec2(x, base), ImVec2(x + std::max(1.0f, std::round(advance)), base + 1), ink);
      return;
    }
    s += n > 0 ? n : 1;
    if (c == '\n') {
      x = left;
      y += size;
    } else {
      x += advance;
    }
  }
}

// Where a menu item's texts go, read before the item is laid out: in a
// menu bar the label lies half an item spacing in, at the line's text
// offset; in a menu at the label column, and the shortcut at the shortcut
// column moved right by the room the menu has beyond its widest item.
struct MenuTextSpot {
  ImVec2 label;
  ImVec2 origin;    // the item's corner
  float room = 0;   // the width the item may take
};

MenuTextSpot MenuTextSpotHere() {
  const ImGuiWindow* w = ImGui::GetCurrentWindow();
  const bool bar = w->DC.LayoutType == ImGuiLayoutType_Horizontal;
  MenuTextSpot s;
  s.origin = w->DC.CursorPos;
  s.room = ImGui::GetContentRegionAvail().x;
  s.label = ImVec2(s.origin.x + (bar ? std::floor(ImGui::GetStyle().ItemSpacing.x * 0.5f) : 0.0f) +
                       static_cast<float>(w->DC.MenuColumns.OffsetLabel),
                   s.origin.y + w->DC.CurrLineTextBaseOffset);
  return s;
}

// The colour of a menu item's text: a greyed item's is faded.
ImU32 MenuInk(bool greyed) {
  return ImGui::GetColorU32(ImGuiCol_Text, greyed ? ImGui::GetStyle().DisabledAlpha : 1.0f);
}

// The shortcut's place, once the item has measured its columns.
ImVec2 ShortcutSpot(const MenuTextSpot& s) {
  const ImGuiMenuColumns& c = ImGui::GetCurrentWindow()->DC.MenuColumns;
  const float widest = static_cast<float>(std::max(c.TotalWidth, c.NextTotalWidth));
  return ImVec2(s.origin.x + static_cast<float>(c.OffsetShortcut) + std::max(0.0f, s.room - widest), s.origin.y);
}

std::string Id(HWND hwnd) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "##%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hwnd)));
  return buf;
}

bool IsSystemClass(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && ClassOf(w).system;
}

POINT Screen(ImVec2 p, int ox, int oy) { return POINT{static_cast<LONG>(p.x) + ox, static_cast<LONG>(p.y) + oy}; }

int g_ox = 0, g_oy = 0;

// A dotted frame, as the system marks the control that has the keyboard focus.
void DottedRect(ImDrawList* dl, ImVec2 a, ImVec2 b) {
  const ImU32 ink = IM_COL32(0, 0, 0, 255);
  const int x0 = static_cast<int>(a.x), y0 = static_cast<int>(a.y);
  const int x1 = static_cast<int>(b.x) - 1, y1 = static_cast<int>(b.y) - 1;
  if (x1 <= x0 || y1 <= y0) return;
  auto dot = [&](int x, int y) {
    dl->AddRectFilled(ImVec2(static_cast<float>(x), static_cast<float>(y)),
                      ImVec2(static_cast<float>(x + 1), static_cast<float>(y + 1)), ink);
  };
  for (int x = x0; x <= x1; x += 2) {
    dot(x, y0);
    dot(x, y1);
  }
  for (int y = y0; y <= y1; y += 2) {
    dot(x0, y);
    dot(x1, y);
  }
}

}  // namespace

std::vector<ImGuiUi::Action> ImGuiUi::TakeActions() {
  std::vector<Action> out;
  out.swap(actions_);
  return out;
}

void ImGuiUi::Forget(HWND hwnd) {
  mirrors_.erase(reinterpret_cast<uintptr_t>(hwnd));
  tooltips_.erase(reinterpret_cast<uintptr_t>(hwnd));
}

void ImGuiUi::RetireClosedWindows() {
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (!g) return;
  for (ImGuiWindow* w : g->Windows) {
    if (!w->Active) continue;
    const ImGuiWindow* root = w->RootWindow ? w->RootWindow : w;
    bool shown = true;
    if (root->Flags & ImGuiWindowFlags_Popup) {
      shown = ImGui::IsPopupOpen(root->PopupId, ImGuiPopupFlags_AnyPopupLevel);
    } else if (auto it = drawn_.find(root->ID); it != drawn_.end()) {
      shown = IsWindowVisible(it->second);
    }
    if (!shown) w->Active = false;
  }
}

void ImGuiUi::Draw(HWND native, int windowX, int windowY, int width, int height) {
  g_ox = windowX;
  g_oy = windowY;
  (void)width;
  (void)height;
  drawn_.clear();
  // Dear ImGui's windows as shown, the lowest first.
  std::vector<void*> shown;
  if (native && IsWindow(native)) {
    if (GetMenu(native)) DrawMenuBar(native);
    // Children of the main window (toolbar, docked panels, child windows), each
    // in a frameless window of its own so that the game view keeps the rest.
    // While the main window is disabled (a modal dialog is up) they take no
    // input, as its menu bar takes none.
    const bool mainEnabled = IsWindowEnabled(native);
    Window* w = Find(native);
    std::vector<HWND> kids = w->children;
    POINT origin = ClientOrigin(native);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      HWND k = *it;
      Window* c = Find(k);
      if (!c || !(c->style & WS_VISIBLE)) continue;
      float x = static_cast<float>(origin.x - g_ox + c->rect.left);
      float y = static_cast<float>(origin.y - g_oy + c->rect.top);
      float cw = static_cast<float>(c->rect.right - c->rect.left);
      float ch = static_cast<float>(c->rect.bottom - c->rect.top);
      ImGui::SetNextWindowPos(ImVec2(x, y), ImGuiCond_Always);
      ImGui::SetNextWindowSize(ImVec2(cw, ch), ImGuiCond_Always);
      ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
      ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
      ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
      ImGui::Begin(("child" + Id(k)).c_str(), nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                       ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
      drawn_[ImGui::GetCurrentWindow()->ID] = k;
      shown.push_back(ImGui::GetCurrentWindow());
      bool disabled = !mainEnabled || (!IsWindowEnabled(k) && ClassOf(c).kind != ControlKind::Dialog);
      if (disabled) ImGui::BeginDisabled();
      DrawControl(k, x, y, cw, ch);
      if (disabled) ImGui::EndDisabled();
      // A click on them brings up the window that keeps the main window disabled.
      if (!mainEnabled && ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) && ImGui::IsMouseClicked(0))
        ActivateLastPopup(native);
      ImGui::End();
      ImGui::PopStyleVar(3);
    }
  }
  // Top-level windows other than the main one, bottom of the z-order first.
  std::vector<HWND> tops = TopLevelWindows();
  HWND active = GetActiveWindow();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (*it != native && IsWindowVisible(*it)) shown.push_back(DrawTopLevel(*it, g_ox, g_oy));
  lastActive_ = active;
  KeepDisplayOrder(shown);
}

void ImGuiUi::KeepDisplayOrder(const std::vector<void*>& lowestFirst) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  int last = -1;
  bool inOrder = true;
  for (void* p : lowestFirst) {
    const int at = g.Windows.index_from_ptr(std::find(g.Windows.begin(), g.Windows.end(), p));
    if (at < last) inOrder = false;
    last = at;
  }
  if (inOrder) return;
  for (void* p : lowestFirst) ImGui::BringWindowToDisplayFront(static_cast<ImGuiWindow*>(p));
  for (const ImGuiPopupData& popup : g.OpenPopupStack)
    if (popup.Window) ImGui::BringWindowToDisplayFront(popup.Window);
}

void ImGuiUi::DrawMenuBar(HWND hwnd) {
  HMENU menu = GetMenu(hwnd);
  bool enabled = IsWindowEnabled(hwnd);
  if (!enabled) CloseMenusFrom(0);
  if (!enabled) ImGui::BeginDisabled();
  std::vector<std::pair<HMENU, unsigned int>> open;
  // While the keys lead the menus, the pointer resting on another menu's
  // name opens nothing (the interface opens what the pointer is over as
  // soon as a menu of the bar is open): it leads again once it moves or
  // clicks.
  ImGuiIO& io = ImGui::GetIO();
  const bool pointerActs = io.MouseDelta.x != 0 || io.MouseDelta.y != 0 || io.MouseClicked[0] || io.MouseClicked[1];
  if (pointerActs || openMenus_.empty()) keysLeadMenus_ = false;
  if (openMenus_.empty()) menuKeysUsed_ = false;
  const ImVec2 pointer = io.MousePos;
  if (keysLeadMenus_) io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  // The items' "&" letters are underlined while Alt is held over the
  // window, and in menus the keys have moved in since they opened.
  menuCues_ = (enabled && (GetKeyState(VK_MENU) & 0x8000)) || menuKeysUsed_;
  if (ImGui::BeginMainMenuBar()) {
    DrawMenuItems(menu, hwnd, &open);
    ImGui::EndMainMenuBar();
  }
  io.MousePos = pointer;
  if (!enabled) ImGui::EndDisabled();
  openMenus_ = std::move(open);
  menuWindow_ = hwnd;
  menusToOpen_.clear();
}

// A menu's items; `openMenus` gets the menus open from here down. In an open
// pop-up the item the keyboard (or the pointer) lit is drawn lit.
void ImGuiUi::DrawMenuItems(HMENU menu, HWND hwnd, std::vector<std::pair<HMENU, unsigned int>>* openMenus) {
  const bool inPopup = !openMenus->empty();
  const int highlight = inPopup ? MenuMirrorOf(menu).highlight : -1;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (inPopup) dl->ChannelsSplit(2);
  if (inPopup) dl->ChannelsSetCurrent(1);
  int index = 0;
  for (const MenuItemView& it : GetMenuItems(menu)) {
    ImGui::PushID(index++);
    bool greyed = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    // Where the item's label and shortcut go, as the menus lay them out.
    const MenuTextSpot spot = MenuTextSpotHere();
    if (it.flags & MF_SEPARATOR) {
      ImGui::Separator();
    } else if (it.flags & MF_POPUP) {
      std::string label = Label(it.text);
      bool wasOpen = MenuMirrorOf(it.popup).open;
      const ImGuiID popupId = ImGui::GetID(label.c_str());
      const bool byKey = std::find(menusToOpen_.begin(), menusToOpen_.end(), it.popup) != menusToOpen_.end();
      if (byKey && !greyed && !ImGui::IsPopupOpen(popupId, ImGuiPopupFlags_None)) ImGui::OpenPopupEx(popupId);
      bool open = ImGui::BeginMenu(label.c_str(), !greyed);
      // (With the menu open, the window drawn into is the menu's: the
      // underline goes where the item is.)
      if (menuCues_) UnderlineMnemonic(dl, spot.label, it.text, 0, MenuInk(greyed));
      if (open && !wasOpen) {
        // Opening a menu tells the window first, as WM_INITMENU does.
        HMENU popup = it.popup;
        int pos = index - 1;
        Act([hwnd, popup, pos] {
          if (!IsWindow(hwnd)) return;
          SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(hwnd)), 0);
          SendMessage(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(static_cast<WORD>(pos), 0));
        });
      }
      MenuMirrorOf(it.popup).open = open;
      if (!open && !byKey) MenuMirrorOf(it.popup).highlight = -1;
      if (open) {
        openMenus->emplace_back(it.popup, popupId);
        DrawMenuItems(it.popup, hwnd, openMenus);
        ImGui::EndMenu();
      }
    } else {
      std::string text = it.text;
      std::string shortcut;
      size_t tab = text.find('\t');
      if (tab != std::string::npos) {
        shortcut = Label(text.substr(tab + 1));
        text.resize(tab);
      }
      std::string label = Label(text);
      UINT id = it.id;
      const bool chosen = ImGui::MenuItem(label.c_str(), shortcut.empty() ? nullptr : shortcut.c_str(),
                                          (it.flags & MF_CHECKED) != 0, !greyed);
      if (menuCues_) {
        // The letter the keys press may lie in the shortcut's part, drawn
        // faint.
        if (MnemonicLetter(text))
          UnderlineMnemonic(dl, spot.label, text, 0, MenuInk(greyed));
        else if (tab != std::string::npos)
          UnderlineMnemonic(dl, ShortcutSpot(spot), it.text.substr(tab + 1), 0,
                            ImGui::GetColorU32(ImGuiCol_TextDisabled, greyed ? ImGui::GetStyle().DisabledAlpha : 1.0f));
      }
      if (chosen)
        Act([hwnd, id] {
          if (IsWindow(hwnd)) ChooseMenuCommand(hwnd, id);
        });
    }
    if (inPopup && !(it.flags & MF_SEPARATOR)) {
      const ImGuiIO& io = ImGui::GetIO();
      if (ImGui::IsItemHovered() && (io.MouseDelta.x != 0 || io.MouseDelta.y != 0))
        MenuMirrorOf(menu).highlight = index - 1;
      if (index - 1 == highlight) {
        dl->ChannelsSetCurrent(0);
        dl->AddRectFilled(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImGui::GetColorU32(ImGuiCol_HeaderHovered));
        dl->ChannelsSetCurrent(1);
      }
    }
    ImGui::PopID();
  }
  if (inPopup) dl->ChannelsMerge();
}

// ---- The menus from the keyboard ----

namespace {

// The next item of a menu from `from` in the step's direction, round the
// menu, that a key can light: no separator. -1 when it has none.
int NextMenuItem(const std::vector<MenuItemView>& items, int from, int step) {
  const int n = static_cast<int>(items.size());
  if (n == 0) return -1;
  int i = from < 0 ? (step > 0 ? -1 : n) : from;
  for (int k = 0; k < n; ++k) {
    i = ((i + step) % n + n) % n;
    if (!(items[static_cast<size_t>(i)].flags & MF_SEPARATOR)) return i;
  }
  return -1;
}

bool Greyed(const MenuItemView& it) { return (it.flags & (MF_GRAYED | MF_DISABLED)) != 0; }

}  // namespace

bool ImGuiUi::MenuOpen() const { return !openMenus_.empty() && IsWindow(menuWindow_) && IsWindowEnabled(menuWindow_); }

void ImGuiUi::OpenMenuByKey(HMENU menu) {
  openMenus_.emplace_back(menu, 0u);
  menusToOpen_.push_back(menu);
  MenuMirrorOf(menu).highlight = NextMenuItem(GetMenuItems(menu), -1, 1);
}

// Closes the open menus from `depth` in: ImGui's pop-ups at once, so that a
// click that follows goes to what is under it.
void ImGuiUi::CloseMenusFrom(size_t depth) {
  if (depth >= openMenus_.size()) return;
  ClosePopup(openMenus_[depth].second, true);
  for (size_t i = depth; i < openMenus_.size(); ++i) {
    const HMENU m = openMenus_[i].first;
    MenuMirrorOf(m).highlight = -1;
    menusToOpen_.erase(std::remove(menusToOpen_.begin(), menusToOpen_.end(), m), menusToOpen_.end());
  }
  openMenus_.resize(depth);
}

// The item of the innermost menu chosen: a submenu opens, an enabled
// command closes the menus and goes to the window.
void ImGuiUi::ChooseMenuItem(size_t index) {
  const HMENU menu = openMenus_.back().first;
  const std::vector<MenuItemView> items = GetMenuItems(menu);
  if (index >= items.size() || Greyed(items[index])) return;
  if (items[index].flags & MF_POPUP) {
    OpenMenuByKey(items[index].popup);
    return;
  }
  const UINT id = items[index].id;
  const HWND hwnd = menuWindow_;
  CloseMenusFrom(0);
  if (IsWindow(hwnd)) ChooseMenuCommand(hwnd, id);
}

// The next (or the previous) menu of the bar opens in place of the one open.
void ImGuiUi::MoveToBarMenu(int step) {
  const std::vector<MenuItemView> bar = GetMenuItems(GetMenu(menuWindow_));
  const HMENU from = openMenus_.front().first;
  int at = -1;
  for (size_t i = 0; i < bar.size(); ++i)
    if (bar[i].popup == from) at = static_cast<int>(i);
  const int n = static_cast<int>(bar.size());
  for (int k = 1; k <= n && at >= 0; ++k) {
    const MenuItemView& it = bar[static_cast<size_t>(((at + step * k) % n + n) % n)];
    if (!(it.flags & MF_POPUP) || Greyed(it)) continue;
    CloseMenusFrom(0);
    OpenMenuByKey(it.popup);
    return;
  }
}

void ImGuiUi::MenuKey(int vk) {
  if (openMenus_.empty()) return;
  keysLeadMenus_ = true;
  menuKeysUsed_ = true;
  if (!IsWindow(menuWindow_) || !GetMenu(menuWindow_)) return CloseMenusFrom(0);
  const HMENU menu = openMenus_.back().first;
  const std::vector<MenuItemView> items = GetMenuItems(menu);
  int& lit = MenuMirrorOf(menu).highlight;
  if (lit >= static_cast<int>(items.size())) lit = -1;
  switch (vk) {
    case VK_ESCAPE: return CloseMenusFrom(openMenus_.size() - 1);
    case VK_MENU:
    case VK_F10: return CloseMenusFrom(0);
    case VK_UP:
    case VK_DOWN: lit = NextMenuItem(items, lit, vk == VK_DOWN ? 1 : -1); return;
    case VK_RIGHT:
      if (lit >= 0 && (items[static_cast<size_t>(lit)].flags & MF_POPUP) && !Greyed(items[static_cast<size_t>(lit)]))
        return OpenMenuByKey(items[static_cast<size_t>(lit)].popup);
      return MoveToBarMenu(1);
    case VK_LEFT:
      if (openMenus_.size() > 1) return CloseMenusFrom(openMenus_.size() - 1);
      return MoveToBarMenu(-1);
    case VK_RETURN:
      if (lit >= 0) ChooseMenuItem(static_cast<size_t>(lit));
      return;
    default: break;
  }
  // A letter or a digit: the item it marks. Where several items have it,
  // the next of them is lit instead.
  const bool letter = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
  if (!letter) return;
  std::vector<int> marked;
  for (size_t i = 0; i < items.size(); ++i)
    if (!(items[i].flags & MF_SEPARATOR) && MnemonicLetter(items[i].text) == static_cast<unsigned char>(vk))
      marked.push_back(static_cast<int>(i));
  if (marked.size() == 1) return ChooseMenuItem(static_cast<size_t>(marked[0]));
  if (marked.empty()) return;
  const auto next = std::upper_bound(marked.begin(), marked.end(), lit);
  lit = next == marked.end() ? marked.front() : *next;
}

void* ImGuiUi::DrawTopLevel(HWND hwnd, int ox, int oy) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  std::string name = Label(w->text) + "###top" + Id(hwnd);
  ImVec2 pos(static_cast<float>(w->rect.left - ox), static_cast<float>(w->rect.top - oy));
  ImVec2 size(static_cast<float>(w->rect.right - w->rect.left), static_cast<float>(w->rect.bottom - w->rect.top));
  ImGuiWindow* existing = ImGui::FindWindowByName(name.c_str());
  ImGuiContext& g = *ImGui::GetCurrentContext();
  bool beingMoved = existing && g.MovingWindow == existing;
  if (!beingMoved) ImGui::SetNextWindowPos(pos, ImGuiCond_Always);
  ImGui::SetNextWindowSize(size, ImGuiCond_Always);
  if (GetActiveWindow() == hwnd && lastActive_ != hwnd) ImGui::SetNextWindowFocus();
  bool caption = (w->style & WS_CAPTION) == WS_CAPTION;
  // The window model's z-order decides which window is shown above which
  // (KeepDisplayOrder), not Dear ImGui's own focus.
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                           ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                           ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBringToFrontOnFocus;
  if (!caption) flags |= ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove;
  bool open = true;
  bool* openFlag = (caption && (w->style & WS_SYSMENU)) ? &open : nullptr;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(212, 208, 200, 255));
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 255));
  ImGui::Begin(name.c_str(), openFlag, flags);
  ImGuiWindow* const shown = ImGui::GetCurrentWindow();
  drawn_[shown->ID] = hwnd;
  bool enabled = IsWindowEnabled(hwnd);
  if (!enabled) ImGui::BeginDisabled();
  POINT origin = ClientOrigin(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  float cx = static_cast<float>(origin.x - ox), cy = static_cast<float>(origin.y - oy);
  if (!IsSystemClass(hwnd)) DrawCanvas(hwnd, cx, cy, static_cast<float>(client.right), static_cast<float>(client.bottom), true);
  DrawChildren(hwnd, cx, cy);
  if (!enabled) ImGui::EndDisabled();
  ImVec2 now = ImGui::GetWindowPos();
  bool clicked = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) && ImGui::IsMouseClicked(0);
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(2);
  if (beingMoved && (now.x != pos.x || now.y != pos.y)) {
    int nx = static_cast<int>(now.x) + ox, ny = static_cast<int>(now.y) + oy;
    Act([hwnd, nx, ny] {
      if (IsWindow(hwnd)) SetWindowPos(hwnd, nullptr, nx, ny, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
  }
  if (!open) Act([hwnd] {
      if (IsWindow(hwnd)) PostMessage(hwnd, WM_CLOSE, 0, 0);
    });
  if (clicked && enabled && GetActiveWindow() != hwnd) Act([hwnd] {
      if (IsWindow(hwnd)) SetActiveWindow(hwnd);
    });
  // A click on a window a modal window keeps disabled brings that window up.
  if (clicked && !enabled) ActivateLastPopup(hwnd);
  return shown;
}

void ImGuiUi::ActivateLastPopup(HWND disabled) {
  Act([disabled] {
    if (!IsWindow(disabled)) return;
    if (HWND popup = GetLastActivePopup(disabled); popup && popup != disabled) SetActiveWindow(popup);
  });
}

void ImGuiUi::DrawChildren(HWND parent, float originX, float originY) {
  Window* p = Find(parent);
  if (!p) return;
  std::vector<HWND> kids = p->children;
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    Window* c = Find(*it);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    float x = originX + static_cast<float>(c->rect.left);
    float y = originY + static_cast<float>(c->rect.top);
    float w = static_cast<float>(c->rect.right - c->rect.left);
    float h = static_cast<float>(c->rect.bottom - c->rect.top);
    bool disabled = !IsWindowEnabled(*it);
    if (disabled) ImGui::BeginDisabled();
    DrawControl(*it, x, y, w, h);
    if (disabled) ImGui::EndDisabled();
  }
}

void ImGuiUi::DrawCanvas(HWND hwnd, float x, float y, float w, float h, bool interactive) {
  int tw = 0, th = 0;
  uintptr_t tex = canvasTexture ? canvasTexture(hwnd, &tw, &th) : 0;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (tex && tw > 0 && th > 0)
    dl->AddImage(reinterpret_cast<ImTextureID>(tex), ImVec2(x, y), ImVec2(x + static_cast<float>(tw), y + static_cast<float>(th)));
  if (!interactive || w <= 0 || h <= 0) return;
  ImGui::SetCursorScreenPos(ImVec2(x, y));
  ImGui::PushID(Id(hwnd).c_str());
  ImGui::InvisibleButton("canvas", ImVec2(w, h),
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                             ImGuiButtonFlags_MouseButtonMiddle);
  ImGui::PopID();
  ImGuiIO& io = ImGui::GetIO();
  POINT p = Screen(io.MousePos, g_ox, g_oy);
  bool hovered = ImGui::IsItemHovered();
  bool active = ImGui::IsItemActive();
  if ((hovered || active) && (io.MouseDelta.x != 0 || io.MouseDelta.y != 0))
    Act([p] { InjectMouse(WM_MOUSEMOVE, p, static_cast<WPARAM>(-1)); });
  const UINT down[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  for (int b = 0; b < 3; ++b) {
    if (hovered && ImGui::IsMouseClicked(b)) {
      UINT msg = ImGui::IsMouseDoubleClicked(b) ? down[b] + 2 : down[b];
      Act([p, msg] { InjectMouse(msg, p, static_cast<WPARAM>(-1)); });
    }
    if ((hovered || active) && ImGui::IsMouseReleased(b)) {
      UINT msg = down[b] + 1;
      Act([p, msg] { InjectMouse(msg, p, static_cast<WPARAM>(-1)); });
    }
  }
  if (hovered && io.MouseWheel != 0) {
    int delta = static_cast<int>(io.MouseWheel * WHEEL_DELTA);
    Act([p, delta] { InjectMouse(WM_MOUSEWHEEL, p, static_cast<WPARAM>(-1), delta); });
  }
  if (hovered) {
    HCURSOR c = GetClassCursor(hwnd);
    (void)c;
  }
}

void ImGuiUi::DrawControl(HWND hwnd, float x, float y, float w, float h) {
  Window* win = Find(hwnd);
  if (!win) return;
  ImGui::PushID(Id(hwnd).c_str());
  // The font a control was given (WM_SETFONT keeps it on the window).
  const bool fixed = fixedFont && IsFixedPitchFont(win->font);
  if (fixed) ImGui::PushFont(static_cast<ImFont*>(fixedFont));
  ImGui::SetCursorScreenPos(ImVec2(x, y));
  const Box box{x, y, w, h};
  switch (ClassOf(win).kind) {
    case ControlKind::Button: DrawButton(hwnd, *win, box); break;
    case ControlKind::Static: DrawStatic(hwnd, *win, box); break;
    case ControlKind::Edit: DrawEdit(hwnd, *win, box); break;
    case ControlKind::ComboBox: DrawComboBox(hwnd, *win, box); break;
    case ControlKind::ListBox: DrawListBox(hwnd, *win, box); break;
    case ControlKind::Tree: DrawTree(hwnd, box); break;
    case ControlKind::Tab: DrawTab(hwnd, *win, box); break;
    case ControlKind::Trackbar: DrawTrackbar(hwnd, *win, box); break;
    case ControlKind::ScrollBar: DrawScrollBar(hwnd, *win, box); break;
    case ControlKind::UpDown: DrawUpDown(hwnd, *win, box); break;
    case ControlKind::Toolbar: DrawToolbar(hwnd, box); break;
    case ControlKind::Dialog: DrawDockedDialog(hwnd, box); break;
    case ControlKind::None: DrawOwnWindow(hwnd); break;
  }
  DrawFocusMark(hwnd, *win, box);
  if (fixed) ImGui::PopFont();
  ImGui::PopID();
}

// A group box's frame and title; a push button (also one that stays down);
// a radio button; a check box. A click reaches the button as the user's
// click; a double click as the system's mouse messages, the second press
// as WM_LBUTTONDBLCLK in the frame it happens (a radio button then tells
// its dialog BN_DOUBLECLICKED) and its release as WM_LBUTTONUP.
void ImGuiUi::DrawButton(HWND hwnd, const Window& win, const Box& box) {
  const auto [x, y, w, h] = box;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  auto* d = Control<ButtonData>(hwnd);
  DWORD style = win.style;
  DWORD type = style & BS_TYPEMASK;
  std::string label = Label(win.text);
  bool checked = d && d->check == BST_CHECKED;
  bool clicked = false;
  // The "&" letter is underlined while the window shows its keyboard cues.
  const bool cues = ShowsMnemonics(hwnd);
  const ImGuiStyle& st = ImGui::GetStyle();
  if (type == BS_GROUPBOX) {
    float ty = y + ImGui::GetFontSize() / 2;
    dl->AddRect(ImVec2(x, ty), ImVec2(x + w, y + h), IM_COL32(128, 128, 128, 255));
    ImVec2 ts = ImGui::CalcTextSize(label.c_str());
    dl->AddRectFilled(ImVec2(x + 6, y), ImVec2(x + 10 + ts.x, y + ts.y), IM_COL32(212, 208, 200, 255));
    dl->AddText(ImVec2(x + 8, y), ImGui::GetColorU32(ImGuiCol_Text), label.c_str());
    if (cues) UnderlineMnemonic(dl, ImVec2(x + 8, y), win.text, 0, ImGui::GetColorU32(ImGuiCol_Text));
    return;
  }
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW || type == BS_USERBUTTON ||
      (style & BS_PUSHLIKE)) {
    if (checked) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    clicked = ImGui::Button(label.c_str(), ImVec2(w, h));
    if (checked) ImGui::PopStyleColor();
    if (cues) {
      // Where the button puts its label: in the middle of the face inside
      // the frame's padding.
      const ImVec2 ts = ImGui::CalcTextSize(label.c_str(), nullptr, true);
      const ImVec2 lo(x + st.FramePadding.x, y + st.FramePadding.y);
      const ImVec2 hi(x + w - st.FramePadding.x, y + h - st.FramePadding.y);
      const ImVec2 at(std::max(lo.x, lo.x + (hi.x - lo.x - ts.x) * st.ButtonTextAlign.x),
                      std::max(lo.y, lo.y + (hi.y - lo.y - ts.y) * st.ButtonTextAlign.y));
      UnderlineMnemonic(dl, at, win.text, 0, ImGui::GetColorU32(ImGuiCol_Text));
    }
    // The button Enter presses has a dark frame.
    HWND parent = GetParent(hwnd);
    if ((type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) && parent && KindOf(parent) == ControlKind::Dialog &&
        DefaultButtonId(parent) == GetDlgCtrlID(hwnd)) {
      dl->AddRect(ImVec2(x, y), ImVec2(x + w, y + h), IM_COL32(0, 0, 0, 255));
      dl->AddRect(ImVec2(x + 1, y + 1), ImVec2(x + w - 1, y + h - 1), IM_COL32(0, 0, 0, 255));
    }
  } else {
    if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
      clicked = ImGui::RadioButton(label.c_str(), checked);
    } else {
      bool v = checked;
      clicked = ImGui::Checkbox(label.c_str(), &v);
    }
    // The label beside the box.
    if (cues)
      UnderlineMnemonic(dl, ImVec2(x + ImGui::GetFrameHeight() + st.ItemInnerSpacing.x, y + st.FramePadding.y), win.text,
                        0, ImGui::GetColorU32(ImGuiCol_Text));
  }
  // Each press and each release has a frame of its own (PointerRoute): the
  // double click is the press's, the click the release's.
  if (ImGui::IsItemActivated() && ImGui::IsMouseDoubleClicked(0)) {
    doubleClickedButton_ = hwnd;
    Act([hwnd] {
      if (IsWindow(hwnd) && IsWindowEnabled(hwnd)) SendMessage(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
    });
  }
  const bool released = ImGui::IsItemDeactivated();
  if (doubleClickedButton_ == hwnd && (clicked || released)) {
    doubleClickedButton_ = nullptr;
    // Let go beside the button, the press comes to nothing.
    Act([hwnd, clicked] {
      if (!IsWindow(hwnd)) return;
      if (!clicked) {
        SendMessage(hwnd, BM_SETSTATE, FALSE, 0);
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      SendMessage(hwnd, WM_LBUTTONUP, 0, 0);
    });
  } else if (clicked) {
    Act([hwnd] { UserClickButton(hwnd); });
  }
}

void ImGuiUi::DrawFocusMark(HWND hwnd, const Window& win, const Box& box) {
  if (GetFocus() != hwnd) return;
  const auto [x, y, w, h] = box;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImGuiStyle& style = ImGui::GetStyle();
  switch (ClassOf(&win).kind) {
    case ControlKind::Button: {
      const DWORD type = win.style & BS_TYPEMASK;
      if (type == BS_GROUPBOX) return;
      if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW || type == BS_USERBUTTON ||
          (win.style & BS_PUSHLIKE)) {
        DottedRect(dl, ImVec2(x + 4, y + 4), ImVec2(x + w - 4, y + h - 4));
        return;
      }
      // Around a check box's or a radio button's label.
      const ImVec2 text = ImGui::CalcTextSize(Label(win.text).c_str());
      const float left = x + ImGui::GetFrameHeight() + style.ItemInnerSpacing.x;
      DottedRect(dl, ImVec2(left - 2, y + style.FramePadding.y - 1),
                 ImVec2(std::min(x + w, left + text.x + 2), y + style.FramePadding.y + text.y + 1));
      return;
    }
    // A drop-down list's face; an edit field shows its caret.
    case ControlKind::ComboBox:
      if ((win.style & 3) == CBS_DROPDOWNLIST)
        DottedRect(dl, ImVec2(x + 2, y + 2), ImVec2(x + w - ImGui::GetFrameHeight(), y + ImGui::GetFrameHeight() - 2));
      return;
    case ControlKind::Trackbar:
    case ControlKind::ScrollBar:
    case ControlKind::UpDown: DottedRect(dl, ImVec2(x, y), ImVec2(x + w, y + h)); return;
    // The lists, the tree and the tabs mark their current item themselves;
    // an edit shows its caret.
    default: return;
  }
}

// Frames and filled rectangles, pictures, and text aligned as the style says.
void ImGuiUi::DrawStatic(HWND hwnd, const Window& win, const Box& box) {
  const auto [x, y, w, h] = box;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  DWORD type = win.style & SS_TYPEMASK;
  if (type == SS_ETCHEDHORZ || type == SS_ETCHEDFRAME || type == SS_BLACKFRAME || type == SS_GRAYFRAME ||
      type == SS_WHITEFRAME || type == SS_ETCHEDVERT) {
    dl->AddRect(ImVec2(x, y), ImVec2(x + std::max(1.0f, w), y + std::max(1.0f, h)), IM_COL32(128, 128, 128, 255));
    return;
  }
  if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT) {
    ImU32 c = type == SS_BLACKRECT ? IM_COL32(0, 0, 0, 255) : type == SS_GRAYRECT ? IM_COL32(128, 128, 128, 255) : IM_COL32(255, 255, 255, 255);
    dl->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + h), c);
    return;
  }
  if (type == SS_BITMAP || type == SS_ICON) {
    // The picture, never the name of its resource.
    auto* d = Control<StaticData>(hwnd);
    int bw = 0, bh = 0;
    HBITMAP picture = d ? static_cast<HBITMAP>(d->image) : nullptr;
    uintptr_t tex = (picture && bitmapTexture) ? bitmapTexture(picture, &bw, &bh) : 0;
    if (tex)
      dl->AddImage(reinterpret_cast<ImTextureID>(tex), ImVec2(x, y),
                   ImVec2(x + static_cast<float>(bw), y + static_cast<float>(bh)));
    return;
  }
  // A label without prefixes (a message box's text) shows its "&" as written.
  const bool prefixes = !(win.style & SS_NOPREFIX);
  std::string label = prefixes ? Label(win.text) : Cp1251ToUtf8(win.text);
  ImGui::PushClipRect(ImVec2(x, y), ImVec2(x + w, y + h), true);
  ImGui::PushTextWrapPos(x + w);
  float tx = x;
  if (type == SS_CENTER || type == SS_RIGHT) {
    float tw = ImGui::CalcTextSize(label.c_str()).x;
    tx = type == SS_CENTER ? x + (w - tw) / 2 : x + w - tw;
    ImGui::SetCursorScreenPos(ImVec2(std::max(x, tx), y));
  }
  const ImVec2 at(ImGui::GetCursorScreenPos().x,
                  ImGui::GetCursorScreenPos().y + ImGui::GetCurrentWindow()->DC.CurrLineTextBaseOffset);
  ImGui::TextUnformatted(label.c_str());
  if (prefixes && ShowsMnemonics(hwnd))
    UnderlineMnemonic(ImGui::GetWindowDrawList(), at, win.text, std::max(1.0f, x + w - at.x),
                      ImGui::GetColorU32(ImGuiCol_Text));
  ImGui::PopTextWrapPos();
  ImGui::PopClipRect();
}

// The control's own text, selection and caret: the keys reach the control
// as the window layer's messages, and the mouse sets its selection.
void ImGuiUi::DrawEdit(HWND hwnd, const Window& win, const Box& box) {
  const DWORD style = win.style;
  auto* d = Control<EditData>(hwnd);
  TextField f;
  f.text = win.text;
  f.selStart = d ? d->selStart : 0;
  f.selEnd = d ? d->selEnd : 0;
  f.multiLine = (style & ES_MULTILINE) != 0;
  // A multi-line edit that scrolls neither way breaks its lines at its width.
  f.wrap = f.multiLine && !(style & (ES_AUTOHSCROLL | WS_HSCROLL));
  f.scrollBar = f.multiLine && (style & WS_VSCROLL);
  f.horizontalScrollBar = f.multiLine && (style & WS_HSCROLL);
  f.readOnly = (style & ES_READONLY) != 0;
  f.password = (style & ES_PASSWORD) != 0;
  f.hideSelection = !(style & ES_NOHIDESEL);
  f.firstLine = d ? d->firstVisibleLine : 0;
  DrawTextField(hwnd, box, f);
}

const std::array<float, 256>& ImGuiUi::CharWidths() {
  ImFont* font = ImGui::GetFont();
  const float size = ImGui::GetFontSize();
  auto [it, made] = charWidths_.try_emplace({font, size});
  if (made)
    for (int c = 0; c < 256; ++c) {
      // Control characters take no room (a tab the font's own).
      const std::string utf8 = Cp1251ToUtf8(std::string(1, static_cast<char>(c)));
      it->second[static_cast<size_t>(c)] =
          c < 32 && c != '\t' ? 0.0f
                              : font->CalcTextSizeA(size, FLT_MAX, 0.0f, utf8.data(), utf8.data() + utf8.size()).x;
    }
  return it->second;
}

void ImGuiUi::DrawTextField(HWND hwnd, const Box& box, const TextField& f) {
  const auto [x, y, w, h] = box;
  Mirror& m = MirrorOf(hwnd);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const bool enabled = IsWindowEnabled(hwnd);
  const bool focused = GetFocus() == hwnd;
  const ImU32 face = IM_COL32(212, 208, 200, 255);
  dl->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + h), f.readOnly || !enabled ? face : IM_COL32(255, 255, 255, 255));
  dl->AddRect(ImVec2(x, y), ImVec2(x + w, y + h), IM_COL32(128, 128, 128, 255));
  const float pad = 2.0f;
  const float lineH = ImGui::GetFontSize();
  const std::string shown = f.password ? std::string(f.text.size(), '*') : f.text;
  const int n = static_cast<int>(shown.size());
  const int caret = std::clamp(f.selEnd, 0, n);
  const int selA = std::clamp(std::min(f.selStart, f.selEnd), 0, n);
  const int selB = std::clamp(std::max(f.selStart, f.selEnd), 0, n);
  const bool showSelection = selA < selB && (focused || !f.hideSelection);
  const ImU32 ink = enabled ? IM_COL32(0, 0, 0, 255) : IM_COL32(128, 128, 128, 255);
  const float scrollBarW = f.scrollBar ? ImGui::GetStyle().ScrollbarSize : 0.0f;
  const float innerW = std::max(1.0f, w - 2 * pad - scrollBarW - 2);
  const TextLayout layout(shown, CharWidths(), f.multiLine, f.wrap ? innerW : 0.0f);
  const auto& lines = layout.Lines();
  const bool caretMoved = caret != m.lastCaret;
  m.lastCaret = caret;

  // The lines from `first` to `last`, the first line's top left corner at
  // `origin`: the selection's highlight first (a glyph that reaches into the
  // next line stays over it), then the text, the selected part in white.
  auto drawLines = [&](ImDrawList* list, int first, int last, ImVec2 origin) {
    auto text = [&](int a, int b, ImVec2 at, ImU32 colour) {
      const std::string utf8 =
          Cp1251ToUtf8(std::string_view(shown).substr(static_cast<size_t>(a), static_cast<size_t>(b - a)));
      list->AddText(at, colour, utf8.c_str(), utf8.c_str() + utf8.size());
    };
    for (int pass = 0; pass < 3; ++pass)
      for (int line = first; line <= last; ++line) {
        const TextLayout::Line& l = lines[static_cast<size_t>(line)];
        const ImVec2 at(origin.x, origin.y + static_cast<float>(line) * lineH);
        if (pass == 1) {
          text(l.start, l.end, at, ink);
          continue;
        }
        if (!showSelection) continue;
        const int a = std::max(selA, l.start), b = std::min(selB, l.end);
        // A selection that runs on past the line's end shows a little beyond it.
        const bool pastEnd = selB > l.end && selA <= l.end && line + 1 < static_cast<int>(lines.size());
        if (a > b || (a == b && !pastEnd)) continue;
        const ImVec2 from(at.x + layout.XOn(line, a), at.y);
        // The highlight reaches down over the glyphs' descent (an underscore).
        const ImVec2 to(at.x + layout.XOn(line, b) + (pastEnd ? 4.0f : 0.0f), at.y + lineH + 2);
        if (pass == 0) {
          list->AddRectFilled(from, to, IM_COL32(0, 120, 215, 255));
          continue;
        }
        // White only on the highlight: what a glyph puts below it stays dark.
        list->PushClipRect(from, to, true);
        text(a, b, from, IM_COL32(255, 255, 255, 255));
        list->PopClipRect();
      }
  };
  auto drawCaret = [&](ImDrawList* list, ImVec2 lineAt) {
    if (!focused) return;
    const float cx = std::floor(lineAt.x + layout.X(caret)) + 0.5f;
    list->AddLine(ImVec2(cx, lineAt.y), ImVec2(cx, lineAt.y + lineH), IM_COL32(0, 0, 0, 255));
  };
  // The mouse on the text, whose first line's top left corner is at `origin`:
  // a press puts the caret (Shift: extends the selection, a double click
  // selects the word), a drag selects.
  auto mouse = [&](ImVec2 origin) {
    const ImGuiIO& io = ImGui::GetIO();
    const int line = f.multiLine ? static_cast<int>(std::floor((io.MousePos.y - origin.y) / lineH)) : 0;
    const int at = layout.IndexAt(line, io.MousePos.x - origin.x);
    if (ImGui::IsItemActivated()) {
      int anchor = at, to = at;
      if (ImGui::IsMouseDoubleClicked(0)) {
        std::tie(anchor, to) = TextLayout::WordAt(shown, at);
      } else if (io.KeyShift && focused) {
        anchor = std::clamp(f.selStart, 0, n);
      }
      m.anchor = anchor;
      m.dragTo = to;
      Act([hwnd, anchor, to] { UserSelectEditText(hwnd, anchor, to); });
    } else if (ImGui::IsItemActive() && at != m.dragTo && !ImGui::IsMouseDoubleClicked(0)) {
      const int anchor = m.anchor;
      m.dragTo = at;
      Act([hwnd, anchor, at] { UserSelectEditText(hwnd, anchor, at); });
    }
  };

  if (!f.multiLine) {
    // Scrolled sideways so that the caret shows.
    m.scrollX = std::clamp(m.scrollX, 0.0f, std::max(0.0f, layout.Widest() + 1 - innerW));
    if (focused) {
      const float cx = layout.X(caret);
      if (cx < m.scrollX) m.scrollX = cx;
      if (cx > m.scrollX + innerW - 1) m.scrollX = cx - innerW + 1;
    }
    const ImVec2 origin(x + pad + 1 - m.scrollX, y + std::floor((h - lineH) / 2));
    dl->PushClipRect(ImVec2(x + 1, y + 1), ImVec2(x + w - 1, y + h - 1), true);
    drawLines(dl, 0, 0, origin);
    drawCaret(dl, origin);
    dl->PopClipRect();
    ImGui::SetCursorScreenPos(ImVec2(x, y));
    ImGui::InvisibleButton("##field", ImVec2(std::max(1.0f, w), std::max(1.0f, h)));
    mouse(origin);
    return;
  }

  // Lines in a window of their own inside the frame, which scrolls them.
  ImGui::SetCursorScreenPos(ImVec2(x + 1, y + 1));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoBackground;
  flags |= f.scrollBar ? ImGuiWindowFlags_AlwaysVerticalScrollbar : ImGuiWindowFlags_NoScrollbar;
  if (f.horizontalScrollBar) flags |= ImGuiWindowFlags_AlwaysHorizontalScrollbar;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::BeginChild("##lines", ImVec2(std::max(1.0f, w - 2), std::max(1.0f, h - 2)), false, flags);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float viewH = window->InnerRect.GetHeight();
  const float viewW = window->InnerRect.GetWidth();
  ImGui::Dummy(ImVec2(layout.Widest() + 2 * pad + 1, static_cast<float>(lines.size()) * lineH + 2 * pad));
  // The program's scroll (EM_LINESCROLL, EM_SCROLLCARET) names a line of
  // the text; the caret moved by the user comes into view.
  if (f.firstLine != m.lastTop) {
    int start = 0;
    for (int k = 0; k < f.firstLine && start < n; ++k) {
      const size_t nl = shown.find('\n', static_cast<size_t>(start));
      start = nl == std::string::npos ? n : static_cast<int>(nl) + 1;
    }
    ImGui::SetScrollY(static_cast<float>(layout.LineOf(start)) * lineH);
    m.lastTop = f.firstLine;
  } else if (focused && caretMoved) {
    const float top = static_cast<float>(layout.LineOf(caret)) * lineH;
    if (top < ImGui::GetScrollY()) ImGui::SetScrollY(top);
    if (top + lineH + 2 * pad > ImGui::GetScrollY() + viewH) ImGui::SetScrollY(top + lineH + 2 * pad - viewH);
    const float cx = layout.X(caret);
    if (cx < ImGui::GetScrollX()) ImGui::SetScrollX(cx);
    if (cx + 2 * pad > ImGui::GetScrollX() + viewW) ImGui::SetScrollX(cx + 2 * pad - viewW);
  }
  const ImVec2 origin(window->Pos.x + pad - ImGui::GetScrollX(), window->Pos.y + pad - ImGui::GetScrollY());
  ImDrawList* list = ImGui::GetWindowDrawList();
  const int first = std::max(0, static_cast<int>(ImGui::GetScrollY() / lineH) - 1);
  const int last = std::min(static_cast<int>(lines.size()) - 1, first + static_cast<int>(viewH / lineH) + 2);
  drawLines(list, first, last, origin);
  drawCaret(list, ImVec2(origin.x, origin.y + static_cast<float>(layout.LineOf(caret)) * lineH));
  ImGui::SetCursorPos(ImVec2(ImGui::GetScrollX(), ImGui::GetScrollY()));
  ImGui::InvisibleButton("##field", ImVec2(std::max(1.0f, viewW), std::max(1.0f, viewH)));
  mouse(origin);
  ImGui::EndChild();
  ImGui::PopStyleVar();
}

// An edit field (unless a drop-down list) and the drop-down list. The list
// is drawn while the control has it dropped down (CB_GETDROPPEDSTATE),
// however it opened (a click, Alt+Down, F4) and however it closes (Escape,
// Enter, Alt+Up, a choice, the focus going elsewhere). A click on the face
// opens or closes it, a click on an item chooses it, and a click elsewhere,
// which Dear ImGui answers by closing the list, cancels it: the user's
// actions on the control.
void ImGuiUi::DrawComboBox(HWND hwnd, const Window& win, const Box& box) {
  const float w = box.w;
  DWORD style = win.style;
  auto* d = Control<ComboData>(hwnd);
  Mirror& m = MirrorOf(hwnd);
  bool editable = (style & 3) != CBS_DROPDOWNLIST;
  float arrow = ImGui::GetFrameHeight();
  std::string preview = Label(win.text);
  ImGuiComboFlags cflags = 0;
  ImRect face(ImVec2(box.x, box.y), ImVec2(box.x + w, box.y + ImGui::GetFrameHeight()));
  if (editable) {
    // The edit field, as the control has it; the arrow beside it.
    TextField f;
    f.text = win.text;
    f.selStart = d ? d->editSelStart : 0;
    f.selEnd = d ? d->editSelEnd : 0;
    DrawTextField(hwnd, Box{box.x, box.y, std::max(10.0f, w - arrow), ImGui::GetFrameHeight()}, f);
    ImGui::SetCursorScreenPos(ImVec2(box.x + std::max(10.0f, w - arrow), box.y));
    face.Min.x = box.x + std::max(10.0f, w - arrow);
    cflags = ImGuiComboFlags_NoPreview;
  } else {
    ImGui::SetNextItemWidth(w);
  }
  // Dear ImGui's list of the combo "##combo" (as its combo names it).
  const ImGuiID popup = ImHashStr("##ComboPopup", 0, ImGui::GetID("##combo"));
  const bool dropped = d && d->dropped;
  const bool shown = ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None);
  bool closedByClick = false;
  if (dropped && m.comboOpen && !shown) {
    // Dear ImGui closed the list the control still has dropped: a click
    // outside it. On the face it closes the list with the choice made, as a
    // second click on the face does; elsewhere it cancels.
    closedByClick = true;
    const bool onFace = face.Contains(ImGui::GetIO().MouseClickedPos[0]);
    Act([hwnd, onFace] {
      if (onFace)
        UserClickCombo(hwnd);
      else
        UserDropDownCombo(hwnd, false);
    });
  } else if (dropped && !shown) {
    ImGui::OpenPopupEx(popup);
    m.listCur = -2;
  } else if (!dropped && shown) {
    ClosePopup(popup, false);
  }
  const bool open = ImGui::BeginCombo("##combo", preview.c_str(), cflags);
  // Dear ImGui opens its list on a click on the face: the control's own
  // list drops down (or the click is refused, and the list closes again).
  if (open && !dropped && !closedByClick) Act([hwnd] { UserClickCombo(hwnd); });
  bool chosen = false;
  if (open) {
    if (d) {
      // The choice the keys move to is scrolled into view (once the list
      // has its size: not in the frame it appears).
      const ImGuiWindow* list = ImGui::GetCurrentWindow();
      const bool curMoved = d->cur != m.listCur;
      if (!ImGui::IsWindowAppearing() && list->HiddenFramesCannotSkipItems == 0) m.listCur = d->cur;
      for (size_t i = 0; i < d->items.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        const bool current = static_cast<int>(i) == d->cur;
        if (ImGui::Selectable(Label(d->items[i].text).c_str(), current)) {
          int index = static_cast<int>(i);
          chosen = true;
          Act([hwnd, index] { UserSelectComboItem(hwnd, index); });
        }
        const float top = ImGui::GetItemRectMin().y, bottom = ImGui::GetItemRectMax().y;
        if (current && curMoved && (top < list->InnerRect.Min.y || bottom > list->InnerRect.Max.y))
          ImGui::SetScrollHereY(top < list->InnerRect.Min.y ? 0.0f : 1.0f);
        ImGui::PopID();
      }
    }
    ImGui::EndCombo();
  }
  m.comboOpen = open && !chosen;
}

// The rows scrolled to the list's top row; a click (with Ctrl and Shift as
// held) or a double click on a row is the user's.
void ImGuiUi::DrawListBox(HWND hwnd, const Window& win, const Box& box) {
  auto* d = Control<ListData>(hwnd);
  if (!ImGui::BeginListBox("##list", ImVec2(box.w, box.h))) return;
  if (d) {
    if (d->top != MirrorOf(hwnd).lastTop) {
      ImGui::SetScrollY(static_cast<float>(d->top) * ImGui::GetTextLineHeightWithSpacing());
      MirrorOf(hwnd).lastTop = d->top;
    }
    bool multi = (win.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
    // The item the keys move from: the focus mark is on it, and it is
    // scrolled into view when they move it.
    const int caretItem = multi ? d->caret : std::max(0, d->cur);
    const bool focused = GetFocus() == hwnd;
    Mirror& m = MirrorOf(hwnd);
    const bool caretMoved = caretItem != m.lastCaret;
    m.lastCaret = caretItem;
    if (focused && d->items.empty()) {
      const ImGuiWindow* list = ImGui::GetCurrentWindow();
      DottedRect(ImGui::GetWindowDrawList(), list->InnerRect.Min, ImVec2(list->InnerRect.Max.x, list->InnerRect.Min.y + ImGui::GetTextLineHeightWithSpacing()));
    }
    for (size_t i = 0; i < d->items.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      bool sel = multi ? d->items[i].selected : static_cast<int>(i) == d->cur;
      int index = static_cast<int>(i);
      const bool clicked = ImGui::Selectable(Label(d->items[i].text).c_str(), sel, ImGuiSelectableFlags_AllowDoubleClick);
      if (index == caretItem) {
        if (focused) DottedRect(ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        const ImGuiWindow* list = ImGui::GetCurrentWindow();
        if (caretMoved && focused &&
            (ImGui::GetItemRectMin().y < list->InnerRect.Min.y || ImGui::GetItemRectMax().y > list->InnerRect.Max.y))
          ImGui::SetScrollHereY(ImGui::GetItemRectMin().y < list->InnerRect.Min.y ? 0.0f : 1.0f);
      }
      if (clicked) {
        bool ctrl = ImGui::GetIO().KeyCtrl, shift = ImGui::GetIO().KeyShift;
        if (ImGui::IsMouseDoubleClicked(0))
          Act([hwnd, index] { UserDoubleClickListItem(hwnd, index); });
        else
          Act([hwnd, index, ctrl, shift] {
            if (IsWindow(hwnd)) {
              SetFocus(hwnd);
              UserClickListItem(hwnd, index, ctrl, shift);
            }
          });
      }
      ImGui::PopID();
    }
  }
  ImGui::EndListBox();
}

// The nodes open as the control has them; the arrow, a click and a double
// click are the user's.
void ImGuiUi::DrawTree(HWND hwnd, const Box& box) {
  auto* d = Control<TreeData>(hwnd);
  ImGui::BeginChild("tree", ImVec2(box.w, box.h), true);
  if (d) {
    std::function<void(int)> node = [&](int index) {
      const TreeNode& n = d->nodes[static_cast<size_t>(index)];
      bool hasKids = !n.children.empty() || n.cChildren > 0;
      ImGuiTreeNodeFlags f = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
      if (!hasKids) f |= ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen;
      if (index == d->selected) f |= ImGuiTreeNodeFlags_Selected;
      bool expanded = (n.state & TVIS_EXPANDED) != 0;
      if (hasKids) ImGui::SetNextItemOpen(expanded, ImGuiCond_Always);
      ImGui::PushID(index);
      bool open = ImGui::TreeNodeEx("node", f, "%s", Label(n.text).c_str());
      if (index == d->selected && GetFocus() == hwnd)
        DottedRect(ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
      HTREEITEM item = d->Handle(index);
      if (ImGui::IsItemToggledOpen())
        Act([hwnd, item, expanded] { UserExpandTreeItem(hwnd, item, !expanded); });
      else if (ImGui::IsItemClicked(0)) {
        if (ImGui::IsMouseDoubleClicked(0))
          Act([hwnd, item] { UserDoubleClickTreeItem(hwnd, item); });
        else
          Act([hwnd, item] {
            if (IsWindow(hwnd)) {
              SetFocus(hwnd);
              UserSelectTreeItem(hwnd, item);
            }
          });
      }
      if (hasKids && open) {
        for (int k : n.children) node(k);
        ImGui::TreePop();
      }
      ImGui::PopID();
    };
    for (int r : d->roots) node(r);
  }
  ImGui::EndChild();
}

// The tabs as buttons in a row (or a column), the current one held down.
void ImGuiUi::DrawTab(HWND hwnd, const Window& win, const Box& box) {
  const auto [x, y, w, h] = box;
  auto* d = Control<TabData>(hwnd);
  ImGui::GetWindowDrawList()->AddRect(ImVec2(x, y), ImVec2(x + w, y + h), IM_COL32(128, 128, 128, 255));
  if (!d) return;
  bool vertical = (win.style & TCS_VERTICAL) != 0;
  float cx = x, cy = y;
  for (size_t i = 0; i < d->items.size(); ++i) {
    std::string label = Label(d->items[i].text);
    float tw = ImGui::CalcTextSize(label.c_str()).x + 12;
    if (d->minWidth > 0) tw = std::max(tw, static_cast<float>(d->minWidth));
    ImVec2 size = vertical ? ImVec2(std::min(w, 22.0f + tw), ImGui::GetFrameHeight()) : ImVec2(tw, ImGui::GetFrameHeight());
    ImGui::SetCursorScreenPos(ImVec2(cx, cy));
    ImGui::PushID(static_cast<int>(i));
    bool sel = static_cast<int>(i) == d->cur;
    if (sel) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    if (ImGui::Button(label.c_str(), size) && !sel) {
      int index = static_cast<int>(i);
      Act([hwnd, index] { UserSelectTab(hwnd, index); });
    }
    if (sel && GetFocus() == hwnd) {
      const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
      DottedRect(ImGui::GetWindowDrawList(), ImVec2(a.x + 3, a.y + 3), ImVec2(b.x - 3, b.y - 3));
    }
    if (sel) ImGui::PopStyleColor();
    ImGui::PopID();
    if (vertical)
      cy += size.y;
    else
      cx += size.x;
  }
}

void ImGuiUi::DrawTrackbar(HWND hwnd, const Window& win, const Box& box) {
  auto* d = Control<TrackbarData>(hwnd);
  if (!d) return;
  int lo = std::min(d->min, d->max), hi = std::max(d->min, d->max);
  if (win.style & TBS_VERT) {
    // The top is the minimum, as on the real control.
    int v = lo + hi - d->pos;
    if (ImGui::VSliderInt("##track", ImVec2(box.w, box.h), &v, lo, hi, "", ImGuiSliderFlags_NoInput)) {
      int pos = lo + hi - v;
      Act([hwnd, pos] { UserSetTrackbarPos(hwnd, pos); });
    }
  } else {
    int v = d->pos;
    ImGui::SetNextItemWidth(box.w);
    if (ImGui::SliderInt("##track", &v, lo, hi, "", ImGuiSliderFlags_NoInput))
      Act([hwnd, v] { UserSetTrackbarPos(hwnd, v); });
  }
  // A click on the track gives it the keyboard, as on the real control.
  if (ImGui::IsItemActivated()) Act([hwnd] {
      if (IsWindow(hwnd)) SetFocus(hwnd);
    });
}

// A slider over the range the page leaves; a move is the thumb dragged
// there and let go.
void ImGuiUi::DrawScrollBar(HWND hwnd, const Window& win, const Box& box) {
  auto* d = Control<ScrollBarData>(hwnd);
  if (!d) return;
  int limit = std::max(d->s.min, d->s.max - std::max(0, static_cast<int>(d->s.page) - 1));
  int v = d->s.pos;
  bool changed;
  if (win.style & SBS_VERT)
    changed = ImGui::VSliderInt("##scroll", ImVec2(box.w, box.h), &v, d->s.min, limit, "", ImGuiSliderFlags_NoInput);
  else {
    ImGui::SetNextItemWidth(box.w);
    changed = ImGui::SliderInt("##scroll", &v, d->s.min, limit, "", ImGuiSliderFlags_NoInput);
  }
  if (changed)
    Act([hwnd, v] {
      UserScroll(hwnd, SB_THUMBTRACK, v);
      UserScroll(hwnd, SB_THUMBPOSITION, v);
      UserScroll(hwnd, SB_ENDSCROLL, v);
    });
}

// Two arrow buttons, side by side or one above the other.
void ImGuiUi::DrawUpDown(HWND hwnd, const Window& win, const Box& box) {
  const auto [x, y, w, h] = box;
  DWORD style = win.style;
  float half = (style & UDS_HORZ) ? w / 2 : h / 2;
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
  bool horizontal = (style & UDS_HORZ) != 0;
  if (ImGui::Button(horizontal ? "<" : "^", horizontal ? ImVec2(half, h) : ImVec2(w, half)))
    Act([hwnd, horizontal] { UserSpin(hwnd, horizontal ? -1 : 1); });
  ImGui::SetCursorScreenPos(horizontal ? ImVec2(x + half, y) : ImVec2(x, y + half));
  if (ImGui::Button(horizontal ? ">" : "v", horizontal ? ImVec2(half, h) : ImVec2(w, half)))
    Act([hwnd, horizontal] { UserSpin(hwnd, horizontal ? 1 : -1); });
  ImGui::PopStyleVar();
}

// The buttons with their pictures from the strip (or their numbers without
// one), separators as gaps, and each button's tool-tip, asked for once.
void ImGuiUi::DrawToolbar(HWND hwnd, const Box& box) {
  const auto [x, y, w, h] = box;
  auto* d = Control<ToolbarData>(hwnd);
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + h), IM_COL32(212, 208, 200, 255));
  if (!d) return;
  int bw = 0, bh = 0;
  uintptr_t tex = (d->bitmap && bitmapTexture) ? bitmapTexture(d->bitmap, &bw, &bh) : 0;
  float cx = x + 2;
  for (size_t i = 0; i < d->buttons.size(); ++i) {
    const ToolbarButton& b = d->buttons[i];
    if (b.state & TBSTATE_HIDDEN) continue;
    if (b.style & TBSTYLE_SEP) {
      cx += 8;
      continue;
    }
    ImGui::SetCursorScreenPos(ImVec2(cx, y + 2));
    ImGui::PushID(static_cast<int>(i));
    bool enabled = (b.state & TBSTATE_ENABLED) != 0;
    bool checked = (b.state & TBSTATE_CHECKED) != 0;
    if (!enabled) ImGui::BeginDisabled();
    if (checked) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    ImVec2 size(static_cast<float>(d->buttonWidth), static_cast<float>(d->buttonHeight));
    bool pressed;
    if (tex && bw > 0) {
      float u0 = static_cast<float>(b.bitmap * d->bitmapWidth) / static_cast<float>(bw);
      float u1 = static_cast<float>((b.bitmap + 1) * d->bitmapWidth) / static_cast<float>(bw);
      float v1 = std::min(1.0f, static_cast<float>(d->bitmapHeight) / static_cast<float>(std::max(1, bh)));
      ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                          ImVec2((size.x - static_cast<float>(d->bitmapWidth)) / 2, (size.y - static_cast<float>(d->bitmapHeight)) / 2));
      pressed = ImGui::ImageButton(reinterpret_cast<ImTextureID>(tex),
                                   ImVec2(static_cast<float>(d->bitmapWidth), static_cast<float>(d->bitmapHeight)),
                                   ImVec2(u0, 0), ImVec2(u1, v1));
      ImGui::PopStyleVar();
    } else {
      char text[16];
      std::snprintf(text, sizeof(text), "%d", b.bitmap + 1);
      pressed = ImGui::Button(text, size);
    }
    if (checked) ImGui::PopStyleColor();
    if (!enabled) ImGui::EndDisabled();
    int command = b.command;
    if (pressed) Act([hwnd, command] { UserClickToolbarButton(hwnd, command); });
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
      uintptr_t key = reinterpret_cast<uintptr_t>(hwnd) ^ (static_cast<uintptr_t>(command) << 32);
      auto tip = tooltips_.find(key);
      if (tip == tooltips_.end())
        Act([this, hwnd, command, key] { tooltips_[key] = Cp1251ToUtf8(ToolbarTooltip(hwnd, command)); });
      else if (!tip->second.empty())
        ImGui::SetTooltip("%s", tip->second.c_str());
    }
    ImGui::PopID();
    cx += size.x;
  }
}

// A dialog inside another window (a docked panel): its face and its
// controls.
void ImGuiUi::DrawDockedDialog(HWND hwnd, const Box& box) {
  const auto [x, y, w, h] = box;
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + h), IM_COL32(212, 208, 200, 255));
  POINT origin = ClientOrigin(hwnd);
  DrawChildren(hwnd, static_cast<float>(origin.x - g_ox), static_cast<float>(origin.y - g_oy));
}

// A window of the program's own class: its painted pixels and its input.
void ImGuiUi::DrawOwnWindow(HWND hwnd) {
  POINT origin = ClientOrigin(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  DrawCanvas(hwnd, static_cast<float>(origin.x - g_ox), static_cast<float>(origin.y - g_oy),
             static_cast<float>(client.right), static_cast<float>(client.bottom), true);
  DrawChildren(hwnd, static_cast<float>(origin.x - g_ox), static_cast<float>(origin.y - g_oy));
}

}  // namespace plat::win
