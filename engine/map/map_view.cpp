// The map's view: centring it on a point, kept inside the map, with the
// sprites that stand on the screen rather than on the map (the menu's and
// the mouse cursor's) moved along.
#include "engine/map/map.h"
#include "engine/render/graph.h"
#include "engine/world/menu.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"

namespace {

float ClampOrigin(float v, float low, float high) {
  if (v > high) v = high;
  if (v < low) v = low;
  return v;
}

void ShiftSprite(SPRITE* s, const VECTOR2& by) {
  if (!s) return;
  const VECTOR3& c = s->GetCoor();
  s->SetCoor(VECTOR3(c.x + by.x, c.y + by.y, c.z));
}

}  // namespace

void MAP::LookAt(const VECTOR2& point, int mode) {
  if (mode == LOOK_AT_PAN) {
    if (GlobalGraph) GlobalGraph->SetEffect(GRAPH::EFF_PAN, TruncToInt(point.x), TruncToInt(point.y), -1);
    return;
  }
  const VECTOR2 screen = GlobalGraph ? GlobalGraph->GetScreenSize() : VECTOR2();
  const VECTOR2 centred = point - screen * 0.5f;
  VECTOR2 origin(float(TruncToInt(centred.x)), float(TruncToInt(centred.y)));
  VECTOR2* current = GetViewOrigin();
  if (mode & LOOK_AT_FREE) {
    *current = origin;
    return;
  }
  // What the viewport shows, less the zoom's margin, stays on the map.
  VECTOR2 low, high = GetSize() - screen;
  if (GlobalGraph) {
    const VECTOR2& margin = GlobalGraph->GetScaleOffset();
    low = VECTOR2() - GlobalGraph->GetViewportMin() - margin;
    high = GetSize() - GlobalGraph->GetViewportMax() + margin;
  }
  origin.x = float(TruncToInt(ClampOrigin(origin.x, low.x, high.x)));
  origin.y = float(TruncToInt(ClampOrigin(origin.y, low.y, high.y)));
  const VECTOR2 moved = origin - *current;
  if (moved.x == 0.0f && moved.y == 0.0f) return;
  *current = origin;
  if (MENU* menu = GetMenu()) {
    int cursor = 0;
    for (SPRITE* s = menu->First(&cursor); s; s = menu->Next(&cursor)) ShiftSprite(s, moved);
  }
  ShiftSprite(MouseCursorSprite, moved);
}
