// Frames of the editor around the quest editor's window: while it is open the
// renderer is in GDI mode and the main loop only waits; afterwards it draws.
#pragma once

#include "editor/map_edit.h"
#include "engine/render/graph.h"
#include "platform/win/window.h"

namespace questtest {

inline bool InGdiMode() { return GlobalGraph && GlobalGraph->IsGDIMode(); }

// One pass of the main loop of the active editor, and whether it drew a frame.
inline bool FrameDrawn(MAP_EDIT& edit) {
  edit.SetFlag(MAP_ACTIVE, true);
  const int before = edit.GetDrawnFrames();
  edit.Tact();
  return edit.GetDrawnFrames() == before + 1;
}

// One pass of the main loop while the quest editor is open, and whether it
// drew nothing. The loop only waits then; with nothing to wait for, the
// headless layer ends the message loop, and that quit is taken back out of
// the queue (a real display keeps the wait going).
inline bool MapStandsStill(MAP_EDIT& edit) {
  edit.SetFlag(MAP_ACTIVE, true);
  const int before = edit.GetDrawnFrames();
  edit.Tact();
  MSG quit;
  plat::PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  return edit.GetDrawnFrames() == before;
}

}  // namespace questtest
