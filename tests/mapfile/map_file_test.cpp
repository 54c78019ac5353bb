// Map files: the round trip of a map through Save and Load, the older layouts
// read from hand-made files, the reports of broken files, the safe save, and
// the binding of script functions to callbacks and sprite-type events.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/edition.h"
#include "engine/foundation/file_utils.h"
#include "engine/foundation/resource.h"
#include "engine/map/map.h"
#include "engine/render/graph.h"
#include "engine/world/act.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "platform/gfx/gfx_backend.h"
#include "tests/mapfile/map_bytes.h"
#include "tests/mapfile/mapfile_fixture.h"

namespace maptest {
namespace {

// Common ground of the tests below: sprite types 5 and 6 exist and the index covers 4096 x 4096
// units before a test body runs. A load replaces the sprites, so pointers taken before it are
// stale and the tests find their sprites again by position.
class MapFileTest : public MapTest {
 protected:
  MapFileTest() {
    Plain(5);
    Plain(6);
    world_.ResetIndex(VECTOR2(4096.0f, 4096.0f));
  }
  // Every sprite of the index, by its position's x.
  std::map<float, SPRITE*> SpritesByX() {
    // Two sprites with the same x share one entry, so size() is a count of sprites only while each
    // stands at its own x. Looking up an absent x with [] inserts a null pointer, which is why the
    // tests check the size or the pointer before they use one.
    std::map<float, SPRITE*> out;
    for (SPRITE* s = world_.Index().FirstSprite(); s; s = world_.Index().NextSprite()) out[s->GetX()] = s;
    return out;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir_.path().c_str())) {
      // Skips ".", ".." and other dot files, but keeps a dot file with "gwsave" in its name, so
      // that a temporary a save left behind shows up in the list. The order is whatever readdir
      // gives, so callers expect a single name or just compare the count.
      while (dirent* e = readdir(d))
        if ((e->d_name[0] != '.' || std::strstr(e->d_name, "gwsave")) && std::strcmp(e->d_name, "captured.log"))
          names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }
  // Counts over the whole log so far. A test that loads several files takes the count before a
  // load and expects it to grow by one.
  int ReportCount(const std::string& part) const { return log_.Count(part); }
};

TEST_F(MapFileTest, RoundTripKeepsSpritesPlayersGroupsAndGrid) {
  VID* v = world_.GetVid(5);
  SPRITE* a = Make(v, VECTOR3(100.5f, 200.25f, 3.0f), DIRECTION(37));
  a->SetSide(2);
  a->SetGamma(GAMMA(-20, 30, 0));
  a->SetScale(VECTOR3(2.0f, 1.0f, 0.5f));
  a->SetName("Ada");
  a->SetBehave(0x21);
  a->PushAct(0, ACT_PAUSE, 250, 0, 0);
  a->PushAct(1, ACT_ATTACK, 0, 0, 0);
  SPRITE* b = Make(world_.GetVid(6), VECTOR3(300.0f, 50.0f, 0.0f), DIRECTION(200));
  SPRITE* c = Make(v, VECTOR3(700.0f, 900.0f, 12.0f));
  world_.GetPlayer(0)->SetUnit(a);
  world_.GetPlayer(5)->SetUnit(c);
  GROUP& head = world_.GetGroups();
  GROUP::Create(&head, c);                      // C
  GROUP* gb = GROUP::Create(&head, b);          // B
  gb->AddSprite(c);
  GROUP::Create(&head, a);                      // A: the ring is A, B, C
  world_.RaiseGridZ0(VECTOR3(64.0f, 64.0f, 25.0f));
  // Taken as text now, because the load below replaces the sprite; its stack can then still be
  // compared with that of the loaded one.
  const STRING stack0 = a->StackToText(0);
  world_.Save("a.map");
  ASSERT_TRUE(dir_.Exists("a.map"));
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.map"}));  // no temporary left

  world_.Load("a.map");
  auto sprites = SpritesByX();
  // Three, not six: the load took the old sprites away before it made those of the file.
  ASSERT_EQ(sprites.size(), 3u);
  SPRITE* a2 = sprites[100.5f];
  ASSERT_NE(a2, nullptr);
  EXPECT_EQ(a2->GetCoor(), VECTOR3(100.5f, 200.25f, 3.0f));
  EXPECT_EQ(a2->GetDirection().GetValue(), 37);
  EXPECT_EQ(a2->GetSide(), 2);
  EXPECT_EQ(a2->GetExGamma(), GAMMA(-20, 30, 0));
  EXPECT_EQ(a2->GetScale(), VECTOR3(2.0f, 1.0f, 0.5f));
  EXPECT_EQ(a2->GetName(), STRING("Ada"));
  EXPECT_EQ(a2->GetBehave(), 0x21);
  EXPECT_EQ(a2->StackToText(0), stack0);
  EXPECT_EQ(a2->GetStack(1).Count(), 1);
  EXPECT_EQ(sprites[300.0f]->GetVid()->Number, 6);
  EXPECT_EQ(sprites[300.0f]->GetDirection().GetValue(), 200);
  EXPECT_EQ(sprites[300.0f]->GetScale(), VECTOR3(1.0f, 1.0f, 1.0f));
  EXPECT_EQ(world_.GetPlayer(0)->GetUnit(), a2);
  EXPECT_EQ(world_.GetPlayer(5)->GetUnit(), sprites[700.0f]);
  // The sides that were given no unit must stay without one; sides 0 and 5 are checked above.
  for (int side : {1, 2, 3, 4, 6, 7}) EXPECT_EQ(world_.GetPlayer(side)->GetUnit(), nullptr) << side;
  // The ring comes back reversed: C, B, A.
  std::vector<std::vector<float>> ring;
  // Members are collected by x, since ids and pointers are new after a load. The order of the
  // groups turns round but the order inside a group does not: B was made of b and then c, and
  // still reads 300, 700.
  for (GROUP* g = head.First(); g; g = head.Next(g)) {
    ring.emplace_back();
    for (int i = 0; i < g->Count(); ++i) ring.back().push_back((*g)[i]->GetX());
  }
  EXPECT_EQ(ring, (std::vector<std::vector<float>>{{700.0f}, {300.0f, 700.0f}, {100.5f}}));
  EXPECT_EQ(world_.GetHeightGrid().GetGridZ(VECTOR2(64.0f, 64.0f)), 25.0f);
  // The stored clock is not the game clock: every load starts at 10.
  EXPECT_EQ(GameClock, 10);
  EXPECT_EQ(PreviousGameClock, 1);
  EXPECT_EQ(world_.GetMapFileName(), STRING("a.map"));
  EXPECT_EQ(world_.GetSpriteIdTable().Count(), 0);
  EXPECT_FALSE(world_.IsLoading());

  // Saved again, the file is the same but for the stored clock and the ids.
  world_.Save("b.map");
  world_.Load("b.map");
  EXPECT_EQ(SpritesByX().size(), 3u);
  // The second file was written with the ids of the reloaded sprites. That player 0 finds its unit
  // again shows that the ids in the player data and in the sprite records of one save belong
  // together.
  EXPECT_EQ(world_.GetPlayer(0)->GetUnit(), SpritesByX()[100.5f]);
}

TEST_F(MapFileTest, AllZeroGridWritesNoGridChunkAndLoadsFromTheTop) {
  Make(world_.GetVid(5), VECTOR3(10.0f, 10.0f, 0.0f));
  world_.Save("flat.map");
  RESOURCE res;
  ASSERT_EQ(res.OpenRead("flat.map", FourCC("MAP ")), 0);
  EXPECT_NE(res.FindFirst(FourCC("GRID")), RES_FOUND);
  for (const char* tag : {"GRPH", "HEAD", "SPR ", "SPRD", "PLAY", "GROU"})
    EXPECT_EQ(res.FindFirst(FourCC(tag)), RES_FOUND) << tag;
  res.Close();
  world_.Load("flat.map");
  EXPECT_EQ(SpritesByX().size(), 1u);
  // A missing GRID chunk is a normal state and is not reported, unlike the chunks that
  // MissingChunksEndTheLoadWithTheirTag leaves out.
  EXPECT_EQ(ReportCount("Section can't found"), 0);
}

// One sprite of type 5 at (10, 20, 30), direction 64, side 3, in the record
// of each version; size 4096 x 2048 and a stored clock of 77777.
TEST_F(MapFileTest, OlderVersionsLoadAsTheirLayoutSays) {
  struct Case {
    int version;
    VECTOR3 scale;
  };
  // The builder gets a scale of 2 and a gamma of (0, 40, 0) in each turn, but the loaded sprite
  // has them just from version 16 on. Versions 16 and 15 stand on the two sides of that step;
  // below it the sprite keeps scale 1 and a default gamma.
  for (const Case& c : {Case{19, VECTOR3(2.0f, 2.0f, 2.0f)}, Case{16, VECTOR3(2.0f, 2.0f, 2.0f)},
                        Case{15, VECTOR3(1.0f, 1.0f, 1.0f)}, Case{9, VECTOR3(1.0f, 1.0f, 1.0f)}}) {
    MapBytes m(c.version);
    m.Head(4096, 2048, 16, 32, 77777);
    m.Sprite(1234, 5, VECTOR3(10.0f, 20.0f, 30.0f), 64, 3, GAMMA(0, 40, 0), VECTOR3(2.0f, 2.0f, 2.0f));
    m.Sprite(1235, 99, VECTOR3(50.0f, 20.0f, 30.0f), 0, 0, GAMMA(), VECTOR3(1.0f, 1.0f, 1.0f));  // no such type
    m.EndSprites();
    m.Write("old.map");
    // The log grows through the four turns, so the one report for type 99 is measured against the
    // count before this load.
    const int unknown = ReportCount("can't load sprite, this vid not exist");
    world_.Load("old.map");
    EXPECT_EQ(ReportCount("can't load sprite, this vid not exist"), unknown + 1) << c.version;
    // The size comes from the file's header and replaces the 4096 x 4096 set by the fixture.
    EXPECT_EQ(world_.GetSize(), VECTOR2(4096.0f, 2048.0f)) << c.version;
    EXPECT_EQ(GameClock, 10) << c.version;
    auto sprites = SpritesByX();
    ASSERT_EQ(sprites.size(), 1u) << c.version;
    SPRITE* s = sprites.begin()->second;
    EXPECT_EQ(s->GetCoor(), VECTOR3(10.0f, 20.0f, 30.0f)) << c.version;
    EXPECT_EQ(s->GetDirection().GetValue(), 64) << c.version;
    EXPECT_EQ(s->GetSide(), 3) << c.version;
    EXPECT_EQ(s->GetScale(), c.scale) << c.version;
    EXPECT_EQ(s->GetExGamma(), c.version >= 16 ? GAMMA(0, 40, 0) : GAMMA()) << c.version;
  }
}

TEST_F(MapFileTest, OldestLayoutKeepsItsClockAndReadsShortRecords) {
  OldestMapBytes m;
  m.Head(1024, 768, 8, 16, 5000, 5);
  // The values after the id and the type are x, y, z and direction, so this sprite is expected at
  // (10, 20, 3) facing 192.
  m.Sprite(77, 5, 10, 20, 3, 192);
  m.Sprite(78, 98, 40, 40, 0, 0);  // no such type
  m.End();
  m.Write("oldest.map");
  world_.Load("oldest.map");
  EXPECT_EQ(world_.GetSize(), VECTOR2(1024.0f, 768.0f));
  // This layout is the exception to the rule that a load starts the clock at 10: the 5000 of its
  // header becomes the game clock.
  EXPECT_EQ(GameClock, 5000);
  auto sprites = SpritesByX();
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(sprites.begin()->second->GetCoor(), VECTOR3(10.0f, 20.0f, 3.0f));
  EXPECT_EQ(sprites.begin()->second->GetDirection().GetValue(), 192);
  EXPECT_TRUE(log_.Contains("sprite, this vid not exist"));
  EXPECT_EQ(ReportCount("Section can't found"), 0);
}

TEST_F(MapFileTest, MissingChunksEndTheLoadWithTheirTag) {
  const char* const tags[] = {"SPR ", "SPRD", "PLAY", "GROU"};
  for (const char* missing : tags) {
    MapBytes m(19);
    m.skip = FourCC(missing);
    m.Head(2048, 2048, 0, 0, 1);
    m.Sprite(5, 5, VECTOR3(10.0f, 10.0f, 0.0f), 0, 0, GAMMA(), VECTOR3(1.0f, 1.0f, 1.0f));
    m.EndSprites();
    m.Write("cut.map");
    world_.Load("cut.map");
    EXPECT_TRUE(log_.Contains(std::string("Section can't found (") + missing + ")")) << missing;
    // Ending early must still clear the loading state, or the world would go on as if the load
    // were running.
    EXPECT_FALSE(world_.IsLoading()) << missing;
    // What was read before the gap stays.
    EXPECT_EQ(SpritesByX().size(), std::strcmp(missing, "SPR ") == 0 ? 0u : 1u) << missing;
  }
}

TEST_F(MapFileTest, RecordsCutShortEndAtTheirElement) {
  MapBytes m(19);
  m.Head(2048, 2048, 0, 0, 1);
  m.Sprite(7, 5, VECTOR3(10.0f, 10.0f, 0.0f), 0, 0, GAMMA(), VECTOR3(1.0f, 1.0f, 1.0f));  // no end mark
  // A behave word takes four bytes and three are here. If the reader filled the missing byte with
  // zero, the sprite would get 0x42, which the check below rules out.
  m.SpriteData(7, {0x42, 0, 0});  // a behave word cut short
  m.Write("cut.map");
  world_.Load("cut.map");
  // The bytes of the following chunks are not taken for records.
  auto sprites = SpritesByX();
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_TRUE(log_.Contains("sprite record cut short"));
  EXPECT_NE(sprites.begin()->second->GetBehave(), 0x42);
  EXPECT_TRUE(log_.Contains("sprite data ends before its behave word"));
  // Both short elements end the reading of that element alone. The chunks after them are still
  // found, so no missing section is reported.
  EXPECT_EQ(ReportCount("Section can't found"), 0);
}

TEST_F(MapFileTest, FilesThatAreNoMapLeaveTheRunningMapLoaded) {
  Make(world_.GetVid(5), VECTOR3(10.0f, 10.0f, 0.0f));
  world_.Save("good.map");
  world_.Load("good.map");
  ASSERT_EQ(SpritesByX().size(), 1u);
  gwtest::MessageBoxRecorder boxes;
  MapBytes headless(19);
  headless.skip = FourCC("HEAD");
  headless.Write("headless.map");
  RESOURCE other;
  // A well-formed resource file whose outer tag is not "MAP ": being readable as a resource does
  // not make it a map.
  ASSERT_EQ(other.Create("objects.res", FourCC("DATA")), 0);
  other.Close();
  dir_.Write("text.map", "not a map at all");
  // A size that would make a grid and an index of any size.
  MapBytes huge(19);
  // 1 << 20 is 1048576 units. With cells of 8 units that makes 131072 columns by 8 rows, over a
  // million grid cells from a header of a few bytes.
  huge.Head(1 << 20, 64, 0, 0, 1);
  huge.EndSprites();
  huge.Write("huge.map");
  MapBytes none(19);
  none.Head(0, 64, 0, 0, 1);
  none.EndSprites();
  none.Write("none.map");
  // Each of these must be refused before the running map is released, so after every turn the one
  // sprite and the name good.map are still there. This covers a file that cannot be opened, wrong
  // contents, a missing header and bad sizes.
  for (const char* name : {"missing.map", "text.map", "objects.res", "headless.map", "huge.map", "none.map"}) {
    world_.Load(name);
    EXPECT_EQ(SpritesByX().size(), 1u) << name;
    EXPECT_EQ(world_.GetMapFileName(), STRING("good.map")) << name;
    EXPECT_FALSE(world_.IsLoading()) << name;
  }
  EXPECT_TRUE(log_.Contains("!!!ERROR!!!LOAD: Invalid map file text.map"));
  // One message box for each of the six names.
  EXPECT_EQ(boxes.boxes().size(), 6u);
  EXPECT_TRUE(log_.Contains("Section can't found (HEAD)"));
  EXPECT_TRUE(log_.Contains("Invalid map size"));
  world_.Load("");  // nothing
  EXPECT_EQ(SpritesByX().size(), 1u);
}

TEST_F(MapFileTest, GridOfTheWrongSizeIsRefusedAndTheLoadGoesOn) {
  MapBytes m(19);
  m.Head(64, 64, 0, 0, 1);
  // Ten cells of two bytes are 20 bytes where 128 are needed. The check at (4, 4) expects 0 and
  // not 7, so the values that are present must not be used for part of the grid either.
  m.Grid(std::vector<int16_t>(10, 7));  // 64 x 64 units are 8 x 8 cells: 128 bytes
  m.Sprite(5, 5, VECTOR3(10.0f, 10.0f, 0.0f), 0, 0, GAMMA(), VECTOR3(1.0f, 1.0f, 1.0f));
  m.EndSprites();
  m.Write("grid.map");
  world_.Load("grid.map");
  EXPECT_TRUE(log_.Contains("Invalid grid")) << log_.Text();
  EXPECT_EQ(world_.GetHeightGrid().GetGridZ(VECTOR2(4.0f, 4.0f)), 0.0f);
  EXPECT_EQ(SpritesByX().size(), 1u);
  // A grid of the right size is taken.
  MapBytes right(19);
  right.Head(64, 64, 0, 0, 1);
  std::vector<int16_t> cells(64, 0);
  // Cells lie row by row, 8 to a row, so column 1 of row 1 is index 1 * 8 + 1 = 9. The point (12,
  // 12) read below falls into that cell, as 12 / 8 is 1 in both directions.
  cells[9] = 40;  // column 1, row 1
  right.Grid(cells);
  right.EndSprites();
  right.Write("grid.map");
  world_.Load("grid.map");
  EXPECT_EQ(world_.GetHeightGrid().GetGridZ(VECTOR2(12.0f, 12.0f)), 40.0f);
  EXPECT_TRUE(log_.Contains("Load GridZ from map"));
}

TEST_F(MapFileTest, SpriteDataOfUnknownIdsIsSkippedWhole) {
  MapBytes m(19);
  m.Head(2048, 2048, 0, 0, 1);
  m.Sprite(41, 5, VECTOR3(10.0f, 10.0f, 0.0f), 0, 0, GAMMA(), VECTOR3(1.0f, 1.0f, 1.0f));
  m.EndSprites();
  // An element of an unknown id holding what would break a reader, then the
  // real sprite's behave word, no stacks, no integers and the name "Bo".
  m.SpriteData(999, {0xFF, 0xFF, 0xFF, 0x7F, 9, 9, 9});
  // The first four bytes are the behave word 0x55, the next eight zero bytes stand for the empty
  // stacks and the empty integer list, and the name follows with its closing zero. Finding 0x55
  // shows that the reader went over the whole element before this one.
  m.SpriteData(41, {0x55, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'B', 'o', 0});
  m.Write("data.map");
  world_.Load("data.map");
  auto sprites = SpritesByX();
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(sprites.begin()->second->GetBehave(), 0x55);
  EXPECT_EQ(sprites.begin()->second->GetName(), STRING("Bo"));
}

TEST_F(MapFileTest, SaveOverTheCurrentFileKeepsItsStoredTypes) {
  Make(world_.GetVid(5), VECTOR3(10.0f, 10.0f, 0.0f));
  world_.Save("plain.map");
  // A map whose file carries a weapon and a sprite type in front.
  {
    RESOURCE source;
    ASSERT_EQ(source.OpenRead("plain.map", FourCC("MAP ")), 0);
    RESOURCE out;
    ASSERT_EQ(out.Create("stored.map", FourCC("MAP ")), 0);
    // Neither chunk holds a real weapon or type; the save has to carry the bytes over without
    // understanding them. The two patterns differ, so bytes that were shifted, cut or swapped
    // between the chunks would not compare equal.
    std::vector<uint8_t> weapon(640), type(100);
    for (size_t i = 0; i < weapon.size(); ++i) weapon[i] = uint8_t(i * 7);
    for (size_t i = 0; i < type.size(); ++i) type[i] = uint8_t(200 - i);
    ASSERT_EQ(out.BeginElement(FourCC("WEAP")), 0);
    out.Write(weapon.data(), int(weapon.size()));
    out.EndElement();
    ASSERT_EQ(out.BeginElement(FourCC("OBJ ")), 0);
    out.Write(type.data(), int(type.size()));
    out.EndElement();
    for (const char* tag : {"GRPH", "HEAD", "SPR ", "SPRD", "PLAY", "GROU"})
      ASSERT_EQ(out.CopyChunks(source, FourCC(tag)), 0) << tag;
    ASSERT_EQ(out.Close(), 0);
  }
  world_.Load("stored.map");
  ASSERT_EQ(SpritesByX().size(), 1u);
  VID* stored = world_.AddVid(40);
  stored->SetStoredInMap();
  // Returns an empty vector when the file or the chunk is not found. Two empty results would
  // compare equal, so the size of the weapon chunk is asserted before the comparison with the
  // saved file.
  auto chunk = [](const char* file, const char* tag) {
    RESOURCE r;
    std::vector<uint8_t> bytes;
    if (r.OpenRead(file, FourCC("MAP ")) != 0 || r.FindFirst(FourCC(tag)) != RES_FOUND) return bytes;
    bytes.resize(size_t(r.GetElementSize()));
    r.Read(bytes.data(), int(bytes.size()));
    return bytes;
  };
  // Read before the save, because the save replaces the very file these bytes come from.
  const auto weapon = chunk("stored.map", "WEAP");
  const auto type = chunk("stored.map", "OBJ ");
  ASSERT_EQ(weapon.size(), 640u);
  world_.Save("./STORED.map");  // the same file under another spelling
  EXPECT_EQ(chunk("stored.map", "WEAP"), weapon);
  EXPECT_EQ(chunk("stored.map", "OBJ "), type);
  // Two names also show that the upper-case spelling made no third file next to stored.map.
  EXPECT_EQ(Files().size(), 2u);  // plain.map and stored.map, no temporary
  EXPECT_FALSE(dir_.Exists("tmp_del!.map"));
  // And the map itself is still whole.
  world_.Load("stored.map");
  EXPECT_EQ(SpritesByX().size(), 1u);
}

TEST_F(MapFileTest, FailedSaveReportsAndLeavesTheOldFileAsItWas) {
  // At 48 bytes a record, 400 sprites take 19200 bytes, well past the limit of 4096 set below, so
  // the second save is bound to hit it.
  for (int i = 0; i < 400; ++i) Make(world_.GetVid(5), VECTOR3(float(i), 10.0f, 0.0f));
  world_.Save("keep.map");
  const std::string before = dir_.Read("keep.map");
  ASSERT_GT(before.size(), 4096u);
  // Makes the map differ from the file, so a save that went through would change the bytes
  // compared below.
  Make(world_.GetVid(6), VECTOR3(3000.0f, 10.0f, 0.0f));
  gwtest::MessageBoxRecorder boxes;
  {
    // A full disk: no file may grow past 4 KB while the save runs.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the write fails
    // with an error instead, which is the case the save has to handle.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Just the soft limit is lowered. A process without special rights may raise it again up to
    // the hard limit, but could not raise a lowered hard limit.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    world_.Save("keep.map");
    // Put back before any check runs, as the limit holds for every file the process writes, and a
    // failing check could otherwise leave it in force for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
  }
  EXPECT_EQ(dir_.Read("keep.map"), before);
  EXPECT_EQ(boxes.boxes().size(), 1u);
  EXPECT_TRUE(log_.Contains("Can't save map file keep.map"));
  EXPECT_EQ(Files().size(), 1u);  // no temporary left
  // A folder that may not be written: a file system mounted read-only
  // refuses even the superuser; a folder without write rights refuses the
  // rest.
  world_.Save("/proc/gw-map-test.map");
  EXPECT_TRUE(log_.Contains("Can't open file /proc/gw-map-test.map"));
  // The superuser may write whatever the mode bits say, so this part would prove nothing when run
  // as root.
  if (geteuid() != 0) {
    ASSERT_EQ(mkdir("locked", 0755), 0);
    world_.Save("locked/keep.map");
    // Without write permission on the folder no entry can be created, renamed or removed in it.
    // The first save above had to come before this, so that there is an old file to keep.
    ASSERT_EQ(chmod("locked", 0555), 0);
    const std::string locked = dir_.Read("locked/keep.map");
    world_.Save("locked/keep.map");
    chmod("locked", 0755);
    EXPECT_EQ(dir_.Read("locked/keep.map"), locked);
    EXPECT_TRUE(log_.Contains("Can't open file locked/keep.map"));
  }
}

// ---- Binding the map script's functions ----

class BindingTest : public MapFileTest {
 protected:
  // Saves an empty map with a script beside it and loads it.
  void LoadWithScript(const std::string& source) {
    // The script has the map's base name with the ending .lgc and must be in place before the
    // load, which reads it and binds its functions.
    world_.Save("s.map");
    dir_.Write("s.lgc", source);
    world_.Load("s.map");
  }
  int Entry(const char* name) { return world_.GetScript().FindName(name); }
};

TEST_F(BindingTest, EventNamesBindToTheirSlotsWithTheRightParameters) {
  LoadWithScript(
      "main() { }\n"
      "TrainSplit(int a) { }\n"
      "F0005_DAMAGE(int a, int b, int c) { }\n"
      "F5_DAMAGE(int a, int b, int c) { }\n"
      "F0005_14(int a, int b) { }\n"
      "F0005_DETECT(int a) { }\n"
      "F0005_3(int a, int b) { }\n"
      "F0006_DESTROY(int a) { }\n"
      "F0006_COLLISION2(int a, int b) { }\n"
      "F0006_7(int a, int b) { }\n"
      "F0009_DAMAGE(int a, int b, int c) { }\n"
      "F0005X(int a) { }\n"
      "F0005_FOO(int a) { }\n"
      "F0005_25(int a) { }\n");
  struct Case {
    int vid, slot;
    const char* function;  // null: nothing bound
  };
  // A name is F, the type number in four digits, an underscore, and an event word or an animation
  // number: F0005_14 lands in the slot ANI_BIRTH of type 5. F0005_3 is refused for its parameters,
  // so slot 3 stays at -1, and type 5 has no collision function because the script names one for
  // type 6 alone.
  const Case cases[] = {
      {5, SCRIPT_DAMAGE, "F0005_DAMAGE"}, {5, ANI_BIRTH, "F0005_14"},      {5, SCRIPT_DETECT, "F0005_DETECT"},
      {5, 3, nullptr},                    {6, SCRIPT_DESTROY, "F0006_DESTROY"}, {6, SCRIPT_COLLISION, "F0006_COLLISION2"},
      {6, ANI_HIT, "F0006_7"},            {5, SCRIPT_COLLISION, nullptr},
  };
  for (const Case& c : cases) {
    const int want = c.function ? Entry(c.function) : -1;
    if (c.function) {
      ASSERT_GE(want, 0) << c.function;
    }
    EXPECT_EQ(world_.GetVid(c.vid)->ScriptFunction[c.slot], want) << c.vid << " " << c.slot;
  }
  EXPECT_EQ(MapEventFunctions[0], Entry("main"));
  EXPECT_EQ(MapEventFunctions[5], Entry("TrainSplit"));
  // An unbound entry does not hold one common value: entry 0 falls back to kNoMapEvent, as checked
  // after the release below, and entry 1 to kNoMapEvent + 1.
  EXPECT_EQ(MapEventFunctions[1], kNoMapEvent + 1);
  EXPECT_TRUE(log_.Contains("Invalid no parameters in functions 'F0005_3'"));
  EXPECT_TRUE(log_.Contains("Invalid n_vid in functions 'F0009_DAMAGE'"));
  EXPECT_TRUE(log_.Contains("Missing '_' and n_animation in event function"));
  EXPECT_TRUE(log_.Contains("Missing n_animation in event function"));
  EXPECT_TRUE(log_.Contains("Invalid n_animation in functions 'F0005_25'"));
  // With one digit in place of four, F5_DAMAGE is an ordinary function: it is not reported, and it
  // does not displace F0005_DAMAGE although it comes later in the script.
  EXPECT_FALSE(log_.Contains("F5_DAMAGE"));
  // The release forgets the bindings.
  world_.DeleteAll();
  EXPECT_EQ(world_.GetVid(5)->ScriptFunction[SCRIPT_DAMAGE], -1);
  EXPECT_EQ(MapEventFunctions[0], kNoMapEvent);
}

TEST_F(BindingTest, LaterEditionWritesVersion20AndLoadsNoScript) {
  SetEdition(Edition::Later);
  LoadWithScript("main() { }\nF0005_DAMAGE(int a, int b, int c) { }\n");
  // The edition is global. It goes back before the first check, so an assertion that ends the test
  // early cannot leave the later edition set for other tests.
  SetEdition(Edition::First);
  EXPECT_EQ(world_.GetScript().NameCount(), 0);
  EXPECT_EQ(MapEventFunctions[0], kNoMapEvent);
  EXPECT_EQ(world_.GetVid(5)->ScriptFunction[SCRIPT_DAMAGE], -1);
  EXPECT_TRUE(log_.Contains("Memory: vertex buffers"));
  RESOURCE res;
  ASSERT_EQ(res.OpenRead("s.map", FourCC("MAP ")), 0);
  ASSERT_EQ(res.FindFirst(FourCC("HEAD")), RES_FOUND);
  float f[4];
  uint32_t clock = 0;
  int32_t version = 0;
  // Four floats and the clock stand before the version in the header, so they are read just to
  // reach it.
  for (float& v : f) ASSERT_TRUE(res.ReadFloat(v));
  ASSERT_TRUE(res.ReadUInt32(clock) && res.ReadInt32(version));
  EXPECT_EQ(version, 20);
}

TEST_F(BindingTest, BirthEventsRunForFlaggedSpritesOutsideTheEditor) {
  VID* born = world_.AddVid(12, [](VID& v) { v.Flags |= optActive; });
  for (bool editor : {false, true}) {
    world_.ResetIndex(VECTOR2(4096.0f, 4096.0f));
    SPRITE* s = Make(born, VECTOR3(40.0f, 40.0f, 0.0f));
    Make(world_.GetVid(5), VECTOR3(80.0f, 40.0f, 0.0f));
    (void)s;
    world_.editor = editor;
    // Clears the calls of the turn before, so what is counted below comes from this load alone.
    world_.scriptCalls.clear();
    LoadWithScript("F0012_14(int a) { }\n");
    const int fn = Entry("F0012_14");
    ASSERT_GE(fn, 0);
    if (editor) {
      EXPECT_TRUE(world_.scriptCalls.empty());
    } else {
      // One call for two sprites: the script has no birth function for type 5.
      ASSERT_EQ(world_.scriptCalls.size(), 1u);
      EXPECT_EQ(world_.scriptCalls[0].function, fn);
      // The call carries the id of the sprite made by the load, not that of s, so it is looked up
      // to check that it names a living sprite of the right type.
      SPRITE* reborn = SpriteFromId(world_.scriptCalls[0].sprite);
      ASSERT_NE(reborn, nullptr);
      EXPECT_EQ(reborn->GetVid(), born);
      EXPECT_EQ(world_.scriptCalls[0].a, 0);
    }
  }
}

TEST_F(BindingTest, LoadingScreenNeeds31BuiltTerrainSpritesAndTheDipRunning) {
  // Static, because the hook below is a lambda that captures nothing and could not reach a local
  // variable.
  static std::vector<int> progress;
  LoadProgressFunction oldHook = LoadProgressHook;
  LoadProgressHook = [](int v) { progress.push_back(v); };
  gwtest::ManualClock clock;
  struct Case {
    int terrain;
    bool dip;
    bool shown;
  };
  VID* terrain = world_.AddVid(30, [](VID& v) { v.SpriteClass = B_BUILDED_TERRAIN; });
  // A renderer without a device keeps the screen effects' times.
  plat::gfx::UseBackend(plat::gfx::Backend::Offscreen);
  GRAPH_PARAMS params;
  GRAPH graph(params);
  GlobalGraph = &graph;
  // The first case meets both conditions; each of the others breaks one, with 30 sprites being one
  // too few.
  for (const Case& c : {Case{31, true, true}, Case{30, true, false}, Case{31, false, false}}) {
    // Empties the index of the sprites the last turn loaded. Without it the second turn would hold
    // 31 + 30 terrain sprites and miss the limit it is meant to test.
    world_.ResetIndex(VECTOR2(4096.0f, 4096.0f));
    for (int i = 0; i < c.terrain; ++i) Make(terrain, VECTOR3(float(20 * i), 30.0f, 0.0f));
    world_.Save("t.map");
    progress.clear();
    // Neither outcome leaves this text: a shown screen sets "LOADING..." and a hidden one clears
    // it, so an untouched text fails in both branches.
    LoadingText = "old";
    graph.SetEffect(GRAPH::EFF_DIP, 0, 0, c.dip ? 1000 : 0);
    // Moves time on by 50 after the effect is set: a dip of 1000 is still running when the load
    // starts, one of 0 is not.
    Tick(50);
    world_.Load("t.map");
    if (c.shown) {
      EXPECT_EQ(LoadingText, STRING("LOADING..."));
      ASSERT_GE(progress.size(), 3u);
      EXPECT_EQ(progress.front(), 10);
      EXPECT_NE(std::find(progress.begin(), progress.end(), 9), progress.end());
    } else {
      EXPECT_TRUE(LoadingText.IsEmpty()) << c.terrain << c.dip;
      // A load without the screen may still report progress; what must not appear is the value 10
      // that opens a shown one.
      EXPECT_EQ(std::count(progress.begin(), progress.end(), 10), 0);
    }
  }
  // The graph is a local object, so the global pointer must be cleared before the test returns and
  // the graph is destroyed.
  GlobalGraph = nullptr;
  LoadProgressHook = oldHook;
}

}  // namespace
}  // namespace maptest
