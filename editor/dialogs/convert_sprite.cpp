// "CONVERTSPRITE": every sprite of one type becomes a sprite of another at
// the same place (shifted when asked) with the same direction, the old one
// kept or removed. The values typed are kept for the next opening.
#include <vector>

#include "editor/dialogs/dialog_table.h"
#include "editor/map_edit.h"
#include "engine/foundation/dlg_item.h"
#include "engine/foundation/error_log.h"
#include "engine/render/vid.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "platform/win/dialog.h"

namespace {

constexpr int kSource = 1057;
constexpr int kDestination = 1058;
constexpr int kKeepSource = 2001;
constexpr int kDirections[4] = {1008, 1009, 1011, 1012};
constexpr int kShift[3] = {1007, 1010, 1013};
// Terrain, Object, Unit, Avia, Menu and Railway.
constexpr uint32_t kConvertibleKinds = 126;

CONVERT_SPRITE_STATE& ConvertState() {
  static CONVERT_SPRITE_STATE state;
  return state;
}

// The selected row's type number, or the remembered one without a row.
int ChosenVid(HWND dialog, int id, int remembered) {
  return int(DLG_COMBO(dialog, id).GetCurDataOr(remembered));
}

}  // namespace

const CONVERT_SPRITE_STATE& GetConvertSpriteState() { return ConvertState(); }

void ResetConvertSpriteState() { ConvertState() = CONVERT_SPRITE_STATE(); }

INT_PTR ConvertSpriteProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  MAP_EDIT* edit = EditorOfDialog(dialog, message);
  return edit ? edit->ConvertSpriteDlg(dialog, message, wParam, lParam) : 0;
}

INT_PTR MAP_EDIT::ConvertSpriteDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  CONVERT_SPRITE_STATE& state = ConvertState();
  switch (message) {
    case WM_INITDIALOG:
      FillVidCombo(plat::GetDlgItem(dialog, kSource), kConvertibleKinds, state.sourceVid);
      FillVidCombo(plat::GetDlgItem(dialog, kDestination), kConvertibleKinds, state.destinationVid);
      DLG_CHECK(dialog, kKeepSource).SetCheck(state.keepSource);
      for (int i = 0; i < 4; ++i) DLG_EDIT_INT(dialog, kDirections[i]).SetValue(state.directions[i]);
      for (int i = 0; i < 3; ++i) DLG_EDIT_INT(dialog, kShift[i]).SetValue(state.shift[i]);
      return 1;
    case WM_COMMAND:
      break;
    default:
      return 0;
  }
  if (LOWORD(wParam) == IDCANCEL) {
    plat::EndDialog(dialog, 0);
    return 1;
  }
  if (LOWORD(wParam) != IDOK) return 0;
  state.sourceVid = ChosenVid(dialog, kSource, state.sourceVid);
  state.destinationVid = ChosenVid(dialog, kDestination, state.destinationVid);
  state.keepSource = DLG_CHECK(dialog, kKeepSource).IsChecked();
  for (int i = 0; i < 4; ++i) state.directions[i] = DLG_EDIT_INT(dialog, kDirections[i]).GetValue();
  for (int i = 0; i < 3; ++i) state.shift[i] = DLG_EDIT_INT(dialog, kShift[i]).GetValue();
  ConvertSprites(state.sourceVid, state.destinationVid, state.keepSource,
                 VECTOR3(float(state.shift[0]), float(state.shift[1]), float(state.shift[2])));
  plat::EndDialog(dialog, 1);
  return 1;
}

void MAP_EDIT::ConvertSprites(int sourceNumber, int destinationNumber, bool keepSource, const VECTOR3& shift) {
  if (!IsVidLoaded(sourceNumber) || !GlobalSpriteCollector) return;
  VID* source = GetVid(sourceNumber);
  VID* destination = FindLoadedVid(destinationNumber);
  // The sprites of the type as they are now, by id: the new ones are not
  // converted again, and one that goes meanwhile (with its carrier) is
  // passed over.
  std::vector<int32_t> ids;
  int cursor = 0;
  for (SPRITE* s = GlobalSpriteCollector->FirstInLayer(&cursor, source->Layer); s;
       s = GlobalSpriteCollector->NextInLayer(&cursor, source->Layer))
    if (s->GetVid() == source) ids.push_back(s->GetId());
  int refused = 0;
  for (int32_t id : ids) {
    SPRITE* old = SpriteFromId(id);
    if (!old) continue;
    const VECTOR3 at = old->GetCoor();
    const DIRECTION dir = old->GetDirection();
    // The new sprite first: when its type refuses it, the old one stays.
    SPRITE* made = destination ? CreateSprite(destination, at + shift, dir, nullptr) : nullptr;
    if (!made) {
      ++refused;
      continue;
    }
    if (!keepSource) old->Delete();
  }
  if (refused && ErrorLog)
    ErrorLog->Log("CONVERTSPRITE: %i of %i sprites of vid[%i] not converted: vid[%i] made no sprite for them", refused,
                  int(ids.size()), sourceNumber, destinationNumber);
}
