// The map's sprite factory, the birth event, sprite ids and the table of ids
// saved with a map.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/foundation/stream.h"
#include "engine/units/building.h"
#include "engine/units/depo.h"
#include "engine/units/engine.h"
#include "engine/units/man.h"
#include "engine/units/rail.h"
#include "engine/units/terrain.h"
#include "engine/units/unit.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/sprite_kinds.h"
#include "engine/world/stext.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/world/test_world.h"

namespace {

// Makes sprites through the world's CreateSprite and checks what comes back: the class of the
// object, the birth event sent to the script, the type after a region's conversion, and null with
// a log line when nothing can be made. The other tests follow references to sprites by id, through
// live ids, the table of saved ids, references read from a stream and player units. What joins
// them is that a deleted sprite is then found by none of these ways. The log capture is built
// before the world, so it covers the world's whole life.
class SpriteFactoryTest : public ::testing::Test {
 protected:
  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
  gwtest::TestWorld world_;
};

// Class 9 makes a plain sprite, classes 0 and 1 terrain, 2 units and 7 men,
// 4, 20, 25 and 26 the other unit kinds, 21 train cars, 3 buildings, 24
// depots, 22 rail pieces, 5 shells and 23 regions; every other number
// reports itself until its class is built.
TEST_F(SpriteFactoryTest, ClassTable) {
  for (int cls = 0; cls <= 28; ++cls) {
    VID* v = world_.AddVid(100 + cls, [&](VID& t) { t.SpriteClass = cls; });
    SPRITE* s = world_.CreateSprite(v, VECTOR3(10.0f, 10.0f, 0.0f), 0, nullptr);
    // Aircraft, balloons, creatures and civil robots are units; shells and
    // regions plain sprites.
    const bool unitKind = cls == B_UNIT || cls == B_MAN || cls == B_ENGINE || cls == B_AVIA || cls == B_BALLOON ||
                          cls == B_CREATURE || cls == B_CIV_ROBOT || cls == B_BUILDING || cls == B_DEPO;
    if (cls == B_SPRITE || cls == B_PRIMITIVE || cls == B_LINKER || cls == B_BUILDED_TERRAIN || cls == B_FRAME ||
        cls == B_TEXT || cls == B_TERRAIN || cls == B_OBJECT || unitKind || cls == B_CANNON || cls == B_REGION ||
        cls == B_RAIL) {
      ASSERT_NE(s, nullptr) << cls;
      // The casts follow inheritance, so a class may pass several of them: a text is also a frame,
      // and the units and rails are also terrain. Each line thus checks both what a class is and
      // what it must not be.
      EXPECT_EQ(dynamic_cast<FRAME*>(s) != nullptr, cls == B_FRAME || cls == B_TEXT);
      EXPECT_EQ(dynamic_cast<STEXT*>(s) != nullptr, cls == B_TEXT);
      EXPECT_EQ(dynamic_cast<PRIMITIVE*>(s) != nullptr, cls == B_PRIMITIVE);
      EXPECT_EQ(dynamic_cast<LINKER*>(s) != nullptr, cls == B_LINKER);
      EXPECT_EQ(dynamic_cast<BUILDED_TERRAIN*>(s) != nullptr, cls == B_BUILDED_TERRAIN);
      EXPECT_EQ(dynamic_cast<TERRAIN*>(s) != nullptr, cls == B_TERRAIN || cls == B_OBJECT || unitKind || cls == B_RAIL);
      EXPECT_EQ(dynamic_cast<UNIT*>(s) != nullptr, unitKind);
      EXPECT_EQ(dynamic_cast<MAN*>(s) != nullptr, cls == B_MAN);
      EXPECT_EQ(dynamic_cast<ENGINE*>(s) != nullptr, cls == B_ENGINE);
      EXPECT_EQ(dynamic_cast<BUILDING*>(s) != nullptr, cls == B_BUILDING);
      EXPECT_EQ(dynamic_cast<DEPO*>(s) != nullptr, cls == B_DEPO);
      EXPECT_EQ(dynamic_cast<RAIL*>(s) != nullptr, cls == B_RAIL);
      EXPECT_EQ(s->GetVid(), v);
      EXPECT_NE(s->GetId(), 0);
      delete s;
    } else {
      EXPECT_EQ(s, nullptr) << cls;
      char expected[64];
      // The class is printed in hexadecimal, so 28 would appear as 0x1C. With two digits the
      // message has 59 characters and fits the buffer.
      std::snprintf(expected, sizeof expected, "MAP: 0x%X Couldn't create the sprite - Behave is invalidate", cls);
      EXPECT_TRUE(log_.Contains(expected)) << cls << "\n" << log_.Text();
    }
  }
  // A missing type and the shared empty type are both refused, so callers have to expect null.
  EXPECT_EQ(world_.CreateSprite(nullptr, VECTOR3(), 0, nullptr), nullptr);
  EXPECT_EQ(world_.CreateSprite(&EmptyVid, VECTOR3(), 0, nullptr), nullptr);
}

// The script gets the new sprite's id and its parent's id. The parent itself is of a type with no
// birth function and causes no call.
TEST_F(SpriteFactoryTest, BirthEventRunsOnlyOutsideLoadingAndEditing) {
  VID* v = world_.AddVid(1);
  v->ScriptFunction[ANI_BIRTH] = 17;
  VID* silent = world_.AddVid(2);
  SPRITE* parent = world_.CreateSprite(silent, VECTOR3(), 0, nullptr);
  EXPECT_TRUE(world_.scriptCalls.empty());
  SPRITE* child = world_.CreateSprite(v, VECTOR3(), 0, parent);
  ASSERT_EQ(world_.scriptCalls.size(), 1u);
  EXPECT_EQ(world_.scriptCalls[0].function, 17);
  EXPECT_EQ(world_.scriptCalls[0].sprite, child->GetId());
  EXPECT_EQ(world_.scriptCalls[0].a, parent->GetId());
  EXPECT_EQ(world_.scriptCalls[0].b, 0);
  world_.SetLoading(true);
  SPRITE* loaded = world_.CreateSprite(v, VECTOR3(), 0, nullptr);
  // Loading is switched off before the editor is switched on, so each of the two is shown to
  // silence the event by itself.
  world_.SetLoading(false);
  world_.editor = true;
  SPRITE* edited = world_.CreateSprite(v, VECTOR3(), 0, nullptr);
  EXPECT_EQ(world_.scriptCalls.size(), 1u);
  for (SPRITE* s : {parent, child, loaded, edited}) delete s;
}

TEST_F(SpriteFactoryTest, RegionConversionThatLeavesNoTypeMakesNothing) {
  VID* target = world_.AddVid(2);
  VID* source = world_.AddVid(1);
  VID* orphan = world_.AddVid(3);
  // A region marks its source types once the map is loaded.
  source->Flags |= VF_REGION_CONVERSION;
  orphan->Flags |= VF_REGION_CONVERSION;
  world_.conversions[source] = target;
  world_.conversions[orphan] = nullptr;
  SPRITE* s = world_.CreateSprite(source, VECTOR3(), 0, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetVid(), target);
  // A conversion to no type gives null and a log line rather than a sprite of the empty type,
  // whose count therefore stays at 0.
  EXPECT_EQ(world_.CreateSprite(orphan, VECTOR3(), 0, nullptr), nullptr);
  EXPECT_TRUE(log_.Contains("region gives no type")) << log_.Text();
  EXPECT_EQ(EmptyVid.GetSpriteCount(), 0);
  delete s;
}

TEST_F(SpriteFactoryTest, IdsAreNeverReservedAndDieWithTheirSprite) {
  VID* v = world_.AddVid(1);
  SPRITE* a = world_.CreateSprite(v, VECTOR3(), 0, nullptr);
  SPRITE* b = world_.CreateSprite(v, VECTOR3(), 0, nullptr);
  int32_t ida = a->GetId();
  // Zero and -1 must stay free, since stored references use 0 for no sprite and -1 for the end of
  // a list.
  EXPECT_NE(ida, 0);
  EXPECT_NE(ida, -1);
  EXPECT_NE(ida, b->GetId());
  EXPECT_EQ(SpriteFromId(ida), a);
  EXPECT_EQ(SpriteFromId(0), nullptr);
  EXPECT_EQ(SpriteFromId(-1), nullptr);
  delete a;
  EXPECT_EQ(SpriteFromId(ida), nullptr);
  SPRITE* c = world_.CreateSprite(v, VECTOR3(), 0, nullptr);
  EXPECT_NE(c->GetId(), ida);  // ids are not handed out again at once
  delete b;
  delete c;
}

TEST_F(SpriteFactoryTest, SavedIdTable) {
  VID* v = world_.AddVid(1);
  SPRITE* first = world_.CreateSprite(v, VECTOR3(), 0, nullptr);
  SPRITE* later = world_.CreateSprite(v, VECTOR3(), 0, nullptr);
  SPRITE* zero = world_.CreateSprite(v, VECTOR3(), 0, nullptr);
  SPRITE_ID_TABLE& table = world_.GetSpriteIdTable();
  table.Add(500, first);
  table.Add(500, later);
  table.Add(0, zero);
  table.Add(600, nullptr);
  // Pairs are counted, not distinct ids: two for 500 and one for 600, whose sprite is null. The
  // pair with saved id 0 is left out.
  EXPECT_EQ(table.Count(), 3);
  EXPECT_EQ(world_.GetSpriteById(500), later);
  EXPECT_EQ(world_.GetSpriteById(0), nullptr);
  EXPECT_EQ(world_.GetSpriteById(600), nullptr);
  EXPECT_EQ(world_.GetSpriteById(700), nullptr);
  // The later pair for 500 hides the earlier one for good: with its sprite deleted, the lookup
  // gives null and does not fall back to first.
  delete later;
  EXPECT_EQ(world_.GetSpriteById(500), nullptr);  // a kept id of a deleted sprite
  table.Clear();
  EXPECT_EQ(world_.GetSpriteById(500), nullptr);
  delete first;
  delete zero;
}

// Saved ids of any value, many of them, some given twice and many a multiple
// of a power of two apart, each find the sprite of their last pair.
TEST_F(SpriteFactoryTest, SavedIdTableHoldsManyIdsOfAnyValue) {
  VID* v = world_.AddVid(1);
  std::vector<SPRITE*> sprites;
  for (int i = 0; i < 8; ++i) sprites.push_back(world_.CreateSprite(v, VECTOR3(), 0, nullptr));
  SPRITE_ID_TABLE& table = world_.GetSpriteIdTable();
  std::map<int32_t, SPRITE*> expected;
  int added = 0;
  // Keeps a plain map beside the table; assigning to the map makes the last pair win, which is the
  // rule the table is checked against.
  auto add = [&](int32_t saved, SPRITE* s) {
    table.Add(saved, s);
    expected[saved] = s;
    ++added;
  };
  // The remainders 8, 7 and 5 give neighbouring ids different sprites, so a lookup that lands on
  // the wrong entry shows up.
  for (int32_t i = 1; i <= 3000; ++i) add(i, sprites[size_t(i) % 8]);
  // These ids share their low 16 bits, all zero, so a table that chose its place by the low bits
  // alone would pile them onto one spot.
  for (int32_t i = 1; i <= 300; ++i) add(i * 65536, sprites[size_t(i) % 7]);
  for (int32_t i = 1; i <= 300; ++i) add(-i * 4096, sprites[size_t(i) % 5]);
  // The extremes of the range, and ids given before: 17 had sprite 1 and 2999 had sprite 7, and
  // both now have sprite 3.
  for (int32_t saved : {INT32_MIN, INT32_MAX, -1, 17, 65536 * 3, 2999}) add(saved, sprites[3]);
  add(40000, nullptr);
  // Repeats and the null pair count too: 3000 + 300 + 300 + 6 + 1 = 3607 pairs, for 3604 different
  // ids.
  EXPECT_EQ(table.Count(), added);
  for (const auto& [saved, s] : expected) ASSERT_EQ(world_.GetSpriteById(saved), s) << saved;
  for (int32_t absent : {3001, 65536 * 301, -4096 * 301, 12345678, 40001}) EXPECT_EQ(world_.GetSpriteById(absent), nullptr);
  table.Clear();
  EXPECT_EQ(table.Count(), 0);
  EXPECT_EQ(world_.GetSpriteById(17), nullptr);
  // A cleared table takes new pairs, and the old one for 17 does not come back.
  add(17, sprites[1]);
  EXPECT_EQ(world_.GetSpriteById(17), sprites[1]);
  for (SPRITE* s : sprites) delete s;
}

TEST_F(SpriteFactoryTest, LoadSpriteRefTellsTheEndFromNone) {
  VID* v = world_.AddVid(1);
  SPRITE* s = world_.CreateSprite(v, VECTOR3(), 0, nullptr);
  world_.GetSpriteIdTable().Add(77, s);
  STRING_STREAM stream;
  for (int32_t value : {77, 12345, -1}) stream.WriteInt32(value);
  stream.Rewind();
  // Starts as true so that the first read is seen to set it to false.
  bool end = true;
  EXPECT_EQ(world_.LoadSpriteRef(stream, &end), s);
  EXPECT_FALSE(end);
  // An id the table does not know gives null just as the end mark does; only the flag lets the
  // reader of a list go on past it.
  EXPECT_EQ(world_.LoadSpriteRef(stream, &end), nullptr);
  EXPECT_FALSE(end);
  EXPECT_EQ(world_.LoadSpriteRef(stream, &end), nullptr);
  EXPECT_TRUE(end);
  // A reader of a single reference takes the end mark for none; a stream that
  // runs short ends a list.
  EXPECT_EQ(world_.LoadSpriteRef(stream), nullptr);
  EXPECT_TRUE(log_.Contains("sprite reference cut short"));
  // All three values are used up, so this read fails. It has to raise the flag, or a loop that
  // reads until the end mark would never stop.
  end = false;
  world_.LoadSpriteRef(stream, &end);
  EXPECT_TRUE(end);
  delete s;
}

TEST_F(SpriteFactoryTest, PlayerUnitsAreNamedByIdAndSidesTakenModuloEight) {
  VID* v = world_.AddVid(1);
  SPRITE* unit = world_.CreateSprite(v, VECTOR3(), 0, nullptr);
  // Side 10 is kept as 10 modulo 8 = 2, so sides that differ by 8 share one place.
  world_.SetPlayerUnit(10, unit);
  EXPECT_EQ(world_.GetPlayerUnit(2), unit);
  EXPECT_EQ(world_.GetPlayerUnit(3), nullptr);
  delete unit;
  EXPECT_EQ(world_.GetPlayerUnit(2), nullptr);
}

}  // namespace
