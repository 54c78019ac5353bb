/*
 * Ties a sprite whose type is a menu type to the map's menu: it converts the screen position on
 * the way into SPRITE, adds itself once built, and leaves the menu on destruction.
 */
#include "engine/world/frame.h"

#include "engine/world/menu.h"
#include "engine/world/world_host.h"

namespace {

constexpr int kTypewriterStep = 130;

// A menu type's position is a screen point: it becomes the map point under
// it (without zoom); z stays.
VECTOR3 PlaceOf(VID* vid, VECTOR3 position) {
  if (!vid || !vid->TestSpriteType(U_MENU) || !GlobalWorld) return position;
  const VECTOR2 p = GlobalWorld->ScreenToMapSimple(VECTOR2(position.x, position.y));
  return VECTOR3(p.x, p.y, position.z);
}

MENU* MapMenu() { return GlobalWorld ? GlobalWorld->GetMenu() : nullptr; }

}  // namespace

FRAME::FRAME(VID* vid, VECTOR3 position, DIRECTION dir, SPRITE* parent)
    : SPRITE(vid, PlaceOf(vid, position), dir, parent) {
  if (IsMenuType())
    if (MENU* menu = MapMenu()) menu->Add(this);
}

FRAME::~FRAME() {
  if (IsMenuType()) {
    if (MENU* menu = MapMenu()) menu->RemoveItem(this);
    if (GlobalWorld) GlobalWorld->OnSpriteDelete(this);
  }
}

int FRAME::Action(int code, int var1, int var2, int var3) {
  if (code != kTypewriterStep) return SPRITE::Action(code, var1, var2, var3);
  // Only a living frame still in ANI_BIRTH changes; in each case the code ends here with 0 and
  // never reaches SPRITE::Action.
  if (!IsDying() && animation == ANI_BIRTH) ChangeAnimation(ANI_STAND);
  return 0;
}
