#include "engine/map/map.h"
#include "engine/render/graph.h"

VECTOR2 MAP::GetScreenSize() const { return GlobalGraph ? GlobalGraph->GetScreenSize() : VECTOR2(); }
