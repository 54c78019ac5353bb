// The map's camera: centring the view on a point, kept inside the camera's
// bounds, with the sprites that stand on the screen rather than on the map
// (the menu's and the mouse cursor's) moved along; the per-frame scroll by
// the screen edges, the move actions and the follow modes; and the
// conversion of map points to the zoomed screen.
#include <algorithm>

#include "engine/foundation/edition.h"
#include "engine/foundation/game_clock.h"
#include "engine/map/game_constants.h"
#include "engine/map/map.h"
#include "engine/render/graph.h"
#include "engine/world/menu.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"

namespace {

// The pointer within this many pixels of a screen edge scrolls the view.
constexpr float kEdge = 5.0f;
// The scroll speed grows by this much per frame, pixels per ms.
constexpr float kScrollStepX = 0.04f;
constexpr float kScrollStepY = 0.03f;
// The move actions' input codes.
constexpr int kCodeUp = 1;
constexpr int kCodeDown = 2;
constexpr int kCodeLeft = 3;
constexpr int kCodeRight = 4;
// The look-ahead's strength: the man's view shift over this, kept within
// the two limits.
constexpr float kShiftPerStrength = 30.0f;
constexpr float kMinStrength = 4.0f;
constexpr float kMaxStrength = 20.0f;
// Velocities are per ms: the follow modes cover their distance in a second.
constexpr float kFollowTime = 1000.0f;
// The view transform's z.
constexpr float kViewDepth = 128.0f;

void ShiftSprite(SPRITE* s, const VECTOR2& by) {
  if (!s) return;
  const VECTOR3& c = s->GetCoor();
  s->SetCoor(VECTOR3(c.x + by.x, c.y + by.y, c.z));
}

VECTOR2 Truncated(const VECTOR2& v) { return VECTOR2(float(TruncToInt(v.x)), float(TruncToInt(v.y))); }

}  // namespace

D3DMATRIX MAP::ViewMatrix(const VECTOR2& origin, const VECTOR3& scale, const VECTOR2& viewportMin,
                          const VECTOR2& viewportMax) {
  // A zero zoom would divide by zero: the view is then unzoomed.
  const VECTOR2 zoom(scale.x != 0.0f ? scale.x : 1.0f, scale.y != 0.0f ? scale.y : 1.0f);
  const VECTOR2 t = VECTOR2() - Truncated(origin * zoom) / zoom - (viewportMin + viewportMax) * 0.5f;
  D3DMATRIX m{};
  m._11 = 1.0f;
  m._22 = 1.0f;
  m._32 = -1.0f;
  m._33 = 1.0f;
  m._41 = t.x;
  m._42 = t.y;
  m._43 = kViewDepth;
  m._44 = 1.0f;
  return m;
}

void MAP::LookAt(const VECTOR2& point, int mode) {
  if (mode == LOOK_AT_PAN) {
    if (GlobalGraph) GlobalGraph->SetEffect(GRAPH::EFF_PAN, TruncToInt(point.x), TruncToInt(point.y), -1);
    return;
  }
  const VECTOR2 screen = GlobalGraph ? GlobalGraph->GetScreenSize() : VECTOR2();
  VECTOR2 o = point - screen * 0.5f;
  if (!(mode & LOOK_AT_FREE)) {
    // The bounds hold what the viewport shows, less the zoom's margin.
    const VECTOR2 margin = GlobalGraph ? GlobalGraph->GetScaleOffset() : VECTOR2();
    const VECTOR2 low = GlobalGraph ? GlobalGraph->GetViewportMin() : VECTOR2();
    const VECTOR2 high = GlobalGraph ? GlobalGraph->GetViewportMax() : VECTOR2();
    o += margin;
    if (o.x < bounds_[0] - low.x) o.x = bounds_[0] - low.x;
    if (o.y < bounds_[2] - low.y) o.y = bounds_[2] - low.y;
    o -= margin * 2.0f;
    if (o.x > bounds_[1] - high.x) o.x = bounds_[1] - high.x;
    if (o.y > bounds_[3] - high.y) o.y = bounds_[3] - high.y;
    o += margin;
  }
  o = Truncated(o);
  VECTOR2* origin = GetViewOrigin();
  const VECTOR2 moved = o - *origin;
  if ((moved.x != 0.0f || moved.y != 0.0f) && !(mode & LOOK_AT_FREE)) {
    if (MENU* menu = GetMenu()) {
      int cursor = 0;
      for (SPRITE* s = menu->First(&cursor); s; s = menu->Next(&cursor)) ShiftSprite(s, moved);
    }
    ShiftSprite(MouseCursorSprite, moved);
  }
  *origin = o;
  if (!GlobalGraph) return;
  // The later edition's view matrix is the renderer's own, turned by its
  // view direction and scaled by its zoom.
  if (IsLaterEdition()) {
    const VECTOR3 scale = GlobalGraph->GetScale();
    GlobalGraph->SetViewMatrix(GlobalGraph->GetViewDirection(), scale.x, scale.y);
    return;
  }
  const D3DMATRIX view =
      ViewMatrix(o, GlobalGraph->GetScale(), GlobalGraph->GetViewportMin(), GlobalGraph->GetViewportMax());
  GlobalGraph->SetTransform(D3DTS_VIEW, &view, nullptr);
}

float MAP::ScrollAxis(float velocity, float pointer, float screen, bool lowCode, bool highCode, float step,
                      float limit) const {
  // A pointer whose place is not known since the input was reset (a map
  // load resets it) lies at no edge: the view stays where the map put it
  // until the pointer is seen.
  const bool edges = (viewMode_ & VIEW_EDGE_SCROLL) != 0 && input_.IsPointerKnown();
  const bool actions = (viewMode_ & VIEW_ACTION_SCROLL) != 0;
  const float slower = velocity <= -limit ? velocity : velocity - step;
  const float faster = velocity >= limit ? velocity : velocity + step;
  if (edges && pointer <= kEdge) return slower;
  if (edges && pointer >= screen - kEdge) return faster;
  if (actions && lowCode) return slower;
  if (actions && highCode) return faster;
  return 0.0f;
}

void MAP::ScrollByEdges() {
  const VECTOR2 screen = GlobalGraph ? GlobalGraph->GetScreenSize() : VECTOR2();
  const VECTOR2 half = screen * 0.5f;
  const VECTOR2 pointer = input_.GetMousePos();
  VECTOR2& v = scrollVelocity_;
  if (viewMode_ & (VIEW_EDGE_SCROLL | VIEW_ACTION_SCROLL)) {
    v.x = ScrollAxis(v.x, pointer.x, screen.x, input_.Get(kCodeLeft) != 0, input_.Get(kCodeRight) != 0,
                     kScrollStepX, GameConstants.maxScrollSpeedX);
    v.y = ScrollAxis(v.y, pointer.y, screen.y, input_.Get(kCodeUp) != 0, input_.Get(kCodeDown) != 0, kScrollStepY,
                     GameConstants.maxScrollSpeedY);
  } else {
    v = VECTOR2(0.0f, 0.0f);
  }

  SPRITE* unit = GetCurrentPlayerUnit();
  const bool still = v.x == 0.0f && v.y == 0.0f;
  if (unit && (viewMode_ & VIEW_FOLLOW)) {
    v = (unit->GetScreenPosition() - half) / kFollowTime * followFactor_;
  } else if (unit && (viewMode_ & VIEW_LOOK_AHEAD) && still) {
    const VECTOR2 lo(std::min(lookAhead_[0].x, lookAhead_[1].x), std::min(lookAhead_[0].y, lookAhead_[1].y));
    const VECTOR2 hi(std::max(lookAhead_[0].x, lookAhead_[1].x), std::max(lookAhead_[0].y, lookAhead_[1].y));
    const VECTOR2 p(std::clamp(pointer.x, lo.x, hi.x), std::clamp(pointer.y, lo.y, hi.y));
    VECTOR2 shift;
    if (!MapWorld.GetViewShift || !MapWorld.GetViewShift(unit, &shift)) shift = VECTOR2();
    const float k = std::clamp(shift.Length() / kShiftPerStrength, kMinStrength, kMaxStrength);
    const VECTOR2 centre = (lookAhead_[0] + lookAhead_[1]) * 0.5f;
    v = ((unit->GetScreenPosition() + p) * 0.5f - centre) * (k * followFactor_ / kFollowTime);
  } else if (unit && (viewMode_ & VIEW_CENTRED) && still) {
    LookAt(unit->GetScreenPosition() + *GetViewOrigin(), 0);
    return;
  }
  const float elapsed = float(GameClock - PreviousGameClock);
  LookAt(half + *GetViewOrigin() + v * elapsed, 0);
}
