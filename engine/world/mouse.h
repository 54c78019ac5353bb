// MOUSE: the mouse cursor as a sprite. In system mode the sprite is not drawn
// and one of 36 animated cursors from the data tree ("cursores\" + name +
// ".ani") is shown; in sprite mode the system cursor is hidden and the sprite,
// of the map's sprite type 1, is drawn by the layer drawing. The cursor index
// is the sprite's animation number. The cursor sprite never stands in the
// spatial index; sprites hang on it through its link chain.
#pragma once

#include "engine/world/sprite.h"
#include "platform/win/winuser_defs.h"

class MOUSE : public SPRITE {
 public:
  static constexpr int kCursorCount = 36;

  // Builds the sprite with no cursor loaded, in system mode; unless the type
  // is EmptyVid, takes the sprite and its link chain out of the spatial
  // index. Holds one reference on itself.
  MOUSE(VID* vid, const VECTOR3& coor, DIRECTION dir, SPRITE* link);
  ~MOUSE() override;

  // '=' sets the cursor index, '?' moves the system pointer within the
  // renderer's window, '>' changes the sprite type (with the chain briefly
  // in the index); every other code is the sprite's.
  int Action(int code, int var1, int var2, int var3) override;
  // Only in sprite mode while loaded.
  void Draw() override;

  void LoadCursors();
  void ReleaseCursors();
  int AreCursorsUnloaded() const { return !loaded_; }
  void UseSystemCursor();
  void UseSpriteCursor();
  // Indices outside 0 to 35 are ignored.
  void SetCursorIndex(int index);
  // Turns the cursor and the linked sprite of its type's link type.
  void SetDirection(DIRECTION d);
  int IsSystemCursor() const { return systemMode_; }
  HCURSOR GetCursorHandle(int index) const {
    return index >= 0 && index < kCursorCount ? cursors_[index] : nullptr;
  }
  // The cursor file name of an index ("arrow", "small - move", ...), null
  // outside the table.
  static const char* CursorName(int index);

 private:
  void SetChainInIndex(bool inIndex);

  int systemMode_ = 1;
  HCURSOR cursors_[kCursorCount] = {};
  int loaded_ = 0;
};

// The cursor sprite is a MOUSE that shows the system's cursors.
bool MouseUsesSystemCursor();
// The cursor chain is drawn by the layer drawing: there is a cursor sprite,
// it is not shown as a system cursor and its type does not stay on top.
bool IsCursorChainInLayers();

// MOUSETIPS: the delayed tip under a resting mouse, a text sprite of the
// map's type 15 with the text the map gives, refreshed every 500 ms.
class INPUT;

class MOUSETIPS {
 public:
  MOUSETIPS() = default;
  virtual ~MOUSETIPS();
  MOUSETIPS(const MOUSETIPS&) = delete;
  MOUSETIPS& operator=(const MOUSETIPS&) = delete;

  int HasTip() const { return tip_ != nullptr; }
  SPRITE* GetTip() const { return tip_; }
  // Destroys the tip sprite.
  void DeleteTip();
  // Forgets the tip when it is the sprite being deleted (not destroying it).
  void OnSpriteDelete(SPRITE* s);
  // Once per frame.
  void Update(INPUT* input);

 private:
  SPRITE* tip_ = nullptr;
};

// The rest time the tip update measures: the last mouse position, the time
// of its last movement and the text of the tip shown.
void ResetMouseTipsState();
