// The keys "-" and "+" (and the wheel over the control panel): the previous
// or next loaded type of the current kind, the previous or next region of
// the map for the Region kind, and in tactic mode the previous or next group
// of the map's group ring, whose members become the selection.
#include "editor/map_edit.h"
#include "engine/map/group.h"
#include "engine/render/vid.h"
#include "engine/units/region.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"

namespace {

// The draw layer of the regions.
constexpr int kSteppedRegionLayer = 5;

// Turns the group ring by one group: forward, the first group goes to the
// ring's end; back, the last one comes first. The new first group's members
// become the selection and the view moves to its centre (back only when it
// has members).
void TurnGroups(MAP_EDIT& edit, bool forward) {
  GROUP& ring = edit.GetGroups();
  GROUP* first = ring.First();
  if (!first) return;
  edit.GetSelection().Clear();
  if (forward) {
    first->MoveUp();
  } else {
    GROUP* last = first;
    while (GROUP* after = ring.Next(last)) last = after;
    last->MoveDown();
  }
  GROUP* now = ring.First();
  for (int i = 0; i < now->Count(); ++i) edit.GetSelection().Add((*now)[i]);
  if (forward || now->Count() > 0) edit.LookAt(now->GetCentre(), 0);
}

}  // namespace

REGION* MAP_EDIT::StepRegion(bool next) {
  if (!GlobalSpriteCollector) return heldRegion_;
  int cursor = 0;
  SPRITE* first = GlobalSpriteCollector->FirstInLayer(&cursor, kSteppedRegionLayer);
  if (next) {
    // A held region stays held: the view comes back to it.
    for (SPRITE* s = first; s && !heldRegion_; s = GlobalSpriteCollector->NextInLayer(&cursor, kSteppedRegionLayer))
      if (s->IsClass(B_REGION)) heldRegion_ = static_cast<REGION*>(s);
  } else {
    if (!heldRegion_ || first == heldRegion_) return heldRegion_;
    REGION* before = nullptr;
    for (SPRITE* s = first; s && s != heldRegion_; s = GlobalSpriteCollector->NextInLayer(&cursor, kSteppedRegionLayer))
      if (s->IsClass(B_REGION)) before = static_cast<REGION*>(s);
    if (!before) return heldRegion_;
    heldRegion_ = before;
  }
  if (heldRegion_) LookAt(VECTOR2(heldRegion_->GetX(), heldRegion_->GetY()), 0);
  return heldRegion_;
}

int MAP_EDIT::SelectPrev(int kind) {
  VID* pointer = GetPointerVid();
  const int own = pointer ? pointer->Number : -1;
  if (TestEditFlag(EDIT_TACTIC)) {
    TurnGroups(*this, false);
    return own;
  }
  if (kind != KIND_REGION) return PrevVidOfKind(own, uint32_t(kind));
  REGION* held = StepRegion(false);
  return held ? held->GetVid()->Number : own;
}

int MAP_EDIT::SelectNext(int kind) {
  VID* pointer = GetPointerVid();
  const int own = pointer ? pointer->Number : -1;
  if (TestEditFlag(EDIT_TACTIC)) {
    TurnGroups(*this, true);
    return own;
  }
  if (kind != KIND_REGION) return NextVidOfKind(own, uint32_t(kind));
  REGION* held = StepRegion(true);
  return held ? held->GetVid()->Number : own;
}

bool MAP_EDIT::CanSelectPrev() {
  if (TestEditFlag(EDIT_TACTIC)) return GetGroups().First() != nullptr;
  return GetKind() != KIND_REGION;
}

bool MAP_EDIT::CanSelectNext() { return !TestEditFlag(EDIT_TACTIC) || GetGroups().First() != nullptr; }
