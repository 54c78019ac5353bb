// Surface sprite types for tests: ".vid" files made with the surface writer
// in the test's own folder, loaded as the map's list loader does (the five
// HEAD values, then the type's own load), on the offscreen device; a map of
// the test's own holds the fast-load views; the clock is manual.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/resource.h"
#include "engine/map/map.h"
#include "engine/render/texture.h"
#include "engine/world/cadr_data.h"
#include "engine/world/vid_surface.h"
#include "platform/gfx/test_controls.h"
#include "tests/render/render_fixture.h"
#include "tools/vid_build/cadr_writer.h"

namespace surfacetest {

// A picture of w x h: transparent corners, a diagonal band, colours that
// differ per quadrant.
inline SURFACE_FRAME_SOURCE Picture(int w, int h) {
  SURFACE_FRAME_SOURCE f;
  f.width = w;
  f.height = h;
  f.argb.resize(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = y < h / 2 ? (x < w / 2 ? 0xFFF82000u : 0xFFF8F800u) : (x < w / 2 ? 0xFF0040F8u : 0xFFF8F8F8u);
      if (x == y || x + 1 == y) c = 0xFF000000u | 0x0000F800u;
      const int cx = 2 * x - (w - 1), cy = 2 * y - (h - 1);
      if (std::abs(cx) + std::abs(cy) > w + h - 6) c = 0;  // the corners stay empty
      f.argb[size_t(y) * w + x] = c;
    }
  return f;
}

// A palette whose first entries are the colours of Picture.
inline std::vector<uint32_t> PicturePalette() {
  std::vector<uint32_t> p(256, 0xFF000000u);
  p[1] = 0xFFF82000u;
  p[2] = 0xFFF8F800u;
  p[3] = 0xFF0040F8u;
  p[4] = 0xFFF8F8F8u;
  p[5] = 0xFF00F800u;
  return p;
}

// A ".vid" loaded as the list loader does: the five HEAD values, then the
// type's own load. Null (a test failure) when the file cannot be opened.
inline std::unique_ptr<VID_SURFACE> LoadSurfaceVid(const std::string& name, int number, uint32_t property) {
  RESOURCE r;
  if (r.OpenRead(STRING(name.c_str()), FourCC("VID ")) != 0 || r.FindFirst(FourCC("HEAD")) != RES_FOUND) {
    ADD_FAILURE() << "cannot open " << name;
    return nullptr;
  }
  uint16_t format = 0, speed = 0;
  int16_t frames = 0, w = 0, h = 0;
  EXPECT_TRUE(r.ReadUInt16(format) && r.ReadUInt16(speed) && r.ReadInt16(frames) && r.ReadInt16(w) &&
              r.ReadInt16(h));
  auto v = std::make_unique<VID_SURFACE>();
  v->Number = number;
  v->Name = name.c_str();
  v->FileName = name.c_str();
  v->Property = property;
  v->SetFileHead(format, speed, frames, w, h);
  v->Load(r);
  return v;
}

class SurfaceTest : public rendertest::TextureTest {
 protected:
  void SetUp() override {
    rendertest::TextureTest::SetUp();
    if (HasFatalFailure()) return;
    oldMap_ = GlobalMap;
    GlobalMap = &map_;
    map_.SetFrameTime(1000);
    baseFrameBytes_ = FrameTextureBytes;
  }
  void TearDown() override {
    while (FrameRingHead) FrameRingHead->RingPrev->Unload();
    types_.clear();
    map_.GetFastLoadPair().Release();
    GlobalMap = oldMap_;
    EXPECT_EQ(FrameTextureBytes, baseFrameBytes_);
    rendertest::TextureTest::TearDown();
  }

  // Writes a ".vid" into the test's folder.
  void Write(const std::string& name, const SURFACE_VID_SOURCE& vid) {
    std::string error;
    ASSERT_TRUE(WriteSurfaceVid(STRING(name.c_str()), vid, error)) << error;
  }

  // Loads a ".vid" as the list loader does; the test keeps the type.
  VID_SURFACE* Load(const std::string& name, int number = 1, uint32_t property = 0) {
    std::unique_ptr<VID_SURFACE> v = LoadSurfaceVid(name, number, property);
    if (!v) return nullptr;
    types_.push_back(std::move(v));
    return static_cast<VID_SURFACE*>(types_.back().get());
  }

  // The frame's texture as ARGB pixels over its Width x Height.
  std::vector<uint32_t> TexturePixels(const CADR_DATA& frame) {
    std::vector<uint32_t> all, out;
    int w = 0, h = 0;
    if (!frame.Texture || !frame.Texture->GetSurface()) return out;
    EXPECT_TRUE(plat::gfx::ReadSurfacePixels(frame.Texture->GetSurface(), all, w, h));
    for (int y = 0; y < frame.Height && y < h; ++y)
      for (int x = 0; x < frame.Width && x < w; ++x) out.push_back(all[size_t(y) * w + x]);
    return out;
  }

  int64_t FrameBytes() const { return FrameTextureBytes - baseFrameBytes_; }

  MAP map_;
  MAP* oldMap_ = nullptr;
  int64_t baseFrameBytes_ = 0;
  std::vector<std::unique_ptr<VID>> types_;
};

}  // namespace surfacetest
