// INPUT_WORLD: what the input record needs of the loaded map, which sits
// above it: whether a map is loaded and its time stands still, whether its
// menu screen has a current item, whether the current player is paused, the
// map point under a screen point, where the current player's unit stands on
// the screen, and moving the mouse-cursor sprite. The map implements it and
// installs it once at start-up (SetInputWorld); without one the record
// answers "none": no map, no current item, not paused, no unit, no cursor
// sprite.
#pragma once

#include "engine/foundation/vectors.h"

class INPUT_WORLD {
 public:
  virtual ~INPUT_WORLD() = default;
  virtual bool HasMap() = 0;
  virtual bool IsTimePaused() = 0;
  virtual bool MenuHasCurrentItem() = 0;
  virtual bool IsCurrentPlayerPaused() = 0;
  virtual VECTOR2 ScreenToMapSimple(const VECTOR2& point) = 0;
  // The window pixel of the current player's unit; false without a unit.
  virtual bool GetCurrentUnitScreenPosition(VECTOR2* at) = 0;
  // Takes the mouse-cursor sprite, when there is one, to the map point; the
  // sprite keeps its own height.
  virtual void MoveMouseCursor(const VECTOR2& mapPoint) = 0;
};

// Installs the map's side (null: none); the map's start-up does it once.
void SetInputWorld(INPUT_WORLD* world);
// The installed side, or null.
INPUT_WORLD* GetInputWorld();
