// A map frame on the offscreen device: a renderer opened at 320 x 240 with
// its viewport over the whole screen, the test world as the global map and
// index, and a layer drawer that records which layers the frame asks for and
// draws them by walking the index's layer lists. Surface types are written
// as ".vid" files in the test's folder and loaded as the list loader does.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/game_clock.h"
#include "engine/foundation/resource.h"
#include "engine/render/frame_layers.h"
#include "engine/render/graph.h"
#include "engine/world/cadr_data.h"
#include "engine/world/vid_light.h"
#include "engine/world/vid_surface.h"
#include "tests/render/graph_fixture.h"
#include "tests/vid_surface/surface_fixture.h"
#include "tests/world/test_world.h"
#include "tools/graph_check/layer_walk.h"
#include "tools/vid_build/cadr_writer.h"

namespace frametest {

using WalkLayers = LAYER_WALK;

// A frame of one colour with a transparent border of one pixel.
inline SURFACE_FRAME_SOURCE Block(int w, int h, uint32_t argb) {
  SURFACE_FRAME_SOURCE f;
  f.width = w;
  f.height = h;
  f.argb.assign(size_t(w) * h, argb);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) f.argb[size_t(y) * w + x] = 0;
  return f;
}

class FrameTest : public rendertest::GraphTest {
 protected:
  void SetUp() override {
    rendertest::GraphTest::SetUp();
    if (HasFatalFailure()) return;
    params_.allowedWidths[0] = 320;
    params_.allowedHeights[0] = 240;
    params_.screenWidth = 320;
    params_.screenHeight = 240;
    world_ = std::make_unique<gwtest::TestWorld>(VECTOR2(1024.0f, 1024.0f));
    world_->SetFrameTime(1000);
    layers_.index = &world_->Index();
  }
  void TearDown() override {
    world_.reset();
    while (FrameRingHead) FrameRingHead->RingPrev->Unload();
    GlobalGraph = nullptr;
    DrawWindowMin = VECTOR2(0, 1024);
    DrawWindowMax = VECTOR2(0, 1024);
    rendertest::GraphTest::TearDown();
  }

  // Opens the renderer at a detail level with its viewport over the screen.
  GRAPH& OpenAt(unsigned detail) {
    GRAPH& g = Open();
    GlobalGraph = &g;
    g.SetGraphDetail(detail);
    g.SetViewPort(VECTOR2(0, 0), g.GetScreenSize());
    g.SetFrameLayers(&layers_);
    return g;
  }

  // A surface type of the number from the frames, with its layer chosen;
  // the map owns it.
  VID_SURFACE* AddSurface(int number, const SURFACE_VID_SOURCE& source, uint32_t property = 0,
                          int spriteClass = B_SPRITE) {
    const std::string name = dir_.path() + "/type" + std::to_string(number) + ".vid";
    std::string error;
    EXPECT_TRUE(WriteSurfaceVid(STRING(name.c_str()), source, error)) << error;
    std::unique_ptr<VID_SURFACE> loaded = surfacetest::LoadSurfaceVid(name, number, property);
    if (!loaded) return nullptr;
    VID_SURFACE* v = loaded.release();
    v->Name = "surface";
    v->SpriteClass = spriteClass;
    v->Flags = 0;
    v->NoFrame[ANI_STAND] = v->noCadr;
    v->AnimFrameCount[ANI_STAND] = v->noCadr;
    v->SizeXYZ = VECTOR3(v->FrameWidth, v->FrameHeight, v->FrameHeight);
    v->ChooseLayer();
    v->ResetMapData();
    world_->AssignWeapon(*v);
    world_->SetVid(number, v);
    return v;
  }

  // A light type of the number with one colour per frame.
  VID_LIGHT* AddLight(int number, std::vector<uint32_t> colours, float size, int frames, uint32_t property = 0) {
    auto* v = new VID_LIGHT;
    v->Number = number;
    v->Format = 0x80;
    v->Flags = 0;
    v->Property = property;
    v->noCadr = int16_t(frames);
    v->NoFrame[ANI_STAND] = frames;
    v->AnimFrameCount[ANI_STAND] = frames;
    v->SizeXYZ = VECTOR3(size, size, size);
    if (!colours.empty()) {
      auto* table = static_cast<uint32_t*>(std::malloc(colours.size() * 4));
      std::copy(colours.begin(), colours.end(), table);
      v->LightColors = table;
      v->LightColorBytes = int32_t(colours.size() * 4);
      LightTableBytes += v->LightColorBytes;
    }
    v->ChooseLayer();
    v->ResetMapData();
    world_->SetVid(number, v);
    return v;
  }

  SPRITE* Place(VID* vid, VECTOR3 at, DIRECTION dir = DIRECTION(0)) {
    return world_->CreateSprite(vid, at, dir, nullptr);
  }

  // Steps the sprite's animation on until it shows the frame (within its window).
  static void ShowFrame(SPRITE* s, int frame) {
    for (int i = 0; i < 64 && s->GetFrame() != frame; ++i) {
      GameClock += 100000;
      s->AdvanceFrame();
    }
    ASSERT_EQ(s->GetFrame(), frame);
  }

  std::vector<uint32_t> Pixels(IDirect3DSurface9* surface, int* width = nullptr) {
    return gfxtest::ReadPixels(surface, width);
  }

  WalkLayers layers_;
  std::unique_ptr<gwtest::TestWorld> world_;
};

}  // namespace frametest
