// The region tool of the mouse: a region is a rectangle dragged over the
// map, edited in its own dialog as soon as it is made.
#include <algorithm>
#include <cmath>

#include "editor/dialogs/dialog_table.h"
#include "editor/map_edit.h"
#include "engine/input/input_map.h"
#include "engine/render/vid.h"
#include "engine/units/region.h"
#include "engine/world/mouse.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"

void MAP_EDIT::MouseToolRegion(INPUT& input) {
  SPRITE* cursor = MouseCursorSprite;
  const VECTOR2 pointer = input.GetCursorPtr();
  POLYGON& outline = GetDragOutline();
  // 1.
  if (input.Get(IM_LBUTTONCLICK)) StartDragAt(pointer);
  // 2.
  if (input.Get(IM_LBUTTONDOWN) && IsDragging()) {
    if (input.Get(IM_RBUTTONCLICK)) {
      EndDrag();
      outline.Clear();
    } else {
      const VECTOR3& start = GetDragStart();
      outline.SetRect(VECTOR2(start.x, start.y), pointer);
    }
  }
  if (!input.Get(IM_LBUTTONUP) || !IsDragging()) return;
  // 3.
  const VECTOR3 start = GetDragStart();
  const float x0 = std::min(start.x, pointer.x), w = std::fabs(pointer.x - start.x);
  const float y0 = std::min(start.y, pointer.y), h = std::fabs(pointer.y - start.y);
  VID* vid = cursor ? cursor->GetVid() : nullptr;
  if (vid && vid->SpriteClass == B_REGION && w != 0.0f && h != 0.0f) {
    UNDO& undo = GetUndo();
    undo.BeginStep();
    // The region's y takes in its height, so that it lies under the dragged
    // rectangle on the screen.
    SPRITE* made = CreateSprite(vid, VECTOR3(x0 + w / 2.0f, y0 + h / 2.0f + start.z, start.z), DIRECTION(0), nullptr);
    auto* region = dynamic_cast<REGION*>(made);
    if (made && !region) made->Delete();
    if (region) {
      SetHeldRegion(region);
      region->SetSize(w, h);
      DLGPROC proc = FindEditorDialogOrLog(kRegionPropertyTemplate);
      // Cancel takes the new region away again.
      if (!proc || DoModal(kRegionPropertyTemplate, proc) == 0) {
        region->Delete();
        SetHeldRegion(nullptr);
      } else {
        undo.AddCreated(region);
      }
    }
    undo.EndStep();
  }
  // 4.
  outline.Clear();
  EndDrag();
}
