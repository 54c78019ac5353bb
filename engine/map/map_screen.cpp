// What the map keeps in step with the renderer's screen: its size, and the
// players' message panels placed from it.
#include "engine/map/map.h"
#include "engine/map/player.h"
#include "engine/render/graph.h"

VECTOR2 MAP::GetScreenSize() const { return GlobalGraph ? GlobalGraph->GetScreenSize() : VECTOR2(); }

void MAP::PlaceMessagePanels() {
  if (!GlobalGraph) return;
  const VECTOR2 screen = GlobalGraph->GetScreenSize();
  for (PLAYER_ARCADE& player : players_) player.PlaceMessage(screen);
}
