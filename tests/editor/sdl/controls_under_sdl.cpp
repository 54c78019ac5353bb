// The editor's drop-down lists, list boxes and underlined letters as a user
// meets them: the editor on the demo map in a real SDL window under a virtual
// X server, the first edition in a window and the later one in full screen,
// its keys typed and its pointer moved through the X server's test
// extension (tests/editor/sdl/x_pointer.h). What the window shows is checked
// on its frames:
// - Convert Unit's Source list: Alt+Down drops it down and the list is drawn,
//   Down and a digit move the choice and the drawn highlight follows,
//   Escape closes it and the list is no longer drawn (the dialog stays); a
//   click on it drops it down, drawn, and Escape closes it, no longer drawn;
// - the Unit property dialog's type list: opened by a click and closed by
//   Escape, by Enter and by Alt+Up in turn, drawn while open and not after,
//   the dialog staying;
// - the sprite-type chooser's list: a digit typed (every row starts with
//   its type's number) goes to the next row starting with it and Enter makes
//   that type current;
// - the underlined letters: none in the menu bar until Alt is held; none in
//   the File menu opened with the pointer until a key moves in it; none on
//   the buttons of the question on closing opened with the pointer until Alt
//   is pressed, and at once when Alt+F4 opened it. The pictures
//   "controls_sdl_<edition>_<what>.png" are left beside the program.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/map_edit.h"
#include "engine/world/sprite.h"
#include "engine/world/vid.h"
#include "platform/base/paths.h"
#include "platform/gfx/image_file.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/dialog.h"
#include "platform/win/headless/headless.h"
#include "platform/win/menu.h"
#include "platform/win/sdl/sdl_window.h"
#include "platform/win/window.h"
#include "platform/win/window_impl.h"
#include "tests/editor/sdl/demo_under_sdl.h"
#include "tests/editor/sdl/script_steps.h"
#include "tests/editor/sdl/step_script.h"
#include "tests/editor/sdl/x_pointer.h"

namespace {

namespace hl = plat::headless;

// Convert Unit's Source list; the Unit property dialog's type list; the
// sprite-type chooser's list.
constexpr int kSourceList = 1057;
constexpr int kTypeList = 1057;
constexpr int kVidList = 1013;
// A walker of the demo, for the Unit property dialog.
constexpr int kWalkerVid = 8;

MAP_EDIT* Editor() { return editortest::STEP_SCRIPT::Editor(); }

editortest::STEP_SCRIPT& g_script = editortest::TheScript();
std::string g_edition;

using namespace editortest::steps;
using editortest::Capture;
using editortest::FRAME;
using editortest::kRuns;
using editortest::RUN;

// ---- The frames ----

// A rectangle of the screen in the frame's coordinates.
RECT InFrame(RECT screen) {
  RECT window{};
  plat::GetWindowRect(Editor()->GetWindow(), &window);
  return RECT{screen.left - window.left, screen.top - window.top, screen.right - window.left,
              screen.bottom - window.top};
}

RECT ScreenRectOf(HWND window) {
  RECT r{};
  plat::GetWindowRect(window, &r);
  return r;
}

bool Differ(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 40) return true;
  return false;
}

// The share (per mille) of a rectangle's pixels (frame coordinates) that
// differ between two frames.
int DifferentPerMille(const FRAME& a, const FRAME& b, RECT r) {
  int different = 0, all = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      if (!a.Inside(x, y) || !b.Inside(x, y)) continue;
      ++all;
      different += Differ(a.At(x, y), b.At(x, y));
    }
  return all ? different * 1000 / all : 0;
}

// A line one pixel high that one frame has and the other not: an underline.
struct LINE {
  int left, right, y;  // right is past the last pixel
};

// The differences between two frames in a rectangle, as lines one pixel
// high; a difference that is not such a line (a band, a glyph) is
// reported in `others`.
std::vector<LINE> LinesBetween(const FRAME& a, const FRAME& b, RECT r, int* others) {
  auto differs = [&](int x, int y) {
    return a.Inside(x, y) && b.Inside(x, y) && x >= r.left && x < r.right && y >= r.top && y < r.bottom &&
           Differ(a.At(x, y), b.At(x, y));
  };
  std::vector<LINE> lines;
  *others = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      if (!differs(x, y) || differs(x - 1, y)) continue;
      int end = x;
      bool thin = true;
      while (differs(end, y)) {
        thin = thin && !differs(end, y - 1) && !differs(end, y + 1);
        ++end;
      }
      if (thin && end - x >= 3)
        lines.push_back(LINE{x, end, y});
      else
        ++*others;
    }
  return lines;
}

// The open list (the innermost of the interface's pop-ups) in the frame.
RECT OpenListRect() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (g.OpenPopupStack.Size == 0 || !g.OpenPopupStack.back().Window) return RECT{0, 0, 0, 0};
  const ImRect r = g.OpenPopupStack.back().Window->Rect();
  return RECT{int(r.Min.x), int(r.Min.y), int(r.Max.x), int(r.Max.y)};
}

// The mean row of a rectangle's highlighted pixels (the bluish band of a
// list's chosen row), -1 without any.
int HighlightRow(const FRAME& f, RECT r) {
  long sum = 0, n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      if (!f.Inside(x, y)) continue;
      const uint32_t c = f.At(x, y);
      const int red = int(c >> 16), blue = int(c & 0xFF);
      if (blue > red + 25) {
        sum += y;
        ++n;
      }
    }
  return n > 20 ? int(sum / n) : -1;
}

void KeepPicture(const FRAME& frame, const std::string& what) {
  const std::string name = "controls_sdl_" + g_edition + "_" + what + ".png";
  Expect(plat::WriteFileAtomic(plat::ModuleDir() + "/" + name,
                               plat::gfx::EncodePng(frame.pixels.data(), frame.width, frame.height)),
         "the picture " + name + " is not written");
}

// ---- A drop-down list, drawn as it is open ----

// The place of a combo box's list when it is dropped down: below its face.
RECT ListArea(HWND dialog, int id) {
  const RECT combo = InFrame(ScreenRectOf(plat::GetDlgItem(dialog, id)));
  const int face = int(ImGui::GetFrameHeight());
  return RECT{combo.left + 4, combo.top + face + 3, combo.right - 4, combo.top + face + 3 + 2 * face};
}

bool Dropped(HWND dialog, int id) { return plat::SendDlgItemMessage(dialog, id, CB_GETDROPPEDSTATE, 0, 0) == TRUE; }
int Choice(HWND dialog, int id) { return int(plat::SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0)); }

// The list's place as the frame `closed` (taken while it was closed) shows
// it: drawn over (most pixels differ) or not (none differs).
struct LIST_WATCH {
  std::shared_ptr<HWND> dialog;
  int id;
  std::shared_ptr<FRAME> closed = std::make_shared<FRAME>();
  std::shared_ptr<int> highlight = std::make_shared<int>(-1);
};

void TakeClosedFrame(const LIST_WATCH& w, const std::string& n) {
  Frames(2);
  Do("the frame with the list closed" + n, [w] {
    Expect(!Dropped(*w.dialog, w.id), "the list is open");
    Expect(Capture(w.closed.get()), "no frame captured");
  });
}

// The list is open (or closed) and drawn so; `picture` keeps the frame.
void ListDrawn(const LIST_WATCH& w, bool open, const std::string& what, const std::string& picture = "") {
  Until("the list " + std::string(open ? "open" : "closed") + ": " + what,
        [w, open] { return Dropped(*w.dialog, w.id) == open && hl::ActiveModalDialog() == *w.dialog; }, 30);
  Frames(2);
  Do("the list " + std::string(open ? "drawn" : "not drawn") + ": " + what, [w, open, what, picture] {
    FRAME now;
    if (!Capture(&now)) return Fail("no frame captured");
    if (!picture.empty()) KeepPicture(now, picture);
    const int perMille = DifferentPerMille(*w.closed, now, ListArea(*w.dialog, w.id));
    if (open)
      Expect(perMille > 500, "the open list is not drawn (" + std::to_string(perMille) + " per mille of its place differ): " + what);
    else
      Expect(perMille < 5, "the closed list is still drawn (" + std::to_string(perMille) + " per mille differ): " + what);
    *w.highlight = open ? HighlightRow(now, OpenListRect()) : -1;
  });
}

// The drawn list's highlight moved down by about a row.
void HighlightMovedDown(const LIST_WATCH& w, const std::string& what) {
  auto before = std::make_shared<int>();
  Do("the highlight before " + what, [w, before] { *before = *w.highlight; });
  Frames(2);
  Do("the highlight moved down: " + what, [w, before, what] {
    FRAME now;
    if (!Capture(&now)) return Fail("no frame captured");
    const int row = HighlightRow(now, OpenListRect());
    Expect(*before >= 0 && row > *before + 8, "the drawn highlight is at row " + std::to_string(row) + ", was at " +
                                                  std::to_string(*before) + ": " + what);
    *w.highlight = row;
  });
}

// The pointer over the map near the window's lower left corner, beside the
// dialogs (and away from the edges, which scroll the map).
void PointerAside() {
  Do("the pointer aside", [] {
    RECT r{};
    plat::GetWindowRect(Editor()->GetWindow(), &r);
    editortest::MoveXPointer(r.left + 60, r.bottom - 80);
  });
  Frames(2);
}

POINT FaceOf(const LIST_WATCH& w) {
  const RECT r = ScreenRectOf(plat::GetDlgItem(*w.dialog, w.id));
  return POINT{(r.left + r.right) / 2, r.top + int(ImGui::GetFrameHeight()) / 2};
}

void ConvertSpritesSourceList() {
  auto dialog = std::make_shared<HWND>(nullptr);
  Do("Convert Unit", [] { plat::PostMessage(Editor()->GetWindow(), WM_COMMAND, MAKEWPARAM(CMD_CONVERT_SPRITE, 0), 0); });
  Shown("Convert Sprite", dialog);
  LIST_WATCH w{dialog, kSourceList};
  PointerAside();
  Do("the focus on the Source list", [dialog] { plat::SetFocus(plat::GetDlgItem(*dialog, kSourceList)); });
  // The remembered type is none of the demo's: Down chooses the first.
  XKey("Down on the closed list", "Down");
  Until("the first type chosen", [dialog] { return Choice(*dialog, kSourceList) == 0; }, 30);
  TakeClosedFrame(w, " (Convert)");
  auto choice = std::make_shared<int>();
  Do("the choice", [dialog, choice] { *choice = Choice(*dialog, kSourceList); });
  XChord("Alt+Down", "Alt_L", "Down");
  ListDrawn(w, true, "Alt+Down", "convert_alt_down");
  XKey("Down in the list", "Down");
  Until("Down moved the choice", [dialog, choice] { return Choice(*dialog, kSourceList) == *choice + 1; }, 30);
  HighlightMovedDown(w, "Down");
  Do("type 0", [] { editortest::TypeXText("0"); });
  Until("0 moved the choice to the next row starting with it",
        [dialog, choice] { return Choice(*dialog, kSourceList) == *choice + 2; }, 30);
  HighlightMovedDown(w, "0");
  XKey("Escape on the list", "Escape");
  ListDrawn(w, false, "Escape after Alt+Down", "convert_escape");
  XClick("the Source list", [w] { return FaceOf(w); });
  ListDrawn(w, true, "a click");
  XKey("Escape on the list opened by the click", "Escape");
  ListDrawn(w, false, "Escape after the click");
  XKey("Escape on the dialog", "Escape");
  Until("the dialog closed", [] { return hl::ActiveModalDialog() == nullptr; }, 30);
}

void UnitPropertysTypeList() {
  Do("a walker selected in tactic mode", [] {
    MAP_EDIT& edit = *Editor();
    if (!edit.IsTacticMode()) edit.ToggleTacticMode();
    SPRITE* walker = edit.CreateSprite(edit.GetVid(kWalkerVid), VECTOR3(520.0f, 260.0f, 0.0f), DIRECTION(64), nullptr);
    Expect(walker != nullptr, "no walker made");
    edit.GetSelection().Clear();
    if (walker) edit.GetSelection().Add(walker);
    plat::PostMessage(edit.GetWindow(), WM_COMMAND, MAKEWPARAM(CMD_PROPERTIES, 0), 0);
  });
  auto dialog = std::make_shared<HWND>(nullptr);
  Until("the Unit property dialog drawn", [dialog] {
    HWND top = hl::ActiveModalDialog();
    if (!top || plat::GetWindowTextString(top).rfind("Unit Property", 0) != 0) return false;
    *dialog = top;
    return true;
  }, 50);
  Frames(3);
  LIST_WATCH w{dialog, kTypeList};
  PointerAside();
  TakeClosedFrame(w, " (Unit property)");
  const auto closeWith = [w](const std::string& what, std::function<void()> keys) {
    XClick("the type list (" + what + ")", [w] { return FaceOf(w); });
    ListDrawn(w, true, "a click (" + what + ")", what == "Escape" ? "unit_click" : "");
    Do("the click gave the list the focus (" + what + ")", [w] {
      Expect(plat::GetFocus() == plat::GetDlgItem(*w.dialog, w.id), "the focus is not on the list");
    });
    Do(what + " on the open list", keys);
    ListDrawn(w, false, what, what == "Escape" ? "unit_escape" : "");
  };
  closeWith("Escape", [] { PressX("Escape"); });
  closeWith("Enter", [] { PressX("Return"); });
  closeWith("Alt+Up", [] {
    editortest::PressXKey("Alt_L", true);
    PressX("Up");
    editortest::PressXKey("Alt_L", false);
  });
  Do("the dialog is still there", [dialog] { Expect(hl::ActiveModalDialog() == *dialog, "the dialog closed"); });
  XKey("Escape on the dialog", "Escape");
  Until("the dialog closed", [] { return hl::ActiveModalDialog() == nullptr; }, 30);
  Do("tactic mode off", [] {
    Editor()->GetSelection().Clear();
    if (Editor()->IsTacticMode()) Editor()->ToggleTacticMode();
  });
}

// ---- The sprite-type chooser's list takes characters ----

void TheChoosersListTakesCharacters() {
  auto dialog = std::make_shared<HWND>(nullptr);
  auto rows = std::make_shared<int>();
  Do("the chooser", [] { plat::PostMessage(Editor()->GetWindow(), WM_COMMAND, MAKEWPARAM(CMD_SELECT_VID, 0), 0); });
  Until("the chooser drawn", [dialog] { return (*dialog = hl::ActiveModalDialog()) != nullptr; }, 50);
  Frames(3);
  Do("its list has rows", [dialog, rows] {
    *rows = int(plat::SendDlgItemMessage(*dialog, kVidList, LB_GETCOUNT, 0, 0));
    Expect(*rows >= 3, "the chooser lists " + std::to_string(*rows) + " types");
  });
  XClick("the list's first row", [dialog] {
    RECT r{};
    plat::SendDlgItemMessage(*dialog, kVidList, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    POINT p{r.left + 20, (r.top + r.bottom) / 2};
    plat::ClientToScreen(plat::GetDlgItem(*dialog, kVidList), &p);
    return p;
  });
  Until("the first row chosen", [dialog] {
    return plat::SendDlgItemMessage(*dialog, kVidList, LB_GETCURSEL, 0, 0) == 0 &&
           plat::GetFocus() == plat::GetDlgItem(*dialog, kVidList);
  }, 30);
  // Every row starts with its type's number: "0" goes to the next row, twice.
  Do("type 0", [] { editortest::TypeXText("0"); });
  Until("the second row chosen", [dialog] { return plat::SendDlgItemMessage(*dialog, kVidList, LB_GETCURSEL, 0, 0) == 1; }, 30);
  Do("type 0 again", [] { editortest::TypeXText("0"); });
  Until("the third row chosen", [dialog] { return plat::SendDlgItemMessage(*dialog, kVidList, LB_GETCURSEL, 0, 0) == 2; }, 30);
  auto chosen = std::make_shared<int>();
  Do("the third row's type", [dialog, chosen] { *chosen = int(plat::SendDlgItemMessage(*dialog, kVidList, LB_GETITEMDATA, 2, 0)); });
  XKey("Enter", "Return");
  Until("Enter made the type current", [chosen] {
    return hl::ActiveModalDialog() == nullptr && Editor()->GetPointerVid() && Editor()->GetPointerVid()->Number == *chosen;
  }, 30);
}

// ---- The underlined letters ----

// Whether a text marks a letter: an "&" before a character, "&&" being a
// plain "&".
bool MarksALetter(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '&') {
      if (text[i + 1] != '&') return true;
      ++i;
    }
  return false;
}

// The "&" items of a menu, not counting the one at `skip`.
int MarkedItems(HMENU menu, int skip = -1) {
  int n = 0, i = 0;
  for (const plat::MenuItemView& it : plat::GetMenuItems(menu))
    if (i++ != skip && !(it.flags & MF_SEPARATOR) && MarksALetter(it.text)) ++n;
  return n;
}

// A step: a frame taken now (kept as the picture `picture`, when named) has
// `expected` underlines that the frame `without` lacks in the rectangle
// `area` gives, and no other change there.
void Underlines(const std::string& what, std::shared_ptr<FRAME> without, std::function<RECT(const FRAME&)> area,
                std::function<int()> expected, const std::string& picture = "") {
  Do(what, [=] {
    FRAME now;
    if (!Capture(&now)) return Fail("no frame captured");
    if (!picture.empty()) KeepPicture(now, picture);
    int others = 0;
    const std::vector<LINE> lines = LinesBetween(*without, now, area(now), &others);
    std::string found;
    for (const LINE& l : lines)
      found += " (" + std::to_string(l.left) + ".." + std::to_string(l.right) + ", " + std::to_string(l.y) + ")";
    const int want = expected();
    Expect(int(lines.size()) == want && others == 0, what + ": " + std::to_string(lines.size()) + " underlines, " +
                                                          std::to_string(want) + " expected, and " +
                                                          std::to_string(others) + " other changes:" + found);
    for (const LINE& l : lines)
      Expect(l.right - l.left <= 14, what + ": an underline " + std::to_string(l.right - l.left) + " pixels long");
  });
}

// A step: the frame now, kept for a later comparison.
void TakeFrame(const std::string& what, std::shared_ptr<FRAME> into) {
  Do(what, [into] { Expect(Capture(into.get()), "no frame captured"); });
}

RECT MenuBar(const FRAME& f) { return RECT{0, 0, f.width, int(plat::win::kMenuHeight)}; }

// A click on File in the menu bar: the File menu opens and is drawn.
void OpenTheFileMenuWithThePointer() {
  XClick("File", [] {
    RECT r{};
    plat::GetWindowRect(Editor()->GetWindow(), &r);
    return POINT{r.left + 20, r.top + 10};
  });
  Until("the File menu open", [] { return ImGui::GetCurrentContext()->OpenPopupStack.Size > 0; }, 30);
  Frames(2);
}

void TheMenusLetters() {
  auto plain = std::make_shared<FRAME>();
  Frames(3);
  TakeFrame("the menu bar without Alt", plain);
  Do("Alt held", [] { editortest::PressXKey("Alt_L", true); });
  Until("Alt seen held", [] { return (plat::GetKeyState(VK_MENU) & 0x8000) != 0; }, 30);
  Frames(2);
  Underlines("the menu bar's letters underlined while Alt is held", plain, MenuBar,
             [] { return MarkedItems(plat::GetMenu(Editor()->GetWindow())); }, "menu_bar_alt");
  Do("Alt let go", [] { editortest::PressXKey("Alt_L", false); });
  Until("Alt seen let go", [] { return (plat::GetKeyState(VK_MENU) & 0x8000) == 0; }, 30);
  Frames(2);
  Underlines("no letter underlined after Alt", plain, MenuBar, [] { return 0; });

  // The File menu opened with the pointer: no letters until a key moves in it.
  auto opened = std::make_shared<FRAME>();
  OpenTheFileMenuWithThePointer();
  TakeFrame("the File menu opened with the pointer", opened);
  XKey("Down in the menu", "Down");
  Frames(3);
  // Down lit the first item: its row is left out (the band of its light).
  Underlines("the File menu's letters underlined after a key", opened, [](const FRAME&) {
    const RECT r = OpenListRect();
    const ImGuiStyle& st = ImGui::GetStyle();
    return RECT{r.left, r.top + int(st.WindowPadding.y + ImGui::GetFontSize() + st.ItemSpacing.y + 3), r.right, r.bottom};
  }, [] { return MarkedItems(plat::GetSubMenu(plat::GetMenu(Editor()->GetWindow()), 0), 0); }, "file_menu_keys");
  XKey("Escape closes the menu", "Escape");
  Until("the menu closed", [] { return ImGui::GetCurrentContext()->OpenPopupStack.Size == 0; }, 30);
}

// The question on closing: opened with the pointer (File > Exit) its letters
// show once Alt is pressed; opened by Alt+F4 at once.
void TheQuestionsLetters() {
  // A sprite placed changes the map, so that closing asks.
  Do("a type to place", [] { Editor()->SetCurrentVid(Editor()->GetVid(26), KIND_OBJECT); });
  Frames(2);
  XClick("a place on the map", [] {
    RECT r{};
    plat::GetWindowRect(Editor()->GetWindow(), &r);
    return POINT{r.left + 300, r.top + 300};
  });
  Until("the map marked changed", [] {
    char name[512] = {};
    plat::GetMenuString(plat::GetMenu(Editor()->GetWindow()), CMD_MAP_NAME, name, sizeof name, MF_BYCOMMAND);
    const std::string text = name;
    return !text.empty() && text.back() == '*';
  }, 50);
  const auto question = [](std::shared_ptr<HWND> box) {
    return [box] {
      HWND top = hl::ActiveModalDialog();
      if (!top || plat::GetWindowTextString(plat::GetDlgItem(top, -1)).rfind("Save changes to", 0) != 0) return false;
      *box = top;
      return true;
    };
  };
  auto box = std::make_shared<HWND>(nullptr);
  OpenTheFileMenuWithThePointer();
  XClick("Exit", [] {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    RECT window{};
    plat::GetWindowRect(Editor()->GetWindow(), &window);
    if (g.OpenPopupStack.Size == 0 || !g.OpenPopupStack[0].Window) return POINT{window.left + 20, window.top + 10};
    // Exit is the menu's last item.
    const ImRect r = g.OpenPopupStack[0].Window->Rect();
    return POINT{window.left + int(r.Min.x) + 30,
                 window.top + int(r.Max.y - ImGui::GetStyle().WindowPadding.y - ImGui::GetFontSize() / 2)};
  });
  Until("the question on closing, opened with the pointer", question(box), 30);
  Frames(3);
  auto byPointer = std::make_shared<FRAME>();
  TakeFrame("the question opened with the pointer", byPointer);
  XKey("Alt", "Alt_L");
  Frames(3);
  // "&Yes" and "&No": two letters; Cancel has none.
  const auto boxOf = [](std::shared_ptr<HWND> box) { return [box](const FRAME&) { return InFrame(ScreenRectOf(*box)); }; };
  Underlines("the buttons' letters underlined after Alt", byPointer, boxOf(box), [] { return 2; }, "question_alt");
  XKey("Escape: Cancel", "Escape");
  Until("the editor stays", [] { return hl::ActiveModalDialog() == nullptr; }, 30);
  Frames(3);
  XChord("Alt+F4", "Alt_L", "F4");
  auto again = std::make_shared<HWND>(nullptr);
  Until("the question on closing, opened by the keys", question(again), 30);
  Frames(3);
  Underlines("the buttons' letters underlined at once when the keys opened it", byPointer, boxOf(again),
             [] { return 2; }, "question_keys");
  Do("the last step", [] { g_script.closing = true; });
  XKey("N: No", "n");
}

// ---- The runs ----

class ControlsUnderSdl : public editortest::UnderXPointer<::testing::TestWithParam<RUN>> {};

TEST_P(ControlsUnderSdl, ListsDrawnAsTheyAreOpenListBoxesTakeCharactersAndLettersUnderlined) {
  const RUN run = GetParam();
  g_edition = run.name;
  g_script = editortest::STEP_SCRIPT();
  g_script.StartOnTheDemoMap();
  ConvertSpritesSourceList();
  UnitPropertysTypeList();
  TheChoosersListTakesCharacters();
  TheMenusLetters();
  TheQuestionsLetters();
  EXPECT_EQ(editortest::RunEditorUnderSdl(tree_, run.edition, Tick, run.fullScreen), 0);
  EXPECT_TRUE(g_script.Done()) << "the script stopped at: " << g_script.Stopped();
  for (const std::string& f : g_script.failures) ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(Editions, ControlsUnderSdl, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<RUN>& info) { return std::string(info.param.name); });

}  // namespace
