// A building deleted in the editor on the demo map, in both editions: the
// height its type marks in the height grid goes with it (Undo brings both
// back), so that rails dragged and ground filled over its place afterwards
// lie on the ground, as they do in the saved map opened again; a drag over
// pieces laid at the height it had replaces them, one piece to a cell, while
// a track laid above or below another crosses it and leaves it whole; a
// house taken away, however it goes, leaves the marks of a house it overlaps;
// and grass filled over a map whose sprites were all cut away is drawn whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "editor/map_edit.h"
#include "editor/resources.h"
#include "engine/render/graph.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"
#include "platform/gfx/test_controls.h"
#include "platform/win/headless/headless.h"
#include "tests/editor/demo_map_fixture.h"

namespace editortest {
namespace {

namespace hl = plat::headless;

// Sprite types of the demo tree.
constexpr int kGrassType = 2;
constexpr int kHouseType = 20;
constexpr int kRailType = 32;
// The demo map's house, in the field north of the road.
const VECTOR2 kHouseAt(200.0f, 300.0f);

class DeletedBuildingTest : public DemoMapTest, public ::testing::WithParamInterface<Edition> {
 protected:
  void SetUp() override {
    SetEdition(GetParam());
    DemoMapTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(LoadEditorResources());
    Edit().SetEditFlag(EDIT_GROUND0, true);
    Edit().SetZOffset(0.0f);
    MoveTo(VECTOR2(300.0f, 420.0f));
  }
  void TearDown() override {
    DemoMapTest::TearDown();
    SetEdition(Edition::First);
  }

  void Use(int type, int kind) { Edit().SetCurrentVid(Edit().GetVid(type), kind); }
  // The highest ground of the height grid around the house's place, over
  // its whole size and a cell more.
  float GroundAtTheHouse() {
    float highest = -1.0e9f;
    for (float y = kHouseAt.y - 24.0f; y <= kHouseAt.y + 24.0f; y += 8.0f)
      for (float x = kHouseAt.x - 32.0f; x <= kHouseAt.x + 32.0f; x += 8.0f)
        highest = std::max(highest, Edit().GetGridZ(VECTOR2(x, y)));
    return highest;
  }
  void DeleteTheHouse() {
    Use(kHouseType, KIND_OBJECT);
    Command(CMD_DELETE_MODE);
    ClickAt(kHouseAt);
    Command(CMD_DELETE_MODE);
  }
  // A railway dragged across the house's place, from the field west of it.
  void RailsAcross() {
    Use(kRailType, KIND_RAILWAY);
    Drag(VECTOR2(120.0f, kHouseAt.y), VECTOR2(340.0f, kHouseAt.y));
  }
  // The heights of the shown sprites of a type.
  static std::vector<float> Heights(int type) {
    std::vector<float> heights;
    for (const PLACED& p : Sprites())
      if (std::get<0>(p) == type) heights.push_back(std::get<3>(p));
    return heights;
  }
  // The cells holding more than one shown rail piece, as "x, y: n".
  static std::vector<std::string> CellsWithTwoRails() {
    std::map<std::pair<float, float>, int> count;
    for (const PLACED& p : Sprites())
      if (std::get<0>(p) == kRailType) ++count[{std::get<1>(p), std::get<2>(p)}];
    std::vector<std::string> cells;
    for (const auto& [at, n] : count)
      if (n > 1) cells.push_back(std::to_string(int(at.first)) + ", " + std::to_string(int(at.second)) + ": " +
                                 std::to_string(n));
    return cells;
  }
};

// The house raises the ground under it; deleted, the ground there is flat
// again, and Undo and Redo bring the height back and take it away with the
// house. Rails dragged across its place then lie flat at the ground's
// height, and grass filled there lies at it too, in the editor and in the
// map saved and opened again.
TEST_P(DeletedBuildingTest, ItsHeightGoesWithItFromTheGroundAndTheSavedMap) {
  const float ground = 0.0f;
  const float raised = GroundAtTheHouse();
  ASSERT_GT(raised, ground) << "the house marks its height in the grid";
  const int houses = CountOf(kHouseType);
  DeleteTheHouse();
  ASSERT_EQ(CountOf(kHouseType), houses - 1);
  EXPECT_EQ(GroundAtTheHouse(), ground);
  Command(CMD_UNDO);
  ASSERT_EQ(CountOf(kHouseType), houses);
  EXPECT_EQ(GroundAtTheHouse(), raised);
  Command(CMD_REDO);
  ASSERT_EQ(CountOf(kHouseType), houses - 1);
  EXPECT_EQ(GroundAtTheHouse(), ground);

  const std::vector<float> before = Heights(kRailType);
  RailsAcross();
  std::vector<float> rails = Heights(kRailType);
  ASSERT_GT(rails.size(), before.size() + 3) << "the drag laid a railway";
  for (float z : rails) EXPECT_EQ(z, ground);
  Use(kGrassType, KIND_TERRAIN);
  ClickAt(kHouseAt);
  for (float z : Heights(kGrassType)) EXPECT_EQ(z, ground);

  SaveAs("maps\\without-house.map");
  Open("maps\\without-house.map");
  ASSERT_STREQ(Edit().GetFileName().c_str(), "maps\\without-house.map");
  EXPECT_EQ(GroundAtTheHouse(), ground);
  for (float z : Heights(kGrassType)) EXPECT_EQ(z, ground);
  for (float z : Heights(kRailType)) EXPECT_EQ(z, ground);
}

// A railway dragged across the standing house climbs over it. With the
// house deleted, the same drag again meets the raised pieces in their
// cells as it meets pieces at its own height: the first edition lays its
// pieces on the ground in their place, the later one lays nothing over a
// standing piece; and a drag down across the raised track meets it alike.
// Each cell holds one piece.
TEST_P(DeletedBuildingTest, ADragOverPiecesLaidAtItsHeightKeepsOnePieceToACell) {
  const bool first = GetParam() == Edition::First;
  RailsAcross();
  const std::vector<float> over = Heights(kRailType);
  ASSERT_TRUE(std::any_of(over.begin(), over.end(), [](float z) { return z > 0.0f; })) << "the track climbed";
  DeleteTheHouse();
  RailsAcross();
  EXPECT_EQ(CellsWithTwoRails(), std::vector<std::string>{});
  if (first) {
    for (float z : Heights(kRailType)) EXPECT_EQ(z, 0.0f);
    // Undo brings the climbing track back as it was.
    Command(CMD_UNDO);
    EXPECT_EQ(CellsWithTwoRails(), std::vector<std::string>{});
  }
  EXPECT_EQ(Heights(kRailType), over);
  // Down across the raised track, through the cell where it stands highest.
  Use(kRailType, KIND_RAILWAY);
  Drag(VECTOR2(kHouseAt.x + 24.0f, 440.0f), VECTOR2(kHouseAt.x + 24.0f, 170.0f));
  EXPECT_EQ(CellsWithTwoRails(), std::vector<std::string>{});
}

// Two tracks crossing at different heights on the flat field east of the
// house, in either order: a track across laid two height steps up (a
// bridge) over a track down the field, and the track down laid under the
// bridge. Each drag lays its whole track, and the other track keeps every
// piece: the cell where they cross holds one piece of each.
TEST_P(DeletedBuildingTest, TracksCrossAtDifferentHeightsAndStayWhole) {
  struct Track {
    VECTOR2 from, to;
    float z;
    std::vector<VECTOR2> cells;
  };
  const Track down{{480.0f, 530.0f}, {480.0f, 740.0f}, 0.0f, {{480, 544}, {480, 608}, {480, 672}, {480, 736}}};
  const Track across{{390.0f, 608.0f}, {600.0f, 608.0f}, 32.0f, {{416, 608}, {480, 608}, {544, 608}, {608, 608}}};
  for (const bool bridgeFirst : {false, true}) {
    SCOPED_TRACE(bridgeFirst ? "the bridge first" : "the bridge over the track");
    const std::vector<PLACED> before = Sprites();
    Use(kRailType, KIND_RAILWAY);
    for (const Track* t : bridgeFirst ? std::vector<const Track*>{&across, &down} : std::vector<const Track*>{&down, &across}) {
      Edit().SetZOffset(t->z);
      Drag(t->from, t->to);
    }
    Edit().SetZOffset(0.0f);
    // The rails laid, as (x, y, z).
    std::vector<std::tuple<float, float, float>> laid, want;
    for (const PLACED& p : Sprites())
      if (std::get<0>(p) == kRailType && std::find(before.begin(), before.end(), p) == before.end())
        laid.emplace_back(std::get<1>(p), std::get<2>(p), std::get<3>(p));
    for (const Track* t : {&down, &across})
      for (const VECTOR2& c : t->cells) want.emplace_back(c.x, c.y, t->z);
    std::sort(laid.begin(), laid.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(laid, want);
    // Undo takes back the second track alone, the first stays whole.
    Command(CMD_UNDO);
    Command(CMD_UNDO);
    EXPECT_EQ(Sprites(), before);
  }
}

// Two houses whose marks in the height grid overlap, on the flat field south
// of the road: side by side at the same height, and one standing on the
// other's roof. Taking either away leaves the other's marks as they are
// with that house alone, however it goes: deleted as the editor deletes
// (kept for undo: Undo brings both back and Redo takes the deleted one's
// away again), deleted for good by its map's script, or hidden by the
// script with its marks (shown again, both stand as before).
TEST_P(DeletedBuildingTest, TakingAHouseAwayLeavesTheMarksOfAHouseItOverlaps) {
  const VECTOR2 at(760.0f, 940.0f);
  VID* house = Edit().GetVid(kHouseType);
  auto grid = [&] {
    std::vector<float> heights;
    for (float y = at.y - 96.0f; y <= at.y + 96.0f; y += 8.0f)
      for (float x = at.x - 96.0f; x <= at.x + 96.0f; x += 8.0f) heights.push_back(Edit().GetGridZ(VECTOR2(x, y)));
    return heights;
  };
  auto make = [&](const VECTOR3& p) { return Edit().CreateSprite(house, p, DIRECTION(0), nullptr); };
  const std::vector<float> flat = grid();
  // The marks of one house standing alone.
  auto alone = [&](const VECTOR3& p) {
    SPRITE* s = make(p);
    const std::vector<float> marks = grid();
    s->Delete();
    EXPECT_EQ(grid(), flat);
    return marks;
  };
  const std::vector<float> one = alone(VECTOR3(at.x, at.y, 0.0f));
  const float roof = *std::max_element(one.begin(), one.end());
  ASSERT_GT(roof, 0.0f);
  const VECTOR3 places[][2] = {
      {{at.x, at.y, 0.0f}, {at.x + 24.0f, at.y + 16.0f, 0.0f}},  // side by side
      {{at.x, at.y, 0.0f}, {at.x + 8.0f, at.y + 8.0f, roof}},     // on the roof
  };
  enum Way { kDeletedInTheEditor, kDeletedByTheScript, kHiddenByTheScript };
  const char* const wayNames[] = {"deleted in the editor", "deleted by the script", "hidden by the script"};
  for (const auto& pair : places)
    for (int deleted = 0; deleted < 2; ++deleted)
      for (const Way way : {kDeletedInTheEditor, kDeletedByTheScript, kHiddenByTheScript}) {
        SCOPED_TRACE(std::string(pair[1].z > 0.0f ? "on the roof" : "side by side") + ", house " +
                     std::to_string(deleted) + " " + wayNames[way]);
        const std::vector<float> other = alone(pair[1 - deleted]);
        SPRITE* houses[2] = {make(pair[0]), make(pair[1])};
        ASSERT_NE(houses[0], nullptr);
        ASSERT_NE(houses[1], nullptr);
        const std::vector<float> both = grid();
        ASSERT_NE(both, other);
        SPRITE* gone = houses[deleted];
        switch (way) {
          case kDeletedInTheEditor:
            Edit().GetUndo().BeginStep();
            Edit().GetUndo().AddDeleted(gone);
            Edit().GetUndo().EndStep();
            EXPECT_EQ(grid(), other);
            Command(CMD_UNDO);
            EXPECT_EQ(grid(), both);
            Command(CMD_REDO);
            EXPECT_EQ(grid(), other);
            Command(CMD_UNDO);
            EXPECT_EQ(grid(), both);
            break;
          case kDeletedByTheScript: {
            const int32_t id = gone->GetId();
            DeleteByScript(gone);
            ASSERT_EQ(SpriteFromId(id), nullptr);
            houses[deleted] = nullptr;
            EXPECT_EQ(grid(), other);
            break;
          }
          case kHiddenByTheScript:
            gone->Action(ACT_SET_INVISIBLE, 1, 1, 0);
            EXPECT_EQ(grid(), other);
            gone->Action(ACT_SET_INVISIBLE, 0, 0, 0);
            EXPECT_EQ(grid(), both);
            break;
        }
        for (SPRITE* h : houses)
          if (h) h->Delete();
        EXPECT_EQ(grid(), flat);
      }
}

// New map, every kind's sprites selected and cut away, and the map filled
// with grass: the view shows grass everywhere, with no black gap where a
// tile lies raised above the ground a building left behind.
TEST_P(DeletedBuildingTest, GrassFilledAfterEverySpriteWasCutIsDrawnWhole) {
  hl::OnNextModalDialog([](HWND dialog) { EXPECT_TRUE(hl::Click(dialog, IDOK)); });
  if (Edit().HasUnsavedWork()) hl::ReplyMessageBox(IDNO);
  Command(CMD_NEW_MAP);
  Command(CMD_TACTIC_MODE);
  for (UINT kind : {CMD_KIND_TERRAIN, CMD_KIND_OBJECT, CMD_KIND_UNIT, CMD_KIND_AVIA, CMD_KIND_MENU, CMD_KIND_RAILWAY,
                    CMD_KIND_REGION, CMD_KIND_ALL}) {
    Command(kind);
    Command(CMD_SELECT_ALL);
    Command(CMD_CUT);
  }
  Command(CMD_TACTIC_MODE);
  ASSERT_EQ(CountOf(kHouseType), 0);
  Use(kGrassType, KIND_TERRAIN);
  Command(CMD_FILL);
  for (float z : Heights(kGrassType)) EXPECT_EQ(z, 0.0f);
  // The view over the west field, where the house stood; the pointer in
  // its middle, away from the edges that scroll it.
  Edit().LookAt(VECTOR2(400.0f, 480.0f), 0);
  Edit().GetInput().SetMousePos(GlobalGraph->GetScreenSize() * 0.5f);
  Frame();
  Frame();
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(plat::gfx::ReadSurfacePixels(GlobalGraph->GetBackBuffer(), pixels, w, h));
  // Black pixels in the map's view, below the toolbar: the view lies
  // within the map, all of it grass.
  int black = 0;
  const int top = int(GlobalGraph->GetViewportTop()), bottom = int(GlobalGraph->GetViewportBottom());
  const int left = int(GlobalGraph->GetViewportLeft()), right = int(GlobalGraph->GetViewportRight());
  for (int y = std::max(top, 0); y < std::min(bottom, h); ++y)
    for (int x = std::max(left, 0); x < std::min(right, w); ++x)
      black += (pixels[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu) == 0;
  EXPECT_EQ(black, 0);
}

INSTANTIATE_TEST_SUITE_P(Editions, DeletedBuildingTest, ::testing::Values(Edition::First, Edition::Later),
                         [](const ::testing::TestParamInfo<Edition>& info) {
                           return std::string(info.param == Edition::Later ? "Later" : "First");
                         });

}  // namespace
}  // namespace editortest
