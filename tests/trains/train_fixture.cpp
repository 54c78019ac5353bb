/*
 * Sets up and takes down the small rail world that the train tests run in, and offers the steps
 * they are written with. The constructor fixes the random seeds and constants, then registers
 * weapon records before the types that refer to them by index. Tests lay dots first and put cars
 * on them afterwards. Cars are remembered by id in carIds_, and the frame step and the list of
 * live cars both look them up again from there. The rail graph, game constants and sound pointer
 * are globals, so the destructors put them back.
 */
#include "tests/trains/train_fixture.h"

#include <algorithm>

#include "engine/data/game_constants.h"
#include "engine/data/weapon.h"
#include "engine/foundation/random.h"
#include "engine/map/map.h"
#include "engine/map/player.h"
#include "engine/media/sfx.h"
#include "engine/world/sprite_ids.h"

namespace traintest {

RecordingSound::RecordingSound() {
  sound_.state = SOUND_READY;
  sound_.count = 200;
  // Entries run from 0 to count inclusive, hence 201 for a count of 200.
  sound_.table = new SFX[201];
  for (int i = 0; i <= 200; ++i) {
    sound_.table[i].variantCount = 1;
    sound_.table[i].flags = SFX_NO_ATTENUATION | SFX_NO_PAN;
  }
  old_ = GlobalSound;
  GlobalSound = &sound_;
}

RecordingSound::~RecordingSound() {
  // The global must stop pointing at sound_ before that member is destroyed, which happens after
  // this body.
  GlobalSound = old_;
  for (int i = 0; i <= 200; ++i) sound_.table[i].variantCount = 0;
}

bool RecordingSound::Played(int sfx) const {
  for (const SOUND_REQUEST& r : sound_.requests)
    if (r.sfx == sfx) return true;
  return false;
}

void RecordingSound::Clear() {
  // Requests keep their slots and only lose their effect number, so Played finds no real effect
  // until a new request is queued.
  for (SOUND_REQUEST& r : sound_.requests) r.sfx = -1;
}

TrainTest::TrainTest() {
  InitSinCosTables();
  SetRandomState(20261215);
  SeedCrtRandom(1215);
  RailMap.ResetForTests();
  GameConstants = GAME_CONSTANTS();
  // Set after the defaults, which would overwrite it. Tests rely on the value: a stop from 0.05
  // does damage, one from 0.01 does not.
  GameConstants.crashSpeed = 0.02f;
  GameConstants.markedDotSpeed = 0.03f;
  shell_ = world_.AddVid(kShell, [](VID& v) { v.SpriteClass = B_PRIMITIVE; });
  world_.GetPlayer(0)->SetRelation(1, kRelationHostile);
  world_.GetPlayer(1)->SetRelation(0, kRelationHostile);
  // It also shifts the rest: the locomotive's record becomes 1, a number that derived fixtures
  // pass literally.
  AddWeapon(0.0f, 0.0f, 0.0f);  // record 0 is no weapon
  const int loco = AddWeapon(kCarLength, 1.0f, 10.0f);
  const int wagon = AddWeapon(kCarLength, 1.0f, 0.0f);
  const int gun = AddWeapon(0.0f, 0.5f, 0.0f, 300.0f, 10, int(U_UNIT));
  const int massless = AddWeapon(kCarLength, 0.0f, 0.0f);
  const int highGun = AddWeapon(0.0f, 0.5f, 0.0f, 300.0f, 10, 16);
  AddCarType(kLoco, loco);
  AddCarType(kWagon, wagon);
  VID* gunner = AddGunnerType(kGunner, gun);
  AddCarType(kArmedWagon, wagon, 0.1f, gunner);
  AddCarType(kMassless, massless);
  VID* highGunner = AddGunnerType(kHighGunner, highGun);
  AddCarType(kHighGunnerWagon, wagon, 0.1f, highGunner);
  world_.RelinkWeapons();
}

TrainTest::~TrainTest() {
  // The cars go before the graph they stand on.
  world_.ResetIndex(world_.mapSize);
  RailMap.ResetForTests();
  GameConstants = GAME_CONSTANTS();
}

int TrainTest::AddWeapon(float length, float mass, float power, float range, int maxAmmo, int kind) {
  WEAPON w;
  w.SetInt(0, kind);
  w.SetFloat(2, length);
  w.SetFloat(3, mass);
  w.SetFloat(4, power);
  w.SetFloat(6, range);
  w.SetFloat(7, range);
  w.SetInt(10, maxAmmo);
  world_.GetWeapons().push_back(w);
  world_.RelinkWeapons();
  // The new record's index, which a type stores in NWeapon.
  return world_.GetWeaponCount() - 1;
}

VID* TrainTest::AddCarType(int number, int weapon, float speed, VID* gunner, int maxHp) {
  VID* v = world_.AddVid(number, [&](VID& t) {
    t.SpriteClass = B_ENGINE;
    t.SpriteType = U_UNIT;
    t.MaxHp = maxHp;
    t.MaxSpeed[0] = speed;
    t.NoDir = 8;
    t.NWeapon = weapon;
    if (gunner) {
      t.LinkVidPtr = gunner;
      t.LinkVid = gunner->Number;
    }
  });
  world_.RelinkWeapons();
  return v;
}

VID* TrainTest::AddGunnerType(int number, int weapon) {
  // A local copy lets the lambda capture the pointer itself; shell_ must already be set.
  VID* shell = shell_;
  return world_.AddVid(number, [=](VID& v) {
    v.SpriteClass = B_UNIT;
    v.SpriteType = U_UNIT;
    v.MaxHp = 50;
    v.NWeapon = weapon;
    v.ChildVidPtr[ANI_FIGHT] = shell;
    v.ChildVid[ANI_FIGHT] = kShell;
    v.NoChild[ANI_FIGHT] = 1;
  });
}

VID* TrainTest::AddPlainType(int number) {
  return world_.AddVid(number, [](VID& v) { v.SpriteClass = B_PRIMITIVE; });
}

// Track(0, 500, 100, 0, 6) gives dots at x 0 to 500 joined by five links.
std::vector<R_DOT*> TrainTest::Track(int x, int y, int dx, int dy, int count) {
  std::vector<R_DOT*> dots;
  for (int i = 0; i < count; ++i) {
    dots.push_back(Dot(x + i * dx, y + i * dy));
    if (i) dots[size_t(i) - 1]->Link(dots.back());
  }
  RailMap.BuildGrid();
  return dots;
}

void TrainTest::ResetCars() {
  world_.ResetIndex(world_.mapSize);
  // The dots outlive the cars, so each would otherwise keep a pointer to a deleted one.
  for (int i = 0; i < RailMap.GetDotCount(); ++i) RailMap.GetDot(i)->occupant = nullptr;
  carIds_.clear();
}

ENGINE* TrainTest::MakeCar(int type, float x, float y, DIRECTION d, int side) {
  SpriteCreateRecord().side = side;
  SpriteCreateParams = &SpriteCreateRecord();
  SPRITE* s = world_.CreateSprite(world_.GetVid(type), VECTOR3(x, y, 0.0f), d, nullptr);
  // The record is shared by later creations, which must not inherit this side.
  SpriteCreateRecord().side = 0;
  ENGINE* car = ENGINE::AsEngine(s);
  if (car) carIds_.push_back(car->GetId());
  return car;
}

// Two cars from x 560 stand at 560 and 520, the head made first.
std::vector<ENGINE*> TrainTest::MakeTrain(const std::vector<int>& types, float x, float y, int side) {
  std::vector<ENGINE*> cars;
  for (size_t i = 0; i < types.size(); ++i)
    cars.push_back(MakeCar(types[i], x - float(i) * kCarLength, y, DIRECTION(64), side));
  return cars;
}

std::vector<ENGINE*> TrainTest::Cars() {
  std::vector<ENGINE*> cars;
  for (int32_t id : carIds_)
    if (ENGINE* c = ENGINE::AsEngine(SpriteFromId(id))) cars.push_back(c);
  return cars;
}

void TrainTest::Frame(int dt) {
  clock_.Step(dt);
  for (ENGINE* c : Cars())
    if (ENGINE* live = ENGINE::AsEngine(SpriteFromId(c->GetId()))) live->MoveZ();
}

void TrainTest::Frames(int n, int dt) {
  for (int i = 0; i < n; ++i) Frame(dt);
}

int TrainTest::EventCount(int event) const {
  return int(std::count_if(world_.scriptCalls.begin(), world_.scriptCalls.end(),
                           [&](const gwtest::ScriptCall& c) { return c.function == MapEventFunctions[event]; }));
}

// Matches by the car's id, so the car must still exist when this is asked.
bool TrainTest::FiredWith(int event, const SPRITE* car) const {
  return std::any_of(world_.scriptCalls.begin(), world_.scriptCalls.end(), [&](const gwtest::ScriptCall& c) {
    return c.function == MapEventFunctions[event] && c.sprite == car->GetId();
  });
}

}  // namespace traintest
