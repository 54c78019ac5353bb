// Tries the window layer by hand: a main window that paints itself, a menu
// with accelerators, a toolbar, a dialog with every kind of control, a
// message box and the file dialogs.
//
//   win_demo                         a real window (or headless without a display)
//   win_demo --screenshot out.bmp    shows the dialog, saves one frame and quits
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/hooks.h"
#include "platform/base/paths.h"
#include "platform/gfx/image_file.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/filedialog.h"
#include "platform/win/gdi.h"
#include "platform/win/menu.h"
#include "platform/win/resources.h"
#include "platform/win/sdl/sdl_window.h"
#include "platform/win/toolbar.h"
#include "platform/win/window.h"

using namespace plat;

namespace {

// main parses this script, and the code finds its parts by name or number. The strings have the
// numbers of the commands, so a toolbar button's id also finds its tip.
const char* kResources = R"(
menu DEMO_MENU
  popup "&File"
    item 100 "&Dialog...\tCtrl+D"
    item 101 "&Message box"
    item 102 "&Open file..."
    item 103 "&Save file..."
    separator
    item 104 "E&xit\tAlt+F4"
  end
  popup "&Options"
    item 110 "&Checked item" checked
    item 111 "&Greyed item\tF5" grayed
  end
end
accelerators DEMO_ACCEL
  D 100 ctrl
  VK_F5 111
end
strings
  100 "Open the dialog with every control"
  101 "Show a message box"
  102 "Open a file"
end
dialog ALL_CONTROLS 20 20 300 210
  caption "Every control — Все элементы"
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME
  font 8 "MS Sans Serif"
  control static -1 "Name:" 8 10 40 8
  control edit 200 "" 50 8 100 12
  control static -1 "Count:" 8 26 40 8
  control edit 201 "" 50 24 40 12 ES_NUMBER
  control updown 202 "" 90 24 10 12
  control static -1 "Kind:" 8 42 40 8
  control combobox 203 "" 50 40 100 60
  control autocheckbox 204 "Active" 8 58 60 10
  control groupbox -1 "Side" 8 72 90 48
  control autoradio 205 "North" 14 84 60 10 WS_GROUP WS_TABSTOP
  control autoradio 206 "South" 14 96 60 10
  control autoradio 207 "East" 14 108 60 10
  control listbox 208 "" 160 8 130 50 LBS_EXTENDEDSEL
  control treeview 209 "" 160 62 130 58
  control tabcontrol 210 "" 8 126 140 14
  control trackbar 211 "" 8 146 140 14
  control scrollbar 212 "" 160 126 130 10
  control edit 213 "" 160 140 130 40 ES_MULTILINE ES_WANTRETURN WS_VSCROLL
  control defbutton 1 "OK" 184 188 50 14
  control button 2 "Cancel" 240 188 50 14
end
)";

// These must match the item numbers in the menu and accelerator parts of the script.
constexpr int kCmdDialog = 100, kCmdBox = 101, kCmdOpen = 102, kCmdSave = 103, kCmdExit = 104, kCmdCheck = 110;

// The outcome of the last dialog, drawn at the bottom of the main window. WM_PAINT converts it
// from UTF-8 to code page 1251.
std::string g_status = "Ready";

// Serves both the modal dialog of the menu and the modeless one of the screenshot. TRUE means the
// message was handled; FALSE leaves it to the default dialog handling.
INT_PTR AllControlsProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      // The controls take text in code page 1251, while the source strings are UTF-8.
      SetDlgItemText(dlg, 200, Utf8ToCp1251("Танк").c_str());
      // The up-down range has its maximum in the low word and its minimum in the high word, so
      // this is 0 to 99.
      SendDlgItemMessage(dlg, 202, UDM_SETRANGE, 0, MAKELPARAM(99, 0));
      SendDlgItemMessage(dlg, 202, UDM_SETPOS, 0, 5);
      for (const char* s : {"Object", "Unit", "Avia"}) SendDlgItemMessage(dlg, 203, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      // Selections count from 0, so 1 picks "Unit".
      SendDlgItemMessage(dlg, 203, CB_SETCURSEL, 1, 0);
      CheckDlgButton(dlg, 204, BST_CHECKED);
      // Checks 206, "South", and clears the others from 205 to 207.
      CheckRadioButton(dlg, 205, 207, 206);
      for (int i = 1; i <= 8; ++i)
        SendDlgItemMessage(dlg, 208, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item " + std::to_string(i)).c_str()));
      TVINSERTSTRUCTA ins;
      ins.hParent = TVI_ROOT;
      ins.hInsertAfter = TVI_LAST;
      // The mask says that only the text of the item is filled in. The same structure then serves
      // the children, with the parent and text replaced.
      ins.item.mask = TVIF_TEXT;
      ins.item.pszText = const_cast<char*>("Units");
      HTREEITEM units = reinterpret_cast<HTREEITEM>(SendDlgItemMessage(dlg, 209, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
      for (const char* s : {"tank", "jeep", "truck"}) {
        ins.hParent = units;
        ins.item.pszText = const_cast<char*>(s);
        SendDlgItemMessage(dlg, 209, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins));
      }
      // Expanding comes after the inserts, because an item without children has nothing to open.
      SendDlgItemMessage(dlg, 209, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(units));
      for (const char* s : {"First", "Second", "Third"}) {
        TCITEMA t;
        t.mask = TCIF_TEXT;
        t.pszText = const_cast<char*>(s);
        SendDlgItemMessage(dlg, 210, TCM_INSERTITEMA, 99, reinterpret_cast<LPARAM>(&t));
      }
      // The trackbar range has the minimum in the low word, the other way round from the up-down
      // control above.
      SendDlgItemMessage(dlg, 211, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
      SendDlgItemMessage(dlg, 211, TBM_SETPOS, TRUE, 30);
      SetScrollRange(GetDlgItem(dlg, 212), SB_CTL, 0, 100, true);
      SetDlgItemText(dlg, 213, "Several lines\r\nof text");
      return TRUE;
    }
    case WM_HSCROLL:
      // The high word holds a position only for these two codes.
      if (LOWORD(wParam) == SB_THUMBTRACK || LOWORD(wParam) == SB_THUMBPOSITION) {
        HWND bar = GetDlgItem(dlg, 212);
        SetScrollPos(bar, SB_CTL, HIWORD(wParam), true);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        BOOL ok = FALSE;
        // An empty or non-numeric field gives 0, so the status then reads "count 0".
        UINT count = GetDlgItemInt(dlg, 201, &ok, false);
        char name[64];
        GetDlgItemText(dlg, 200, name, sizeof(name));
        g_status = Cp1251ToUtf8(name) + ", count " + std::to_string(count);
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

// Shows the open or save dialog and leaves the result in `g_status`; no file is read or written.
void RunFileDialog(HWND owner, bool save) {
  // The buffer is input as well as output: an empty string means no name is suggested.
  char file[MAX_PATH] = "";
  OPENFILENAMEA ofn;
  ofn.hwndOwner = owner;
  // The filter is a list of label and pattern pairs that ends at a double zero: the one written
  // last and the literal's own.
  ofn.lpstrFilter = "Maps (*.map)\0*.map\0All files\0*.*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof(file);
  ofn.lpstrDefExt = "map";
  // Saving asks before it replaces a file, and opening accepts only a file that exists.
  ofn.Flags = save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST;
  bool ok = save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
  g_status = ok ? std::string(save ? "Save: " : "Open: ") + file : "File dialog cancelled";
}

// Handles the main window. The commands change `g_status` or the menu and then ask for a repaint,
// so drawing happens only in WM_PAINT.
LRESULT MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      HBRUSH bg = CreateSolidBrush(RGB(40, 90, 60));
      FillRect(dc, &r, bg);
      // The brush can go at once, since FillRect takes it as an argument and it was never selected
      // into the DC.
      DeleteObject(bg);
      HPEN pen = CreatePen(PS_SOLID, 2, RGB(240, 220, 120));
      // The old object is kept so that it can be selected again; a pen, brush or font must not be
      // deleted while the DC still uses it.
      HGDIOBJ oldPen = SelectObject(dc, pen);
      HBRUSH fill = CreateSolidBrush(RGB(90, 140, 200));
      HGDIOBJ oldBrush = SelectObject(dc, fill);
      Ellipse(dc, 40, 80, 200, 200);
      Rectangle(dc, 240, 90, 380, 190);
      MoveToEx(dc, 20, 230, nullptr);
      LineTo(dc, 600, 230);
      SelectObject(dc, oldPen);
      SelectObject(dc, oldBrush);
      DeleteObject(pen);
      DeleteObject(fill);
      // The negative height asks for a character height of 16 rather than a cell height. The
      // charset matches the code page 1251 text drawn below.
      HFONT font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
      HGDIOBJ oldFont = SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(255, 255, 255));
      std::string text = Utf8ToCp1251("Окно рисует себя само — the window paints itself");
      TextOut(dc, 20, 250, text.c_str(), static_cast<int>(text.size()));
      TextOut(dc, 20, 275, Utf8ToCp1251(g_status).c_str(), -1);
      SelectObject(dc, oldFont);
      DeleteObject(font);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SIZE: {
      // 50 is the id main gives the toolbar. The window can be sized before the toolbar exists,
      // hence the null check.
      HWND tb = GetDlgItem(hwnd, 50);
      if (tb) SendMessage(tb, TB_AUTOSIZE, 0, 0);
      return 0;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (hdr->code == TTN_NEEDTEXTA) {
        // Static because the tooltip reads the text after this handler has returned.
        static char tip[256];
        // `idFrom` is the button's command, so button 102 shows "Open a file".
        LoadString(GetModuleHandle(nullptr), static_cast<UINT>(hdr->idFrom), tip, sizeof(tip));
        reinterpret_cast<NMTTDISPINFOA*>(lParam)->lpszText = tip;
      }
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        // The call returns only when the dialog has ended, so the repaint below already shows the
        // new status.
        case kCmdDialog: DialogBoxParam(nullptr, "ALL_CONTROLS", hwnd, AllControlsProc, 0); break;
        case kCmdBox: {
          int r = MessageBox(hwnd, Utf8ToCp1251("Сохранить изменения?\nSave the changes?"), "Demo", MB_YESNOCANCEL);
          // Any answer other than Yes or No counts as Cancel.
          g_status = r == IDYES ? "Yes" : r == IDNO ? "No" : "Cancel";
          break;
        }
        case kCmdOpen: RunFileDialog(hwnd, false); break;
        case kCmdSave: RunFileDialog(hwnd, true); break;
        // Closing goes on through DefWindowProc, which destroys the window; WM_DESTROY then posts
        // the quit message that ends the loop in main.
        case kCmdExit: PostMessage(hwnd, WM_CLOSE, 0, 0); break;
        case kCmdCheck: {
          HMENU m = GetMenu(hwnd);
          // The mark is kept in the menu itself, so it is read back here and then reversed.
          bool checked = GetMenuState(m, kCmdCheck, MF_BYCOMMAND) & MF_CHECKED;
          CheckMenuItem(m, kCmdCheck, MF_BYCOMMAND | (checked ? MF_UNCHECKED : MF_CHECKED));
          break;
        }
        // Unknown commands return here and cause no repaint.
        default: return 0;
      }
      InvalidateRect(hwnd, nullptr, true);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// The screenshot goes through a temporary file: a failed write leaves no
// half-written picture in its place.
bool SaveBmp(const char* path, const std::vector<uint32_t>& px, int w, int h) {
  // The encoder gets only a pointer and the two sizes, so the buffer must hold exactly w * h
  // pixels. The casts make the product in size_t, not int.
  if (w <= 0 || h <= 0 || px.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) return false;
  return WriteFileAtomic(path, gfx::EncodeBmp(px.data(), w, h, false));
}

}  // namespace

int main(int argc, char** argv) {
  // Any other arguments are ignored and the normal window opens.
  const char* screenshot = (argc == 3 && std::strcmp(argv[1], "--screenshot") == 0) ? argv[2] : nullptr;
  if (!StartWindowSystem()) return 1;
  ResourceSet set;
  std::string error;
  if (!ParseResourceScript(kResources, "win_demo", &set, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // Must come before the menu, accelerators and dialog are loaded, since these are looked up by
  // name in this set.
  SetResources(nullptr, std::move(set));
  WNDCLASSA wc;
  wc.lpfnWndProc = MainProc;
  wc.lpszClassName = "WinDemo";
  wc.style = CS_DBLCLKS;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // The class must be registered before CreateWindowEx can use its name.
  RegisterClass(wc);
  HWND main = CreateWindowEx(0, "WinDemo", "Window layer demo", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 800,
                             600, nullptr, LoadMenu(nullptr, "DEMO_MENU"), GetModuleHandle(nullptr), nullptr);
  TBBUTTON buttons[4];
  // A command of 0 marks the separator between the message box and open buttons.
  int commands[] = {kCmdDialog, kCmdBox, 0, kCmdOpen};
  for (int i = 0; i < 4; ++i) {
    buttons[i].iBitmap = i;
    buttons[i].idCommand = commands[i];
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = commands[i] ? TBSTYLE_BUTTON : TBSTYLE_SEP;
  }
  // The id 50 is the one WM_SIZE looks for. TBSTYLE_TOOLTIPS brings the requests for tip text that
  // WM_NOTIFY answers.
  CreateToolbarEx(main, WS_VISIBLE | TBSTYLE_TOOLTIPS, 50, 3, nullptr, 0, buttons, 4, 0, 0, 16, 15, sizeof(TBBUTTON));
  ShowWindow(main, SW_SHOW);
  HACCEL accel = LoadAccelerators(nullptr, "DEMO_ACCEL");
  if (screenshot) {
    // The dialog as a modeless window over the main one, one frame, and out.
    HWND dlg = CreateDialogParam(nullptr, "ALL_CONTROLS", main, AllControlsProc, 0);
    ShowWindow(dlg, SW_SHOW);
    MSG m;
    // PeekMessage does not wait, so this ends without user input, where GetMessage would block.
    // Handling the messages lets the windows paint before the capture.
    for (int i = 0; i < 10; ++i)
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    // The file is written only if the capture worked; either failure makes the exit code 1.
    bool ok = sdl::CaptureFrame(&px, &w, &h) && SaveBmp(screenshot, px, w, h);
    StopWindowSystem();
    return ok ? 0 : 1;
  }
  MSG m;
  // GetMessage returns 0 for the quit message, which ends the loop.
  while (GetMessage(&m, nullptr, 0, 0)) {
    // A key that matches an accelerator has already been sent as WM_COMMAND, so it must not be
    // dispatched again. Ctrl+D arrives as command 100.
    if (TranslateAccelerator(main, accel, &m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  StopWindowSystem();
  return 0;
}
