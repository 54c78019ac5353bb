// Built-ins on sprites: creation, the searches and walks of the sprite index,
// Action, the accessors and the script-visible state as text.
#include <string>

#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_work.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/map/builtins/script_bounds.h"
#include "engine/map/map.h"
#include "engine/units/engine.h"
#include "engine/world/action_arg.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"

namespace sprite_builtins {

// What GetDistance gives for no sprite.
constexpr int kNoDistance = 60000;
// Action whose value is a text, and those whose non-zero value is a sprite.
constexpr int kActionTextResult = 121;
constexpr int kActionSpriteResults[] = {90, 101, 103, 154, 155, 156};
// The actions a car coupling to another train (train command 26) refuses.
constexpr int kCouplingRefused[] = {ACT_ATTACK, ACT_MOVE, ACT_MOVE_TO, ACT_PATROL,
                                    ENGINE::ACT_COUPLE_TO, ENGINE::ACT_RAM_OR_FOLLOW};
// The byte that ends the integer list in a sprite's text form.
constexpr char kIntListEnd[] = "\x02";

float PopFloat(MAP& map) { return float(map.PopInt()); }

// The built-ins marked (m) treat the mouse-cursor sprite as no sprite.
SPRITE* PopSpriteNotMouse(MAP& map) {
  SPRITE* s = map.PopSprite();
  return s == MouseCursorSprite ? nullptr : s;
}

template <size_t N>
bool IsOneOf(int code, const int (&codes)[N]) {
  for (int c : codes)
    if (c == code) return true;
  return false;
}

void CreateSprite(MAP& map) {
  SPRITE* parent = map.PopSprite();
  const int direction = map.PopInt();
  const float z = PopFloat(map);
  const VECTOR2 at = PopBuiltinPoint(map);
  VID* vid = map.PopVid("for CreateSprite()");
  SPRITE* s = nullptr;
  if (vid != &EmptyVid && ScriptSprites().MayMake("CreateSprite")) {
    s = map.CreateSprite(vid, VECTOR3(at.x, at.y, z), DIRECTION(direction & 255), parent);
    ScriptSprites().Made(s);
  }
  map.PushSprite(s, "return CreateSprite");
}

void Flagman(MAP& map) { map.PushSprite(map.GetPlayerUnit(map.PopInt()), "return Flagman"); }

// The unit walk goes on past the units whose type shares no bit with the
// walk's mask.
SPRITE* SkipToMask(SPRITE* s) {
  BUILTIN_STATE& state = BuiltinState();
  while (s && !s->TestVidMask(state.unitMask)) s = GlobalSpriteCollector->NextUnit(&state.unitCursor);
  return s;
}

void FirstUnit(MAP& map) {
  const int side = map.PopInt();
  BUILTIN_STATE& state = BuiltinState();
  state.unitMask = uint32_t(map.PopInt());
  SPRITE* s = nullptr;
  if (GlobalSpriteCollector) s = SkipToMask(GlobalSpriteCollector->FirstUnit(&state.unitCursor, side));
  map.PushSprite(s, "return FirstUnit");
}

void NextUnit(MAP& map) {
  SPRITE* s = nullptr;
  if (GlobalSpriteCollector) s = SkipToMask(GlobalSpriteCollector->NextUnit(&BuiltinState().unitCursor));
  map.PushSprite(s, "return NextUnit");
}

void GetSprite(MAP& map) {
  SPRITE* reference = map.PopSprite();
  const VECTOR2 at = PopBuiltinPoint(map);
  const int32_t word = map.PopInt();
  SPRITE* s = GlobalSpriteCollector ? GlobalSpriteCollector->FindNearestSprite(word, at.x, at.y, reference) : nullptr;
  map.PushSprite(s, "return GetSprite");
}

void GetSpriteScr(MAP& map) {
  const VECTOR2 at = PopBuiltinPoint(map);
  const int32_t word = map.PopInt();
  SPRITE* s = GlobalSpriteCollector ? GlobalSpriteCollector->Find(word, at, nullptr) : nullptr;
  map.PushSprite(s, "return GetSpriteScr");
}

void FindNearestSprite(MAP& map) {
  SPRITE* reference = map.PopSprite();
  const float radius = PopFloat(map);
  const VECTOR2 at = PopBuiltinPoint(map);
  const int32_t word = map.PopInt();
  SPRITE* s = GlobalSpriteCollector ? GlobalSpriteCollector->FindInRadius(word, at, radius, reference) : nullptr;
  map.PushSprite(s, "return FindNearestSprite");
}

void FirstInBox(MAP& map) {
  const VECTOR2 second = PopBuiltinPoint(map);
  const VECTOR2 first = PopBuiltinPoint(map);
  SPRITE* s = GlobalSpriteCollector ? GlobalSpriteCollector->FirstInBox(first.x, first.y, second.x, second.y) : nullptr;
  map.PushSprite(s, "return FirstInBox");
}

void NextInBox(MAP& map) {
  map.PushSprite(GlobalSpriteCollector ? GlobalSpriteCollector->NextInBox() : nullptr, "return NextInBox");
}

void FirstSprite(MAP& map) {
  SPRITE* s = GlobalSpriteCollector ? GlobalSpriteCollector->FirstFlagged(&BuiltinState().spriteCursor) : nullptr;
  map.PushSprite(s, "return FirstSprite");
}

void NextSprite(MAP& map) {
  SPRITE* s = GlobalSpriteCollector ? GlobalSpriteCollector->NextFlagged(&BuiltinState().spriteCursor) : nullptr;
  map.PushSprite(s, "return NextSprite");
}

void Action(MAP& map) {
  const int v3 = map.PopInt();
  const int v2 = map.PopInt();
  const int v1 = map.PopInt();
  const int code = map.PopInt();
  SPRITE* s = PopSpriteNotMouse(map);
  if (!s) return map.PushInt(0);
  // Codes below 17 are animations; a negative one names none and changes
  // nothing.
  if (code < kAnimationActions) {
    if (code >= 0) s->ChangeAnimation(code);
    return map.PushInt(0);
  }
  if (s->IsClass(B_ENGINE) && s->IsCommand(kTrainCouple) && IsOneOf(code, kCouplingRefused)) return map.PushInt(0);
  // Whatever the action deletes, the sprite included, stays until its
  // result (a text the sprite lends) has been taken.
  DEFERRED_DELETION deferred;
  const int value = s->Action(code, v1, v2, v3);
  if (code == kActionTextResult) {
    const STRING* text = ACTION_ARG::Text(value);
    return map.PushString(text ? *text : STRING());
  }
  if (value != 0 && IsOneOf(code, kActionSpriteResults)) {
    return map.PushSprite(SpriteFromId(value), "return Action");
  }
  map.PushInt(value);
}

void GetDistance(MAP& map) {
  const VECTOR2 at = PopBuiltinPoint(map);
  SPRITE* s = map.PopSprite();
  map.PushInt(s ? TruncToInt(s->DistanceToPoint(at)) : kNoDistance);
}

// The pattern's code picks the lines of the first stack; each of its values
// that is not ACT_ANY replaces the line's value.
void ReplaceAct(MAP& map) {
  const int v3 = map.PopInt();
  const int v2 = map.PopInt();
  const int v1 = map.PopInt();
  const int code = map.PopInt();
  // Each line of the stack is looked at.
  if (SPRITE* s = map.PopSprite())
    script_work::Looked(s->ReplaceActs(0, ACT(code, ACT_ANY, ACT_ANY, ACT_ANY), ACT(code, v1, v2, v3)));
}

// The accessors give 0 for no sprite.
template <int (*Get)(const SPRITE&)>
void Accessor(MAP& map) {
  SPRITE* s = map.PopSprite();
  map.PushInt(s ? Get(*s) : 0);
}
int VidNumber(const SPRITE& s) { return s.GetVid()->Number; }
int X(const SPRITE& s) { return TruncToInt(s.GetX()); }
int Y(const SPRITE& s) { return TruncToInt(s.GetY()); }
int Z(const SPRITE& s) { return TruncToInt(s.GetZ()); }
int Direction(const SPRITE& s) { return s.GetDirection().GetValue(); }
int Animation(const SPRITE& s) { return s.GetAnimation(); }
// The same read for the script machine, which runs it on a live sprite's
// value in place (ScriptHost::SpriteReader).
template <int (*Get)(const SPRITE&)>
bool Read(SpriteHandle handle, int32_t* value) {
  const SPRITE* s = SpriteFromId(handle);
  if (!s) return false;
  *value = Get(*s);
  return true;
}
void GetSpriteVid(MAP& map) { Accessor<VidNumber>(map); }
void GetX(MAP& map) { Accessor<X>(map); }
void GetY(MAP& map) { Accessor<Y>(map); }
void GetZ(MAP& map) { Accessor<Z>(map); }
void GetDirection(MAP& map) { Accessor<Direction>(map); }
void GetAnimation(MAP& map) { Accessor<Animation>(map); }

void DeleteSprite(MAP& map) {
  if (SPRITE* s = PopSpriteNotMouse(map)) s->Delete();
}

void GetDirectionTo(MAP& map) {
  const VECTOR2 at = PopBuiltinPoint(map);
  SPRITE* s = map.PopSprite();
  map.PushInt(s ? s->GetDirectionTo(at).GetValue() : 0);
}

// Each number and line is written through the C library's formatting:
// charged by their count before the text is made, its bytes as it is.
void GetStack(MAP& map) {
  SPRITE* s = map.PopSprite();
  if (const SPRITE_EXDATA* data = s ? s->GetExData() : nullptr)
    script_work::Steps(int64_t(data->ints.Count() + data->stacks[0].Count()) * script_work::kStackLineSteps);
  map.PushString(s ? s->IntListToText() + s->StackToText(0) : STRING());
}

// The numbers and lines the text adds count against the script's memory
// budget while the sprite lives; when they do not fit they are taken back
// again (and the run stops).
void SetStack(MAP& map) {
  STRING& text = BuiltinState().text;
  text = map.PopString();
  SPRITE* s = map.PopSprite();
  if (!s) return;
  ScriptBudget::Work(size_t(text.Length()));
  const SPRITE_EXDATA* before = s->GetExData();
  const int ints = before ? before->ints.Count() : 0;
  const int lines = before ? before->stacks[0].Count() : 0;
  const int written = before ? before->writtenLines[0] : 0;
  s->IntListFromText(text);
  s->StackFromText(0, text.ContainsChar(kIntListEnd[0]) ? text.Right(kIntListEnd) : text);
  SPRITE_EXDATA* after = s->GetExData();
  if (!after) return;
  script_work::Steps(int64_t(after->ints.Count() - ints) * script_work::kStackReadNumberSteps +
                     int64_t(after->stacks[0].Count() - lines) * script_work::kStackReadLineSteps);
  const int64_t added = int64_t(after->ints.Count() - ints) * int64_t(sizeof(int)) +
                        int64_t(after->stacks[0].Count() - lines) * int64_t(sizeof(ACT));
  if (ScriptSprites().Lend(s, added)) return;
  after->ints.SetCount(ints);
  after->stacks[0].SetCount(lines);
  after->writtenLines[0] = written;
}

}  // namespace sprite_builtins

extern const BUILTIN_ROW kSpriteBuiltins[] = {
    {65, "CreateSprite", "viiiip", BR_SPRITE, "return CreateSprite", sprite_builtins::CreateSprite},
    {66, "Flagman", "i", BR_SPRITE, "return Flagman", sprite_builtins::Flagman},
    {68, "FirstUnit", "ii", BR_SPRITE, "return FirstUnit", sprite_builtins::FirstUnit},
    {69, "NextUnit", "", BR_SPRITE, "return NextUnit", sprite_builtins::NextUnit},
    {70, "GetSprite", "iiip", BR_SPRITE, "return GetSprite", sprite_builtins::GetSprite},
    {71, "GetSpriteScr", "iii", BR_SPRITE, "return GetSpriteScr", sprite_builtins::GetSpriteScr},
    {72, "FindNearestSprite", "iiiip", BR_SPRITE, "return FindNearestSprite", sprite_builtins::FindNearestSprite},
    {74, "FirstInBox", "iiii", BR_SPRITE, "return FirstInBox", sprite_builtins::FirstInBox},
    {75, "NextInBox", "", BR_SPRITE, "return NextInBox", sprite_builtins::NextInBox},
    {76, "FirstSprite", "", BR_SPRITE, "return FirstSprite", sprite_builtins::FirstSprite},
    {77, "NextSprite", "", BR_SPRITE, "return NextSprite", sprite_builtins::NextSprite},
    {80, "Action", "piiii", BR_VARIES, "return Action", sprite_builtins::Action},
    {81, "GetDistance", "pii", BR_INT, nullptr, sprite_builtins::GetDistance},
    {82, "ReplaceAct", "piiii", BR_NONE, nullptr, sprite_builtins::ReplaceAct},
    {83, "GetSpriteVid", "p", BR_INT, nullptr, sprite_builtins::GetSpriteVid, BE_BOTH, sprite_builtins::Read<sprite_builtins::VidNumber>},
    {84, "DeleteSprite", "p", BR_NONE, nullptr, sprite_builtins::DeleteSprite},
    {85, "GetX", "p", BR_INT, nullptr, sprite_builtins::GetX, BE_BOTH, sprite_builtins::Read<sprite_builtins::X>},
    {86, "GetY", "p", BR_INT, nullptr, sprite_builtins::GetY, BE_BOTH, sprite_builtins::Read<sprite_builtins::Y>},
    {87, "GetZ", "p", BR_INT, nullptr, sprite_builtins::GetZ, BE_BOTH, sprite_builtins::Read<sprite_builtins::Z>},
    {88, "GetDirection", "p", BR_INT, nullptr, sprite_builtins::GetDirection, BE_BOTH, sprite_builtins::Read<sprite_builtins::Direction>},
    {89, "GetAnimation", "p", BR_INT, nullptr, sprite_builtins::GetAnimation, BE_BOTH, sprite_builtins::Read<sprite_builtins::Animation>},
    {90, "GetDirectionTo", "pii", BR_INT, nullptr, sprite_builtins::GetDirectionTo},
    {91, "GetStack", "p", BR_TEXT, nullptr, sprite_builtins::GetStack},
    {92, "SetStack", "ps", BR_NONE, nullptr, sprite_builtins::SetStack},
    {}};
