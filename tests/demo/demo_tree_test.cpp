// The runnable demo tree as the build makes it: the map that demo-map wrote
// reads back with the sprites, sides and groups of its description; every
// type the load list names loads with its pictures, weapon and sounds; the
// map's script compiles and binds its events; and the map, once loaded,
// runs: its walkers follow their stacks and the two sides fire at each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/game_constants.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/ini_file.h"
#include "engine/foundation/resource.h"
#include "engine/map/map.h"
#include "engine/script/script.h"
#include "engine/units/engine.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "platform/base/paths.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tools/demo_map/map_description.h"
#include "tools/map_dump/map_dump_tool.h"

#ifdef GW_DEMO_TREE
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

MapDescription Description() {
  MapDescription d;
  std::string error;
  EXPECT_TRUE(ReadMapDescription(ReadFile(std::string(GW_DEMO_SOURCE) + "/maps/demo.txt"), d, error)) << error;
  return d;
}

// The demo's train cars: a wagon, a locomotive, the supply and the repair car.
bool IsTrainCarType(int type) { return type == 29 || type == 30 || type == 45 || type == 85; }

// A sprite as map-dump prints it.
struct Dumped {
  int type;
  float x, y;
  int side;
  auto operator<=>(const Dumped&) const = default;
};

struct MapDump {
  std::map<int, Dumped> sprites;             // by saved id
  std::vector<std::vector<int>> groups;      // member ids
  std::string text;
};

MapDump DumpMap(const std::string& file) {
  MapDump d;
  FILE* out = std::tmpfile();
  const char* argv[] = {"map-dump", file.c_str()};
  EXPECT_EQ(MapDumpMain(2, argv, out, out), 0);
  std::rewind(out);
  for (char line[512]; std::fgets(line, sizeof line, out);) {
    d.text += line;
    int id, type, side;
    unsigned dir;
    float x, y, z;
    if (std::sscanf(line, "  sprite %d: type %d at %f, %f, %f dir %u side %d", &id, &type, &x, &y, &z, &dir, &side) ==
        7) {
      d.sprites[id] = Dumped{type, x, y, side};
      continue;
    }
    if (std::strncmp(line, "group ", 6) == 0 && std::strchr(line, ':')) {
      std::istringstream members(std::strchr(line, ':') + 1);
      d.groups.emplace_back();
      for (int m; members >> m;) d.groups.back().push_back(m);
    }
  }
  std::fclose(out);
  return d;
}

// The demo tree is the working folder, as for the program; the log goes to a
// file of the test's own.
class DemoTree : public ::testing::Test {
 protected:
  DemoTree() {
    saved_ = GameConstants;
    GameConstants = GAME_CONSTANTS();
  }
  ~DemoTree() override { GameConstants = saved_; }

  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
  gwtest::WorkingFolder demo_{GW_DEMO_TREE};
  GAME_CONSTANTS saved_;
};

TEST_F(DemoTree, TheMapHoldsTheSpritesSidesAndGroupsOfItsDescription) {
  const MapDescription want = Description();
  const MapDump got = DumpMap("maps/demo.map");
  ASSERT_EQ(got.sprites.size(), want.sprites.size()) << got.text;

  // Every described sprite once, with its type, place and side (the types'
  // own side, 0 here, where the description names none). A train car is put
  // on the rails nearest its place: it stands on the same track within half
  // a car of it.
  std::multiset<Dumped> described, dumped;
  std::vector<Dumped> describedCars, dumpedCars;
  for (const DescribedSprite& s : want.sprites) {
    const Dumped d{s.type, s.x, s.y, s.side < 0 ? 0 : s.side};
    (IsTrainCarType(s.type) ? describedCars.push_back(d) : void(described.insert(d)));
  }
  for (const auto& [id, s] : got.sprites) (IsTrainCarType(s.type) ? dumpedCars.push_back(s) : void(dumped.insert(s)));
  EXPECT_TRUE(described == dumped) << got.text;
  ASSERT_EQ(describedCars.size(), dumpedCars.size()) << got.text;
  for (const Dumped& c : describedCars)
    EXPECT_TRUE(std::any_of(dumpedCars.begin(), dumpedCars.end(), [&](const Dumped& d) {
      return d.type == c.type && d.side == c.side && d.x == c.x && std::fabs(d.y - c.y) <= 16.0f;
    })) << "car of type " << c.type << " at " << c.x << ", " << c.y << "\n" << got.text;

  std::set<int> sides;
  for (const DescribedSprite& s : want.sprites)
    if (s.type == 8) sides.insert(s.side);
  EXPECT_EQ(sides, (std::set<int>{0, 1})) << "walkers on both hostile sides";

  // The groups: each a set of members, found by their places.
  std::set<std::set<std::pair<float, float>>> wantGroups, gotGroups;
  for (const std::string& name : want.groups) {
    std::set<std::pair<float, float>> members;
    for (const DescribedSprite& s : want.sprites)
      if (s.group == name) members.insert({s.x, s.y});
    wantGroups.insert(members);
  }
  for (const std::vector<int>& g : got.groups) {
    std::set<std::pair<float, float>> members;
    for (int id : g) {
      ASSERT_TRUE(got.sprites.count(id)) << "group member " << id << " is no saved sprite";
      members.insert({got.sprites.at(id).x, got.sprites.at(id).y});
    }
    gotGroups.insert(members);
  }
  EXPECT_EQ(gotGroups, wantGroups);
  EXPECT_GE(want.groups.size(), 1u);
}

TEST_F(DemoTree, TheConfigurationNamesFilesOfTheTree) {
  for (const char* cfg : {"gridwright.cfg", "gridwright-later.cfg"}) {
    SCOPED_TRACE(cfg);
    INI_FILE ini{STRING(cfg)};
    for (auto [section, key] : {std::pair{"game", "StartMap"}, {"game", "Resource"}, {"game", "Dialogs"}}) {
      const STRING file = ini.IniGetString(section, key, "");
      EXPECT_FALSE(file.IsEmpty()) << key;
      EXPECT_TRUE(plat::FileExists(file.c_str())) << key << " = " << file.c_str();
    }
    EXPECT_EQ(ini.IniGetInt("game", "UniqueLog", -1), 0);
    EXPECT_EQ(ini.IniGetString("common", "Language", "x"), STRING(""));
  }
  INI_FILE text{STRING("vid\\12345.fx")};
  EXPECT_NE(text.IniGetString("strings", "Loading", ""), STRING(""));
}

// The numbers of the "OBJ " elements, and the effect files of the "SFX "
// elements.
struct ObjectsRes {
  std::vector<int> numbers;
  std::vector<std::vector<std::string>> effects;

  explicit ObjectsRes(const char* file) {
    RESOURCE res;
    EXPECT_EQ(res.OpenRead(file, FourCC("DATA")), 0);
    for (int r = res.FindFirst(FourCC("OBJ ")); r == RES_FOUND; r = res.NextElement(FourCC("OBJ "))) {
      int32_t n = 0;
      EXPECT_TRUE(res.ReadInt32(n));
      numbers.push_back(n);
    }
    for (int r = res.FindFirst(FourCC("SFX ")); r == RES_FOUND; r = res.NextElement(FourCC("SFX "))) {
      uint32_t flags = 0;
      uint8_t priority = 0;
      EXPECT_TRUE(res.ReadUInt32(flags) && res.ReadUInt8(priority));
      effects.emplace_back();
      for (int v = 0; v < 8; ++v) {
        STRING name;
        name.ReadLine(res);
        if (name.IsEmpty()) break;
        effects.back().push_back(name.c_str());
      }
    }
  }
};

TEST_F(DemoTree, EveryTypeOfTheLoadListLoadsWithItsWeaponAndSounds) {
  const ObjectsRes res("objects.res");
  MAP map;
  MAP* old = GlobalMap;
  GlobalMap = &map;
  {
    RESOURCE objects;
    ASSERT_EQ(objects.OpenRead("objects.res", FourCC("DATA")), 0);
    map.LoadVid(objects);
  }
  ASSERT_FALSE(res.numbers.empty());
  for (int n : res.numbers) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(map.IsVidLoaded(n));
    const VID& v = *map.GetVid(n);
    EXPECT_LT(v.NWeapon, map.GetWeaponCount());
    for (int a = 0; a < ANI_COUNT; ++a) {
      EXPECT_LT(v.SFX[a], int(res.effects.size())) << "animation " << a;
      if (v.ChildVid[a] > 0) {
        EXPECT_TRUE(map.IsVidLoaded(v.ChildVid[a])) << "child of animation " << a;
      }
    }
    if (v.LinkVid > 0) {
      EXPECT_TRUE(map.IsVidLoaded(v.LinkVid));
    }
  }
  EXPECT_EQ(map.GetVidCount(), *std::max_element(res.numbers.begin(), res.numbers.end()) + 1);
  // The cursor and the tip's text type have their fixed numbers.
  EXPECT_FALSE(map.GetVid(1)->IsFont());
  EXPECT_TRUE(map.GetVid(15)->IsFont());
  EXPECT_EQ(map.GetVid(15)->SpriteClass, B_TEXT);
  // The armed types: the walker and the turret's gun fire shells.
  EXPECT_TRUE(map.GetVid(8)->HasWeapon());
  EXPECT_EQ(map.GetVid(9)->LinkVidPtr, map.GetVid(10));
  EXPECT_TRUE(map.GetVid(10)->HasWeapon());

  const std::string log = log_.Text();
  EXPECT_EQ(log.find("Can't open file"), std::string::npos) << log;
  EXPECT_EQ(log.find("nWeapon"), std::string::npos) << log;
  EXPECT_EQ(log.find("not HEAD"), std::string::npos) << log;
  EXPECT_NE(log.find("LoadWeapon::No=7 "), std::string::npos) << log;
  map.DeleteAllVids();
  GlobalMap = old;
}

uint32_t U32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

TEST_F(DemoTree, EverySoundEffectIsAWaveFileOfTheTree) {
  const ObjectsRes res("objects.res");
  ASSERT_EQ(res.effects.size(), 5u);
  EXPECT_EQ(res.effects[0], std::vector<std::string>{"null"});
  for (size_t e = 1; e < res.effects.size(); ++e) {
    ASSERT_FALSE(res.effects[e].empty()) << e;
    for (const std::string& name : res.effects[e]) {
      SCOPED_TRACE(name);
      const std::string b = ReadFile(plat::ResolvePath(name));
      ASSERT_GT(b.size(), 44u);
      EXPECT_EQ(b.substr(0, 4), "RIFF");
      EXPECT_EQ(U32(b, 4), b.size() - 8);
      EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
      EXPECT_EQ(U32(b, 20) & 0xFFFF, 1u) << "PCM";
      EXPECT_EQ(b.substr(36, 4), "data");
      EXPECT_EQ(U32(b, 40), b.size() - 44);
    }
  }
}

TEST_F(DemoTree, TheScriptsCompileAndTheMapBindsTheEvents) {
  for (const char* file : {"maps/default.lgc", "maps/demo.lgc"}) {
    SCRIPT script;
    EXPECT_EQ(script.LoadScript(file), 0) << file << "\n" << log_.Text();
    EXPECT_GE(script.MainIndex(), 0) << file;
  }
}

// The demo map loaded as the program loads it, with the types and game
// constants of "objects.res"; the global map while it lives.
struct DemoMap {
  DemoMap() : old(GlobalMap) {
    GlobalMap = &map;
    InitSinCosTables();
    GameClock = PreviousGameClock = 10;
  }
  ~DemoMap() {
    map.DeleteAll();
    delete GlobalSpriteCollector;
    GlobalSpriteCollector = nullptr;
    map.DeleteAllVids();
    GlobalMap = old;
  }
  bool Load() {
    RESOURCE objects;
    if (objects.OpenRead("objects.res", FourCC("DATA")) != 0) return false;
    map.LoadVid(objects);
    GameConstants.Load(objects);
    map.Load("maps\\demo.map");
    return GlobalSpriteCollector != nullptr;
  }
  MAP map;
  MAP* old;
};

// The demo map loaded as the program loads it: the script's events bind to
// the types, and the running map moves its walkers along their stacks and
// sets the two sides fighting.
TEST_F(DemoTree, TheLoadedMapRunsItsPatrolsAndFights) {
  DemoMap demo;
  ASSERT_TRUE(demo.Load());
  MAP& map = demo.map;
  EXPECT_EQ(MapEventFunctions[0], map.GetScript().MainIndex());
  EXPECT_GE(map.GetVid(8)->ScriptFunction[ANI_GO], 0);
  EXPECT_GE(map.GetVid(8)->ScriptFunction[ANI_FIGHT], 0);
  EXPECT_GE(map.GetVid(8)->ScriptFunction[SCRIPT_DESTROY], 0);
  EXPECT_GE(map.GetVid(9)->ScriptFunction[SCRIPT_DESTROY], 0);
  EXPECT_GE(map.GetVid(10)->ScriptFunction[ANI_FIGHT], 0);
  EXPECT_GE(map.GetVid(11)->ScriptFunction[ANI_DEATH], 0);

  // Each walker's start and the farthest it got from there while it lived;
  // the sides whose shells flew.
  std::map<SPRITE*, std::pair<VECTOR3, float>> walkers;
  for (SPRITE* s = GlobalSpriteCollector->FirstSprite2(); s; s = GlobalSpriteCollector->NextSprite2())
    if (s->GetVid()->Number == 8) walkers[s] = {s->GetCoor(), 0.0f};
  ASSERT_EQ(walkers.size(), 6u);
  std::set<int> firing;
  for (int frame = 0; frame < 1500; ++frame) {
    PreviousGameClock = GameClock;
    GameClock += 20;
    GlobalSpriteCollector->StepActiveSprites(true);
    for (SPRITE* s = GlobalSpriteCollector->FirstSprite2(); s; s = GlobalSpriteCollector->NextSprite2()) {
      if (s->GetVid()->Number == 11) firing.insert(s->GetSide());
      auto w = walkers.find(s);
      if (w != walkers.end() && s->GetVid()->Number == 8) w->second.second = std::max(w->second.second, (s->GetCoor() - w->second.first).Length());
    }
  }
  for (const auto& [s, w] : walkers) EXPECT_GT(w.second, 40.0f) << "a walker at " << w.first.x << ", " << w.first.y;
  EXPECT_EQ(firing, (std::set<int>{0, 1})) << "shells of both sides";
}

// The railway side of the demo map: its depot sells the wagon its stack
// orders, placed on the rails at the depot, and the short train's repair car
// mends a damaged car of its train every 1024 ms.
TEST_F(DemoTree, TheLoadedMapsDepotSellsACarAndItsRepairCarMendsTheTrain) {
  DemoMap demo;
  ASSERT_TRUE(demo.Load());
  MAP& map = demo.map;
  std::vector<SPRITE*> wagons;
  SPRITE* depot = nullptr;
  SPRITE* repair = nullptr;
  for (SPRITE* s = GlobalSpriteCollector->FirstSprite2(); s; s = GlobalSpriteCollector->NextSprite2()) {
    if (s->GetVid()->Number == 29) wagons.push_back(s);
    if (s->GetVid()->Number == 31) depot = s;
    if (s->GetVid()->Number == 85) repair = s;
  }
  ASSERT_EQ(wagons.size(), 1u);
  ASSERT_TRUE(depot && repair);
  EXPECT_EQ(depot->GetVid()->SpriteClass, B_DEPO);
  SPRITE* damaged = wagons[0];
  const int32_t damagedId = damaged->GetId();
  const int money = map.GetPlayer(0)->GetMoney();
  damaged->Action(ACT_DAMAGE, 60, 0, 0);
  ASSERT_EQ(damaged->GetHp(), 40);
  ASSERT_TRUE(ENGINE::AsEngine(repair)->IsInTrain(damaged)) << "one train of four cars";
  for (int frame = 0; frame < 250; ++frame) {
    PreviousGameClock = GameClock;
    GameClock += 20;
    GlobalSpriteCollector->StepActiveSprites(true);
  }
  // 5 s: the wagon sold for its price, on the rails at the depot.
  std::vector<SPRITE*> sold;
  for (SPRITE* s = GlobalSpriteCollector->FirstSprite2(); s; s = GlobalSpriteCollector->NextSprite2())
    if (s->GetVid()->Number == 29 && s->GetId() != damagedId) sold.push_back(s);
  ASSERT_EQ(sold.size(), 1u) << log_.Text();
  EXPECT_EQ(sold[0]->GetX(), depot->GetX());
  EXPECT_LE(std::fabs(sold[0]->GetY() - depot->GetY()), 16.0f);
  EXPECT_EQ(map.GetPlayer(0)->GetMoney(), money - 100);
  // Four or five repair steps of 10.
  EXPECT_GE(damaged->GetHp(), 80);
}

}  // namespace
#endif
