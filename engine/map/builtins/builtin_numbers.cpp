// Built-ins on numbers and the map's world: the log, the two random
// generators, the clock, ground height, places and types of sprites, sine and
// cosine, map size, view-relative coordinates, line of sight, the date and
// the user's folder.
#include <cstdint>

#include "engine/foundation/game_clock.h"
#include "engine/foundation/random.h"
#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_work.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/map/builtins/script_bounds.h"
#include "engine/map/map.h"
#include "engine/script/script_log.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "platform/base/paths.h"

namespace number_builtins {

// The script's text is the line's content, never its format. The line is
// the script's within its share of the log.
void Log(MAP& map) {
  const STRING text = map.PopString();
  ScriptLog("    %s", text.c_str());
}

void Rand(SCRIPTSTACK* v) { SetPlainInt(v[0], RandomCrt(v[0].value)); }
constexpr ScriptHost::PlainBuiltin kRand{Rand, "i"};

void Random(SCRIPTSTACK* v) { SetPlainInt(v[0], ::Random(v[0].value)); }
constexpr ScriptHost::PlainBuiltin kRandom{Random, "i"};

// Runs the action on every live sprite of exactly the type in the index's
// list of listed sprites, walked with a cursor of its own, while the action
// gives true. The list keeps its places when sprites leave it, and sprites
// made meanwhile come after the cursor, so the walk meets each sprite once.
// The walk, and what the action makes and deletes, is charged to the run
// (script_work.h); a run whose steps that spends stops the walk there, and
// the run stops at its next step.
template <typename Act>
void ForEachOfType(const VID* vid, Act act) {
  if (!GlobalSpriteCollector) return;
  int cursor = 0;
  for (SPRITE* s = GlobalSpriteCollector->FirstFlagged(&cursor); s && !ScriptBudget::Spent();
       s = GlobalSpriteCollector->NextFlagged(&cursor))
    if (s->GetVid() == vid && !s->IsDead() && !act(s)) return;
}

void ChangeZUnit(MAP& map) {
  const float z = float(map.PopInt());
  const VID* vid = map.PopVid("for ChangeZUnit");
  if (vid == &EmptyVid) return;
  // Moving a sprite costs about what looking at two does.
  ForEachOfType(vid, [z](SPRITE* s) {
    s->SetZ(z);
    script_work::Looked(2);
    return true;
  });
}

void Genocide(MAP& map) {
  const VID* vid = map.PopVid("for Genocide");
  if (vid == &EmptyVid) return;
  ForEachOfType(vid, [](SPRITE* s) {
    s->Delete();
    return true;
  });
}

// A sprite of the new type takes each old one's place and direction.
void ReplaceUnit(MAP& map) {
  VID* to = map.PopVid("for Replace Unit 2");
  const VID* from = map.PopVid("for Replace Unit 1");
  if (from == &EmptyVid || to == &EmptyVid) return;
  // A sprite whose replacement the script may not make stays as it is, and
  // so do the rest: no sprite goes while the walk makes none.
  ForEachOfType(from, [&map, to](SPRITE* s) {
    if (!ScriptSprites().MayMake("ReplaceUnit")) return false;
    ScriptSprites().Made(map.CreateSprite(to, s->GetCoor(), s->GetDirection(), nullptr));
    s->Delete();
    return true;
  });
}

void GetTime(MAP& map) { map.PushInt(GameClock); }

void GetGridZ(MAP& map) { map.PushInt(TruncToInt(map.GetGridZ(PopBuiltinPoint(map)))); }

// An unknown type still asks the index, with the empty type.
void CanPlace(MAP& map) {
  const float z = float(map.PopInt());
  const VECTOR2 at = PopBuiltinPoint(map);
  VID* vid = map.PopVid("for CanPlace");
  SPRITE* s = GlobalSpriteCollector ? GlobalSpriteCollector->SpriteAtPoint(vid, at.x, at.y, z, DIRECTION(0)) : nullptr;
  map.PushSprite(s, "return CanPlace");
}

// The sine table's value of the direction byte times 1024, truncated.
void Sin(SCRIPTSTACK* v) { SetPlainInt(v[0], TruncToInt(DIRECTION(v[0].value).Sin() * 1024.0f)); }
constexpr ScriptHost::PlainBuiltin kSin{Sin, "i"};

void Cos(SCRIPTSTACK* v) { SetPlainInt(v[0], TruncToInt(DIRECTION(v[0].value).Cos() * 1024.0f)); }
constexpr ScriptHost::PlainBuiltin kCos{Cos, "i"};

void GetMapWidth(MAP& map) { map.PushInt(TruncToInt(map.GetSize().x)); }

void GetMapHeight(MAP& map) { map.PushInt(TruncToInt(map.GetSize().y)); }

// Every sprite type is read again from its file.
void ReloadVid(MAP& map) {
  script_work::FileCalls(map.GetVidCount());
  script_work::FileRead(FileLength(map.GetResourceFileName()));
  map.ReloadVid();
}

// Values that come back from floats are held to the range of int (a far
// point does not wrap to the other side), through the one conversion every
// built-in uses.
void ToScreenX(MAP& map) { map.PushInt(TruncToInt(float(map.PopInt()) - map.GetViewOrigin()->x)); }

void ToScreenY(MAP& map) {
  const int z = map.PopInt();
  const int y = map.PopInt();
  map.PushInt(TruncToInt(float(int64_t(y) - z) - map.GetViewOrigin()->y));
}

void IsSegmentBlocked(MAP& map) {
  const float z2 = float(map.PopInt());
  const VECTOR2 second = PopBuiltinPoint(map);
  const float z1 = float(map.PopInt());
  const VECTOR2 first = PopBuiltinPoint(map);
  map.PushInt(map.IsSegmentBlocked(VECTOR3(first.x, first.y, z1), VECTOR3(second.x, second.y, z2)));
}

void GetDateTime(MAP& map) {
  script_work::Steps(script_work::kSystemSteps);
  map.PushString(GetDateString() + " " + GetTimeString());
}

void GetUserFolder(MAP& map) {
  script_work::Steps(script_work::kSystemSteps);
  map.PushString(plat::UserConfigDir().c_str());
}

}  // namespace number_builtins

extern const BUILTIN_ROW kNumberBuiltins[] = {
    {171, "Log", "s", BR_NONE, nullptr, number_builtins::Log},
    GW_PLAIN_BUILTIN_ROW(172, number_builtins, Rand, BR_INT),
    {173, "ChangeZUnit", "vi", BR_NONE, nullptr, number_builtins::ChangeZUnit},
    {174, "GetTime", "", BR_INT, nullptr, number_builtins::GetTime},
    {175, "GetGridZ", "ii", BR_INT, nullptr, number_builtins::GetGridZ},
    {176, "CanPlace", "viii", BR_SPRITE, "return CanPlace", number_builtins::CanPlace},
    GW_PLAIN_BUILTIN_ROW(179, number_builtins, Sin, BR_INT),
    GW_PLAIN_BUILTIN_ROW(180, number_builtins, Cos, BR_INT),
    {181, "GetMapWidth", "", BR_INT, nullptr, number_builtins::GetMapWidth},
    {182, "GetMapHeight", "", BR_INT, nullptr, number_builtins::GetMapHeight},
    {183, "Genocide", "v", BR_NONE, nullptr, number_builtins::Genocide},
    {184, "ReplaceUnit", "vv", BR_NONE, nullptr, number_builtins::ReplaceUnit},
    {185, "ReloadVid", "", BR_NONE, nullptr, number_builtins::ReloadVid},
    {186, "ToScreenX", "i", BR_INT, nullptr, number_builtins::ToScreenX},
    {187, "ToScreenY", "ii", BR_INT, nullptr, number_builtins::ToScreenY},
    GW_PLAIN_BUILTIN_ROW(189, number_builtins, Random, BR_INT),
    {190, "IsSegmentBlocked", "iiiiii", BR_INT, nullptr, number_builtins::IsSegmentBlocked},
    {191, "GetDateTime", "", BR_TEXT, nullptr, number_builtins::GetDateTime},
    {212, "GetUserFolder", "", BR_TEXT, nullptr, number_builtins::GetUserFolder, BE_LATER},
    {}};
