// MAP_SCENE: a small map of the demo's sprite types for looking at a frame:
// a ground of flat tiles, an opaque boulder with its height mesh that casts
// a shadow, upright and tent banners, a banner that darkens what lies under
// it and one that brightens it, two lamps, and an always-on-top cursor. It
// becomes the global map and spatial index while it lives and gives the
// renderer a layer drawer over its index.
#pragma once

#include <memory>
#include <string>

#include "tools/graph_check/layer_walk.h"

class MAP;
class SPRITE;
class SPRITE_COLLECTOR;
class VID;

// A sprite type read from its ".vid" file alone, as a plain sprite of one
// frame per animation view with the file's frame size: the five HEAD
// values choose the class, then the type loads the rest. The caller owns
// it; null with a message when the file cannot be read.
VID* LoadVidFile(const std::string& file, int number, std::string& error);

class MAP_SCENE {
 public:
  MAP_SCENE();
  ~MAP_SCENE();
  MAP_SCENE(const MAP_SCENE&) = delete;
  MAP_SCENE& operator=(const MAP_SCENE&) = delete;

  // Loads the types from the folder holding "rock.vid", "banner.vid" and
  // "lamp.vid" and places the sprites; false with a message on failure.
  bool Build(const std::string& vidFolder, std::string& error);
  LAYER_WALK& Layers() { return layers_; }
  SPRITE* GetCursor() const { return cursor_; }

 private:
  VID* LoadType(const std::string& file, int number, std::string& error);
  SPRITE* Put(VID* vid, float x, float y, float z, int direction = 0);

  std::unique_ptr<MAP> map_;
  std::unique_ptr<SPRITE_COLLECTOR> index_;
  LAYER_WALK layers_;
  SPRITE* cursor_ = nullptr;
  MAP* oldMap_ = nullptr;
  SPRITE_COLLECTOR* oldIndex_ = nullptr;
  SPRITE* oldCursor_ = nullptr;
};
