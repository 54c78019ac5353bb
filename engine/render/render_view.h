// RENDER_VIEW: what the renderer needs of the loaded map, which lies above
// it: the view (its origin, moving it, map and screen places), whether the
// map's time stands still, the cursor drawn over everything, and the loading
// screen's picture and text, which are sprite types of the map. The map
// implements it and installs it once at start-up (SetRenderView); without
// one the renderer draws as without a map: view at the origin, time running,
// no cursor, no picture.
#pragma once

#include <cstdint>

#include "engine/foundation/vectors.h"

class STRING;
class VID;

class RENDER_VIEW {
 public:
  virtual ~RENDER_VIEW() = default;
  // Whether a map is loaded; without one the answers are the stand-in's.
  virtual bool HasMap() = 0;
  // The map point at the screen's upper-left corner.
  virtual VECTOR2 ViewOrigin() = 0;
  // Moves the view so that the map point lies at the screen's centre; a free
  // look is not kept inside the map first.
  virtual void LookAt(const VECTOR2& point, bool free) = 0;
  // The screen place of a map point through the zoomed view, and the map
  // point under a screen place without the zoom.
  virtual VECTOR2 MapToScreenScaled(const VECTOR2& point) = 0;
  virtual VECTOR2 ScreenToMapSimple(const VECTOR2& point) = 0;
  virtual bool IsTimePaused() = 0;
  // The cursor sprite and the sprites linked behind it, when its type stays
  // on top of everything.
  virtual void DrawTopCursor() = 0;
  // The loading screen: the milliseconds between the picture's frames, the
  // picture drawn at a map point with its next standing frame (the counter
  // wraps at the last one), and the text in the map's text font, centred
  // on a screen point.
  virtual uint32_t PictureFramePeriod(VID* picture) = 0;
  virtual void DrawPicture(VID* picture, const VECTOR2& at, DIRECTION dir, int& frame) = 0;
  virtual void DrawScreenText(const STRING& text, int x, int y) = 0;
};

// Installs the view (null: none); the map's start-up does it once.
void SetRenderView(RENDER_VIEW* view);
// The installed view, or null.
RENDER_VIEW* GetRenderView();
// The installed view, or the renderer's own stand-in that answers as
// without a map.
RENDER_VIEW& RenderView();
