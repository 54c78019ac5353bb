/*
 * Carries the values shared by sprite property dialogs between their fields and the sprites.
 * FillClassVids and ShowCommonFields fill a dialog from one sprite; ReadCommonChanges later
 * compares the fields with a sprite and reports what differs, so it needs that same sprite and
 * fields filled beforehand. Its tests allow for what the fields cannot show, such as fractions of
 * a position, so an untouched field does not count as an edit. Positions also travel through the
 * clipboard as comma-separated text.
 */
#include "editor/sprite_property.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "engine/foundation/dlg_item.h"
#include "engine/foundation/text_string.h"
#include "engine/map/map.h"
#include "engine/render/vid.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_list.h"

using namespace sprite_fields;

namespace {

// Scales are shown with six decimals: a difference below that is no change.
constexpr float kScaleTolerance = 1e-5f;

// Up to `count` numbers of a "%i,%i,%i" text (decimal, octal after a 0,
// hexadecimal after 0x; each held to int's range); how many were read.
int ScanInts(const char* text, int* values, int count) {
  // "10,0x1F" gives 10 and 31 and returns 2; "5,,7" stops at the empty place and returns 1.
  // Entries not read keep the caller's values.
  int read = 0;
  const char* at = text;
  while (read < count && at) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(at, &end, 0);
    if (end == at) break;
    // The clamp is done in 64 bits, before the narrowing: 99999999999 becomes 2147483647 instead
    // of wrapping.
    values[read++] = int(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
    if (*end != ',') break;
    at = end + 1;
  }
  return read;
}

}  // namespace

// Returns a separate list of plain pointers, so later changes to the selection do not disturb a
// walk over it; empty entries are left out.
std::vector<SPRITE*> SelectedLastToFirst(SPRITE_LIST& selection) {
  std::vector<SPRITE*> sprites;
  for (int i = selection.Count() - 1; i >= 0; --i)
    if (selection[i]) sprites.push_back(selection[i]);
  return sprites;
}

void SetSpinRange(HWND dialog, int spin, int low, int high) {
  DLG_ITEM(dialog, spin).Send(UDM_SETRANGE32, WPARAM(low), LPARAM(high));
}

void FillClassVids(HWND dialog, int id, const SPRITE& sprite) {
  const DLG_COMBO list(dialog, id);
  list.Reset();
  MAP* map = GlobalMap;
  if (!map) return;
  const int own = sprite.GetVid()->Number;
  for (int n = 0; n < map->GetVidCount(); ++n) {
    // The loaded test must come first, as the class is read through the type itself.
    if (!map->IsVidLoaded(n) || !sprite.IsClass(map->GetVid(n)->SpriteClass)) continue;
    STRING text;
    map->GetVid(n)->GetListName(text);
    // The row carries the type's number, which ReadCommonChanges reads back as the new type.
    const int row = list.AddItem(text, LPARAM(n));
    if (n == own && row >= 0) list.SetCurSel(row);
  }
}

void ShowCommonFields(HWND dialog, const SPRITE& sprite, int sideTop) {
  const VECTOR3 at = sprite.GetCoor();
  DLG_EDIT_INT(dialog, kX).SetValue(TruncToInt(at.x));
  DLG_EDIT_INT(dialog, kY).SetValue(TruncToInt(at.y));
  DLG_EDIT_INT(dialog, kZ).SetValue(TruncToInt(at.z));
  const VECTOR3 scale = sprite.GetScale();
  DLG_EDIT_FLOAT(dialog, kScale[0]).SetValue(scale.x);
  DLG_EDIT_FLOAT(dialog, kScale[1]).SetValue(scale.y);
  DLG_EDIT_FLOAT(dialog, kScale[2]).SetValue(scale.z);
  const GAMMA gamma = sprite.GetExGamma();
  const int shifts[4] = {gamma.GetR(), gamma.GetG(), gamma.GetB(), gamma.GetA()};
  for (int i = 0; i < 4; ++i) {
    SetSpinRange(dialog, kGammaSpins[i], -kShiftLimit, kShiftLimit);
    DLG_EDIT_INT(dialog, kGamma[i]).SetValue(shifts[i]);
  }
  SetSpinRange(dialog, kSideSpin, 0, sideTop);
  DLG_EDIT_INT(dialog, kSide).SetValue(sprite.GetSide());
}

COMMON_CHANGES ReadCommonChanges(HWND dialog, const SPRITE& first, int vidList) {
  COMMON_CHANGES c;
  const DLG_COMBO vids(dialog, vidList);
  // A negative index means no row is chosen, and the type is then not reported as changed.
  if (vids.GetCurSel() >= 0) {
    c.newVid = int(vids.GetCurData());
    c.vid = c.newVid != first.GetVid()->Number;
  }
  c.newSide = DLG_EDIT_INT(dialog, kSide).GetValue();
  c.side = c.newSide != first.GetSide();
  c.newScale = VECTOR3(DLG_EDIT_FLOAT(dialog, kScale[0]).GetValue(), DLG_EDIT_FLOAT(dialog, kScale[1]).GetValue(),
                       DLG_EDIT_FLOAT(dialog, kScale[2]).GetValue());
  const VECTOR3 scale = first.GetScale();
  // A scale of 1/3 shown as 0.333333 differs by about 0.0000003, which is under the tolerance, so
  // it stays unchanged.
  c.scale = std::fabs(c.newScale.x - scale.x) > kScaleTolerance || std::fabs(c.newScale.y - scale.y) > kScaleTolerance ||
            std::fabs(c.newScale.z - scale.z) > kScaleTolerance;
  int shifts[4];
  for (int i = 0; i < 4; ++i) shifts[i] = DLG_EDIT_INT(dialog, kGamma[i]).GetValue();
  // The fields run red, green, blue, alpha, but the constructor takes alpha first.
  c.newGamma = GAMMA(shifts[3], shifts[0], shifts[1], shifts[2]);
  c.gamma = !(c.newGamma == first.GetExGamma());
  const int x = DLG_EDIT_INT(dialog, kX).GetValue(), y = DLG_EDIT_INT(dialog, kY).GetValue(),
            z = DLG_EDIT_INT(dialog, kZ).GetValue();
  const VECTOR3 at = first.GetCoor();
  c.move = x != TruncToInt(at.x) || y != TruncToInt(at.y) || z != TruncToInt(at.z);
  // Measured from the exact position, not the truncated one: x at 10.7 with 15 typed gives 4.3,
  // which lands on 15.
  if (c.move) c.offset = VECTOR3(float(x), float(y), float(z)) - at;
  return c;
}

void CopyPositionFields(HWND dialog) {
  Format("%i,%i,%i", DLG_EDIT_INT(dialog, kX).GetValue(), DLG_EDIT_INT(dialog, kY).GetValue(),
         DLG_EDIT_INT(dialog, kZ).GetValue())
      .ToClipboard(dialog);
}

void PastePositionFields(HWND dialog) {
  STRING text;
  if (text.FromClipboard(dialog) != 0) return;
  int values[3] = {};
  const int read = ScanInts(text.c_str(), values, 3);
  // Fields without a number in the text keep their contents: "12,abc" sets X alone.
  if (read >= 1) DLG_EDIT_INT(dialog, kX).SetValue(values[0]);
  if (read >= 2) DLG_EDIT_INT(dialog, kY).SetValue(values[1]);
}
