#include "tests/builtins/builtin_world.h"

#include <fstream>

#include "engine/data/weapon.h"
#include "engine/media/net.h"
#include "engine/media/sound.h"
#include "engine/render/graph.h"
#include "engine/units/engine.h"
#include "engine/units/rail_graph.h"
#include "engine/units/region.h"
#include "engine/world/sprite.h"
#include "engine/world/vid.h"
#include "platform/audio/dsound.h"
#include "platform/gfx/gfx_backend.h"

namespace builtintest {

namespace {

const VECTOR2 kMapSize(1536.0f, 1536.0f);
// The car record: length, mass and pulling power.
constexpr float kCarMass = 1.0f;
constexpr float kCarPower = 10.0f;

}  // namespace

// The last messages only, as the game's own message lines keep: a script
// may send messages without end.
void RecordingPlayer::AddMessage(const STRING& text, float x, float y) {
  if (messages.size() >= kKeptMessages) messages.erase(messages.begin());
  messages.push_back({text.c_str(), x, y});
}

BuiltinWorld::BuiltinWorld(const std::string& folder) : folder_(folder) {
  InitSinCosTables();
  oldMap_ = GlobalMap;
  oldIndex_ = GlobalSpriteCollector;
  GlobalMap = this;
  index_ = new SPRITE_COLLECTOR(kMapSize);
  GlobalSpriteCollector = index_;
  SetSize(kMapSize);
  RailMap.ResetForTests();
  AddTypes();
  AddSprites();
}

BuiltinWorld::~BuiltinWorld() {
  for (RecordingPlayer& p : players) {
    p.SetUnit(nullptr);
    p.SetHero(nullptr);
  }
  GetScript().Clear();
  delete mouse;
  // The sprites go while the map still answers them, the cars before the
  // rails they stand on.
  delete index_;
  GlobalSpriteCollector = oldIndex_;
  menu.Clear();
  RailMap.ResetForTests();
  DeleteAllVids();
  GlobalMap = oldMap_;
  net_.reset();
  if (graph_) GlobalGraph = oldGraph_;
  graph_.reset();
  if (sound_) GlobalSound = oldSound_;
  sound_.reset();
}

GRAPH& BuiltinWorld::UseScreen(int width, int height) {
  if (!graph_) {
    plat::gfx::UseBackend(plat::gfx::Backend::Offscreen);
    GRAPH_PARAMS params;
    params.screenWidth = width;
    params.screenHeight = height;
    // In a window: a full screen waits for the screen at each switch to the
    // window layer (a movie, a dialog), which the tests and the fuzzer do
    // not need.
    params.fullScreen = 0;
    graph_ = std::make_unique<GRAPH>(params);
    oldGraph_ = GlobalGraph;
  }
  GlobalGraph = graph_.get();
  return *graph_;
}

SOUND& BuiltinWorld::UseSound(int effects) {
  if (!sound_) {
    plat::SetAudioBackend("null");
    sound_ = std::make_unique<SOUND>(nullptr, nullptr, 0);
    oldSound_ = GlobalSound;
    // Effect 0 stays empty, as in the data.
    delete[] sound_->table;
    sound_->table = new SFX[size_t(effects + 1)];
    sound_->count = effects;
    for (int i = 1; i < effects; ++i) sound_->table[i].variantCount = 1;
    sound_->state = SOUND_READY;
  }
  GlobalSound = sound_.get();
  return *sound_;
}

NET& BuiltinWorld::UseNet() {
  if (!net_) net_ = std::make_unique<NET>(nullptr, "builtins");
  return *net_;
}

VID* BuiltinWorld::AddType(int number, int spriteClass, uint32_t mask, int directions) {
  auto* v = new VID;
  v->Number = number;
  v->Name = "builtin test type";
  v->Format = 1;
  v->Flags = 0;
  v->Property = 0;
  v->Layer = 0;
  v->SpriteClass = spriteClass;
  v->SpriteType = mask;
  v->NoDir = directions;
  v->MaxHp = 100;
  v->HalfSize = VECTOR2(10.0f, 10.0f);
  for (int a = 0; a <= ANI_BIRTH; ++a) v->NoFrame[a] = v->AnimFrameCount[a] = 1;
  v->ResetMapData();
  SetVid(number, v);
  return v;
}

void BuiltinWorld::AddTypes() {
  // Weapon record 0 is no weapon; record 1 makes a car of the train.
  WEAPON none;
  WEAPON carRecord;
  carRecord.SetFloat(2, kCarLength);
  carRecord.SetFloat(3, kCarMass);
  carRecord.SetFloat(4, kCarPower);
  GetWeapons() = {none, carRecord};

  AddType(kCursor, B_SPRITE, U_SPRITE, 1);
  VID* tank = AddType(kTank, B_UNIT, U_UNIT, 8);
  tank->MaxSpeed[0] = 0.1f;
  tank->Flags = optActive;
  tank->Property = P_Hash;
  VID* scout = AddType(kScout, B_UNIT, U_UNIT | U_OBJECT, 8);
  scout->MaxSpeed[0] = 0.2f;
  scout->Property = P_Hash;
  AddType(kButton, B_FRAME, U_MENU, 4)->Layer = kSortedLayer;
  AddType(kFlatButton, B_FRAME, U_MENU, 0)->Layer = kSortedLayer;
  VID* car = AddType(kCar, B_ENGINE, U_UNIT, 8);
  car->NWeapon = 1;
  car->MaxSpeed[0] = 0.1f;
  VID* region = AddType(kRegion, B_REGION, U_REGION, 1);
  region->Flags = optActive;
  region->Layer = REGION::kRegionLayer;
  RelinkWeapons();
}

void BuiltinWorld::AddSprites() {
  auto make = [this](int type, float x, float y, DIRECTION d, int side) {
    SpriteCreateRecord().side = side;
    SpriteCreateParams = &SpriteCreateRecord();
    SPRITE* s = CreateSprite(GetVid(type), VECTOR3(x, y, 0.0f), d, nullptr);
    SpriteCreateRecord().side = 0;
    return s;
  };
  for (int side = 0; side < 2; ++side) {
    const float at = side ? 1000.0f : 100.0f;
    tanks[side] = make(kTank, at, at, DIRECTION(0), side);
    scouts[side] = make(kScout, at + 100.0f, at, DIRECTION(64), side);
  }
  // Menu items stand at their screen places (the view origin is 0, 0).
  const float buttonX[3] = {50.0f, 150.0f, 250.0f};
  const int buttonIndex[3] = {0, 1, 0};
  for (int i = 0; i < 3; ++i) buttons[i] = make(kButton, buttonX[i], 400.0f, DIRECTION(buttonIndex[i] * 64), 0);
  // A straight track of six dots along +x; the cars touch end to end.
  R_DOT* last = nullptr;
  for (int i = 0; i < 6; ++i) {
    R_DOT* dot = RailMap.CreateDot(300.0f + 100.0f * float(i), 600.0f, 0.0f);
    if (last) last->Link(dot);
    last = dot;
  }
  RailMap.BuildGrid();
  for (int i = 0; i < 2; ++i)
    cars[i] = ENGINE::AsEngine(make(kCar, 560.0f - kCarLength * float(i), 600.0f, DIRECTION(64), 0));
  region = dynamic_cast<REGION*>(make(kRegion, 1300.0f, 200.0f, DIRECTION(0), 0));
  if (region) region->SetSize(200.0f, 200.0f);
  mouse = new RecordingMouse(GetVid(kCursor), VECTOR3(0.0f, 0.0f, 0.0f), DIRECTION(0), nullptr);
  MouseCursorSprite = mouse;
}

bool BuiltinWorld::Compile(const std::string& source) {
  {
    std::ofstream out(folder_ + "/builtins.lgc", std::ios::binary);
    out << source;
  }
  return GetScript().LoadScript("builtins.lgc") == 0;
}

int BuiltinWorld::Run(const char* function, const char* pattern, int32_t a, int32_t b, int32_t c) {
  return GetScript().CallFunction(function, pattern, a, b, c);
}

}  // namespace builtintest
