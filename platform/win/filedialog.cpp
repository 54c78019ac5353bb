// The open and save file dialogs. A backend may answer them itself (the
// headless backend answers with a test's scripted reply); otherwise the
// layer's own dialog runs: the folder's entries, the file name and the type
// filter, built from a template in code so that it looks like every other
// dialog. The program's working folder is never changed by it: the data tree
// is found relative to it.
#include "platform/win/filedialog.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/find.h"
#include "platform/base/hooks.h"
#include "platform/base/paths.h"
#include "platform/win/backend.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "platform/win/window_impl.h"

namespace plat {

using namespace win;

namespace {

// Run sets this code when the accepted path and its ending null do not fit in nMaxFile bytes.
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
// Run clears it on entry, so after a cancelled dialog CommDlgExtendedError gives 0, and a nonzero
// value belongs to the latest call.
DWORD g_lastError = 0;

// Control ids shared by MakeTemplate and the dialog procedure; the two must agree.
constexpr int kList = 100;
constexpr int kName = 101;
constexpr int kFilter = 102;
constexpr int kFolder = 103;

// One entry of the type list. The description goes into the combo box; a file is listed when it
// matches at least one of the patterns.
struct Filter {
  std::string description;
  std::vector<std::string> patterns;
};

// What one dialog run works on. It lives on Run's stack while the modal dialog is up, and the
// dialog keeps a pointer to it in DWLP_USER. TryAccept fills chosen and filterIndex; Run copies
// them to the caller's structure only after OK.
struct Context {
  OPENFILENAMEA* ofn = nullptr;
  bool save = false;
  std::string folder;
  std::vector<Filter> filters;
  std::string chosen;
  // Counted from one, as nFilterIndex is, while the combo box counts from zero.
  int filterIndex = 1;
};

// Reads pairs of null-terminated strings, a description and then its patterns, until an empty
// string ends the list. "Maps\0*.map;*.txt\0\0" gives one Filter with two patterns. A null spec
// gives no filters, and Matches then lets every name through.
std::vector<Filter> ParseFilters(LPCSTR spec) {
  std::vector<Filter> out;
  if (!spec) return out;
  const char* p = spec;
  while (*p) {
    Filter f;
    f.description = p;
    p += std::strlen(p) + 1;
    // A description with no pattern string after it ends the list and is dropped.
    if (!*p) break;
    std::string pats = p;
    p += std::strlen(p) + 1;
    size_t start = 0;
    // Splits at semicolons and skips empty pieces. For "*.a;*.b" the first semicolon is at 3, so
    // "*.a" is taken and start becomes 4; the next search finds none, so "*.b" runs to the end and
    // the loop stops.
    while (start <= pats.size()) {
      size_t semi = pats.find(';', start);
      std::string one = pats.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
      if (!one.empty()) f.patterns.push_back(one);
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
    out.push_back(std::move(f));
  }
  return out;
}

std::string Join(const std::string& folder, const std::string& name) {
  // The root folder already ends in a slash, so "/" and "a" give "/a" and not "//a".
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The index counts from zero. One outside the list, such as the -1 a combo box without a selection
// gives, means no filtering.
bool Matches(const Context* c, int filterIndex, const std::string& name) {
  if (filterIndex < 0 || filterIndex >= static_cast<int>(c->filters.size())) return true;
  for (const std::string& p : c->filters[static_cast<size_t>(filterIndex)].patterns)
    if (WildcardMatch(p, name)) return true;
  return false;
}

// Rebuilds the list from c->folder and the type now selected in the combo box, so the selection
// must be set before the call. Folders pass whatever the filter says, since the user may need to
// go through them.
void Fill(HWND dlg, Context* c) {
  HWND list = GetDlgItem(dlg, kList);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  int filter = static_cast<int>(SendDlgItemMessage(dlg, kFilter, CB_GETCURSEL, 0, 0));
  std::vector<FindEntry> dirs, files;
  FileSearch search(Join(c->folder, "*"), FileReach::Anywhere);
  FindEntry e;
  while (search.Next(e)) {
    // Only the entry for the folder itself is left out; ".." stays, and EnterFolder knows it as
    // the way up.
    if (e.name == ".") continue;
    if (e.isDirectory)
      dirs.push_back(e);
    else if (Matches(c, filter, e.name))
      files.push_back(e);
  }
  // Folders are added before files. The item data, 1 for a folder and 0 for a file, is what the
  // dialog procedure goes by later, so a file whose own name has brackets is not mistaken for a
  // folder.
  for (const FindEntry& d : dirs) {
    int i = static_cast<int>(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("[" + d.name + "]").c_str())));
    SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(i), 1);
  }
  for (const FindEntry& f : files) {
    int i = static_cast<int>(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.name.c_str())));
    SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(i), 0);
  }
  SetDlgItemText(dlg, kFolder, c->folder.c_str());
}

std::string ItemText(HWND list, int i) {
  int n = static_cast<int>(SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
  if (n < 0) return std::string();
  // One character more than the text, because LB_GETTEXT also writes the ending null; the resize
  // below takes it off again.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n));
  return s;
}

// Changes only the dialog's own folder string and lists it anew. For "..", "/data/maps" has its
// last slash at 5 and becomes "/data"; "/data" has it at 0 and becomes "/", and the root stays the
// root.
void EnterFolder(HWND dlg, Context* c, const std::string& name) {
  if (name == "..") {
    size_t slash = c->folder.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
      c->folder = "/";
    else
      c->folder.resize(slash);
  } else {
    c->folder = Join(c->folder, name);
  }
  Fill(dlg, c);
}

// Turns the text of the name box into a result. True means that chosen and filterIndex are set and
// the dialog may close; false keeps it open, after an empty name, a change of folder, a missing
// file or a refused overwrite.
bool TryAccept(HWND dlg, Context* c) {
  std::string name = GetWindowTextString(GetDlgItem(dlg, kName));
  if (name.empty()) return false;
  // A relative name is taken from the folder on show, not from the program's working folder.
  std::string path = (name[0] == '/') ? name : Join(c->folder, name);
  // A typed folder name is a way to move: the list shows that folder and the name box is emptied
  // for the next entry.
  if (DirectoryExists(path)) {
    c->folder = path;
    SetDlgItemText(dlg, kName, "");
    Fill(dlg, c);
    return false;
  }
  OPENFILENAMEA* ofn = c->ofn;
  size_t slash = path.find_last_of('/');
  // Only the last part of the path is searched for a dot. With the default extension "map",
  // "/maps.old/level" becomes "/maps.old/level.map". The extension has to be added before the
  // overwrite check, so that the question is about the file that will be written.
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (c->save && ofn->lpstrDefExt && *ofn->lpstrDefExt && base.find('.') == std::string::npos)
    path += std::string(".") + ofn->lpstrDefExt;
  if (!c->save && (ofn->Flags & OFN_FILEMUSTEXIST) && !FileExists(path)) {
    MessageBox(dlg, Cp1251ToUtf8(path) + "\nFile not found.", "Open", MB_OK | MB_ICONWARNING);
    return false;
  }
  if (c->save && (ofn->Flags & OFN_OVERWRITEPROMPT) && FileExists(path) &&
      MessageBox(dlg, path + " already exists.\nDo you want to replace it?", "Save As", MB_YESNO | MB_ICONWARNING) !=
          IDYES)
    return false;
  c->chosen = path;
  // With no selection the combo box gives -1 and this becomes 0; Run raises it to 1.
  c->filterIndex = static_cast<int>(SendDlgItemMessage(dlg, kFilter, CB_GETCURSEL, 0, 0)) + 1;
  return true;
}

// The Context arrives as the lParam of WM_INITDIALOG and is stored in DWLP_USER, from where each
// later message reads it back. The dialog closes with IDOK only after TryAccept has returned true.
INT_PTR FileDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* c = reinterpret_cast<Context*>(GetWindowLongPtr(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      c = reinterpret_cast<Context*>(lParam);
      SetWindowLongPtr(dlg, DWLP_USER, lParam);
      for (const Filter& f : c->filters)
        SendDlgItemMessage(dlg, kFilter, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
      // nFilterIndex counts from one, and 0 means that the caller chose none: both 0 and 1 select
      // the first type. The selection comes before Fill, which reads it.
      int index = c->ofn->nFilterIndex > 0 ? static_cast<int>(c->ofn->nFilterIndex) - 1 : 0;
      SendDlgItemMessage(dlg, kFilter, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      if (c->ofn->lpstrFile) SetDlgItemText(dlg, kName, c->ofn->lpstrFile);
      Fill(dlg, c);
      // The name box has the keyboard, its text selected: a name typed
      // replaces it, and Enter is OK.
      SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, kName)), TRUE);
      // FALSE tells the dialog manager that the focus has been placed already, so it does not move
      // it to the first control.
      return FALSE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      int code = HIWORD(wParam);
      if (id == IDOK) {
        if (TryAccept(dlg, c)) EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      if (id == kFilter && code == CBN_SELCHANGE) {
        Fill(dlg, c);
        return TRUE;
      }
      if (id == kList && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        HWND list = GetDlgItem(dlg, kList);
        int i = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
        if (i < 0) return TRUE;
        std::string text = ItemText(list, i);
        bool folder = SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) == 1;
        if (folder) {
          // Takes the brackets off: "[maps]" has six characters, and the four from position 1 are
          // the name. A single click on a folder changes nothing.
          if (code == LBN_DBLCLK) EnterFolder(dlg, c, text.substr(1, text.size() - 2));
        } else {
          // The name must be in the box before TryAccept runs, because that is where it reads it.
          // A double click is thus a click followed by OK.
          SetDlgItemText(dlg, kName, text.c_str());
          if (code == LBN_DBLCLK && TryAccept(dlg, c)) EndDialog(dlg, IDOK);
        }
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

// Positions and sizes are in dialog units. The items stand in tab order: list, name, type, OK,
// Cancel. Labels have the id -1, as nothing looks them up.
DialogTemplate MakeTemplate(const char* title) {
  DialogTemplate t;
  t.name = "#FILEDIALOG";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.cx = 260;
  t.cy = 190;
  t.caption = title;
  auto add = [&](const char* cls, int id, const char* text, DWORD style, int x, int y, int cx, int cy) {
    DialogItemTemplate it;
    it.className = cls;
    it.id = id;
    it.text = text;
    it.style = style | WS_CHILD | WS_VISIBLE;
    it.x = x;
    it.y = y;
    it.cx = cx;
    it.cy = cy;
    t.items.push_back(it);
  };
  add(WC_STATICA, kFolder, "", SS_LEFT | SS_LEFTNOWORDWRAP, 7, 7, 246, 9);
  add(WC_LISTBOXA, kList, "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 7, 19, 246, 110);
  add(WC_STATICA, -1, "File name:", SS_LEFT, 7, 135, 50, 9);
  add(WC_EDITA, kName, "", ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 133, 193, 13);
  add(WC_STATICA, -1, "Files of type:", SS_LEFT, 7, 152, 50, 9);
  // The height of 80 includes the list that drops down, not just the closed box.
  add(WC_COMBOBOXA, kFilter, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 150, 193, 80);
  add(WC_BUTTONA, IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 145, 170, 50, 14);
  add(WC_BUTTONA, IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 203, 170, 50, 14);
  return t;
}

// Common path of both dialogs. The caller's structure is left as it was on a cancel or when the
// buffer is too small; its fields are written only once the result is known to fit.
bool Run(OPENFILENAMEA* ofn, bool save) {
  g_lastError = 0;
  if (!ofn) return false;
  // The backend answers 1 for accepted, 0 for not accepted, and a negative number to have the
  // layer's own dialog shown. With no backend the answer is 0, so the call returns false without a
  // dialog.
  int answered = CurrentBackend() ? CurrentBackend()->RunFileDialog(ofn, save) : 0;
  if (answered >= 0) return answered == 1;
  Context c;
  c.ofn = ofn;
  c.save = save;
  c.folder = ofn->lpstrInitialDir && *ofn->lpstrInitialDir ? ResolvePath(ofn->lpstrInitialDir) : CurrentDir();
  c.filters = ParseFilters(ofn->lpstrFilter);
  DialogTemplate t = MakeTemplate(ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open"));
  INT_PTR r = DialogBoxIndirectParam(nullptr, &t, ofn->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(&c));
  if (r != IDOK) return false;
  // The ending null counts too: a path of 259 characters needs nMaxFile of at least 260.
  if (!ofn->lpstrFile || c.chosen.size() + 1 > ofn->nMaxFile) {
    g_lastError = FNERR_BUFFERTOOSMALL;
    Log("file dialog: the chosen name does not fit the caller's buffer");
    return false;
  }
  std::memcpy(ofn->lpstrFile, c.chosen.c_str(), c.chosen.size() + 1);
  size_t slash = c.chosen.find_last_of('/');
  // Both offsets count from the start of the path. "/maps/a.map" has its last slash at 5 and its
  // dot at 7, so the name starts at 6 and the extension at 8. A dot before the name belongs to a
  // folder and gives 0.
  ofn->nFileOffset = static_cast<WORD>(slash == std::string::npos ? 0 : slash + 1);
  size_t dot = c.chosen.find_last_of('.');
  ofn->nFileExtension = static_cast<WORD>(dot == std::string::npos || dot < ofn->nFileOffset ? 0 : dot + 1);
  ofn->nFilterIndex = static_cast<DWORD>(std::max(1, c.filterIndex));
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    std::string title = c.chosen.substr(ofn->nFileOffset);
    CopyOut(title, ofn->lpstrFileTitle, static_cast<int>(ofn->nMaxFileTitle));
  }
  return true;
}

}  // namespace

bool GetOpenFileName(OPENFILENAMEA* ofn) { return Run(ofn, false); }
bool GetSaveFileName(OPENFILENAMEA* ofn) { return Run(ofn, true); }
DWORD CommDlgExtendedError() { return g_lastError; }

}  // namespace plat
