// The check of a map or menu-screen file before it replaces the open map:
// a whole file passes; each kind of damage (a file cut short anywhere, a
// chunk of the wrong kind, records and ids that name nothing, sizes and
// numbers the loader cannot take) is found with its chunk and byte offset;
// and, damaging a saved map at random, every file the check passes loads
// whole: all its records become sprites and the loader reports nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/resource.h"
#include "engine/map/map_check.h"
#include "engine/render/vid.h"
#include "engine/world/act.h"
#include "platform/base/paths.h"
#include "engine/world/sprite_collector.h"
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
  const int data = ElementAt("a.map", "SPRD");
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
      {"data for an id no record has", [&](std::string& b) { Put32(b, size_t(data), 77777); }, "SPRD", data,
       "sprite data names sprite id 77777"},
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
    EXPECT_EQ(reported, 0) << log_.Text().substr(log_.Text().size() > 2000 ? log_.Text().size() - 2000 : 0);
    EXPECT_EQ(SpriteCount(), (recordBytes - 4) / kRecordBytes);
    EXPECT_FALSE(world_.IsLoading());
  }
  // Flips inside the sprites' looks, their data or the grid pass: the
  // loader's side is taken.
  EXPECT_GT(passed, 50);
}

}  // namespace
}  // namespace maptest
