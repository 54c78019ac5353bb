// SPRITE::DoCommand over a manual game clock: the frame gate, the stack
// rotation and its waits, pauses, life times, the death blast, the weapon
// curve, falling off the world, and sprites deleted during their own step.
#include <algorithm>
#include <cmath>

#include "engine/foundation/random.h"
#include "engine/map/weapon.h"
#include "engine/world/sprite_collector.h"
#include "tests/command/command_fixture.h"

namespace gwtest {
namespace {

using CommandStepTest = CommandTest;

TEST_F(CommandStepTest, EmptyStacksChooseTheAnimationAtEachAnimationEnd) {
  RecordingSprite* s = MakeRecorder(AnimatedVid(5, 3, 100));
  s->CreateExData();
  for (int n = 0; n < 12; ++n) Step(s, 100);
  // Twelve frame advances over three frames: four animation ends.
  EXPECT_EQ(s->CountOf(130), 4);
  EXPECT_EQ(s->acts.size(), 4u);
}

TEST_F(CommandStepTest, StacksTakeTurnsLineByLine) {
  RecordingSprite* s = MakeRecorder(AnimatedVid(5, 1, 100));
  for (int n = 0; n < 3; ++n) {
    s->PushAct(0, 160, n, 0, 0);
    s->PushAct(2, 162, n, 0, 0);
  }
  for (int n = 0; n < 6; ++n) Step(s, 100);
  EXPECT_EQ(s->Codes(), (std::vector<int>{162, 160, 162, 160, 162, 160}));
  // The lines come off the top: the last pushed first.
  EXPECT_EQ(s->acts[0].var1, 2);
  EXPECT_EQ(s->acts[5].var1, 0);
  Step(s, 100);
  EXPECT_EQ(s->acts.back().code, 130);  // all empty again
}

TEST_F(CommandStepTest, AWaitLineIsRetriedAndTheNextLineRunsInTheSameStep) {
  RecordingSprite* s = MakeRecorder(AnimatedVid(5, 2, 100));
  s->PushAct(0, 170, 1, 2, 3);
  s->PushAct(0, ACT_WHILE_NOT_SCRIPT_VAR, 5, 1, 0);
  for (int n = 0; n < 8; ++n) Step(s, 100);
  EXPECT_TRUE(s->acts.empty());
  EXPECT_EQ(s->GetStack(0).Count(), 2);  // put back each time
  world_.actionVars[5] = 1;
  Step(s, 100);
  EXPECT_TRUE(s->acts.empty());  // not an animation end
  Step(s, 100);
  ASSERT_EQ(s->acts.size(), 1u);
  EXPECT_EQ(s->acts[0], ACT(170, 1, 2, 3));
  EXPECT_EQ(s->GetStack(0).Count(), 0);
}

TEST_F(CommandStepTest, QuestAndTriggerWaits) {
  RecordingSprite* s = MakeRecorder(AnimatedVid(5, 1, 100));
  s->PushAct(0, 171, 0, 0, 0);
  s->PushAct(0, ACT_FLAGMAN_TRIGGER, 600, 500, 50);
  s->PushAct(0, 172, 0, 0, 0);
  s->PushAct(0, ACT_WHILE_NOT_QUEST, 2, 1, 0);
  // Every quest the player is asked about is not done yet: the line waits,
  // without a report.
  for (int i = 0; i < 3; ++i) {
    Step(s, 100);
    EXPECT_TRUE(s->acts.empty());
  }
  EXPECT_FALSE(Reported("Invalid quest number"));
  // Without the quest line, the line below it runs and the trigger waits.
  s->ClearStack(0);
  s->PushAct(0, 171, 0, 0, 0);
  s->PushAct(0, ACT_FLAGMAN_TRIGGER, 600, 500, 50);
  s->PushAct(0, 172, 0, 0, 0);
  Step(s, 100);
  EXPECT_EQ(s->Codes(), std::vector<int>{172});
  // The trigger waits for the current player's unit within var3 of the point.
  SPRITE* unit = Make(world_.AddVid(6), VECTOR3(700.0f, 500.0f, 0.0f));
  world_.SetPlayerUnit(0, unit);
  Step(s, 100);
  EXPECT_EQ(s->Codes(), std::vector<int>{172});
  unit->SetCoor(VECTOR3(620.0f, 500.0f, 0.0f));
  Step(s, 100);
  EXPECT_EQ(s->Codes(), (std::vector<int>{172, 171}));
}

TEST_F(CommandStepTest, ASpriteBornThisFrameDoesNotAdvance) {
  Tick(100);
  RecordingSprite* s = MakeRecorder(AnimatedVid(5, 3, 0));
  s->PushAct(0, 160, 0, 0, 0);
  int frame = s->GetFrame();
  s->DoCommand();
  EXPECT_EQ(s->GetFrame(), frame);
  EXPECT_TRUE(s->acts.empty());
  Step(s, 10);
  EXPECT_EQ(s->GetFrame(), frame + 1);
}

TEST_F(CommandStepTest, APauseEndsAfterItsTimeWhateverTheAnimation) {
  SPRITE* s = Make(AnimatedVid(5, 4, 70));
  s->Action(ACT_PAUSE, 3000, 0, 0);
  ASSERT_EQ(s->GetCommand(), CMD_PAUSE);
  for (int n = 0; n < 29; ++n) Step(s, 100);
  EXPECT_EQ(s->GetCommand(), CMD_PAUSE);
  Step(s, 100);
  EXPECT_EQ(s->GetCommand(), CMD_NONE);
  EXPECT_EQ(s->GetTimer(), 0);
}

TEST_F(CommandStepTest, AWaitingPauseEndsAtTheFirstAnimationEndWhenNobodyIsBusy) {
  SPRITE* s = Make(AnimatedVid(5, 2, 100));
  BusySprite* unit = new BusySprite(world_.AddVid(6), VECTOR3(50.0f, 50.0f, 0.0f), 0, nullptr);
  world_.SetPlayerUnit(0, unit);
  s->Action(ACT_PAUSE, 3000, 0, 1);
  for (int n = 0; n < 10; ++n) Step(s, 100);
  EXPECT_EQ(s->GetCommand(), CMD_PAUSE);  // the player's unit is busy
  unit->busy = 0;
  Step(s, 100);
  Step(s, 100);
  EXPECT_EQ(s->GetCommand(), CMD_NONE);
  EXPECT_FALSE(s->flags & SF_PAUSEWAIT);
  EXPECT_LT(GameClock - 1000, 3000);
}

TEST_F(CommandStepTest, LifeTimeStartsDeathAtTheFirstAdvanceAfterIt) {
  VID* v = AnimatedVid(5, 1, 100, [](VID& t) {
    t.LifeTime = 5000;
    t.NeedsStep = 1;
    t.NoFrame[ANI_DEATH] = 3;
    t.AnimFrameCount[ANI_DEATH] = 3;
    t.FrameSpeed[ANI_DEATH] = 100;
  });
  SPRITE* s = Make(v);
  ASSERT_NE(s->GetExData(), nullptr);
  while (GameClock < 1000 + 4900) Step(s, 100);
  EXPECT_EQ(s->GetAnimation(), ANI_STAND);
  Step(s, 100);
  EXPECT_EQ(GameClock, 6000);
  EXPECT_EQ(s->GetAnimation(), ANI_DEATH);
  // The death animation runs out and the sprite deletes itself.
  int32_t id = s->GetId();
  for (int n = 0; n < 4 && Alive(id); ++n) Step(s, 100);
  EXPECT_FALSE(Alive(id));
}

TEST_F(CommandStepTest, DeathBlastFromTheListDamagesAndPushesByDistance) {
  VID* shell = AnimatedVid(5, 1, 100, [](VID& t) {
    t.Flags |= VF_SYNC;
    t.Property |= P_RadialDamage;
    t.NoFrame[ANI_DEATH] = 1;
    t.AnimFrameCount[ANI_DEATH] = 1;
    t.FrameSpeed[ANI_DEATH] = 100;
  });
  int heavy = world_.AddWeapon(0, 0);
  world_.GetWeapons()[size_t(heavy)].SetFloat(3, 5.0f);  // mass
  VID* tank = world_.AddVid(6, [&](VID& t) {
    t.Property |= P_Hash;
    t.MaxHp = 100;
    t.NWeapon = heavy;
  });
  world_.AssignWeapon(*tank);
  RecordingSprite* target = MakeRecorder(tank, VECTOR3(550.0f, 500.0f, 0.0f));
  SPRITE* s = Make(shell, VECTOR3(500.0f, 500.0f, 0.0f));
  for (int v : {123456, 100, 10, 20, 2048}) s->AppendInt(v);
  s->ChangeAnimation(ANI_DEATH);
  SeedCrtRandom(99);
  int expected = int(float(10 + RandomCrt(10)) * 0.75f);
  SeedCrtRandom(99);
  int32_t id = s->GetId();
  Step(s, 100);
  EXPECT_FALSE(Alive(id));
  ASSERT_EQ(target->CountOf(ACT_DAMAGE), 1);
  EXPECT_EQ(target->acts[0], ACT(ACT_DAMAGE, expected, id, 0));
  EXPECT_NEAR(target->push.x, 2.0f / (5.0f + 15.0f), 1e-6f);
  EXPECT_EQ(target->push.y, 0.0f);
}

TEST_F(CommandStepTest, DeathBlastSparesFriendsAndPushesNothingWithoutAMass) {
  VID* shell = AnimatedVid(5, 1, 100, [](VID& t) {
    t.Property |= P_NotDamageForFriend;
    t.DeathRange = 60.0f;
    t.DeathDamageMinMax[0] = t.DeathDamageMinMax[1] = 30;
    t.DeathPush = 4.0f;
    t.NoFrame[ANI_DEATH] = 1;
    t.AnimFrameCount[ANI_DEATH] = 1;
  });
  int weightless = world_.AddWeapon(0, 0);
  world_.GetWeapons()[size_t(weightless)].SetFloat(3, -15.0f);
  VID* tank = world_.AddVid(6, [&](VID& t) {
    t.Property |= P_Hash;
    t.MaxHp = 100;
    t.NWeapon = weightless;
  });
  world_.AssignWeapon(*tank);
  RecordingSprite* foe = MakeRecorder(tank, VECTOR3(530.0f, 500.0f, 0.0f));
  RecordingSprite* friendly = MakeRecorder(tank, VECTOR3(470.0f, 500.0f, 0.0f));
  // Side 0 is its own friend by default: the foe stands on side 1.
  foe->SetSide(1);
  friendly->SetSide(2);
  world_.GetPlayer(0)->SetRelation(2, kRelationFriendly);
  SPRITE* s = Make(shell, VECTOR3(500.0f, 500.0f, 0.0f));
  s->ChangeAnimation(ANI_DEATH);
  Step(s, 100);
  ASSERT_EQ(foe->CountOf(ACT_DAMAGE), 1);
  EXPECT_EQ(foe->acts[0].var1, 30);  // the full damage without radial fall-off
  EXPECT_EQ(friendly->CountOf(ACT_DAMAGE), 0);
  EXPECT_EQ(foe->push, VECTOR3());  // mass + 15 is 0: no push
}

TEST_F(CommandStepTest, BuiltTerrainOutlivesItsDeathAndStopsTakingSteps) {
  VID* v = AnimatedVid(5, 1, 100, [](VID& t) {
    t.Flags |= optActive;
    t.SpriteClass = B_BUILDED_TERRAIN;
    t.NoFrame[ANI_DEATH] = 1;
    t.AnimFrameCount[ANI_DEATH] = 1;
  });
  SPRITE* wall = world_.CreateSprite(v, VECTOR3(500.0f, 500.0f, 0.0f), 0, nullptr);
  ASSERT_NE(wall, nullptr);
  ASSERT_NE(world_.Index().GetActiveList().Find(wall), -1);
  wall->ChangeAnimation(ANI_DEATH);
  Step(wall, 100);
  EXPECT_TRUE(Alive(wall->GetId()));
  EXPECT_EQ(world_.Index().GetActiveList().Find(wall), -1);
  EXPECT_EQ(wall->GetFrame(), wall->GetLastFrame());
}

TEST_F(CommandStepTest, FallingBelowTheWorldIsReportedAndDeletes) {
  SPRITE* s = Make(AnimatedVid(5, 1, 100), VECTOR3(500.0f, 500.0f, -20000.0f));
  int32_t id = s->GetId();
  Step(s, 100);
  EXPECT_FALSE(Alive(id));
  EXPECT_TRUE(Reported("Invalid z coor"));
}

TEST_F(CommandStepTest, ACommandWithoutGoalIsReportedAndDropped) {
  SPRITE* s = Make(AnimatedVid(5, 1, 100));
  s->SetCommandBits(CMD_FOLLOW);
  Step(s, 100);
  EXPECT_EQ(s->GetCommand(), CMD_NONE);
  EXPECT_TRUE(Reported("8 command need goal, but goal == NULL"));
}

TEST_F(CommandStepTest, TheTurnCommandTurnsToTheGoalsDirectionThenEnds) {
  SPRITE* s = Make(AnimatedVid(5, 1, 100, [](VID& t) { t.RotationPeriod = 999999.0f; }));
  s->Action(ACT_ROTATE, 96, 0, 0);
  ASSERT_EQ(s->GetCommand(), CMD_TURN);
  Step(s, 10);
  EXPECT_EQ(s->GetDirection().GetValue(), 96);
  Step(s, 10);
  EXPECT_EQ(s->GetCommand(), CMD_NONE);
}

TEST_F(CommandStepTest, WeaponCurvePhaseStaysWithinItsTableAndRestarts) {
  int curve = world_.AddWeapon(0, 0);
  WEAPON& w = world_.GetWeapons()[size_t(curve)];
  w.SetInt(23, 1000);
  // Two equal time points make a segment of no width.
  const float times[8] = {0.0f, 0.1f, 0.2f, 0.3f, 0.5f, 0.5f, 0.5f, 1.0f};
  for (int i = 0; i < 8; ++i) {
    w.SetFloat(24 + i, times[i]);
    w.speed[i] = float(i);
  }
  VID* v = AnimatedVid(5, 1, 100, [&](VID& t) {
    t.Flags |= VF_WEAPON_CURVE;
    t.NeedsStep = 1;
    t.NWeapon = curve;
  });
  world_.AssignWeapon(*v);
  SPRITE* s = Make(v);
  std::vector<float> phases;
  for (int n = 0; n < 50; ++n) {
    Step(s, 50);
    float p = s->GetExData()->phase;
    ASSERT_FALSE(std::isnan(p));
    ASSERT_GE(p, 0.0f);
    ASSERT_LE(p, 7.0f);
    phases.push_back(p);
  }
  // 250 ms into the curve: halfway through the segment from 0.2 to 0.3.
  EXPECT_FLOAT_EQ(phases[4], 2.5f);
  EXPECT_FLOAT_EQ(s->GetExData()->speed, WEAPON::Interpolate(w.speed, phases.back()));
  // The curve starts again after its duration: low phases come back.
  int restarts = 0;
  for (size_t i = 1; i < phases.size(); ++i) restarts += phases[i] + 1.0f < phases[i - 1];
  EXPECT_GE(restarts, 2);
}

TEST_F(CommandStepTest, RegionsEmitByAreaAndNotAtAllForChildrenWithoutASize) {
  RegionSizeFunction saved = RegionSizeOf;
  RegionSizeOf = [](const SPRITE&) { return VECTOR2(200.0f, 200.0f); };
  VID* drop = world_.AddVid(31, [](VID& t) { t.SizeXYZ = VECTOR3(20.0f, 20.0f, 10.0f); });
  VID* flat = world_.AddVid(32, [](VID& t) { t.SizeXYZ = VECTOR3(0.0f, 20.0f, 10.0f); });
  auto region = [&](int number, VID* child) {
    // Frames slow enough that no child comes from a frame advance.
    VID* v = AnimatedVid(number, 1, 100000, [&](VID& t) {
      t.SpriteClass = B_REGION;
      t.ChildVidPtr[ANI_STAND] = child;
      t.ChildVid[ANI_STAND] = child->Number;
      t.NoChild[ANI_STAND] = 1;
    });
    return Make(v);
  };
  SPRITE* rain = region(6, drop);
  SPRITE* none = region(7, flat);
  for (int n = 0; n < 40; ++n) {
    Tick(10);
    rain->DoCommand();
    none->DoCommand();
  }
  // 100 child footprints in the area at 10 ms a frame: one in two frames.
  EXPECT_GT(drop->GetSpriteCount(), 5);
  EXPECT_EQ(flat->GetSpriteCount(), 0);
  RegionSizeOf = saved;
}

TEST_F(CommandStepTest, AScriptEventThatDeletesTheSpriteEndsItsStep) {
  VID* v = AnimatedVid(5, 1, 100, [](VID& t) { t.Flags |= optActive; });
  v->ScriptFunction[ANI_STAND] = 3;  // bound with the map's script
  SPRITE* a = Make(v, VECTOR3(100.0f, 100.0f, 0.0f));
  SPRITE* b = Make(v, VECTOR3(300.0f, 100.0f, 0.0f));
  SPRITE* c = Make(v, VECTOR3(500.0f, 100.0f, 0.0f));
  int32_t ia = a->GetId(), ib = b->GetId(), ic = c->GetId();
  // a's event deletes a; b's deletes itself and c, which is later in the walk.
  world_.onScript = [&](const ScriptCall& call) {
    if (SPRITE* s = SpriteFromId(call.sprite)) s->Action(ACT_DESTROY_UNIT, -1, 0, 0);
    if (call.sprite == ib)
      if (SPRITE* later = SpriteFromId(ic)) later->Action(ACT_DESTROY_UNIT, -1, 0, 0);
    return 0;
  };
  Tick(100);
  world_.Index().StepActiveSprites(true);
  EXPECT_FALSE(Alive(ia));
  EXPECT_FALSE(Alive(ib));
  EXPECT_FALSE(Alive(ic));
  EXPECT_EQ(v->GetSpriteCount(), 0);
  // Called directly, outside the walk, the step is just as safe.
  world_.onScript = [&](const ScriptCall& call) {
    if (SPRITE* s = SpriteFromId(call.sprite)) s->Delete();
    return 0;
  };
  SPRITE* d = Make(v);
  int32_t id = d->GetId();
  Step(d, 100);
  EXPECT_FALSE(Alive(id));
}

TEST_F(CommandStepTest, TheFrameWalkOnlyAnimatesWhileTheMapDoesNotRun) {
  VID* v = AnimatedVid(5, 3, 100, [](VID& t) { t.Flags |= optActive; });
  RecordingSprite* s = MakeRecorder(v);
  s->PushAct(0, 160, 0, 0, 0);
  int frame = s->GetFrame();
  Tick(100);
  world_.Index().StepActiveSprites(false);
  EXPECT_NE(s->GetFrame(), frame);
  EXPECT_TRUE(s->acts.empty());
}

}  // namespace
}  // namespace gwtest
