#pragma once
// The map's menu screen: the list of menu sprites (types with U_MENU), which
// menu frames enter when they are made and leave when they are deleted, the
// searches walk for the menu mask, and the input record asks for its current
// item. The list holds one reference per item; destroying a MENU frees its
// array without releasing them (the map deletes the items first).
//
// A menu screen is kept in a ".men" file: a resource file of type "MENU"
// with a "HEAD" element (version, screen size and view origin at saving) and
// one "SPR " element per item (the sprite record and its extra data), ended
// by an element holding -1; older files hold one "SPRI" chunk of records
// back to back, without extra data.
#include "engine/world/sprite_list.h"

#include "engine/foundation/vectors.h"

class INPUT;
class RESOURCE;
class STRING;

// What a ".men" file's "HEAD" element gives: the version, the screen size and
// the view origin at saving.
struct MENU_HEAD {
  int32_t version = 0;
  VECTOR2 screen;
  VECTOR2 origin;
};

class MENU : public SPRITE_LIST {
 public:
  // Flag bits: the left or the right button was released over the item on
  // which it went down.
  static constexpr int MENU_LEFT_CLICK = 0x1;
  static constexpr int MENU_RIGHT_CLICK = 0x2;
  // The version SaveToFile writes.
  static constexpr int kFileVersion = 19;

  MENU() = default;

  // Adds the items of a ".men" file, placed for the current screen: 0, or 1
  // on failure (reported; items added before the failure stay).
  int LoadFromFile(const STRING& name);
  // Writes the menu as a ".men" file (through a temporary file renamed over
  // the old one): 0, or 1 on failure.
  int SaveToFile(const STRING& name);
  // Destroys the items that the file would place where they still stand: 0,
  // or 1 on failure.
  int DeleteFromFile(const STRING& name);

  // Forgets the sprite as current item when it is that one, then takes it
  // out of the list; SPRITE_LIST::Remove's result.
  int RemoveItem(SPRITE* s);
  SPRITE* GetCurrentItem() const { return current_; }
  void SetCurrentItem(SPRITE* s) { current_ = s; }
  // The current item's sprite-type number, 0 without one.
  int GetSelectedVidNumber() const;
  // The current item's direction index, 0 without one.
  int GetSelectedDirection() const;
  // The first item in list order with the name, or null.
  SPRITE* FindNamed(const STRING& name) const;
  int IsActive() const { return flags_ & MENU_LEFT_CLICK; }
  int IsFlag2() const { return (flags_ & MENU_RIGHT_CLICK) ? 1 : 0; }
  int GetFlags() const { return flags_; }
  void SetFlags(int flags) { flags_ = flags; }
  // Follows the mouse over the items once per frame: the current item, the
  // items' states and the click flags.
  void Update(INPUT* input);
  void Error(unsigned kind, const char* text, int number) const;

 private:
  // Opens the file and reads its "HEAD" element; false (reported) when
  // either fails.
  bool OpenMenuFile(RESOURCE& res, const STRING& name, MENU_HEAD& head) const;

  int flags_ = 0;
  SPRITE* current_ = nullptr;  // not a reference
};

// The item under the mouse when a button last went down; null when none.
SPRITE* GetMenuPressedItem();
