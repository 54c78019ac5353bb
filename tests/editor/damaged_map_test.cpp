// Thirty damaged copies of the demo map opened in the editor through File,
// Open, as a designer opens them: cut short at many places, bits flipped in
// counts, huge counts, in the header, the records and the sprites' own data
// (action stacks, stack counts, integer lists, train cars' links and places
// on the rails, a region's fog). Each is refused with a box that names the
// file and leaves the open map with its history as it was, or loads whole:
// no part of the load reports a fault and every record became a sprite; or,
// where the load mends what it reads (a train car's links and place), opens
// with every sprite and one box that tells what was mended.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "editor/map_edit.h"
#include "engine/foundation/element_stream.h"
#include "engine/foundation/resource.h"
#include "engine/map/sprite_record.h"
#include "engine/units/region.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "platform/win/headless/headless.h"
#include "platform/win/menu.h"
#include "platform/win/window.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/map_layout.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
namespace hl = plat::headless;

constexpr uint32_t kSpr = FourCC("SPR ");
constexpr uint32_t kSprd = FourCC("SPRD");

class DamagedMapTest : public DemoEditorTest {
 protected:
  void SetUp() override {
    DemoEditorTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_STREQ(Edit().GetFileName().c_str(), "maps\\demo.map");
  }

  void Open(const std::string& name) {
    hl::ReplyFileDialog(name);
    plat::SendMessage(Edit().GetWindow(), WM_COMMAND, MAKEWPARAM(WORD(CMD_OPEN), 0), 0);
  }
  // The sprites a save would write: those of the index not linked to
  // another.
  int SavedSprites() {
    int n = 0;
    if (!GlobalSpriteCollector) return 0;
    for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite())
      if (!s->IsLinked()) ++n;
    return n;
  }
  // Every report of a fault in the logs so far.
  int Reports() {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir_.path() + "/logs")) {
      const std::string text = dir_.Read("logs/" + entry.path().filename().string());
      for (size_t at = text.find("!!!ERROR"); at != std::string::npos; at = text.find("!!!ERROR", at + 1)) ++n;
    }
    return n;
  }
  int ClassOf(int32_t type) { return Edit().GetVid(type)->SpriteClass; }
};

TEST_F(DamagedMapTest, EveryDamagedCopyIsRefusedWithABoxOrLoadsWhole) {
  const std::string whole = dir_.Read("maps/demo.map");
  const std::string script = dir_.Read("maps/demo.lgc");
  const Layout l = ReadLayout("maps\\demo.map");
  ASSERT_GT(l.recordCount, 30);
  const int64_t records = l.chunk.at(kSpr), data = l.chunk.at(kSprd);
  const int64_t head = l.chunk.at(FourCC("HEAD")), groups = l.chunk.at(FourCC("GROU"));
  const int64_t players = l.chunk.at(FourCC("PLAY"));
  // The sprites the damage aims at: a train car with a car behind it, a
  // walker with lines in its first stack, the region, the depot.
  int32_t car = 0, nextCar = 0, walker = 0, region = 0, depot = 0;
  for (int32_t id : l.ids) {
    const int type = l.typeOf.at(id);
    const Layout::Element& e = l.data.at(id);
    const int cls = ClassOf(type);
    if (cls == B_ENGINE && !car && Get32(whole, size_t(e.at + e.size - 4)) != 0) {
      car = id;
      nextCar = Get32(whole, size_t(e.at + e.size - 4));
    }
    if (cls == B_UNIT && !walker && e.size > 16 && Get32(whole, size_t(e.at + 8)) == 4 &&
        Get32(whole, size_t(e.at + 12)) > 0)
      walker = id;
    if (cls == B_REGION) region = id;
    if (cls == B_DEPO) depot = id;
  }
  ASSERT_TRUE(car && nextCar && walker && region && depot) << car << " " << walker << " " << region << " " << depot;
  const Layout::Element carData = l.data.at(car), walkerData = l.data.at(walker);
  const Layout::Element regionData = l.data.at(region), depotData = l.data.at(depot);
  const Layout::Element nextData = l.data.at(nextCar);
  const size_t size = whole.size();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  int32_t nanBits = 0;
  std::memcpy(&nanBits, &nan, 4);

  // Refused: the copy must be refused. Either: refused or loaded whole.
  // Mended: the copy opens, and one box tells what its load mended.
  enum Expect { Refused, Either, Mended };
  struct Case {
    const char* what;
    Expect expect;
    std::function<void(std::string&)> damage;
    // Of damage inside a sprite's data: the sprite the box must name.
    int32_t sprite = 0;
  } cases[] = {
      // Cut short.
      {"cut inside the file's head", Refused, [&](std::string& b) { b.resize(10); }},
      {"cut after the file's head", Refused, [&](std::string& b) { b.resize(12); }},
      {"cut inside the header", Refused, [&](std::string& b) { b.resize(size_t(head) + 6); }},
      {"cut inside the records", Refused, [&](std::string& b) { b.resize(size_t(records) + 100); }},
      {"cut at the end of the records", Refused, [&](std::string& b) { b.resize(size_t(data) - 12); }},
      {"cut inside the sprites' data", Refused, [&](std::string& b) { b.resize(size_t(data) + (size_t(players) - size_t(data)) / 2); }},
      {"cut before the groups", Refused, [&](std::string& b) { b.resize(size_t(groups) - 4); }},
      {"one byte short", Refused, [&](std::string& b) { b.resize(size - 1); }},
      // The header.
      {"a map side of 2^30 units", Refused, [&](std::string& b) { Put32(b, size_t(head), 0x4E800000); }},
      {"the view's origin no number", Refused, [&](std::string& b) { Put32(b, size_t(head) + 8, nanBits); }},
      {"the header's chunk past the file", Refused,
       [&](std::string& b) { Put32(b, size_t(l.chunkHead.at(FourCC("HEAD"))) + 4, 1 << 30); }},
      {"the records' element size past its chunk", Refused, [&](std::string& b) { Put32(b, size_t(records) - 4, 1 << 28); }},
      // The records.
      {"a record's type not loaded", Refused,
       [&](std::string& b) { Put32(b, size_t(l.recordAt.at(walker)) + 4, 4001); }},
      {"a record of id 0", Refused, [&](std::string& b) { Put32(b, size_t(l.recordAt.at(walker)), 0); }},
      {"two records of one id", Refused, [&](std::string& b) { Put32(b, size_t(l.recordAt.at(walker)), car); }},
      {"a record's place no number", Refused,
       [&](std::string& b) { Put32(b, size_t(l.recordAt.at(walker)) + 8, nanBits); }},
      {"a bit flipped in a record's side", Either,
       [&](std::string& b) { b[size_t(l.recordAt.at(walker)) + 24] ^= 0x04; }},
      // Counts in the sprites' data, flipped or huge.
      {"an action stack of 0x7fffffff lines", Refused, [&](std::string& b) { Put32(b, size_t(walkerData.at) + 12, 0x7FFFFFFF); }, walker},
      {"an action stack of -256 lines", Refused, [&](std::string& b) { Put32(b, size_t(walkerData.at) + 12, -256); }, walker},
      {"a bit flipped high in a stack's line count", Refused,
       [&](std::string& b) { b[size_t(walkerData.at) + 12 + 3] ^= 0x20; }, walker},
      {"a stack count of 2^30", Refused, [&](std::string& b) { Put32(b, size_t(walkerData.at) + 8, 1 << 30); }, walker},
      {"a bit flipped in the depot's stack count", Refused, [&](std::string& b) { b[size_t(depotData.at) + 8] ^= 0x10; }, depot},
      {"a bit flipped in a line's value", Either, [&](std::string& b) { b[size_t(walkerData.at) + 12 + 4 + 4] ^= 0x01; }},
      // A train car's links and place, which the load mends; a region's fog.
      {"a train car linked to itself", Mended,
       [&](std::string& b) { Put32(b, size_t(carData.at + carData.size - 4), car); }, car},
      {"a train car linked to a walker", Mended,
       [&](std::string& b) { Put32(b, size_t(carData.at + carData.size - 4), walker); }, car},
      {"the car behind not linking back", Mended,
       [&](std::string& b) { Put32(b, size_t(nextData.at + nextData.size - 8), 0); }, car},
      {"a train car's place off the rails", Mended,
       [&](std::string& b) { b[size_t(carData.at + carData.size - 40) + 1] ^= 0x10; }, car},
      {"the region's fog heights far apart", Refused,
       [&](std::string& b) {
         Put32(b, size_t(regionData.at + regionData.size - 80 + 4), 2000000000);
         Put32(b, size_t(regionData.at + regionData.size - 80 + 8), -2000000000);
       },
       region},
      // The players and the groups.
      {"a player's unit no record has", Refused, [&](std::string& b) { Put32(b, size_t(players), 77777); }},
      {"a group's member no record has", Refused, [&](std::string& b) { Put32(b, size_t(groups), 99999); }},
  };
  ASSERT_EQ(std::size(cases), 30u);
  // The open map: the demo with a step of history and an edit of its own.
  SPRITE* placed = Edit().CreateSprite(Edit().GetVid(8), VECTOR3(700.0f, 300.0f, 0.0f), DIRECTION(0), nullptr);
  ASSERT_NE(placed, nullptr);
  Edit().GetUndo().BeginStep();
  Edit().GetUndo().AddCreated(placed);
  Edit().GetUndo().EndStep();
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = whole;
    c.damage(bytes);
    const std::string name = "maps\\damaged" + std::to_string(++index) + ".map";
    dir_.Write("maps/damaged" + std::to_string(index) + ".map", bytes);
    // Each copy has the demo's script beside it, as the map itself has.
    dir_.Write("maps/damaged" + std::to_string(index) + ".lgc", script);
    const size_t boxes = hl::MessageBoxes().size();
    const int reports = Reports();
    const int sprites = SavedSprites();
    const std::string openFile = Edit().GetFileName().c_str();
    const int level = Edit().GetUndo().GetLevel();
    // A copy that loads replaces the open map: its edit is not saved.
    if (Edit().HasUnsavedWork()) hl::ReplyMessageBox(IDNO);
    Open(name);
    const bool refused = hl::MessageBoxes().size() > boxes &&
                         hl::MessageBoxes().back().text.rfind("Can't open " + name + ":\n", 0) == 0;
    if (c.expect == Mended) {
      EXPECT_FALSE(refused) << hl::MessageBoxes().back().text;
      EXPECT_STREQ(Edit().GetFileName().c_str(), name.c_str());
      ASSERT_GT(hl::MessageBoxes().size(), boxes);
      // The box names the file and the car it mended, by its type.
      const std::string& text = hl::MessageBoxes().back().text;
      EXPECT_EQ(text.rfind(name + " was opened with repairs:\n", 0), 0u) << text;
      EXPECT_NE(text.find(" (type " + std::to_string(l.typeOf.at(c.sprite)) + ") at "), std::string::npos) << text;
      EXPECT_EQ(SavedSprites(), ReadLayout(name).recordCount);
      continue;
    }
    if (refused) {
      EXPECT_NE(hl::MessageBoxes().back().text.find("The map in the editor stays as it was."), std::string::npos)
          << hl::MessageBoxes().back().text;
      EXPECT_EQ(SavedSprites(), sprites);
      EXPECT_EQ(Edit().GetFileName().c_str(), openFile);
      EXPECT_EQ(Edit().GetUndo().GetLevel(), level) << "the history stays";
      if (c.sprite) {
        // The box names the sprite's data, the sprite and its type.
        const std::string& text = hl::MessageBoxes().back().text;
        EXPECT_NE(text.find("chunk 'SPRD' at byte "), std::string::npos) << text;
        EXPECT_NE(text.find("sprite id " + std::to_string(c.sprite) + " (type " +
                            std::to_string(l.typeOf.at(c.sprite)) + "): "),
                  std::string::npos)
            << text;
      }
      continue;
    }
    EXPECT_EQ(c.expect, Either) << "loaded, not refused";
    EXPECT_STREQ(Edit().GetFileName().c_str(), name.c_str());
    EXPECT_EQ(Reports(), reports) << "a copy that loads, loads whole";
    EXPECT_EQ(SavedSprites(), ReadLayout(name).recordCount);
  }
}

// A map the load mends is not the file it came from, however it was
// opened: the start map too stays marked changed after its repair box, and
// closing the editor asks whether to save it, in both editions.
class MendedStartMapTest : public programtest::StartupTest, public ::testing::WithParamInterface<Edition> {
 protected:
  void TearDown() override {
    StartupTest::TearDown();
    SetEdition(Edition::First);
  }
  MAP_EDIT& Edit() { return *static_cast<MAP_EDIT*>(map_.get()); }
  std::string MapName() {
    char text[256] = {};
    plat::GetMenuString(plat::GetMenu(Edit().GetWindow()), CMD_MAP_NAME, text, sizeof text, MF_BYCOMMAND);
    return text;
  }
};

TEST_P(MendedStartMapTest, TheStartMapAMendedLoadOpenedStaysMarkedAndClosingAsks) {
  setenv("GW_AUDIO", "null", 1);
  SetEdition(GetParam());
  UseDemoTree();
  if (HasFatalFailure()) return;
  if (GetParam() == Edition::Later) SetProgramBaseName("gridwright-later");
  const std::string mended = WithACarUncoupled(dir_.Read("maps/demo.map"), ReadLayout("maps\\demo.map"));
  ASSERT_FALSE(mended.empty()) << "the demo map has coupled cars";
  dir_.Write("maps/demo.map", mended);
  const size_t boxes = hl::MessageBoxes().size();
  GraphParams = GRAPH_PARAMS();
  map_ = std::make_unique<MAP_EDIT>(nullptr, nullptr, STRING(""), SW_SHOWNORMAL, GraphParams);
  ASSERT_TRUE(Edit().IsStarted()) << FixedLog();
  ASSERT_EQ(hl::MessageBoxes().size(), boxes + 1);
  EXPECT_EQ(hl::MessageBoxes().back().text.rfind("maps\\demo.map was opened with repairs:\n", 0), 0u)
      << hl::MessageBoxes().back().text;
  EXPECT_EQ(MapName(), "maps\\demo.map*");
  Edit().Tact();
  EXPECT_EQ(MapName(), "maps\\demo.map*");
  // Closed: the question comes, and Cancel keeps the editor and the mark.
  hl::ReplyMessageBox(IDCANCEL);
  plat::SendMessage(Edit().GetWindow(), WM_CLOSE, 0, 0);
  ASSERT_EQ(hl::MessageBoxes().size(), boxes + 2);
  EXPECT_EQ(hl::MessageBoxes().back().text, "Save changes to maps\\demo.map?");
  ASSERT_TRUE(plat::IsWindow(Edit().GetWindow()));
  EXPECT_EQ(MapName(), "maps\\demo.map*");
}

INSTANTIATE_TEST_SUITE_P(BothEditions, MendedStartMapTest, ::testing::Values(Edition::First, Edition::Later),
                         [](const ::testing::TestParamInfo<Edition>& info) {
                           return info.param == Edition::First ? std::string("First") : std::string("Later");
                         });

}  // namespace
}  // namespace editortest
