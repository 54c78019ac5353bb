// The map's own window messages and its file dialogs. The window procedure
// runs inside the frame step's message pump and inside modal loops (menus,
// dialogs, moving the window): while such a loop runs the renderer draws
// through GDI and the sound pauses.
#include <vector>

#include "engine/foundation/error_log.h"
#include "engine/foundation/registry.h"
#include "engine/map/map.h"
#include "engine/media/sound.h"
#include "engine/render/graph.h"
#include "platform/win/filedialog.h"
#include "platform/win/window.h"

namespace {

// The file dialog's name buffer, in characters.
constexpr size_t kFileBuffer = 4096;

bool IsFullScreen() { return GlobalGraph && GlobalGraph->IsFullScreen(); }

void PauseSound() {
  if (GlobalSound) GlobalSound->Pause();
}

void ResumeSound() {
  if (GlobalSound) GlobalSound->Resume();
}

bool HasMouse() { return MapWorld.HasMouse && MapWorld.HasMouse(); }

// The settings keep the place of a window that is not full screen.
void KeepWindowPlace(HWND window) {
  if (IsFullScreen()) return;
  RECT rect{};
  if (plat::GetWindowRect(window, &rect) && SettingsRegistry) {
    SettingsRegistry->SetInt("WindowPositionX", int(rect.left));
    SettingsRegistry->SetInt("WindowPositionY", int(rect.top));
  }
}

}  // namespace

bool MAP::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsActive() && input_.ProcessMessage(window, message, wParam, lParam)) return true;
  switch (message) {
    case WM_PAINT:
      if (ErrorLog) ErrorLog->Log("    WM_PAINT");
      return false;
    case WM_ACTIVATEAPP:
      SetFlag(MAP_ACTIVE, wParam != 0);
      if (GlobalSound && HasMouse()) {
        if (wParam) {
          GlobalSound->Resume();
          if (MapWorld.LoadCursors) MapWorld.LoadCursors();
        } else {
          INPUT::StopAllFeedback(-1);
          GlobalSound->Pause();
          if (MapWorld.ReleaseCursors) MapWorld.ReleaseCursors();
        }
      }
      return false;
    case WM_MOVE:
      // The window's place is kept as soon as it moves, so that a run that
      // ends without its shutdown keeps it too.
      KeepWindowPlace(window);
      return false;
    case WM_DESTROY:
      KeepWindowPlace(window);
      window_ = nullptr;
      plat::PostQuitMessage(0);
      return false;
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
      if (GlobalGraph) GlobalGraph->EnterGDI();
      PauseSound();
      return false;
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE:
      if (GlobalGraph) GlobalGraph->LeaveGDI();
      ResumeSound();
      return false;
    case WM_SYSCOMMAND:
      if (wParam == SC_SIZE || wParam == SC_MOVE || wParam == SC_MAXIMIZE || wParam == SC_MONITORPOWER)
        return IsFullScreen();
      return false;
    default:
      return false;
  }
}

STRING MAP::FileDialog(bool save, const char* filter) {
  std::vector<char> file(kFileBuffer, '\0');
  OPENFILENAMEA ofn;
  ofn.hwndOwner = window_;
  ofn.hInstance = instance_;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = DWORD(file.size());
  ofn.lpstrInitialDir = "maps";
  ofn.lpstrDefExt = "map";
  ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!save) ofn.Flags |= OFN_FILEMUSTEXIST;
  if (GlobalGraph) GlobalGraph->EnterGDI();
  const bool chosen = save ? plat::GetSaveFileName(&ofn) : plat::GetOpenFileName(&ofn);
  if (GlobalGraph) GlobalGraph->LeaveGDI();
  if (!chosen) return STRING();
  file.back() = '\0';  // a dialog that filled the whole buffer still ends the text
  return STRING(file.data());
}
