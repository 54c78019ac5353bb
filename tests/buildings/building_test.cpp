// Buildings: taking an order, the build time, placing the unit with a
// spread, a blocked exit, handing over orders, saving, keeping work, and
// taking over a train car.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/map/map.h"
#include "engine/units/engine.h"
#include "engine/world/sprite_ids.h"
#include "tests/buildings/build_fixture.h"

namespace buildtest {
namespace {

class BuildingTest : public BuildTest {
 protected:
  // Runs out the build time and takes one command step; the unit made, if
  // any (the newest sprite of the type).
  SPRITE* Finish(BUILDING* b) {
    // Takes the count before the step, because a step that builds nothing leaves it unchanged.
    // Without the comparison, Newest could hand back a tank from an earlier build. Both calls look
    // for kTank of the building's own side, so an order for another type gives nullptr here even
    // when it succeeds.
    const int before = Count(kTank, b->GetSide());
    b->timer = 0;
    CommandStep(b);
    if (Count(kTank, b->GetSide()) == before) return nullptr;
    return Newest(kTank, b->GetSide());
  }
};

TEST_F(BuildingTest, AnOrderStartsTheBuildTimeAndABusyBuildingDropsTheNext) {
  BUILDING* b = MakeBuilding(1000.0f, 1000.0f);
  ASSERT_NE(b, nullptr);
  b->Action(ACT_BUILD_UNIT, kTank, 1100, 1000);
  EXPECT_EQ(b->GetCommand(), BUILDING::kCommandBuild);
  EXPECT_EQ(b->build_type, world_.GetVid(kTank));
  // The full build time of the tank type, in milliseconds. Setting the timer to 1234 below gives
  // it a value that a restart would overwrite.
  EXPECT_EQ(b->timer, 3000);
  EXPECT_EQ(b->target_x, 1100);
  b->timer = 1234;
  // The second order differs from the first in its type, so accepting it would show in build_type
  // as well as in the timer.
  b->Action(ACT_BUILD_UNIT, kSoldCar, 0, 0);
  EXPECT_EQ(b->build_type, world_.GetVid(kTank));
  EXPECT_EQ(b->timer, 1234);
  // Nothing comes out while the time runs.
  CommandStep(b);
  EXPECT_EQ(Count(kTank), 0);
  b->timer = 0;
  CommandStep(b);
  EXPECT_EQ(Count(kTank), 1);
  EXPECT_EQ(b->GetCommand(), CMD_NONE);
  EXPECT_EQ(b->build_type, nullptr);
}

TEST_F(BuildingTest, NumberZeroPicksAUnitTypeOfTheItemListOrReportsMinusOne) {
  BUILDING* b = MakeBuilding(1000.0f, 1000.0f);
  // The item list now holds one entry that cannot be built, so number 0 finds no candidate and the
  // building stays without a command.
  b->AppendInt(kBuildingType);  // not a unit type
  b->Action(ACT_BUILD_UNIT, 0, 0, 0);
  EXPECT_EQ(b->GetCommand(), CMD_NONE);
  EXPECT_TRUE(log_.Contains("in ACT_BUILD_UNIT")) << log_.Text();
  // The failed choice is -1, printed as 32-bit hexadecimal. The unknown type below follows the
  // same format: 3999 = 15 * 256 + 9 * 16 + 15, which is F9F.
  EXPECT_TRUE(log_.Contains("0xFFFFFFFF Couldn't create the in ACT_BUILD_UNIT")) << log_.Text();
  // An unknown number is reported with itself.
  b->Action(ACT_BUILD_UNIT, 3999, 0, 0);
  EXPECT_TRUE(log_.Contains("0xF9F Couldn't create the in ACT_BUILD_UNIT")) << log_.Text();
  // The list now has two entries, of which the tank alone is a unit type, so the expected choice
  // is certain however the entry is picked.
  b->AppendInt(kTank);
  b->Action(ACT_BUILD_UNIT, 0, 0, 0);
  EXPECT_EQ(b->build_type, world_.GetVid(kTank));
}

TEST_F(BuildingTest, ANegativeTargetSpreadsUnitsEvenlyAroundTheBuilding) {
  BUILDING* b = MakeBuilding(1000.0f, 1000.0f);
  std::set<int> offsets;
  // The many rounds make it very unlikely that a place is missed. With 101 equally likely offsets,
  // a given one stays out of 1500 draws with a chance of (100/101)^1500, about 3 in 10 million,
  // and so one of the 101 is missing in about 1 of 30000 runs.
  for (int i = 0; i < 1500; ++i) {
    // The negative x asks for a spread of 100 to either side, while the positive y is taken as a
    // map position: every unit must stand at y 600.
    b->Action(ACT_BUILD_UNIT, kTank, -100, 600);
    SPRITE* unit = Finish(b);
    ASSERT_NE(unit, nullptr) << i;
    EXPECT_EQ(unit->GetY(), 600.0f);
    offsets.insert(int(unit->GetX() - b->GetX()));
    // Takes the tank away again so that it does not stand in the place of a later one.
    unit->Delete();
  }
  // Every even offset from -100 to 100, and nothing else.
  EXPECT_EQ(offsets.size(), 101u);
  // A set is sorted, so its ends are the smallest and largest offset. Together with the size of
  // 101 and the evenness check, they leave no gap between -100 and 100.
  EXPECT_EQ(*offsets.begin(), -100);
  EXPECT_EQ(*offsets.rbegin(), 100);
  for (int o : offsets) EXPECT_EQ(o % 2, 0) << o;
  // Both 0: at the building itself.
  b->Action(ACT_BUILD_UNIT, kTank, 0, 0);
  SPRITE* unit = Finish(b);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->GetCoor2(), b->GetCoor2());
  EXPECT_EQ(unit->GetSide(), b->GetSide());
}

TEST_F(BuildingTest, ABlockedExitIsRetriedEveryFrameThenEvery100Ms) {
  BUILDING* b = MakeBuilding(1000.0f, 1000.0f);
  SPRITE* rock = Make(kRock, 1200.0f, 1000.0f);
  b->Action(ACT_BUILD_UNIT, kTank, 1200, 1000);
  b->timer = 0;
  // The first five blocked tries leave the timer at 0, so the next command step tries again. The
  // sixth sets it to kBlockedRetry.
  for (int tries = 1; tries <= 5; ++tries) {
    CommandStep(b);
    EXPECT_EQ(b->blocked_tries, tries);
    EXPECT_EQ(b->timer, 0);
  }
  CommandStep(b);
  EXPECT_EQ(b->blocked_tries, 6);
  EXPECT_EQ(b->timer, BUILDING::kBlockedRetry);
  // While the retry time runs nothing is tried.
  CommandStep(b);
  EXPECT_EQ(b->blocked_tries, 6);
  rock->Delete();
  b->timer = 0;
  CommandStep(b);
  // A successful exit also clears the count of tries.
  EXPECT_EQ(b->blocked_tries, 0);
  EXPECT_EQ(Count(kTank), 1);
}

TEST_F(BuildingTest, BuiltUnitsTakeTheOrdersBelowTheStopMarkAndTheLightLook) {
  BUILDING* b = MakeBuilding(1000.0f, 1000.0f);
  // PushAct appends, so the stack reads move, pause, stop mark, build order from index 0 up. The
  // new tank gets the two lines at the lower indices and neither the mark nor the order above it.
  b->PushAct(0, ACT_MOVE, 1500, 1500, 0);
  b->PushAct(0, ACT_PAUSE, 200, 0, 0);
  b->PushAct(0, ACT_STOP_STACK, 0, 0, 0);
  b->PushAct(0, ACT_BUILD_UNIT, kTank, 0, 0);
  world_.GetVid(kBuildingType)->Property |= P_DblLight;
  b->SetScale(VECTOR3(2.0f, 2.0f, 1.0f));
  b->SetGamma(GAMMA::FromPacked(0x10203040u));
  b->SetTeam(3);
  b->Action(ACT_BUILD_UNIT, kTank, 1200, 1000);
  SPRITE* unit = Finish(b);
  ASSERT_NE(unit, nullptr);
  const LIST<ACT>& stack = unit->GetStack(0);
  ASSERT_EQ(stack.Count(), 2);
  EXPECT_EQ(stack[0], ACT(ACT_MOVE, 1500, 1500, 0));
  EXPECT_EQ(stack[1], ACT(ACT_PAUSE, 200, 0, 0));
  EXPECT_EQ(unit->GetScale(), VECTOR3(2.0f, 2.0f, 1.0f));
  EXPECT_EQ(unit->GetExGamma().ToPacked(), b->GetExGamma().ToPacked());
  EXPECT_EQ(unit->GetTeam(), 3);
  // Without the marker the unit starts with empty stacks.
  b->ClearStack(0);
  b->Action(ACT_BUILD_UNIT, kTank, 1300, 1000);
  unit = Finish(b);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->GetStack(0).Count(), 0);
}

TEST_F(BuildingTest, SavingMarksAStackOfMovesAndKeepingWorkRequeuesTheOrder) {
  // One stack, pushed in the order of its lines, and whether saving puts a stop mark into it.
  struct Case {
    std::vector<ACT> lines;
    bool marked;
  };
  // A move without a mark gets one, a stack without a move is left alone, and one that already
  // holds a mark does not get a second.
  const Case cases[] = {
      {{ACT(ACT_MOVE, 1, 2, 0)}, true},
      {{ACT(ACT_PAUSE, 100, 0, 0)}, false},
      {{ACT(ACT_STOP_STACK, 0, 0, 0), ACT(ACT_MOVE, 1, 2, 0)}, false},
  };
  for (const Case& c : cases) {
    BUILDING* b = MakeBuilding(1000.0f, 1000.0f);
    for (const ACT& a : c.lines) b->PushAct(0, a.code, a.var1, a.var2, a.var3);
    // Saving changes the building's own stack, not just the saved bytes: the checks below read the
    // stack of the building itself.
    gwtest::ByteStream saved = Save(b);
    EXPECT_FALSE(saved.bytes.empty());
    const LIST<ACT>& stack = b->GetStack(0);
    EXPECT_EQ(stack.Count(), int(c.lines.size()) + (c.marked ? 1 : 0));
    // The mark goes in at index 0, below the lines already there, so that none of them lie under
    // it.
    EXPECT_EQ(stack[0].code == ACT_STOP_STACK, c.marked || c.lines[0].code == ACT_STOP_STACK);
    b->Delete();
  }
  BUILDING* b = MakeBuilding(1000.0f, 1000.0f);
  b->Action(ACT_BUILD_UNIT, kTank, 0, 0);
  b->PushAct(0, ACT_PAUSE, 10, 0, 0);
  b->Action(BUILDING::ACT_KEEP_WORK, 0, 0, 0);
  EXPECT_EQ(b->GetCommand(), CMD_NONE);
  ASSERT_EQ(b->GetStack(0).Count(), 2);
  // The interrupted order goes below the pause that was pushed later, at index 0, with its unit
  // number and target unchanged.
  EXPECT_EQ(b->GetStack(0)[0], ACT(ACT_BUILD_UNIT, kTank, 0, 0));
}

TEST_F(BuildingTest, ANetworkGameReportsABuildThatBreaksSynchronisation) {
  world_.network = 1;
  // The report needs both a network game and a unit type with this flag.
  world_.GetVid(kTank)->Flags |= VF_SYNC;
  BUILDING* b = MakeBuilding(1000.0f, 1000.0f);
  b->Action(ACT_BUILD_UNIT, kTank, 0, 0);
  EXPECT_TRUE(log_.Contains("(synchro)in ACT_BUILD_UNIT")) << log_.Text();
  EXPECT_EQ(b->GetCommand(), BUILDING::kCommandBuild);  // it goes on
}

TEST_F(BuildingTest, CaptureTrainTakesAnEnemyCarAndServicesItOnce) {
  // Cars found by the spatial index.
  for (int type : {kLoco, kWagon, kArmedWagon}) world_.GetVid(type)->Property |= P_Hash;
  Track(0, 500, 100, 0, 20);
  ENGINE* loco = MakeCar(kLoco, 560.0f, 500.0f, DIRECTION(64), 1);
  ENGINE* wagon = MakeCar(kArmedWagon, 520.0f, 500.0f, DIRECTION(64), 0);
  ASSERT_TRUE(loco && wagon);
  // The capture rests on the wagon being coupled to a puller of side 1, so the test stops here if
  // the two cars did not join.
  ASSERT_TRUE(wagon->IsInTrain(loco));
  BUILDING* b = MakeBuilding(wagon->GetX(), wagon->GetY() + 5.0f, 1);
  SPRITE* attacker = Make(kTank, 300.0f, 300.0f, 0);
  attacker->SetCommand(CMD_ATTACK, wagon);
  wagon->hp = 40;
  // A single call does both steps: it changes the wagon's side and, as the wagon then belongs to
  // the building's side, restores its 40 hit points to 100.
  b->CaptureTrain();
  EXPECT_EQ(wagon->GetSide(), 1);
  EXPECT_EQ(wagon->GetVid()->GetPlayerCount3(0), 1);  // counted for the side it left
  EXPECT_EQ(wagon->GetGunner()->GetTimer(), 6000);
  EXPECT_EQ(b->service_flag, 1);
  EXPECT_EQ(attacker->GetCommand(), CMD_NONE);
  // Now of the building's side: serviced once.
  EXPECT_EQ(wagon->GetHp(), 100);
  EXPECT_EQ(b->serviced_car, wagon->GetId());
  EXPECT_EQ(b->GetAnimation(), ANI_STOP_MOVE);
  // The building remembers the id in serviced_car, so damaging the same car again and repeating
  // the call leaves it at 40.
  wagon->hp = 40;
  b->CaptureTrain();
  EXPECT_EQ(wagon->GetHp(), 40);
  // An enemy car without a puller of another side stays as it is.
  ResetCars();
  ENGINE* lone = MakeCar(kWagon, 520.0f, 500.0f, DIRECTION(64), 0);
  b = MakeBuilding(lone->GetX(), lone->GetY(), 1);
  b->CaptureTrain();
  EXPECT_EQ(lone->GetSide(), 0);
  EXPECT_EQ(b->serviced_car, 0);
  EXPECT_EQ(b->GetAnimation(), ANI_STAND);
}

}  // namespace
}  // namespace buildtest
