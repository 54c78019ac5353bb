// "DIALOG_TEXT": the game's dialog file in one large edit box, scrolled to
// the dialog the stack line names, and saved back with the previous file
// kept as "text\dialogs.bak". The running dialogs are not read again: the
// game reads the file at its next start.
//
// The text goes to and from the edit box whole: the file is longer than the
// 32000 characters the dialog-control wrappers carry.
#include <cerrno>
#include <cstdio>
#include <string>

#include "editor/dialogs/dialog_table.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/file_utils.h"
#include "engine/foundation/text_string.h"
#include "platform/base/hooks.h"
#include "platform/base/paths.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"

namespace {

constexpr int kText = 1007;
constexpr const char* kDialogsFile = "text\\dialogs.txt";
constexpr const char* kBackupFile = "text\\dialogs.bak";

DIALOG_TEXT_POSITION g_position;

// The dialog's tag: "<12_3>", or "<12>" without a sub-number.
STRING TagOf(const DIALOG_TEXT_POSITION& position) {
  if (position.subNumber != 0) return Format("<%i_%i>", position.number, position.subNumber);
  return Format("<%i>", position.number);
}

void OpenText(HWND dialog) {
  STRING text;
  text.LoadFile(kDialogsFile);  // an absent file gives an empty text
  const HWND edit = plat::GetDlgItem(dialog, kText);
  // The user may type past the edit box's usual 32767 characters.
  plat::SendMessage(edit, EM_LIMITTEXT, 0, 0);
  plat::SetWindowText(edit, text.c_str());
  // The tag's line comes first; without the tag the view goes to the end.
  const int lines = text.LeftOf(TagOf(g_position)).CountChar('\n');
  plat::SendMessage(edit, EM_LINESCROLL, 0, lines);
}

bool SaveFailed(HWND dialog, const char* file) {
  const std::string reason = plat::SystemErrorText(errno);
  if (ErrorLog) ErrorLog->Log("DIALOG_TEXT: can't save %s (%s)", file, reason.c_str());
  plat::MessageBox(dialog, std::string("Can't save file ") + file + ":\n" + reason + ".", "Error", MB_OK | MB_ICONERROR);
  return false;
}

// The new text goes to a temporary file first; only when it is written whole
// does the old file become the backup and the new one take its name. Should
// that last step fail, the old file is put back. A failure is reported by a
// message box naming the file, and leaves the old file in place.
bool SaveText(HWND dialog, const std::string& text) {
  plat::AtomicFileWriter writer(kDialogsFile);
  if (!writer.ok()) return SaveFailed(dialog, kDialogsFile);
  if (std::fwrite(text.data(), 1, text.size(), writer.file()) != text.size() || std::fflush(writer.file()) != 0)
    return SaveFailed(dialog, kDialogsFile);
  const bool hadOld = plat::FileExists(kDialogsFile);
  if (hadOld && RenameFile(kDialogsFile, kBackupFile) != 0) return SaveFailed(dialog, kBackupFile);
  if (!writer.Commit()) {
    const int error = errno;
    if (hadOld) RenameFile(kBackupFile, kDialogsFile);
    errno = error;
    return SaveFailed(dialog, kDialogsFile);
  }
  return true;
}

}  // namespace

DIALOG_TEXT_POSITION& GetDialogTextPosition() { return g_position; }

void ResetDialogTextState() { g_position = DIALOG_TEXT_POSITION(); }

INT_PTR DialogTextProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OpenText(dialog);
      return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // "Save": on failure the dialog stays, with the text as typed.
        if (SaveText(dialog, plat::GetWindowTextString(plat::GetDlgItem(dialog, kText)))) plat::EndDialog(dialog, 1);
        return 1;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        plat::EndDialog(dialog, 0);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}
