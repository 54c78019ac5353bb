/*
 * Holds the running map's globals and the lookups that fall back: EmptyVid for unknown types,
 * plain subtraction without zoom.
 */
#include "engine/world/world_host.h"

#include "engine/render/graph.h"
#include "engine/world/vid.h"

WORLD_HOST* GlobalWorld = nullptr;
int32_t MapEventFunctions[kMapEvents];

VID* WORLD_HOST::GetVid(int number) const {
  if (number < 0 || number >= MAX_VID || !vids_[size_t(number)]) return &EmptyVid;
  return vids_[size_t(number)];
}

VECTOR2 WORLD_HOST::MapToScreenScaled(const VECTOR2& point) {
  const VECTOR2& origin = *GetViewOrigin();
  if (!GlobalGraph || !GlobalGraph->IsScaled()) return point - origin;
  const VECTOR3& scale = GlobalGraph->GetScale();
  VECTOR2 zoom(scale.x, scale.y);
  VECTOR2 shifted = origin * zoom;
  // The zoomed origin loses its fraction, so the view shifts by whole pixels: origin 101 at zoom
  // 1.5 subtracts 151.
  return (point - GlobalGraph->GetScaleOffset()) * zoom - VECTOR2(TruncToInt(shifted.x), TruncToInt(shifted.y));
}
