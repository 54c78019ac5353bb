// Train movement: the head car drives its train along the rail graph every
// frame - when to start, the speed toward its target, the advance of its
// rail position, what happens at each dot it passes, coupling or colliding
// with other trains - and lays out every car behind it.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/data/game_constants.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/int_arith.h"
#include "engine/units/engine.h"
#include "engine/units/rail.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"
#include "engine/world/world_host.h"

namespace {

// Periods of the timed checks: the attacked mark is cleared every 16384 ms,
// the train's events and service run every 1024 ms.
constexpr int32_t kAttackedMarkPeriod = ~16383;
constexpr int32_t kServicePeriod = ~1023;
// The train's events: ammunition at or below this percentage.
constexpr int kLowAmmoPercent = 10;
// The rail sprites told of a passing train around a marked dot.
constexpr float kRailPassHalfWidth = 100.0f;
constexpr float kRailPassHalfHeight = 60.0f;
// Laying out cars: a car that jumps farther in x is logged.
constexpr float kCarJump = 30.0f;
// Damage of sprites crushed under the head, every frame, and of an
// emergency stop.
constexpr int kCrushDamage = 5;
constexpr int kStopDamage = 2;
// Rail points are computed in 1/256 units.
constexpr int kRailFixed = 256;


// Damage by sprite id, so that a car destroyed by an earlier hit is skipped.
void DamageByIds(const std::vector<std::pair<int32_t, int>>& hits, SPRITE* source) {
  const int32_t from = source ? source->GetId() : 0;
  for (const auto& [id, amount] : hits)
    if (SPRITE* s = SpriteFromId(id)) s->Action(ACT_DAMAGE, amount, from, 0);
}

// The ids of the hashed sprites in the cells around a box that pass the
// test; taken before anything is done to them, since that may move them in
// the index the walk is reading.
template <typename Test>
std::vector<int32_t> SpritesAround(const VECTOR2& centre, const VECTOR2& half, Test test) {
  std::vector<int32_t> ids;
  SPRITE_COLLECTOR* index = GlobalSpriteCollector;
  if (!index) return ids;
  for (SPRITE* s = index->FirstAround(centre, half); s; s = index->NextInBox())
    if (test(s)) ids.push_back(s->GetId());
  return ids;
}

}  // namespace

// ---- the per-frame checks ----

void ENGINE::MoveZ() {
  MoveTrain();
  if (IsDead()) return;
  TimedChecks();
}

void ENGINE::TimedChecks() {
  if (PreviousGameClock < (GameClock & kAttackedMarkPeriod)) flags &= ~SF_UNITBIT1;
  if (!(PreviousGameClock < (GameClock & kServicePeriod))) return;
  const int32_t self = GetId();
  if (IsHead()) {
    TRAIN_INFO info(this);
    if (info.ammo_percent <= kLowAmmoPercent) FireEvent(kEventTrainNotAmmo, nullptr);
    if (info.hp < info.max_hp / 2) FireEvent(kEventTrainDamage, nullptr);
  }
  // The train's scripts may have deleted the car.
  if (SpriteFromId(self) == this) TimedService();
}

void ENGINE::Animate() {
  if (IsDying()) return;
  int a = ANI_STAND;
  if (accel >= 1)
    a = ANI_START_MOVE;
  else if (accel < 0)
    a = ANI_STOP_MOVE;
  else if (speed != 0.0f)
    a = ANI_GO;
  if (animation != a) ChangeAnimation(a);
}

// ---- the drive ----

bool ENGINE::SideLockAhead() const {
  R_DOT* ahead = FarDot(head);
  return TypeNumber() != kRepairCarType && ahead && ahead->side_lock == SPRITE::GetSide() + 4 &&
         head.dist > head.GetLinkLength() / 2;
}

bool ENGINE::RouteLeadsAhead(const R_POS& pos) const {
  return path.length == 0 || path.steps[0] == pos.link;
}

bool ENGINE::FollowLaidRoutes() {
  ENGINE* stoppedAt = nullptr;
  for (ENGINE* c = this; c; c = c->next_engine) {
    R_DOT* at = c->head.dot;
    R_DOT* ahead = FarDot(c->head);
    if (!ahead) continue;
    if (at->path_link == c->head.link && at->path_owner != 0) {
      stoppedAt = c;
      break;
    }
    if (ahead->path_link == at->links[c->head.link].reverse) {
      // The laid route leads back along the link this car arrives on.
      if (flags & SF_MOVING) {
        if (SPRITE::GetCommand() == kTrainDrive && RouteLeadsAhead(head))
          SetTrainCommand(this, kTrainStop, nullptr, nullptr, nullptr);
        else
          flags &= ~SF_MOVING;
        speed = 0.0f;
        DlgPlaySFX(kSfxHalt);
      }
      if (target_speed > 0.0f) target_speed = -target_speed;
      ReverseTrain();
      return false;
    }
    c->held = 0;
  }
  if (stoppedAt) {
    for (ENGINE* c = this; c; c = c->next_engine) c->held = 1;
    return true;
  }
  for (ENGINE* c = this; c; c = c->next_engine) {
    if (!(c->flags & SF_UNITBIT0)) continue;
    c->flags &= ~SF_UNITBIT0;
    if (c->HasPower() && GlobalWorld) GlobalWorld->NotifySide(c->SPRITE::GetSide(), c);
    if (c->train_complete) {
      c->FireEvent(kEventTrainCreated, nullptr);
      c->train_complete = 0;
    }
  }
  return true;
}

void ENGINE::StartIfIdle() {
  if (held) return;
  const int command = SPRITE::GetCommand();
  if (!(flags & SF_MOVING) && speed == 0.0f) {
    if (IsTrainDriveCommand(command)) {
      StartMove();
    } else if (command == kTrainRepair) {
      for (ENGINE* c = this; c; c = c->next_engine)
        if (c->IsRepairCar() && !c->work_done) {
          StartMove();
          break;
        }
    }
  }
  if (!(flags & SF_MOVING) && IsTrainAttackCommand(command) && Random(4) == 0 && InAttackRange() != 1) StartMove();
  if (target_speed == 0.0f && (flags & SF_MOVING)) {
    UpdateAccel();
    if (target_speed == 0.0f && speed == 0.0f && IsTrainDriveCommand(command))
      SetTrainCommand(this, kTrainStop, nullptr, nullptr, nullptr);
  }
}

void ENGINE::MoveTrain() {
  if (!IsHead() || !FarDot(head) || !FarDot(tail)) return;
  const int dt = GameClock - PreviousGameClock;
  // 1. A side lock ahead turns the train about.
  if (SideLockAhead()) {
    Brake();
    speed = 0.0f;
    ReverseTrain();
    return;
  }
  // 2. Routes laid by scripts.
  if (!FollowLaidRoutes()) return;
  // 3. Starting.
  StartIfIdle();
  if (IsDead() || !IsHead()) return;
  // 4.
  SPRITE* goalSprite = goal_dot ? nullptr : goal;
  // 5. Speed.
  float v = std::fabs(speed);
  UpdateSpeed(v);
  if (v < 0.0f) {
    speed = 0.0f;
    ReverseTrain();
    GetFirst()->UpdateAccel();
    return;
  }
  R_POS pos = head;
  // 6. A marked dot holds the train to a crawl.
  if (pos.dot->marked && v > GameConstants.markedDotSpeed) {
    if (TypeNumber() != kRepairCarType) v = GameConstants.markedDotSpeed;
    if (GlobalWorld) GlobalWorld->CreateSprite(GlobalWorld->GetVid(kWorkEffectType), coor, DIRECTION(0), nullptr);
  }
  // 7. Advance, in 1/65536 units.
  int64_t frac = int64_t(pos.frac) + int64_t(std::clamp(double(dt) * v * 64.0 * 1000.0, -2e9, 2e9));
  if (frac < 0) frac = 0;
  if (frac > 65535) {
    pos.dist += int32_t(std::min<int64_t>(frac / 65536, 65535));
    frac &= 0xFFFF;
  }
  pos.frac = int32_t(frac);
  // 8. Past the dot at the link's end.
  if (pos.dist > pos.GetLinkLength()) PassDot(pos, v, goalSprite);
  if (IsDead()) return;
  // 9.
  Couple(pos, v);
  if (IsDead()) return;
  // 10.
  for (ENGINE* c = this; c; c = c->next_engine) c->FreeDots();
  CollapseWagons(pos, v, accel);
}

void ENGINE::PassDot(R_POS& pos, float& v, SPRITE* goalSprite) {
  R_DOT* passed = pos.dot;
  if (passed->marked) {
    const VECTOR2 centre(float(passed->x), float(passed->y));
    const VECTOR2 half(kRailPassHalfWidth, kRailPassHalfHeight);
    for (int32_t id : SpritesAround(centre, half, [&](const SPRITE* s) {
           return s->IsClass(B_RAIL) && IsPointInBox(s->GetCoor2(), centre, half);
         }))
      if (RAIL* rail = dynamic_cast<RAIL*>(SpriteFromId(id))) rail->OnTrainPass(passed);
    passed->marked = 0;
  }
  R_DOT* reached = FarDot(pos);
  const int command = SPRITE::GetCommand();
  if (reached->link_count <= 1) {
    // A dead end: the train stops at the link's end.
    v = 0.0f;
    pos.dist = pos.GetLinkLength();
    pos.frac = 0;
    if (command == kTrainDrive && RouteLeadsAhead(pos))
      SetTrainCommand(this, kTrainStop, nullptr, nullptr, nullptr);
    else
      Brake();
    return;
  }
  const int bestSteps = pos.PushPath(GetGoalDot(), goalSprite, this);
  if (ShowMarkers()) ShowPathMarkers(pos.dot);
  R_DOT* ahead = FarDot(pos);
  if (!ahead) return;
  ENGINE* occupant = OccupantOf(ahead);
  const bool goalTrain = occupant && goal && occupant->IsInTrain(goal);
  if ((!occupant || goalTrain) && bestSteps < 0 && target_speed > 0.0f) target_speed = -target_speed;
  const bool lockedAhead = ahead->side_lock == SPRITE::GetSide() + 4;
  if (TypeNumber() != kRepairCarType && lockedAhead) {
    v /= 2.0f;
    Brake();
  }
  R_DOT* goalDot = GetGoalDot();
  const bool arrived = (goalDot && pos.dot == goalDot) || bestSteps == 0 || ahead == RailSearch.best_dot;
  if (arrived) {
    switch (command) {
      case kTrainRepair:
        for (ENGINE* c = this; c; c = c->next_engine)
          if (c->IsRepairCar()) c->work_done = 1;
        Brake();
        if (!FindRepairCar()) SetTrainCommand(this, kTrainStop, nullptr, nullptr, nullptr);
        break;
      case kTrainDrive:
        SetTrainCommand(this, kTrainStop, nullptr, nullptr, nullptr);
        if (!(TypeNumber() == kRepairCarType && lockedAhead)) FireEvent(kEventTrainArrive, nullptr);
        break;
      case kTrainPatrol:
        Brake();
        StartMove();
        break;
      case kTrainAttack:
      case kTrainAttackPoint:
        if (InAttackRange() == 1) Brake();
        break;
      default:
        break;
    }
    return;
  }
  if (IsTrainAttackCommand(command)) {
    if (InAttackRange() == 1) Brake();
  } else if (pos.dot->link_count < 2 || ahead->link_count < 2) {
    if (command != kTrainDrive)
      Brake();
    else if (path.length == 0 || (path.steps[0] < pos.dot->link_count && pos.dot->links[path.steps[0]].to == ahead))
      SetTrainCommand(this, kTrainStop, nullptr, nullptr, nullptr);
    else
      Brake();
  } else if (occupant && !goalTrain) {
    Brake();
  }
}

// ---- speed ----

void ENGINE::UpdateAccel() {
  ENGINE *first = nullptr, *last = nullptr;
  FindEnds(first, last);
  if (first != this) {
    first->UpdateAccel();
    return;
  }
  const TRAIN_PULL info = GetTrainPull();
  if (target_speed == 0.0f && info.CanMove() && (flags & SF_MOVING) && FarDot(head) &&
      !(GlobalSpriteCollector && GlobalSpriteCollector->IsDeleting())) {
    const int answer = head.EstimateRoute(GetGoalDot(), goal_dot ? nullptr : goal, SPRITE::GetCommand(), this);
    if (ShowMarkers()) ShowPathMarkers(FarDot(head));
    target_speed = answer < 0 ? -kPlanSpeed : kPlanSpeed;
  }
  const float top = float(info.max_speed) / 1000.0f;
  if (target_speed < 0.0f)
    target_speed = -top;
  else if (target_speed > 0.0f)
    target_speed = top;
  accel = info.GetAccel();
  if (accel == 0) flags &= ~SF_MOVING;
}

void ENGINE::UpdateSpeed(float& v) {
  if (held && target_speed == 0.0f) {
    v = kHeldCreep;
    accel = 0;
    return;
  }
  const float dt = float(GameClock - PreviousGameClock);
  if (target_speed > v) {
    if (accel == 0) UpdateAccel();
    v += dt * float(accel) / 1000000.0f * 2.0f;
    if (v >= target_speed) {
      v = target_speed;
      accel = 0;
    }
  } else if (target_speed == v) {
    accel = 0;
  } else {
    accel = -TruncToInt((v * 1000.0f + 10.0f) / 2.0f);
    v += dt * float(accel) / 1000000.0f * 2.0f;
    if (v <= target_speed) {
      v = target_speed;
      accel = 0;
    }
  }
}

void ENGINE::Brake() {
  if (GlobalWorld && IsInTrain(GlobalWorld->GetCurrentPlayerUnit())) ClearPathMarkers();
  ENGINE* first = GetFirst();
  if (first != this) {
    first->Brake();
    return;
  }
  if (SPRITE::GetCommand() == kTrainPatrol) {
    if (!(flags & SF_MOVING)) return;
    // The patrol turns toward its other end.
    R_DOT_HANDLE oldGoal = goal_dot;
    goal_dot = patrol_from;
    patrol_from = patrol_to;
    patrol_to = oldGoal;
    for (ENGINE* c = this; c; c = c->next_engine) {
      c->goal_dot = goal_dot;
      c->patrol_from = patrol_from;
      c->patrol_to = patrol_to;
      c->target_speed = 0.0f;
      c->accel = 0;
    }
    return;
  }
  for (ENGINE* c = this; c; c = c->next_engine) {
    c->target_speed = 0.0f;
    c->flags &= ~SF_MOVING;
  }
  if (speed != 0.0f) accel = (-TruncToInt(std::fabs(speed) * 1000.0f) - 10) / 2;
}

void ENGINE::StopNow() {
  ENGINE* first = GetFirst();
  if (std::fabs(first->speed) > GameConstants.crashSpeed) {
    std::vector<std::pair<int32_t, int>> hits;
    for (ENGINE* c = first; c; c = c->next_engine) hits.emplace_back(c->GetId(), kStopDamage);
    first->target_speed = 0.0f;
    first->speed = 0.0f;
    DamageByIds(hits, nullptr);
    return;
  }
  first->target_speed = 0.0f;
  first->speed = 0.0f;
}

// ---- collisions ----

void ENGINE::DamageTrainFrom(ENGINE* first, int amount, bool forward) {
  std::vector<std::pair<int32_t, int>> hits;
  auto take = [](const ENGINE* c, int a) {
    return c->TypeNumber() == kRamCarType ? ClampToInt32(int64_t(c->GetMaxHp()) + 10) : a;
  };
  hits.emplace_back(first->GetId(), take(first, amount));
  int previous = amount;
  for (ENGINE* c = forward ? first->prev_engine : first->next_engine; c && previous >= 2;
       c = forward ? c->prev_engine : c->next_engine) {
    previous /= 2;
    hits.emplace_back(c->GetId(), previous);
  }
  DamageByIds(hits, this == first ? nullptr : this);
}

float ENGINE::Collide(ENGINE* other, int code) {
  if (!other) return std::fabs(speed);
  TRAIN_INFO mine(this);
  TRAIN_INFO theirs(other);
  const float s1 = std::fabs(speed);
  const float s2 = std::fabs(other->speed);
  const float total = mine.mass + theirs.mass;
  // Massless trains have no momentum to share.
  float common = total == 0.0f ? 0.0f : (mine.mass * s1 + theirs.mass * s2) / total;
  if (common > 0.001f && common < 0.01f) common = 0.01f;
  const float impact = (code == 2 || code == 3) ? std::fabs(s1 - s2) : s1 + s2;
  if (code == 1 || code == 3) other->ReverseTrain();
  for (ENGINE* c = other->GetFirst(); c; c = c->next_engine) c->SetSpeed(common);
  auto ramming = [](const ENGINE* a, const ENGINE* b) {
    return a->SPRITE::GetCommand() == kTrainRam && a->goal && b->IsInTrain(a->goal);
  };
  if (!(impact > GameConstants.crashSpeed && (ramming(this, other) || ramming(other, this)))) {
    DlgPlaySFX(kSfxContact);
    return common;
  }
  ChangeAnimation(kAniCrash);
  DlgPlaySFX(kSfxCrash);
  const int damage = TruncToInt(impact * 1000.0f * 3.0f / 2.0f) / 2;
  const int32_t self = GetId();
  other->DamageTrainFrom(other, damage, true);
  if (ENGINE* me = AsEngine(SpriteFromId(self))) me->DamageTrainFrom(me, damage, !me->IsHead());
  return 0.0f;
}

// ---- laying the train out ----

void ENGINE::CollapseWagons(const R_POS& pos, float v, int a) {
  R_POS front = pos;
  for (ENGINE* c = this; c; c = c->next_engine) {
    c->FreeDots();
    const R_POS previous = c->head;
    c->head = front;
    c->MoveOnRails(previous);
    front = c->tail.Reversed();
    c->CheckRails();
    const bool stored = c->last_x != 0.0f || c->last_y != 0.0f || c->last_z != 0.0f;
    if (stored && std::fabs(c->coor.x - c->last_x) > kCarJump && ErrorLog)
      ErrorLog->Log("схлапывание вагонов qx-error - kawabanga - begin");
    c->last_x = c->coor.x;
    c->last_y = c->coor.y;
    c->last_z = c->coor.z;
    c->TakeDots();
    c->SetSpeed(v);
    c->accel = a;
  }
  if (v != 0.0f) CrushUnder();
}

void ENGINE::CrushUnder() {
  const VECTOR2 half(vid->SizeXYZ.x, vid->SizeXYZ.y);
  std::vector<std::pair<int32_t, int>> hits;
  for (int32_t id : SpritesAround(GetCoor2(), half, [&](const SPRITE* s) {
         return s != this && s->GetVid()->IsCrush() && !IsInTrain(s) && s->BoxOverlaps(vid, coor) &&
                s->ZOverlaps(vid, coor.z);
       }))
    hits.emplace_back(id, kCrushDamage);
  DamageByIds(hits, this);
}

void ENGINE::MoveOnRails(const R_POS& previousHead) {
  const int length = TruncToInt(CarLength());
  if (!FarDot(head)) return;
  if (head.dist > length) {
    tail = head.Reversed();
    tail.dist += length;
    return;
  }
  R_DOT* at = head.dot;
  const bool changed = previousHead.dot != head.dot;
  int back = -1;
  if (changed && previousHead.dot) {
    back = at->FindLink(previousHead.dot);  // the link left behind
  } else if (tail.dot == at) {
    back = tail.link;  // the tail already leaves this dot
  } else {
    // The link from this dot toward the tail: to the end of the tail's link
    // that is this dot's neighbour, its from-dot first. (Where links are
    // shorter than the car, the tail lies a link or more behind, its link
    // running on from that neighbour.) Never the head's own link ahead.
    for (R_DOT* toward : {tail.dot, FarDot(tail)})
      if (back < 0 && toward && toward != at && toward != FarDot(head)) back = at->FindLink(toward);
  }
  if (at->link_count < 2) {
    // The track ends at this dot: the car overhangs it along its own link.
    tail = head.Reversed();
    tail.dist += length;
    return;
  }
  if (back < 0 || back >= at->link_count || back == head.link) {
    DlgError(ERR_GENERAL, changed ? "rail 2" : "rail 1", head.link);
    back = at->BestLinkByDir(head.GetDir().Opposite());
  }
  tail.dot = at;
  tail.link = back;
  tail.dist = length - head.dist;
  tail.frac = 0;
  if (changed && ErrorLog) ErrorLog->Log(tail.dist <= tail.GetLinkLength() ? "qxdots5" : "qxdots6");
}

void ENGINE::CheckRails() {
  if (!head.dot || !tail.dot) return;
  if (tail.link >= tail.dot->link_count || tail.link < 0) {
    DlgError(ERR_GENERAL, "рельсы неправильные link>nolink", tail.link);
    if (tail.dot->link_count == 0) return;
    tail.link = tail.dot->link_count - 1;
  }
  if (!FarDot(tail)) {
    DlgError(ERR_GENERAL, "рельсы неправильные нет tail.Dot2()", 0);
    return;
  }
  if (!FarDot(head)) return;
  struct POINT256 {
    int64_t x, y, z;
  };
  POINT256 ends[2];
  const R_POS* positions[2] = {&head, &tail};
  for (int i = 0; i < 2; ++i) {
    const R_POS& p = *positions[i];
    const R_DOT* a = p.dot;
    const R_DOT* b = FarDot(p);
    const int64_t len = p.GetLinkLength();
    if (len == 0) {
      DlgError(ERR_GENERAL, "rail link of length 0", 0);
      return;
    }
    ends[i].x = int64_t(a->x) * kRailFixed + int64_t(b->x - a->x) * kRailFixed * p.dist / len;
    ends[i].y = int64_t(a->y) * kRailFixed + int64_t(b->y - a->y) * kRailFixed * p.dist / len;
    ends[i].z = int64_t(a->z) * kRailFixed + int64_t(b->z - a->z) * kRailFixed * p.dist / len;
  }
  const POINT256& front = (reversed & 1) ? ends[1] : ends[0];
  const POINT256& back = (reversed & 1) ? ends[0] : ends[1];
  const int64_t dx = front.x - back.x, dy = front.y - back.y;
  SetCoor(VECTOR3(float(ends[0].x + ends[1].x) / (2.0f * kRailFixed), float(ends[0].y + ends[1].y) / (2.0f * kRailFixed),
                  float(ends[0].z + ends[1].z) / (2.0f * kRailFixed)));
  const int64_t vx = (dx + 128) / kRailFixed, vy = (dy + 128) * 3 / 512;
  if (vx != 0 || vy != 0) SetDirection(DIRECTION(float(vx), float(vy)));
}
