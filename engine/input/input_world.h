// What the input record needs of the menus, players and sprites, which sit
// above it: whether the menu screen has a current item, whether a player is
// paused, where a sprite stands on the screen, and moving the mouse-cursor
// sprite. The map hands out the objects (MAP::GetMenu, GetCurrentPlayer,
// GetCurrentPlayerUnit); the sprite world fills this table with the one
// operation the input needs of each. An entry left empty answers "none": no
// current item, not paused, no unit, no cursor sprite.
#pragma once

#include "engine/foundation/vectors.h"

class MENU;
class PLAYER;
class SPRITE;

struct INPUT_WORLD {
  // MENU::GetCurrentItem() != null
  bool (*MenuHasCurrentItem)(MENU* menu) = nullptr;
  // PLAYER::IsPaused()
  bool (*IsPlayerPaused)(PLAYER* player) = nullptr;
  // SPRITE::GetScreenPosition(), in window pixels
  VECTOR2 (*GetScreenPosition)(SPRITE* sprite) = nullptr;
  // When the mouse-cursor sprite exists: MOUSE->SetCoor((map point, its own height))
  void (*MoveMouseCursor)(const VECTOR2& mapPoint) = nullptr;
};

extern INPUT_WORLD InputWorld;
