// The editor's mouse, once per frame: the drag outline; in tactic mode the
// sprite under the pointer, the cursor's shape, the selection by click,
// rectangle and lasso, the keys that delete the selection or give it an
// action, and the orders of the right button; outside it the placing tools
// (single clicks, the air brush, rectangles and diamonds filled live while
// the button is held, delete mode) and the direction turned by a right drag.
// The rail and region kinds have tools of their own (rail.cpp).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "editor/map_edit.h"
#include "engine/foundation/game_clock.h"
#include "engine/input/input_map.h"
#include "engine/render/graph.h"
#include "engine/units/region.h"
#include "engine/world/mouse.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"

namespace {

// The last key of the frame: Delete is a virtual key (times 256), the two
// action keys are characters.
constexpr int kKeyDelete = 0x2E00;
constexpr int kKeyRandom = 'r';
constexpr int kKeyLazy = 'l';

// The cursor shapes of tactic mode.
constexpr int kCursorArrow = 0;
constexpr int kCursorMove = 2;
constexpr int kCursorAttack = 5;
constexpr int kCursorNoMove = 8;
constexpr int kCursorCycle = 9;
constexpr int kCursorLink = 10;

// A release nearer than this to the press, in x and in y, is a click.
constexpr float kClickReach = 10.0f;
// A placing drag becomes a rectangle beyond this from its start.
constexpr float kRectangleReach = 20.0f;
constexpr int kMsPerSecond = 1000;

bool MovedBeyond(const VECTOR2& pointer, const VECTOR3& start, float reach) {
  return std::fabs(pointer.x - start.x) > reach || std::fabs(pointer.y - start.y) > reach;
}

// The selection as it is now: deleting or ordering may change the list.
std::vector<SPRITE*> Snapshot(const SPRITE_LIST& list) {
  std::vector<SPRITE*> sprites;
  for (int i = 0; i < list.Count(); ++i) sprites.push_back(list[i]);
  return sprites;
}

}  // namespace

void MAP_EDIT::ResetMouseTool() {
  mouse_.dragStart = VECTOR3(kNoDrag, 0.0f, 0.0f);
  mouse_.outline.Clear();
  mouse_.lastAirBrush = 0;
  mouse_.rotationAnchor = VECTOR2();
  railStroke_ = RAIL_STROKE();
}

void MAP_EDIT::StartDragAt(const VECTOR2& at) {
  SetDragStart(VECTOR3(at.x, at.y, MouseCursorSprite ? MouseCursorSprite->GetZ() : 0.0f));
}

void MAP_EDIT::MouseTool(INPUT& input) {
  DrawDragOutline();
  if (TestEditFlag(EDIT_TACTIC)) {
    TacticMouse(input);
    return;
  }
  const int kind = GetKind();
  if (kind != KIND_RAILWAY && kind != KIND_REGION) {
    PlacingMouse(input);
    return;
  }
  const bool deleting = TestEditFlag(EDIT_DELETE);
  if (deleting && input.Get(IM_LBUTTONCLICK)) {
    undo_.BeginStep();
    DeleteAt(input.GetCursorPtr(), kind);
    undo_.EndStep();
  }
  // In delete mode the rail tool only switches the cursor.
  if (kind == KIND_RAILWAY)
    MouseToolRail(input);
  else if (!deleting)
    MouseToolRegion(input);
}

void MAP_EDIT::DrawDragOutline() {
  const POLYGON& outline = mouse_.outline;
  if (!GlobalGraph || outline.GetCount() == 0) return;
  const POLYGON_NODE* node = outline.GetHead();
  for (int i = 0; i < outline.GetCount() && node; ++i, node = node->next) {
    const VECTOR2 from = MapToScreen(node->position), to = MapToScreen(node->next->position);
    GlobalGraph->DrawLineAA(from.x, from.y, to.x, to.y, COLOR_GREEN);
  }
}

// ---- Tactic mode ----

void MAP_EDIT::TacticMouse(INPUT& input) {
  SPRITE_LIST& selection = GetSelection();
  SPRITE_COLLECTOR* index = GlobalSpriteCollector;
  const VECTOR2 pointer = input.GetCursorPtr();
  // 1. The sprite under the pointer: one other than the first selected, so
  // that a click on a stack of sprites reaches the one below; Ctrl toggles
  // the one on top.
  SPRITE* hovered = nullptr;
  if (index) {
    SPRITE* first = selection.Count() > 0 ? selection[0] : nullptr;
    if (!input.Get(IM_CTRL)) hovered = index->Find(KindSearchWord(GetKind()), pointer, first);
    if (!hovered) hovered = index->Find(KindSearchWord(GetKind()), pointer, nullptr);
  }
  // 2.
  if (MOUSE* mouse = dynamic_cast<MOUSE*>(MouseCursorSprite)) mouse->SetCursorIndex(TacticCursorShape(input, hovered));
  // 3.
  TacticKeys(input);
  // 4.
  if (input.Get(IM_LBUTTONCLICK)) {
    mouse_.outline.Clear();
    mouse_.outline.AddPoint(pointer);
    StartDragAt(pointer);
  }
  // 5. Shift draws a free-hand lasso, else the rectangle from the start.
  if (input.Get(IM_LBUTTONDOWN) && IsDragging()) {
    if (input.Get(IM_SHIFT))
      mouse_.outline.AddPoint(pointer);
    else
      mouse_.outline.SetRect(VECTOR2(GetDragStart().x, GetDragStart().y), pointer);
  }
  // 6.
  if (input.Get(IM_LBUTTONUP) && IsDragging()) TacticRelease(input, hovered);
  // 7.
  if (input.Get(IM_RBUTTONCLICK)) TacticOrders(input, hovered);
  // 8.
  if (GetKind() == KIND_REGION && selection.Count() > 0 && selection[0]->IsClass(B_REGION))
    if (REGION* region = dynamic_cast<REGION*>(selection[0])) SetHeldRegion(region);
}

int MAP_EDIT::TacticCursorShape(INPUT& input, SPRITE* hovered) {
  SPRITE_LIST& selection = GetSelection();
  if (selection.Count() == 0 || input.Get(IM_CTRL)) return kCursorArrow;
  SPRITE* first = selection[0];
  const VECTOR2 pointer = input.GetCursorPtr();
  int shape;
  if (hovered && input.Get(IM_ALT)) {
    shape = kCursorLink;
  } else if ((hovered && first->IsEnemyOf(hovered)) || input.Get(IM_SHIFT)) {
    shape = kCursorAttack;
  } else {
    // The first selected sprite's type could not stand at the cursor, or it
    // has no free line to the pointer.
    const VECTOR3 at = MouseCursorSprite ? MouseCursorSprite->GetCoor() : VECTOR3(pointer.x, pointer.y, 0.0f);
    const bool blocked = GlobalSpriteCollector && GlobalSpriteCollector->SpriteAt(first->GetVid(), &at, first->GetDirection());
    shape = blocked || first->IsLineOfFireBlocked(VECTOR3(pointer.x, pointer.y, at.z)) ? kCursorNoMove : kCursorMove;
  }
  // A click on a waypoint the sprite already has closes its round.
  if ((shape == kCursorMove || shape == kCursorAttack) && first->IsWaypointAt(0, ACT_MOVE, pointer.x, pointer.y, 0.0f))
    shape = kCursorCycle;
  return shape;
}

void MAP_EDIT::TacticKeys(INPUT& input) {
  const int key = input.Get(IM_KEYDOWN);
  SPRITE_LIST& selection = GetSelection();
  if (key == 0 || selection.Count() == 0 || input.Get(IM_CTRL)) return;
  const std::vector<SPRITE*> selected = Snapshot(selection);
  if (key == kKeyDelete) {
    // The selection lets go of the sprites first: each deletion would look
    // for its sprite in it.
    std::vector<int32_t> ids;
    for (SPRITE* s : selected) ids.push_back(s->GetId());
    selection.Clear();
    DeleteUndoably(ids);
  } else if (key == kKeyRandom || key == kKeyLazy) {
    const int code = key == kKeyRandom ? ACT_RANDOM : ANI_LAZY;
    for (SPRITE* s : selected) s->PushAct(0, code, 0, 0, 0);
  }
}

void MAP_EDIT::TacticRelease(INPUT& input, SPRITE* hovered) {
  SPRITE_LIST& selection = GetSelection();
  const VECTOR2 pointer = input.GetCursorPtr();
  const bool alt = input.Get(IM_ALT) != 0;
  if (!input.Get(IM_CTRL) && !alt) selection.Clear();
  // Alt keeps to the first selected sprite's type.
  VID* sameType = alt && selection.Count() > 0 ? selection[0]->GetVid() : nullptr;
  POLYGON& outline = mouse_.outline;
  if (outline.GetCount() > 0 && (input.Get(IM_SHIFT) || MovedBeyond(pointer, GetDragStart(), kClickReach))) {
    outline.Close();
    int32_t word = KindSearchWord(GetKind());
    if (sameType) word += sameType->Number;
    if (GlobalSpriteCollector) GlobalSpriteCollector->FindAll(word, &outline, &selection);
  } else if (hovered) {
    // A click: a plain click selects one sprite, Ctrl+click toggles one.
    if (sameType) {
      if (hovered->GetVid() == sameType) selection.AddUnique(hovered);
    } else if (selection.Find(hovered) >= 0) {
      selection.Remove(hovered);
    } else {
      selection.Add(hovered);
    }
  }
  outline.Clear();
  EndDrag();
}

void MAP_EDIT::TacticOrders(INPUT& input, SPRITE* hovered) {
  SPRITE_LIST& selection = GetSelection();
  if (selection.Count() == 0) return;
  SPRITE* first = selection[0];
  const VECTOR2 pointer = input.GetCursorPtr();
  const float height = MouseCursorSprite ? MouseCursorSprite->GetZ() : 0.0f;
  const bool alt = input.Get(IM_ALT) != 0, shift = input.Get(IM_SHIFT) != 0;
  for (SPRITE* s : Snapshot(selection)) {
    if (hovered && alt)
      s->PushAct(0, ACT_SET_UPLINK, hovered->GetId(), 0, 0);
    else if (shift)
      s->AddWaypoint(0, ACT_COOR_ATTACK, pointer.x, pointer.y, 0.0f);
    else if (hovered && hovered != first)
      s->PushAct(0, ACT_ATTACK, hovered->GetId(), 0, 0);
    else
      s->AddWaypoint(0, ACT_MOVE, pointer.x, pointer.y, height);
  }
}

// ---- Placing ----

void MAP_EDIT::PlacingMouse(INPUT& input) {
  SPRITE* cursor = MouseCursorSprite;
  if (!cursor) return;
  const VECTOR2 pointer = input.GetCursorPtr();
  const bool held = input.Get(IM_LBUTTONDOWN) != 0;
  // 1.
  if (input.Get(IM_LBUTTONCLICK)) {
    SetDragStart(cursor->GetCoor());
    undo_.BeginStep();
  }
  // 2. A click places one sprite, the held air brush one every 1000 / rate
  // ms of game time (a rate of 0 repeats nothing).
  const bool airBrush = TestEditFlag(EDIT_AIR_BRUSH);
  const bool rectangle = held && !airBrush && IsDragging() && MovedBeyond(pointer, GetDragStart(), kRectangleReach);
  const int rate = GetAirBrushRate();
  const bool brushDue = held && airBrush && rate > 0 && GameClock - mouse_.lastAirBrush > kMsPerSecond / rate;
  if ((input.Get(IM_LBUTTONCLICK) || brushDue) && !rectangle) {
    mouse_.lastAirBrush = GameClock;
    if (TestEditFlag(EDIT_DELETE))
      DeleteAt(pointer, GetKind());
    else
      PlaceSprite(cursor->GetVid(), cursor->GetCoor(), cursor->GetDirection().GetValue());
  }
  // 3. The rectangle is filled anew every frame for where the pointer is
  // now: the last frame's fill is taken back first.
  if (rectangle) {
    if (input.Get(IM_RBUTTONCLICK)) {
      EndDrag();
      TakeBackOpenStep();
    } else {
      TakeBackOpenStep();
      undo_.BeginStep();
      const VECTOR3 start = GetDragStart();
      if (input.Get(IM_SHIFT))
        FillDiamond(VECTOR2(start.x, start.y), pointer);
      else
        FillRect(start.x, start.y, pointer.x, pointer.y);
    }
  }
  // 4.
  if (input.Get(IM_LBUTTONUP)) {
    undo_.EndStep();
    EndDrag();
  }
  // 5.
  TurnCursorByDrag(input);
}

void MAP_EDIT::TakeBackOpenStep() {
  // Only what the open step holds is taken back: when the drag has placed
  // nothing yet, the step before it is not the drag's to undo.
  const int level = undo_.GetLevel();
  const bool holdsRecords = level < UNDO::kLevels && undo_.GetRecords(level).Count() > 0;
  undo_.EndStep();
  if (holdsRecords) undo_.Undo();
  undo_.Clear();
}

void MAP_EDIT::TurnCursorByDrag(INPUT& input) {
  MOUSE* mouse = dynamic_cast<MOUSE*>(MouseCursorSprite);
  if (!mouse) return;
  const VID* vid = mouse->GetVid();
  if (vid->NoDir <= 1 && !vid->IsHardwareDirect()) return;
  if (input.Get(IM_RBUTTONCLICK)) mouse_.rotationAnchor = mouse->GetCoor2();
  if (!input.Get(IM_RBUTTONDOWN)) return;
  // Half a step on, so that the drag's direction lies in the middle of the
  // direction the type shows for it.
  const int halfStep = 128 / std::max(1, vid->NoDir);
  mouse->SetDirection(mouse->GetDirectionTo(mouse_.rotationAnchor) + DIRECTION(halfStep));
}
