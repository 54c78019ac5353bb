/*
 * Moves the common sprite values between dialog controls and sprites. On opening, the first
 * selected sprite fills the fields; on reading back, each field is compared with that same sprite,
 * so an untouched field counts as no change for the whole selection. The result is a set of flags
 * and new values. Nothing here writes to a sprite; the caller applies the changes, for which
 * SelectedLastToFirst gives the order.
 */
#include "editor/dialogs/sprite_property.h"

#include <cmath>
#include <cstdint>

#include "editor/dialogs/line_editors.h"
#include "engine/foundation/dlg_item.h"
#include "engine/foundation/text_string.h"
#include "engine/map/map.h"
#include "engine/render/vid.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_list.h"
#include "platform/win/dialog.h"

namespace sprite_property {

// Scales are shown with six decimals: a difference below that is no change.
constexpr float kScaleTolerance = 1e-5f;

int IntField(HWND dialog, int id) { return DLG_EDIT_INT(dialog, id).GetValue(); }

// The position fields: x, y, z.
void PositionFields(HWND dialog, int (&xyz)[3]) {
  // These numbers must match the edits in the UNIT_PROPERTY and TEXT_PROPERTY templates.
  const int ids[3] = {sprite_fields::kX, sprite_fields::kY, sprite_fields::kZ};
  for (int i = 0; i < 3; ++i) xyz[i] = IntField(dialog, ids[i]);
}

}  // namespace sprite_property

std::vector<SPRITE*> SelectedLastToFirst(SPRITE_LIST& selection) {
  std::vector<SPRITE*> sprites;
  for (int i = selection.Count() - 1; i >= 0; --i)
    if (selection[i]) sprites.push_back(selection[i]);
  return sprites;
}

SPRITE* FirstSelectedOrEnd(SPRITE_LIST& selection, HWND dialog, UINT message) {
  // A null first entry counts as no selection, even when later entries hold sprites.
  SPRITE* first = selection.Count() > 0 ? selection[0] : nullptr;
  if (!first && message == WM_INITDIALOG) plat::EndDialog(dialog, 0);
  return first;
}

void SetSpinRange(HWND dialog, int spin, int low, int high) {
  // UDM_SETRANGE32 takes the low end in wParam and the high end in lParam, so a negative low such
  // as -255 passes whole.
  DLG_ITEM(dialog, spin).Send(UDM_SETRANGE32, WPARAM(low), LPARAM(high));
}

void FillClassVids(HWND dialog, int id, const SPRITE& sprite) {
  const DLG_COMBO list(dialog, id);
  list.Reset();
  MAP* map = GlobalMap;
  // Without a map the list stays empty, and ReadCommonChanges then reports no type change.
  if (!map) return;
  const int own = sprite.GetVid()->Number;
  for (int n = 0; n < map->GetVidCount(); ++n) {
    // The loaded test comes first because GetVid(n) is dereferenced right after it.
    if (!map->IsVidLoaded(n) || !sprite.IsClass(map->GetVid(n)->SpriteClass)) continue;
    STRING text;
    map->GetVid(n)->GetListName(text);
    const int row = list.AddItem(text, LPARAM(n));
    if (n == own && row >= 0) list.SetCurSel(row);
  }
}

void ShowCommonFields(HWND dialog, const SPRITE& sprite, int sideTop) {
  const VECTOR3 at = sprite.GetCoor();
  DLG_EDIT_INT(dialog, sprite_fields::kX).SetValue(TruncToInt(at.x));
  DLG_EDIT_INT(dialog, sprite_fields::kY).SetValue(TruncToInt(at.y));
  DLG_EDIT_INT(dialog, sprite_fields::kZ).SetValue(TruncToInt(at.z));
  const VECTOR3 scale = sprite.GetScale();
  DLG_EDIT_FLOAT(dialog, sprite_fields::kScale[0]).SetValue(scale.x);
  DLG_EDIT_FLOAT(dialog, sprite_fields::kScale[1]).SetValue(scale.y);
  DLG_EDIT_FLOAT(dialog, sprite_fields::kScale[2]).SetValue(scale.z);
  const GAMMA gamma = sprite.GetExGamma();
  const int shifts[4] = {gamma.GetR(), gamma.GetG(), gamma.GetB(), gamma.GetA()};
  for (int i = 0; i < 4; ++i) {
    SetSpinRange(dialog, sprite_fields::kGammaSpins[i], -sprite_fields::kShiftLimit, sprite_fields::kShiftLimit);
    DLG_EDIT_INT(dialog, sprite_fields::kGamma[i]).SetValue(shifts[i]);
  }
  SetSpinRange(dialog, sprite_fields::kSideSpin, 0, sideTop);
  DLG_EDIT_INT(dialog, sprite_fields::kSide).SetValue(sprite.GetSide());
}

// The sprite must be the one ShowCommonFields was given; with another, untouched fields would
// count as changes.
COMMON_CHANGES ReadCommonChanges(HWND dialog, const SPRITE& first, int vidList) {
  COMMON_CHANGES c;
  const DLG_COMBO vids(dialog, vidList);
  if (vids.GetCurSel() >= 0) {
    c.newVid = int(vids.GetCurData());
    c.vid = c.newVid != first.GetVid()->Number;
  }
  c.newSide = sprite_property::IntField(dialog, sprite_fields::kSide);
  c.side = c.newSide != first.GetSide();
  float scales[3];
  for (int i = 0; i < 3; ++i) scales[i] = DLG_EDIT_FLOAT(dialog, sprite_fields::kScale[i]).GetValue();
  c.newScale = VECTOR3(scales[0], scales[1], scales[2]);
  const VECTOR3 scale = first.GetScale();
  const auto differs = [](float a, float b) { return std::fabs(a - b) > sprite_property::kScaleTolerance; };
  c.scale = differs(c.newScale.x, scale.x) || differs(c.newScale.y, scale.y) || differs(c.newScale.z, scale.z);
  int shifts[4];
  for (int i = 0; i < 4; ++i) shifts[i] = sprite_property::IntField(dialog, sprite_fields::kGamma[i]);
  // The fields are read as red, green, blue, alpha, but the constructor is given alpha first.
  c.newGamma = GAMMA(shifts[3], shifts[0], shifts[1], shifts[2]);
  c.gamma = !(c.newGamma == first.GetExGamma());
  int xyz[3];
  sprite_property::PositionFields(dialog, xyz);
  const VECTOR3 at = first.GetCoor();
  // Both sides are truncated, so a sprite at x 10.7, shown as 10, does not count as moved.
  c.move = xyz[0] != TruncToInt(at.x) || xyz[1] != TruncToInt(at.y) || xyz[2] != TruncToInt(at.z);
  // The offset uses the exact position. From (10.7, 20.4, 0) with x set to 15 it is (4.3, -0.4,
  // 0), which puts the first sprite on whole coordinates.
  if (c.move) c.offset = VECTOR3(float(xyz[0]), float(xyz[1]), float(xyz[2])) - at;
  return c;
}

void CopyPositionFields(HWND dialog) {
  int xyz[3];
  sprite_property::PositionFields(dialog, xyz);
  Format("%i,%i,%i", xyz[0], xyz[1], xyz[2]).ToClipboard(dialog);
}

void PastePositionFields(HWND dialog) {
  constexpr int kFields[2] = {sprite_fields::kX, sprite_fields::kY};
  PasteIntFields(dialog, kFields, 2);
}
