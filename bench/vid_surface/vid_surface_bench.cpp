// Surface sprite types on the offscreen device (llvmpipe).
//
// FrameDecode: 1,000 frames of 64 x 64 pixels (a picture with transparent
// corners, stored as A8R8G8B8 pixel streams) decoded into their textures on
// first use, against UploadRaw: the same 1,000 textures made and filled with
// the same pixels, already decoded, row by row. The decode should stay
// within 3 times the raw upload.
//
// FastLoad: 500 types of 4 frames each loaded through the fast-load pair
// (open the ".vid", read its HEAD, compare the stamp, take the frame entries),
// against ReadRaw: the same 500 files opened through the file layer and the
// same HEAD bytes read, and the same entry bytes copied from the entry file. The fast load should
// stay within 2 times the raw reading.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/gfx/offscreen_bench.h"
#include "bench/support/run_folder.h"
#include "engine/foundation/file_utils.h"
#include "engine/foundation/resource.h"
#include "engine/map/map.h"
#include "engine/render/texture.h"
#include "engine/world/cadr_data.h"
#include "engine/world/fast_load.h"
#include "engine/world/vid_surface.h"
#include "tools/vid_build/cadr_writer.h"

namespace {

constexpr int kFrames = 1000, kSide = 64;
constexpr int kTypes = 500, kTypeFrames = 4;

SURFACE_FRAME_SOURCE Picture(int seed) {
  SURFACE_FRAME_SOURCE f;
  f.width = f.height = kSide;
  f.argb.resize(kSide * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int cx = 2 * x - kSide + 1, cy = 2 * y - kSide + 1;
      const bool inside = cx * cx + cy * cy < kSide * kSide;
      f.argb[size_t(y) * kSide + x] = inside ? 0xFF000000u | uint32_t(x * 4 + seed) << 16 | uint32_t(y * 4) << 8 : 0;
    }
  return f;
}

// A working folder of its own for the benchmark's files.
struct Folder {
  Folder() {
    path = benchsupport::MakeRunFolder("gw_vid_surface_bench");
    // Without its own folder the benchmark would write where it was started.
    if (chdir(path.c_str()) != 0) std::abort();
    mkdir("vid", 0755);
  }
  ~Folder() {
    std::string command = "rm -rf '" + path + "'";
    if (!path.empty()) std::system(command.c_str());
  }
  std::string path;
};

struct Scene {
  Scene() {
    device = benchgfx::CreateOffscreenDevice(d3d, 64, 64);
    if (device) TEXTURE::InitCaps(device);
    GlobalMap = &map;
  }
  ~Scene() {
    GlobalMap = nullptr;
    TEXTURE::ForgetDevice();
    if (device) device->Release();
    if (d3d) d3d->Release();
  }
  VID_SURFACE* Load(const char* file) {
    RESOURCE r;
    if (r.OpenRead(file, FourCC("VID ")) != 0 || r.FindFirst(FourCC("HEAD")) != RES_FOUND) return nullptr;
    uint16_t format = 0, speed = 0;
    int16_t frames = 0, w = 0, h = 0;
    r.ReadUInt16(format);
    r.ReadUInt16(speed);
    r.ReadInt16(frames);
    r.ReadInt16(w);
    r.ReadInt16(h);
    auto* v = new VID_SURFACE;
    v->FileName = file;
    v->SetFileHead(format, speed, frames, w, h);
    v->Load(r);
    return v;
  }
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  MAP map;
  Folder folder;
};

void BM_FrameDecode(benchmark::State& state) {
  Scene scene;
  SURFACE_VID_SOURCE vid;
  for (int f = 0; f < kFrames; ++f) vid.frames.push_back(Picture(f % 32));
  std::string error;
  if (!scene.device || !WriteSurfaceVid("frames.vid", vid, error)) {
    state.SkipWithError("no device or no file");
    return;
  }
  std::unique_ptr<VID_SURFACE> v(scene.Load("frames.vid"));
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) v->Frames[f].GetTexture(v.get(), 0);
    for (int f = 0; f < kFrames; ++f) v->Frames[f].Unload();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_FrameDecode)->Unit(benchmark::kMillisecond);

void BM_UploadRaw(benchmark::State& state) {
  Scene scene;
  if (!scene.device) {
    state.SkipWithError("no device");
    return;
  }
  std::vector<std::vector<uint32_t>> pixels;
  for (int f = 0; f < kFrames; ++f) pixels.push_back(Picture(f % 32).argb);
  std::vector<std::unique_ptr<TEXTURE>> textures(kFrames);
  const RECT rect{0, 0, kSide, kSide};
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      textures[size_t(f)] = std::make_unique<TEXTURE>(kSide, kSide, D3DFMT_A8R8G8B8, TEXTURE::KIND_VIDEO);
      int pitch = 0;
      auto* bits = static_cast<uint8_t*>(textures[size_t(f)]->Lock(pitch, &rect));
      for (int y = 0; bits && y < kSide; ++y)
        std::memcpy(bits + size_t(y) * size_t(pitch), &pixels[size_t(f)][size_t(y) * kSide], kSide * 4);
      textures[size_t(f)]->Unlock();
      textures[size_t(f)]->Select(0);
    }
    for (auto& t : textures) t.reset();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_UploadRaw)->Unit(benchmark::kMillisecond);

// The 500 ".vid" files with the pair written over them.
bool WriteTypes(Scene& scene, std::vector<std::string>& names) {
  std::vector<std::unique_ptr<VID_SURFACE>> loaded;
  std::vector<VID*> all;
  for (int t = 0; t < kTypes; ++t) {
    SURFACE_VID_SOURCE vid;
    for (int f = 0; f < kTypeFrames; ++f) {
      SURFACE_FRAME_SOURCE frame;
      frame.width = frame.height = 8;
      frame.stored = {0, 0};
      vid.frames.push_back(frame);
    }
    names.push_back("t" + std::to_string(t) + ".vid");
    std::string error;
    if (!WriteSurfaceVid(names.back().c_str(), vid, error)) return false;
    loaded.emplace_back(scene.Load(names.back().c_str()));
    loaded.back()->Number = t;
    all.push_back(loaded.back().get());
  }
  return WriteFastLoadPair(all) && scene.map.GetFastLoadPair().Map();
}

void BM_FastLoad(benchmark::State& state) {
  Scene scene;
  std::vector<std::string> names;
  if (!WriteTypes(scene, names)) {
    state.SkipWithError("pair not written");
    return;
  }
  for (auto _ : state) {
    for (const std::string& n : names) {
      std::unique_ptr<VID_SURFACE> v(scene.Load(n.c_str()));
      if (!(v->LoadFlags & FastLoad)) state.SkipWithError("not fast-loaded");
      benchmark::DoNotOptimize(v->Frames);
    }
  }
  state.SetItemsProcessed(state.iterations() * kTypes);
}
BENCHMARK(BM_FastLoad)->Unit(benchmark::kMillisecond);

void BM_ReadRaw(benchmark::State& state) {
  Scene scene;
  std::vector<std::string> names;
  if (!WriteTypes(scene, names)) {
    state.SkipWithError("pair not written");
    return;
  }
  const FAST_LOAD_VIEW* entry = scene.map.GetFastLoadHead();
  const size_t entryBytes = kTypeFrames * FAST_LOAD_FRAME_ENTRY_BYTES + FAST_LOAD_GRID_BOUNDS_BYTES;
  // Where each file keeps its HEAD element's data, found once.
  long headAt = 0;
  {
    RESOURCE r;
    r.OpenRead(names[0].c_str(), FourCC("VID "));
    r.FindFirst(FourCC("HEAD"));
    headAt = r.Tell();
  }
  for (auto _ : state) {
    for (const std::string& n : names) {
      FILE* f = FOpen(n.c_str(), "rb");  // every engine file opens through the file layer
      uint8_t head[SURFACE_HEAD_FULL];
      std::fseek(f, headAt, SEEK_SET);
      size_t got = std::fread(head, 1, sizeof head, f);
      std::fclose(f);
      int32_t offset = 0;
      std::memcpy(&offset, head + SURFACE_HEAD_FAST_OFFSET, 4);
      auto records = std::make_unique<uint8_t[]>(entryBytes);
      if (got == sizeof head && std::memcmp(head + SURFACE_HEAD_FAST_STAMP, entry->data, 8) == 0)
        std::memcpy(records.get(), entry->data + offset, entryBytes);
      benchmark::DoNotOptimize(records.get());
    }
  }
  state.SetItemsProcessed(state.iterations() * kTypes);
}
BENCHMARK(BM_ReadRaw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
