// FRAME_LAYERS: what the frame reaches the sprite layers through. The spatial
// index draws one draw layer over a view rectangle and the shadow casters of
// its wind lists around a light; the frame only chooses the order and the
// render states. The renderer holds one (GRAPH::SetFrameLayers).
#pragma once

#include "engine/foundation/vectors.h"

class FRAME_LAYERS {
 public:
  virtual ~FRAME_LAYERS() = default;
  // Draws every sprite of the layer (0 to 14) that lies in or near the view.
  virtual void DrawLayer(int layer, const VECTOR2& viewMin, const VECTOR2& viewMax) = 0;
  // Draws the shadows of the sprites of a layer list (15: the wind lists)
  // around the projected centre, cast away from the centre moved by shift.
  virtual void DrawShadows(int layer, const VECTOR3& centre, const VECTOR2& halfSize, const VECTOR2& shift) = 0;
  // The mouse shows the system's cursor instead of its cursor sprite.
  virtual bool UsesSystemCursor() const { return false; }
};
