// What the world fuzzers share: a read-only stream over the input bytes and
// a plain sprite type entered into a map.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/foundation/stream.h"
#include "engine/foundation/vectors.h"
#include "engine/map/map.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"

class InputStream : public STREAM {
 public:
  InputStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int Read(void* buffer, int length) override {
    size_t n = std::min(size_t(std::max(length, 0)), size_ - position_);
    if (n) std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return length - int(n);
  }
  int Write(const void*, int length) override { return length; }
  int64_t Remaining() override { return int64_t(size_ - position_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// A little-endian 32-bit value of the input.
inline int32_t ReadFuzzInt(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return int32_t(v);
}

// A sprite type of the number and class with one standing frame, entered
// into the map's table.
inline VID* AddFuzzVid(MAP& map, int number, int spriteClass) {
  auto* v = new VID;
  v->Number = number;
  v->Format = 1;
  v->Flags = 0;
  v->Property = 0;
  v->Layer = 0;
  v->SpriteClass = spriteClass;
  v->NoFrame[ANI_STAND] = 1;
  v->AnimFrameCount[ANI_STAND] = 1;
  v->ResetMapData();
  map.SetVid(number, v);
  return v;
}

// The map of a whole fuzzing run: the sine tables, the sprite types the
// target enters, the global map and a sprite index 2048 units square.
inline MAP* MakeFuzzMap(void (*addTypes)(MAP&)) {
  InitSinCosTables();
  auto* m = new MAP;
  addTypes(*m);
  GlobalMap = m;
  GlobalSpriteCollector = new SPRITE_COLLECTOR(VECTOR2(2048.0f, 2048.0f));
  return m;
}
