// Depots: paid orders and the queue's limit, production and the exit,
// numbering the cars of a run, idle frames, the item list's order, the
// attacked and captured events, healing, and the production panel.
#include <gtest/gtest.h>

#include <vector>

#include "engine/data/game_constants.h"
#include "engine/foundation/game_clock.h"
#include "engine/map/map.h"
#include "engine/units/engine.h"
#include "engine/world/mouse.h"
#include "engine/world/sprite_ids.h"
#include "tests/buildings/build_fixture.h"

namespace buildtest {
namespace {

constexpr int kEventDepoAttacked = 13;
constexpr int kEventDepoFree = 14;
constexpr int kEventBuildingCapture = 15;
constexpr int kEventUnitCreated = 23;

class DepoTest : public BuildTest {
 protected:
  // A price is build time / 1000; a unit takes 500 ms per unit of price.
  static constexpr int kRate = 500;
  static constexpr int kTankCost = 3;
  static constexpr int kCarCost = 2;

  DepoTest() { GameConstants.buildTimePerPrice = kRate; }

  // Runs out the current entry's time and takes one command step.
  static void Produce(DEPO* d) {
    d->timer = 0;
    CommandStep(d);
  }
  std::vector<int> Queue(const DEPO* d) const {
    return std::vector<int>(d->queue_type, d->queue_type + d->queue_count);
  }
};

TEST_F(DepoTest, OrdersArePaidAtOnceAndTheEleventhIsRefused) {
  DEPO* d = MakeDepot(1000.0f, 1000.0f);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->queue_limit, 10);
  const int money = Money();
  d->Action(ACT_BUILD_UNIT, kTank, 0, 0);
  EXPECT_EQ(Money(), money - kTankCost);
  EXPECT_EQ(d->current, 1);
  EXPECT_EQ(d->GetCommand(), DEPO::kCommandBuild);
  EXPECT_EQ(d->timer, kTankCost * kRate);
  EXPECT_EQ(d->queue_time[0], kTankCost * kRate);
  for (int i = 1; i < 10; ++i) d->Action(ACT_BUILD_UNIT, kSoldCar, 0, 0);
  EXPECT_EQ(d->queue_count, 10);
  EXPECT_EQ(Money(), money - kTankCost - 9 * kCarCost);
  d->Action(ACT_BUILD_UNIT, kSoldCar, 0, 0);
  EXPECT_EQ(d->queue_count, 10);
  EXPECT_EQ(Money(), money - kTankCost - 9 * kCarCost);
  // Too little money, or a type that is not loaded: dropped without charge.
  DEPO* poor = MakeDepot(2000.0f, 1000.0f, 2);
  world_.GetPlayer(2)->SetMoney(kTankCost - 1);
  EXPECT_FALSE(poor->QueueUnit(kTank));
  poor->Action(ACT_BUILD_UNIT, 3999, 0, 0);
  EXPECT_EQ(poor->queue_count, 0);
  EXPECT_EQ(Money(2), kTankCost - 1);
}

TEST_F(DepoTest, ProductionClearsTheExitButNeverTheDepotTheCursorOrTheGround) {
  struct Case {
    const char* what;
    bool depotSolid;   // the depot itself blocks the unit's place
    bool wall;         // the ground there is too high
    bool tankAtExit;
    bool blockerGone;  // the tank standing at the exit is deleted
  };
  const Case cases[] = {
      {"a tank at the exit", false, false, true, true},
      {"the depot blocks", true, false, false, false},
      {"the ground blocks", false, true, true, false},
  };
  for (const Case& c : cases) {
    world_.ResetIndex(world_.mapSize);
    world_.walls.clear();
    if (c.wall) world_.walls.push_back({990.0f, 990.0f, 1010.0f, 1010.0f, 50.0f});
    world_.GetVid(kDepotType)->MoveMask = c.depotSolid ? 1 : 0;
    world_.GetVid(kDepotType)->Property = c.depotSolid ? P_Hash : 0;
    world_.GetVid(kDepotType)->HalfSize = VECTOR2(10.0f, 10.0f);
    DEPO* d = MakeDepot(1000.0f, 1000.0f);
    SPRITE* blocker = c.tankAtExit ? Make(kTank, 1000.0f, 1000.0f) : nullptr;
    const int32_t blockerId = blocker ? blocker->GetId() : 0;
    const int32_t depotId = d->GetId();
    MOUSE cursor(world_.GetVid(kTank), VECTOR3(1000.0f, 1000.0f, 0.0f), DIRECTION(0), nullptr);
    d->Action(ACT_BUILD_UNIT, kTank, 0, 0);
    Produce(d);
    EXPECT_EQ(SpriteFromId(depotId), d) << c.what;
    if (blocker) {
      EXPECT_EQ(SpriteFromId(blockerId) == nullptr, c.blockerGone) << c.what;
    }
    // The new tank, the cursor (of the same type) and a tank left standing.
    EXPECT_EQ(Count(kTank), 2 + (c.tankAtExit && !c.blockerGone ? 1 : 0)) << c.what;
    EXPECT_EQ(d->queue_count, 0) << c.what;
    EXPECT_FALSE(cursor.IsDead()) << c.what;
  }
}

TEST_F(DepoTest, TheCarsOfOneRunShareATrainNumberAndOnlyTheLastCompletesIt) {
  Track(0, 1000, 100, 0, 20);
  DEPO* d = MakeDepot(1000.0f, 1000.0f, 0);
  for (int i = 0; i < 3; ++i) d->Action(ACT_BUILD_UNIT, kSoldCar, 0, 0);
  std::vector<ENGINE*> made;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d->timer, kCarCost * kRate);
    Produce(d);
    made.push_back(ENGINE::AsEngine(Newest(kSoldCar)));
    ASSERT_NE(made.back(), nullptr);
  }
  for (size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(made[i]->train_number, 0) << i;
    EXPECT_EQ(made[i]->train_complete, i == 2 ? 1 : 0) << i;
    EXPECT_TRUE(made[i]->flags & SF_UNITBIT0) << i;
  }
  EXPECT_EQ(EventCount(kEventUnitCreated), 3);
  EXPECT_TRUE(sound_.Played(DEPO::kSfxUnitOut));
  EXPECT_EQ(d->train_counter, 1);
  EXPECT_EQ(d->current, 0);
  // A further order in the depot's stack keeps the run open.
  d->PushAct(0, ACT_BUILD_UNIT, kSoldCar, 0, 0);
  d->Action(ACT_BUILD_UNIT, kSoldCar, 0, 0);
  Produce(d);
  ENGINE* next = ENGINE::AsEngine(Newest(kSoldCar));
  EXPECT_EQ(next->train_number, 1);
  EXPECT_EQ(next->train_complete, 0);
  EXPECT_EQ(d->train_counter, 1);
}

TEST_F(DepoTest, AnIdleOrFullyPausedDepotIsFreeEveryFrame) {
  DEPO* d = MakeDepot(1000.0f, 1000.0f);
  CommandStep(d);
  EXPECT_EQ(EventCount(kEventDepoFree), 1);
  d->Action(ACT_BUILD_UNIT, kTank, 0, 0);
  d->Action(ACT_BUILD_UNIT, kSoldCar, 0, 0);
  CommandStep(d);
  EXPECT_EQ(EventCount(kEventDepoFree), 1);
  EXPECT_EQ(d->GetAnimation(), ANI_STOP_MOVE);
  EXPECT_EQ(d->TogglePause(0), 1);
  EXPECT_EQ(d->current, 2);  // the next unpaused entry runs
  EXPECT_EQ(d->TogglePause(1), 1);
  EXPECT_EQ(d->current, 0);
  for (int i = 0; i < 3; ++i) CommandStep(d);
  EXPECT_EQ(EventCount(kEventDepoFree), 4);
  EXPECT_EQ(d->GetCommand(), CMD_NONE);
  EXPECT_EQ(d->GetAnimation(), ANI_STAND);
  EXPECT_EQ(d->queue_count, 2);
}

TEST_F(DepoTest, LoadingRegistersTheDepotAndOrdersItsItemList) {
  DEPO* from = MakeDepot(1000.0f, 1000.0f);
  for (int n : {99, 62, 5, 35, 10, 5, 7, 85, 80}) from->AppendInt(n);
  from->PushAct(0, ACT_PAUSE, 100, 0, 0);
  gwtest::ByteStream saved = Save(from);
  DEPO* to = MakeDepot(1500.0f, 1000.0f);
  ACTION_ARG arg(&saved);
  EXPECT_EQ(to->Action(TERRAIN::ACT_LOAD_DATA, arg.Handle(), kMapVersion, 0), 0);
  std::vector<int> items;
  for (int i = 0; i < to->GetIntCount(); ++i) items.push_back(to->GetIntAt(i));
  EXPECT_EQ(items, (std::vector<int>{5, 5, 10, 80, 85, 35, 62, 99, 7}));
  // Saving marks the stack's end for the units, once.
  ASSERT_EQ(from->GetStack(0).Count(), 2);
  EXPECT_EQ(from->GetStack(0)[0].code, ACT_STOP_STACK);
  Save(from);
  EXPECT_EQ(from->GetStack(0).Count(), 2);
  EXPECT_EQ(to->GetStack(0).Count(), 2);
}

TEST_F(DepoTest, AttacksAreReportedOncePerPeriodAndACaptureWhenTheSideChanges) {
  DEPO* d = MakeDepot(1000.0f, 1000.0f);
  SPRITE* enemy = Make(kTank, 300.0f, 300.0f, 1);
  SPRITE* own = Make(kTank, 400.0f, 300.0f, 0);
  d->Action(ACT_DAMAGE, 10, own->GetId(), 0);
  d->Action(ACT_DAMAGE, 0, enemy->GetId(), 0);
  EXPECT_EQ(EventCount(kEventDepoAttacked), 0);
  d->Action(ACT_DAMAGE, 10, enemy->GetId(), 0);
  d->Action(ACT_DAMAGE, 10, enemy->GetId(), 0);
  EXPECT_EQ(EventCount(kEventDepoAttacked), 1);
  EXPECT_EQ(d->GetHp(), 470);
  clock_.StepTo(16384);
  d->MoveZ();
  d->Action(ACT_DAMAGE, 10, enemy->GetId(), 0);
  EXPECT_EQ(EventCount(kEventDepoAttacked), 2);
  // The side: changed, the same again, out of range.
  d->Action(DEPO::ACT_SET_SIDE, 1, 0, 0);
  EXPECT_EQ(d->GetSide(), 1);
  d->Action(DEPO::ACT_SET_SIDE, 1, 0, 0);
  d->Action(DEPO::ACT_SET_SIDE, 9, 0, 0);
  EXPECT_EQ(d->GetSide(), 1);
  EXPECT_EQ(EventCount(kEventBuildingCapture), 1);
}

TEST_F(DepoTest, TheDepotHealsOncePer1024Ms) {
  GameConstants.depotHeal = 7;
  DEPO* d = MakeDepot(1000.0f, 1000.0f);
  d->hp = 50;
  clock_.StepTo(1020);
  d->MoveZ();
  EXPECT_EQ(d->GetHp(), 50);
  clock_.StepTo(1030);
  d->MoveZ();
  EXPECT_EQ(d->GetHp(), 57);
}

TEST_F(DepoTest, AFailedCreationIsReportedAndTriedAgain) {
  DEPO* d = MakeDepot(1000.0f, 1000.0f);
  d->Action(ACT_BUILD_UNIT, kUnmakeable, 0, 0);
  Produce(d);
  Produce(d);
  EXPECT_EQ(log_.Count("Depo can't create unit"), 2) << log_.Text();
  EXPECT_EQ(d->queue_count, 1);
  EXPECT_EQ(d->current, 1);
}

TEST_F(DepoTest, KeepingWorkRequeuesTheFirstEntry) {
  DEPO* d = MakeDepot(1000.0f, 1000.0f);
  d->Action(ACT_BUILD_UNIT, kSoldCar, 0, 0);
  d->Action(DEPO::ACT_KEEP_WORK, 0, 0, 0);
  EXPECT_EQ(d->GetCommand(), CMD_NONE);
  ASSERT_EQ(d->GetStack(0).Count(), 1);
  EXPECT_EQ(d->GetStack(0)[0], ACT(ACT_BUILD_UNIT, kSoldCar, 0, 0));
}

TEST_F(DepoTest, ProgressShowsTheRemainingShareAndGuardsAZeroPriceOrRate) {
  DEPO* d = MakeDepot(1000.0f, 1000.0f);
  d->Action(ACT_BUILD_UNIT, kTank, 0, 0);
  d->Action(ACT_BUILD_UNIT, kQuickUnit, 0, 0);
  d->Action(ACT_BUILD_UNIT, kSoldCar, 0, 0);
  d->timer = 750;  // half of the tank's 1500 ms left
  d->queue_time[2] = 250;
  EXPECT_EQ(d->GetProgress(0), 750 * 255 / kTankCost / kRate);
  EXPECT_EQ(d->GetProgress(2), 250 * 255 / kCarCost / kRate);
  EXPECT_EQ(d->GetProgress(1), DEPO::kNoProgress);  // price 0
  EXPECT_EQ(d->GetProgress(3), DEPO::kNoProgress);  // no such entry
  EXPECT_EQ(d->GetProgress(-1), DEPO::kNoProgress);
  GameConstants.buildTimePerPrice = 0;
  EXPECT_EQ(d->GetProgress(0), DEPO::kNoProgress);
}

TEST_F(DepoTest, PanelOperationsRefundChargeAndRestart) {
  DEPO* d = MakeDepot(1000.0f, 1000.0f);
  const int money = Money();
  d->Action(ACT_BUILD_UNIT, kTank, 0, 0);
  d->Action(ACT_BUILD_UNIT, kSoldCar, 0, 0);
  d->Action(ACT_BUILD_UNIT, kSoldCar, 0, 0);
  d->timer = 400;
  // Removing the running entry refunds it; the next one starts afresh.
  d->RemoveQueued(0);
  EXPECT_EQ(Money(), money - 2 * kCarCost);
  EXPECT_EQ(Queue(d), (std::vector<int>{kSoldCar, kSoldCar}));
  EXPECT_EQ(d->current, 1);
  EXPECT_EQ(d->timer, kCarCost * kRate);
  // Replacing refunds the old price and charges the new one, whatever the
  // money; entry 1 in production is not restarted.
  d->timer = 300;
  world_.GetPlayer(0)->SetMoney(0);
  d->ReplaceQueued(1, kTank);
  EXPECT_EQ(Money(), kCarCost - kTankCost);
  EXPECT_EQ(Queue(d), (std::vector<int>{kSoldCar, kTank}));
  EXPECT_EQ(d->queue_time[1], kTankCost * kRate);
  EXPECT_EQ(d->timer, 300);
  // Moving the running entry down keeps its time and restarts with the other.
  d->MoveDown(0);
  EXPECT_EQ(Queue(d), (std::vector<int>{kTank, kSoldCar}));
  EXPECT_EQ(d->queue_time[1], 300);
  EXPECT_EQ(d->current, 1);
  EXPECT_EQ(d->timer, kTankCost * kRate);
  d->timer = 1000;
  d->MoveUp(1);
  EXPECT_EQ(Queue(d), (std::vector<int>{kSoldCar, kTank}));
  EXPECT_EQ(d->timer, 300);
  EXPECT_EQ(d->queue_time[1], 1000);
  // Out-of-range moves do nothing.
  d->MoveUp(0);
  d->MoveDown(1);
  EXPECT_EQ(Queue(d), (std::vector<int>{kSoldCar, kTank}));
  // Pausing the running entry keeps its time; unpausing it runs it again.
  d->timer = 120;
  EXPECT_EQ(d->TogglePause(0), 1);
  EXPECT_EQ(d->IsPaused(0), 1);
  EXPECT_EQ(d->current, 2);
  EXPECT_EQ(d->timer, 1000);
  EXPECT_EQ(d->TogglePause(0), 0);
  EXPECT_EQ(d->current, 1);
  EXPECT_EQ(d->timer, 120);
  EXPECT_EQ(d->IsPaused(5), 0);
  // Emptying the queue stops production.
  d->RemoveQueued(1);
  d->RemoveQueued(0);
  EXPECT_EQ(d->queue_count, 0);
  EXPECT_EQ(d->current, 0);
  EXPECT_EQ(d->GetCommand(), CMD_NONE);
  EXPECT_EQ(Money(), kCarCost - kTankCost + kTankCost + kCarCost);
}

}  // namespace
}  // namespace buildtest
