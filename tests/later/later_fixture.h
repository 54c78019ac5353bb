// The later edition's renderer on the offscreen device: the frame fixture
// (320 x 240, the test world as the map) in the later edition, with surface
// types whose frames carry given samples and indices.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/edition.h"
#include "engine/render/mesh.h"
#include "tests/frame/frame_fixture.h"

namespace latertest {

// A frame of w x h in one colour whose mesh is `samples` samples on a row
// (height 4 each) and triangles (0, 1, 2), (1, 2, 3), ... over them.
inline SURFACE_FRAME_SOURCE MeshFrame(int w, int h, int samples, uint32_t argb = 0xFF808080u) {
  SURFACE_FRAME_SOURCE f = frametest::Block(w, h, argb);
  for (int i = 0; i < samples; ++i) f.samples.push_back(PackHeightSample(i % w, (i * 3) % h, 4.0f + float(i)));
  for (int i = 0; i + 2 < samples; ++i)
    for (int k = 0; k < 3; ++k) f.indices.push_back(uint16_t(i + k));
  return f;
}

// A flat mesh over the whole frame: two triangles of four corner samples at
// height 0, so that the meshed frame covers what the rectangle would.
inline SURFACE_FRAME_SOURCE FlatMeshFrame(int w, int h, uint32_t argb) {
  SURFACE_FRAME_SOURCE f = frametest::Block(w, h, argb);
  f.samples = {PackHeightSample(0, 0, 0), PackHeightSample(w, 0, 0), PackHeightSample(0, h, 0),
               PackHeightSample(w, h, 0)};
  f.indices = {0, 1, 2, 1, 3, 2};
  return f;
}

class LaterTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    SetEdition(Edition::Later);
    frametest::FrameTest::SetUp();
  }
  void TearDown() override {
    frametest::FrameTest::TearDown();
    SetEdition(Edition::First);
  }

  // Opens the renderer and sets the frame's view as GRAPH::Draw does.
  GRAPH& OpenLater(unsigned detail = 3) {
    GRAPH& g = OpenAt(detail);
    g.SetViewMatrix(0, 1.0f, 1.0f);
    DrawWindowMin = VECTOR2(0, 0);
    DrawWindowMax = VECTOR2(320, 240);
    return g;
  }

  static SURFACE_VID_SOURCE Source(int w, int h, int drawKind, int blendKind) {
    SURFACE_VID_SOURCE s;
    s.frameWidth = int16_t(w);
    s.frameHeight = int16_t(h);
    s.meshMode = drawKind;
    s.fxMode = blendKind;
    return s;
  }

  // The mesh's vertices as floats, three per vertex.
  static std::vector<float> Vertices(const MESH& mesh) {
    std::vector<float> out;
    IDirect3DVertexBuffer9* vb = mesh.GetVertexBuffer();
    if (!vb) return out;
    D3DVERTEXBUFFER_DESC desc{};
    vb->GetDesc(&desc);
    void* bits = nullptr;
    if (vb->Lock(0, 0, &bits, D3DLOCK_READONLY) != D3D_OK) return out;
    out.assign(static_cast<float*>(bits), static_cast<float*>(bits) + desc.Size / 4);
    vb->Unlock();
    return out;
  }
  static std::vector<uint16_t> Indices(const MESH& mesh) {
    std::vector<uint16_t> out;
    IDirect3DIndexBuffer9* ib = mesh.GetIndexBuffer();
    if (!ib) return out;
    D3DINDEXBUFFER_DESC desc{};
    ib->GetDesc(&desc);
    void* bits = nullptr;
    if (ib->Lock(0, 0, &bits, D3DLOCK_READONLY) != D3D_OK) return out;
    out.assign(static_cast<uint16_t*>(bits), static_cast<uint16_t*>(bits) + desc.Size / 2);
    ib->Unlock();
    return out;
  }

  DWORD State(D3DRENDERSTATETYPE s) {
    DWORD v = 0;
    GlobalGraph->GetDevice()->GetRenderState(s, &v);
    return v;
  }
  DWORD Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE t) {
    DWORD v = 0;
    GlobalGraph->GetDevice()->GetTextureStageState(stage, t, &v);
    return v;
  }
  uint64_t DrawCalls() { return plat::gfx::GetDeviceStats(GlobalGraph->GetDevice()).drawCalls; }
};

}  // namespace latertest
