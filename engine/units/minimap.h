// MINIMAP: the small overview panel the editor lays over the map view: the
// whole map scaled into a screen rectangle with the rail network, the fixed
// objects, the units coloured by side and the part of the map in view. A
// click into it pans the view there.
#pragma once

#include <cstdint>

#include "engine/foundation/vectors.h"
#include "engine/render/color.h"

class INPUT;
class SPRITE;

class MINIMAP {
 public:
  static constexpr uint32_t FLAG_SHOWN = 0x1;

  void Show(float x, float y, float width, float height);
  // Hides the panel and fits it into the picture of a sprite.
  void SetFromSprite(SPRITE* sprite);
  VECTOR2 MapToPanel(const VECTOR2& p) const;
  VECTOR2 PanelToMap(const VECTOR2& q) const;
  // At or right of and below the origin, left of and above origin + size.
  bool Contains(const VECTOR2& q) const;
  void DrawPixel(const VECTOR2& p, COLOR colour);
  void DrawDot(const VECTOR2& p, COLOR colour);
  void DrawBigDot(const VECTOR2& p, COLOR colour);
  void Draw();
  // 1 when it used a click.
  int OnMouse(INPUT& input);
  bool IsClicked(INPUT& input) const;
  void ScrollTo(INPUT& input);

  bool IsShown() const { return flags_ & FLAG_SHOWN; }
  const VECTOR2& GetOrigin() const { return origin_; }
  const VECTOR2& GetSize() const { return size_; }

 private:
  void DrawUnit(SPRITE* unit);

  uint32_t flags_ = 0;
  VECTOR2 origin_;
  VECTOR2 size_;
};
