// Train commands: one command at a time, held by every car of a train with
// its goal sprite and rail dots, spread from whichever car was commanded;
// the action codes and helpers that turn orders into train commands, the
// range tests of attacking trains, the saved work of an interrupted train,
// the path markers of the player's own train, and the debug drawing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/data/weapon.h"
#include "engine/foundation/error_log.h"
#include "engine/render/graph.h"
#include "engine/units/engine.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/sprite_referrers.h"
#include "engine/world/vid.h"
#include "engine/world/world_host.h"

namespace {

// A gunner whose weapon is of this kind aims at a point through a marker
// raised above the target.
constexpr int kHighAimKind = 16;
// The rise is added to both y and z of the marker, so its y - z stays that of the target: a goal
// at (100, 200, 10) gets a marker at (100, 270, 80).
constexpr float kHighAimRise = 70.0f;
// A point attack aims this high above the ground.
constexpr float kGroundAimRise = 19.0f;
// A train is in range this much short of its weapons' range.
constexpr float kRangeMargin = 10.0f;
// MoveToNearestFound looks this far with these two search words.
constexpr float kNearestFoundRadius = 15000.0f;
constexpr int32_t kNearestFoundWords[2] = {20584, 20585};
// Commands of units that count as attacking for ReleaseAttackersOf.
bool IsUnitAttack(int c) { return c == CMD_ATTACK || c == CMD_ATTACK_PLACE || c == 5; }

// One list shared by all trains. It holds ids instead of pointers, so a marker that has gone in
// the meantime is simply not found when the list is cleared.
std::vector<int32_t>& MarkerIds() {
  static std::vector<int32_t> ids;
  return ids;
}

// What shoots for a car: a type-35 car itself, others their armed gunner.
SPRITE* ShooterOf(ENGINE* c) {
  // The gun car is returned before its gunner is looked at, so its range is measured from the car.
  // Callers must expect null for a car that has nothing to shoot with.
  if (c->TypeNumber() == kGunCarType) return c;
  return c->HasArmedGunner() ? c->GetGunner() : nullptr;
}

}  // namespace

// ---- the command codes ----

int ENGINE::CommandAction(int code, int var1, int var2, int var3) {
  // Only the low byte selects the action; the next byte may carry a train command, which
  // ResumeWork unpacks. A saved line for command 3 has code 74 + 256 x 3 = 842: 842 & 255 gives
  // 74, and 842 >> 8 gives 3.
  switch (code & 255) {
    case ACT_ATTACK: {
      SPRITE* target = SpriteFromId(var1);
      if (!target) return 0;
      // Ramming is for a ram car travelling alone; coupled to other cars it takes part in an
      // ordinary attack.
      int type = TypeNumber() == kRamCarType && IsSingle() ? kTrainRam : kTrainAttack;
      SetTrainCommand(this, type, target, nullptr, nullptr);
      return 0;
    }
    case ACT_MOVE:
      MoveToPoint(this, VECTOR3(float(var1), float(var2), 0.0f), false);
      return 0;
    case ACT_COOR_ATTACK:
      if (TypeNumber() == kRepairCarType) {
        CommandAtDot(this, kTrainRepair, var1, var2);
      } else if (TypeNumber() == kRamCarType && IsSingle()) {
        CommandAtDot(this, kTrainRam, var1, var2);
      } else {
        const float g = GlobalWorld ? GlobalWorld->GetGridZ(VECTOR2(float(var1), float(var2))) : 0.0f;
        // Y is shifted by the whole part of the ground height, while z keeps the fraction. With
        // var2 = 300 and g = 12.6, TruncToInt(31.6) is 31, so y = 300 + 31 - 19 = 312 and z =
        // 31.6.
        const float y = float(var2) + float(TruncToInt(g + kGroundAimRise)) - kGroundAimRise;
        SPRITE* marker = new SPRITE(VECTOR3(float(var1), y, g + kGroundAimRise), DIRECTION(0));
        marker->AddRef();  // held while the command takes it
        SetTrainCommand(this, kTrainAttackPoint, marker, nullptr, nullptr);
        marker->Release();
      }
      return 0;
    case ACT_STOP:
      // A nonzero var1 zeroes the speed at once, and above the crash speed StopNow also damages
      // every car. Without it the train only brakes, losing speed over the following frames.
      if (var1) StopNow();
      SetTrainCommand(this, kTrainStop, nullptr, nullptr, nullptr);
      return 0;
    case ACT_SAVE_WORK:
      SaveWork();
      return 0;
    case ACT_RESTORE_COMMAND:
      ResumeWork(code, var1, var2, var3);
      return 0;
    case ACT_GET_HEAD_GOAL: {
      SPRITE* g = GetFirst()->goal;
      return g ? g->GetId() : 0;
    }
    case ACT_COMMAND_STEP: {
      if (IsDying()) return 0;
      Animate();
      // The id is taken first because updating the linked gunner may delete this car; the lookup
      // below proves it still exists before any member is touched again.
      const int32_t self = GetId();
      if (HasWeapon() || HasArmedGunner()) UpdateLinked();
      if (SpriteFromId(self) == this && IsRepairCar() && SPRITE::GetCommand() == kTrainRepair) WorkAtDot();
      return 0;
    }
    case ACT_DAMAGE:
      return DamageCar(var1, var2);
    case ACT_REFILL:
      FullService();
      return 0;
    case ACT_COUPLE_TO:
    case ACT_COUPLE_TO2: {
      ENGINE* car = AsEngine(SpriteFromId(var1));
      // A car of the same train is ignored, since a train can't couple to itself.
      if (car && !IsInTrain(car)) SetTrainCommand(this, kTrainCouple, car, nullptr, nullptr);
      return 0;
    }
    case ACT_RAM_OR_FOLLOW: {
      ENGINE* car = AsEngine(SpriteFromId(var1));
      if (!car || IsInTrain(car)) return 0;
      // A gun car with a gunner passes the order to the gunner alone, and the train keeps its
      // present command. Any other car sends its whole train to ram.
      if (TypeNumber() == kGunCarType && GetGunner())
        GetGunner()->SetCommand(kGunnerFollowCar, car);
      else
        SetTrainCommand(this, kTrainRam, car, nullptr, nullptr);
      return 0;
    }
    default:
      return UNIT::Action(code, var1, var2, var3);
  }
}

void ENGINE::SetTrainCommand(int command, int a, int b, int c) {
  // An id that resolves to no sprite arrives as null, and with no dot either the overload below
  // turns the order into a stop, unless it is a point attack.
  SetTrainCommand(this, command, SpriteFromId(a), DotOf(R_DOT_HANDLE(b)), DotOf(R_DOT_HANDLE(c)));
}

// ---- spreading a command ----

void ENGINE::SetTrainCommand(ENGINE* car, int type, SPRITE* goalSprite, R_DOT* dot, R_DOT* dot2) {
  if (!car) return;
  // 1.
  bool keepGunners = false;
  // Reduced to a plain stop before the later tests, which then need to know one stop code only;
  // the flag alone remembers to leave the gunners' orders untouched.
  if (type == kTrainStopKeepGunners) {
    type = kTrainStop;
    keepGunners = true;
  }
  if (!goalSprite && !dot && type != kTrainAttackPoint) type = kTrainStop;
  // 2. A repair run needs a repair car with something to lay.
  if (type == kTrainRepair) {
    bool usable = false;
    // Any car of the train qualifies, not just the commanded one, and one unit of ammunition is
    // enough. The search ends at the first such car.
    for (ENGINE* c = car->GetFirst(); c && !usable; c = c->next_engine) usable = c->IsRepairCar() && c->GetAmmo() >= 1;
    if (!usable) type = kTrainStop;
  }
  if (type == kTrainStop) {
    goalSprite = nullptr;
    dot = dot2 = nullptr;
  }
  // 3.
  R_DOT* from = nullptr;
  R_DOT* to = nullptr;
  if (type == kTrainPatrol) {
    const VECTOR3& p = car->GetCoor();
    // Without a second dot the patrol's other end is the dot nearest the commanded car, not the
    // head, so ordering a different car of a long train can give a different end.
    from = dot2 ? dot2 : RailMap.FindNearestDot3(TruncToInt(p.x), TruncToInt(p.y), TruncToInt(p.z));
    to = dot;
  }
  // The goal is held through the spreading: dropping a car's old goal must
  // not free a marker that is also the new one.
  if (goalSprite) goalSprite->AddRef();
  // 4.
  const bool leads = IsTrainAttackCommand(type) && !car->IsSupplyOrPowered();
  for (ENGINE* c = car->GetFirst(); c; c = c->next_engine) {
    // Each car holds its own reference to the leader: a train of four adds four. The old reference
    // must be dropped per car as well, or the former leader would stay referenced.
    if (SPRITE* old = c->attack_leader) {
      c->attack_leader = nullptr;
      old->Release();
    }
    if (leads) {
      c->attack_leader = car;
      car->AddRef();
      NoteReferrer(car->GetId(), c);
    }
    c->SetCommandOnly(type, goalSprite);
    // Zero is also the request for a new route: UpdateAccel runs its route estimate only while
    // target_speed is 0, so a value left from the previous command would keep the old direction.
    c->target_speed = 0.0f;
    c->goal_dot = HandleOf(dot);
    c->patrol_from = HandleOf(from);
    c->patrol_to = HandleOf(to);
    c->work_started = 0;
    c->work_done = 0;
  }
  // 5. The gunners.
  if (!keepGunners) {
    // A second pass, run once all cars hold the new command and leader. Gunners without orders
    // under this command are cleared explicitly, otherwise they would go on shooting at the
    // previous target.
    for (ENGINE* c = car->GetFirst(); c; c = c->next_engine) {
      if (!c->HasArmedGunner()) continue;
      SPRITE* gunner = c->GetGunner();
      if ((leads && c != car) || !car->IsEnemy(goalSprite)) {
        gunner->SetCommand(CMD_NONE, nullptr);
      } else if (type == kTrainAttack) {
        gunner->SetCommand(kGunnerAttack, goalSprite);
      } else if (type != kTrainAttackPoint) {
        gunner->SetCommand(CMD_NONE, nullptr);
      } else {
        const VID* gv = gunner->GetVid();
        // The VID is asked for a weapon before its mask is read, since Weapon may be null. Only
        // this kind of gunner gets a raised marker of its own; others aim at the shared goal.
        const bool high = gv->NWeapon != 0 && gv->Weapon && gv->Weapon->GetAttackMask() == kHighAimKind;
        if (high && goalSprite) {
          const VECTOR3& g = goalSprite->GetCoor();
          gunner->SetCommand(kGunnerAttackPlace,
                             new SPRITE(VECTOR3(g.x, g.y + kHighAimRise, g.z + kHighAimRise), DIRECTION(0)));
        } else {
          gunner->SetCommand(kGunnerAttackPlace, goalSprite);
        }
      }
    }
  }
  // Matches the AddRef taken before the spreading. From here on goalSprite may be gone, so nothing
  // below may use it.
  if (goalSprite) goalSprite->Release();
  // 6.
  ENGINE* first = car->GetFirst();
  if (type == kTrainStop) {
    first->Brake();
  } else if (type == kTrainRepair && car->head.dot && car->head.dot == dot && car->GetAmmo() > 0) {
    // The commanded car already stands at the dot to be repaired, so there is nowhere to drive.
    // The repair cars are marked as arrived, just as PassDot does at the end of a repair run.
    first->Brake();
    for (ENGINE* c = first; c; c = c->next_engine)
      if (c->IsRepairCar()) c->work_done = 1;
  } else if (type >= kTrainDrive && type <= kTrainRam) {
    first->StartMove();
  }
}

void ENGINE::CommandAtDot(ENGINE* car, int type, int x, int y) {
  SetTrainCommand(car, type, nullptr, RailMap.FindNearestDotXY(x, y), nullptr);
}

void ENGINE::MoveToPoint(ENGINE* car, const VECTOR3& p, bool planar) {
  const int x = TruncToInt(p.x), y = TruncToInt(p.y), z = TruncToInt(p.z);
  // The planar search takes a point in projected coordinates, where height is subtracted from y: a
  // point with y = 300 and z = 40 is looked up at 260. A null dot from either search makes the
  // train stop.
  R_DOT* dot = planar ? RailMap.FindNearestDot(x, y - z) : RailMap.FindNearestDot3(x, y, z);
  SetTrainCommand(car, kTrainDrive, nullptr, dot, nullptr);
}

void ENGINE::AttackCommand(ENGINE* car, SPRITE* target) {
  if (!car) return;
  // A null target rules out ramming and goes on as a plain attack, which SetTrainCommand then
  // turns into a stop.
  const bool ram = car->TypeNumber() == kRamCarType && car->IsSingle() && target;
  SetTrainCommand(car, ram ? kTrainRam : kTrainAttack, target, nullptr, nullptr);
}

void ENGINE::Restart() { GetFirst()->StartMove(); }

void ENGINE::MoveToNearestFound() {
  if (!GlobalSpriteCollector) return;
  // The words are tried in order and the first hit ends the search, so a sprite of the second word
  // is used only when none of the first is in the radius, even if it is nearer.
  for (int32_t word : kNearestFoundWords)
    if (SPRITE* s = GlobalSpriteCollector->FindInRadius(word, GetCoor2(), kNearestFoundRadius, this)) {
      MoveToPoint(this, s->GetCoor(), false);
      return;
    }
}

void ENGINE::CopyNeighbourCommand() {
  // The following car is asked before the one in front, and a stopped neighbour counts as having
  // nothing to copy. Command and goal sprite are passed on, but not the rail dots.
  if (next_engine && next_engine->SPRITE::GetCommand() != kTrainStop)
    SetCommand(next_engine->SPRITE::GetCommand(), next_engine->goal);
  else if (prev_engine && prev_engine->SPRITE::GetCommand() != kTrainStop)
    SetCommand(prev_engine->SPRITE::GetCommand(), prev_engine->goal);
  else
    SetCommand(kTrainStop, nullptr);
}

void ENGINE::ReleaseAttackersOf(SPRITE* car) {
  if (!car || !GlobalSpriteCollector) return;
  // Taken first: the commands below change goals, never the lists.
  std::vector<int32_t> units;
  // Ids are collected instead of pointers because a command given to one unit may remove another;
  // each id is looked up again just before use.
  for (int side = 0; side < 8; ++side) {
    const SPRITE_LIST& list = GlobalSpriteCollector->GetSideList(side);
    for (int i = 0; i < list.Count(); ++i)
      if (list[i]) units.push_back(list[i]->GetId());
  }
  for (int32_t id : units) {
    SPRITE* u = SpriteFromId(id);
    if (!u) continue;
    if (u->GetGoal() == car) {
      ENGINE* e = AsEngine(u);
      if (e && IsTrainAttackCommand(e->SPRITE::GetCommand()))
        SetTrainCommand(e, kTrainStop, nullptr, nullptr, nullptr);
      else if (!e && IsUnitAttack(u->GetCommand()))
        u->SetCommand(CMD_NONE, nullptr);
    }
    // The linked sprite is tested apart from its carrier, since a gunner can aim at the car while
    // the unit carrying it has a different goal or none.
    SPRITE* l = u->GetLink();
    if (l && l->GetGoal() == car && (IsUnitAttack(l->GetCommand()) || IsTrainAttackCommand(l->GetCommand())))
      l->SetCommand(CMD_NONE, nullptr);
  }
}

// ---- range tests ----

int ENGINE::InAttackRange() const {
  // The answer is 1 for in range, 0 for too far and 2 when there is nothing to measure.
  // StartIfIdle lets the train go on for anything but 1, and PassDot brakes only on 1, so 2 never
  // halts an attack.
  if (!goal || !IsTrainAttackCommand(SPRITE::GetCommand())) return 2;
  if (attack_leader) {
    ENGINE* leader = AsEngine(attack_leader);
    SPRITE* shooter = leader ? ShooterOf(leader) : nullptr;
    if (!shooter) return 2;
    // With a fire range of 300 the leader counts as in range from 290 down, so the train goes a
    // little closer than strictly needed before it brakes.
    return shooter->DistanceTo(goal) <= ENGINE::FireRangeOf(shooter) - kRangeMargin ? 1 : 0;
  }
  int armed = 0;
  for (ENGINE* c = const_cast<ENGINE*>(GetFirst()); c; c = c->next_engine) {
    SPRITE* shooter = ShooterOf(c);
    if (!shooter) continue;
    ++armed;
    // Without a leader one car out of range is enough to answer 0: the train keeps closing until
    // all its shooters reach the goal.
    if (shooter->DistanceTo(goal) > ENGINE::FireRangeOf(shooter) - kRangeMargin) return 0;
  }
  return armed ? 1 : 2;
}

// Gives the shortest range among the cars that can fire now, with a gunner and ammunition left:
// ranges 400 and 250 give 250. The margin isn't subtracted here, and 0 means that no car can fire.
float ENGINE::GetAttackRange() const {
  float best = 0.0f;
  bool any = false;
  auto consider = [&](ENGINE* c) {
    if (!c->HasArmedGunner() || c->GetAmmo() <= 0) return;
    const float r = ENGINE::FireRangeOf(c->TypeNumber() == kGunCarType ? static_cast<SPRITE*>(c) : c->GetGunner());
    if (!any || r < best) best = r;
    any = true;
  };
  if (ENGINE* leader = AsEngine(attack_leader)) {
    consider(leader);
  } else {
    for (ENGINE* c = const_cast<ENGINE*>(GetFirst()); c; c = c->next_engine) consider(c);
  }
  return any ? best : 0.0f;
}

// ---- saved work ----

void ENGINE::SaveWork() {
  // The sprite's own saving holds the goal and writes {74 + 256 x command,
  // goal token}; the train adds its dots by handle and keeps the line at
  // the bottom of the stack, to run after whatever interrupts it.
  SPRITE::Action(ACT_SAVE_WORK, 0, 0, 0);
  LIST<ACT>& stack = exData->stacks[0];
  // Nothing was saved, so there is no line to complete or move.
  if (stack.Count() == 0) return;
  ACT line = stack[stack.Count() - 1];
  stack.Delete(stack.Count() - 1);
  // The second patrol end has no slot of its own: on resuming, SetTrainCommand fills both goal_dot
  // and patrol_to from var2, and patrol_from from var3.
  line.var2 = int32_t(goal_dot);
  line.var3 = int32_t(patrol_from);
  stack.Insert(0, line);
}

void ENGINE::ResumeWork(int code, int token, int dot, int dot2) {
  bool held = false;
  SPRITE* target = TakeSavedGoal(token, &held);
  SetTrainCommand(this, (code >> 8) & 255, target, DotOf(R_DOT_HANDLE(dot)), DotOf(R_DOT_HANDLE(dot2)));
  // TakeSavedGoal reports through held whether a reference came with the goal. It is dropped only
  // after the cars have taken the goal, so that the sprite survives the handover.
  if (held) target->Release();
}

// ---- deletions ----

void ENGINE::OnSpriteDelete(SPRITE* s) {
  // Runs before the base class, while goal and attack_leader can still be compared with the dying
  // sprite.
  ForgetTrainSprite(s);
  UNIT::OnSpriteDelete(s);
}

void ENGINE::ForgetTrainSprite(SPRITE* s) {
  if (s && (s == attack_leader || s == goal)) {
    // A sprite being deleted is no longer a car to the checks: its own
    // chain is read as it stands.
    ENGINE* car = s == goal && SPRITE::GetCommand() == kTrainCouple ? dynamic_cast<ENGINE*>(s) : nullptr;
    // A train on its way to couple keeps its purpose when the chosen car dies: it turns to the car
    // behind that one, or to the one in front if it was last. If that neighbour is already in this
    // train, it stops.
    ENGINE* next = car ? (car->next_engine ? car->next_engine.get() : car->prev_engine.get()) : nullptr;
    if (next && !IsInTrain(next))
      SetTrainCommand(this, kTrainCouple, next, nullptr, nullptr);
    else
      SetTrainCommand(this, kTrainStop, nullptr, nullptr, nullptr);
  }
}

// ---- path markers ----

const std::vector<int32_t>& ENGINE::PathMarkerIds() { return MarkerIds(); }

bool ENGINE::ShowMarkers() const {
  SPRITE* unit = GlobalWorld ? GlobalWorld->GetCurrentPlayerUnit() : nullptr;
  // Markers are shown only for the train that contains the current player's unit, and only while
  // that unit is on side 0.
  return unit && unit->GetSide() == 0 && IsInTrain(unit);
}

void ENGINE::ShowPathMarkers(R_DOT* from) {
  ClearPathMarkers();
  MakePathMarkers(from);
}

void ENGINE::MakePathMarkers(R_DOT* from) {
  // Copied before the early return, so the debug text shows the step counts of the latest search
  // even when no marker can be made.
  LastSearchSteps = RailSearch.best_steps;
  LastSearchNearSteps = RailSearch.near_steps;
  if (!from || !GlobalWorld) return;
  VID* markerVid = GlobalWorld->GetVid(kPathMarkerType);
  const int command = SPRITE::GetCommand();
  // The marker's side tells the kinds of route apart: 1 for attacks, 2 for coupling, 3 for
  // ramming. With -1 the sprite keeps the side it was created with.
  const int side = IsTrainAttackCommand(command) ? 1 : command == kTrainRam ? 3 : command == kTrainCouple ? 2 : -1;
  R_DOT* d = from;
  const RAIL_PATH& path = Route();
  for (int i = 0; i < path.length && i < kRailPathSteps; ++i) {
    // Each step is a link index at the dot reached so far, not a dot. Steps {1, 0} mean link 1 of
    // the starting dot, then link 0 of the dot it leads to; the starting dot itself gets no
    // marker.
    const int j = path.steps[i];
    if (j >= d->link_count) continue;
    d = d->links[j].to;
    SPRITE* m = GlobalWorld->CreateSprite(markerVid, VECTOR3(float(d->x), float(d->y), float(d->z)), DIRECTION(0),
                                        nullptr);
    if (!m) continue;
    if (side >= 0) m->SetSide(side);
    MarkerIds().push_back(m->GetId());
  }
}

void ENGINE::ClearPathMarkers() {
  std::vector<int32_t> ids;
  // Swapping empties the shared list before anything is deleted, so code run by a deletion can't
  // disturb the walk. Sorting brings equal ids together for unique, and each marker is deleted
  // once.
  ids.swap(MarkerIds());
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  for (int32_t id : ids)
    if (SPRITE* m = SpriteFromId(id)) m->Delete();
}

// ---- debug drawing ----

void ENGINE::DebugText() {
  if (!GlobalGraph) return;
  GRAPH& g = *GlobalGraph;
  const float left = g.GetViewportLeft() + 22.0f;
  float y = g.GetViewportTop();
  const int goalNumber = goal ? goal->GetVid()->Number : 0;
  // Speeds are printed in thousandths, as they are too small to read otherwise: 0.05 shows as 50.
  g.PrintfXY(left, y, "Ref=%-3i cmd=%1i ani=%-2i ammo=%-3i hp=%-3i AT=%i goal=%-3i speed=%-3i timer=%i", refCount,
             SPRITE::GetCommand(), animation, GetAmmo(), hp, GetAttackMode(), goalNumber, TruncToInt(speed * 1000.0f),
             timer);
  y += 12.0f;
  g.PrintfXY(left, y, "IS_PBJMF(%i%i%i%i%i) Accel=%i MaxSpeed=%i NoStep=%i NoStepNotF=%i", held, claimed,
             int(flags & SF_UNITBIT0), work_done, int((flags & SF_MOVING) != 0), accel,
             TruncToInt(target_speed * 1000.0f), LastSearchSteps, LastSearchNearSteps);
  if (SPRITE* l = GetGunner()) {
    y += 12.0f;
    g.PrintfXY(left, y, "Ref=%-3i cmd=%1i ani=%-2i ammo=%-3i hp=%-3i goal=%-3i timer=%i", l->refCount,
               l->GetCommand(), l->animation, l->Action(ACT_GET_AMMO, 0, 0, 0), l->hp,
               l->GetGoal() ? l->GetGoal()->GetVid()->Number : 0, l->timer);
  }
  const LIST<ACT>& stack = GetStack(0);
  if (stack.Count()) {
    y += 12.0f;
    char part[64];
    std::snprintf(part, sizeof part, "%i - ", stack.Count());
    std::string text = part;
    // Listed from the last entry down to index 0, so work put at the bottom by SaveWork appears at
    // the end of the line.
    for (int i = stack.Count() - 1; i >= 0; --i) {
      std::snprintf(part, sizeof part, "%i(%i,%i,%i) ", stack[i].code, stack[i].var1, stack[i].var2, stack[i].var3);
      text += part;
    }
    g.PrintfXY(left + 8.0f, y, "%s", text.c_str());
  }
  DrawGoal();
}

namespace {

VECTOR2 ScreenOfDot(const R_DOT* d) {
  const VECTOR3 p(float(d->x), float(d->y), float(d->z));
  // Without a world there is no view to map through, and the plain projection of the point is
  // used.
  return GlobalWorld ? GlobalWorld->MapToScreenScaled3(p) : p.Project();
}

}  // namespace

void ENGINE::DrawGoal() {
  if (!GlobalGraph) return;
  GRAPH& g = *GlobalGraph;
  const VECTOR2 at = GetScreenPosition();
  if (R_DOT* d = DotOf(patrol_from)) g.DrawLine(at, ScreenOfDot(d), COLOR_WHITE);
  if (R_DOT* d = DotOf(patrol_to)) g.DrawLine(at, ScreenOfDot(d), COLOR_WHITE);
  if (goal) g.DrawLine(at, goal->GetScreenPosition(), COLOR_GREEN);
  if (link && link->GetGoal()) g.DrawLine(at, link->GetGoal()->GetScreenPosition(), COLOR_RED);
  // Drawn last, so the blue line to the goal dot covers a white patrol line that ends at the same
  // dot.
  if (R_DOT* d = DotOf(goal_dot)) g.DrawLine(at, ScreenOfDot(d), COLOR_BLUE);
}

void ENGINE::DrawPath() {
  if (!GlobalGraph) return;
  GRAPH& g = *GlobalGraph;
  for (ENGINE* c = GetFirst(); c; c = c->next_engine) {
    const VECTOR2 at = c->GetScreenPosition();
    if (c->goal) g.DrawLine(at, c->goal->GetScreenPosition(), COLOR_GREEN);
    if (SPRITE* gunner = c->GetGunner(); gunner && gunner->GetGoal()) {
      const int cmd = gunner->GetCommand();
      const COLOR col = cmd == CMD_ATTACK ? COLOR_RED : cmd == CMD_ATTACK_PLACE ? COLOR_BLUE : COLOR_WHITE;
      // White remains for the commands in this span other than the two attack codes; a gunner with
      // a command outside it gets no line, even if it has a goal.
      if (cmd >= CMD_ATTACK && cmd <= 5) g.DrawLine(at, gunner->GetGoal()->GetScreenPosition(), col);
    }
    if (R_DOT* d = DotOf(c->patrol_from)) g.DrawLine(at, ScreenOfDot(d), COLOR_WHITE);
    if (R_DOT* d = DotOf(c->patrol_to)) g.DrawLine(at, ScreenOfDot(d), COLOR_WHITE);
    if (c->goal && c->SPRITE::GetCommand() == kTrainRam) {
      const VECTOR2 p = c->goal->GetScreenPosition();
      g.DrawRect(p - VECTOR2(8.0f, 8.0f), p + VECTOR2(8.0f, 8.0f), COLOR_RED);
    }
  }
  // The route begins at the dot ahead of the head, the same dot UpdateAccel passes to
  // ShowPathMarkers.
  R_DOT* d = FarDot(head);
  const RAIL_PATH& path = Route();
  for (int i = 0; d && i < path.length && i < kRailPathSteps; ++i) {
    const int j = path.steps[i];
    // An index beyond the dot's links ends the drawing, since the later steps only make sense from
    // the dot this one would have reached.
    if (j >= d->link_count) break;
    R_DOT* next = d->links[j].to;
    g.DrawLine(ScreenOfDot(d), ScreenOfDot(next), COLOR_YELLOW);
    d = next;
  }
}
