// Loads arbitrary bytes as a surface ".vid" of draw kind 3 in the later
// edition and builds its mesh from the frames' samples and indices, draws
// every frame's part of it, lets the device objects go and builds it again:
// nothing may crash or read outside the file's mapping or the buffers.
#include <cstdint>

#include "engine/foundation/edition.h"
#include "engine/map/map.h"
#include "engine/render/graph.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"
#include "engine/world/vid_surface.h"
#include "fuzz/foundation/fuzz_files.h"
#include "fuzz/render/fuzz_surface_device.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/win/window.h"

namespace {

// Frames drawn per input: enough for every shape of record, few enough to
// keep each run short.
constexpr int kMaxDrawnFrames = 64;

// The renderer, opened once on the offscreen device in a headless window.
GRAPH* OpenRenderer() {
  static GRAPH* graph = [] {
    FuzzFolder();
    SetEdition(Edition::Later);
    plat::gfx::UseBackend(plat::gfx::Backend::Offscreen);
    plat::StartWindowSystem("headless");
    WNDCLASSA wc{};
    wc.lpfnWndProc = plat::DefWindowProc;
    wc.lpszClassName = "FuzzMesh";
    plat::RegisterClass(wc);
    HWND window = plat::CreateWindowEx(0, "FuzzMesh", "mesh", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                                       nullptr, nullptr);
    static GRAPH_PARAMS params;
    params.fullScreen = 0;
    params.bitsPerPixel = 32;
    auto* g = new GRAPH(params);
    GlobalGraph = g;
    g->Init(window);
    GlobalMap = new MAP;
    return g;
  }();
  return graph;
}

}  // namespace

// The renderer is opened before the first input, so that what the device
// and its fonts keep for the whole run is not taken for a leak of an input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  OpenRenderer();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GRAPH* g = OpenRenderer();
  if (!g->GetDevice()) return 0;
  VID_SURFACE v;
  if (!FuzzLoadSurfaceVid(data, size, v)) return 0;
  v.MeshMode = 3;
  for (int round = 0; round < 2; ++round) {
    v.BuildMesh();
    MESH* mesh = v.GetMesh();
    if (mesh && g->GetDevice()->BeginScene() == D3D_OK) {
      for (int f = 0; v.Frames && f < v.noCadr && f < kMaxDrawnFrames; ++f) {
        const CADR_DATA& frame = v.Frames[f];
        mesh->Draw(frame.VertexBase, frame.SampleCount, frame.IndexBase, frame.IndexCount);
      }
      g->GetDevice()->EndScene();
    }
    v.ReleaseDeviceObjects();
  }
  return 0;
}

// The OpenGL driver and fontconfig keep a few allocations for the life of the
// process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa\nleak:swrast_dri\nleak:libGLX_mesa\nleak:libLLVM\nleak:libglapi\nleak:libgallium\nleak:libfontconfig\n";
}
