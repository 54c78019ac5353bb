#include "lorewright/ui/lorewright_wnd.h"

#include "platform/mfc/module_state.h"
#include "platform/win/cursor.h"
#include "platform/win/gdi.h"

namespace lw {

BOOL qLorewrightWnd::Create(const RECT& _Rect, HWND _hParent) {
  std::string sClass = plat::mfc::RegisterWindowClass(
      CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, plat::LoadCursor(nullptr, IDC_ARROW),
      reinterpret_cast<HBRUSH>(plat::GetStockObject(GRAY_BRUSH)), plat::LoadIcon(nullptr, IDI_APPLICATION));
  if (sClass.empty()) return FALSE;
  return CreateEx(0, sClass.c_str(), WINDOW_NAME, WS_CHILD | WS_VISIBLE, _Rect, _hParent, 0);
}

}  // namespace lw
