// What the debug display and the map editor draw over a sprite: the debug
// lines of its state, the line to its goal, its box with number and shape,
// and its action stacks as lines, marks and numbers.
#include <cstdio>
#include <string>

#include "engine/render/graph.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/sprite_rules.h"
#include "engine/world/world_host.h"

namespace {

// The action code whose result is printed as "amm".
constexpr int kAmmunitionQuery = 92;
constexpr float kLineStep = 12.0f;
constexpr float kFirstColumn = 22.0f;
constexpr float kStackColumn = 30.0f;
// An animation number that DrawStack uses as a case among the action codes.
constexpr int kLazyLine = ANI_LAZY;
// Speeds are small fractions, so they are printed in thousandths: 0.125 shows as 125.
constexpr int kSpeedScale = 1000;
constexpr int kLazyJitter = 5;
const COLOR kGoalAttackPlace(128, 64, 64);

int GoalNumber(const SPRITE* s) { return s->GetGoal() ? s->GetGoal()->GetVid()->Number : 0; }

// Without a world the plain projection is used, with no map scaling.
VECTOR2 ScreenOfPoint(float x, float y, float z) {
  const VECTOR3 p(x, y, z);
  return GlobalWorld ? GlobalWorld->MapToScreenScaled3(p) : p.Project();
}

VECTOR2 ScreenOfAct(const ACT& a) { return ScreenOfPoint(float(a.var1), float(a.var2), float(a.var3)); }

void LineAA(const VECTOR2& a, const VECTOR2& b, COLOR c) { GlobalGraph->DrawLineAA(a.x, a.y, b.x, b.y, c); }

}  // namespace

// Prints at the top of the viewport, not beside the sprite: its own line, then one for its LinkVid
// child and one for stack 0 if they exist. The row moves down just for lines that are printed, so
// there are no gaps.
void SPRITE::DebugText() {
  if (!GlobalGraph) return;
  GRAPH& g = *GlobalGraph;
  const float left = g.GetViewportLeft();
  float y = g.GetViewportTop();
  const float ground = GlobalWorld ? GlobalWorld->GetGridZ(GetCoor2()) : 0.0f;
  g.PrintfXY(left + kFirstColumn, y,
             "Ref%iCmd%1i ani/cdr%-2i/%i hp%i AT%i goal=%i spd=%i,%i tmr%i amm%i b%i mvE%1u%1u %i,%i,%i/%i",
             refCount, GetCommand(), animation, frame, hp, GetAttackMode(), GoalNumber(this),
             TruncToInt(speed * kSpeedScale), TruncToInt(speedZ * kSpeedScale), timer, Action(kAmmunitionQuery, 0, 0, 0),
             behave, unsigned((flags & SF_ARRIVEDX) != 0), unsigned((flags & SF_ARRIVEDY) != 0), TruncToInt(coor.x),
             TruncToInt(coor.y), TruncToInt(coor.z), TruncToInt(ground));
  if (HasLinkVidChild()) {
    SPRITE* l = link;
    y += kLineStep;
    g.PrintfXY(left + kFirstColumn, y, "Ref%iCmd%1i ani/cdr%-2i/%i hp%i AT%i goal=%i tmr%i amm%i dir%i", l->refCount,
               l->GetCommand(), l->animation, l->frame, l->hp, l->GetAttackMode(), GoalNumber(l), l->timer,
               l->Action(kAmmunitionQuery, 0, 0, 0), int(l->dir.GetValue()));
  }
  // Shows the count and then the entries from last to first, as "2 - 5(10,20,0) 3(7,0,0) ". Each
  // piece is cut to the buffer, while the whole line may grow freely.
  if (!IsStackEmpty(0)) {
    const LIST<ACT>& stack = GetStack(0);
    y += kLineStep;
    char part[64];
    std::snprintf(part, sizeof part, "%i - ", stack.Count());
    std::string text = part;
    for (int i = stack.Count() - 1; i >= 0; --i) {
      const ACT& a = stack[i];
      std::snprintf(part, sizeof part, "%i(%i,%i,%i) ", a.code, a.var1, a.var2, a.var3);
      text += part;
    }
    g.TextOut(left + kStackColumn, y, text.c_str(), COLOR_WHITE);
  }
  DrawGoal();
}

// Goes on along the chain while the next link has a goal; a link without one ends the walk, even
// if a later link has one.
void SPRITE::DrawGoal() {
  if (goal && GlobalGraph) {
    const int command = GetCommand();
    const COLOR c = command == CMD_ATTACK ? COLOR_RED : command == CMD_ATTACK_PLACE ? kGoalAttackPlace : COLOR_GREEN;
    GlobalGraph->DrawLine(GetScreenPosition(), goal->GetScreenPosition(), c);
  }
  if (link && link->goal) link->DrawGoal();
}

// A region gets the debug lines in place of a box.
void SPRITE::DrawEditorBox() {
  if (IsClass(B_REGION)) {
    DebugText();
    return;
  }
  if (!GlobalGraph) return;
  GRAPH& g = *GlobalGraph;
  COLOR c = COLOR_RED;
  // The first test that holds decides the colour, so the order matters: a type on layer 7 is white
  // even if it is a unit. Red remains when none holds.
  if (TestVidMask(U_TERRAIN) && vid->IsHash() && !(flags & SF_NOGRID))
    c = COLOR_BLACK;
  else if (vid->Layer == 7)
    c = COLOR_WHITE;
  else if (TestVidMask(U_UNIT))
    c = COLOR_GREEN;
  else if (TestVidMask(U_AVIA))
    c = COLOR_LIGHT_BLUE;
  else if (TestVidMask(U_OBJECT))
    c = COLOR_YELLOW;
  else if (TestVidMask(U_RAILWAY))
    c = COLOR_RED;
  else if (TestVidMask(U_CANNON))
    c = COLOR_GREY;
  else if (IsClass(B_FRAME))
    c = COLOR_WHITE;
  const VECTOR2 at = GetScreenPosition();
  g.DrawRect(at - vid->HalfSize, at + vid->HalfSize, c);
  // A vertical line as long as the box is high, rising from the sprite's screen point.
  if (TestVidMask(U_OBJECT | U_UNIT)) g.DrawLine(at - VECTOR2(0.0f, vid->SizeXYZ.z), at, COLOR_BLUE);
  char number[16];
  std::snprintf(number, sizeof number, "%i", vid->Number);
  g.TextOut(at.x, at.y, number, c);
  if (vid->IsNoise()) {
    // The shape is two boxes at equal distances on either side of the sprite, shifted along its
    // direction.
    const VECTOR2 off = NoiseOffset(vid, dir, kNoiseOffset), half = NoiseHalf(vid);
    g.DrawRect(at - off - half, at - off + half, COLOR_YELLOW);
    g.DrawRect(at + off - half, at + off + half, COLOR_YELLOW);
  }
}

// Walks a stack from its last entry to its first. `at` is the end of the path so far: moves,
// coordinate changes and attacks push it on, while uplink, teleport and place attack lines start
// from it and leave it there.
void SPRITE::DrawStack(int k) {
  if (!exData || k < 0 || k > 3 || !GlobalGraph) return;
  GRAPH& g = *GlobalGraph;
  const LIST<ACT>& stack = exData->stacks[k];
  const VECTOR2 home = GetScreenPosition();
  VECTOR2 at = home;
  bool buildAreaDrawn = false;
  for (int i = stack.Count() - 1; i >= 0; --i) {
    const ACT& a = stack[i];
    switch (a.code) {
      case ACT_SET_UPLINK:
        // An id whose sprite is gone draws nothing.
        if (SPRITE* s = SpriteFromId(a.var1)) LineAA(at, s->GetScreenPosition(), COLOR_YELLOW);
        break;
      case ACT_BUILD_UNIT:
        // Negative values hold the half size of an area around the sprite: -40 and -30 give a box
        // of 80 by 60. Just the first one met is drawn.
        if (a.var2 < 0 && !buildAreaDrawn) {
          buildAreaDrawn = true;
          const VECTOR2 half(float(-a.var2), float(-a.var3));
          g.DrawRect(home - half, home + half, COLOR_LIGHT_RED);
        }
        break;
      case ACT_SET_GOAL_FOR_TELEPORT:
        LineAA(at, ScreenOfAct(a), COLOR_GREY);
        break;
      case ACT_FLAGMAN_TRIGGER: {
        const float x = float(a.var1), y = float(a.var2);
        // The entry holds a point and a radius in var3, so the height has to come from the ground.
        const float z = GlobalWorld ? GlobalWorld->GetGridZ(VECTOR2(x, y)) : 0.0f;
        g.DrawCircle(ScreenOfPoint(x, y, z), float(a.var3), COLOR_WHITE);
        break;
      }
      case ACT_COOR_ATTACK:
        LineAA(at, ScreenOfAct(a), COLOR_BLUE);
        break;
      case ACT_MOVE:
      case ACT_MOVE_ACCURATELY:
      case ACT_STAND_FIRM: {
        const VECTOR2 to = ScreenOfAct(a);
        LineAA(at, to, COLOR_GREEN);
        at = to;
        char index[16];
        // The number is the index in the stack, so the entry drawn first has the highest one.
        std::snprintf(index, sizeof index, "%i", i);
        g.TextOut(at.x + 3.0f, at.y + 8.0f, index, COLOR_GREEN);
        break;
      }
      case ACT_CHANGE_COOR: {
        const VECTOR2 to = ScreenOfAct(a);
        LineAA(at, to, COLOR_LIGHT_GREEN);
        at = to;
        break;
      }
      case ACT_ATTACK:
        if (SPRITE* s = SpriteFromId(a.var1)) {
          const VECTOR2 to = s->GetScreenPosition();
          LineAA(at, to, COLOR_RED);
          at = to;
        }
        break;
      case kLazyLine: {
        // Shifts the letter by up to 5 each way, so that several entries at one point do not cover
        // each other exactly.
        const VECTOR2 jitter(float(Random(2 * kLazyJitter + 1) - kLazyJitter),
                             float(Random(2 * kLazyJitter + 1) - kLazyJitter));
        g.DrawChar(at + jitter, 'L', COLOR_WHITE);
        break;
      }
      default:
        break;
    }
  }
}
