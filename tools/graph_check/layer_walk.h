// LAYER_WALK: the frame's layer drawer over the spatial index's lists, until
// the index draws its layers itself: layer 9 from the last entry of its
// sorted list to the first, every other layer cell by cell in list order
// with the view rectangle published for culling; the shadows of a layer list
// cast away from the light. It also records the layers the frame asked for.
// In the later edition the cells' sprites go through the wireframe pass while
// the renderer's wireframe flag is on, and after each layer the hero's chain
// is drawn once more through the see-through pass.
#pragma once

#include <vector>

#include "engine/render/frame_layers.h"

class SPRITE;
class SPRITE_COLLECTOR;

class LAYER_WALK : public FRAME_LAYERS {
 public:
  explicit LAYER_WALK(SPRITE_COLLECTOR* index = nullptr) : index(index) {}
  void DrawLayer(int layer, const VECTOR2& viewMin, const VECTOR2& viewMax) override;
  void DrawShadows(int layer, const VECTOR3& centre, const VECTOR2& halfSize, const VECTOR2& shift) override;
  bool UsesSystemCursor() const override { return systemCursor; }

  SPRITE_COLLECTOR* index = nullptr;
  std::vector<int> layers;        // every DrawLayer, in order
  std::vector<int> shadowLayers;  // every DrawShadows, in order
  bool systemCursor = false;
  // The current player's hero; its type number lies in 200 to 299.
  SPRITE* hero = nullptr;
};
