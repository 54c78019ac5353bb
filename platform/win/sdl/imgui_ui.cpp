#include "platform/win/sdl/imgui_ui.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdio>

#include "platform/base/codepage.h"
#include "platform/win/controls_impl.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/menu.h"
#include "platform/win/user_actions.h"
#include "platform/win/window.h"

namespace plat::win {

namespace {

// A control's text for display: UTF-8, without the '&' that marks a mnemonic.
std::string Label(const std::string& cp1251) {
  std::string s;
  for (size_t i = 0; i < cp1251.size(); ++i) {
    if (cp1251[i] == '&') {
      if (i + 1 < cp1251.size() && cp1251[i + 1] == '&') {
        s += '&';
        ++i;
      }
      continue;
    }
    s += cp1251[i];
  }
  return Cp1251ToUtf8(s);
}

// The UTF-8 text with a line break wherever the words of a line no longer
// fit the width in the current font, the blanks at the break dropped: how a
// multi-line edit without horizontal scrolling shows its text.
std::string WrapWords(const std::string& text, float width) {
  ImFont* font = ImGui::GetFont();
  const float scale = ImGui::GetFontSize() / font->FontSize;
  std::string out;
  const char* s = text.c_str();
  const char* end = s + text.size();
  while (s < end) {
    const char* lineEnd = std::find(s, end, '\n');
    while (s < lineEnd) {
      const char* cut = font->CalcWordWrapPositionA(scale, s, lineEnd, width);
      // A word wider than the line is cut after its first character.
      if (cut <= s) {
        cut = s + 1;
        while (cut < lineEnd && (static_cast<unsigned char>(*cut) & 0xC0) == 0x80) ++cut;
      }
      out.append(s, cut);
      s = cut;
      if (s == lineEnd) break;
      out += '\n';
      while (s < lineEnd && *s == ' ') ++s;
    }
    if (lineEnd == end) break;
    out += '\n';
    s = lineEnd + 1;
  }
  return out;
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

// Scrolls the multi-line text box just drawn (with the id) so that the line
// comes first. The box draws its lines into a child window that ImGui names
// after the parent window, the label and the id.
void ScrollTextTo(ImGuiID id, int line) {
  char name[512];
  ImFormatString(name, sizeof name, "%s/%s_%08X", ImGui::GetCurrentWindow()->Name, "##edit", id);
  if (ImGuiWindow* text = ImGui::FindWindowByName(name))
    ImGui::SetScrollY(text, static_cast<float>(line) * ImGui::GetFontSize());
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

void ImGuiUi::Draw(HWND native, int windowX, int windowY, int width, int height) {
  g_ox = windowX;
  g_oy = windowY;
  (void)width;
  (void)height;
  if (native && IsWindow(native)) {
    if (GetMenu(native)) DrawMenuBar(native);
    // Children of the main window (toolbar, docked panels, child windows), each
    // in a frameless window of its own so that the game view keeps the rest.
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
      bool disabled = !IsWindowEnabled(k) && ClassOf(c).kind != ControlKind::Dialog;
      if (disabled) ImGui::BeginDisabled();
      DrawControl(k, x, y, cw, ch);
      if (disabled) ImGui::EndDisabled();
      ImGui::End();
      ImGui::PopStyleVar(3);
    }
  }
  // Top-level windows other than the main one, bottom of the z-order first.
  std::vector<HWND> tops = TopLevelWindows();
  HWND active = GetActiveWindow();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (*it != native && IsWindowVisible(*it)) DrawTopLevel(*it, g_ox, g_oy);
  lastActive_ = active;
}

void ImGuiUi::DrawMenuBar(HWND hwnd) {
  HMENU menu = GetMenu(hwnd);
  bool enabled = IsWindowEnabled(hwnd);
  if (!enabled) ImGui::BeginDisabled();
  if (ImGui::BeginMainMenuBar()) {
    DrawMenuItems(menu, hwnd);
    ImGui::EndMainMenuBar();
  }
  if (!enabled) ImGui::EndDisabled();
}

void ImGuiUi::DrawMenuItems(HMENU menu, HWND hwnd) {
  int index = 0;
  for (const MenuItemView& it : GetMenuItems(menu)) {
    ImGui::PushID(index++);
    bool greyed = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    if (it.flags & MF_SEPARATOR) {
      ImGui::Separator();
    } else if (it.flags & MF_POPUP) {
      std::string label = Label(it.text);
      bool wasOpen = mirrors_[reinterpret_cast<uintptr_t>(it.popup)].comboOpen;
      bool open = ImGui::BeginMenu(label.c_str(), !greyed);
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
      mirrors_[reinterpret_cast<uintptr_t>(it.popup)].comboOpen = open;
      if (open) {
        DrawMenuItems(it.popup, hwnd);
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
      if (ImGui::MenuItem(label.c_str(), shortcut.empty() ? nullptr : shortcut.c_str(), (it.flags & MF_CHECKED) != 0,
                          !greyed))
        Act([hwnd, id] {
          if (IsWindow(hwnd)) ChooseMenuCommand(hwnd, id);
        });
    }
    ImGui::PopID();
  }
}

void ImGuiUi::DrawTopLevel(HWND hwnd, int ox, int oy) {
  Window* w = Find(hwnd);
  if (!w) return;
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
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                           ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                           ImGuiWindowFlags_NoScrollWithMouse;
  if (!caption) flags |= ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove;
  bool open = true;
  bool* openFlag = (caption && (w->style & WS_SYSMENU)) ? &open : nullptr;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(212, 208, 200, 255));
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 255));
  ImGui::Begin(name.c_str(), openFlag, flags);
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
  if (fixed) ImGui::PopFont();
  ImGui::PopID();
}

// A group box's frame and title; a push button (also one that stays down);
// a radio button; a check box. A double click reaches the button as the
// system's mouse messages, a click as the user's click.
void ImGuiUi::DrawButton(HWND hwnd, const Window& win, const Box& box) {
  const auto [x, y, w, h] = box;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  auto* d = Control<ButtonData>(hwnd);
  DWORD style = win.style;
  DWORD type = style & BS_TYPEMASK;
  std::string label = Label(win.text);
  bool checked = d && d->check == BST_CHECKED;
  bool dbl = ImGui::IsMouseDoubleClicked(0);
  bool clicked = false;
  if (type == BS_GROUPBOX) {
    float ty = y + ImGui::GetFontSize() / 2;
    dl->AddRect(ImVec2(x, ty), ImVec2(x + w, y + h), IM_COL32(128, 128, 128, 255));
    ImVec2 ts = ImGui::CalcTextSize(label.c_str());
    dl->AddRectFilled(ImVec2(x + 6, y), ImVec2(x + 10 + ts.x, y + ts.y), IM_COL32(212, 208, 200, 255));
    dl->AddText(ImVec2(x + 8, y), ImGui::GetColorU32(ImGuiCol_Text), label.c_str());
    return;
  }
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW || type == BS_USERBUTTON ||
      (style & BS_PUSHLIKE)) {
    if (checked) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    clicked = ImGui::Button(label.c_str(), ImVec2(w, h));
    if (checked) ImGui::PopStyleColor();
  } else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
    clicked = ImGui::RadioButton(label.c_str(), checked);
  } else {
    bool v = checked;
    clicked = ImGui::Checkbox(label.c_str(), &v);
  }
  if (clicked) {
    if (dbl)
      Act([hwnd] {
        if (!IsWindow(hwnd)) return;
        SendMessage(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
        SendMessage(hwnd, WM_LBUTTONUP, 0, 0);
      });
    else
      Act([hwnd] { UserClickButton(hwnd); });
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
  std::string label = Label(win.text);
  ImGui::PushClipRect(ImVec2(x, y), ImVec2(x + w, y + h), true);
  ImGui::PushTextWrapPos(x + w);
  float tx = x;
  if (type == SS_CENTER || type == SS_RIGHT) {
    float tw = ImGui::CalcTextSize(label.c_str()).x;
    tx = type == SS_CENTER ? x + (w - tw) / 2 : x + w - tw;
    ImGui::SetCursorScreenPos(ImVec2(std::max(x, tx), y));
  }
  ImGui::TextUnformatted(label.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopClipRect();
}

// The text box mirrors the control's text while the user is not typing in
// it; what the user types goes to the control, which may refuse it.
void ImGuiUi::DrawEdit(HWND hwnd, const Window& win, const Box& box) {
  const float w = box.w, h = box.h;
  DWORD style = win.style;
  Mirror& m = MirrorOf(hwnd);
  ImGuiID itemId = ImGui::GetID("##edit");
  bool editing = ImGui::GetActiveID() == itemId;
  if (m.version != win.textVersion && !editing) {
    m.utf8 = Cp1251ToUtf8(win.text);
    // Dear ImGui's text box never wraps: a read-only one that should
    // is given its line breaks here (inside the frame and the scroll bar).
    if ((style & ES_MULTILINE) && (style & ES_READONLY) && !(style & ES_AUTOHSCROLL))
      m.utf8 = WrapWords(m.utf8, w - 4.0f - ImGui::GetStyle().ScrollbarSize);
    m.version = win.textVersion;
  }
  ImGuiInputTextFlags flags = 0;
  if (style & ES_READONLY) flags |= ImGuiInputTextFlags_ReadOnly;
  if (style & ES_PASSWORD) flags |= ImGuiInputTextFlags_Password;
  if (style & ES_NUMBER) flags |= ImGuiInputTextFlags_CharsDecimal;
  bool changed;
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2, 1));
  if (style & ES_MULTILINE) {
    changed = ImGui::InputTextMultiline("##edit", &m.utf8, ImVec2(w, h), flags);
    // The program's scroll (EM_LINESCROLL, EM_SCROLLCARET) moves the view.
    auto* d = Control<EditData>(hwnd);
    if (d && d->firstVisibleLine != m.lastTop) {
      ScrollTextTo(itemId, d->firstVisibleLine);
      m.lastTop = d->firstVisibleLine;
    }
  } else {
    ImGui::SetNextItemWidth(w);
    changed = ImGui::InputText("##edit", &m.utf8, flags);
  }
  ImGui::PopStyleVar();
  if (ImGui::IsItemActivated()) Act([hwnd] {
      if (IsWindow(hwnd)) SetFocus(hwnd);
    });
  if (changed) {
    std::string text = Utf8ToCp1251(m.utf8);
    Act([hwnd, text, this] {
      if (!UserTypeText(hwnd, text)) {
        // Refused (a digit-only edit): show the control's own text again.
        MirrorOf(hwnd).version = 0xFFFFFFFF;
      } else if (Window* ww = Find(hwnd)) {
        MirrorOf(hwnd).version = ww->textVersion;
      }
    });
  }
}

// An edit field (unless a drop-down list) and the drop-down list; opening
// and closing the list and choosing an item are the user's actions.
void ImGuiUi::DrawComboBox(HWND hwnd, const Window& win, const Box& box) {
  const float w = box.w;
  DWORD style = win.style;
  auto* d = Control<ComboData>(hwnd);
  Mirror& m = MirrorOf(hwnd);
  bool editable = (style & 3) != CBS_DROPDOWNLIST;
  float arrow = ImGui::GetFrameHeight();
  std::string preview = Label(win.text);
  ImGuiComboFlags cflags = 0;
  if (editable) {
    if (m.version != win.textVersion && ImGui::GetActiveID() != ImGui::GetID("##text")) {
      m.utf8 = Cp1251ToUtf8(win.text);
      m.version = win.textVersion;
    }
    ImGui::SetNextItemWidth(std::max(10.0f, w - arrow));
    if (ImGui::InputText("##text", &m.utf8)) {
      std::string text = Utf8ToCp1251(m.utf8);
      Act([hwnd, text] { UserTypeText(hwnd, text); });
    }
    ImGui::SameLine(0, 0);
    cflags = ImGuiComboFlags_NoPreview;
  } else {
    ImGui::SetNextItemWidth(w);
  }
  bool open = ImGui::BeginCombo("##combo", preview.c_str(), cflags);
  if (open && !m.comboOpen) Act([hwnd] { UserDropDownCombo(hwnd, true); });
  bool chosen = false;
  if (open) {
    if (d)
      for (size_t i = 0; i < d->items.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(Label(d->items[i].text).c_str(), static_cast<int>(i) == d->cur)) {
          int index = static_cast<int>(i);
          chosen = true;
          Act([hwnd, index] { UserSelectComboItem(hwnd, index); });
        }
        ImGui::PopID();
      }
    ImGui::EndCombo();
  }
  if (!open && m.comboOpen && !chosen) Act([hwnd] { UserDropDownCombo(hwnd, false); });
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
    for (size_t i = 0; i < d->items.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      bool sel = multi ? d->items[i].selected : static_cast<int>(i) == d->cur;
      int index = static_cast<int>(i);
      if (ImGui::Selectable(Label(d->items[i].text).c_str(), sel, ImGuiSelectableFlags_AllowDoubleClick)) {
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
    if (ImGui::VSliderInt("##track", ImVec2(box.w, box.h), &v, lo, hi, "")) {
      int pos = lo + hi - v;
      Act([hwnd, pos] { UserSetTrackbarPos(hwnd, pos); });
    }
  } else {
    int v = d->pos;
    ImGui::SetNextItemWidth(box.w);
    if (ImGui::SliderInt("##track", &v, lo, hi, "")) Act([hwnd, v] { UserSetTrackbarPos(hwnd, v); });
  }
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
    changed = ImGui::VSliderInt("##scroll", ImVec2(box.w, box.h), &v, d->s.min, limit, "");
  else {
    ImGui::SetNextItemWidth(box.w);
    changed = ImGui::SliderInt("##scroll", &v, d->s.min, limit, "");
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
