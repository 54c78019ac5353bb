// What the unit and the text property dialogs share: the common sprite
// values (type, side, position, colour shift, scale) shown from the first
// selected sprite, read back on OK as what the designer changed, and the
// selection they are written to, last to first.
#pragma once

#include <vector>

#include "engine/foundation/vectors.h"
#include "engine/render/color.h"
#include "platform/win/winuser_defs.h"

class SPRITE;
class SPRITE_LIST;

// The controls both dialogs give the common values.
namespace sprite_fields {
constexpr int kSide = 1031;
constexpr int kSideSpin = 1090;
constexpr int kX = 1064;
constexpr int kY = 1066;
constexpr int kZ = 1067;
// Red, green, blue, alpha and their spins.
constexpr int kGamma[4] = {1007, 1008, 1009, 1016};
constexpr int kGammaSpins[4] = {1106, 1107, 1108, 1111};
constexpr int kScale[3] = {1010, 1011, 1012};
constexpr int kShiftLimit = 255;
}  // namespace sprite_fields

// The editor's own action codes the dialogs send a sprite.
constexpr int ACT_HAS_INT = 56;     // 1 when the number list holds var1
constexpr int ACT_CLEAR_INTS = 57;  // the number list emptied
constexpr int ACT_SET_SIDE = 97;    // the side becomes var1

// The selected sprites from the last to the first (the order OK writes
// them in); empty entries left out.
std::vector<SPRITE*> SelectedLastToFirst(SPRITE_LIST& selection);

// The first selected sprite the property dialogs show. Null when nothing is
// selected; a dialog being opened (WM_INITDIALOG) is then ended with 0.
SPRITE* FirstSelectedOrEnd(SPRITE_LIST& selection, HWND dialog, UINT message);

// A spin's range.
void SetSpinRange(HWND dialog, int spin, int low, int high);

// Every loaded type of the sprite's class as "%04i %s" with its number as
// item data, in number order; the sprite's own type selected.
void FillClassVids(HWND dialog, int id, const SPRITE& sprite);

// Side (spin 0 ... sideTop), position truncated, colour shift (spins
// -255 ... 255) and scale of the sprite.
void ShowCommonFields(HWND dialog, const SPRITE& sprite, int sideTop);

// What the common fields hold that differs from the first sprite.
struct COMMON_CHANGES {
  bool vid = false;
  int newVid = -1;
  bool side = false;
  int newSide = 0;
  bool scale = false;
  VECTOR3 newScale;
  bool gamma = false;
  GAMMA newGamma;
  // The fields differ from the first sprite's truncated position: every
  // sprite moves by the fields minus the first sprite's position.
  bool move = false;
  VECTOR3 offset;
};
COMMON_CHANGES ReadCommonChanges(HWND dialog, const SPRITE& first, int vidList);

// The position fields as "%i,%i,%i" on the clipboard.
void CopyPositionFields(HWND dialog);
// The clipboard's "%i,%i,%i" into x and y: only the numbers it holds change
// their field (one number changes x alone, none changes nothing).
void PastePositionFields(HWND dialog);
