#pragma once
// Where the quest graph view puts the first quest's cell, for the tests that
// click on cells and read their pixels.

#include "lorewright/ui/lorewright_wnd.h"

namespace lwtest {
inline constexpr int X0 = lw::qLorewrightWnd::ORIGIN_X;
inline constexpr int Y0 = lw::qLorewrightWnd::ORIGIN_Y;
}  // namespace lwtest
