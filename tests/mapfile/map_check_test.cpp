// The check of a map or menu-screen file before it replaces the open map:
// a whole file passes; each kind of damage (a file cut short anywhere, a
// chunk of the wrong kind, records and ids that name nothing, sizes and
// numbers the loader cannot take) is found with its chunk and byte offset;
// and, damaging a saved map at random, every file the check passes loads
// whole: all its records become sprites and the loader reports nothing but
// what it mends and tells. The sprites' own data are read too: action
// stacks, integer lists, a region's record, a train car's places on the
// rails and its neighbours, which the load mends where they name no rail or
// no car that links back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/data/weapon.h"
#include "engine/foundation/resource.h"
#include "engine/map/map_check.h"
#include "engine/units/engine.h"
#include "engine/units/rail.h"
#include "engine/units/rail_graph.h"
#include "engine/units/region.h"
#include "engine/world/act.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "platform/base/paths.h"
#include "tests/mapfile/map_bytes.h"
#include "tests/mapfile/mapfile_fixture.h"

namespace maptest {
namespace {

// Header, record and chunk sizes of a current map file as the writer lays
// it out: the file's 12 bytes, then per chunk its 8-byte head and the
// current layout's flags, extra and count, then 4 bytes of size per element.
constexpr int kFileHead = 12;
constexpr int kChunkHead = 8 + 12;
constexpr int kElementHead = 4;
constexpr int kRecordBytes = 48;

class MapCheckTest : public MapTest {
 protected:
  // A small map, so that its every length can be tried.
  MapCheckTest() {
    Plain(5);
    Plain(6);
    world_.SetSize(VECTOR2(128.0f, 128.0f));
    world_.ResetIndex(VECTOR2(128.0f, 128.0f));
  }

  // A map of three sprites with data, a player's unit, a group and a grid.
  std::string SavedMap(const std::string& name) {
    SPRITE* a = Make(world_.GetVid(5), VECTOR3(100.0f, 20.0f, 0.0f));
    SPRITE* b = Make(world_.GetVid(6), VECTOR3(30.0f, 50.0f, 0.0f));
    SPRITE* c = Make(world_.GetVid(5), VECTOR3(90.0f, 110.0f, 12.0f));
    a->SetName("Ada");
    a->PushAct(0, ACT_PAUSE, 250, 0, 0);
    world_.GetPlayer(1)->SetUnit(b);
    GROUP::Create(&world_.GetGroups(), a)->AddSprite(c);
    world_.RaiseGridZ0(VECTOR3(64.0f, 64.0f, 25.0f));
    world_.Save(name.c_str());
    return dir_.Read(name);
  }

  bool Check(const std::string& name, MAP_FILE_FAULT* fault) { return CheckMapFile(world_, name.c_str(), fault); }

  // The byte offset of the first element of the chunk of the tag.
  int ElementAt(const std::string& name, const char* tag) {
    RESOURCE res;
    EXPECT_EQ(res.OpenRead(name.c_str(), FourCC("MAP ")), 0);
    EXPECT_EQ(res.FindFirst(FourCC(tag)), RES_FOUND) << tag;
    return res.Tell();
  }

  int SpriteCount() {
    int n = 0;
    for (SPRITE* s = world_.Index().FirstSprite(); s; s = world_.Index().NextSprite()) ++n;
    return n;
  }
};

void Put32(std::string& bytes, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(uint32_t(v) >> (8 * i));
}

TEST_F(MapCheckTest, AWholeMapPassesAndEveryCutIsFoundWhereTheFileEnds) {
  const std::string whole = SavedMap("a.map");
  MAP_FILE_FAULT fault;
  ASSERT_TRUE(Check("a.map", &fault)) << DescribeFault(fault);
  // Every length short of the whole file is refused, with the place of the
  // chunk the cut falls in (or the file itself, cut inside its head).
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    dir_.Write("cut.map", whole.substr(0, cut));
    MAP_FILE_FAULT f;
    ASSERT_FALSE(Check("cut.map", &f));
    if (cut < size_t(kFileHead)) {
      EXPECT_EQ(f.chunk, "");
      continue;
    }
    EXPECT_LE(f.offset, int64_t(cut)) << DescribeFault(f);
    EXPECT_NE(f.what, "") << DescribeFault(f);
  }
}

TEST_F(MapCheckTest, DamagedMapsAreRefusedWithTheChunkAndOffsetOfTheFirstFault) {
  const std::string whole = SavedMap("a.map");
  const int records = ElementAt("a.map", "SPR ");
  const int players = ElementAt("a.map", "PLAY");
  const int groups = ElementAt("a.map", "GROU");
  const int grid = ElementAt("a.map", "GRID");
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::string chunk;
    int64_t offset;
    std::string says;
  } cases[] = {
      {"a record of a type not loaded", [&](std::string& b) { Put32(b, size_t(records + 4), 4001); }, "SPR ", records,
       "sprite type 4001 is not loaded"},
      {"a record's place no number",
       [&](std::string& b) { Put32(b, size_t(records + kRecordBytes + 8), 0x7FC00000); }, "SPR ",
       records + kRecordBytes, "is no number"},
      {"two records of one id",
       [&](std::string& b) { b.replace(size_t(records + kRecordBytes), 4, b.substr(size_t(records), 4)); }, "SPR ",
       records + kRecordBytes, "is given twice"},
      {"a record of id 0", [&](std::string& b) { Put32(b, size_t(records), 0); }, "SPR ", records,
       "the id 0, which names none"},
      {"a player's unit no record has", [&](std::string& b) { Put32(b, size_t(players + 4), 88888); }, "PLAY",
       players + 4, "player 1 names sprite id 88888"},
      {"a group's member no record has", [&](std::string& b) { Put32(b, size_t(groups + 4), 99999); }, "GROU",
       groups + 4, "a group names sprite id 99999"},
      {"a sprite twice in the groups",
       [&](std::string& b) { b.replace(size_t(groups + 4), 4, b.substr(size_t(groups), 4)); }, "GROU", groups + 4,
       "is in the groups twice"},
      {"the records under another tag", [&](std::string& b) { b.replace(size_t(records - kChunkHead - kElementHead), 4, "SPX "); },
       "SPR ", 0, "no 'SPR ' chunk"},
      {"a chunk's size past the file",
       [&](std::string& b) { Put32(b, size_t(grid - kChunkHead - kElementHead + 4), 1 << 30); }, "GRID",
       grid - kChunkHead - kElementHead, "runs past the end of the file"},
      {"an element's size past its chunk", [&](std::string& b) { Put32(b, size_t(records - kElementHead), 1 << 20); },
       "", 0, "past the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = whole;
    c.damage(bytes);
    dir_.Write("bad.map", bytes);
    MAP_FILE_FAULT fault;
    ASSERT_FALSE(Check("bad.map", &fault));
    EXPECT_NE(fault.what.find(c.says), std::string::npos) << DescribeFault(fault);
    if (!c.chunk.empty()) {
      EXPECT_EQ(fault.chunk, c.chunk) << DescribeFault(fault);
    }
    if (c.offset) {
      EXPECT_EQ(fault.offset, c.offset) << DescribeFault(fault);
    }
  }
  // The description names the chunk and the byte.
  std::string bytes = whole;
  Put32(bytes, size_t(records + 4), 4001);
  dir_.Write("bad.map", bytes);
  MAP_FILE_FAULT fault;
  ASSERT_FALSE(Check("bad.map", &fault));
  EXPECT_EQ(DescribeFault(fault),
            "chunk 'SPR ' at byte " + std::to_string(records) + ": sprite type 4001 is not loaded");
}

TEST_F(MapCheckTest, FilesThatAreNoMapAndHeadersAndGridsTheLoaderRefuses) {
  RESOURCE other;
  ASSERT_EQ(other.Create("objects.res", FourCC("DATA")), 0);
  other.Close();
  dir_.Write("text.map", "not a map at all");
  MapBytes huge(19);
  huge.Head(1 << 20, 64, 0, 0, 1);
  huge.EndSprites();
  huge.Write("huge.map");
  MapBytes grid(19);
  grid.Head(64, 64, 0, 0, 1);
  grid.Grid(std::vector<int16_t>(10, 7));  // 64 x 64 units are 8 x 8 cells: 128 bytes
  grid.EndSprites();
  grid.Write("grid.map");
  MapBytes noEnd(19);
  noEnd.Head(2048, 2048, 0, 0, 1);
  noEnd.Sprite(7, 5, VECTOR3(10.0f, 10.0f, 0.0f), 0, 0, GAMMA(), VECTOR3(1.0f, 1.0f, 1.0f));
  noEnd.Write("noend.map");
  struct Case {
    const char* name;
    std::string chunk;
    std::string says;
  } cases[] = {
      {"missing.map", "", "there is no such file"},
      {"text.map", "", "no resource file"},
      {"objects.res", "", "it is no map file"},
      {"huge.map", "HEAD", "a size no map can have"},
      {"grid.map", "GRID", "the height grid holds 20 bytes, the map's size needs 128"},
      {"noend.map", "SPR ", "a sprite record is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MAP_FILE_FAULT fault;
    ASSERT_FALSE(Check(c.name, &fault));
    EXPECT_EQ(fault.chunk, c.chunk) << DescribeFault(fault);
    EXPECT_NE(fault.what.find(c.says), std::string::npos) << DescribeFault(fault);
  }
  // The check changes nothing of the map.
  EXPECT_EQ(SpriteCount(), 0);
  EXPECT_FALSE(world_.IsLoading());
}

// A menu screen as the menu writes it: "HEAD" (version, screen size and
// origin), then one "SPR " element per item (its record and its data), then
// the end mark.
std::string MenuFile(const std::string& name, const std::vector<int32_t>& types) {
  RESOURCE res;
  EXPECT_EQ(res.Create(name.c_str(), FourCC("MENU")), 0);
  Bytes head;
  head.I32(19);
  for (float v : {800.0f, 600.0f, 0.0f, 0.0f}) head.F32(v);
  auto element = [&res](const Bytes& bytes) {
    res.BeginElement(FourCC(bytes.b.size() == 20 ? "HEAD" : "SPR "));
    res.Write(bytes.b.data(), int(bytes.b.size()));
    res.EndElement();
  };
  element(head);
  int32_t id = 0;
  for (int32_t type : types) {
    ++id;
    MapBytes record(19);
    record.Sprite(id, type, VECTOR3(50.0f * float(id), 60.0f, 0.0f), 0, 0, GAMMA(), VECTOR3(1.0f, 1.0f, 1.0f));
    Bytes item;
    item.b = record.SpriteBytes();
    for (int v : {0, 0, 0}) item.I32(v);  // behave, no stacks, no integers
    item.I8(0);                          // no name
    element(item);
  }
  Bytes end;
  end.I32(-1);
  res.BeginElement(FourCC("SPR "));
  res.Write(end.b.data(), 4);
  res.EndElement();
  EXPECT_EQ(res.Close(), 0);
  std::string bytes;
  EXPECT_TRUE(plat::ReadWholeFile(name, bytes));
  return bytes;
}

TEST_F(MapCheckTest, MenuScreensAreCheckedAsTheMenuReadsThem) {
  const std::string whole = MenuFile("m.men", {5, 6});
  MAP_FILE_FAULT fault;
  EXPECT_TRUE(CheckMenuFile(world_, "m.men", &fault)) << DescribeFault(fault);
  EXPECT_FALSE(CheckMapFile(world_, "m.men", &fault)) << "a menu screen is no map";
  EXPECT_EQ(fault.what, "it is no map file");
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    dir_.Write("cut.men", whole.substr(0, cut));
    EXPECT_FALSE(CheckMenuFile(world_, "cut.men", &fault)) << cut;
  }
  MenuFile("bad.men", {5, 3999});
  ASSERT_FALSE(CheckMenuFile(world_, "bad.men", &fault));
  RESOURCE res;
  ASSERT_EQ(res.OpenRead("bad.men", FourCC("MENU")), 0);
  ASSERT_EQ(res.FindFirst(FourCC("SPR ")), RES_FOUND);
  ASSERT_EQ(res.NextElement(FourCC("SPR ")), RES_FOUND);
  EXPECT_EQ(DescribeFault(fault),
            "chunk 'SPR ' at byte " + std::to_string(res.Tell()) + ": sprite type 3999 is not loaded");
  // An item's data, read as the menu reads it: a stack count of 2^30.
  std::string data = MenuFile("data.men", {5, 6});
  const size_t second = size_t(res.Tell());
  Put32(data, second + size_t(kRecordBytes) + 4, 1 << 30);
  dir_.Write("data.men", data);
  ASSERT_FALSE(CheckMenuFile(world_, "data.men", &fault));
  EXPECT_EQ(DescribeFault(fault), "chunk 'SPR ' at byte " + std::to_string(second) +
                                      ": menu item 2 (type 6): sprite data with a wrong stack count (1073741824)");
}

// Damage at random: bytes flipped, a run of bytes cut out or doubled, the
// file cut short. Whatever the check passes loads whole.
TEST_F(MapCheckTest, EveryFileTheCheckPassesLoadsWhole) {
  const std::string whole = SavedMap("a.map");
  int records = 0;
  {
    world_.Load("a.map");
    records = SpriteCount();
  }
  ASSERT_GT(records, 0);
  std::mt19937 random(20240601u);
  auto below = [&random](size_t n) { return size_t(random() % std::max<size_t>(n, 1)); };
  int passed = 0;
  const char* const loaderReports[] = {"!!!MAP", "!!!RES", "!!!PLAYER", "!!!GROUP", "!!!GRAPH"};
  for (int round = 0; round < 1500; ++round) {
    std::string bytes = whole;
    switch (round % 4) {
      case 0:
      case 1:
        for (size_t n = 1 + below(8); n > 0; --n) bytes[below(bytes.size())] ^= char(1u << below(8));
        break;
      case 2: {
        const size_t at = below(bytes.size()), length = 1 + below(16);
        bytes.erase(at, length);
        break;
      }
      default: {
        const size_t at = below(bytes.size()), length = 1 + below(16);
        bytes.insert(at, bytes.substr(at, length));
        break;
      }
    }
    dir_.Write("fuzz.map", bytes);
    MAP_FILE_FAULT fault;
    if (!Check("fuzz.map", &fault)) continue;
    ++passed;
    int reported = 0;
    for (const char* tag : loaderReports) reported -= log_.Count(tag);
    // The file's own records: a flip in a place or a look still passes.
    RESOURCE res;
    ASSERT_EQ(res.OpenRead("fuzz.map", FourCC("MAP ")), 0);
    ASSERT_EQ(res.FindFirst(FourCC("SPR ")), RES_FOUND);
    const int recordBytes = res.GetElementSize();
    res.Close();
    world_.Load("fuzz.map");
    for (const char* tag : loaderReports) reported += log_.Count(tag);
    SCOPED_TRACE(round);
    // What the loader reports it has mended and tells (sprite data that
    // name no sprite, skipped), and nothing else.
    EXPECT_EQ(reported, world_.GetLoadRepairCount())
        << log_.Text().substr(log_.Text().size() > 2000 ? log_.Text().size() - 2000 : 0);
    EXPECT_EQ(SpriteCount(), (recordBytes - 4) / kRecordBytes);
    EXPECT_FALSE(world_.IsLoading());
  }
  // Flips inside the sprites' looks, their data or the grid pass: the
  // loader's side is taken.
  EXPECT_GT(passed, 50);
}

// ---- The sprites' own data ----

// A map whose sprites carry data of every kind a load reads: a unit with
// action stacks, integers and a name, another with integers only, a train
// of two coupled cars on a straight track of rail pieces, and a region with
// fog.
class SpriteDataCheckTest : public MapTest {
 protected:
  static constexpr int kUnit = 7;
  static constexpr int kRail = 8;
  static constexpr int kCar = 9;
  static constexpr int kRegion = 10;

  SpriteDataCheckTest() {
    InitSinCosTables();
    RailMap.ResetForTests();
    world_.SetSize(VECTOR2(512.0f, 512.0f));
    world_.ResetIndex(VECTOR2(512.0f, 512.0f));
    WEAPON none, car;
    car.SetFloat(2, 30.0f);  // the car's length
    car.SetFloat(3, 1.0f);   // its mass
    world_.GetWeapons().push_back(none);
    world_.GetWeapons().push_back(car);
    world_.AddVid(kUnit, [](VID& v) {
      v.SpriteClass = B_UNIT;
      v.SpriteType = U_UNIT;
    });
    world_.AddVid(kRail, [](VID& v) {
      v.SpriteClass = B_RAIL;
      v.SpriteType = U_RAILWAY;
      v.SizeXYZ = VECTOR3(32.0f, 32.0f, 8.0f);
      v.NoDir = 36;
      v.DirOffset = 128 / 36;
    });
    world_.AddVid(kCar, [](VID& v) {
      v.SpriteClass = B_ENGINE;
      v.SpriteType = U_UNIT;
      v.NoDir = 8;
      v.NWeapon = 1;
    });
    world_.AddVid(kRegion, [](VID& v) {
      v.SpriteClass = B_REGION;
      v.Layer = REGION::kRegionLayer;
    });
    world_.RelinkWeapons();
  }
  ~SpriteDataCheckTest() override {
    // The cars and the pieces let go of their dots before the graph goes.
    world_.ResetIndex(world_.mapSize);
    RailMap.ResetForTests();
  }

  SPRITE* Make(int type, const VECTOR3& at, DIRECTION dir = DIRECTION(0)) {
    return world_.CreateSprite(world_.GetVid(type), at, dir, nullptr);
  }

  // The saved ids of the rich map's sprites.
  struct RichIds {
    int32_t unit = 0, keeper = 0, head = 0, tail = 0, region = 0;
  };
  RichIds SaveRichMap(const std::string& name) {
    // Pieces of picture 1 lie along x, their ends 16 units apart.
    for (int i = 0; i < 16; ++i)
      new RAIL(world_.GetVid(kRail), VECTOR3(100.0f + 16.0f * float(i), 200.0f, 0.0f), DIRECTION(256 / 36), nullptr);
    RailMap.BuildGrid();
    RichIds ids;
    SPRITE* unit = Make(kUnit, VECTOR3(300.0f, 320.0f, 0.0f));
    unit->PushAct(0, ACT_PAUSE, 250, 0, 0);
    unit->PushAct(1, ACT_MOVE, 10, 20, 0);
    unit->AppendInt(7);
    unit->SetName("Scout");
    SPRITE* keeper = Make(kUnit, VECTOR3(340.0f, 320.0f, 0.0f));
    keeper->AppendInt(5);
    ENGINE* head = ENGINE::AsEngine(Make(kCar, VECTOR3(200.0f, 200.0f, 0.0f), DIRECTION(64)));
    ENGINE* tail = ENGINE::AsEngine(Make(kCar, VECTOR3(170.0f, 200.0f, 0.0f), DIRECTION(64)));
    EXPECT_TRUE(head && tail && head->head.dot && tail->head.dot) << "both cars stand on the track";
    if (head && tail && head->GetNextEngine() != tail && tail->GetNextEngine() != head) tail->AttachBehind(head);
    EXPECT_TRUE(head->GetNextEngine() == tail || tail->GetNextEngine() == head) << "the cars are coupled";
    if (tail->GetNextEngine() == head) std::swap(head, tail);
    auto* region = dynamic_cast<REGION*>(Make(kRegion, VECTOR3(400.0f, 400.0f, 0.0f)));
    EXPECT_NE(region, nullptr);
    region->SetSize(100.0f, 80.0f);
    region->SetFog(0, 40, COLOR(0xFF808080u));
    ids = RichIds{unit->GetId(), keeper->GetId(), head->GetId(), tail->GetId(), region->GetId()};
    world_.Save(name.c_str());
    return ids;
  }

  // Where a sprite's data element lies in the file: the byte of its id, and
  // the element's size.
  struct Element {
    int64_t at = -1;
    int size = 0;
  };
  Element DataOf(const std::string& name, int32_t id) {
    RESOURCE res;
    EXPECT_EQ(res.OpenRead(name.c_str(), FourCC("MAP ")), 0);
    for (int r = res.FindFirst(FourCC("SPRD")); r == RES_FOUND; r = res.NextElement(FourCC("SPRD"))) {
      const int64_t at = res.Tell();
      const int size = res.GetElementSize();
      int32_t v = 0;
      res.ReadInt32(v);
      if (v == id) return Element{at, size};
    }
    ADD_FAILURE() << "no data for sprite id " << id;
    return Element{};
  }

  bool Check(const std::string& name, MAP_FILE_FAULT* fault) { return CheckMapFile(world_, name.c_str(), fault); }

  int SpriteCount() {
    int n = 0;
    for (SPRITE* s = world_.Index().FirstSprite(); s; s = world_.Index().NextSprite()) ++n;
    return n;
  }
  // The faults reported so far, but for the map's script, which these maps
  // do not have.
  int Reports() { return log_.Count("!!!ERROR") - log_.Count("!!!SCRIPT"); }
  // The end of the log, where a failed load's reports are.
  std::string LogEnd() { return log_.Text().substr(log_.Text().size() > 2000 ? log_.Text().size() - 2000 : 0); }
};

// The train cars of the index, each checked: its train has a head (no
// ring), and the cars it names ahead and behind name it back.
std::vector<ENGINE*> CheckedCars(SPRITE_COLLECTOR& index) {
  std::vector<ENGINE*> cars;
  for (SPRITE* s = index.FirstSprite(); s; s = index.NextSprite())
    if (ENGINE* car = ENGINE::AsEngine(s)) {
      EXPECT_FALSE(car->ChainIsRing());
      if (car->GetPrevEngine()) {
        EXPECT_EQ(car->GetPrevEngine()->GetNextEngine(), car);
      }
      if (car->GetNextEngine()) {
        EXPECT_EQ(car->GetNextEngine()->GetPrevEngine(), car);
      }
      cars.push_back(car);
    }
  return cars;
}

TEST_F(SpriteDataCheckTest, DamageInASpritesDataIsRefusedNamingTheSpriteItsTypeAndTheFault) {
  const RichIds ids = SaveRichMap("a.map");
  const std::string whole = dir_.Read("a.map");
  MAP_FILE_FAULT fault;
  ASSERT_TRUE(Check("a.map", &fault)) << DescribeFault(fault);
  // The map loads whole.
  const int reports = Reports();
  world_.Load("a.map");
  EXPECT_EQ(Reports(), reports) << LogEnd();
  const Element unit = DataOf("a.map", ids.unit), keeper = DataOf("a.map", ids.keeper);
  const Element region = DataOf("a.map", ids.region);
  // In the extra data after the id: behave, stack count, the first stack's
  // line count. A region's data end with its 80-byte record (flags, fog
  // top, fog bottom, ...).
  auto at = [](const Element& e, int64_t offset) { return size_t(offset >= 0 ? e.at + offset : e.at + e.size + offset); };
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    const Element& element;
    int32_t id;
    int type;
    std::string says;
  } cases[] = {
      {"an action stack of 0x7fffffff lines", [&](std::string& b) { Put32(b, at(unit, 12), 0x7FFFFFFF); }, unit,
       ids.unit, kUnit, "sprite data with a broken action stack (0)"},
      {"an action stack of -256 lines", [&](std::string& b) { Put32(b, at(unit, 12), -256); }, unit, ids.unit, kUnit,
       "sprite data with a broken action stack (0)"},
      {"a stack count of 2^30", [&](std::string& b) { Put32(b, at(unit, 8), 1 << 30); }, unit, ids.unit, kUnit,
       "sprite data with a wrong stack count (1073741824)"},
      {"an integer list of 2^30 items", [&](std::string& b) { Put32(b, at(keeper, 12), 1 << 30); }, keeper,
       ids.keeper, kUnit, "sprite data with a broken integer list"},
      {"fog heights too far apart",
       [&](std::string& b) {
         Put32(b, at(region, -80 + 4), 1000000);
         Put32(b, at(region, -80 + 8), -1000000);
       },
       region, ids.region, kRegion, "its fog's heights -1000000 and 1000000 lie too far apart"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = whole;
    c.damage(bytes);
    dir_.Write("bad.map", bytes);
    MAP_FILE_FAULT f;
    ASSERT_FALSE(Check("bad.map", &f));
    EXPECT_EQ(f.chunk, "SPRD");
    EXPECT_EQ(f.offset, c.element.at) << DescribeFault(f);
    EXPECT_EQ(f.what.rfind("sprite id " + std::to_string(c.id) + " (type " + std::to_string(c.type) + "): ", 0), 0u)
        << f.what;
    EXPECT_NE(f.what.find(c.says), std::string::npos) << f.what;
  }
  // The check reported nothing itself.
  EXPECT_EQ(Reports(), reports) << LogEnd();
}

// What the load reads whole and mends passes the check: a car whose place
// names no rail piece stands off the rails, links to itself, to no car or
// to no sprite are dropped, links that do not mirror are mirrored, a ring
// is opened, data of an id no record has are skipped. Each is told once,
// naming the car; the mended map has its every sprite, and saved again it
// opens with nothing to mend.
TEST_F(SpriteDataCheckTest, WhatTheLoadMendsOpensWithTheRepairsToldAndSavesWhole) {
  const RichIds ids = SaveRichMap("a.map");
  const std::string whole = dir_.Read("a.map");
  world_.Load("a.map");
  ASSERT_EQ(world_.GetLoadRepairCount(), 0);
  const int sprites = SpriteCount();
  const Element head = DataOf("a.map", ids.head), tail = DataOf("a.map", ids.tail);
  // A car's data end with its two rail places (16 bytes each) and the ids
  // of the cars ahead and behind.
  auto at = [](const Element& e, int64_t offset) { return size_t(offset >= 0 ? e.at + offset : e.at + e.size + offset); };
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::vector<std::string> told;
    // The cars coupled after the load, and those off the rails.
    bool coupled;
    int offRails;
  } cases[] = {
      {"a car linked to itself", [&](std::string& b) { Put32(b, at(head, -4), ids.head); },
       {"the car behind, sprite id " + std::to_string(ids.head) + ", is the car itself: not coupled",
        "the car ahead did not link back to it: coupled again"},
       true, 0},
      {"a car behind that is no car", [&](std::string& b) { Put32(b, at(head, -4), ids.unit); },
       {"the car behind, sprite id " + std::to_string(ids.unit) + ", is no train car: not coupled",
        "the car ahead did not link back to it: coupled again"},
       true, 0},
      {"a car behind no record has", [&](std::string& b) { Put32(b, at(head, -4), 4242); },
       {"the car behind, sprite id 4242, names no sprite of the map: not coupled",
        "the car ahead did not link back to it: coupled again"},
       true, 0},
      {"a car ahead that does not link back", [&](std::string& b) { Put32(b, at(head, -4), 0); },
       {"the car ahead did not link back to it: coupled again"}, true, 0},
      {"a train closed into a ring",
       [&](std::string& b) {
         Put32(b, at(head, -8), ids.tail);
         Put32(b, at(tail, -4), ids.head);
       },
       {"its train closed on itself: uncoupled from the car ahead"}, true, 0},
      {"both cars' links gone", [&](std::string& b) {
         Put32(b, at(head, -4), 0);
         Put32(b, at(tail, -8), 0);
       }, {}, false, 0},
      {"a car's place off the rails", [&](std::string& b) { b[at(head, -40)] ^= 0x40; },
       {"its place on the rails names no rail piece of the map: it stands off the rails"}, true, 1},
      {"both cars' places off the rails",
       [&](std::string& b) {
         b[at(head, -40)] ^= 0x40;
         b[at(tail, -24)] ^= 0x40;
       },
       {"it stands off the rails", "it stands off the rails"}, true, 2},
      // The car whose data are skipped keeps a new car's: no place on the
      // rails, no links; the car behind it links to it and is linked back.
      {"data for an id no record has", [&](std::string& b) { Put32(b, size_t(head.at), 77777); },
       {"the data of sprite id 77777, which names no sprite of the map, are skipped",
        "the car ahead did not link back to it: coupled again"},
       true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = whole;
    c.damage(bytes);
    dir_.Write("mended.map", bytes);
    MAP_FILE_FAULT fault;
    ASSERT_TRUE(Check("mended.map", &fault)) << DescribeFault(fault);
    world_.Load("mended.map");
    EXPECT_EQ(SpriteCount(), sprites) << "every record is a sprite";
    const std::vector<std::string>& told = world_.GetLoadRepairs();
    EXPECT_EQ(world_.GetLoadRepairCount(), int(told.size()));
    EXPECT_EQ(told.size(), c.told.size()) << ::testing::PrintToString(told);
    for (size_t i = 0; i < c.told.size() && i < told.size(); ++i)
      EXPECT_NE(told[i].find(c.told[i]), std::string::npos) << told[i];
    // Each line names the car it mended by its type and place.
    for (const std::string& line : told)
      if (line.find("sprite id 77777") == std::string::npos) {
        EXPECT_NE(line.find(" (type " + std::to_string(kCar) + ") at "), std::string::npos) << line;
      }
    const std::vector<ENGINE*> cars = CheckedCars(world_.Index());
    ASSERT_EQ(cars.size(), 2u);
    int offRails = 0;
    for (ENGINE* car : cars) offRails += car->head.dot == nullptr;
    EXPECT_EQ(offRails, c.offRails);
    EXPECT_EQ(cars[0]->IsInTrain(cars[1]), c.coupled);
    // The map as mended saves whole: it opens again with nothing to mend.
    world_.Save("again.map");
    ASSERT_TRUE(Check("again.map", &fault)) << DescribeFault(fault);
    world_.Load("again.map");
    EXPECT_EQ(world_.GetLoadRepairCount(), 0) << ::testing::PrintToString(world_.GetLoadRepairs());
    EXPECT_EQ(SpriteCount(), sprites);
    int offAgain = 0;
    for (SPRITE* s = world_.Index().FirstSprite(); s; s = world_.Index().NextSprite())
      if (ENGINE* car = ENGINE::AsEngine(s)) offAgain += car->head.dot == nullptr;
    EXPECT_EQ(offAgain, c.offRails);
  }
}

// A rail piece deleted in the editor (kept for undo) between two branches
// that hold both its ends: the file has no piece that lays its link, so a
// car with an end on that link is saved off the rails and the map opens
// with nothing to mend. Shown again (undo), the piece lays the link once
// more and the car is saved on the rails.
TEST_F(SpriteDataCheckTest, ACarOnADeletedPieceBetweenKeptBranchesIsSavedOffTheRails) {
  // Pieces along x one size (32) apart, whose facing ends link; the fourth
  // piece's ends are also the ends of two pieces along y (the branches).
  std::vector<RAIL*> track;
  for (int i = 0; i < 8; ++i)
    track.push_back(new RAIL(world_.GetVid(kRail), VECTOR3(100.0f + 32.0f * float(i), 200.0f, 0.0f),
                             DIRECTION(256 / 36), nullptr));
  RAIL* piece = track[3];
  for (float x : {188.0f, 204.0f}) new RAIL(world_.GetVid(kRail), VECTOR3(x, 208.0f, 0.0f), DIRECTION(0), nullptr);
  RailMap.BuildGrid();
  ASSERT_EQ(piece->GetDot1()->link_count, 3);
  ASSERT_EQ(piece->GetDot2()->link_count, 3);
  // The car stands across the piece's far end: its rear end on the piece's
  // own link, its front on the next piece's.
  ENGINE* car = ENGINE::AsEngine(Make(kCar, VECTOR3(212.0f, 200.0f, 0.0f), DIRECTION(64)));
  ASSERT_NE(car, nullptr);
  R_DOT* ahead = track[4]->GetDot1();
  R_DOT* behind = track[4]->GetDot2();
  car->FreeDots();
  car->head.Set(behind, 7, behind->FindLink(ahead));
  car->tail.Set(piece->GetDot1(), 7, piece->GetDot1()->FindLink(piece->GetDot2()));
  car->TakeDots();
  ASSERT_NE(ENGINE::FarDot(car->head), nullptr);
  ASSERT_EQ(ENGINE::FarDot(car->tail), piece->GetDot2());
  world_.Save("whole.map");
  piece->Action(RAIL::ACT_HIDE, 0, 0, 0);
  world_.Save("deleted.map");
  piece->Action(RAIL::ACT_SHOW, 0, 0, 0);
  world_.Save("undone.map");
  for (const auto& [name, onRails] : {std::pair{"whole.map", true}, {"deleted.map", false}, {"undone.map", true}}) {
    SCOPED_TRACE(name);
    MAP_FILE_FAULT fault;
    EXPECT_TRUE(Check(name, &fault)) << DescribeFault(fault);
    world_.Load(name);
    EXPECT_EQ(world_.GetLoadRepairCount(), 0) << ::testing::PrintToString(world_.GetLoadRepairs());
    int cars = 0;
    for (SPRITE* s = world_.Index().FirstSprite(); s; s = world_.Index().NextSprite())
      if (ENGINE* c = ENGINE::AsEngine(s)) {
        ++cars;
        EXPECT_EQ(c->head.dot != nullptr, onRails);
        EXPECT_EQ(c->tail.dot != nullptr, onRails);
      }
    EXPECT_EQ(cars, 1);
  }
}

// A map with one train of 60,000 cars (on a short track, as a downloaded map
// may stand them) opens, and is released with its cars deleted in the editor
// (hidden, kept for undo), in time that grows with the cars whatever the
// train's length: the link check and the release each walk the train once. The bound lies far above the linear time (a few seconds under
// the sanitizers) and far below what a walk along the train per car costs.
TEST_F(SpriteDataCheckTest, AMapWithATrainOf60000CarsOpensAndIsReleasedInLinearTime) {
  constexpr int kCars = 60000;
  constexpr double kBoundSeconds = 60.0;
  world_.SetSize(VECTOR2(8192.0f, 8192.0f));
  world_.ResetIndex(VECTOR2(8192.0f, 8192.0f));
  RailMap.ResetForTests();
  for (int i = 0; i < 16; ++i)
    new RAIL(world_.GetVid(kRail), VECTOR3(100.0f + 16.0f * float(i), 200.0f, 0.0f), DIRECTION(256 / 36), nullptr);
  RailMap.BuildGrid();
  ENGINE* placed = ENGINE::AsEngine(Make(kCar, VECTOR3(200.0f, 200.0f, 0.0f), DIRECTION(64)));
  ASSERT_TRUE(placed && placed->head.dot && placed->tail.dot);
  const R_POS head = placed->head, tail = placed->tail;
  placed->Delete();
  // The cars as a load makes them, each at its own place, all on the same
  // link of the track.
  world_.SetLoading(true);
  ENGINE* previous = nullptr;
  for (int i = 0; i < kCars; ++i) {
    ENGINE* c = ENGINE::AsEngine(
        Make(kCar, VECTOR3(float(300 + (i % 240) * 32), float(300 + (i / 240) * 32), 0.0f), DIRECTION(64)));
    ASSERT_NE(c, nullptr);
    c->head = head;
    c->tail = tail;
    if (previous) {
      previous->next_engine = c;
      c->prev_engine = previous;
    }
    previous = c;
  }
  world_.SetLoading(false);
  world_.Save("long.map");
  const auto start = std::chrono::steady_clock::now();
  world_.Load("long.map");  // the map made here released, the file opened
  const double opened = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(world_.GetLoadRepairCount(), 0) << ::testing::PrintToString(world_.GetLoadRepairs());
  int cars = 0, heads = 0, onRails = 0;
  ENGINE* first = nullptr;
  for (SPRITE* s = world_.Index().FirstSprite(); s; s = world_.Index().NextSprite())
    if (ENGINE* c = ENGINE::AsEngine(s)) {
      ++cars;
      onRails += c->head.dot != nullptr;
      if (c->IsHead()) {
        ++heads;
        first = c;
      }
    }
  EXPECT_EQ(cars, kCars);
  EXPECT_EQ(onRails, kCars);
  ASSERT_EQ(heads, 1);
  EXPECT_EQ(first->CountCars(), kCars);
  // Every car deleted as the editor deletes (hidden, kept for undo), then
  // the map released with the hidden train.
  const auto hiding = std::chrono::steady_clock::now();
  for (ENGINE* c = first; c;) {
    ENGINE* next = c->GetNextEngine();
    c->Action(ENGINE::ACT_HIDE, 0, 0, 0);
    c = next;
  }
  world_.ResetIndex(VECTOR2(8192.0f, 8192.0f));
  const double released = std::chrono::duration<double>(std::chrono::steady_clock::now() - hiding).count();
  std::printf("a train of %d cars: released and opened in %.2f s, hidden and released in %.2f s\n", kCars, opened,
              released);
  EXPECT_LT(opened + released, kBoundSeconds);
}

// Damage at random, half of it inside the sprites' data (a word of an
// element overwritten with a huge, negative, small or neighbouring value,
// or bits flipped): whatever the check passes loads whole, without a report
// from the loader of any part but with a repair it tells, and leaves every
// train with a head and mirrored links.
TEST_F(SpriteDataCheckTest, EveryFileTheCheckPassesLoadsWholeWithItsSpritesData) {
  SaveRichMap("a.map");
  const std::string whole = dir_.Read("a.map");
  std::vector<Element> elements;
  {
    RESOURCE res;
    ASSERT_EQ(res.OpenRead("a.map", FourCC("MAP ")), 0);
    for (int r = res.FindFirst(FourCC("SPRD")); r == RES_FOUND; r = res.NextElement(FourCC("SPRD")))
      if (res.GetElementSize() > 4) elements.push_back(Element{res.Tell(), res.GetElementSize()});
  }
  ASSERT_GE(elements.size(), 6u);
  std::mt19937 random(20250117u);
  auto below = [&random](size_t n) { return size_t(random() % std::max<size_t>(n, 1)); };
  const int32_t words[] = {0x7FFFFFFF, -256, 1 << 30, -1, 0, 1, 4, 5};
  int passed = 0, passedWithDataDamage = 0;
  for (int round = 0; round < 600; ++round) {
    std::string bytes = whole;
    const bool inData = round % 2 == 0;
    if (inData) {
      const Element& e = elements[below(elements.size())];
      const size_t word = size_t(e.at) + 4 + 4 * below(size_t(e.size - 4) / 4);
      int32_t value = 0;
      std::memcpy(&value, bytes.data() + word, 4);
      switch (below(4)) {
        case 0: value = words[below(std::size(words))]; break;
        case 1: value ^= int32_t(1u << below(32)); break;
        case 2: value += below(2) ? 1 : -1; break;
        default: {
          // Another sprite's id, as a link or a goal would name it.
          int32_t other = 0;
          std::memcpy(&other, bytes.data() + elements[below(elements.size())].at, 4);
          value = other;
          break;
        }
      }
      Put32(bytes, word, value);
    } else {
      for (size_t n = 1 + below(4); n > 0; --n) bytes[below(bytes.size())] ^= char(1u << below(8));
    }
    dir_.Write("fuzz.map", bytes);
    MAP_FILE_FAULT fault;
    if (!Check("fuzz.map", &fault)) continue;
    ++passed;
    passedWithDataDamage += inData;
    RESOURCE res;
    ASSERT_EQ(res.OpenRead("fuzz.map", FourCC("MAP ")), 0);
    ASSERT_EQ(res.FindFirst(FourCC("SPR ")), RES_FOUND);
    const int recordBytes = res.GetElementSize();
    res.Close();
    const int reports = Reports();
    world_.Load("fuzz.map");
    SCOPED_TRACE(round);
    // The loader reports a fault only with a repair it tells.
    EXPECT_EQ(Reports() > reports, world_.GetLoadRepairCount() > 0) << LogEnd();
    EXPECT_EQ(SpriteCount(), (recordBytes - 4) / kRecordBytes);
    EXPECT_FALSE(world_.IsLoading());
    // Whatever was mended, every train has a head and mirrored links.
    CheckedCars(world_.Index());
    if (HasFailure()) break;
  }
  // Names, behave words, lines' values and the places along a link are
  // data like any other: changed, they still load.
  EXPECT_GT(passed, 100);
  EXPECT_GT(passedWithDataDamage, 50);
}

}  // namespace
}  // namespace maptest
