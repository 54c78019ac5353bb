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

// The world a scene lives in: a map of 1024 x 1024 with its spatial index,
// the global map, index and cursor while it lives, and a layer drawer over
// the index.
class SCENE_WORLD {
 public:
  SCENE_WORLD();
  ~SCENE_WORLD();
  SCENE_WORLD(const SCENE_WORLD&) = delete;
  SCENE_WORLD& operator=(const SCENE_WORLD&) = delete;

  LAYER_WALK& Layers() { return layers_; }

 protected:
  // A type read from its file (LoadVidFile) that the map then owns.
  VID* LoadType(const std::string& file, int number, std::string& error);
  SPRITE* Put(VID* vid, float x, float y, float z, int direction = 0);

  std::unique_ptr<MAP> map_;
  std::unique_ptr<SPRITE_COLLECTOR> index_;
  LAYER_WALK layers_;

 private:
  MAP* oldMap_ = nullptr;
  SPRITE_COLLECTOR* oldIndex_ = nullptr;
  SPRITE* oldCursor_ = nullptr;
};

class MAP_SCENE : public SCENE_WORLD {
 public:
  // Loads the types from the folder holding "rock.vid", "banner.vid" and
  // "lamp.vid" and places the sprites; false with a message on failure.
  bool Build(const std::string& vidFolder, std::string& error);
  SPRITE* GetCursor() const { return cursor_; }

 private:
  SPRITE* cursor_ = nullptr;
};
