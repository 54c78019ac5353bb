// MESSAGE: the small scrolling panel of message lines a player owns. Each
// line is a text sprite made by the map's sprite factory, with an icon sprite
// when it carries a map point. New lines take the bottom row, older ones move
// up a row at a time, and the top line goes when a new one needs the room or
// the panel's line time passes. Lines can also wait in a queue first.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/text_string.h"
#include "engine/foundation/vectors.h"

class SPRITE;

// One queued line: its text, map point and the game time still to wait.
struct MESSAGE_STACK {
  STRING text;
  float x = 0.0f;
  float y = 0.0f;
  uint32_t delay = 0;
};

class MESSAGE {
 public:
  static constexpr int kMaxLines = 45;

  // The panel's rows are clamped to 1..45.
  MESSAGE(int fontVid, int iconVid, float x, float y, int lineCount, uint32_t lineTime);
  virtual ~MESSAGE();
  MESSAGE(const MESSAGE&) = delete;
  MESSAGE& operator=(const MESSAGE&) = delete;

  // Forgets a sprite that is being deleted wherever a row holds it.
  virtual void OnSpriteDelete(SPRITE* sprite);

  // Shows a line at once in the bottom row; an empty text does nothing. A
  // point of (-1, -1) makes no icon.
  void AddLine(const STRING& text, float px, float py);
  // Queues a line to show after the game constants' message time.
  void AddText(const STRING& text, float px, float py);
  // The per-frame step: the queue, then the line time, then a click on a
  // row's icon in the menu screen pans the view to the row's map point.
  void Tact();
  // Moves every row up by one; the top row's sprites go.
  void ShiftLines();
  // Deletes every row's icon and text sprite.
  void DeleteSprites();

  // Where the panel stands on the screen, and which way new rows push the
  // old ones (-1 up, +1 down).
  void SetPlace(float x, float y) {
    x_ = x;
    y_ = y;
  }
  VECTOR2 GetPlace() const { return VECTOR2(x_, y_); }
  void SetDirection(int direction) { direction_ = direction; }

  int GetLineCount() const { return lineCount_; }
  SPRITE* GetText(int row) const { return texts_[row]; }
  SPRITE* GetIcon(int row) const { return icons_[row]; }
  // The text a row shows ("" when the row is empty) and its map point.
  const STRING& GetLineText(int row) const { return lineTexts_[row]; }
  float GetPointX(int row) const { return pointX_[row]; }
  float GetPointY(int row) const { return pointY_[row]; }
  size_t GetQueueSize() const { return queue_.size(); }

 private:
  int LineHeight() const;
  void LookAtSelectedLine();
  // The map point of the bottom row's sprites: y then lies `below` under
  // the row's top on screen, with the 2000 of height that lifts it back.
  float BottomRowY(float below) const;

  int lineCount_;
  uint32_t lineTime_;
  int fontVid_;
  int iconVid_;
  float x_;
  float y_;
  int direction_ = -1;
  uint32_t lastShift_ = 0;
  SPRITE* icons_[kMaxLines] = {};
  SPRITE* texts_[kMaxLines] = {};
  float pointX_[kMaxLines] = {};
  float pointY_[kMaxLines] = {};
  STRING lineTexts_[kMaxLines];
  std::vector<MESSAGE_STACK> queue_;
};
