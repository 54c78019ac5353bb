// Copy, cut and paste of placed sprites in tactic mode through the copy
// buffer, and outside tactic mode the cursor's position to the clipboard and
// the view to the clipboard's point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "editor/map_edit.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"

namespace {

// The sprites of a cut whose memory is asked for before the copy begins.
constexpr size_t kFetchedAtOnce = 4;

// Truncates a coordinate for the clipboard text, inside int's range.
int Truncated(float v) {
  constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
  if (!std::isfinite(v)) return 0;
  return int(std::fmax(-kLimit, std::fmin(kLimit, v)));
}

}  // namespace

void MAP_EDIT::CopySelection(bool cut) {
  SPRITE* cursor = MouseCursorSprite;
  std::vector<SPRITE*> selected;
  if (IsTacticMode())
    for (int i = 0; i < selection_.Count(); ++i) selected.push_back(selection_[i]);
  if (selected.empty()) {
    const VECTOR3 at = cursor ? cursor->GetCoor() : VECTOR3();
    char text[64];
    std::snprintf(text, sizeof text, "%i,%i,%i", Truncated(at.x), Truncated(at.y), Truncated(at.z));
    STRING(text).ToClipboard(GetWindow());
    return;
  }
  // The sprites of a cut of a few (a car picked on a long train) lie
  // anywhere on a large map: what their copy and deletion reach is asked
  // for at once, so that its misses overlap, in two steps that the copy
  // lies between. A long selection is left to the order its sprites come
  // in.
  const size_t fetched = cut ? std::min(selected.size(), kFetchedAtOnce) : 0;
  for (size_t k = 0; k < fetched; ++k) selected[k]->FetchForDeletion(0);
  if (!copy_.Write(*this, selected) || !cut) return;
  for (size_t k = 0; k < fetched; ++k) selected[k]->FetchForDeletion(1);
  // A cut is a deletion that Undo brings back. The selection lets go of the
  // sprites first: each deletion would look for its sprite in it.
  std::vector<int32_t> ids;
  for (SPRITE* s : selected)
    if (!s->IsNoSave()) ids.push_back(s->GetId());
  selection_.Clear();
  DeleteUndoably(ids);
}

void MAP_EDIT::PasteCopy() {
  SPRITE* cursor = MouseCursorSprite;
  if (!IsTacticMode() || copy_.count <= 0) {
    // The view goes to the clipboard's point; anything but two numbers
    // leaves it.
    STRING text;
    VECTOR2 point;
    if (text.FromClipboard(GetWindow()) == 0 && ReadClipboardPoint(text.c_str(), point)) LookAt(point, LOOK_AT_PAN);
    return;
  }
  const std::vector<int32_t> pasted = copy_.Read(*this);
  // Several sprites, or a menu item, keep their heights; one other sprite
  // lands at the cursor's.
  const VECTOR3 at = cursor ? cursor->GetCoor() : VECTOR3();
  VECTOR3 centre = copy_.centre;
  SPRITE* first = pasted.empty() ? nullptr : SpriteFromId(pasted[0]);
  if (copy_.count > 1 || (first && first->GetVid()->TestSpriteType(U_MENU))) centre.z = at.z;
  const VECTOR3 shift = at - centre;
  selection_.Clear();
  const VECTOR2 screen = GetScreenSize();
  for (int32_t id : pasted) {
    SPRITE* s = SpriteFromId(id);
    if (!s) continue;
    s->SetCoor(shift + s->GetCoor());
    if (s->GetVid()->TestSpriteType(U_MENU)) {
      // A menu item keeps its place on the screen, whatever the screen's
      // size now.
      const VECTOR3 c = s->GetCoor();
      const VECTOR2 place = VECTOR2(c.x, c.y) - copy_.topLeft - copy_.screenSize * 0.5f + screen * 0.5f +
                            VECTOR2(0.0f, c.z);
      s->SetCoor(VECTOR3(place.x, place.y, c.z));
    }
    if (TestEditFlag(EDIT_SHIFT_STACKS)) ShiftStackCoordinates(s, shift);
    selection_.Add(s);
  }
}
