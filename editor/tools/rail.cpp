// The rail tool of the mouse. A railway is drawn cell by cell along the
// pointer's path: each step goes in one of eight octants, turns at most 45
// degrees from the last, and the piece left behind gets the picture that
// joins the octant it was entered in to the octant it is left in, sloped
// where the track climbs or falls one height step toward the cursor's height.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "editor/map_edit.h"
#include "engine/foundation/error_log.h"
#include "engine/input/input_map.h"
#include "engine/units/rail.h"
#include "engine/world/act.h"
#include "engine/world/mouse.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"

namespace {

// Octants 0 to 7 clockwise from up (-y): the cell step of each.
constexpr int kOctantDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kOctantDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// The turn limit: row, the octant the track arrived in; column, the octant
// toward the pointer; value, the octant of the next step (kNoTurn: more than
// 45 degrees, not allowed).
constexpr int kNoTurn = 9;
constexpr int kTurn[8][8] = {
    {0, 1, 1, 9, 9, 9, 7, 7}, {0, 1, 2, 2, 9, 9, 9, 0}, {1, 1, 2, 3, 3, 9, 9, 9}, {9, 2, 2, 3, 4, 4, 9, 9},
    {9, 9, 3, 3, 4, 5, 5, 9}, {9, 9, 9, 4, 4, 5, 6, 6}, {7, 9, 9, 9, 5, 5, 6, 7}, {0, 0, 9, 9, 9, 6, 6, 7},
};

// The flat piece that joins entry octant a (row) to exit octant b (column),
// and which of the two sloped sets rises in the direction of travel;
// kNoPiece in both where no piece joins them.
constexpr int kNoPiece = 36;
constexpr int kPiece[8][8] = {
    {0, 4, 36, 36, 36, 36, 36, 5},  {7, 2, 11, 36, 36, 36, 36, 36}, {36, 9, 1, 8, 36, 36, 36, 36},
    {36, 36, 10, 3, 5, 36, 36, 36}, {36, 36, 36, 6, 0, 7, 36, 36},  {36, 36, 36, 36, 4, 2, 9, 36},
    {36, 36, 36, 36, 36, 11, 1, 10}, {6, 36, 36, 36, 36, 36, 8, 3},
};
constexpr int kSlope[8][8] = {
    {0, 0, 36, 36, 36, 36, 36, 0},  {1, 0, 1, 36, 36, 36, 36, 36},  {36, 0, 0, 0, 36, 36, 36, 36},
    {36, 36, 1, 1, 1, 36, 36, 36},  {36, 36, 36, 0, 1, 0, 36, 36},  {36, 36, 36, 36, 1, 1, 1, 36},
    {36, 36, 36, 36, 36, 0, 1, 0},  {1, 36, 36, 36, 36, 36, 1, 0},
};

// Flat pieces, then the same pieces sloped one way, then the other way.
constexpr int kFlatPieces = 12;

// The system's pointer on or off over the cursor sprite. The mouse takes a
// type of its own for either mode, but in the editor its type is the current
// sprite type, which the tools go on placing: it gets that type back.
void ShowSystemCursor(MOUSE& mouse, bool system) {
  if ((mouse.IsSystemCursor() != 0) == system) return;
  VID* type = mouse.GetVid();
  if (system)
    mouse.UseSystemCursor();
  else
    mouse.UseSpriteCursor();
  if (mouse.GetVid() != type && type != &EmptyVid) mouse.Action(ACT_CHANGE_VID, type->Number, 0, 0);
}

// The octant (0 to 7) of a direction byte: the nearest of the eight.
int OctantOf(DIRECTION d) { return ((d.GetValue() + 16) >> 5) & 7; }

}  // namespace

float MAP_EDIT::RoundToRailHeight(float z, float height) {
  if (height == 0.0f) return z;
  return z >= 0.0f ? height * std::ceil(z / height) : height * std::floor(z / height);
}

// ---- Fitting a piece's picture ----

int MAP_EDIT::FitRail(SPRITE* rail, int a, int b, float previousHeight, float cursorHeight) {
  // Both ends open is no piece at all: there is no row to read.
  if (!rail || a < -1 || a > 7 || b < -1 || b > 7 || (a == -1 && b == -1)) return 1;
  if ((a == -1 || b == -1) && GlobalSpriteCollector) {
    // A track end that meets a piece standing at exactly this point goes on
    // from it: the piece's own entry octant becomes a.
    const VECTOR3 at = rail->GetCoor();
    // The layer's sprites drawn over the point (the layer lists file a
    // sprite by where it is drawn, y - z).
    LIST<SPRITE*> near;
    GlobalSpriteCollector->CollectInCircle(rail->GetVid()->Layer, VECTOR2(at.x, at.y - at.z), near);
    for (int k = 0; k < near.Count() && a == -1; ++k) {
      SPRITE* other = near[k];
      if (other == rail || !other->IsClass(B_RAIL) || other->GetCoor() != at) continue;
      const int p = other->GetDirectionIndex() % kFlatPieces;
      for (int l = 0; l < 8 && a == -1; ++l)
        for (int c = 0; c < 8 && a == -1; ++c)
          if (kPiece[l][c] == p && (b == -1 || b == l || b == ((l + 1) & 7) || b == ((l + 7) & 7))) a = l;
    }
  }
  const int column = b != -1 ? b : a;
  const int row = a != -1 ? a : b;
  const int piece = kPiece[row][column];
  // No piece joins the two octants: the rail keeps the picture it has.
  if (piece == kNoPiece) return 1;
  const int slope = kSlope[row][column];
  int picture = piece;
  // A piece below the one before it falls from it, whatever the cursor's
  // height: its entry end has to meet that piece's end. Only a piece that
  // does not fall may climb toward the cursor.
  if (previousHeight > rail->GetZ())
    picture += kFlatPieces + kFlatPieces * (1 - slope);
  else if (cursorHeight > rail->GetZ())
    picture += kFlatPieces + kFlatPieces * slope;
  const int views = std::max(1, rail->GetVid()->NoDir);
  rail->Action(RAIL::ACT_LAY_RAIL, picture * 256 / views, 0, 0);
  return 0;
}

// ---- Laying the stroke ----

bool MAP_EDIT::NextRailStep(const VID* vid, const VECTOR2& from, int q, const VECTOR2& pointer, const VECTOR2& reach,
                            bool release, RAIL_STEP& step) const {
  // 2. The octant toward the pointer, turned by at most 45 degrees.
  if (pointer == from) return false;
  const int toward = OctantOf(DIRECTION(pointer - from));
  const int d = q == -1 ? toward : kTurn[q][toward];
  if (d == kNoTurn) return false;
  // 3. The next cell, and whether the pointer lies ahead of it.
  const VECTOR2 next(from.x + float(kOctantDx[d]) * vid->SizeXYZ.x, from.y + float(kOctantDy[d]) * vid->SizeXYZ.y);
  const int e = kTurn[d][OctantOf(DIRECTION(pointer - next))];
  // 5. A piece is laid once the middle of the pointer's own cell has come
  // nearer to the next cell than to the last piece: the track reaches the
  // cell the pointer is in, wherever in its cell the press was (the moved
  // pointer above only steers). While the button is held a turn waits
  // until the pointer no longer lies behind the turned cell, so that a
  // pointer passing beside the track does not turn it; where the button
  // goes up within the turned cell, the track turns into it.
  const VECTOR2 reachCell = CellMiddle(reach, vid);
  if ((reachCell - next).Length() >= (reachCell - from).Length()) return false;
  const bool inNext = std::fabs(reach.x - next.x) <= vid->SizeXYZ.x / 2.0f &&
                      std::fabs(reach.y - next.y) <= vid->SizeXYZ.y / 2.0f;
  if (e == kNoTurn && q != -1 && d != q && !(release && inNext)) return false;
  step.next = next;
  step.octant = d;
  return true;
}

bool MAP_EDIT::StepRail(VID* vid, const VECTOR2& pointer, const VECTOR2& reach, bool release) {
  SPRITE* cursor = MouseCursorSprite;
  RAIL_STROKE& stroke = railStroke_;
  SPRITE_LIST& pieces = GetSelection();
  const float h = vid->SizeXYZ.z;
  SPRITE* last = pieces[pieces.Count() - 1];
  RAIL_STEP step;
  if (!NextRailStep(vid, last->GetCoor2(), stroke.q, pointer, reach, release, step)) return false;
  const VECTOR2 next = step.next;
  const int d = step.octant;
  const VECTOR3 from = last->GetCoor();
  // 4.
  if (pieces.Count() > 1) stroke.previousHeight = pieces[pieces.Count() - 2]->GetZ();
  float z = GetZOffset();
  if (TestEditFlag(EDIT_GROUND0)) z += GetVidGroundZ(vid, next, cursor->GetDirection());
  cursor->SetZ(RoundToRailHeight(z, h));
  const float target = cursor->GetZ();
  // A piece that falls from the one before it ends at its own height: the
  // track climbs again from the next piece on.
  const bool falls = stroke.previousHeight > from.z;
  FitRail(last, stroke.q, d, stroke.previousHeight, target);
  stroke.previousHeight = from.z;
  const float z2 = target < from.z ? from.z - h : target > from.z && !falls ? from.z + h : from.z;
  const int mark = GetUndo().GetOpenCount();
  SPRITE* piece = PlaceSprite(vid, VECTOR3(next.x, next.y, z2), 1);
  if (!piece) return false;
  pieces.Add(piece);
  NoteLaidRail(piece);
  stroke.q = d;
  stroke.octants.push_back(d);
  stroke.undoMarks.push_back(mark);
  return true;
}

void MAP_EDIT::TakeBackRail(int count) {
  RAIL_STROKE& stroke = railStroke_;
  SPRITE_LIST& pieces = GetSelection();
  const int keep = pieces.Count() - count;
  if (count < 1 || keep < 1 || int(stroke.undoMarks.size()) != pieces.Count()) return;
  // Hiding the pieces takes them out of the selection.
  GetUndo().TakeBack(stroke.undoMarks[size_t(keep)]);
  pieces.Truncate(keep);
  ForgetLaidRails(size_t(count));
  stroke.octants.resize(size_t(keep));
  stroke.undoMarks.resize(size_t(keep));
  stroke.q = stroke.octants.back();
  stroke.previousHeight = keep > 1 ? pieces[keep - 2]->GetZ() : stroke.start.z;
}

void MAP_EDIT::EndRailInCell(VID* vid, const VECTOR2& reach) {
  RAIL_STROKE& stroke = railStroke_;
  SPRITE_LIST& pieces = GetSelection();
  const VECTOR2 target = CellMiddle(reach, vid);
  auto reached = [&] { return pieces[pieces.Count() - 1]->GetCoor2() == target; };
  // The pointer, moved as if pressed in the middle of its cell, steers the
  // track; where the release point's own cell lies off that line (a drag
  // between straight and 45 degrees, or pressed off the middle), the track
  // stops short of it. It goes on, steered at that cell's middle.
  constexpr int kMostPieces = 256;
  for (int n = 0; n < kMostPieces && !reached() && StepRail(vid, target, reach, true); ++n) {
  }
  if (reached() || int(stroke.octants.size()) != pieces.Count()) return;
  // The track ran straight on past the place where it had to turn toward
  // that cell (it lies beside the end, more than 45 degrees off): from the
  // piece one or two back, where the cell can be reached, the last pieces
  // are laid again toward it.
  constexpr int kMostTakenBack = 2;
  for (int back = 1; back <= kMostTakenBack && back < pieces.Count(); ++back) {
    const int from = pieces.Count() - 1 - back;
    VECTOR2 at = pieces[from]->GetCoor2();
    int q = stroke.octants[size_t(from)];
    RAIL_STEP step;
    bool reachable = false;
    for (int n = 0; n < kMostPieces && !reachable && NextRailStep(vid, at, q, target, reach, true, step); ++n) {
      at = step.next;
      q = step.octant;
      reachable = at == target;
    }
    if (!reachable) continue;
    TakeBackRail(back);
    for (int n = 0; n < kMostPieces && !reached() && StepRail(vid, target, reach, true); ++n) {
    }
    return;
  }
}

void MAP_EDIT::LayRail(bool release) {
  SPRITE* cursor = MouseCursorSprite;
  if (!cursor) return;
  VID* vid = cursor->GetVid();
  RAIL_STROKE& stroke = railStroke_;
  SPRITE_LIST& pieces = GetSelection();
  const VECTOR2 reach = GetInput().GetCursorPtr();
  const VECTOR2 pointer = reach + stroke.shift;
  // 1. The first piece lies in the cell pressed, half a direction step
  // turned.
  if (pieces.Count() == 0) {
    stroke.q = -1;
    stroke.previousHeight = stroke.start.z;
    stroke.octants.clear();
    stroke.undoMarks.clear();
    const int mark = GetUndo().GetOpenCount();
    SPRITE* first = PlaceSprite(vid, stroke.start, 128 / std::max(1, vid->NoDir));
    if (!first) return;
    pieces.Add(first);
    NoteLaidRail(first);
    stroke.octants.push_back(-1);
    stroke.undoMarks.push_back(mark);
  }
  // As many pieces as the pointer has come cells on since the last frame.
  // Each piece brings the last one nearer to the pointer, so the steps end;
  // the pointer lies on the screen, a few dozen cells at most.
  constexpr int kMostPieces = 256;
  for (int n = 0; n < kMostPieces && StepRail(vid, pointer, reach, release); ++n) {
  }
  if (release) EndRailInCell(vid, reach);
  // 6. The last piece: a lone piece points toward the pointer; the end of a
  // track runs straight on, as the last step went. (Fitted toward the
  // pointer, it would turn toward whatever point of its own cell the
  // pointer is at and end the track in a curve that leads nowhere.)
  SPRITE* end = pieces[pieces.Count() - 1];
  const float previous = pieces.Count() > 1 ? pieces[pieces.Count() - 2]->GetZ() : stroke.previousHeight;
  const int exit = stroke.q == -1 ? OctantOf(end->GetDirectionTo(pointer)) : stroke.q;
  FitRail(end, stroke.q, exit, previous, cursor->GetZ());
}

// ---- The stroke thrown away ----

void MAP_EDIT::CancelRailStroke() {
  // The open step closes only when the stroke recorded something; it is then
  // undone (laid pieces hidden, replaced sprites shown again) and dropped,
  // which deletes the hidden pieces for good.
  UNDO& undo = GetUndo();
  const int before = undo.GetLevel();
  undo.EndStep();
  if (undo.GetLevel() > before) {
    undo.Undo();
    undo.FreeLevel(undo.GetLevel());
  }
  GetSelection().Clear();
  railStroke_.q = -1;
  railStroke_.ended = true;
  ForgetLaidRails(SIZE_MAX);
  currentRailDrag_ = -1;
}

// ---- The Railway kind in the mouse tool ----

void MAP_EDIT::MouseToolRail(INPUT& input) {
  const bool held = input.Get(IM_LBUTTONDOWN) != 0;
  // 1. The track is drawn under the plain pointer.
  if (MOUSE* mouse = dynamic_cast<MOUSE*>(MouseCursorSprite)) ShowSystemCursor(*mouse, held);
  // 2. Delete mode's click belongs to the mouse tool itself.
  if (TestEditFlag(EDIT_DELETE)) return;
  SPRITE* cursor = MouseCursorSprite;
  RAIL_STROKE& stroke = railStroke_;
  const VECTOR2 pointer = input.GetCursorPtr();
  // 3. The track starts in the cell pressed.
  if (input.Get(IM_LBUTTONCLICK)) {
    GetSelection().Clear();
    GetUndo().BeginStep();
    StartRailDrag();
    stroke.ended = false;
    stroke.q = -1;
    StartDragAt(pointer);
    const VECTOR2 middle = cursor ? CellMiddle(pointer, cursor->GetVid()) : pointer;
    stroke.start = VECTOR3(middle.x, middle.y, GetDragStart().z);
    stroke.shift = middle - pointer;
  }
  // 4. Only a stroke being drawn is thrown away: the pieces of a finished
  // stroke stay in the selection, and belong to a closed step.
  if (input.Get(IM_RBUTTONCLICK) && held && IsDragging() && !stroke.ended) CancelRailStroke();
  const VECTOR2 press(GetDragStart().x, GetDragStart().y);
  // 5.
  if (held && IsDragging() && !stroke.ended && pointer != press) LayRail();
  // 6. A click lays one piece; a drag's track is brought up to the point
  // where the button went up; a stroke thrown away lays nothing more.
  if (input.Get(IM_LBUTTONUP) && IsDragging()) {
    if (!stroke.ended && cursor) {
      if (GetSelection().Count() == 0 && pointer == press) {
        if (SPRITE* piece = PlaceSprite(cursor->GetVid(), cursor->GetCoor(), cursor->GetDirection().GetValue()))
          NoteLaidRail(piece);
      } else {
        LayRail(true);
      }
    }
    GetUndo().EndStep();
    EndDrag();
    currentRailDrag_ = -1;
  }
}

// ---- The pieces laid, and the pieces a new one meets ----

void MAP_EDIT::StartRailDrag() {
  railDrags_.emplace_back();
  currentRailDrag_ = int(railDrags_.size()) - 1;
}

void MAP_EDIT::NoteLaidRail(SPRITE* piece) {
  if (!piece) return;
  if (currentRailDrag_ < 0) StartRailDrag();
  std::vector<LAID_RAIL>& drag = railDrags_[size_t(currentRailDrag_)];
  LAID_RAIL laid;
  laid.id = piece->GetId();
  laid.at = piece->GetCoor();
  // The drag's heights follow the ground as the cursor stands on it.
  laid.dir = MouseCursorSprite ? MouseCursorSprite->GetDirection() : DIRECTION(0);
  laid.onGround = TestEditFlag(EDIT_GROUND0);
  if (laid.onGround) laid.ground = GetVidGroundZ(piece->GetVid(), VECTOR2(laid.at.x, laid.at.y), laid.dir);
  laidRails_[laid.id] = {size_t(currentRailDrag_), drag.size()};
  drag.push_back(laid);
}

void MAP_EDIT::ForgetLaidRails(size_t count) {
  if (currentRailDrag_ < 0) return;
  std::vector<LAID_RAIL>& drag = railDrags_[size_t(currentRailDrag_)];
  for (size_t n = 0; n < count && !drag.empty(); ++n) {
    laidRails_.erase(drag.back().id);
    drag.pop_back();
  }
}

void MAP_EDIT::ForgetAllLaidRails() {
  railDrags_.clear();
  laidRails_.clear();
  currentRailDrag_ = -1;
}

bool MAP_EDIT::StandsByAGroundChange(const SPRITE* piece) {
  const auto found = laidRails_.find(piece->GetId());
  if (found == laidRails_.end()) return false;
  const auto [d, i] = found->second;
  const std::vector<LAID_RAIL>& drag = railDrags_[d];
  // A piece moved since stands where its drag did not lay it.
  if (drag[i].at != piece->GetCoor()) return false;
  VID* vid = piece->GetVid();
  const float step = std::max(vid->SizeXYZ.z, 1.0f);
  // A change of the ground moves the pieces laid over it, and those of the
  // climb or fall toward it: as many pieces on as its height takes steps,
  // looked for up to 256 steps away (4096 units of height for a piece 16
  // high, far above any ground a map raises).
  constexpr size_t kMostReach = 256;
  const size_t first = i > kMostReach ? i - kMostReach : 0;
  const size_t last = std::min(drag.size() - 1, i + kMostReach);
  for (size_t j = first; j <= last; ++j) {
    const LAID_RAIL& laid = drag[j];
    if (!laid.onGround) continue;
    const float change = std::fabs(GetVidGroundZ(vid, VECTOR2(laid.at.x, laid.at.y), laid.dir) - laid.ground);
    const float apart = float(j > i ? j - i : i - j);
    if (change > 0.0f && apart * step < change + step) return true;
  }
  return false;
}
