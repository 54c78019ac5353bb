/*
 * Builds an in-memory world that stands in for the global map and sprite index while a test runs,
 * and restores the previous ones afterwards. Tests set public fields such as the ground height,
 * walls and script answers; the overrides reply from them and log script calls and deletions for
 * later checks. Sprites refer back to the global map as they are destroyed, so teardown goes from
 * holders to index to types, and the map is handed back last.
 */
#include "tests/world/test_world.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/vectors.h"

namespace gwtest {

TestWorld::TestWorld(VECTOR2 size) : mapSize(size) {
  InitSinCosTables();
  oldMap_ = GlobalMap;
  oldIndex_ = GlobalSpriteCollector;
  GlobalMap = this;
  index_ = std::make_unique<SPRITE_COLLECTOR>(size);
  GlobalSpriteCollector = index_.get();
  SetSize(size);
}

// The holder and menu are emptied while their sprites still exist, and the types go only after the
// sprites.
TestWorld::~TestWorld() {
  held.Clear();
  menu.Clear();
  index_.reset();  // destroys the remaining sprites while the map still answers
  GlobalSpriteCollector = oldIndex_;
  DeleteAllVids();
  GlobalMap = oldMap_;
}

// Types, walls, second-layer heights and logged calls all survive a reset; only the sprites and
// the map size change.
void TestWorld::ResetIndex(VECTOR2 size) {
  held.Clear();
  menu.Clear();
  index_.reset();
  mapSize = size;
  index_ = std::make_unique<SPRITE_COLLECTOR>(size);
  GlobalSpriteCollector = index_.get();
  SetSize(size);
}

VID* TestWorld::AddVid(int number, const std::function<void(VID&)>& setUp) {
  return AddVid(number, new VID, setUp);
}

VID* TestWorld::AddVid(int number, VID* vid, const std::function<void(VID&)>& setUp) {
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
  // The table may have moved: the types point at their weapons again.
  for (int n = 0; n < MAX_VID; ++n)
    if (IsVidLoaded(n)) AssignWeapon(*GetVid(n));
  return GetWeaponCount() - 1;
}

// The call is logged before it is answered, so a handler already finds it in the list. A null
// sprite is logged as id 0.
int TestWorld::CallScriptEvent(int function, SPRITE* sprite, int32_t a, int32_t b) {
  scriptCalls.push_back({function, sprite ? sprite->GetId() : 0, a, b});
  return onScript ? onScript(scriptCalls.back()) : scriptResult;
}

int TestWorld::CallScriptEventInt(int function, SPRITE* sprite, int32_t a, int32_t b) {
  lineEvents.push_back({function, sprite ? sprite->GetId() : 0, a, b});
  return onScript ? onScript(lineEvents.back()) : scriptResult;
}

void TestWorld::OnSpriteDelete(SPRITE* sprite) {
  deleted.push_back(sprite);
  // Repeats for as long as a removal reports 0, so a sprite held twice is dropped twice.
  while (held.Remove(sprite) == 0) {
  }
}

VID* TestWorld::ConvertRegionVid(VID* vid, const VECTOR3&) {
  auto it = conversions.find(vid);
  return it == conversions.end() ? vid : it->second;
}

float TestWorld::GroundAt(float x0, float y0, float x1, float y1) const {
  float z = groundZ;
  // Edges count as overlap: a footprint from 10 to 14 still meets a wall ending at 10. A wall
  // lower than groundZ changes nothing.
  for (const Wall& w : walls)
    if (x0 <= w.x1 && x1 >= w.x0 && y0 <= w.y1 && y1 >= w.y0) z = std::max(z, w.height);
  return z;
}

float TestWorld::GetVidGroundZ(VID* v, const VECTOR2& p, DIRECTION) {
  VECTOR2 h = v ? v->HalfSize : VECTOR2();
  return GroundAt(p.x - h.x, p.y - h.y, p.x + h.x, p.y + h.y);
}

int TestWorld::MarkSpriteGridZ(VID* v, const VECTOR3& p, DIRECTION d) {
  if (!v || v->MoveMask == 0) return 0;
  return GetVidGroundZ(v, VECTOR2(p.x, p.y), d) > p.z ? 1 : 0;
}

// Returns the number of bytes that could not be read: asking for 8 with 5 left copies 5 and
// returns 3.
int ByteStream::Read(void* buffer, int length) {
  size_t n = std::min(size_t(std::max(length, 0)), bytes.size() - position);
  if (n) std::memcpy(buffer, bytes.data() + position, n);
  position += n;
  return length - int(n);
}

int ByteStream::Write(const void* buffer, int length) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  bytes.insert(bytes.end(), p, p + length);
  return 0;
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

// Erases only if the stored height matches. After raising to 10 and then 20, clearing 10 changes
// nothing, while clearing 20 leaves 0, not 10.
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
