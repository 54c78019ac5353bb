// Reference counts and lifetimes of the device's resources: each resource
// the program holds keeps the device alive; the swap chain's surfaces and the
// device's target bindings do not show in the counts the program sees;
// releasing the device before its resources leaves nothing behind.
#include <functional>
#include <string>
#include <vector>

#include "tests/gfx/gfx_fixture.h"

namespace gfxtest {
namespace {

class Lifetime : public DeviceTest {
 protected:
  // The device's count, without changing it.
  ULONG DeviceCount() {
    device_->AddRef();
    return device_->Release();
  }
};

TEST_F(Lifetime, CountsFollowDirect3DsRules) {
  backBuffer_->Release();  // the fixture's reference
  backBuffer_ = nullptr;
  IDirect3DSurface9 *back = nullptr, *target = nullptr, *depth = nullptr, *level = nullptr, *rt = nullptr;
  IDirect3DTexture9* tex = nullptr;
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  IDirect3DDevice9* fromSurface = nullptr;
  struct Step {
    std::string what;
    std::function<ULONG()> call;
    ULONG answer;       // what the call returns (a count, or 0 for D3D_OK)
    ULONG deviceCount;  // the device's count afterwards
  };
  const std::vector<Step> steps = {
      {"the device alone", [] { return 0u; }, 0, 1},
      // The back buffer: the program's references only, one device reference however many.
      {"GetBackBuffer", [&] { return ULONG(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)); }, 0, 2},
      {"back buffer AddRef", [&] { return back->AddRef(); }, 2, 2},
      {"back buffer Release", [&] { return back->Release(); }, 1, 2},
      {"GetRenderTarget is the back buffer", [&] { return ULONG(device_->GetRenderTarget(0, &target)); }, 0, 2},
      {"target Release", [&] { return target->Release(); }, 1, 2},
      {"last back buffer Release", [&] { return back->Release(); }, 0, 1},
      {"GetDepthStencilSurface", [&] { return ULONG(device_->GetDepthStencilSurface(&depth)); }, 0, 2},
      {"depth Release", [&] { return depth->Release(); }, 0, 1},
      // A texture and its level share one count.
      {"CreateTexture",
       [&] { return ULONG(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr)); }, 0, 2},
      {"GetSurfaceLevel", [&] { return ULONG(tex->GetSurfaceLevel(0, &level)); }, 0, 2},
      {"level AddRef counts the texture", [&] { return level->AddRef(); }, 3, 2},
      {"level Release", [&] { return level->Release(); }, 2, 2},
      {"GetDevice of the level", [&] { return ULONG(level->GetDevice(&fromSurface)); }, 0, 3},
      {"that device Release", [&] { return fromSurface->Release(); }, 2, 2},
      // A texture stage's binding shows in the count.
      {"SetTexture", [&] { return ULONG(device_->SetTexture(2, tex)); }, 0, 2},
      {"level Release with the texture bound", [&] { return level->Release(); }, 2, 2},
      {"texture Release: only the binding left", [&] { return tex->Release(); }, 1, 1},
      {"SetTexture to nothing frees it", [&] { return ULONG(device_->SetTexture(2, nullptr)); }, 0, 1},
      // Buffers, and the bindings of the stream source and the indices.
      {"CreateVertexBuffer",
       [&] { return ULONG(device_->CreateVertexBuffer(64, 0, kPlainFvf, D3DPOOL_MANAGED, &vb, nullptr)); }, 0, 2},
      {"CreateIndexBuffer",
       [&] { return ULONG(device_->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr)); }, 0, 3},
      {"SetStreamSource", [&] { return ULONG(device_->SetStreamSource(0, vb, 0, 20)); }, 0, 3},
      {"SetIndices", [&] { return ULONG(device_->SetIndices(ib)); }, 0, 3},
      {"vertex buffer AddRef", [&] { return vb->AddRef(); }, 3, 3},
      {"vertex buffer Release", [&] { return vb->Release(); }, 2, 3},
      {"vertex buffer Release, still bound", [&] { return vb->Release(); }, 1, 2},
      {"index buffer Release, still bound", [&] { return ib->Release(); }, 1, 1},
      {"SetStreamSource to nothing", [&] { return ULONG(device_->SetStreamSource(0, nullptr, 0, 0)); }, 0, 1},
      {"SetIndices to nothing", [&] { return ULONG(device_->SetIndices(nullptr)); }, 0, 1},
      // A render target's binding does not show; the device holds it while it is set.
      {"CreateRenderTarget",
       [&] {
         return ULONG(device_->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &rt, nullptr));
       },
       0, 2},
      {"SetRenderTarget", [&] { return ULONG(device_->SetRenderTarget(0, rt)); }, 0, 2},
      {"render target AddRef", [&] { return rt->AddRef(); }, 2, 2},
      {"render target Release", [&] { return rt->Release(); }, 1, 2},
      {"render target Release while set", [&] { return rt->Release(); }, 0, 1},
      {"Clear draws into it still", [&] { return ULONG(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1, 0)); },
       0, 1},
      {"GetRenderTarget gives it back", [&] { return ULONG(device_->GetRenderTarget(0, &target)); }, 0, 2},
      {"its colour", [&] { return ULONG(Pixel(target, 7, 7) == 0xFF00FF00u ? 0 : 1); }, 0, 2},
      {"and Release", [&] { return target->Release(); }, 0, 1},
      {"GetBackBuffer for setting it", [&] { return ULONG(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)); },
       0, 2},
      {"SetRenderTarget to the back buffer frees the other", [&] { return ULONG(device_->SetRenderTarget(0, back)); }, 0,
       2},
      {"back buffer Release", [&] { return back->Release(); }, 0, 1},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(step.call(), step.answer) << step.what;
    EXPECT_EQ(DeviceCount(), step.deviceCount) << step.what;
  }
}

// The device released first lives on while any resource does; releasing the
// last one ends both, and with the device the Direct3D object's reference.
TEST_F(Lifetime, DeviceReleasedBeforeItsResourcesGoesWithTheLastOne) {
  backBuffer_->Release();
  backBuffer_ = nullptr;
  IDirect3DTexture9 *tex = nullptr, *bound = nullptr;
  IDirect3DSurface9 *level = nullptr, *plain = nullptr, *back = nullptr;
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &bound, nullptr),
            D3D_OK);
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr), D3D_OK);
  ASSERT_EQ(device_->CreateVertexBuffer(64, 0, kPlainFvf, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  tex->GetSurfaceLevel(0, &level);
  tex->Release();  // the level keeps the texture
  // A render-target texture bound to a stage and set as the target.
  IDirect3DSurface9* boundLevel = nullptr;
  bound->GetSurfaceLevel(0, &boundLevel);
  device_->SetTexture(5, bound);
  device_->SetRenderTarget(0, boundLevel);
  device_->SetStreamSource(0, vb, 0, 20);
  boundLevel->Release();

  EXPECT_EQ(device_->Release(), 5u) << "level, bound texture, plain surface, buffer and back buffer hold it";
  IDirect3DDevice9* device = device_;
  device_ = nullptr;  // the fixture no longer releases it
  // The resources still work on the released device.
  D3DLOCKED_RECT lr;
  ASSERT_EQ(level->LockRect(&lr, nullptr, 0), D3D_OK);
  level->UnlockRect();
  EXPECT_EQ(plain->Release(), 0u);
  EXPECT_EQ(back->Release(), 0u);
  EXPECT_EQ(vb->Release(), 1u) << "the stream source still holds it";
  EXPECT_EQ(bound->Release(), 1u) << "the stage still holds it";
  IDirect3DDevice9* owner = nullptr;
  ASSERT_EQ(level->GetDevice(&owner), D3D_OK);
  EXPECT_EQ(owner, device);
  EXPECT_EQ(owner->Release(), 1u) << "only the level's texture holds the device now";
  EXPECT_EQ(level->Release(), 0u);
  // The device went with the level, and the bindings with the device; the
  // fixture's release of the Direct3D object then answers 0.
}

}  // namespace
}  // namespace gfxtest
