// Deletion notices through the record of who names a sprite: on generated
// worlds of units of several sides, active and resting sprites, chains,
// hidden sprites, goals, saved commands, stack lines and map-wide holders,
// deleting sprites one by one leaves every sprite exactly as the walks of
// the unit lists, the active list and the whole index leave it.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/sprite_kinds.h"
#include "tests/world/test_world.h"

namespace deletion_notice {

using gwtest::TestWorld;

constexpr int kUnit = 1, kActive = 2, kResting = 3, kFrame = 4, kUnitSide1 = 5;

// A sprite named by the order of its making, so that two runs compare.
struct Names {
  std::map<int32_t, int> ordinal;
  std::string Of(int32_t id) const {
    if (id == 0) return "0";
    auto it = ordinal.find(id);
    return it == ordinal.end() ? "?" + std::to_string(id) : "#" + std::to_string(it->second);
  }
};

// Everything a deletion notice can change, for every sprite still there.
std::string Snapshot(const std::vector<int32_t>& made, const Names& names) {
  std::ostringstream out;
  for (int32_t id : made) {
    SPRITE* s = SpriteFromId(id);
    if (!s) continue;
    out << names.Of(id) << " cmd" << s->GetCommand() << " ref" << s->GetRefCount() << " goal=";
    if (SPRITE* g = s->GetGoal())
      out << (g->GetId() ? names.Of(g->GetId()) : "marker@" + std::to_string(int(g->GetX())));
    for (int i = 0; i < 4; ++i) {
      const LIST<ACT>& stack = s->GetStack(i);
      out << " |";
      for (int j = 0; j < stack.Count(); ++j)
        out << " " << stack[j].code << ":" << (IsGoalActCode(stack[j].code) ? names.Of(stack[j].var1) : "-");
    }
    out << "\n";
  }
  return out.str();
}

// Builds a world from the seed, deletes its sprites in a drawn order and
// gives the snapshots after each deletion.
std::vector<std::string> DeleteAllOfAWorld(uint32_t seed, bool byWalks) {
  TestWorld world;
  world.AddWeapon(0, 0);
  auto unitType = [](int side1) {
    return [side1](VID& t) {
      t.SpriteClass = B_UNIT;
      t.SpriteType = U_UNIT;
      t.Flags = side1 ? 0 : optActive;
      t.Layer = 3;
    };
  };
  VID* types[] = {
      world.AddVid(kUnit, unitType(0)),
      world.AddVid(kActive, [](VID& t) {
        t.Flags = optActive;
        t.Layer = 2;
      }),
      world.AddVid(kResting, [](VID& t) { t.Layer = 4; }),
      world.AddVid(kFrame, [](VID& t) { t.Layer = 9; }),
      world.AddVid(kUnitSide1, unitType(1)),
  };
  world.Index().SetTellByWalks(byWalks);
  std::mt19937 rng(seed);
  auto below = [&](int n) { return int(rng() % uint32_t(n)); };
  std::vector<int32_t> made;
  Names names;
  const int count = 40 + below(40);
  for (int i = 0; i < count; ++i) {
    SPRITE_CREATE_PARAMS& record = SpriteCreateRecord();
    record.side = below(3);
    SpriteCreateParams = &record;
    VID* t = types[below(5)];
    SPRITE* s = new SPRITE(t, VECTOR3(float(below(4000)), float(below(4000)), 0.0f), 0, nullptr);
    record = SPRITE_CREATE_PARAMS();
    names.ordinal[s->GetId()] = i;
    made.push_back(s->GetId());
  }
  auto any = [&]() { return SpriteFromId(made[size_t(below(int(made.size())))]); };
  for (int k = 0; k < count * 2; ++k) {
    SPRITE* s = any();
    SPRITE* o = any();
    switch (below(8)) {
      case 0:
        s->SetGoal(o);
        break;
      case 1:
        s->SetCommand(CMD_ATTACK, o);
        break;
      case 2:
        s->PushAct(below(4), below(2) ? ACT_ATTACK : ACT_FOLLOW, o->GetId(), 0, 0);
        break;
      case 3:
        // A saved command holds its goal.
        s->SetCommand(CMD_GOTO, o);
        s->Action(70, 0, 0, 0);
        break;
      case 4:
        if (s != o && !o->GetParent() && !o->GetLink() && !s->GetParent()) s->AppendLink(o);
        break;
      case 5:
        world.held.Add(o);
        break;
      case 6:
        if (!s->GetParent()) s->Action(132, 0, 0, 0);  // hidden
        break;
      default:
        s->PushAct(below(4), ACT_MOVE_TO, o->GetId(), 1, 2);
        break;
    }
  }
  std::vector<std::string> snapshots;
  std::vector<int32_t> order = made;
  std::shuffle(order.begin(), order.end(), rng);
  for (int32_t id : order) {
    SPRITE* s = SpriteFromId(id);
    if (!s) continue;  // gone with its chain
    s->Delete();
    snapshots.push_back(Snapshot(made, names));
  }
  world.held.Clear();
  return snapshots;
}

TEST(DeletionNoticeTest, TellingTheSpritesThatNameTheDeletedOneLeavesWhatTheWalksLeave) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    const std::vector<std::string> walked = DeleteAllOfAWorld(seed, true);
    const std::vector<std::string> told = DeleteAllOfAWorld(seed, false);
    ASSERT_EQ(told.size(), walked.size());
    for (size_t i = 0; i < told.size(); ++i) ASSERT_EQ(told[i], walked[i]) << "after deletion " << i;
  }
}

// A sprite that holds the deleted one as its goal lets it go wherever it
// stands: in a layer no walk of the index goes through, out of the index
// when there is none (each of the two naming the other), or as a primitive.
// Freed, the goal would be released again by the holder's next goal or its
// own deletion.
TEST(DeletionNoticeTest, EveryHolderOfAGoalLetsItGo) {
  enum Where { kUnwalkedLayer, kNoIndex, kPrimitive };
  for (Where where : {kUnwalkedLayer, kNoIndex, kPrimitive}) {
    SCOPED_TRACE(where);
    TestWorld world;
    VID* plain = world.AddVid(1);
    VID* offLayer = world.AddVid(2, [](VID& t) { t.Layer = kCellLayers; });
    auto* goal = new SPRITE(plain, VECTOR3(100.0f, 100.0f, 0.0f), 0, nullptr);
    const VECTOR3 at(300.0f, 100.0f, 0.0f);
    SPRITE* holder = where == kPrimitive        ? new PRIMITIVE(plain, at, 0, nullptr)
                     : where == kUnwalkedLayer ? new SPRITE(offLayer, at, 0, nullptr)
                                               : new SPRITE(plain, at, 0, nullptr);
    holder->SetCommand(CMD_FOLLOW, goal);
    goal->SetCommand(CMD_FOLLOW, holder);
    ASSERT_EQ(holder->GetGoal(), goal);
    SPRITE_COLLECTOR* index = GlobalSpriteCollector;
    if (where == kNoIndex) {
      index->Remove(holder);
      index->Remove(goal);
      GlobalSpriteCollector = nullptr;
    }
    goal->Delete();
    EXPECT_EQ(holder->GetGoal(), nullptr);
    EXPECT_EQ(holder->GetCommand(), CMD_NONE);
    holder->Delete();
    GlobalSpriteCollector = index;
  }
}

// What the map's script hid goes with the map: hidden chains, hidden
// sprites that name each other as goals or name sprites still shown; not
// the program's pointer.
TEST(DeletionNoticeTest, HiddenSpritesGoWithTheirIndex) {
  TestWorld world;
  VID* plain = world.AddVid(1);
  auto make = [&](float x) { return new SPRITE(plain, VECTOR3(x, 100.0f, 0.0f), 0, nullptr); };
  SPRITE* head = make(100.0f);
  SPRITE* member = make(100.0f);
  head->AppendLink(member);
  SPRITE* a = make(300.0f);
  SPRITE* b = make(400.0f);
  SPRITE* shown = make(500.0f);
  a->SetCommand(CMD_FOLLOW, b);
  b->SetCommand(CMD_ATTACK, a);
  shown->SetCommand(CMD_FOLLOW, a);
  a->Action(ACT_FOLLOW, shown->GetId(), 0, 0);
  SPRITE* pointer = make(600.0f);
  SPRITE* const oldPointer = MouseCursorSprite;
  MouseCursorSprite = pointer;
  const std::vector<int32_t> hidden = {head->GetId(), member->GetId(), a->GetId(), b->GetId()};
  for (SPRITE* s : {head, a, b, pointer}) s->Action(132, 0, 0, 0);
  world.ResetIndex(VECTOR2(4096.0f, 4096.0f));
  for (int32_t id : hidden) EXPECT_EQ(SpriteFromId(id), nullptr) << id;
  EXPECT_EQ(SpriteFromId(pointer->GetId()), pointer);
  MouseCursorSprite = oldPointer;
  delete pointer;
}

}  // namespace deletion_notice
