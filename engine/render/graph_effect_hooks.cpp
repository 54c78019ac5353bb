// The weather, the wind gust and the timed screen effects as the frame calls
// them. Until the renderer's effects and weather are part of the program
// these do nothing: the frame keeps its order around them.
#include "engine/render/graph.h"

void GRAPH::UpdateWindGust() {}
void GRAPH::DrawSnow() {}
void GRAPH::DrawRain() {}
void GRAPH::DrawEffects(int) {}
void GRAPH::SetEffect(int, int, int, int) {}
