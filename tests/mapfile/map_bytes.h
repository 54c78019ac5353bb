// Hand-made map files, chunk by chunk, in the layout of a given version, so
// that the tests read byte layouts the writer no longer makes (integer
// positions, short records, the oldest layout) and files that lack a chunk.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/resource.h"
#include "engine/foundation/vectors.h"
#include "engine/render/color.h"

namespace maptest {

class Bytes {
 public:
  void I8(int v) { b.push_back(uint8_t(v)); }
  void I16(int v) {
    for (int i = 0; i < 2; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  }
  void I32(int64_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  }
  void F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    I32(u);
  }
  std::vector<uint8_t> b;
};

// A map of the current layouts: "GRPH", "HEAD", an optional "GRID", "SPR ",
// "SPRD", "PLAY" (no units) and "GROU" (no groups). `skip` leaves one out.
class MapBytes {
 public:
  explicit MapBytes(int version) : version_(version) {}

  void Head(int width, int height, int ox, int oy, uint32_t clock) {
    head_ = Bytes();
    if (version_ <= 9) {
      for (int v : {width, height, ox, oy}) head_.I32(v);
    } else {
      for (int v : {width, height, ox, oy}) head_.F32(float(v));
    }
    head_.I32(clock);
    head_.I32(version_);
  }
  void Grid(const std::vector<int16_t>& cells) {
    grid_ = Bytes();
    hasGrid_ = true;
    for (int16_t c : cells) grid_.I16(c);
  }
  void Sprite(int32_t id, int32_t type, VECTOR3 at, int dir, int side, GAMMA shift, VECTOR3 scale) {
    sprites_.I32(id);
    sprites_.I32(type);
    for (float v : {at.x, at.y, at.z}) {
      if (version_ <= 9)
        sprites_.I32(int32_t(v));
      else
        sprites_.F32(v);
    }
    sprites_.I32(dir);
    sprites_.I32(side);
    if (version_ < 16) return;
    sprites_.I32(shift.GetSubWord());
    sprites_.I32(shift.GetAddWord());
    for (float v : {scale.x, scale.y, scale.z}) sprites_.F32(v);
  }
  void EndSprites() { sprites_.I32(-1); }
  // The records so far, as the file holds them.
  const std::vector<uint8_t>& SpriteBytes() const { return sprites_.b; }
  void SpriteData(int32_t id, const std::vector<uint8_t>& data) {
    Bytes e;
    e.I32(id);
    e.b.insert(e.b.end(), data.begin(), data.end());
    data_.push_back(e);
  }

  void Write(const std::string& name) {
    RESOURCE res;
    ASSERT_EQ(res.Create(name.c_str(), FourCC("MAP ")), 0);
    Bytes graph;
    for (int i = 0; i < 5; ++i) graph.I32(0);
    Chunk(res, "GRPH", graph);
    Chunk(res, "HEAD", head_);
    if (hasGrid_) Chunk(res, "GRID", grid_);
    Chunk(res, "SPR ", sprites_);
    Bytes end;
    end.I32(-1);
    for (const Bytes& d : data_) Chunk(res, "SPRD", d);
    Chunk(res, "SPRD", end);
    Bytes players;
    for (int i = 0; i < 8; ++i) players.I32(0);
    Chunk(res, "PLAY", players);
    Chunk(res, "GROU", end);
    ASSERT_EQ(res.Close(), 0);
  }

  uint32_t skip = 0;

 private:
  void Chunk(RESOURCE& res, const char* tag, const Bytes& bytes) {
    if (FourCC(tag) == skip) return;
    ASSERT_EQ(res.BeginElement(FourCC(tag)), 0);
    if (!bytes.b.empty()) res.Write(bytes.b.data(), int(bytes.b.size()));
    ASSERT_EQ(res.EndElement(), 0);
  }

  int version_;
  Bytes head_, grid_, sprites_;
  std::vector<Bytes> data_;
  bool hasGrid_ = false;
};

// A map of the oldest layout: no "GRPH"; a "HEAD" with integer size, int16
// origin, clock, version and the renderer's old state; 14-byte records.
class OldestMapBytes {
 public:
  void Head(int width, int height, int ox, int oy, uint32_t clock, int version) {
    head_.I32(width);
    head_.I32(height);
    head_.I16(ox);
    head_.I16(oy);
    head_.I32(clock);
    head_.I32(version);
    head_.I32(0);     // environment flags
    head_.I32(0);     // packed colour shift
    head_.I8(200);    // wind direction
    head_.I16(25);    // wind speed in thousandths
  }
  void Sprite(int32_t id, int type, int x, int y, int z, int dir) {
    sprites_.I32(id);
    sprites_.I16(type);
    sprites_.I16(x);
    sprites_.I16(y);
    sprites_.I16(z);
    sprites_.I8(dir);
    sprites_.I8(0);
  }
  void End() { sprites_.I32(-1); }
  void Write(const std::string& name) {
    RESOURCE res;
    ASSERT_EQ(res.Create(name.c_str(), FourCC("MAP ")), 0);
    Bytes end;
    end.I32(-1);
    for (auto [tag, bytes] : {std::pair{"HEAD", &head_}, std::pair{"SPR ", &sprites_}, std::pair{"SPRD", &end}}) {
      ASSERT_EQ(res.BeginElement(FourCC(tag)), 0);
      res.Write(bytes->b.data(), int(bytes->b.size()));
      ASSERT_EQ(res.EndElement(), 0);
    }
    ASSERT_EQ(res.Close(), 0);
  }

 private:
  Bytes head_, sprites_;
};

}  // namespace maptest
