// SURFACE_SCENE: a small map of surface sprite types for looking at how
// either edition draws them: a meadow and a house drawn as meshes of their
// heights, a ground of stripes, banners of every blend kind (upright and
// flat), a distortion over the stripes, a line of glyph text, the player's
// hero (a boulder) standing behind the house, and four coloured markers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/vectors.h"
#include "engine/render/color.h"
#include "tools/graph_check/map_scene.h"

class SURFACE_SCENE : public SCENE_WORLD {
 public:
  // A marker square: its colour and its place on the map.
  struct MARKER {
    uint32_t rgb;
    VECTOR3 at;
  };

  // Loads the types from the folder holding the demo's ".vid" files and
  // "glyphs000.png" and places the sprites; false with a message on failure.
  bool Build(const std::string& vidFolder, std::string& error);
  SPRITE* GetHero() const { return layers_.hero; }
  const std::vector<MARKER>& GetMarkers() const { return markers_; }

  // The text the glyph line shows.
  static constexpr const char* kText = "GRIDWRIGHT 44";

 private:
  std::vector<MARKER> markers_;
};
