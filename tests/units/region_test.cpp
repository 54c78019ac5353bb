// Regions: the point test, the size with "All map", sprite-type conversion
// over draw layer 5, the fog's fade table and level, the saved record, and
// the tiling of the region's picture.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/foundation/game_clock.h"
#include "engine/units/region.h"
#include "engine/world/action_arg.h"
#include "engine/world/vid_surface.h"
#include "tests/support/record_bytes.h"
#include "tests/units/units_fixture.h"

namespace gwtest {
namespace {

constexpr int kMeadow = 80;
constexpr int kDesert = 81;
constexpr int kTree = 82;  // a source type
constexpr int kPalm = 83;  // its conversion
constexpr int kCactus = 84;
// No test registers this number, so a record naming it stands for one saved with a type that is
// not loaded now.
constexpr int kUnloaded = 999;

class RegionTest : public UnitTest {
 protected:
  RegionTest() {
    for (int n : {kMeadow, kDesert}) AddRegionType(n);
    for (int n : {kTree, kPalm, kCactus}) world_.AddVid(n, [](VID& v) { v.SpriteClass = B_OBJECT; });
  }

  VID* Vid(int n) { return world_.GetVid(n); }
  // The region's part of a record, for reading with code 200 (nothing of
  // the sprite's own part comes first then).
  static RecordBytes Record(int32_t flags, int32_t top, int32_t bottom, uint32_t colour) {
    // The record stores the fog's top before its bottom, the reverse of SetFog's arguments.
    // SetFog(-4, 12, ...) is thus matched by Record(flags, 12, -4, ...).
    RecordBytes r;
    r.I32(flags).I32(top).I32(bottom).I32(int32_t(colour));
    return r;
  }
  static void Pairs(RecordBytes& r, std::vector<int32_t> numbers) {
    // A record has room for six pairs, each a source number followed by its conversion. Pairs not
    // given are filled with -1, which loads as no type.
    numbers.resize(12, -1);
    for (int32_t n : numbers) r.I32(n);
  }
  int Read(REGION* r, int code, std::vector<uint8_t> bytes, int version) {
    // The bytes are taken by value, so each call reads its own copy from the start and a test can
    // load the same record again. The result is 0 for a whole record and 1 for a cut one.
    ByteStream in(std::move(bytes));
    ACTION_ARG arg(&in);
    return r->Action(code, arg.Handle(), version, 0);
  }
};

TEST_F(RegionTest, ANewRegionHasNoSizeNoFogAndNoPairs) {
  REGION* r = MakeRegion(kMeadow, VECTOR3(100.0f, 100.0f, 0.0f), VECTOR2(0.0f, 0.0f));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetOwnSize().x, 0.0f);
  EXPECT_FALSE(r->HasFog());
  EXPECT_EQ(r->GetFogLevel(), 0);
  EXPECT_EQ(r->GetFogColour().GetARGB(), 0xFF000000u);
  EXPECT_EQ(r->regionFlags, 0u);
  // A missing environment is the empty type and not null, whereas an unused pair is null. Code
  // using these fields has to test them differently.
  EXPECT_EQ(r->environmentVid, &EmptyVid);
  for (int i = 0; i < REGION::kPairs; ++i) EXPECT_EQ(r->sourceVids[i], nullptr);
}

TEST_F(RegionTest, ContainsCountsTheEdges) {
  // A region's position is its centre, so this one reaches from 400 to 600 in x and from 450 to
  // 550 in y, with all four edges inside.
  REGION* r = MakeRegion(kMeadow, VECTOR3(500.0f, 500.0f, 0.0f), VECTOR2(200.0f, 100.0f));
  struct Case {
    float x, y;
    bool in;
  } cases[] = {{500, 500, true},    {400, 450, true},  {600, 550, true},  {399.9f, 500, false},
               {600.1f, 500, false}, {500, 449.9f, false}, {500, 550.1f, false}};
  for (const Case& c : cases) EXPECT_EQ(r->Contains(VECTOR2(c.x, c.y)), c.in) << c.x << "," << c.y;
}

TEST_F(RegionTest, AllMapSizeIsTheMapsSize) {
  REGION* r = MakeRegion(kMeadow, VECTOR3(500.0f, 500.0f, 0.0f), VECTOR2(200.0f, 100.0f));
  EXPECT_FLOAT_EQ(r->GetSizeX(), 200.0f);
  // GetTargetPoint gives the region's size and not a place: its y is 100 although the region
  // stands at y 500.
  EXPECT_FLOAT_EQ(r->GetTargetPoint().y, 100.0f);
  EXPECT_FALSE(r->IsWholeMapRegion());
  r->regionFlags |= REGION::kAllMap;
  EXPECT_FLOAT_EQ(r->GetSizeX(), 4096.0f);
  EXPECT_FLOAT_EQ(r->GetSizeY(), 4096.0f);
  EXPECT_TRUE(r->IsWholeMapRegion());
  // The footprint of the sprite world keeps the region's own rectangle.
  EXPECT_TRUE(r->IsPointInFootprint(VECTOR2(590.0f, 540.0f)));
  // The own rectangle ends at x 600, so 610 stays outside even though the sizes now report the
  // whole map.
  EXPECT_FALSE(r->IsPointInFootprint(VECTOR2(610.0f, 540.0f)));
}

TEST_F(RegionTest, ScreenCornersAreTheRectangleLessTheView) {
  // The height lifts the picture on the screen. Top left is 500 - 100 - 100 = 300 across and 500 -
  // 50 - 50 - 20 = 380 down, the last 20 being the region's z.
  REGION* r = MakeRegion(kMeadow, VECTOR3(500.0f, 500.0f, 20.0f), VECTOR2(200.0f, 100.0f));
  *world_.GetViewOrigin() = VECTOR2(100.0f, 50.0f);
  EXPECT_FLOAT_EQ(r->GetScreenTopLeft().x, 300.0f);
  EXPECT_FLOAT_EQ(r->GetScreenTopLeft().y, 380.0f);
  EXPECT_FLOAT_EQ(r->GetScreenBottomRight().x, 500.0f);
  EXPECT_FLOAT_EQ(r->GetScreenBottomRight().y, 480.0f);
}

TEST_F(RegionTest, ConversionNeedsAHigherRegionCoveringThePoint) {
  REGION* r = MakeRegion(kMeadow, VECTOR3(500.0f, 500.0f, 10.0f), VECTOR2(200.0f, 100.0f));
  // The pair sits in the third slot on purpose: the search must go past empty slots and not stop
  // at the first one.
  r->sourceVids[2] = Vid(kTree);
  r->convertVids[2] = Vid(kPalm);
  struct Case {
    VECTOR3 at;
    int made;
  } cases[] = {
      {VECTOR3(600.0f, 550.0f, 0.0f), kPalm},   // on the corner
      {VECTOR3(400.0f, 450.0f, 9.9f), kPalm},   // on the other corner, just below
      {VECTOR3(500.0f, 500.0f, 10.0f), kTree},  // at the region's height
      {VECTOR3(601.0f, 500.0f, 0.0f), kTree},   // outside
  };
  // A point is converted only when it is strictly lower than the region: 9.9 is, 10.0 is not. A
  // type that is no source, or a point no region covers, comes back unchanged.
  for (const Case& c : cases) EXPECT_EQ(REGION::ConvertVid(Vid(kTree), c.at), Vid(c.made)) << c.at.x;
  EXPECT_EQ(REGION::ConvertVid(Vid(kCactus), VECTOR3(500.0f, 500.0f, 0.0f)), Vid(kCactus)) << "not a source";
  // With "All map" the rectangle no longer matters, the height still does.
  r->regionFlags |= REGION::kAllMap;
  EXPECT_EQ(REGION::ConvertVid(Vid(kTree), VECTOR3(3000.0f, 100.0f, 0.0f)), Vid(kPalm));
  EXPECT_EQ(REGION::ConvertVid(Vid(kTree), VECTOR3(3000.0f, 100.0f, 11.0f)), Vid(kTree));
}

TEST_F(RegionTest, TheFirstRegionOfLayerFiveDecides) {
  REGION* a = MakeRegion(kMeadow, VECTOR3(500.0f, 500.0f, 10.0f), VECTOR2(200.0f, 200.0f));
  REGION* b = MakeRegion(kDesert, VECTOR3(520.0f, 500.0f, 10.0f), VECTOR2(200.0f, 200.0f));
  a->sourceVids[0] = b->sourceVids[5] = Vid(kTree);
  a->convertVids[0] = Vid(kPalm);
  b->convertVids[5] = Vid(kCactus);
  // Both regions cover the point, and the order within a layer is the index's own affair. The test
  // asks the index which region comes first and derives the expected type from that, so it does
  // not depend on creation order.
  int cursor = 0;
  SPRITE* first = world_.Index().FirstInLayer(&cursor, REGION::kRegionLayer);
  ASSERT_TRUE(first == a || first == b);
  VID* expected = first == a ? Vid(kPalm) : Vid(kCactus);
  EXPECT_EQ(REGION::ConvertVid(Vid(kTree), VECTOR3(510.0f, 500.0f, 0.0f)), expected);
  // A pair without a conversion type converts nothing: the next region does.
  static_cast<REGION*>(first)->convertVids[first == a ? 0 : 5] = nullptr;
  EXPECT_EQ(REGION::ConvertVid(Vid(kTree), VECTOR3(510.0f, 500.0f, 0.0f)), first == a ? Vid(kCactus) : Vid(kPalm));
}

TEST_F(RegionTest, TheMapsFactoryMakesTheConvertedType) {
  REGION* r = MakeRegion(kMeadow, VECTOR3(500.0f, 500.0f, 10.0f), VECTOR2(200.0f, 200.0f));
  r->sourceVids[0] = Vid(kTree);
  r->convertVids[0] = Vid(kPalm);
  r->sourceVids[1] = Vid(kCactus);  // no conversion type
  // The qualified name runs MAP's own version even where the test world overrides the method.
  EXPECT_EQ(world_.MAP::ConvertRegionVid(Vid(kTree), VECTOR3(500.0f, 500.0f, 0.0f)), Vid(kPalm));
  EXPECT_EQ(world_.MAP::ConvertRegionVid(Vid(kCactus), VECTOR3(500.0f, 500.0f, 0.0f)), Vid(kCactus));
}

TEST_F(RegionTest, FadeTablesRunFromZeroTo255InEighths) {
  REGION* r = MakeRegion(kMeadow, VECTOR3(500.0f, 500.0f, 0.0f), VECTOR2(10.0f, 10.0f));
  // A table has 8 entries per unit of depth plus one, and entry i is 255 x i / (8 x depth) cut
  // down to a whole number. With depth 1 the second entry is 31.875, stored as 31. With depth 3
  // there are 25 entries, and the second is 10.625, stored as 10.
  struct Case {
    int bottom, top;
    std::vector<uint16_t> table;
  } cases[] = {
      {0, 1, {0, 31, 63, 95, 127, 159, 191, 223, 255}},
      {10, 12, {0, 15, 31, 47, 63, 79, 95, 111, 127, 143, 159, 175, 191, 207, 223, 239, 255}},
      {-3, 0, {0, 10, 21, 31, 42, 53, 63, 74, 85, 95, 106, 116, 127, 138, 148, 159, 170, 180, 191, 201, 212, 223,
               233, 244, 255}},
  };
  for (const Case& c : cases) {
    r->SetFog(c.bottom, c.top, COLOR(0xFF336699u));
    ASSERT_TRUE(r->HasFog());
    ASSERT_EQ(r->GetFadeTableSize(), c.table.size());
    EXPECT_EQ(std::vector<uint16_t>(r->GetFadeTable(), r->GetFadeTable() + c.table.size()), c.table);
    EXPECT_EQ(r->GetFogColour().GetARGB(), 0xFF336699u);
  }
}

TEST_F(RegionTest, FogWithoutDepthOrTooDeepHasNoTable) {
  REGION* r = MakeRegion(kMeadow, VECTOR3(500.0f, 500.0f, 0.0f), VECTOR2(10.0f, 10.0f));
  r->SetFog(0, 100, COLOR(0xFFFFFFFFu));
  // Without the slow-born flag the level jumps to top x 8 in one draw. Reaching 800 first makes
  // the later zeros prove that losing the table resets the level.
  r->Draw();
  EXPECT_EQ(r->GetFogLevel(), 800);
  struct Case {
    int bottom, top;
    bool reported;
  } cases[] = {{50, 50, false}, {60, 50, false}, {0, 65536, true}, {INT_MIN, INT_MAX, true}, {-1, 65535, true}};
  for (const Case& c : cases) {
    r->SetFog(c.bottom, c.top, COLOR(0xFFFFFFFFu));
    EXPECT_FALSE(r->HasFog()) << c.bottom << ".." << c.top;
    EXPECT_EQ(r->GetFadeTableSize(), 0u);
    EXPECT_EQ(r->GetFogTop(), c.top) << "the heights are kept";
    r->Draw();
    EXPECT_EQ(r->GetFogLevel(), 0);
    EXPECT_EQ(log_.Contains("fog heights too far apart"), c.reported);
  }
  // 65535 is the deepest fog that still gets a table, one unit less than the refused 0 to 65536.
  r->SetFog(0, 65535, COLOR(0xFFFFFFFFu));
  EXPECT_EQ(r->GetFadeTableSize(), 8u * 65535u + 1u);
}

TEST_F(RegionTest, SlowBornFogGrowsByTwoEachTimeTheClockPassesEightMilliseconds) {
  REGION* r = MakeRegion(kMeadow, VECTOR3(500.0f, 500.0f, 0.0f), VECTOR2(10.0f, 10.0f));
  r->regionFlags = REGION::kSlowBorn;
  r->SetFog(0, 1, COLOR(0xFF000000u));
  // The phase is the clock modulo 8: 1005 gives 5 and 1007 gives 7. At 1009 it is 1, smaller than
  // before, so a multiple of 8 was passed and the level grows by 2.
  clock_.Set(1005);
  r->Draw();
  EXPECT_EQ(r->GetFogLevel(), 0);
  EXPECT_EQ(r->fogPhase, 5);
  clock_.Set(1007);
  r->Draw();
  EXPECT_EQ(r->GetFogLevel(), 0) << "no multiple of 8 passed";
  clock_.Set(1009);
  r->Draw();
  EXPECT_EQ(r->GetFogLevel(), 2);
  for (int t = 1014; t < 1200; t += 5) {
    clock_.Set(t);
    r->Draw();
  }
  EXPECT_EQ(r->GetFogLevel(), 8) << "held at top x 8";
  r->SetFog(0, 0, COLOR(0xFF000000u));
  // Top x 8 is now -16, below the current level of 8, and the next draw takes the level to 0, not
  // below it.
  r->SetFog(-5, -2, COLOR(0xFF000000u));
  clock_.Set(1201);
  r->Draw();
  EXPECT_EQ(r->GetFogLevel(), 0) << "above top x 8 it falls back";
}

TEST_F(RegionTest, SavedRecordRoundTrip) {
  REGION* r = MakeRegion(kMeadow, VECTOR3(500.0f, 500.0f, 0.0f), VECTOR2(200.5f, 100.25f));
  r->regionFlags = REGION::kSlowBorn | REGION::kWave;
  r->SetFog(-4, 12, COLOR(0xFF102030u));
  r->reservedValue = 0xDEADBEEFu;
  r->environmentVid = Vid(kCactus);
  r->sourceVids[0] = Vid(kTree);
  r->convertVids[0] = Vid(kPalm);
  r->sourceVids[3] = Vid(kCactus);
  ByteStream out;
  {
    ACTION_ARG arg(&out);
    EXPECT_EQ(r->Action(TERRAIN::ACT_SAVE_DATA, arg.Handle(), 0, 0), 0);
  }
  ASSERT_GE(out.bytes.size(), size_t(REGION::kRecordSize));
  // The sprite's own part is saved first, so only the last kRecordSize bytes are compared. These
  // are 16 for flags, heights and colour, 8 for the size, 8 for the reserved value and environment
  // and 48 for the pairs, 80 in all.
  RecordBytes expected = Record(REGION::kSlowBorn | REGION::kWave, 12, -4, 0xFF102030u);
  expected.F(200.5f).F(100.25f).I32(int32_t(0xDEADBEEFu)).I32(kCactus);
  Pairs(expected, {kTree, kPalm, -1, -1, -1, -1, kCactus, -1});
  EXPECT_EQ(std::vector<uint8_t>(out.bytes.end() - REGION::kRecordSize, out.bytes.end()), expected.b);

  REGION* copy = MakeRegion(kDesert, VECTOR3(0.0f, 0.0f, 0.0f), VECTOR2(0.0f, 0.0f));
  EXPECT_EQ(Read(copy, TERRAIN::ACT_LOAD_DATA, out.bytes, 20), 0);
  EXPECT_EQ(copy->regionFlags, r->regionFlags);
  EXPECT_EQ(copy->GetFogTop(), 12);
  EXPECT_EQ(copy->GetFogBottom(), -4);
  EXPECT_EQ(copy->GetFadeTableSize(), 8u * 16u + 1u) << "the fog is set again";
  EXPECT_FLOAT_EQ(copy->GetOwnSize().x, 200.5f);
  EXPECT_EQ(copy->reservedValue, 0xDEADBEEFu);
  EXPECT_EQ(copy->environmentVid, Vid(kCactus));
  EXPECT_EQ(copy->sourceVids[3], Vid(kCactus));
  EXPECT_EQ(copy->convertVids[3], nullptr);
  // After loading, each source type carries the flag, even the cactus whose pair has no
  // conversion. The palm appears only as a conversion and stays unmarked.
  EXPECT_TRUE(Vid(kTree)->Flags & VF_REGION_CONVERSION);
  EXPECT_TRUE(Vid(kCactus)->Flags & VF_REGION_CONVERSION);
  EXPECT_FALSE(Vid(kPalm)->Flags & VF_REGION_CONVERSION);
}

TEST_F(RegionTest, VersionNineAndOlderSaveTheSizeAsInts) {
  // The version decides how the same four bytes are read. An int 300 taken as a float would be a
  // number close to zero, so a mistake at the border between 9 and 10 shows at once.
  struct Case {
    int version;
    bool ints;
  } cases[] = {{5, true}, {9, true}, {10, false}, {19, false}};
  for (const Case& c : cases) {
    RecordBytes b = Record(0, 0, 0, 0);
    if (c.ints)
      b.I32(300).I32(-40);
    else
      b.F(300.0f).F(-40.0f);
    b.I32(7).I32(kUnloaded);
    // Each half of a pair is looked up by itself: the first pair loses its source but keeps the
    // palm, the second keeps the tree but loses its conversion.
    Pairs(b, {kUnloaded, kPalm, kTree, kUnloaded});
    REGION* r = MakeRegion(kMeadow, VECTOR3(0.0f, 0.0f, 0.0f), VECTOR2(0.0f, 0.0f));
    ASSERT_EQ(Read(r, TERRAIN::ACT_LOAD_OLD_RECORD, b.b, c.version), 0) << c.version;
    EXPECT_FLOAT_EQ(r->GetOwnSize().x, 300.0f) << c.version;
    EXPECT_FLOAT_EQ(r->GetOwnSize().y, -40.0f);
    EXPECT_EQ(r->reservedValue, 7u);
    EXPECT_EQ(r->environmentVid, &EmptyVid) << "an unloaded type reads as the empty type";
    EXPECT_EQ(r->sourceVids[0], nullptr);
    EXPECT_EQ(r->convertVids[0], Vid(kPalm));
    EXPECT_EQ(r->sourceVids[1], Vid(kTree));
    EXPECT_EQ(r->convertVids[1], nullptr);
    EXPECT_FALSE(r->HasFog());
    r->Delete();
  }
}

TEST_F(RegionTest, ACutRecordIsReportedAndChangesNothing) {
  RecordBytes b = Record(REGION::kAllMap, 10, 0, 0);
  b.F(300.0f).F(40.0f).I32(7).I32(-1);
  Pairs(b, {kTree, kPalm});
  REGION* r = MakeRegion(kMeadow, VECTOR3(0.0f, 0.0f, 0.0f), VECTOR2(5.0f, 5.0f));
  // The cuts fall before the first field, inside it, right after the size and one byte before the
  // end. Even the last one must leave the region untouched, so no field may be set until the whole
  // record has been read.
  for (size_t cut : {size_t(0), size_t(3), size_t(24), b.b.size() - 1}) {
    std::vector<uint8_t> part(b.b.begin(), b.b.begin() + std::ptrdiff_t(cut));
    EXPECT_EQ(Read(r, TERRAIN::ACT_LOAD_OLD_RECORD, part, 20), 1) << cut;
    EXPECT_EQ(r->regionFlags, 0u);
    EXPECT_FLOAT_EQ(r->GetOwnSize().x, 5.0f);
    EXPECT_EQ(r->sourceVids[0], nullptr);
  }
  EXPECT_TRUE(log_.Contains("region data cut short"));
  EXPECT_EQ(Read(r, TERRAIN::ACT_LOAD_OLD_RECORD, b.b, 20), 0);
  EXPECT_EQ(r->regionFlags, REGION::kAllMap);
}

// A surface type that records where its sprite stands and which frame it
// shows each time it is drawn.
class RecordingSurface : public VID_SURFACE {
 public:
  struct Draw_ {
    VECTOR3 at;
    int frame;
  };
  // Place and frame are copied at the moment of drawing because the region moves itself from tile
  // to tile and returns to its own place afterwards.
  void Draw(SPRITE* s) override { draws.push_back({s->GetCoor(), s->GetFrame()}); }
  std::vector<Draw_> draws;
};

TEST_F(RegionTest, TilesCoverTheRectangleAndStepTheFrames) {
  auto* surface = new RecordingSurface;
  world_.AddVid(kDesert + 10, surface, [](VID& v) {
    v.SpriteClass = B_REGION;
    v.Layer = REGION::kRegionLayer;
    v.Format = 0x40;
    v.noCadr = 5;
    v.FrameWidth = 32;
    v.FrameHeight = 16;
    v.FrameSize = VECTOR2(32.0f, 16.0f);
  });
  // The array needs as many entries as noCadr above, since the tiles step through all five frame
  // numbers.
  surface->Frames = new CADR_DATA[5];
  REGION* r = MakeRegion(kDesert + 10, VECTOR3(500.0f, 500.0f, 3.0f), VECTOR2(80.0f, 20.0f));
  r->frame = 1;
  r->Draw();
  // Rows at y 490 and 506, columns at x 460, 492 and 524.
  ASSERT_EQ(surface->draws.size(), 6u);
  // Starting from the region's frame 1: tile 1 gives 1 + 2 = 3, tile 2 gives 3 + 4 = 7, which is
  // 2, tile 3 gives 2 + 6 = 8, which is 3, and tiles 4 and 5 both give 11, which is 1.
  const int frames[] = {1, 3, 2, 3, 1, 1};  // f = (f + 2i) mod 5, f the previous tile's
  for (size_t i = 0; i < 6; ++i) {
    // A tile is drawn at its centre, half a frame in from its corner. The last column and row
    // reach past the rectangle, which ends at x 540 and y 510.
    EXPECT_FLOAT_EQ(surface->draws[i].at.x, 460.0f + 32.0f * float(i % 3) + 16.0f) << i;
    EXPECT_FLOAT_EQ(surface->draws[i].at.y, 490.0f + 16.0f * float(i / 3) + 8.0f) << i;
    EXPECT_FLOAT_EQ(surface->draws[i].at.z, 3.0f);
    EXPECT_EQ(surface->draws[i].frame, frames[i]) << i;
  }
  EXPECT_FLOAT_EQ(r->GetX(), 500.0f) << "the region's place comes back";
  EXPECT_EQ(r->GetFrame(), 1);
  // One phase: every tile shows the region's frame.
  surface->draws.clear();
  surface->Property |= P_OnePhase;
  r->Draw();
  for (const auto& d : surface->draws) EXPECT_EQ(d.frame, 1);
  // A tile size of 0 tiles nothing instead of looping.
  surface->draws.clear();
  surface->FrameHeight = 0;
  r->Draw();
  EXPECT_TRUE(surface->draws.empty());
  // Hidden in the editor: nothing.
  surface->FrameHeight = 16;
  surface->Flags |= VF_HIDDEN;
  r->Draw();
  EXPECT_TRUE(surface->draws.empty());
}

}  // namespace
}  // namespace gwtest
