#include "tests/world/test_world.h"

#include <algorithm>

#include "engine/foundation/vectors.h"

namespace gwtest {

TestWorld::TestWorld(VECTOR2 size) : mapSize(size) {
  InitSinCosTables();
  oldMap_ = GlobalMap;
  oldIndex_ = GlobalSpriteCollector;
  GlobalMap = this;
  index_ = std::make_unique<SPRITE_COLLECTOR>(size);
  GlobalSpriteCollector = index_.get();
}

TestWorld::~TestWorld() {
  held.Clear();
  menu.Clear();
  index_.reset();  // destroys the remaining sprites while the map still answers
  GlobalSpriteCollector = oldIndex_;
  DeleteAllVids();
  GlobalMap = oldMap_;
}

void TestWorld::ResetIndex(VECTOR2 size) {
  held.Clear();
  menu.Clear();
  index_.reset();
  mapSize = size;
  index_ = std::make_unique<SPRITE_COLLECTOR>(size);
  GlobalSpriteCollector = index_.get();
}

VID* TestWorld::AddVid(int number, const std::function<void(VID&)>& setUp) {
  auto* vid = new VID;
  vid->Number = number;
  vid->Name = "test type";
  vid->Format = 1;  // not empty
  vid->Flags = 0;
  vid->Property = 0;
  vid->Layer = 0;
  vid->SpriteClass = B_SPRITE;
  vid->NoFrame[ANI_STAND] = 1;
  vid->AnimFrameCount[ANI_STAND] = 1;
  if (setUp) setUp(*vid);
  vid->ResetMapData();
  AssignWeapon(*vid);
  SetVid(number, vid);
  return vid;
}

int TestWorld::AddWeapon(int defaultSide, int defaultBehave) {
  WEAPON w;
  w.SetInt(14, defaultSide);
  w.SetInt(15, defaultBehave);
  GetWeapons().push_back(w);
  return GetWeaponCount() - 1;
}

int TestWorld::CallScriptEvent(int function, SPRITE* sprite, int32_t a, int32_t b) {
  scriptCalls.push_back({function, sprite ? sprite->GetId() : 0, a, b});
  return scriptResult;
}

void TestWorld::OnSpriteDelete(SPRITE* sprite) {
  deleted.push_back(sprite);
  while (held.Remove(sprite) == 0) {
  }
}

VID* TestWorld::ConvertRegionVid(VID* vid, const VECTOR3&) {
  auto it = conversions.find(vid);
  return it == conversions.end() ? vid : it->second;
}

namespace {
bool OnMap(const VECTOR2& size, const VECTOR3& p) { return p.x >= 0 && p.y >= 0 && p.x < size.x && p.y < size.y; }
std::pair<int, int> Cell(float x, float y) { return {int(x) / 8, int(y) / 8}; }
}  // namespace

void TestWorld::RaiseGridZ1(const VECTOR3& p) {
  if (!OnMap(mapSize, p)) return;
  int& cell = gridZ1[Cell(p.x, p.y)];
  cell = std::max(cell, int(p.z));
}

void TestWorld::ClearGridZ1(const VECTOR3& p) {
  if (!OnMap(mapSize, p)) return;
  auto it = gridZ1.find(Cell(p.x, p.y));
  if (it != gridZ1.end() && it->second == int(p.z)) gridZ1.erase(it);
}

int TestWorld::GridZ1(float x, float y) const {
  auto it = gridZ1.find(Cell(x, y));
  return it == gridZ1.end() ? 0 : it->second;
}

}  // namespace gwtest
