// Built-ins on trains: the totals of a car's train, patrolling between two
// rail dots, and marking the rail route between two points.
#include <cstdint>

#include "engine/foundation/int_arith.h"
#include "engine/foundation/script_work.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/map/map.h"
#include "engine/script/script_log.h"
#include "engine/units/engine.h"
#include "engine/units/rail_graph.h"

namespace train_builtins {

// Whether every car of the train, from its head, is without a command.
bool IsTrainIdle(ENGINE* car) {
  for (ENGINE* c = car->GetFirst(); c; c = c->GetNextEngine())
    if (c->GetCommand() != kTrainStop) return false;
  return true;
}

int TrainInfo(ENGINE* car, int selector) {
  const TRAIN_INFO info(car);
  switch (selector) {
    case 1: return info.max_speed;
    case 2: return ClampToInt32(info.damage_potential);
    // A train without hit points to lose counts as having none left.
    case 3: return info.max_hp != 0 ? MulDivToInt32(info.hp, 100, info.max_hp) : 0;
    case 4: return ClampToInt32(info.hp);
    case 5: return info.ammo_percent;
    case 6: return info.GetAccel();
    case 7: return ClampToInt32(info.cost);
    case 9: return IsTrainIdle(car) ? 1 : 0;
    case 10: return ClampToInt32(info.stock_ammo);
    case 11: return ClampToInt32(info.stock_max_ammo);
    default: return 0;
  }
}

// 0 for no sprite and for a sprite that is not a train car.
void GetTrainInfo(MAP& map) {
  const int selector = map.PopInt();
  ENGINE* car = ENGINE::AsEngine(map.PopSprite());
  // The totals look at every car of the train.
  if (car) script_work::Looked(car->CountCars());
  map.PushInt(car ? TrainInfo(car, selector) : 0);
}

void Reserved251(MAP& map) {
  for (int i = 0; i < 4; ++i) map.PopInt();
  map.PushInt(0);
}

void Reserved252(MAP& map) {
  map.PopInt();
  map.PopString();
  map.PushInt(0);
}

void PatrolTrain(MAP& map) {
  const int y = map.PopInt();
  const int x = map.PopInt();
  SPRITE* s = map.PopSprite();
  ENGINE* car = ENGINE::AsEngine(s);
  if (!car) {
    ScriptLog("!!!ERROR!!!SCRIPT: PatrolTrain: 0x%X is not a train car", s ? unsigned(s->GetId()) : 0u);
    return;
  }
  // The nearest rail dot is searched among all.
  script_work::Looked(RailMap.GetDotCount());
  ENGINE::CommandAtDot(car, kTrainPatrol, x, y);
}

// The route between the dots nearest to the two points gets the mark.
void MarkRailPath(MAP& map) {
  const int mark = map.PopInt();
  const int y2 = map.PopInt();
  const int x2 = map.PopInt();
  const int y1 = map.PopInt();
  const int x1 = map.PopInt();
  // The search may reach every rail dot, and weighs each one's neighbours
  // through its queue.
  script_work::Looked(int64_t(RailMap.GetDotCount()) * 4);
  RailMap.FindPath(x1, y1, x2, y2, mark);
}

}  // namespace train_builtins

extern const BUILTIN_ROW kTrainBuiltins[] = {
    {250, "GetTrainInfo", "pi", BR_INT, nullptr, train_builtins::GetTrainInfo},
    {251, "Reserved251", "iiii", BR_INT, nullptr, train_builtins::Reserved251, BE_FIRST},
    {252, "Reserved252", "si", BR_INT, nullptr, train_builtins::Reserved252, BE_FIRST},
    {253, "PatrolTrain", "pii", BR_NONE, nullptr, train_builtins::PatrolTrain, BE_FIRST},
    {254, "MarkRailPath", "iiiii", BR_NONE, nullptr, train_builtins::MarkRailPath, BE_FIRST},
    {}};
