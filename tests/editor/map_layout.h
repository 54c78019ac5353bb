// Where the parts of a map file lie, read with the engine's own readers, for
// tests that damage a map's bytes on purpose: each chunk, each sprite's
// record and its data element by saved id.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/element_stream.h"
#include "engine/foundation/resource.h"
#include "engine/map/sprite_record.h"

namespace editortest {

inline void Put32(std::string& bytes, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(uint32_t(v) >> (8 * i));
}
inline int32_t Get32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(bytes[at + size_t(i)])) << (8 * i);
  return int32_t(v);
}

struct Layout {
  std::map<uint32_t, int64_t> chunk;      // the first element's data, by tag
  std::map<uint32_t, int64_t> chunkHead;  // the chunk's own head
  std::vector<int32_t> ids;               // in record order
  std::map<int32_t, int32_t> typeOf;
  std::map<int32_t, int64_t> recordAt;
  struct Element {
    int64_t at = 0;
    int size = 0;
  };
  std::map<int32_t, Element> data;
  int recordCount = 0;
};

// The layout of a map of the data tree (`user`: a file named by path,
// wherever it lies).
inline Layout ReadLayout(const std::string& name, bool user = false) {
  constexpr uint32_t kSpr = FourCC("SPR "), kSprd = FourCC("SPRD");
  Layout l;
  RESOURCE res;
  EXPECT_EQ(user ? res.OpenUserFile(name.c_str(), FourCC("MAP ")) : res.OpenRead(name.c_str(), FourCC("MAP ")), 0)
      << name;
  for (int r = res.FindFirst(RES_ANY); r == RES_FOUND; r = res.FindNext(RES_ANY)) {
    l.chunk.emplace(res.GetChunkType(), res.Tell());
    l.chunkHead.emplace(res.GetChunkType(), res.GetChunkPosition());
  }
  int version = 0;
  if (res.FindFirst(FourCC("HEAD")) == RES_FOUND) {
    ELEMENT_STREAM head(res);
    float f = 0.0f;
    uint32_t clock = 0;
    for (int i = 0; i < 4; ++i) head.ReadFloat(f);
    head.ReadUInt32(clock);
    head.ReadInt32(version);
  }
  EXPECT_EQ(res.FindFirst(kSpr), RES_FOUND);
  ELEMENT_STREAM records(res);
  for (;;) {
    const int64_t at = res.Tell();
    SPRITE_RECORD record;
    if (ReadSpriteRecord(records, version, record) != RECORD_READ::RECORD) break;
    l.ids.push_back(record.savedId);
    l.typeOf[record.savedId] = record.number;
    l.recordAt[record.savedId] = at;
  }
  l.recordCount = int(l.ids.size());
  for (int r = res.FindFirst(kSprd); r == RES_FOUND; r = res.NextElement(kSprd)) {
    const int64_t at = res.Tell();
    const int size = res.GetElementSize();
    int32_t id = 0;
    res.ReadInt32(id);
    if (id != -1) l.data[id] = Layout::Element{at, size};
  }
  return l;
}

// The bytes of a map made so that its load mends them: of the first two
// train cars coupled to each other, the car behind no longer names the car
// ahead (a car's data ends with the ids of the car ahead and of the car
// behind). The load couples them again and tells so. Empty when the map
// holds no coupled cars.
inline std::string WithACarUncoupled(std::string bytes, const Layout& l) {
  for (int32_t id : l.ids) {
    const auto ahead = l.data.find(id);
    if (ahead == l.data.end() || ahead->second.size < 12) continue;
    const int32_t behind = Get32(bytes, size_t(ahead->second.at + ahead->second.size - 4));
    const auto car = l.data.find(behind);
    if (behind == id || car == l.data.end() || car->second.size < 12) continue;
    const size_t link = size_t(car->second.at + car->second.size - 8);
    if (Get32(bytes, link) != id) continue;
    Put32(bytes, link, 0);
    return bytes;
  }
  return {};
}

}  // namespace editortest
