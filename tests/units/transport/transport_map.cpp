/*
 * Builds the small world the transport tests run in and puts chance under their control. The
 * fixture's constructor loads a game file with chosen weapons and constants, adds the sprite types
 * and lays a straight rail; the Make helpers then place sprites of those types, and Frame moves
 * the clock and steps them. ScriptedDraws takes over the global random source for as long as it
 * lives and answers watched sprites from a queue. The rail map and the random source are globals,
 * so both classes put them back when they end.
 */
#include "tests/units/transport/transport_map.h"

#include <algorithm>

#include "engine/data/game_constants.h"
#include "engine/foundation/resource.h"
#include "engine/units/rail_graph.h"

namespace gwtest {

namespace {

// Source is installed as a plain function and finds its object through this pointer. One
// ScriptedDraws may live at a time, since the destructor sets it to null and not to an outer one.
ScriptedDraws* ActiveDraws = nullptr;

}  // namespace

ScriptedDraws::ScriptedDraws() {
  old_ = SpriteRandomSource;
  ActiveDraws = this;
  SpriteRandomSource = &ScriptedDraws::Source;
}

// A draw still queued fails the test, so a script states exactly what is asked and not just an
// upper limit.
ScriptedDraws::~ScriptedDraws() {
  SpriteRandomSource = old_;
  ActiveDraws = nullptr;
  for (const Draw& d : queue_) ADD_FAILURE() << "draw Random(" << d.first << ") = " << d.second << " was never taken";
}

void ScriptedDraws::Watch(const SPRITE* s) {
  if (s) watched_.push_back(s->GetId());
}

void ScriptedDraws::Queue(std::initializer_list<Draw> draws) { queue_.insert(queue_.end(), draws); }

// Emptying the queue also keeps the destructor from reporting these draws.
std::vector<ScriptedDraws::Draw> ScriptedDraws::TakeLeft() {
  std::vector<Draw> left(queue_.begin(), queue_.end());
  queue_.clear();
  return left;
}

// False means that the sprite is not watched and the draw is not answered here. For a watched
// sprite the result is true even after a failure, with the value 0, so the test runs on without
// real chance.
bool ScriptedDraws::Source(const SPRITE& s, int n, int* value) {
  ScriptedDraws* self = ActiveDraws;
  if (!self || std::find(self->watched_.begin(), self->watched_.end(), s.GetId()) == self->watched_.end()) return false;
  *value = 0;
  if (self->queue_.empty()) {
    ADD_FAILURE() << "unscripted draw Random(" << n << ") by sprite " << s.GetId();
    return true;
  }
  const Draw d = self->queue_.front();
  self->queue_.pop_front();
  // The mismatched entry is already off the queue and is not recorded as taken: with {4, 1}
  // scripted, a call of Random(6) uses it up and gets 0.
  if (d.first != n) {
    ADD_FAILURE() << "draw Random(" << n << ") where Random(" << d.first << ") was scripted";
    return true;
  }
  self->taken_.push_back(d);
  *value = d.second;
  return true;
}

TransportMap::TransportMap() {
  RailMap.ResetForTests();
  LoadTransportFile(kReloadDivisor);
  world_.AddVid(kHookType, [](VID& v) { v.SpriteClass = B_SPRITE; });
  headVid_ = world_.AddVid(kHeadType, [](VID& v) {
    v.SpriteClass = B_SPRITE;
    v.Flags = optActive;
    v.LifeTime = kUnlimitedLife;
    v.RotationPeriod = 999999.0f;
    for (int a = ANI_STAND; a <= ANI_WOUND; ++a) v.NoFrame[a] = v.AnimFrameCount[a] = 1;
  });
  VID* head = headVid_;
  robotVid_ = world_.AddVid(kRobotType, [head](VID& v) {
    v.SpriteClass = B_CIV_ROBOT;
    v.SpriteType = U_UNIT;
    v.Flags = optActive;
    v.LifeTime = kUnlimitedLife;
    v.Property = P_Hash | P_ZeroZ;
    v.MaxHp = 100;
    v.MoveMask = 1;
    v.NoDir = 8;
    v.MaxSpeed[0] = kRobotSpeed;
    v.Acceleration[0] = v.Acceleration[1] = 999999.0f;
    v.RotationPeriod = 999999.0f;
    v.MoveUpZ = v.MoveDownZ = 5.0f;
    for (int a = ANI_STAND; a <= ANI_WOUND; ++a) v.NoFrame[a] = v.AnimFrameCount[a] = 1;
    v.LinkVidPtr = head;
    v.LinkVid = kHeadType;
  });
  AddRegionType(kParkType);
  for (int n : {kStatueType, kFountainType})
    world_.AddVid(n, [](VID& v) {
      v.SpriteClass = B_OBJECT;
      v.SpriteType = U_OBJECT;
      v.LifeTime = kUnlimitedLife;
      v.Property = P_Hash;
    });
  world_.AddVid(kLookedAtType, [](VID& v) {
    v.SpriteClass = B_ENGINE;
    v.SpriteType = U_CANNON;
    v.Property = P_Hash;
  });
  auto balloon = [](VID& v) {
    SetFlying(v, B_BALLOON, kFlight, kClimb);
    v.Flags = optActive;
    v.LifeTime = kUnlimitedLife;
    v.NWeapon = kBalloonWeapon;
  };
  balloonVid_ = world_.AddVid(kBalloonType, balloon);
  VID* other = world_.AddVid(kOtherBalloonType, balloon);
  VID* hook = world_.GetVid(kHookType);
  // Makes the set-up for a car type from the balloon type it links to, so the two car types differ
  // only in their carrier.
  auto car = [hook](VID* carrier) {
    return [hook, carrier](VID& v) {
      v.SpriteClass = B_ENGINE;
      v.SpriteType = U_UNIT;
      v.Flags = optActive;
      v.LifeTime = kUnlimitedLife;
      v.MaxHp = 100;
      v.MaxSpeed[0] = 0.1f;
      v.NoDir = 8;
      v.NWeapon = kCarWeapon;
      v.LinkVidPtr = carrier;
      v.LinkVid = carrier->Number;
      v.LinkXYZ = VECTOR3(0.0f, 0.0f, 12.0f);
      v.ChildVidPtr[ANI_OPEN] = hook;
      v.ChildVid[ANI_OPEN] = kHookType;
    };
  };
  world_.AddVid(kCarType, car(balloonVid_));
  world_.AddVid(kForeignCarType, car(other));
  world_.RelinkWeapons();
  // A short straight rail along y = kRailY.
  R_DOT* last = nullptr;
  // Gives 25 dots, (1792 - 256) / 64 + 1, each linked to the one before; the grid is built once
  // they all exist.
  for (int x = 256; x <= 1792; x += 64) {
    R_DOT* d = RailMap.CreateDot(float(x), kRailY, 0.0f);
    if (last) last->Link(d);
    last = d;
  }
  RailMap.BuildGrid();
}

TransportMap::~TransportMap() {
  // The cars go before the rail they stand on.
  world_.ResetIndex(world_.mapSize);
  RailMap.ResetForTests();
}

ObjectsFile TransportMap::MakeTransportFile(int reloadDivisor) const {
  ObjectsFile f = MakeObjectsFile();
  f.weapons.resize(8);
  f.weapons[kCarWeapon].Float(8, 40.0f).Float(12, 1.0f).FireRange(kSetDown);
  f.weapons[kBalloonWeapon].MaxAmmo(8);
  std::vector<uint32_t> words(GAME_CONSTANTS::kValueCount, 0);
  // The constants are 32-bit words addressed by byte offset: 76 / 4 is word 19, and the others
  // stay 0.
  words[76 / 4] = uint32_t(reloadDivisor);
  f.hasConstants = true;
  f.constants = ConstantsElement(words);
  return f;
}

void TransportMap::LoadTransportFile(int reloadDivisor) {
  const ObjectsFile file = MakeTransportFile(reloadDivisor);
  LoadObjectsFile(file);
  RESOURCE res;
  ASSERT_EQ(res.OpenRead((dir_.path() + "/objects.res").c_str(), FourCC("DATA")), 0);
  GameConstants.Load(res);
  // Confirms that the word written at offset 76 arrives in the field the balloons' tests depend
  // on.
  ASSERT_EQ(GameConstants.balloonReloadDivisor, reloadDivisor);
}

REGION* TransportMap::MakePark() {
  return MakeRegion(kParkType, VECTOR3(kParkCentre, kParkCentre, 100.0f), VECTOR2(kParkSize, kParkSize));
}

CIV_ROBOT* TransportMap::MakeRobot(VECTOR3 at, DIRECTION d, bool withHead) {
  auto* r = dynamic_cast<CIV_ROBOT*>(world_.CreateSprite(robotVid_, at, d, nullptr));
  if (r && !withHead && r->GetLink()) r->GetLink()->Delete();
  return r;
}

SPRITE* TransportMap::MakeObject(int type, VECTOR3 at, DIRECTION d) {
  // Made as a plain SPRITE although its type has class B_ENGINE, so a robot can see that class
  // without a real engine on the map.
  if (type == kLookedAtType) return new SPRITE(world_.GetVid(type), at, d, nullptr);
  return world_.CreateSprite(world_.GetVid(type), at, d, nullptr);
}

BALLOON* TransportMap::MakeBalloon(VECTOR3 at, int type, int side) {
  auto* b = dynamic_cast<BALLOON*>(world_.CreateSprite(world_.GetVid(type), at, DIRECTION(0), nullptr));
  if (b && side != 0) b->SetSide(side);
  return b;
}

ENGINE* TransportMap::MakeCar(float x, int type, int side) {
  SpriteCreateRecord().side = side;
  SpriteCreateParams = &SpriteCreateRecord();
  SPRITE* s = world_.CreateSprite(world_.GetVid(type), VECTOR3(x, kRailY, 0.0f), DIRECTION(64), nullptr);
  // The creation record is shared, so the side is reset or it would carry over to later sprites.
  SpriteCreateRecord().side = 0;
  // A car is made with a balloon of its link type: it starts without.
  if (s && s->GetLink()) s->GetLink()->Delete();
  return ENGINE::AsEngine(s);
}

void TransportMap::Board(BALLOON* b, ENGINE* car, bool withHook) {
  b->lift_state = BALLOON::kDescending;
  b->SetGoalUnit(CMD_GOTO, car);
  b->Board();
  if (withHook) b->AppendLink(world_.CreateSprite(world_.GetVid(kHookType), b->GetCoor(), DIRECTION(0), nullptr));
}

void TransportMap::ClearMap() {
  world_.ResetIndex(world_.mapSize);
  // The dots outlive the sprites here, so their pointers to deleted cars must be cleared.
  for (int i = 0; i < RailMap.GetDotCount(); ++i) RailMap.GetDot(i)->occupant = nullptr;
}

void TransportMap::Frame(int ms) {
  // The clock moves first, so that the sprites step at the new time.
  clock_.Step(ms);
  world_.Index().StepActiveSprites(true);
}

void TransportMap::Frames(int n, int ms) {
  for (int i = 0; i < n; ++i) Frame(ms);
}

}  // namespace gwtest
