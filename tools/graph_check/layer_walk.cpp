/*
 * Draws layers and shadows by walking the spatial index's lists, passing over sprites whose chain
 * flag is set. Both methods hand the culling rectangle to the sprites through the globals
 * DrawWindowMin and DrawWindowMax: DrawLayer leaves its rectangle there, while DrawShadows puts
 * the previous one back.
 */
#include "tools/graph_check/layer_walk.h"

#include "engine/foundation/edition.h"
#include "engine/render/graph.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "engine/world/vid_surface.h"

void LAYER_WALK::DrawLayer(int layer, const VECTOR2& viewMin, const VECTOR2& viewMax) {
  // Recorded before the checks, so requests that draw nothing are logged too.
  layers.push_back(layer);
  if (!index || layer < 0 || layer >= kCellLayers) return;
  if (layer == kSortedLayer) {
    SPRITE_LIST& list = index->GetLayer9List();
    for (int i = list.Count() - 1; i >= 0; --i)
      if (!list[i]->IsChainFlag()) list[i]->Draw();
    return;
  }
  DrawWindowMin = viewMin;
  DrawWindowMax = viewMax;
  const bool later = IsLaterEdition();
  // GlobalGraph may be null, which counts as the flag being off.
  const bool wireframe = later && GlobalGraph && GlobalGraph->IsWireframe();
  for (int c = 0; c < index->GetCellCount(); ++c) {
    SPRITE_LIST& list = index->GetCell(c).layers[layer];
    for (int i = 0; i < list.Count(); ++i) {
      if (list[i]->IsChainFlag()) continue;
      if (wireframe)
        list[i]->GetVid()->DrawPass7(list[i]);
      else
        list[i]->Draw();
    }
  }
  const VID* heroType = hero ? hero->GetVid() : nullptr;
  // The extra pass runs only on the hero type's own layer; types 199 and 300 both fall outside.
  if (!later || !heroType || heroType->Layer != layer || heroType->Number < 200 || heroType->Number > 299) return;
  for (SPRITE* s = hero; s; s = s->GetLink())
    if (s->GetVid()->Layer == layer && !s->IsChainFlag()) s->GetVid()->DrawPass6(s);
}

void LAYER_WALK::DrawShadows(int layer, const VECTOR3& centre, const VECTOR2& halfSize, const VECTOR2& shift) {
  shadowLayers.push_back(layer);
  if (!index || layer < 0 || layer > kWindList) return;
  // The shift moves the light's point sideways only; its height stays the centre's.
  const VECTOR3 light(centre.x + shift.x, centre.y + shift.y, centre.z);
  const VECTOR2 savedMin = DrawWindowMin, savedMax = DrawWindowMax;
  DrawWindowMin = centre.Project() - halfSize;
  DrawWindowMax = centre.Project() + halfSize;
  for (int c = 0; c < index->GetCellCount(); ++c) {
    SPRITE_LIST& list = index->GetCell(c).layers[layer];
    for (int i = 0; i < list.Count(); ++i)
      if (!list[i]->IsChainFlag()) list[i]->GetVid()->DrawShadow(list[i], light);
  }
  DrawWindowMin = savedMin;
  DrawWindowMax = savedMax;
}
