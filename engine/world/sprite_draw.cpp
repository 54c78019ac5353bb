// Layer drawing of the spatial index: one draw layer over the cells the view
// can touch, the shadows of a layer list around a light and the editor's
// name overlay. The view rectangle is published (DrawWindowMin/Max) for the
// sprite types to cull against before any sprite is drawn.
#include <thread>

#include "engine/foundation/edition.h"
#include "engine/render/graph.h"
#include "engine/world/mouse.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_draw.h"
#include "engine/world/vid_surface.h"
#include "engine/world/world_host.h"

namespace {

// Sprites this far (in screen units) outside the view may still reach into it.
constexpr float kLayerMargin = 512.0f;

// The cursor sprite and the sprites linked behind it that stand in the layer.
void DrawCursorChain(int layer) {
  if (!IsCursorChainInLayers()) return;
  for (SPRITE* s = MouseCursorSprite; s; s = s->GetLink())
    if (s->GetVid()->Layer == layer && !s->IsChainFlag()) s->Draw();
}

// The current player's unit chain drawn first, faint through what stands in
// front of it, when the unit's type draws in this layer and is numbered 200
// to 299.
void DrawPlayerUnitPass(int layer) {
  SPRITE* unit = GlobalWorld ? GlobalWorld->GetCurrentPlayerUnit() : nullptr;
  if (!unit || unit->GetVid()->Layer != layer || unit->GetVid()->Number / 100 != 2) return;
  const bool later = IsLaterEdition();
  PlayerUnitPass = 1;
  for (SPRITE* s = unit; s; s = s->GetLink()) {
    if (s->GetVid()->Layer != layer || s->IsChainFlag()) continue;
    if (later)
      s->GetVid()->DrawPass6(s);
    else
      s->Draw();
  }
  PlayerUnitPass = 0;
}

}  // namespace

void SPRITE_COLLECTOR::DrawLayer(int layer, const VECTOR2& viewMin, const VECTOR2& viewMax) {
  std::this_thread::yield();
  if (layer == kSortedLayer) {
    for (int i = layer9_.Count() - 1; i >= 0; --i)
      if (!layer9_[i]->IsChainFlag()) layer9_[i]->Draw();
  } else if (layer >= 0 && layer < kCellLayers) {
    DrawWindowMin = viewMin;
    DrawWindowMax = viewMax;
    DrawPlayerUnitPass(layer);
    const VECTOR3 scale = GlobalGraph ? GlobalGraph->GetScale() : VECTOR3(1.0f, 1.0f, 1.0f);
    const float mx = scale.x > 0.0f ? kLayerMargin / scale.x : kLayerMargin;
    const float my = scale.y > 0.0f ? kLayerMargin / scale.y : kLayerMargin;
    const int c0 = CellX(viewMin.x - mx), c1 = CellX(viewMax.x + mx);
    const int r0 = CellY(viewMin.y - my), r1 = CellY(viewMax.y + my);
    const bool wireframe = IsLaterEdition() && GlobalGraph && GlobalGraph->IsWireframe();
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) {
        SPRITE_LIST& list = GetCell(c, r).layers[layer];
        for (int i = 0; i < list.Count(); ++i) {
          SPRITE* s = list[i];
          if (s->IsChainFlag()) continue;
          if (wireframe)
            s->GetVid()->DrawPass7(s);
          else
            s->Draw();
        }
      }
  } else {
    return;
  }
  DrawCursorChain(layer);
}

void SPRITE_COLLECTOR::DrawShadows(int layer, const VECTOR3& centre, const VECTOR2& halfSize, const VECTOR2& shift) {
  if (layer < 0 || layer > kWindList) return;
  const VECTOR2 regionMin = centre.Project() - halfSize;
  const VECTOR2 regionMax = centre.Project() + halfSize;
  const VECTOR3 light(centre.x + shift.x, centre.y + shift.y, centre.z);
  const VECTOR2 savedMin = DrawWindowMin, savedMax = DrawWindowMax;
  DrawWindowMin = regionMin;
  DrawWindowMax = regionMax;
  const int c0 = CellX(regionMin.x), c1 = CellX(regionMax.x);
  const int r0 = CellY(regionMin.y), r1 = CellY(regionMax.y);
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      SPRITE_LIST& list = GetCell(c, r).layers[layer];
      for (int i = 0; i < list.Count(); ++i)
        if (!list[i]->IsChainFlag()) list[i]->GetVid()->DrawShadow(list[i], light);
    }
  if (IsCursorChainInLayers())
    for (SPRITE* s = MouseCursorSprite; s; s = s->GetLink()) {
      VID* v = s->GetVid();
      if (v->IsWind() && !s->IsChainFlag() && !v->IsLight()) v->DrawShadow(s, centre);
    }
  DrawWindowMin = savedMin;
  DrawWindowMax = savedMax;
}

void SPRITE_COLLECTOR::DrawNames() {
  if (!GlobalGraph) return;
  for (int i = 0; i < named_.Count(); ++i) {
    SPRITE* s = named_[i];
    GlobalGraph->DrawStringAt(s->GetScreenPosition(), s->GetName(), COLOR(255, 255, 255));
  }
}

void SPRITE_LAYERS::DrawLayer(int layer, const VECTOR2& viewMin, const VECTOR2& viewMax) {
  if (GlobalSpriteCollector) GlobalSpriteCollector->DrawLayer(layer, viewMin, viewMax);
}

void SPRITE_LAYERS::DrawShadows(int layer, const VECTOR3& centre, const VECTOR2& halfSize, const VECTOR2& shift) {
  if (GlobalSpriteCollector) GlobalSpriteCollector->DrawShadows(layer, centre, halfSize, shift);
}

bool SPRITE_LAYERS::UsesSystemCursor() const { return MouseUsesSystemCursor(); }
