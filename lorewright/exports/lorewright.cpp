// The entry points of liblorewright.so. The map editor finds them by name
// (they are listed in lorewright.map); the library's code is in lw_core.
#include <new>

#include "lorewright/exports/export.h"
#include "lorewright/ui/lorewright_main_wnd.h"
#include "platform/mfc/module_state.h"

namespace {

// The library's own module state: its instance handle and the window classes
// it registers, which go with it when it is unloaded.
plat::mfc::ModuleState& LibraryModuleState() {
  static plat::mfc::ModuleState state;
  return state;
}

// Destroys the main window and deletes its object (which releases the data).
void DeleteMainWnd() {
  lw::qLorewrightMainWnd* pWnd = lw::g_pMainWnd;
  if (!pWnd) return;
  pWnd->DestroyWindow();
  delete pWnd;
  lw::g_pMainWnd = nullptr;
}

}  // namespace

LW_EXPORT HWND CreateNew_qLorewrightMainWnd(HINSTANCE _hInstance, int, const char*, int, HWND _hParent) {
  plat::mfc::ModuleStateScope scope(LibraryModuleState());
  LibraryModuleState().instance = _hInstance;
  LibraryModuleState().resources = _hInstance;
  DeleteMainWnd();
  lw::g_pMainWnd = new (std::nothrow) lw::qLorewrightMainWnd();
  if (!lw::g_pMainWnd) return nullptr;
  if (!lw::g_pMainWnd->HasWindow()) lw::g_pMainWnd->Create(_hParent, lw::g_bTopMost);
  if (lw::g_pMainWnd->HasWindow()) lw::g_pMainWnd->ShowWindow(SW_SHOW);
  return lw::g_pMainWnd->GetSafeHwnd();
}

// The host unloads the library right after this call, so nothing of the
// library may stay behind: the window and its object go, and so do the
// library's window classes.
LW_EXPORT void Delete_qLorewrightMainWnd() {
  DeleteMainWnd();
  plat::mfc::UnregisterModuleClasses(LibraryModuleState());
}

LW_EXPORT void SetGetQuestMode() {
  if (lw::g_pMainWnd) lw::g_pMainWnd->SetGetQuestMode(1);
}

LW_EXPORT void GetCustomData(int* _pQuestNum, int* _pSubQuestNum) {
  if (lw::g_pMainWnd) {
    lw::g_pMainWnd->GetCustomData(_pQuestNum, _pSubQuestNum);
    return;
  }
  // Without a window there is no pick.
  if (_pQuestNum) *_pQuestNum = 0;
  if (_pSubQuestNum) *_pSubQuestNum = 0;
}

LW_EXPORT void SetTopMost(BOOL _bTopMost) { lw::g_bTopMost = (_bTopMost & 0xFF) != 0; }
