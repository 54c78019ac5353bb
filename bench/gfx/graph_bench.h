#pragma once
// The renderer as the drawing benchmarks open it: full screen on the
// offscreen device, in the demo data (for its effect file), under the
// headless window layer.

#include <unistd.h>

#include <memory>

#include "engine/render/graph.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/win/window.h"

namespace benchgfx {

// Null when the data folder or the renderer cannot be opened.
inline std::unique_ptr<GRAPH> OpenBenchGraph(int width, int height, const char* dataDir) {
  plat::gfx::UseBackend(plat::gfx::Backend::Offscreen);
  plat::StartWindowSystem("headless");
  if (chdir(dataDir) != 0) return nullptr;
  GRAPH_PARAMS params;
  params.screenWidth = width;
  params.screenHeight = height;
  params.fullScreen = 1;
  params.flags = 0;
  auto graph = std::make_unique<GRAPH>(params);
  if (graph->Init(nullptr) != 0) return nullptr;
  return graph;
}

}  // namespace benchgfx
