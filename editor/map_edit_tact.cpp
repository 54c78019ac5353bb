// The editor's frame step: one pass of the main loop, and the parts of a
// frame it runs.
#include "editor/map_edit.h"

#include "engine/media/sound.h"
#include "engine/render/graph.h"
#include "engine/world/sprite_collector.h"
#include "platform/win/window.h"

bool MAP_EDIT::Tact() {
  if (Step()) return true;
  if (!IsActive() || (GlobalGraph && GlobalGraph->IsGDIMode())) {
    plat::WaitMessage();
    return false;
  }
  if (!BeginFrame()) return false;
  DrawWorld();
  StepSprites();
  EndFrame();
  return false;
}

bool MAP_EDIT::BeginFrame() {
  GRAPH* graph = GlobalGraph;
  if (graph && graph->PreTact() == GRAPH::PRETACT_OK) {
    CountDrawnFrame();
    return true;
  }
  // No frame to draw into: the wind, the movie and the effects go on.
  if (graph) graph->Draw(0);
  return false;
}

void MAP_EDIT::DrawWorld() {
  if (GlobalGraph) GlobalGraph->Draw(1);
}

void MAP_EDIT::StepSprites() {
  // The map stands still while it is edited and comes alive in run time.
  if (GlobalSpriteCollector) GlobalSpriteCollector->StepActiveSprites(IsRunTime());
}

void MAP_EDIT::EndFrame() {
  DrawDebugInfo();
  if (GlobalSound) GlobalSound->Update();
  if (GlobalGraph) GlobalGraph->PostTact(1);
}
