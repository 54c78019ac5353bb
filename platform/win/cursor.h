// Mouse cursors: the system's standard shapes, cursor files (".cur") and
// animated cursor files (".ani"), the shown cursor, its display counter and
// the pointer position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/winuser_defs.h"

namespace plat {

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);  // IDC_ARROW and the other standard shapes
// The standard icons (IDI_APPLICATION and the others), kept like the standard
// cursor shapes: the same name always gives the same handle.
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
// A ".cur" or ".ani" file of the data tree; null (logged) when it is missing
// or malformed, or leads outside the data tree, or is a device or a FIFO
// (plat::ReadDataFile).
HCURSOR LoadCursorFromFile(LPCSTR path);
bool DestroyCursor(HCURSOR cursor);
HCURSOR SetCursor(HCURSOR cursor);  // null hides it
HCURSOR GetCursor();
int ShowCursor(bool show);  // the display counter; the cursor shows while it is 0 or more
bool SetCursorPos(int x, int y);
bool GetCursorPos(POINT* point);

// One image of a cursor: 32-bit pixels 0xAARRGGBB, rows top to bottom.
struct CursorImage {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<uint32_t> pixels;
};

// What a cursor is: a standard shape, or images shown in a sequence with a
// duration for each step.
struct CursorShape {
  int systemId = 0;  // the IDC_ number of a standard shape, 0 for a loaded one
  bool icon = false;  // a standard icon (IDI_ number), not a cursor
  std::vector<CursorImage> images;
  std::vector<int> sequence;           // image index of each step
  std::vector<uint32_t> durationsMs;   // duration of each step
};

// Reads a ".cur" or ".ani" file's bytes; false with a reason when malformed.
bool ParseCursorFile(std::string_view bytes, CursorShape* out, std::string* error);
// The shape behind a handle, null when the handle is stale.
const CursorShape* GetCursorShape(HCURSOR cursor);
// The image an animated cursor shows at a time (milliseconds from its start).
int CursorImageAt(const CursorShape& shape, uint32_t ms);
// Whether the cursor is shown at all (counter and a non-null cursor).
bool IsCursorVisible();

}  // namespace plat
