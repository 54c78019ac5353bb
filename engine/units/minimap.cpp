/*
 * Converts points between the map and a screen rectangle, paints the map's contents into that
 * rectangle and turns a click in it into a pan of the view. Show or SetFromSprite has to place the
 * rectangle first, since the conversions and the Contains test work from its origin and size.
 * Drawing goes through MapToPanel, mouse handling back through PanelToMap.
 */
#include "engine/units/minimap.h"

#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/render/graph.h"
#include "engine/units/rail_graph.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/world_host.h"

namespace {

constexpr int kFriendly = 2;
const COLOR kBackground(170, 0, 0, 150);
const COLOR kObjectGrey(128, 128, 128);
const COLOR kFriendlyAir(0, 255, 210);
constexpr uint32_t kViewFrame = 0xCFCFCF;

// The 1 by 1 fallback keeps MapToPanel from dividing by 0 while there is no world.
VECTOR2 MapSize() { return GlobalWorld ? GlobalWorld->GetSize() : VECTOR2(1, 1); }

}  // namespace

void MINIMAP::Show(float x, float y, float width, float height) {
  flags_ |= FLAG_SHOWN;
  origin_ = VECTOR2(x, y);
  size_ = VECTOR2(width, height);
}

void MINIMAP::SetFromSprite(SPRITE* sprite) {
  // Clearing the flag only makes Draw skip the background fill; everything else is still painted.
  // Without a sprite the old rectangle stays.
  flags_ &= ~FLAG_SHOWN;
  if (!sprite) return;
  const VECTOR2 frame = sprite->GetVid()->FrameSize;
  // Around a frame centred on the sprite's screen position this leaves margins of 8 left, 10
  // above, 6 right (14 - 8) and 3 below (13 - 10).
  origin_ = sprite->GetScreenPosition() - frame / 2 + VECTOR2(8, 10);
  size_ = frame - VECTOR2(14, 13);
}

// With origin 10, panel width 200 and map width 2000, map x 500 lands at 10 + 500 x 200 / 2000 =
// 60.
VECTOR2 MINIMAP::MapToPanel(const VECTOR2& p) const { return origin_ + p * size_ / MapSize(); }

// Needs a panel size other than 0. OnMouse is covered by Contains, which fails for an empty panel.
VECTOR2 MINIMAP::PanelToMap(const VECTOR2& q) const { return (q - origin_) * MapSize() / size_; }

bool MINIMAP::Contains(const VECTOR2& q) const {
  return q.x >= origin_.x && q.y >= origin_.y && q.x < origin_.x + size_.x && q.y < origin_.y + size_.y;
}

void MINIMAP::DrawPixel(const VECTOR2& p, COLOR colour) {
  const VECTOR2 q = MapToPanel(p);
  if (Contains(q) && GlobalGraph) GlobalGraph->PutPixel(q, colour);
}

void MINIMAP::DrawDot(const VECTOR2& p, COLOR colour) {
  const VECTOR2 q = MapToPanel(p);
  if (Contains(q) && GlobalGraph) GlobalGraph->DrawBigPixel(q, colour);
}

void MINIMAP::DrawBigDot(const VECTOR2& p, COLOR colour) {
  const VECTOR2 q = MapToPanel(p);
  if (!Contains(q) || !GlobalGraph) return;
  for (const VECTOR2& d : {VECTOR2(2, 2), VECTOR2(2, 0), VECTOR2(0, 2), VECTOR2(0, 0)})
    GlobalGraph->DrawBigPixel(q - d, colour);
}

// The first row of the colour table that fits the unit decides.
void MINIMAP::DrawUnit(SPRITE* unit) {
  const VECTOR2 at = unit->GetCoor().Project();
  const bool side0 = unit->GetRelation(0) == kFriendly;
  const bool side1 = !side0 && unit->GetRelation(1) == kFriendly;
  const bool engine = unit->IsClass(B_ENGINE);
  // An aircraft friendly to neither side falls through to the rows below.
  if (unit->TestVidMask(U_AVIA) && (side0 || side1)) {
    DrawDot(at, side0 ? kFriendlyAir : COLOR_LIGHT_RED);
  } else if (engine || unit->HasWeapon() || unit->HasArmedLink()) {
    // An armed unit friendly to neither side gets no dot unless it is an engine, and being caught
    // here it never reaches the building row.
    if (side0 || side1 || engine) DrawDot(at, side0 ? COLOR_GREEN : side1 ? COLOR_RED : COLOR_YELLOW);
  } else if (unit->IsClass(B_BUILDING) || unit->IsClass(B_DEPO)) {
    DrawBigDot(at, side0 ? COLOR_GREEN : side1 ? COLOR_RED : COLOR_YELLOW);
  }
}

// Later layers paint over earlier ones, so units end up on top.
void MINIMAP::Draw() {
  GRAPH* g = GlobalGraph;
  if (!g || !GlobalWorld) return;
  if (IsShown()) g->FillRect(origin_, origin_ + size_, kBackground);
  if (const LIST<R_DOT*>* dots = GlobalWorld->GetRailDots())
    for (int i = 0; i < dots->Count(); ++i)
      if (const R_DOT* d = (*dots)[i]) DrawPixel(VECTOR2(float(d->x), float(d->y - d->z)), COLOR_GREY);
  const VECTOR2 view = *GlobalWorld->GetViewOrigin();
  g->BrightenRect(MapToPanel(view), MapToPanel(view + g->GetViewportMax() - g->GetViewportMin()), kViewFrame);
  SPRITE_COLLECTOR* index = GlobalSpriteCollector;
  if (!index) return;
  for (SPRITE* s = index->FirstSprite(); s; s = index->NextSprite()) {
    const VID* t = s->GetVid();
    if ((t->TestSpriteType(U_OBJECT) && s->IsHashed()) || t->IsBuildVidZToGridZ() || t->IsBuildSizeToGridZ())
      DrawPixel(s->GetCoor().Project(), kObjectGrey);
  }
  for (SPRITE* u = index->FirstUnitAll(); u; u = index->NextUnitAll()) DrawUnit(u);
}

int MINIMAP::OnMouse(INPUT& input) {
  const VECTOR2 mouse = input.GetMousePos();
  if (!Contains(mouse)) return 0;
  // Holding the button over the panel drags nothing behind it.
  if (input.Get(IM_LBUTTONDOWN)) input.Consume(IM_LBUTTONDOWN);
  if (!input.Get(IM_LBUTTONCLICK)) return 0;
  if (GlobalWorld) GlobalWorld->LookAt(PanelToMap(mouse), WORLD_HOST::LOOK_AT_PAN);
  input.Consume(IM_LBUTTONCLICK);
  return 1;
}

bool MINIMAP::IsClicked(INPUT& input) const { return input.Get(IM_LBUTTONCLICK) && Contains(input.GetMousePos()); }

// Does not test the position or consume the click, unlike OnMouse; IsClicked makes the test.
void MINIMAP::ScrollTo(INPUT& input) {
  if (GlobalWorld) GlobalWorld->LookAt(PanelToMap(input.GetMousePos()), WORLD_HOST::LOOK_AT_PAN);
}
