// The map's frame step on the manual clock: how far one step moves the game
// clock, the frames-per-second count, the boss key, a requested load, and
// the pause of game time.
#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/game_clock.h"
#include "engine/input/input_map.h"
#include "platform/base/clock.h"
#include "platform/win/window.h"
#include "tests/support/temp_dir.h"
#include "tests/world/test_world.h"

namespace {

// A map that records when its (virtual) load runs.
class StepWorld : public gwtest::TestWorld {
 public:
  StepWorld() : TestWorld(VECTOR2(1024.0f, 1024.0f)) {}
  void Load(STRING name) override {
    loads.push_back(name);
    clockAtLoad = GameClock;
  }
  std::vector<STRING> loads;
  int32_t clockAtLoad = -1;
};

class FrameStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::StartWindowSystem("headless"));
    GameClock = 10;
    PreviousGameClock = 1;
    LastTick = plat::TimeGetTime();
    PreviousTick = LastTick - 10;
    world_ = std::make_unique<StepWorld>();
    // A frame has been drawn: the step keeps the input record as it is.
    world_->CountDrawnFrame();
  }
  void TearDown() override {
    world_.reset();
    plat::StopWindowSystem();
  }
  // One step after `ms` of real time.
  bool StepAfter(unsigned ms) {
    clock_.Advance(ms);
    return world_->Step();
  }

  gwtest::ManualClock clock_{5000};
  std::unique_ptr<StepWorld> world_;
};

TEST_F(FrameStepTest, GameClockAdvancesByCappedRealTimeTimesSpeed) {
  struct Case {
    float speed;
    unsigned realMs;
    int32_t advance;
  } cases[] = {
      {1.0f, 500, 71},  // a stall gives at most 71 ms
      {0.5f, 500, 35},  // 71 x 0.5 = 35.5, truncated
      {1.0f, 16, 16},  {1.0f, 71, 71}, {1.0f, 72, 71}, {2.0f, 10, 20},
      {0.0f, 500, 0},  // speed 0: the clock stands
  };
  for (const Case& c : cases) {
    world_->SetSpeed(c.speed);
    const int32_t before = GameClock;
    const uint32_t tickBefore = LastTick;
    world_->Step();  // the step waits for the timer when it has not moved
    const int32_t first = GameClock;
    StepAfter(c.realMs);
    EXPECT_EQ(GameClock - first, c.advance) << "speed " << c.speed << " after " << c.realMs << " ms";
    EXPECT_EQ(PreviousGameClock, first);
    EXPECT_GT(LastTick, tickBefore);
    EXPECT_GE(first, before);
  }
}

TEST_F(FrameStepTest, StepWithoutElapsedTimeWaitsForTheNextTick) {
  const uint32_t before = plat::TimeGetTime();
  world_->Step();
  // The manual clock moves only while the step sleeps for it.
  EXPECT_EQ(LastTick, before + 1);
  EXPECT_EQ(PreviousTick, before);
}

TEST_F(FrameStepTest, FramesPerSecondChangesOncePerSecondWithTheFramesCounted) {
  world_->SetSpeed(0.0f);  // frames and fps go on while the game clock stands
  // The first step counts against the clock's start: it sets the second's mark.
  StepAfter(100);
  EXPECT_EQ(world_->GetFps(), 1);
  std::vector<int> fps;
  for (int i = 0; i < 25; ++i) {
    StepAfter(100);
    fps.push_back(world_->GetFps());
  }
  EXPECT_EQ(GameClock, 10);
  // The 10th step after the mark reaches 1000 ms.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(fps[size_t(i)], 1) << i;
  for (int i = 9; i < 19; ++i) EXPECT_EQ(fps[size_t(i)], 10) << i;
  for (int i = 19; i < 25; ++i) EXPECT_EQ(fps[size_t(i)], 10) << i;
  EXPECT_EQ(world_->GetFrameCounter(), 5);
}

TEST_F(FrameStepTest, BossKeyEndsAfterThePumpAndKeepsTheQuitFlag) {
  // A message posted before the step is still handled by its pump.
  static int handled = 0;
  handled = 0;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER + 1) ++handled;
    return plat::DefWindowProc(h, m, w, l);
  };
  wc.lpszClassName = "FrameStepProbe";
  plat::RegisterClass(wc);
  HWND probe = plat::CreateWindowEx(0, "FrameStepProbe", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(probe, nullptr);

  EXPECT_FALSE(StepAfter(16));
  plat::PostMessage(probe, WM_USER + 1, 0, 0);
  world_->GetInput().Press(IA_BOSS, 1);
  EXPECT_TRUE(StepAfter(16));
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(world_->TestFlag(MAP_QUIT));
  // The key let go: the flag stays and every step ends the program.
  world_->GetInput().Release(IA_BOSS, 1);
  EXPECT_TRUE(StepAfter(16));
  EXPECT_TRUE(world_->TestFlag(MAP_QUIT));
  plat::DestroyWindow(probe);
}

TEST_F(FrameStepTest, QuitMessageEndsTheStepAtOnce) {
  plat::PostQuitMessage(0);
  EXPECT_TRUE(StepAfter(16));
  EXPECT_FALSE(world_->TestFlag(MAP_QUIT));
}

TEST_F(FrameStepTest, RequestedLoadRunsBeforeTheClockMoves) {
  world_->RequestLoad("maps\\next.map");
  const int32_t before = GameClock;
  StepAfter(40);
  ASSERT_EQ(world_->loads.size(), 1u);
  EXPECT_STREQ(world_->loads[0].c_str(), "maps\\next.map");
  EXPECT_EQ(world_->clockAtLoad, before);
  EXPECT_EQ(GameClock, before + 40);
  EXPECT_FALSE(world_->TestFlag(MAP_LOAD_REQUESTED));
  StepAfter(40);
  EXPECT_EQ(world_->loads.size(), 1u);
}

TEST_F(FrameStepTest, InputIsResetUntilAFrameIsDrawn) {
  StepWorld fresh;  // no frame drawn since its load
  fresh.GetInput().Press(IA_BOSS, 1);
  clock_.Advance(16);
  // The boss key of this step is seen before the reset ...
  EXPECT_TRUE(fresh.Step());
  // ... and gone after it.
  EXPECT_EQ(fresh.GetInput().Get(IA_BOSS), 0);
}

TEST_F(FrameStepTest, PausingTwiceKeepsTheFirstMomentAndResumingTakesThePauseBack) {
  StepAfter(30);
  const int32_t pausedAt = GameClock;
  world_->PauseTime();
  EXPECT_TRUE(world_->IsTimePaused());
  for (int side = 0; side < 8; ++side) EXPECT_TRUE(world_->GetPlayer(side)->IsPaused());
  StepAfter(50);  // the clock goes on while paused
  EXPECT_EQ(GameClock, pausedAt + 50);
  world_->PauseTime();
  EXPECT_EQ(world_->GetPausedAt(), pausedAt);
  StepAfter(50);

  world_->ResumeTime();
  EXPECT_FALSE(world_->IsTimePaused());
  EXPECT_EQ(GameClock, pausedAt);
  EXPECT_EQ(PreviousGameClock, pausedAt - 10);
  for (int side = 0; side < 8; ++side) EXPECT_FALSE(world_->GetPlayer(side)->IsPaused());

  // Resuming while running changes nothing but the flag.
  StepAfter(20);
  const int32_t clock = GameClock;
  world_->ResumeTime();
  EXPECT_EQ(GameClock, clock);
}

TEST_F(FrameStepTest, FlaggedSpritesMadeDuringAPauseHaveAgeZeroAfterIt) {
  VID* active = world_->AddVid(1, [](VID& t) { t.Flags = optActive; });
  VID* plain = world_->AddVid(2, [](VID& t) { t.Flags = 0; });
  SPRITE* before = world_->CreateSprite(active, VECTOR3(100, 100, 0), DIRECTION(0), nullptr);
  ASSERT_NE(before, nullptr);
  const int32_t bornBefore = before->birthTime;
  StepAfter(30);
  world_->PauseTime();
  const int32_t pausedAt = GameClock;
  StepAfter(60);
  SPRITE* during = world_->CreateSprite(active, VECTOR3(200, 100, 0), DIRECTION(0), nullptr);
  SPRITE* unflagged = world_->CreateSprite(plain, VECTOR3(300, 100, 0), DIRECTION(0), nullptr);
  ASSERT_NE(during, nullptr);
  ASSERT_NE(unflagged, nullptr);
  ASSERT_GT(during->birthTime, pausedAt);
  const int32_t unflaggedBorn = unflagged->birthTime;

  world_->ResumeTime();
  EXPECT_EQ(GameClock - during->birthTime, 0);
  EXPECT_EQ(before->birthTime, bornBefore);
  // Only the flagged list is walked.
  EXPECT_EQ(unflagged->birthTime, unflaggedBorn);
}

}  // namespace
