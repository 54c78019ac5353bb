// Draws the window model with Dear ImGui over the game view: the main
// window's menu bar, the other top-level windows (dialogs, tool windows) with
// their controls, child windows of the main window (toolbar, docked panels)
// and the pixels of windows that paint themselves. What the user does becomes
// actions, run after the frame through the same user actions as in tests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win/winuser_defs.h"

namespace plat::win {

struct Window;

class ImGuiUi {
 public:
  using Action = std::function<void()>;

  // Builds one frame's widgets; windowX/Y is the SDL window's position on
  // the screen, so that model coordinates become ImGui coordinates.
  void Draw(HWND nativeWindow, int windowX, int windowY, int width, int height);
  // The actions the last frame collected, in order; the caller runs them.
  std::vector<Action> TakeActions();
  // Forgets what it mirrors of a window (the window is gone).
  void Forget(HWND hwnd);
  // Dear ImGui looks for the window under the pointer among the windows of
  // its last frame. Those closed since (a window the program hid or
  // destroyed, a menu or list closed in that frame) are taken out of that
  // search here, so that a press first seen in the frame after one closed
  // goes to what is under it now. Called between frames.
  void RetireClosedWindows();
  // Whether a menu of the menu bar is open (as last drawn, and as the keys
  // since have left it) over its enabled window: the keyboard is then the
  // menu's alone. A window disabled by a modal dialog has its menus closed.
  bool MenuOpen() const;
  // A key pressed while a menu is open, as a menu takes it: Escape closes
  // the innermost menu, Up and Down move its highlight, Right and Left open
  // a submenu or close it, or go on to the next or the previous menu of the
  // bar, Enter or an item's "&" letter chooses the item (opens its submenu);
  // Alt closes the menus. Every other key is taken and does nothing.
  void MenuKey(int vk);
  // A texture for a window's painted pixels, made or refreshed as needed.
  std::function<uintptr_t(HWND, int* w, int* h)> canvasTexture;
  // A texture for a bitmap handle (toolbar strips).
  std::function<uintptr_t(HBITMAP, int* w, int* h)> bitmapTexture;
  // The ImGui font (an ImFont) of controls whose font asks for fixed-width
  // glyphs, so that columns of text line up; null: the one font for all.
  void* fixedFont = nullptr;

 private:
  struct Mirror {
    bool comboOpen = false;  // a combo box: Dear ImGui's list of it was open at the end of its last drawing
    int listCur = -1;        // a combo box: the choice its open list last showed
    int lastTop = -1;  // the top row (list box) or first line (multi-line edit) last scrolled to
    // A text field: how far it is scrolled sideways, where its caret was
    // last drawn, and where the mouse's selection started.
    float scrollX = 0;
    int lastCaret = -1;
    int anchor = 0;
    int dragTo = -1;
  };
  // A text field as drawn: an edit, or a combo box's edit field.
  struct TextField {
    std::string text;  // code page 1251
    int selStart = 0;
    int selEnd = 0;  // the caret
    bool multiLine = false;
    bool wrap = false;       // a multi-line field that breaks its lines at its width
    bool scrollBar = false;  // a multi-line field with a vertical scroll bar
    bool horizontalScrollBar = false;
    bool readOnly = false;
    bool password = false;
    bool hideSelection = true;  // its selection shows only while it has the focus
    int firstLine = 0;          // multi-line: the line the program scrolled to
  };
  void DrawMenuBar(HWND hwnd);
  void DrawMenuItems(HMENU menu, HWND hwnd, std::vector<std::pair<HMENU, unsigned int>>* open);
  // The menus the keys open or close.
  void OpenMenuByKey(HMENU menu);
  void CloseMenusFrom(size_t depth);
  void ChooseMenuItem(size_t index);
  void MoveToBarMenu(int step);
  // Returns the Dear ImGui window (an ImGuiWindow) it was drawn in.
  void* DrawTopLevel(HWND hwnd, int offsetX, int offsetY);
  // Dear ImGui shows and hit-tests its windows in an order of its own:
  // they are put in the order of the window model's (windows, given lowest
  // first, as void* ImGuiWindow), and the open menus and lists stay above.
  static void KeepDisplayOrder(const std::vector<void*>& lowestFirst);
  // After the frame, the window that keeps `disabled` disabled (a modal
  // dialog, a box) comes up, as a click on a disabled window brings it.
  void ActivateLastPopup(HWND disabled);
  void DrawChildren(HWND parent, float originX, float originY);
  // One control, by its kind.
  void DrawControl(HWND hwnd, float x, float y, float w, float h);
  // Where a control is drawn, in ImGui's screen coordinates.
  struct Box {
    float x, y, w, h;
  };
  // One per kind of control: its widgets, and the user's actions on them.
  void DrawButton(HWND hwnd, const Window& win, const Box& box);
  void DrawStatic(HWND hwnd, const Window& win, const Box& box);
  void DrawEdit(HWND hwnd, const Window& win, const Box& box);
  void DrawComboBox(HWND hwnd, const Window& win, const Box& box);
  void DrawListBox(HWND hwnd, const Window& win, const Box& box);
  void DrawTree(HWND hwnd, const Box& box);
  void DrawTab(HWND hwnd, const Window& win, const Box& box);
  void DrawTrackbar(HWND hwnd, const Window& win, const Box& box);
  void DrawScrollBar(HWND hwnd, const Window& win, const Box& box);
  void DrawUpDown(HWND hwnd, const Window& win, const Box& box);
  void DrawToolbar(HWND hwnd, const Box& box);
  void DrawDockedDialog(HWND hwnd, const Box& box);
  void DrawOwnWindow(HWND hwnd);
  void DrawCanvas(HWND hwnd, float x, float y, float w, float h, bool interactive);
  // The text field's frame, text, selection and caret (while it has the
  // focus), and the user's mouse on it.
  void DrawTextField(HWND hwnd, const Box& box, const TextField& field);
  // A dotted frame around the control with the keyboard focus, where its
  // kind shows one.
  void DrawFocusMark(HWND hwnd, const Window& win, const Box& box);
  // The advance of each code page 1251 character in the current font.
  const std::array<float, 256>& CharWidths();
  Mirror& MirrorOf(HWND hwnd) { return mirrors_[reinterpret_cast<uintptr_t>(hwnd)]; }
  // A pop-up menu as drawn: whether it was open, and the item the keyboard
  // (or the pointer) last lit. Kept apart from the windows' mirrors: a
  // menu's handle and a window's may have the same value.
  struct MenuMirror {
    bool open = false;
    int highlight = -1;
  };
  MenuMirror& MenuMirrorOf(HMENU menu) { return menuMirrors_[reinterpret_cast<uintptr_t>(menu)]; }
  void Act(Action a) { actions_.push_back(std::move(a)); }

  std::vector<Action> actions_;
  // The model's window each of Dear ImGui's windows of the last frame
  // showed, by Dear ImGui's window id.
  std::map<unsigned int, HWND> drawn_;
  std::map<uintptr_t, Mirror> mirrors_;
  std::map<uintptr_t, MenuMirror> menuMirrors_;
  std::map<uintptr_t, std::string> tooltips_;
  std::map<std::pair<const void*, float>, std::array<float, 256>> charWidths_;
  HWND lastActive_ = nullptr;
  // The open menus, outermost first, each with its popup's id, and the
  // window whose menu bar holds them; the menus keys opened since the last
  // frame, which the next one opens.
  std::vector<std::pair<HMENU, unsigned int>> openMenus_;
  HWND menuWindow_ = nullptr;
  std::vector<HMENU> menusToOpen_;
  // A key moved in the open menus since the pointer last moved or clicked.
  bool keysLeadMenus_ = false;
  // A key moved in the open menus since they opened; the menus' "&" letters
  // are underlined (this frame).
  bool menuKeysUsed_ = false;
  bool menuCues_ = false;
  // The button the held press double-clicked: its release is the double
  // click's.
  HWND doubleClickedButton_ = nullptr;
};

}  // namespace plat::win
