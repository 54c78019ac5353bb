/*
 * Sets up a device and a map once for the process, loads bytes as a surface type and decodes its
 * frames. The setup has to run first, since the other two are given no device or map and rely on
 * the global state it leaves. The loader reads the start of the head itself, then hands the open
 * file to the type's own load.
 */
#include "fuzz/render/fuzz_surface_device.h"

#include <sys/stat.h>

#include "engine/foundation/resource.h"
#include "engine/map/map.h"
#include "engine/render/texture.h"
#include "engine/world/vid_surface.h"
#include "fuzz/foundation/fuzz_files.h"
#include "platform/gfx/d3d9.h"
#include "platform/gfx/gfx_backend.h"

namespace {

// Frames larger than this are not decoded: a fuzzed size would only spend
// the run's memory on one texture.
constexpr int kMaxFuzzPixels = 1 << 18;

}  // namespace

MAP& FuzzSurfaceSetUp() {
  static MAP* map = [] {
    FuzzFolder();
    mkdir("vid", 0755);
    plat::gfx::UseBackend(plat::gfx::Backend::Offscreen);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = p.BackBufferHeight = 16;
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    if (d3d) d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
    TEXTURE::InitCaps(device);
    auto* m = new MAP;
    GlobalMap = m;
    return m;
  }();
  return *map;
}

bool FuzzLoadSurfaceVid(const uint8_t* data, size_t size, VID_SURFACE& v) {
  FuzzWriteFile("input.vid", data, size);
  RESOURCE r;
  if (r.OpenRead("input.vid", FourCC("VID ")) != 0 || r.FindFirst(FourCC("HEAD")) != RES_FOUND) return false;
  uint16_t format = 0, speed = 0;
  int16_t frames = 0, width = 0, height = 0;
  if (!r.ReadUInt16(format) || !r.ReadUInt16(speed) || !r.ReadInt16(frames) || !r.ReadInt16(width) ||
      !r.ReadInt16(height) || frames < 0)
    return false;
  // The five values take 10 bytes, so the type's load goes on from byte 10 of the head.
  v.SetFileHead(uint16_t(format | 0x40), speed, frames, width, height);
  v.FileName = "input.vid";
  v.Load(r);
  return true;
}

void FuzzDecodeFrames(VID_SURFACE& v) {
  for (int f = 0; v.Frames && f < v.noCadr; ++f) {
    CADR_DATA& frame = v.Frames[f];
    v.GetFrameDataSize(f);
    v.GetZAt(f, 0, 0);
    frame.CalcZRange(&v);
    // 512 x 512 is 262144 pixels and still passes; 512 x 513 is skipped, though the calls above
    // have run for it.
    if (int64_t(frame.Width) * frame.Height > kMaxFuzzPixels) continue;
    frame.GetTexture(&v, 0);
    frame.Unload();
  }
}
