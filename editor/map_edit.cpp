#include "editor/map_edit.h"

#include "engine/foundation/error_log.h"
#include "engine/media/sound.h"
#include "engine/render/graph.h"
#include "engine/render/vid.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "platform/win/menu.h"
#include "platform/win/window.h"

MAP_EDIT::MAP_EDIT(HINSTANCE instance, HINSTANCE previous, const STRING& commandLine, int showCommand,
                   GRAPH_PARAMS& params)
    : MAP(instance, previous, commandLine, showCommand, params) {
  SetFlag(MAP_EDITOR, true);
  // A start-up that stopped early leaves no renderer or sprite index to load into.
  if (IsStarted()) Load(GetRequestedMap());
}

MAP_EDIT::~MAP_EDIT() = default;

bool MAP_EDIT::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == CMD_RUN_TIME) {
    ToggleRunTime();
    return true;
  }
  return MAP::WndProc(window, message, wParam, lParam);
}

void MAP_EDIT::ToggleRunTime() {
  editFlags_ ^= EDIT_RUN_TIME;
  HMENU menu = GetWindow() ? plat::GetMenu(GetWindow()) : nullptr;
  if (menu) plat::CheckMenuItem(menu, CMD_RUN_TIME, MF_BYCOMMAND | (IsRunTime() ? MF_CHECKED : MF_UNCHECKED));
  if (editFlags_ & EDIT_HAS_RUN) return;
  // A map that has run is no longer the map that was loaded: it may not be
  // saved over it.
  editFlags_ |= EDIT_HAS_RUN;
  if (menu) {
    plat::EnableMenuItem(menu, CMD_SAVE, MF_BYCOMMAND | MF_GRAYED);
    plat::EnableMenuItem(menu, CMD_SAVE_AS, MF_BYCOMMAND | MF_GRAYED);
  }
}

void MAP_EDIT::Load(STRING name) {
  MAP::Load(name);
  const VECTOR2 size = GetSize();
  SetBounds(VECTOR2(-kEditorViewMargin, -kEditorViewMargin), size + VECTOR2(kEditorViewMargin, kEditorViewMargin));
  SCRIPT& script = GetScript();
  script.Load(kEditorDefaultScript);
  script.Run(-1, "iii", 0, 0, 0);
  script.Clear();
  fileName_ = GetMapFileName();
  if (GetWindow()) plat::SetWindowText(GetWindow(), fileName_.c_str());
  // A map opened afresh may be saved again.
  editFlags_ &= ~uint32_t(EDIT_HAS_RUN);
  if (HMENU menu = GetWindow() ? plat::GetMenu(GetWindow()) : nullptr) {
    plat::EnableMenuItem(menu, CMD_SAVE, MF_BYCOMMAND | MF_ENABLED);
    plat::EnableMenuItem(menu, CMD_SAVE_AS, MF_BYCOMMAND | MF_ENABLED);
  }
}

SPRITE* MAP_EDIT::CreateSprite(VID* vid, const VECTOR3& coor, DIRECTION dir, SPRITE* parent) {
  if (!vid || vid == &EmptyVid) return nullptr;
  if (vid->Flags & VF_REGION_CONVERSION) {
    vid = ConvertRegionVid(vid, coor);
    if (!vid || vid == &EmptyVid) return nullptr;
  }
  if (vid->InstanceLimit >= 0 && vid->GetSpriteCount() >= vid->InstanceLimit) return nullptr;
  if (SPRITE* made = CreateEditorClass(vid, coor, dir, parent)) return made;
  return MAP::CreateSprite(vid, coor, dir, parent);
}

SPRITE* MAP_EDIT::CreateEditorClass(VID*, const VECTOR3&, DIRECTION, SPRITE*) {
  // The editor makes no class of its own: civil robots (20), creatures (25)
  // and balloons (26) come from the map's factory like every other kind, so
  // the editor and a running map make the same objects.
  return nullptr;
}
