// The weather, the wind gust and the timed screen effects as the frame calls
// them. Until the renderer's effects and weather are part of the program
// these do nothing: the frame keeps its order around them.
#include "engine/render/graph.h"

void GRAPH::UpdateWindGust() {}
void GRAPH::DrawSnow() {}
void GRAPH::DrawRain() {}
void GRAPH::DrawEffects(int) {}
void GRAPH::SetEffect(int, int, int, int) {}

void GRAPH::SetEnvironment(uint32_t flags) {
  if (flags & 0x80000000u)
    environment_ &= ~flags;
  else
    environment_ |= flags;
}

void GRAPH::SetWireframe(int on) { status_ = on ? status_ | STATUS_WIREFRAME : status_ & ~STATUS_WIREFRAME; }
