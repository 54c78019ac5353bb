// A small world for the sprite tests: a MAP that answers what sprites ask of
// it (ground height, players, script events, deletions, the view, loading,
// the menu, region conversion) from values the test sets, with a spatial
// index of its own and sprite types built in memory (no files, no GPU). It
// becomes the global map and index while it lives. Later tests of motion,
// actions, drawing and input build on it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/foundation/stream.h"
#include "engine/map/map.h"
#include "engine/world/menu.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_list.h"
#include "engine/world/vid.h"

namespace gwtest {

struct ScriptCall {
  int function;
  int32_t sprite;  // the sprite's id
  int32_t a;
  int32_t b;
};

// A stream over bytes in memory: writes append, reads consume from the front.
class ByteStream : public STREAM {
 public:
  ByteStream() = default;
  explicit ByteStream(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}
  int Read(void* buffer, int length) override;
  int Write(const void* buffer, int length) override;
  int64_t Remaining() override { return int64_t(bytes.size() - position); }

  std::vector<uint8_t> bytes;
  size_t position = 0;
};

// A raised block of ground: every point in [x0, x1] x [y0, y1] stands at
// least at the height.
struct Wall {
  float x0, y0, x1, y1, height;
};

class TestWorld : public MAP {
 public:
  explicit TestWorld(VECTOR2 size = VECTOR2(4096.0f, 4096.0f));
  ~TestWorld() override;

  // A sprite type of the number, in its default state apart from what the
  // set-up changes: no flags, layer 0, one frame for animation 0. Entered into
  // the map's table; the set-up runs before the per-side values are derived.
  VID* AddVid(int number, const std::function<void(VID&)>& setUp = {});
  // The same for a type of a derived class made by the test (the map owns it).
  VID* AddVid(int number, VID* vid, const std::function<void(VID&)>& setUp = {});
  // A weapon record whose default side and behave are given.
  int AddWeapon(int defaultSide, int defaultBehave);

  // Empties the index (destroying its sprites) and makes a new one.
  void ResetIndex(VECTOR2 size);
  SPRITE_COLLECTOR& Index() { return *index_; }

  // MAP.
  float GetGridZ(const VECTOR2& p) override { return GroundAt(p.x, p.y, p.x, p.y); }
  float GetVidGroundZ(VID* v, const VECTOR2& p, DIRECTION) override;
  // The ground test of the footprint (the type's half-size): 1 when the
  // ground there rises above the point, else 0; 0 for MoveMask 0.
  int MarkSpriteGridZ(VID* v, const VECTOR3& p, DIRECTION d) override;
  bool IsBelowGridZ(const VECTOR3& p) override { return GetGridZ(VECTOR2(p.x, p.y)) > p.z; }
  // The walls stand for the grid here: every neighbour is open.
  uint8_t BuildVidGridZ(VID*, const VECTOR3&) override { return 255; }
  void SetSpriteGrid(SPRITE*) override { ++gridSets; }
  void ClearSpriteGrid(SPRITE*) override { ++gridClears; }
  // The highest ground over a rectangle.
  float GroundAt(float x0, float y0, float x1, float y1) const;
  int CallScriptEvent(int function, SPRITE* sprite, int32_t a, int32_t b) override;
  int CallScriptEventInt(int function, SPRITE* sprite, int32_t a, int32_t b) override;
  int GetScriptActionVar(int n) override { return actionVars[n]; }
  void SetScriptActionVar(int n, int value) override { actionVars[n] = value; }
  int IsNetworkGame() const override { return network; }
  SPRITE* GetCurrentPlayerUnit() override { return GetPlayerUnit(currentSide); }
  void OnSpriteDelete(SPRITE* sprite) override;
  bool IsEditor() const override { return editor; }
  MENU* GetMenu() override { return &menu; }
  VID* ConvertRegionVid(VID* vid, const VECTOR3& coor) override;
  // The second layer of the height grid, 8-unit cells over the map's size.
  void RaiseGridZ1(const VECTOR3& point) override;
  void ClearGridZ1(const VECTOR3& point) override;
  int GridZ1(float x, float y) const;

  float groundZ = 0.0f;
  std::vector<Wall> walls;
  int gridSets = 0;
  int gridClears = 0;
  bool editor = false;
  int scriptResult = 0;
  std::vector<ScriptCall> scriptCalls;
  // Answers script events in place of scriptResult when set (both kinds).
  std::function<int(const ScriptCall&)> onScript;
  // Events named by action lines (ACT_SCRIPT_EVENT), apart from the rest.
  std::vector<ScriptCall> lineEvents;
  std::map<int, int> actionVars;
  int network = 0;
  int currentSide = 0;
  std::vector<SPRITE*> deleted;  // sprites the map was told of, in order
  // A map-wide holder: the map lets go of a sprite when told of its deletion.
  SPRITE_LIST held;
  MENU menu;
  std::map<VID*, VID*> conversions;
  VECTOR2 mapSize;
  std::map<std::pair<int, int>, int> gridZ1;  // cells not 0

 private:
  std::unique_ptr<SPRITE_COLLECTOR> index_;
  MAP* oldMap_ = nullptr;
  SPRITE_COLLECTOR* oldIndex_ = nullptr;
};

}  // namespace gwtest
