// The two window procedures of the program's start: the main window class's,
// which hands every message to the running map, and the start dialog's.
#include "engine/foundation/dlg_item.h"
#include "engine/foundation/registry.h"
#include "engine/map/map.h"
#include "engine/map/map_startup.h"
#include "engine/render/graph.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"

// Offers each message to the running map first and returns 1 when the map takes it; the rest, and
// whatever arrives before a map exists, gets the system's default handling. The start dialog's
// procedure keeps no state of its own between messages: it wraps the controls by their ids on
// every call and has the renderer fill the display lists.
LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (GlobalMap && GlobalMap->WndProc(window, message, wParam, lParam)) return 1;
  return plat::DefWindowProc(window, message, wParam, lParam);
}

namespace {

void FillModes(HWND dialog) {
  if (!GlobalGraph) return;
  DLG_COMBO adapters(dialog, IDC_START_ADAPTER), modes(dialog, IDC_START_MODE);
  DLG_CHECK fullScreen(dialog, IDC_START_FULL_SCREEN);
  GlobalGraph->FillDisplayModes(&adapters, &modes, &fullScreen);
}

}  // namespace

INT_PTR StartDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  DLG_CHECK soundQuality(dialog, IDC_START_SOUND_QUALITY);
  switch (message) {
    case WM_INITDIALOG:
      // Without a settings registry or a stored value the box starts unchecked.
      soundQuality.SetCheck(SettingsRegistry && SettingsRegistry->GetInt("SoundHighQuality", 0) != 0);
      FillModes(dialog);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // The low word names the control, the high word its notification; CBN_SELENDOK arrives once
      // the user has accepted a list entry.
      if ((id == IDC_START_ADAPTER || id == IDC_START_MODE) && HIWORD(wParam) == CBN_SELENDOK) {
        FillModes(dialog);
        return FALSE;
      }
      if (id == IDOK) {
        FillModes(dialog);
        // Only OK stores the choice, so Cancel leaves the setting as it was.
        if (SettingsRegistry) SettingsRegistry->SetInt("SoundHighQuality", soundQuality.IsChecked() ? 1 : 0);
        plat::EndDialog(dialog, 1);
        return TRUE;
      }
      if (id == IDCANCEL) {
        plat::EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}
