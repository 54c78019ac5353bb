// The train car: construction and destruction, its place on the rails, the
// chain of a train (touching, attaching, reversing, coupling, uncoupling),
// the per-train totals, saving and loading, and the train's own action codes.
#include "engine/units/engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "engine/data/weapon.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/fetch_lines.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/stream.h"
#include "engine/world/action_arg.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/sprite_referrers.h"
#include "engine/world/vid.h"
#include "engine/world/world_host.h"

namespace {

// Weapon record values of a car (float indices of the record).
constexpr int kWeaponCarLength = 2;  // byte offset 8
constexpr int kWeaponMass = 3;       // 12
constexpr int kWeaponPower = 4;      // 16
constexpr int kWeaponRange = 7;      // 28
constexpr int kWeaponBuildTime = 13; // 52, int

// The map format from which a car's rail positions and neighbours are saved.
constexpr int kRailPositionVersion = 6;
// A car placed across a junction keeps its direction when a link lies this
// close (in 256ths of a turn) to it or to its reverse.
constexpr int kAlongLink = 20;
constexpr int kAgainstLink = 128 - kAlongLink;
// A car whose direction is nearer to the reverse of its head link than to
// the link runs backwards along its body.
constexpr int kReversedTurn = 64;
// The id written for a missing neighbour.
constexpr int32_t kNoNeighbour = 0;
// The base speed of a powered car and the speed totals, in thousandths.
constexpr int kSpeedScale = 1000;
constexpr int kNoSpeedLimit = 10000;
constexpr int kSlowestSpeed = 5;
constexpr float kNoMinRange = 999999.0f;

float WeaponFloat(const VID* v, int i) {
  const WEAPON* w = WeaponOfVid(v);
  return w ? w->GetFloat(i) : 0.0f;
}

int WeaponInt(const VID* v, int i) {
  const WEAPON* w = WeaponOfVid(v);
  return w ? w->GetInt(i) : 0;
}

// Every live car in the order they were made, for the checks that must find
// cars naming another car whatever their chain says. A car that goes leaves
// an empty slot, and the slots close up once they are half of the list, so
// that a car goes in constant time and the order stays.
struct CAR_LIST {
  std::vector<ENGINE*> slots;
  size_t empty = 0;
};

CAR_LIST& AllCarSlots() {
  static CAR_LIST cars;
  return cars;
}

// Calls f on every live car; f may take cars off the rails but makes and
// deletes none.
template <typename F>
void ForEachCar(F f) {
  for (ENGINE* c : AllCarSlots().slots)
    if (c) f(c);
}

bool IsDeletingAll() { return GlobalSpriteCollector && GlobalSpriteCollector->IsDeleting(); }

// The cars listed under a dot (ENGINE::ListPlace). A car lists itself in
// the dot it stands at, which is the dot's own list: only the cars' lists
// change it.
std::vector<RAIL_CAR*>& CarsAtDot(const R_DOT* dot) { return const_cast<R_DOT*>(dot)->listed_cars; }

// The cars that have been given a planned route (ENGINE::GetPath) and may
// still hold one.
std::vector<ENGINE*>& RouteCars() {
  static auto* cars = new std::vector<ENGINE*>;
  return *cars;
}

// The pass of DeleteAll whose cars PrepareRelease has readied; 0 for none.
uint32_t g_preparedPass = 0;

// The open TRAIN_REPLANS, and the cars whose parts wait to be re-planned at
// the end of the outermost one, by id.
int g_replanScopes = 0;
std::vector<int32_t>& PendingReplans() {
  static auto* ids = new std::vector<int32_t>;
  return *ids;
}

// The cars gathered by the totals, and those listed by walks of trains.
int64_t g_carsGathered = 0;
int64_t g_carsListed = 0;
// While set, a change of a car's links leaves its run as it is: the change
// is one the run has already taken in.
bool g_runKnowsLinks = false;

// Power and mass in the runs' fixed steps of 1/65536.
constexpr int kSumFraction = 16;
// A value of more steps than this is not kept in fixed steps.
constexpr double kMostSteps = 1099511627776.0;  // 2^40
constexpr int kFloatDigits = 24;

// The value in fixed steps, when it is a whole number of them at least 0;
// `coarsest` keeps the largest power of two every value so far is a
// multiple of (as steps).
bool ToSteps(float v, int64_t& steps, int& coarsest) {
  const double d = std::ldexp(double(v), kSumFraction);
  if (!(d >= 0.0) || d >= kMostSteps || d != std::floor(d)) return false;
  steps = int64_t(d);
  if (steps != 0) coarsest = std::min(coarsest, std::countr_zero(uint64_t(steps)));
  return true;
}

int AccelOf(float power, float mass) { return mass == 0.0f ? 0 : TruncToInt(power / mass * 8.0f); }

// The top speed from the lowest base speed x 1000 among the powered cars
// (kNoSpeedLimit when there are none).
int TopSpeedOf(int lowest, float power, float mass, float poweredMass) {
  int top = lowest;
  if (power - poweredMass != 0.0f) {
    top = TruncToInt(float(top) * (power - mass) / (power - poweredMass));
    if (top < kSlowestSpeed) top = 0;
  }
  return top == kNoSpeedLimit ? 0 : top;
}

bool IsValid(const R_POS& p) { return ENGINE::FarDot(p) != nullptr; }

int DotDistance(const R_DOT* d, const VECTOR3& c) {
  return d ? d->DistanceToXYZ(TruncToInt(c.x), TruncToInt(c.y), TruncToInt(c.z)) : kRailUnreached;
}

}  // namespace

void CAR_LINK::Set(ENGINE* car) {
  if (car == to_) return;
  ENGINE::StaleEnds(owner_);
  ENGINE::StaleEnds(to_);
  ENGINE::StaleEnds(car);
  if (slot_) {
    *slot_ = next_;
    if (next_) next_->slot_ = slot_;
  }
  next_ = nullptr;
  slot_ = nullptr;
  to_ = car;
  if (!car) return;
  next_ = car->named_by_;
  if (next_) next_->slot_ = &next_;
  car->named_by_ = this;
  slot_ = &car->named_by_;
}

int ENGINE::LastSearchSteps = 0;
int ENGINE::LastSearchNearSteps = 0;

// ---- TRAIN_INFO ----

TRAIN_INFO::TRAIN_INFO(const ENGINE* car) {
  min_range = kNoMinRange;
  max_speed = kNoSpeedLimit;
  ammo_percent = 0;
  int64_t percentSum = 0;
  VID* mineVid = GlobalWorld ? GlobalWorld->GetVid(kMineType) : nullptr;
  auto add = [&](const ENGINE* c) {
    ++g_carsGathered;
    const VID* v = c->GetVid();
    const int side = c->SPRITE::GetSide();
    const int number = c->TypeNumber();
    kinds |= number == kSupplyCarType ? 2 : 1;
    const VID* gunnerVid = v->LinkVidPtr;
    const bool hasAmmo = c->GetAmmo() > 0;
    float range = WeaponFloat(v, kWeaponRange);
    if (c->GetGunner() && WeaponOfVid(gunnerVid)) range = WeaponFloat(gunnerVid, kWeaponRange);
    if (hasAmmo) {
      max_range = std::max(max_range, range);
      if (range != 0.0f) min_range = std::min(min_range, range);
    }
    const float carPower = c->OwnPower();
    const float carMass = c->OwnMass();
    power += carPower;
    mass += carMass;
    if (carPower > 0.0f) {
      powered_mass += carMass;
      max_speed = std::min(max_speed, TruncToInt(c->GetBaseSpeed() * kSpeedScale));
    }
    ++car_count;
    hp += c->GetHp();
    max_hp += c->GetMaxHp();
    if (gunnerVid) {
      const SPRITE* gunner = c->GetGunner();
      if (gunner) {
        if (!gunner->IsClass(B_SPRITE)) hp += gunner->GetHp();
      } else if (gunnerVid->GetPlayerCount(side) >= v->GetPlayerCount(side)) {
        hp += gunnerVid->GetPlayerMaxHp(side);
      }
      max_hp += gunnerVid->GetPlayerMaxHp(side);
    }
    if (number == kMineCarType && hasAmmo && mineVid) damage_potential += mineVid->GetDeathDamageMaxTotal();
    cost += WeaponInt(v, kWeaponBuildTime) / 1000;
    const int maxAmmo = c->GetMaxAmmo();
    if (maxAmmo != 0 && maxAmmo != UNIT::kUnlimitedAmmo && number != kRepairCarType) {
      ++stock_cars;
      stock_ammo += c->GetAmmo();
      stock_max_ammo += maxAmmo;
      percentSum += int64_t(c->GetAmmo()) * 100 / maxAmmo;
    }
  };
  for (const ENGINE* c = car; c; c = c->GetNextEngine()) add(c);
  for (const ENGINE* c = car ? car->GetPrevEngine() : nullptr; c; c = c->GetPrevEngine()) add(c);
  if (min_range == kNoMinRange) min_range = 0.0f;
  max_speed = TopSpeedOf(max_speed, power, mass, powered_mass);
  ammo_percent = stock_cars ? int(percentSum / stock_cars) : 100;
}

int TRAIN_INFO::GetAccel() const { return AccelOf(power, mass); }

int64_t TRAIN_INFO::CarsGathered() { return g_carsGathered; }

int64_t TRAIN_INFO::CarsListed() { return g_carsListed; }

int TRAIN_PULL::GetAccel() const { return AccelOf(power, mass); }

namespace {

TRAIN_PULL PullOf(const TRAIN_INFO& info) {
  TRAIN_PULL pull;
  pull.power = info.power;
  pull.mass = info.mass;
  pull.powered_mass = info.powered_mass;
  pull.max_speed = info.max_speed;
  return pull;
}

}  // namespace

// ---- TRAIN_REPLANS ----

TRAIN_REPLANS::TRAIN_REPLANS() { ++g_replanScopes; }

TRAIN_REPLANS::~TRAIN_REPLANS() {
  if (--g_replanScopes > 0) return;
  // Re-planning runs no script and deletes no car, but it may show path
  // markers: the list is taken whole before.
  std::vector<int32_t> ids;
  ids.swap(PendingReplans());
  ENGINE::ReplanParts(ids);
}

void ENGINE::ReplanPartOf(ENGINE* car) {
  if (!car) return;
  if (g_replanScopes > 0)
    PendingReplans().push_back(car->GetId());
  else
    car->UpdateAccel();
}

void ENGINE::ReplanParts(const std::vector<int32_t>& ids) {
  // A walk toward the head that meets a car an earlier walk of this pass
  // met belongs to a part already re-planned: each car is walked over once.
  static uint32_t passes = 0;
  const uint32_t pass = ++passes;
  for (int32_t id : ids) {
    ENGINE* car = AsEngine(SpriteFromId(id));
    if (!car) continue;
    // A train its run knows gives its head at once.
    ENGINE *first = nullptr, *last = nullptr;
    if (car->FindPart(first, last)) {
      if (first->replan_mark_ == pass) continue;
      first->replan_mark_ = pass;
      first->UpdateAccel();
      continue;
    }
    ENGINE* head = nullptr;
    bool planned = false;
    for (ENGINE* c = car; c; c = c->prev_engine) {
      if (c->replan_mark_ == pass) {
        planned = true;
        break;
      }
      c->replan_mark_ = pass;
      head = c;
    }
    if (!planned && head) head->UpdateAccel();
  }
}

// ---- construction and destruction ----

ENGINE::ENGINE(VID* v, VECTOR3 c, DIRECTION d, SPRITE* parent) : UNIT(v, c, d, parent) {
  CAR_LIST& all = AllCarSlots();
  all_index_ = int32_t(all.slots.size());
  all.slots.push_back(this);
  if (GlobalWorld && GlobalWorld->IsLoading()) return;
  PutOnRails();
  if (SPRITE* gunner = GetGunner()) gunner->SetDirection(dir);
}

ENGINE::~ENGINE() {
  const bool all = IsDeletingAll();
  if (!all) FireEvent(kEventUnitDestroy, nullptr);
  if (attack_leader == this)
    SetTrainCommand(this, kTrainStop, nullptr, nullptr, nullptr);
  else if (attack_leader) {
    SPRITE* leader = attack_leader;
    attack_leader = nullptr;
    leader->Release();
  }
  if (GlobalWorld && GlobalWorld->GetCurrentPlayerUnit() == this) ClearPathMarkers();
  // Trains aiming at this car learn of it while it is still a car with its
  // links, whichever way its deletion came. Only the sprites that have named
  // it can aim at it: the cars among them are told in the order they were
  // made, each found again by its id (a notice may delete cars).
  if (!all) {
    std::vector<std::pair<int32_t, int32_t>> others;  // place in the list of cars, id
    for (int32_t id : PeekReferrers(GetId()))
      if (ENGINE* c = AsEngine(SpriteFromId(id)); c && c != this) others.emplace_back(c->all_index_, id);
    std::sort(others.begin(), others.end());
    others.erase(std::unique(others.begin(), others.end()), others.end());
    for (const auto& [place, id] : others)
      if (ENGINE* c = AsEngine(SpriteFromId(id)); c && (c->goal == this || c->attack_leader == this))
        c->ForgetTrainSprite(this);
  }
  if (all) PrepareRelease();
  if (!all) FreeDots();
  UnlistPlace();
  UnlistRoute();
  ENGINE* before = prev_engine;
  ENGINE* after = next_engine;
  const bool couldPull = CanPull();
  const bool single = IsSingle();
  if (before && before->next_engine != this)
    DlgError(ERR_GENERAL, "prev_engine->next_engine==this", 0);
  if (after && after->prev_engine != this)
    DlgError(ERR_GENERAL, "next_engine->prev_engine==this", 0);
  CAR_LIST& list = AllCarSlots();
  if (all_index_ >= 0 && size_t(all_index_) < list.slots.size() && list.slots[size_t(all_index_)] == this) {
    list.slots[size_t(all_index_)] = nullptr;
    ++list.empty;
  }
  all_index_ = -1;
  if (list.empty * 2 > list.slots.size()) {
    size_t kept = 0;
    for (ENGINE* c : list.slots)
      if (c) {
        c->all_index_ = int32_t(kept);
        list.slots[kept++] = c;
      }
    list.slots.resize(kept);
    list.empty = 0;
  }
  // Whatever the links say, no car may keep naming this one. Where the run
  // of the train took the car's going in, its parts stay known.
  g_runKnowsLinks = !all && LeaveRun(before, after);
  while (named_by_) *named_by_ = nullptr;
  prev_engine = next_engine = nullptr;
  g_runKnowsLinks = false;
  ShareRun(nullptr);
  if (!all) {
    ReplanPartOf(before);
    ReplanPartOf(after);
    if (before && after) FireEventOn(kEventTrainSplit, before, after);
    if (couldPull) FireEvent(kEventTrainDestroyPower, nullptr);
    if (single) FireEvent(kEventTrainDestroy, nullptr);
    if (train_complete) {
      ENGINE* mate = nullptr;
      for (ENGINE* c : AllCarSlots().slots)
        if (c && c->SPRITE::GetSide() == SPRITE::GetSide() && c->train_number == train_number) {
          mate = c;
          break;
        }
      if (mate) mate->FireEvent(kEventTrainCreated, nullptr);
    }
  }
}

void ENGINE::FireEventOn(int event, SPRITE* car, SPRITE* other) {
  if (!GlobalWorld || event < 0 || event >= kMapEvents) return;
  GlobalWorld->CallScriptEvent(MapEventFunctions[event], car, other ? other->GetId() : 0, 0);
}

void ENGINE::FireEvent(int event, SPRITE* other) const { FireEventOn(event, const_cast<ENGINE*>(this), other); }

void ENGINE::DlgError(unsigned kind, const char* text, int value) {
  if (ErrorLog) ErrorLog->Error("ENGINE %i", kind, text, value, vid && vid != &EmptyVid ? vid->Number : -1);
}

ENGINE* ENGINE::AsEngine(SPRITE* s) {
  if (!s || s->IsDead() || !s->IsClass(B_ENGINE)) return nullptr;
  return dynamic_cast<ENGINE*>(s);
}

ENGINE* ENGINE::OccupantOf(const R_DOT* d) { return d ? dynamic_cast<ENGINE*>(d->occupant.get()) : nullptr; }

// ---- chain queries ----

ENGINE* ENGINE::GetFirst() {
  ENGINE* c = this;
  while (c->prev_engine) c = c->prev_engine;
  return c;
}

const ENGINE* ENGINE::GetFirst() const {
  const ENGINE* c = this;
  while (c->prev_engine) c = c->prev_engine;
  return c;
}

ENGINE* ENGINE::GetLast() {
  ENGINE* c = this;
  while (c->next_engine) c = c->next_engine;
  return c;
}

// A part: every car of the run from its first to its last, and the sums of
// the cars before its first and up to its last (a car's own run_sums_),
// so that a part and its sums are found without reaching its far cars.
struct ENGINE::TRAIN_PART {
  ENGINE* first;
  ENGINE* last;
  int64_t lastKey;
  int64_t from[3];
  int64_t to[3];
};

struct ENGINE::TRAIN_RUN {
  // The parts, by the place of their first car; no two overlap.
  std::map<int64_t, TRAIN_PART> parts;
  // The cars with power, by place: a part's top speed is the lowest base
  // speed among those within it, which changes with their state. A car that
  // went stays listed, outside every part.
  std::vector<std::pair<int64_t, ENGINE*>> powered;
  // The car types of the run and the power and mass their cars added, to see
  // that they still hold; read only while no type has gone since
  // (`typesGone`), as another type may then stand at a listed address.
  struct TYPE {
    const VID* vid;
    float power;
    float mass;
  };
  std::vector<TYPE> types;
  uint64_t typesGone = VID::TypesGone();
  // Whether every power and mass is a whole number of steps at least 0, and
  // the largest power of two (in steps) they all are multiples of: a part
  // whose sums stay within 2^24 of those is summed head to tail in floats
  // with no rounding, and equals its exact sums.
  bool exact = true;
  int coarsest = 62;
  int64_t nextKey = 0;
  int32_t cars = 0;
  bool valid = true;

  bool TypesHold() const {
    if (typesGone != VID::TypesGone()) return false;
    for (const TYPE& t : types)
      if (t.power != ENGINE::PowerOf(t.vid) || t.mass != ENGINE::MassOf(t.vid)) return false;
    return true;
  }
};

void ENGINE::StaleEnds(ENGINE* car) {
  if (car && car->run_ && !g_runKnowsLinks) car->run_->valid = false;
}

void ENGINE::ShareRun(TRAIN_RUN* run) {
  if (run == run_) return;
  if (run_) {
    // A car that leaves its run while still in one of its parts: a part of
    // itself alone goes, any other would keep a car no longer in it.
    ENGINE *first = nullptr, *last = nullptr;
    if (FindPart(first, last)) {
      if (first == this && last == this)
        run_->parts.erase(run_key_);
      else
        run_->valid = false;
    }
    if (--run_->cars == 0) delete run_;
  }
  run_ = run;
  if (run) ++run->cars;
}

void ENGINE::JoinRun(TRAIN_RUN* run, const ENGINE* before) {
  ++g_carsListed;
  ShareRun(run);
  run_key_ = run->nextKey++;
  const float power = OwnPower();
  const float mass = OwnMass();
  const VID* v = GetVid();
  if (std::none_of(run->types.begin(), run->types.end(), [v](const TRAIN_RUN::TYPE& t) { return t.vid == v; }))
    run->types.push_back({v, power, mass});
  int64_t steps[3] = {0, 0, 0};
  if (!ToSteps(power, steps[0], run->coarsest) || !ToSteps(mass, steps[1], run->coarsest)) run->exact = false;
  if (power > 0.0f) {
    steps[2] = steps[1];
    run->powered.emplace_back(run_key_, this);
  }
  for (int k = 0; k < 3; ++k) run_sums_[k] = (before ? before->run_sums_[k] : 0) + steps[k];
}

ENGINE::TRAIN_PART* ENGINE::Part() const {
  if (!run_ || !run_->valid) return nullptr;
  auto at = run_->parts.upper_bound(run_key_);
  if (at == run_->parts.begin()) return nullptr;
  --at;
  return at->second.lastKey < run_key_ ? nullptr : &at->second;
}

bool ENGINE::FindPart(ENGINE*& first, ENGINE*& last) const {
  const TRAIN_PART* part = Part();
  if (!part) return false;
  first = part->first;
  last = part->last;
  return true;
}

void ENGINE::FetchForDeletion(int step) const {
  if (step == 0) {
    FetchLines(this, sizeof(ENGINE));
    // Reading the links and the dots waits for the car's lines; the rest
    // is asked for together.
    FetchLines(prev_engine.get(), sizeof(ENGINE));
    FetchLines(next_engine.get(), sizeof(ENGINE));
    for (const R_DOT* d : listed_at_) FetchLines(d, sizeof(R_DOT));
    const CAR_LIST& all = AllCarSlots();
    if (all_index_ >= 0 && size_t(all_index_) < all.slots.size())
      FetchLines(&all.slots[size_t(all_index_)], sizeof(ENGINE*));
    UNIT::FetchForDeletion(0);
    return;
  }
  // The entries are asked for first; finding the part and the sprites
  // that take the entries' places wait for lines, and overlap them.
  for (int k = 0; k < 4; ++k) {
    const R_DOT* d = listed_at_[k];
    if (!d) continue;
    d->occupant.FetchForClear();
    if (listed_slot_[k] < 0 || size_t(listed_slot_[k]) >= d->listed_cars.size()) continue;
    FetchLines(&d->listed_cars[size_t(listed_slot_[k])], sizeof(RAIL_CAR*));
    FetchLines(&d->listed_cars.back(), sizeof(RAIL_CAR*));
  }
  // The neighbours are found by their ids when their parts are re-planned.
  for (const ENGINE* c : {prev_engine.get(), next_engine.get()})
    if (c) FetchSpriteId(c->GetId());
  if (!GlobalSpriteCollector || IsDead()) return;
  GlobalSpriteCollector->FetchForRemoval(this, 1);
  if (const TRAIN_PART* part = Part()) FetchLines(part->first, sizeof(ENGINE));
  GlobalSpriteCollector->FetchForRemoval(this, 2);
}

ENGINE::TRAIN_RUN* ENGINE::Run() {
  ENGINE *first = nullptr, *last = nullptr;
  if (FindPart(first, last)) return run_;
  if (run_) run_->valid = false;
  auto* run = new TRAIN_RUN;
  first = GetFirst();
  for (ENGINE* c = first; c; c = c->next_engine) {
    c->JoinRun(run, last);
    last = c;
  }
  TRAIN_PART whole{first, last, last->run_key_, {0, 0, 0}, {0, 0, 0}};
  std::copy(std::begin(last->run_sums_), std::end(last->run_sums_), whole.to);
  run->parts.emplace(first->run_key_, whole);
  // Links that do not mirror each other (before a load's check mends them)
  // can lead from the head away from this car: it has then no run.
  if (run_ != run) {
    if (run->cars == 0) delete run;
    return nullptr;
  }
  return run_;
}

bool ENGINE::LeaveRun(const ENGINE* before, const ENGINE* after) {
  const TRAIN_PART* part = Part();
  if (!part) return false;
  ENGINE* first = part->first;
  ENGINE* last = part->last;
  // The links must be those the run knows: the car ahead and the car behind
  // in it, naming this car back, and no other link naming it.
  auto neighbour = [this](const ENGINE* c, int64_t key) { return c && c->run_ == run_ && c->run_key_ == key; };
  if ((first == this) != (before == nullptr) || (last == this) != (after == nullptr)) return false;
  if (before && (!neighbour(before, run_key_ - 1) || before->next_engine.get() != this)) return false;
  if (after && (!neighbour(after, run_key_ + 1) || after->prev_engine.get() != this)) return false;
  int naming = 0;
  for (const CAR_LINK* l = named_by_; l; l = l->next_) ++naming;
  if (naming != (before ? 1 : 0) + (after ? 1 : 0)) return false;
  // The part ahead keeps its start and ends with the car before; the part
  // behind starts after this car's sums and keeps the end.
  const TRAIN_PART was = *part;
  run_->parts.erase(first->run_key_);
  if (before) {
    TRAIN_PART ahead = was;
    ahead.last = const_cast<ENGINE*>(before);
    ahead.lastKey = before->run_key_;
    std::copy(std::begin(before->run_sums_), std::end(before->run_sums_), ahead.to);
    run_->parts.emplace(first->run_key_, ahead);
  }
  if (after) {
    TRAIN_PART behind = was;
    behind.first = const_cast<ENGINE*>(after);
    std::copy(std::begin(run_sums_), std::end(run_sums_), behind.from);
    run_->parts.emplace(after->run_key_, behind);
  }
  return true;
}

void ENGINE::FindEnds(ENGINE*& first, ENGINE*& last) {
  if (FindPart(first, last) || (Run() && FindPart(first, last))) return;
  first = GetFirst();
  last = GetLast();
}

TRAIN_PULL ENGINE::GetTrainPull() {
  TRAIN_PULL pull;
  ENGINE *first = nullptr, *last = nullptr;
  if (run_ && run_->valid && !run_->TypesHold()) run_->valid = false;
  FindEnds(first, last);
  const TRAIN_PART* found = Part();
  if (!found) return PullOf(TRAIN_INFO(first));
  const TRAIN_RUN& run = *run_;
  const TRAIN_PART& part = *found;
  int64_t sums[3];
  for (int k = 0; k < 3; ++k) sums[k] = part.to[k] - part.from[k];
  // A head-to-tail float sum of whole multiples of 2^c steps makes no
  // rounding while each partial sum stays within 2^24 multiples.
  const int shift = std::min(run.coarsest + kFloatDigits, 62);
  bool exact = run.exact;
  for (int64_t sum : sums) exact = exact && sum >= 0 && sum <= (int64_t(1) << shift);
  if (!exact) return PullOf(TRAIN_INFO(first));
  pull.power = float(std::ldexp(double(sums[0]), -kSumFraction));
  pull.mass = float(std::ldexp(double(sums[1]), -kSumFraction));
  pull.powered_mass = float(std::ldexp(double(sums[2]), -kSumFraction));
  int lowest = kNoSpeedLimit;
  auto from = std::lower_bound(run.powered.begin(), run.powered.end(), std::make_pair(part.first->run_key_, (ENGINE*)nullptr));
  for (auto at = from; at != run.powered.end() && at->first <= part.lastKey; ++at)
    lowest = std::min(lowest, TruncToInt(at->second->GetBaseSpeed() * kSpeedScale));
  pull.max_speed = TopSpeedOf(lowest, pull.power, pull.mass, pull.powered_mass);
  return pull;
}

ENGINE* ENGINE::GetCar(int n) {
  ENGINE* c = GetFirst();
  for (; c && n > 0; --n) c = c->next_engine;
  return n < 0 ? nullptr : c;
}

int ENGINE::CountCars() const {
  int n = 0;
  for (const ENGINE* c = GetFirst(); c; c = c->next_engine) ++n;
  return n;
}

bool ENGINE::IsInTrain(const SPRITE* s) const {
  if (!s) return false;
  for (const ENGINE* c = this; c; c = c->next_engine)
    if (c == s) return true;
  for (const ENGINE* c = prev_engine; c; c = c->prev_engine)
    if (c == s) return true;
  return false;
}

bool ENGINE::IsSameTrain(const RAIL_CAR* other) const {
  const ENGINE* e = dynamic_cast<const ENGINE*>(other);
  return e && IsInTrain(e);
}

bool ENGINE::TrainHasSide(int side) const {
  for (const ENGINE* c = GetFirst(); c; c = c->next_engine)
    if (c->SPRITE::GetSide() == side) return true;
  return false;
}

ENGINE* ENGINE::FindPullingCar() {
  for (ENGINE* c = GetFirst(); c; c = c->next_engine)
    if (c->CanPull()) return c;
  return nullptr;
}

ENGINE* ENGINE::FindRepairCar() {
  for (ENGINE* c = GetFirst(); c; c = c->next_engine)
    if (c->IsRepairCar()) return c;
  return nullptr;
}

float ENGINE::GetTrainLength() const { return float(CountCars()) * 1.33f + 0.5f; }

bool ENGINE::PathReachesTail(const R_DOT* from) const {
  const ENGINE* last = this;
  while (last->next_engine) last = last->next_engine;
  const R_DOT* behind = FarDot(last->tail);
  const R_DOT* d = from;
  if (!d || !behind) return false;
  if (d == behind) return true;
  const RAIL_PATH& path = Route();
  for (int i = 0; i < path.length && i < kRailPathSteps; ++i) {
    int j = path.steps[i];
    if (j >= d->link_count) break;
    d = d->links[j].to;
    if (d == behind) return true;
  }
  return false;
}

// ---- car properties ----

float ENGINE::CarLength() const { return WeaponFloat(vid, kWeaponCarLength); }

float ENGINE::MassOf(const VID* v) { return WeaponFloat(v, kWeaponMass) + WeaponFloat(v->LinkVidPtr, kWeaponMass); }

float ENGINE::PowerOf(const VID* v) { return WeaponFloat(v, kWeaponPower); }

float ENGINE::OwnMass() const { return MassOf(vid); }

float ENGINE::OwnPower() const { return PowerOf(vid); }

bool ENGINE::TrainLacksPower() const {
  for (const ENGINE* c = GetFirst(); c; c = c->next_engine)
    if (c->HasPower() || c->TypeNumber() == kPoweredType) return false;
  return true;
}

// ---- rail occupancy ----

void ENGINE::TakeDots() {
  FreeDots();
  if (head.dot) head.dot->occupant = this;
  if (tail.dot) tail.dot->occupant = this;
  ListPlace();
}

void ENGINE::ListPlace() {
  const R_DOT* now[4] = {head.dot, FarDot(head), tail.dot, FarDot(tail)};
  for (int i = 1; i < 4; ++i)
    for (int j = 0; j < i; ++j)
      if (now[i] == now[j]) now[i] = nullptr;
  std::sort(now, now + 4, std::less<const R_DOT*>());
  if (std::equal(now, now + 4, listed_at_)) return;
  UnlistPlace();
  for (int k = 0; k < 4; ++k) {
    listed_at_[k] = now[k];
    if (!now[k]) continue;
    std::vector<RAIL_CAR*>& cars = CarsAtDot(now[k]);
    listed_slot_[k] = int32_t(cars.size());
    cars.push_back(this);
  }
}

void ENGINE::UnlistAt(int k) {
  const R_DOT* dot = listed_at_[k];
  const size_t slot = size_t(listed_slot_[k]);
  listed_at_[k] = nullptr;
  listed_slot_[k] = -1;
  if (!dot) return;
  std::vector<RAIL_CAR*>& cars = CarsAtDot(dot);
  if (slot >= cars.size() || cars[slot] != this) return;
  // The last car of the list takes the slot, and learns its new place.
  ENGINE* moved = static_cast<ENGINE*>(cars.back());
  cars[slot] = moved;
  cars.pop_back();
  if (moved != this)
    for (int j = 0; j < 4; ++j)
      if (moved->listed_at_[j] == dot) moved->listed_slot_[j] = int32_t(slot);
}

void ENGINE::UnlistPlace() {
  for (int k = 0; k < 4; ++k) UnlistAt(k);
}

RAIL_PATH* ENGINE::GetPath() {
  if (route_index_ < 0) {
    route_index_ = int32_t(RouteCars().size());
    RouteCars().push_back(this);
  }
  if (!route_) route_ = std::make_unique<RAIL_PATH>();
  return route_.get();
}

// Without the route's steps a car comes from the sprites' pools, where the
// cars of a long train lie side by side in a few large pages: a cut or a
// frame's walk over them then takes few address translations.
static_assert(sizeof(ENGINE) <= block_pool::kLargestPooled, "a car is small enough for the pools");

const RAIL_PATH& ENGINE::Route() const {
  static const RAIL_PATH kNoRoute;
  return route_ ? *route_ : kNoRoute;
}

void ENGINE::UnlistRoute() {
  std::vector<ENGINE*>& cars = RouteCars();
  const size_t i = size_t(route_index_);
  route_index_ = -1;
  if (i >= cars.size() || cars[i] != this) return;
  cars[i] = cars.back();
  cars[i]->route_index_ = int32_t(i);
  cars.pop_back();
}

void ENGINE::FreeDots() {
  R_DOT* dots[4] = {head.dot, FarDot(head), tail.dot, FarDot(tail)};
  for (R_DOT* d : dots)
    if (d && d->occupant == this) d->occupant = nullptr;
}

void ENGINE::LeaveRails() {
  if (!head.dot && !tail.dot) return;
  FreeDots();
  head = tail = R_POS();
  UnlistPlace();
  DropRoute();
  speed = 0.0f;
  target_speed = 0.0f;
  accel = 0;
  flags &= ~SF_MOVING;
  if (ErrorLog) ErrorLog->Log("ENGINE %i: the rails under the car are gone, it stands off the rails", TypeNumber());
}

void ENGINE::PrepareRelease() {
  if (!IsDeletingAll()) return;
  const uint32_t pass = SPRITE_COLLECTOR::DeletionPass();
  if (pass == g_preparedPass) return;
  g_preparedPass = pass;
  // Every car goes in this pass: none needs its place, and each link that
  // its neighbour does not mirror is let go here, once, instead of every
  // car that goes looking at every other.
  ForEachCar([](ENGINE* c) {
    for (const R_DOT* d : c->listed_at_)
      if (d) CarsAtDot(d).clear();
    c->FreeDots();
    c->head = c->tail = R_POS();
    std::fill(std::begin(c->listed_at_), std::end(c->listed_at_), nullptr);
    std::fill(std::begin(c->listed_slot_), std::end(c->listed_slot_), -1);
    c->DropRoute();
    if (c->prev_engine && c->prev_engine->next_engine != c) c->prev_engine = nullptr;
    if (c->next_engine && c->next_engine->prev_engine != c) c->next_engine = nullptr;
  });
}

namespace {

// The cars listed under the dot, in the order they were made (the order of
// their messages as they leave the rails).
std::vector<ENGINE*> CarsListedAt(const R_DOT* dot, int32_t (*order)(const ENGINE*)) {
  std::vector<ENGINE*> cars;
  for (RAIL_CAR* c : CarsAtDot(dot)) cars.push_back(static_cast<ENGINE*>(c));
  std::sort(cars.begin(), cars.end(), [order](const ENGINE* a, const ENGINE* b) { return order(a) < order(b); });
  return cars;
}

}  // namespace

void ENGINE::OnRailLinkRemoved(const R_DOT* dot, int removed, int moved) {
  PrepareRelease();
  if (IsDeletingAll()) return;
  // Only the cars listed under the dot can stand on its links; leaving the
  // rails makes and deletes no car.
  for (ENGINE* c : CarsListedAt(dot, [](const ENGINE* e) { return e->all_index_; })) {
    bool lost = false;
    for (R_POS* p : {&c->head, &c->tail}) {
      if (p->dot != dot) continue;
      if (p->link == removed)
        lost = true;
      else if (p->link == moved)
        p->link = removed;
    }
    if (lost) c->LeaveRails();
  }
  // The routes: those of the cars that may hold one. A car whose route is
  // gone leaves the list until it is given another.
  std::vector<ENGINE*>& routes = RouteCars();
  for (size_t i = routes.size(); i-- > 0;) {
    ENGINE* c = routes[i];
    c->FollowLinkRemoval(dot, removed, moved);
    if (c->Route().length <= 0) c->UnlistRoute();
  }
}

void ENGINE::FollowLinkRemoval(const R_DOT* dot, int removed, int moved) {
  if (!route_ || route_->length <= 0) return;
  RAIL_PATH& path = *route_;
  // The route's steps are link indices of the dots it passes, from the dot
  // ahead of the head; the dot's links have already moved, so the walk
  // reads the moved link under its old index as it takes it.
  const R_DOT* d = FarDot(head);
  const int steps = std::min(path.length, kRailPathSteps);
  for (int i = 0; d && i < steps; ++i) {
    int j = path.steps[i];
    if (d == dot) {
      if (j == removed) {
        path.length = 0;
        return;
      }
      if (j == moved) {
        path.steps[i] = uint8_t(removed);
        j = removed;
      }
    }
    if (j >= d->link_count) return;
    d = d->links[j].to;
  }
}

void ENGINE::OnRailDotGone(const R_DOT* dot) {
  PrepareRelease();
  if (IsDeletingAll()) return;
  for (ENGINE* c : CarsListedAt(dot, [](const ENGINE* e) { return e->all_index_; })) {
    if (c->head.dot == dot || c->tail.dot == dot || FarDot(c->head) == dot || FarDot(c->tail) == dot)
      c->LeaveRails();
    // The dot's memory may hold another dot later: no car stays listed
    // under it.
    for (int k = 0; k < 4; ++k)
      if (c->listed_at_[k] == dot) c->UnlistAt(k);
  }
  CarsAtDot(dot).clear();
}

// ---- placing a car ----

void ENGINE::PutOnRails() {
  const int x = TruncToInt(coor.x), y = TruncToInt(coor.y), z = TruncToInt(coor.z);
  R_DOT* d = RailMap.FindNearestDot3(x, y, z);
  if (!d || d->link_count == 0) return;
  bool along = false;
  for (int i = d->link_count - 1; i >= 0 && !along; --i) {
    int turn = dir.Difference(d->links[i].dir);
    along = turn > kAgainstLink || turn < kAlongLink;
  }
  if (!along) SetDirection(d->links[0].dir);
  const float h = CarLength() / 2.0f;
  auto place = [&](R_POS& end, DIRECTION toward) {
    end = R_POS();
    d->FindNearestPos(TruncToInt(coor.x + toward.Sin() * h), TruncToInt(coor.y - toward.Cos() * h), z, end);
    // The end's link must lead away from the car's centre. Where links are
    // shorter than half a car this is the same as taking the end dot nearer
    // the centre as the from-dot; on longer links only the direction tells.
    if (IsValid(end) && end.GetDir().Difference(toward) > 64) end.Flip();
  };
  place(head, dir);
  place(tail, dir.Opposite());
  if (!IsValid(head) || !IsValid(tail)) {
    head = tail = R_POS();
    return;
  }
  MoveOnRails(head);
  CheckRails();
  AttachBehind(FindTouchingCar());
  TakeDots();
}

// ---- touching cars ----

int ENGINE::TouchCode(const ENGINE* other, bool strict) const {
  if (!other || IsInTrain(other)) return 0;
  auto touch = [strict](const R_POS& a, const R_POS& b) {
    R_DOT* a2 = FarDot(a);
    if (!a2 || a.dot != FarDot(b) || a2 != b.dot) return false;
    int rest = a.GetLinkLength() - b.dist;
    return strict ? a.dist > rest : a.dist >= rest;
  };
  if (touch(head, other->head)) return 1;
  if (touch(head, other->tail)) return 2;
  if (touch(tail, other->head)) return 3;
  if (touch(tail, other->tail)) return 4;
  if (head.dot && head.dot == other->head.dot) return strict ? (head.link == other->head.link ? 2 : 1) : 100;
  if (head.dot && head.dot == other->tail.dot) return 200;
  if (tail.dot && tail.dot == other->head.dot) return 300;
  if (tail.dot && tail.dot == other->tail.dot) return 400;
  return 0;
}

ENGINE* ENGINE::FindTouchingCar() const {
  R_DOT* dots[4] = {head.dot, FarDot(head), tail.dot, FarDot(tail)};
  for (R_DOT* d : dots) {
    ENGINE* other = OccupantOf(d);
    if (other && TouchCode(other, false)) return other;
  }
  return nullptr;
}

ENGINE* ENGINE::FindOverlappingCar(int* code) const {
  R_DOT* dots[2] = {head.dot, FarDot(head)};
  for (R_DOT* d : dots) {
    ENGINE* other = OccupantOf(d);
    int c = other ? TouchCode(other, true) : 0;
    if (c) {
      if (code) *code = c;
      return other;
    }
  }
  if (code) *code = 0;
  return nullptr;
}

ENGINE* ENGINE::FindCarAhead() const {
  R_DOT* ahead = FarDot(head);
  if (!ahead) return nullptr;
  const int back = head.dot->links[head.link].reverse;
  const std::pair<R_DOT*, int> links[2] = {{head.dot, head.link}, {ahead, back}};
  for (const auto& [dot, j] : links) {
    const R_LINK* cross = dot->GetCross(j);
    if (!cross) continue;
    R_DOT* ends[2] = {dot->GetCrossDot(j), cross->to};
    for (R_DOT* e : ends) {
      ENGINE* other = OccupantOf(e);
      if (other && !IsInTrain(other)) return other;
    }
  }
  return nullptr;
}

// ---- the chain ----

void ENGINE::AttachBehind(ENGINE* other) {
  if (!other || IsInTrain(other)) return;
  ENGINE *first = nullptr, *last = nullptr;
  other->FindEnds(first, last);
  if (!other->IsSingle()) {
    if (last->DistanceTo(this) > first->DistanceTo(this)) {
      other->ReverseTrain();
      std::swap(first, last);
    }
  } else if (DotDistance(FarDot(other->tail), coor) > DotDistance(FarDot(other->head), coor)) {
    other->ReverseTrain();
  }
  if (!IsValid(last->tail)) return;
  // Where the train's run knows it and its last car is the run's last, the
  // car joins the run behind it and its part holds with this car as the last.
  ENGINE *knownFirst = nullptr, *knownLast = nullptr;
  TRAIN_RUN* run = last->run_;
  const bool known = IsSingle() && !named_by_ && last->FindPart(knownFirst, knownLast) && knownFirst == first &&
                     knownLast == last && last->run_key_ + 1 == run->nextKey;
  g_runKnowsLinks = known;
  last->next_engine = this;
  prev_engine = last;
  g_runKnowsLinks = false;
  if (known) {
    JoinRun(run, last);
    TRAIN_PART& part = run->parts[first->run_key_];
    part.last = this;
    part.lastKey = run_key_;
    std::copy(std::begin(run_sums_), std::end(run_sums_), part.to);
  }
  head = last->tail.Reversed();
  tail = R_POS();
  tail.dot = head.dot;
  tail.link = head.dot->BestLinkByDir(last->tail.GetDir());
  reversed = dir.Difference(head.GetDir()) > kReversedTurn ? 1 : 0;
  MoveOnRails(head);
  CheckRails();
}

void ENGINE::ReverseTrain() {
  ENGINE* oldHead = GetFirst();
  ENGINE* oldLast = GetLast();
  for (ENGINE* c = oldHead; c;) {
    ENGINE* next = c->next_engine;
    ENGINE* ahead = c->prev_engine;
    c->prev_engine = c->next_engine;
    c->next_engine = ahead;
    std::swap(c->head, c->tail);
    c->reversed ^= 1;
    c = next;
  }
  if (oldHead == oldLast) {
    oldHead->target_speed = -oldHead->target_speed;
    return;
  }
  oldLast->flags = (oldLast->flags & ~SF_MOVING) | (oldHead->flags & SF_MOVING);
  oldLast->speed = oldHead->speed;
  oldLast->accel = oldHead->accel;
  oldLast->target_speed = -oldHead->target_speed;
  oldHead->DropRoute();
}

bool ENGINE::CanCouple(const ENGINE* a, const ENGINE* b) {
  if (!a || !b) return false;
  auto coupling = [](const ENGINE* x, const ENGINE* y) {
    return x->SPRITE::GetCommand() == kTrainCouple && x->goal && y->IsInTrain(x->goal);
  };
  if (coupling(a, b) || coupling(b, a)) return true;
  return (a->held || b->held) && a->SPRITE::GetSide() == b->SPRITE::GetSide();
}

bool ENGINE::Couple(R_POS& pos, float& v) {
  int code = 0;
  ENGINE* other = FindOverlappingCar(&code);
  if (!other) {
    if (!FindCarAhead()) return false;
    // Another train stands on the crossing track: halt before it.
    if (v > kCrossingHaltSpeed) DlgPlaySFX(kSfxHalt);
    pos = head;
    v = 0.0f;
    target_speed = -target_speed;
    return true;
  }
  if (!CanCouple(this, other)) {
    v = Collide(other, code);
    FireEvent(kEventTrainClash, other);
    return false;
  }
  if (other->next_engine || code == 1 || code == 4) other->ReverseTrain();
  const bool sameSide = SPRITE::GetSide() == other->SPRITE::GetSide();
  if (sameSide) {
    const bool thisCoupling = SPRITE::GetCommand() == kTrainCouple && goal && other->IsInTrain(goal);
    const bool otherCoupling = other->SPRITE::GetCommand() == kTrainCouple && other->goal && IsInTrain(other->goal);
    if (!thisCoupling)
      Action(ACT_SAVE_WORK, 0, 0, 0);
    else if (!otherCoupling)
      other->Action(ACT_SAVE_WORK, 0, 0, 0);
  }
  if (other->next_engine) {
    DlgError(ERR_GENERAL, "can't link", 0);
  } else {
    other->next_engine = this;
    prev_engine = other;
  }
  SetTrainCommand(this, kTrainStop, nullptr, nullptr, nullptr);
  ChangeAnimation(kAniCoupled);
  if (!sameSide) {
    for (ENGINE* c = GetFirst(); c; c = c->next_engine)
      if (c->SPRITE::GetSide() != 0) ReleaseAttackersOf(c);
    if (other->SPRITE::GetSide() == 1)
      other->FireEvent(kEventEnemyLinked, nullptr);
    else
      FireEvent(kEventEnemyLinked, nullptr);
  }
  return true;
}

void ENGINE::Uncouple(ENGINE* car) {
  DlgPlaySFX(kSfxUncouple);
  ENGINE* oldHead = GetFirst();
  ENGINE* oldLast = GetLast();
  bool found = false;
  for (ENGINE* c = prev_engine; c && !found; c = c->prev_engine)
    if (c == car && c->next_engine) {
      c->next_engine->prev_engine = nullptr;
      c->next_engine = nullptr;
      found = true;
    }
  for (ENGINE* c = next_engine; c && !found; c = c->next_engine)
    if (c == car && c->prev_engine) {
      c->prev_engine->next_engine = nullptr;
      c->prev_engine = nullptr;
      found = true;
    }
  if (!found) {
    DlgError(ERR_GENERAL, "не найден вагон для отцепления", 0);
    return;
  }
  if (oldHead == oldLast) return;
  ENGINE* rear = oldLast->GetFirst();
  rear->Brake();
  if (rear->speed == 0.0f) {
    rear->ReverseTrain();
    rear->GetFirst()->SetSpeed(kNudgeSpeed);
  }
  if (oldHead->speed == 0.0f)
    oldHead->SetSpeed(kNudgeSpeed);
  else
    oldHead->UpdateAccel();
}

void ENGINE::SplitAtPoint(float x, float y) {
  const VECTOR2 p(x, y);
  bool toPrev = !next_engine || (prev_engine && next_engine->DistanceToPoint(p) > prev_engine->DistanceToPoint(p));
  Uncouple(toPrev ? prev_engine : next_engine);
}

void ENGINE::CheckLinks() { CheckLinks(std::vector<ENGINE*>{this}); }

void ENGINE::CheckLinks(const std::vector<ENGINE*>& cars) {
  for (ENGINE* car : cars) {
    car->MendLink(&ENGINE::prev_engine, &ENGINE::next_engine);
    car->MendLink(&ENGINE::next_engine, &ENGINE::prev_engine);
  }
  // Saved neighbours can name each other in a ring (one car on both sides,
  // or a longer loop): such a train has no head and every walk along it
  // would never end, so the ring is opened before the first of its cars in
  // the list. Once the links are mirrored no two cars name one car ahead,
  // so a walk toward the head either ends or comes back to where it began.
  // Each car is walked over once: a walk that ends marks the cars it passed
  // as checked, and a later walk stops at them.
  static uint32_t checks = 0, walks = 0;
  const uint32_t check = ++checks;
  for (ENGINE* car : cars) {
    if (car->check_mark_ == check) continue;
    const uint32_t walk = ++walks;
    bool round = false;
    ENGINE* c = car;
    for (; c && c->check_mark_ != check; c = c->prev_engine) {
      if (c->walk_mark_ == walk) {
        round = true;
        break;
      }
      c->walk_mark_ = walk;
    }
    if (round) {
      car->DlgError(ERR_GENERAL, "train closes on itself", 0);
      car->TellRepair("its train closed on itself: uncoupled from the car ahead");
      if (car->prev_engine->next_engine == car) car->prev_engine->next_engine = nullptr;
      car->prev_engine = nullptr;
      // A ring that did not run through this car (its links were not
      // mended yet) is left to the check of its own cars.
      if (c != car) continue;
    }
    for (ENGINE* m = car; m && m->walk_mark_ == walk && m->check_mark_ != check; m = m->prev_engine)
      m->check_mark_ = check;
  }
  // Every train is listed while its cars are at hand: a later cut finds the
  // parts it leaves without walking them.
  for (ENGINE* car : cars) car->Run();
}

void ENGINE::MendLink(CAR_LINK ENGINE::*toward, CAR_LINK ENGINE::*back) {
  ENGINE* neighbour = this->*toward;
  if (!neighbour || neighbour->*back == this) return;
  const bool ahead = toward == &ENGINE::prev_engine;
  neighbour->DlgError(ERR_GENERAL, ahead ? "PrevEngine->NextEngine!=this" : "NextEngine->PrevEngine!=this", 0);
  // The neighbour is linked back to this car, unless it links to another
  // car that links back to it: then this car's link is the one that does
  // not hold, and it goes. A link once mirrored so stays mirrored, and after
  // every car's check each link is.
  const ENGINE* other = neighbour->*back;
  if (other && other->*toward == neighbour) {
    TellRepair(ahead ? "the car ahead has another car behind it: uncoupled from it"
                     : "the car behind has another car ahead of it: uncoupled from it");
    this->*toward = nullptr;
  } else {
    TellRepair(ahead ? "the car ahead did not link back to it: coupled again"
                     : "the car behind did not link back to it: coupled again");
    neighbour->*back = this;
  }
}

bool ENGINE::ChainIsRing() const {
  const ENGINE* slow = this;
  const ENGINE* fast = this;
  while (fast && fast->prev_engine) {
    fast = fast->prev_engine->prev_engine;
    slow = slow->prev_engine;
    if (fast == slow) return true;
  }
  return false;
}

void ENGINE::SetTrainBehave(int value) {
  for (ENGINE* c = GetFirst(); c; c = c->next_engine) {
    int w = 0;
    if (value != 1) {
      w = 1;
      if ((value == 2 || value == 4) && c->GetMaxAmmo() <= 5) w = 0;
      if (value == 4 || value == 5) w |= 2;
      if (value == 3 || value == 5) w |= 16;
    }
    c->behave = w;
  }
}

void ENGINE::SpreadBehave() {
  const int bits = behave & 3;
  for (ENGINE* c = GetFirst(); c; c = c->next_engine)
    c->behave = c->CanPull() ? (c->behave | bits) : (c->behave & ~3);
}

// ---- saving and loading ----

int ENGINE::SaveData(int stream) {
  UNIT::Action(ACT_SAVE_DATA, stream, 0, 0);
  STREAM* s = ACTION_ARG::Stream(stream);
  if (!s) return 1;
  // A car is written on the rails with both its ends or not at all: half a
  // place would read back as none.
  const bool placed = head.IsWritten() && tail.IsWritten();
  bool ok = (placed ? head : R_POS()).Save(*s) && (placed ? tail : R_POS()).Save(*s);
  // A neighbour the save writes no record of (hidden by a script, deleted and
  // kept for undo) is named as none: the file's train ends there.
  auto written = [](const ENGINE* car) {
    return car && (!GlobalWorld || GlobalWorld->WritesRecordOf(car)) ? car->GetId() : kNoNeighbour;
  };
  ok = s->WriteInt32(written(prev_engine)) && ok;
  ok = s->WriteInt32(written(next_engine)) && ok;
  return ok ? 0 : 1;
}

void ENGINE::LinkFromSaved(CAR_LINK* field, int32_t id, bool ahead) {
  *field = nullptr;
  if (!NamesNeighbour(id)) return;
  SPRITE* s = GlobalWorld ? GlobalWorld->GetSpriteById(id) : nullptr;
  ENGINE* car = AsEngine(s);
  if (car && car != this) {
    *field = car;
    return;
  }
  std::string why;
  if (!s) {
    DlgError(ERR_LOAD, ahead ? "prev_engine names no sprite" : "next_engine names no sprite", id);
    why = "names no sprite of the map";
  } else {
    DlgError(ERR_LOAD, ahead ? "prev_engine is not a train car" : "next_engine is not a train car",
             s->GetVid() ? s->GetVid()->Number : -1);
    why = car ? "is the car itself" : "is no train car";
  }
  TellRepair(std::string(ahead ? "the car ahead" : "the car behind") + ", sprite id " + std::to_string(id) + ", " +
             why + ": not coupled");
}

void ENGINE::TellRepair(const std::string& what) const {
  if (GlobalWorld) GlobalWorld->ReportLoadRepair(this, what);
}

void ENGINE::PlaceFromSaved(const SAVED_CAR& saved) {
  head = tail = R_POS();
  if (saved.head.NamesNoPlace() && saved.tail.NamesNoPlace()) return;
  R_POS front, back;
  if (front.Resolve(RailMap, saved.head) && back.Resolve(RailMap, saved.tail)) {
    head = front;
    tail = back;
    return;
  }
  // The rails the car stood on are not in the map: it stands where it was
  // saved, off the rails.
  if (ErrorLog) ErrorLog->Log("!!!ERROR!!!RAIL: Read error");
  DlgError(ERR_LOAD, "train car off the rails", 0);
  TellRepair("its place on the rails names no rail piece of the map: it stands off the rails");
}

bool ENGINE::ReadSavedCar(STREAM& s, int version, SAVED_CAR& car, SPRITE_DATA_FAULT* fault) {
  car.onRails = version >= kRailPositionVersion;
  if (!car.onRails) return true;
  if (ReadRailPosition(s, car.head) && ReadRailPosition(s, car.tail) && s.ReadInt32(car.prev) && s.ReadInt32(car.next))
    return true;
  return SpriteDataFault(fault, "train car data cut short", version);
}

bool ENGINE::NamesNeighbour(int32_t id) { return id != kNoNeighbour && id != kSpriteListEnd; }

int ENGINE::Action(int code, int var1, int var2, int var3) {
  switch (code) {
    case ACT_SAVE_DATA:
      return SaveData(var1);
    case ACT_LOAD_DATA:
    case ACT_LOAD_OLD_RECORD: {
      if (UNIT::Action(code, var1, var2, var3) != 0) return 1;
      if (var2 < kRailPositionVersion) {
        PutOnRails();
      } else {
        STREAM* s = ACTION_ARG::Stream(var1);
        if (!s) return 1;
        SAVED_CAR saved;
        SPRITE_DATA_FAULT fault;
        if (!ReadSavedCar(*s, var2, saved, &fault)) {
          DlgError(ERR_LOAD, "train car data cut short", var2);
          head = tail = R_POS();
          return 1;
        }
        PlaceFromSaved(saved);
        LinkFromSaved(&prev_engine, saved.prev, true);
        LinkFromSaved(&next_engine, saved.next, false);
        TakeDots();
        reversed = IsValid(head) && dir.Difference(head.GetDir()) > kReversedTurn ? 1 : 0;
      }
      if (HasPower() && GlobalWorld) GlobalWorld->NotifySide(SPRITE::GetSide(), this);
      return 0;
    }
    case ACT_SET_SIDE:
      SetSideOf(var1);
      return 0;
    case ACT_CHANGE_VID: {
      // The car's power and mass may change with its type: the sums its
      // train keeps are taken afresh.
      const VID* was = vid;
      const int answer = CommandAction(code, var1, var2, var3);
      if (vid != was) StaleEnds(this);
      return answer;
    }
    case ACT_HIDE:
      Hide();
      return 0;
    case ACT_SHOW:
      Show();
      return 0;
    case ACT_SET_TRAIN_BEHAVE:
      SetTrainBehave(var1);
      return 0;
    case ACT_GET_HEAD:
      return GetFirst()->GetId();
    case ACT_GET_LAST:
      return GetLast()->GetId();
    case ACT_GET_NEXT:
      return next_engine ? next_engine->GetId() : 0;
    case ACT_IS_HEAD:
      return IsHead() ? 1 : 0;
    case ACT_IS_IN_TRAIN:
      return IsInTrain(SpriteFromId(var1)) ? 1 : 0;
    case ACT_CAN_PULL:
      return CanPull() ? 1 : 0;
    default:
      return CommandAction(code, var1, var2, var3);
  }
}

void ENGINE::SetSideOf(int side) {
  if (side < 0 || side > 7) {
    UNIT::Action(ACT_SET_SIDE, side, 0, 0);  // refused and reported there
    return;
  }
  if (GlobalWorld) GlobalWorld->SideForgetSprite(SPRITE::GetSide(), this);
  SetSide(side);
  if (HasPower() && GlobalWorld) GlobalWorld->NotifySide(side, this);
}

void ENGINE::Hide() {
  UNIT::Action(ACT_HIDE, 0, 0, 0);
  FreeDots();
  if (prev_engine && prev_engine->next_engine == this) prev_engine->next_engine = nullptr;
  if (next_engine && next_engine->prev_engine == this) next_engine->prev_engine = nullptr;
}

void ENGINE::Show() {
  UNIT::Action(ACT_SHOW, 0, 0, 0);
  TakeDots();
  if (prev_engine) prev_engine->next_engine = this;
  if (next_engine) next_engine->prev_engine = this;
}
