#pragma once
// What the frame benchmarks share: a temporary data folder holding the
// demo's effect files (the working folder while the renderer lives), the
// renderer opened full screen on the offscreen device, as GlobalGraph, and a
// map with its spatial index drawn through a layer walk, as GlobalMap.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/map/map.h"
#include "engine/render/graph.h"
#include "engine/world/cadr_data.h"
#include "engine/world/sprite_collector.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/win/window.h"
#include "tools/graph_check/layer_walk.h"

namespace benchgfx {

struct BENCH_RENDERER {
  // False when the folder or the renderer cannot be made; then the map of
  // the size is made, drawn by the renderer's frame.
  bool Open(int width, int height, const VECTOR2& mapSize) {
    char name[] = "/tmp/gw_frame_bench_XXXXXX";
    folder = mkdtemp(name) ? name : "";
    plat::gfx::UseBackend(plat::gfx::Backend::Offscreen);
    plat::StartWindowSystem("headless");
    const std::string fx = std::string(GW_DEMO_DATA_DIR) + "/vid/";
    if (folder.empty() || chdir(folder.c_str()) != 0 || mkdir("vid", 0755) != 0) return false;
    for (const char* f : {"pseudo3d.fx", "pseudo3dnew.fx"}) std::system(("cp '" + fx + f + "' vid/").c_str());
    GRAPH_PARAMS params;
    params.screenWidth = width;
    params.screenHeight = height;
    params.bitsPerPixel = 32;
    params.fullScreen = 1;
    params.flags = 0;
    graph = std::make_unique<GRAPH>(params);
    GlobalGraph = graph.get();
    if (graph->Init(nullptr) != 0) {
      GlobalGraph = nullptr;
      graph.reset();
      return false;
    }
    graph->SetViewPort(VECTOR2(0, 0), VECTOR2(float(width), float(height)));
    InitSinCosTables();
    GlobalMap = &map;
    map.SetSize(mapSize);
    index = std::make_unique<SPRITE_COLLECTOR>(mapSize);
    GlobalSpriteCollector = index.get();
    layers.index = index.get();
    graph->SetFrameLayers(&layers);
    return true;
  }
  ~BENCH_RENDERER() {
    if (index) index->DeleteAll();
    map.DeleteAllVids();
    while (FrameRingHead) FrameRingHead->RingPrev->Unload();
    GlobalSpriteCollector = nullptr;
    GlobalMap = nullptr;
    GlobalGraph = nullptr;
    graph.reset();
    plat::StopWindowSystem();
    if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
  }

  std::string folder;
  std::unique_ptr<GRAPH> graph;
  MAP map;
  std::unique_ptr<SPRITE_COLLECTOR> index;
  LAYER_WALK layers;
};

}  // namespace benchgfx
