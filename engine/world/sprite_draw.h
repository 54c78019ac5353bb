// The frame's reach into the spatial index: the layer drawer that the
// renderer holds (GRAPH::SetFrameLayers) passes each layer, the shadow
// casters and the cursor question on to the index of the loaded map.
#pragma once

#include "engine/render/frame_layers.h"

class SPRITE_LAYERS : public FRAME_LAYERS {
 public:
  void DrawLayer(int layer, const VECTOR2& viewMin, const VECTOR2& viewMax) override;
  void DrawShadows(int layer, const VECTOR3& centre, const VECTOR2& halfSize, const VECTOR2& shift) override;
  bool UsesSystemCursor() const override;
};
