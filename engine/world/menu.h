#pragma once
// The map's menu screen: the list of menu sprites (types with U_MENU), which
// menu frames enter when they are made and leave when they are deleted, the
// searches walk for the menu mask, and the input record asks for its current
// item. The list holds one reference per item; destroying a MENU frees its
// array without releasing them (the map deletes the items first).
#include "engine/world/sprite_list.h"

class MENU : public SPRITE_LIST {
 public:
  // Flag bits: the left or the right button was released over the item on
  // which it went down.
  static constexpr int MENU_LEFT_CLICK = 0x1;
  static constexpr int MENU_RIGHT_CLICK = 0x2;

  MENU() = default;

  // Forgets the sprite as current item when it is that one, then takes it
  // out of the list; SPRITE_LIST::Remove's result.
  int RemoveItem(SPRITE* s);
  SPRITE* GetCurrentItem() const { return current_; }
  void SetCurrentItem(SPRITE* s) { current_ = s; }
  // The current item's sprite-type number, 0 without one.
  int GetSelectedVidNumber() const;
  int GetFlags() const { return flags_; }
  void SetFlags(int flags) { flags_ = flags; }

 private:
  int flags_ = 0;
  SPRITE* current_ = nullptr;  // not a reference
};
