// ENGINE: the unit kind of every rail vehicle - locomotive, wagon, gun car,
// supply car, repair car. Cars stand on the rail graph by the rail positions
// of their two ends and are chained into trains through prev_engine and
// next_engine; the car without prev_engine is the head, which drives the
// whole train every frame (engine_move.cpp), and a command given to any car
// is spread over its train (engine_command.cpp). This file holds the car,
// its place on the rails, the chain (coupling, uncoupling, reversing), the
// per-train totals TRAIN_INFO, saving and loading, and the trains' events.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/units/rail_graph.h"
#include "engine/units/route_search.h"
#include "engine/units/unit.h"

class ENGINE;

// A car's link to the car ahead or behind it. It reads as the car it names;
// the named car keeps the list of the links that name it, so that a car that
// goes clears every link to it, mirrored or not, without looking at the
// other cars.
class CAR_LINK {
 public:
  explicit CAR_LINK(ENGINE* owner) : owner_(owner) {}
  CAR_LINK(const CAR_LINK&) = delete;
  ~CAR_LINK() { Set(nullptr); }
  CAR_LINK& operator=(ENGINE* car) {
    Set(car);
    return *this;
  }
  CAR_LINK& operator=(const CAR_LINK& other) {
    Set(other.to_);
    return *this;
  }
  operator ENGINE*() const { return to_; }
  ENGINE* operator->() const { return to_; }
  ENGINE* get() const { return to_; }

 private:
  friend class ENGINE;
  void Set(ENGINE* car);
  ENGINE* const owner_;
  ENGINE* to_ = nullptr;
  // The next link that names the same car, and the slot that points at this
  // link (the named car's list head or the link before it).
  CAR_LINK* next_ = nullptr;
  CAR_LINK** slot_ = nullptr;
};

// Sprite-type numbers that give a car or a sprite its role in the train
// rules; the game data provides them.
enum TRAIN_ROLE_TYPE : int {
  kGunCarType = 35,         // gun car; its gunner is rebuilt only while its side is short of type 40
  kGunCarLimitType = 40,    // counted against type 35
  kSupplyCarType = 45,      // reloads the neediest car of its train
  kMineType = 70,           // the mine a type-82 car lays
  kMineCarType = 82,        // mine car
  kLaidBesideType = 86,     // made beside the laid object
  kRepairCarType = 85,      // repairs, lays an object, ignores side locks and marked-dot limits
  kRamCarType = 97,         // runs into its target; a crash always destroys it
  kPoweredType = 351,       // counts as powered for the lack-of-power test
  kWorkEffectType = 588,    // work effect and the effect on marked dots
  kRebuildEffectType = 590, // gunner-rebuild effect
  kLaidObjectType = 595,    // the object a repair car lays
  kPathMarkerType = 603,    // path marker
};

// Train commands (the sprite command of every car of a train).
enum TRAIN_COMMAND : int {
  kTrainStop = 0,
  kTrainDrive = 23,    // drive to goal_dot
  kTrainRepair = 24,   // drive a repair car to goal_dot and work there
  kTrainPatrol = 25,   // patrol between two dots
  kTrainCouple = 26,   // couple to the goal car
  kTrainRam = 27,      // run into the goal car or goal_dot
  kTrainAttack = 28,   // attack the goal sprite
  kTrainAttackPoint = 29,  // attack a marker sprite at a point
  kTrainStopKeepGunners = 30,
};

inline bool IsTrainDriveCommand(int c) {
  return c == kTrainDrive || c == kTrainPatrol || c == kTrainCouple || c == kTrainRam;
}
inline bool IsTrainAttackCommand(int c) { return c == kTrainAttack || c == kTrainAttackPoint; }

// Gunner commands given by armed cars.
constexpr int kGunnerAttack = 3;
constexpr int kGunnerAttackPlace = 4;
constexpr int kGunnerFollowCar = 9;

// Sounds a car plays.
constexpr int kSfxUncouple = 15;
constexpr int kSfxCrash = 16;
constexpr int kSfxContact = 19;
constexpr int kSfxHalt = 148;

// The engine's script callbacks that trains raise (entries of
// MapEventFunctions).
enum TRAIN_EVENT : int {
  kEventTrainNotAmmo = 1,
  kEventTrainDamage = 3,
  kEventTrainCreated = 4,
  kEventTrainSplit = 5,
  kEventTrainDestroy = 6,
  kEventTrainDestroyPower = 7,
  kEventTrainArrive = 8,
  kEventTrainAttacked = 10,
  kEventEnemyLinked = 21,
  kEventTrainClash = 22,
  kEventUnitDestroy = 24,
};

// The totals of one train, gathered afresh from any of its cars: the car
// itself and everything behind it, then everything ahead.
struct TRAIN_INFO {
  explicit TRAIN_INFO(const ENGINE* car);

  int kinds = 0;                // bit 0: a car not of type 45; bit 1: a car of type 45
  float max_range = 0.0f;       // largest attack range among cars with ammunition
  float min_range = 0.0f;       // smallest non-zero one; 0 when none
  float power = 0.0f;
  float mass = 0.0f;            // cars and gunners
  float powered_mass = 0.0f;    // cars with power and their gunners
  int max_speed = 0;            // thousandths of a map unit per ms
  int car_count = 0;
  // Sums of the cars' values, which may each be any int: held in 64 bits.
  int64_t hp = 0;
  int64_t max_hp = 0;
  int64_t damage_potential = 0;
  int64_t cost = 0;
  int stock_cars = 0;           // cars with a limited stock of ammunition
  int64_t stock_ammo = 0;
  int64_t stock_max_ammo = 0;
  int ammo_percent = 100;

  // power / mass x 8, truncated; 0 without mass.
  int GetAccel() const;
  bool CanMove() const { return GetAccel() > 7; }

  // How many cars the totals have gathered since the program started: the
  // work of re-planning trains, which grows with the cars re-planned.
  static int64_t CarsGathered();
  // How many cars walks of trains have listed in order (ENGINE's runs) since
  // the program started: the work of finding a train's parts afresh.
  static int64_t CarsListed();
};

// What the planning of a train reads of its totals (ENGINE::UpdateAccel):
// the same values TRAIN_INFO gathers, with its acceleration and whether the
// train can move.
struct TRAIN_PULL {
  float power = 0.0f;
  float mass = 0.0f;
  float powered_mass = 0.0f;
  int max_speed = 0;
  int GetAccel() const;
  bool CanMove() const { return GetAccel() > 7; }
};

// While one lives, a car that goes from a train leaves the re-planning of
// the parts of its train it leaves behind (ENGINE::UpdateAccel) to the end of
// the outermost one: each remaining part is then re-planned once, over all
// its cars, however many of its cars went, instead of once for every car
// that went. The editor opens one around a deletion of several sprites (a
// cut of a whole train).
class TRAIN_REPLANS {
 public:
  TRAIN_REPLANS();
  ~TRAIN_REPLANS();
  TRAIN_REPLANS(const TRAIN_REPLANS&) = delete;
  TRAIN_REPLANS& operator=(const TRAIN_REPLANS&) = delete;
};

class ENGINE : public UNIT, public RAIL_CAR {
 public:
  // Action codes of trains.
  static constexpr int ACT_SET_SIDE = 97;
  static constexpr int ACT_HIDE = 132;
  static constexpr int ACT_SHOW = 133;
  static constexpr int ACT_SET_TRAIN_BEHAVE = 153;
  static constexpr int ACT_GET_HEAD = 154;
  static constexpr int ACT_GET_LAST = 155;
  static constexpr int ACT_GET_NEXT = 156;
  static constexpr int ACT_IS_HEAD = 157;
  static constexpr int ACT_IS_IN_TRAIN = 158;
  static constexpr int ACT_CAN_PULL = 159;
  static constexpr int ACT_SAVE_WORK = 70;
  static constexpr int ACT_GET_HEAD_GOAL = 90;
  static constexpr int ACT_COUPLE_TO = 150;
  static constexpr int ACT_RAM_OR_FOLLOW = 151;
  static constexpr int ACT_COUPLE_TO2 = 152;

  // Speeds (map units per ms).
  static constexpr float kHeldCreep = 0.035f;
  static constexpr float kNudgeSpeed = 0.01f;
  static constexpr float kPlanSpeed = 0.001f;
  static constexpr float kCrossingHaltSpeed = 0.2f;
  // Animations a car shows on coupling and on a crash.
  static constexpr int kAniCoupled = 11;
  static constexpr int kAniCrash = 12;

  ENGINE(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* parent);
  ~ENGINE() override;

  // ---- SPRITE slots ----
  int Action(int code, int var1, int var2, int var3) override;
  void MoveZ() override;
  void OnSpriteDelete(SPRITE* s) override;
  void DebugText() override;
  void DrawGoal() override;
  // Every car's goals, its gunner's goal, the patrol ends, a box around a
  // ram target and the planned route.
  void DrawPath();
  void SetTrainCommand(int command, int a, int b, int c) override;
  // With the sprite's own: the car's neighbours, the dots it is listed at
  // and its place in the list of every car; at step 1 its entries in the
  // dots' lists and the first car of its part of the train (which is
  // re-planned).
  void FetchForDeletion(int step) const override;
  void DlgError(unsigned kind, const char* text, int value) override;

  // ---- What the rail network asks of a car ----
  bool IsInTrain(const SPRITE* sprite) const override;
  bool IsSameTrain(const RAIL_CAR* other) const override;
  bool IsHead() const override { return prev_engine == nullptr; }
  bool IsLast() const override { return next_engine == nullptr; }
  int GetSide() const override { return SPRITE::GetSide(); }
  float GetSpeed() const override { return speed; }
  VECTOR2 GetPosition() const override { return GetCoor2(); }
  const R_POS& GetHeadPos() const override { return head; }
  const R_POS& GetTailPos() const override { return tail; }
  SPRITE* GetGoal() const override { return goal; }
  R_DOT* GetGoalDot() const override { return DotOf(goal_dot); }
  int GetCommand() const override { return SPRITE::GetCommand(); }
  float GetTrainLength() const override;
  bool PathReachesTail(const R_DOT* dot) const override;
  float GetAttackRange() const override;
  // The route search writes the planned route through it: the car is then
  // among those whose routes follow the rail graph's changes.
  RAIL_PATH* GetPath() override;
  // The planned route as it stands: an empty one for a car that was never
  // given one.
  const RAIL_PATH& Route() const;
  // The car's planned route is dropped.
  void DropRoute() {
    if (route_) route_->length = 0;
  }

  // ---- Chain queries ----
  ENGINE* GetFirst();
  ENGINE* GetLast();
  const ENGINE* GetFirst() const;
  // The n-th car from the head; none past the end.
  ENGINE* GetCar(int n);
  bool IsSingle() const { return !prev_engine && !next_engine; }
  ENGINE* GetPrevEngine() const { return prev_engine; }
  ENGINE* GetNextEngine() const { return next_engine; }
  bool TrainHasSide(int side) const;
  ENGINE* FindPullingCar();
  ENGINE* FindRepairCar();
  int CountCars() const;

  // ---- Car properties ----
  int TypeNumber() const { return vid ? vid->Number : -1; }
  float CarLength() const;
  float OwnMass() const;   // the car's own mass and its gunner type's
  float OwnPower() const;
  // The same for a car of the type.
  static float MassOf(const VID* v);
  static float PowerOf(const VID* v);
  bool CanPull() const { return OwnPower() - OwnMass() > 1.0f; }
  bool HasPower() const { return OwnPower() != 0.0f; }
  bool IsSupplyOrPowered() const { return TypeNumber() == kSupplyCarType || HasPower(); }
  bool IsRepairCar() const { return TypeNumber() == kRepairCarType; }
  bool TrainLacksPower() const;
  static bool AlwaysTrue(const ENGINE*, const ENGINE*) { return true; }
  // The car's gunner (its link child of its type's link type), or none.
  SPRITE* GetGunner() const { return HasLinkVidChild() ? link : nullptr; }
  bool HasArmedGunner() const { return HasArmedLink(); }

  // ---- Rail occupancy and placement ----
  void TakeDots();
  void FreeDots();
  void PutOnRails();
  // The car stands off the rails from now on, as a car placed where no rail
  // is: no place on the graph, no planned route, standing still.
  void LeaveRails();
  // The rail graph's notices. Link `removed` of the dot is gone and link
  // `moved` has taken its index: a car placed on the gone link leaves the
  // rails, one on the moved link follows it, a planned route that takes the
  // gone link from the dot is dropped and one that takes the moved link
  // follows it. The dot itself goes: a car placed at it leaves the rails.
  // While an index destroys everything, the first notice takes every car
  // off the rails at once (they all go) and the rest cost nothing.
  static void OnRailLinkRemoved(const R_DOT* dot, int removed, int moved);
  static void OnRailDotGone(const R_DOT* dot);
  // 0, 1-4 (ends touching on one link) or 100-400 (ends on one dot).
  int TouchCode(const ENGINE* other, bool strict) const;
  ENGINE* FindTouchingCar() const;
  ENGINE* FindOverlappingCar(int* code) const;
  ENGINE* FindCarAhead() const;
  void AttachBehind(ENGINE* other);
  void ReverseTrain();
  // The head's coupling step: true when something was coupled or the train
  // halted before a crossing track; the speed may change.
  bool Couple(R_POS& pos, float& speed);
  static bool CanCouple(const ENGINE* a, const ENGINE* b);
  void Uncouple(ENGINE* car);
  void SplitAtPoint(float x, float y);
  // After a map load: mends links that a neighbour does not mirror and
  // opens a train that closes on itself, so that once every car is checked
  // each link is mirrored and every train has a head.
  void CheckLinks();
  // The same for the cars of a loaded map, in time proportional to their
  // number whatever the trains' lengths: first every car mends its links,
  // then each train that closes on itself is opened before the first of
  // its cars in the list.
  static void CheckLinks(const std::vector<ENGINE*>& cars);
  // Whether walking toward the head comes back round instead of ending.
  bool ChainIsRing() const;
  // Behave bits 0/1 by whether each car can pull.
  void SpreadBehave();
  // The part of a train the car is in is re-planned: at once, or once at
  // the end of the open TRAIN_REPLANS.
  static void ReplanPartOf(ENGINE* car);
  // Re-plans the parts of the cars of the ids, each part once, walking each
  // of its cars at most once to find its head.
  static void ReplanParts(const std::vector<int32_t>& ids);

  // The planning totals of the car's train: from the sums kept as its cars
  // joined and left it, where they are known and equal a head-to-tail sum;
  // gathered afresh over its cars where not.
  TRAIN_PULL GetTrainPull();

  // ---- Movement (engine_move.cpp) ----
  void MoveTrain();
  void UpdateAccel();
  void UpdateSpeed(float& v);
  void Brake();
  void StopNow();
  void SetSpeed(float v) { speed = reversed & 1 ? -v : v; }
  float Collide(ENGINE* other, int code);
  void CollapseWagons(const R_POS& pos, float v, int a);
  void MoveOnRails(const R_POS& previousHead);
  void CheckRails();
  void Animate();

  // ---- Commands (engine_command.cpp) ----
  static void SetTrainCommand(ENGINE* car, int type, SPRITE* goalSprite, R_DOT* dot, R_DOT* dot2);
  static void CommandAtDot(ENGINE* car, int type, int x, int y);
  static void MoveToPoint(ENGINE* car, const VECTOR3& p, bool planar);
  static void AttackCommand(ENGINE* car, SPRITE* target);
  void Restart();
  void MoveToNearestFound();
  void CopyNeighbourCommand();
  static void ReleaseAttackersOf(SPRITE* car);
  // 0 out of range, 1 in range, 2 nothing to test.
  int InAttackRange() const;
  bool ShowMarkers() const;
  void ShowPathMarkers(R_DOT* from);
  void MakePathMarkers(R_DOT* from);
  static void ClearPathMarkers();
  // The markers shown, by sprite id: a marker deleted by anything else (a
  // map reload) is simply gone.
  static const std::vector<int32_t>& PathMarkerIds();
  // The two step counters of the last search, shown in the debug line.
  static int LastSearchSteps;
  static int LastSearchNearSteps;

  // ---- Service and gunners (engine_service.cpp) ----
  // Per frame, on cars with a weapon or an armed gunner: the gunner's orders.
  void UpdateLinked();
  // A repair car's 1024-ms step: mends the car of its train that needs it
  // most; a supply car's: reloads the car that has spent the most.
  void RepairNeediestCar();
  void ReloadNeediestCar();
  // How badly the car needs mending, 0 to 100.
  int GetRepairNeed() const;
  // One repair step on this car; at full hit points the step goes into
  // rebuilding a lost gunner.
  void RepairCar();
  // Hit points to the maximum; a lost gunner is rebuilt when asked for,
  // a present one is serviced.
  void Repair(bool rebuild);
  // 100 - ammunition x 100 / maximum; 0 without a maximum.
  int GetAmmoSpentPercent() const;
  bool NeedsService() const;
  // The attack range of a sprite's own weapon, 0 without one.
  static float FireRangeOf(const SPRITE* s);

  // ---- Fields ----
  int32_t reversed = 0;
  CAR_LINK prev_engine{this};
  CAR_LINK next_engine{this};

 private:
  // The cars of the car's train as a walk last found them, with the parts
  // the train has fallen into since as cars left it (engine.cpp): shared by
  // the cars it lists, each with its place in it and the sums of the power
  // and mass of the cars up to it. A change of a link of its cars other than
  // a car leaving, or a car joining behind the last, makes it stale, and the
  // next question walks the train again. Beside the links: a walk along the
  // train reads both.
  struct TRAIN_RUN;
  struct TRAIN_PART;
  TRAIN_RUN* run_ = nullptr;
  int64_t run_key_ = 0;
  int64_t run_sums_[3] = {0, 0, 0};  // power, mass, powered mass, in 1/65536

 public:
  SPRITE* attack_leader = nullptr;  // holds a reference
  // The dots are kept by handle: rails may be removed under a train.
  R_DOT_HANDLE goal_dot = 0;
  R_DOT_HANDLE patrol_from = 0;
  R_DOT_HANDLE patrol_to = 0;
  int32_t accel = 0;
  float target_speed = 0.0f;
  int32_t held = 0;
  int32_t rebuild_progress = -1;
  R_POS head;
  R_POS tail;
  int32_t claimed = 1;
  int32_t train_complete = 0;
  float last_x = 0.0f;
  float last_y = 0.0f;
  float last_z = 0.0f;
  int32_t work_done = 0;
  int32_t work_started = 0;
  int32_t train_number = -1;

  // The claimed flag that balloons read and write.
  bool IsClaimed() const override { return claimed != 0; }
  void SetClaimed(bool on) override { claimed = on ? 1 : 0; }

  // The dot at the far end of the position's link; none for a position
  // that names no link of its dot.
  static R_DOT* FarDot(const R_POS& p) {
    return p.dot && p.link >= 0 && p.link < p.dot->link_count ? p.dot->links[p.link].to : nullptr;
  }
  static R_DOT* DotOf(R_DOT_HANDLE h) { return h ? RailMap.DotFromHandle(h) : nullptr; }
  static R_DOT_HANDLE HandleOf(const R_DOT* d) { return d ? d->GetHandle() : 0; }
  // The car standing as the dot's occupant, or none.
  static ENGINE* OccupantOf(const R_DOT* d);
  // The sprite as a train car, or none.
  static ENGINE* AsEngine(SPRITE* s);

  // A car's own part of its saved data, after the unit's: from format 6 the
  // rail places of its front and its rear and the saved ids of the car
  // ahead and the car behind (0 or -1: none). False, with the fault, when
  // the data end before them.
  struct SAVED_CAR {
    bool onRails = false;
    R_POS_RECORD head;
    R_POS_RECORD tail;
    int32_t prev = 0;
    int32_t next = 0;
  };
  static bool ReadSavedCar(STREAM& s, int version, SAVED_CAR& car, SPRITE_DATA_FAULT* fault);
  // Whether a saved neighbour id names a car (0 and -1 name none).
  static bool NamesNeighbour(int32_t id);

  // Fires a map event with the car and a second sprite.
  void FireEvent(int event, SPRITE* other) const;
  static void FireEventOn(int event, SPRITE* car, SPRITE* other);

 private:
  int SaveData(int stream);
  // One side of CheckLinks: the neighbour `toward` names, whose `back` link
  // should name this car.
  void MendLink(CAR_LINK ENGINE::*toward, CAR_LINK ENGINE::*back);
  // A planned route that takes link `removed` of the dot is dropped; one
  // that takes link `moved` there takes it by its new index.
  void FollowLinkRemoval(const R_DOT* dot, int removed, int moved);
  // Once per pass of an index that destroys everything, on its first car
  // or rail notice: every car leaves the rails and lets go of every link
  // that its neighbour does not mirror, so that each car that goes need
  // only unlink its own neighbours.
  static void PrepareRelease();
  friend class CAR_LINK;
  // The car's place in the list of every car.
  int32_t all_index_ = -1;
  // The links of other cars that name this one.
  CAR_LINK* named_by_ = nullptr;
  // The dots under which the car is listed as standing (its ends' dots and
  // the dots their links lead to, as TakeDots last saw them), so that the
  // rail graph's notices look only at the cars at the dot; and its place in
  // the list of the cars that may hold a planned route.
  const R_DOT* listed_at_[4] = {nullptr, nullptr, nullptr, nullptr};
  int32_t listed_slot_[4] = {-1, -1, -1, -1};  // the car's place in each dot's list
  int32_t route_index_ = -1;
  void ShareRun(TRAIN_RUN* run);
  static void StaleEnds(ENGINE* car);
  // The car's run, walked afresh when it is stale.
  TRAIN_RUN* Run();
  // The car joins the run behind `before` (none: as its first car).
  void JoinRun(TRAIN_RUN* run, const ENGINE* before);
  // The part of the run the car is in, and its first and last cars; none
  // when the run does not know the car's place.
  TRAIN_PART* Part() const;
  bool FindPart(ENGINE*& first, ENGINE*& last) const;
  // The car goes from between `before` and `after`: its part of the run
  // falls in two. False when the links are not those the run knows: the
  // run is then left to go stale.
  bool LeaveRun(const ENGINE* before, const ENGINE* after);
  // The head and the last car of the train: found once by walking it, then
  // kept until a link of its cars changes.
  void FindEnds(ENGINE*& first, ENGINE*& last);
  // Lists the car under the dots of its place, or under none.
  void ListPlace();
  void UnlistPlace();
  // Takes the car out of the list of the dot it is listed under as entry k.
  void UnlistAt(int k);
  // Takes the car out of the list of cars that may hold a route.
  void UnlistRoute();
  // The marks of the link check's walks: the walk and the check that last
  // met the car.
  uint32_t walk_mark_ = 0;
  uint32_t check_mark_ = 0;
  // The re-planning that last walked over the car.
  uint32_t replan_mark_ = 0;
  // The planned route, made when a route search first writes one (through
  // GetPath): its steps fill 2.5 KB that only a driving car needs, and
  // without them a car is small enough to lie beside the others in the
  // sprites' pools.
  std::unique_ptr<RAIL_PATH> route_;
  // The codes of commands and service (engine_command.cpp); the rest goes
  // to UNIT.
  int CommandAction(int code, int var1, int var2, int var3);
  // The saved neighbour of an id, or none when it names no other car
  // (reported).
  void LinkFromSaved(CAR_LINK* field, int32_t id, bool ahead);
  // A fault of the car's saved data or links that the load mends, told to
  // the designer.
  void TellRepair(const std::string& what) const;
  // The car's place from its saved form: none for a car saved off the
  // rails, none (told) for a place that names no link of the graph.
  void PlaceFromSaved(const SAVED_CAR& saved);
  // The train's part of a sprite's deletion: a lost leader or goal stops
  // the train, a lost coupling goal passes to its neighbour.
  void ForgetTrainSprite(SPRITE* s);
  void SetSideOf(int side);
  void Hide();
  void Show();
  void SetTrainBehave(int value);
  void SaveWork();
  void ResumeWork(int code, int token, int dot, int dot2);
  void TimedChecks();
  // Service parts (engine_service.cpp).
  void TimedService();
  int DamageCar(int amount, int sourceId);
  void FullService();
  bool MineStockAllowsRefill() const;
  void WorkAtDot();
  // Movement parts.
  bool SideLockAhead() const;
  bool FollowLaidRoutes();
  void StartIfIdle();
  void PassDot(R_POS& pos, float& v, SPRITE* goalSprite);
  bool RouteLeadsAhead(const R_POS& pos) const;
  void CrushUnder();
  void DamageTrainFrom(ENGINE* first, int amount, bool forward);
};
