// SPRITE::Action over its codes: what each answers and changes, the codes it
// refuses, and the guards on values from stack lines and scripts.
#include <climits>
#include <cmath>
#include <string>

#include "engine/foundation/random.h"
#include "engine/world/sprite_collector.h"
#include "tests/command/command_fixture.h"

namespace gwtest {
namespace {

using ActionCodeTest = CommandTest;

// Two groups of codes are sent: those that must be refused with a report, and four that answer
// quietly. The report count ties them together, because the second group must leave it where the
// first one ended.
TEST_F(ActionCodeTest, CodesWithoutAnActionAreReportedAndAnswerZero) {
  SPRITE* s = Make(world_.AddVid(5));
  // The low byte decides: 466 is 210 + 256. 80 and 81 (the extra-data
  // record) are internal calls no line or script reaches.
  for (int code : {0, 8, 10, 31, 36, 43, 50, 66, 73, 77, 79, 80, 81, 83, 99, 115, 122, 150, 199, 205, 210, 466}) {
    // The count is taken afresh for each code, so a code that reports twice or not at all fails
    // under its own number.
    int before = ReportCount("Action() have not this act");
    EXPECT_EQ(s->Action(code, 1, 2, 3), 0) << code;
    EXPECT_EQ(ReportCount("Action() have not this act"), before + 1) << code;
    // The report names the code as it was passed: for 466 the text must hold 466, although the low
    // byte that selects the action is 210.
    EXPECT_TRUE(Reported(std::to_string(code) + " Action() have not this act")) << code;
  }
  // These codes are known, so they answer without a report. Only 202 has a value to give here, the
  // current animation.
  for (int code : {9, 114, 200, 202})
    EXPECT_EQ(s->Action(code, 0, 0, 0), code == 202 ? s->GetAnimation() : 0) << code;
  // The first list holds 22 codes, one report each. A total still at 22 shows that 9, 114, 200 and
  // 202 added none.
  EXPECT_EQ(ReportCount("Action() have not this act"), 22);
}

TEST_F(ActionCodeTest, SettersAndGettersRoundTripInThousandths) {
  SPRITE* s = Make(world_.AddVid(5));
  // One row is a setter code, the getter that reads the same value back, the value, and the var1
  // the getter is called with. A get of 0 means there is no getter to ask.
  struct Case {
    int set, get, value, select;
  };
  const Case cases[] = {
      {106, 105, 2500, 0},   // timer
      {108, 107, -1500, 0},  // vertical speed
      {110, 109, 2750, 0},   // speed
      {95, 94, 0x1234, 0},   // behave word
      {112, 111, 18, 0},     // command (18 needs no goal)
      {119, 0, 77, 0},       // user value (no getter)
      {61, 202, 0, 0},       // animation
  };
  for (const Case& c : cases) {
    s->Action(c.set, c.value, 0, 0);
    if (c.get) {
      EXPECT_EQ(s->Action(c.get, c.select, 0, 0), c.value) << c.set;
    }
  }
  // The user value has no getter, so the row for 119 is checked here, straight in the extra data.
  EXPECT_EQ(s->GetExData()->userValue, 77);
  // Scale per axis, 1000 without extra data on a fresh sprite.
  SPRITE* fresh = Make(world_.AddVid(6));
  EXPECT_EQ(fresh->Action(128, 0, 0, 0), 1000);
  // One call sets all three axes. The getter 128 takes the axis in var1, with 0, 1 and 2 for x, y
  // and z.
  s->Action(129, 1500, 2000, 250);
  EXPECT_EQ(s->Action(128, 0, 0, 0), 1500);
  EXPECT_EQ(s->Action(128, 1, 0, 0), 2000);
  EXPECT_EQ(s->Action(128, 2, 0, 0), 250);
  // Results are truncated toward zero.
  s->speed = 1.2345f;
  // -0.0019 times 1000 is -1.9, which must answer -1. Rounding down would give -2, so the negative
  // value is what tells the two apart.
  s->speedZ = -0.0019f;
  EXPECT_EQ(s->Action(109, 0, 0, 0), 1234);
  EXPECT_EQ(s->Action(107, 0, 0, 0), -1);
  // The push is given in thousandths per axis: -2500 becomes -2.5.
  s->Action(137, 1000, -2500, 500);
  EXPECT_EQ(s->push, VECTOR3(1.0f, -2.5f, 0.5f));
  s->Action(138, 3500, 0, 0);
  EXPECT_FLOAT_EQ(s->GetExData()->speed, 3.5f);
  // Unlike the speeds around it, the remaining life is stored as given, without the division by
  // 1000.
  s->Action(113, 4321, 0, 0);
  EXPECT_EQ(s->GetExData()->lifeLeft, 4321);
  // Colour shift: packed in, per component and packed out.
  s->Action(118, 0x01020304, 0, 0);
  // With var1 = 0 code 126 answers the whole packed colour, with 1 to 4 a single component. The
  // cast compares the packed bits as unsigned, since the top component can make the int negative.
  EXPECT_EQ(uint32_t(s->Action(126, 0, 0, 0)), s->GetExData()->gamma.ToPacked());
  EXPECT_EQ(s->Action(126, 1, 0, 0), s->GetExData()->gamma.GetR());
  EXPECT_EQ(s->Action(126, 4, 0, 0), s->GetExData()->gamma.GetA());
  // Position and height.
  s->Action(63, 100, 200, 30);
  EXPECT_EQ(s->GetCoor(), VECTOR3(100.0f, 200.0f, 30.0f));
  // Code 203 moves in x and y only: the 0 in var3 is not taken as a height, and z stays at the 30
  // set by code 63.
  s->Action(203, 110, 210, 0);
  EXPECT_EQ(s->GetCoor(), VECTOR3(110.0f, 210.0f, 30.0f));
  s->Action(204, 5, 0, 0);
  EXPECT_EQ(s->GetZ(), 5.0f);
  EXPECT_EQ(s->Action(84, 0, 0, 0), s->birthTime);
}

TEST_F(ActionCodeTest, IntegerListOperations) {
  SPRITE* s = Make(world_.AddVid(5));
  EXPECT_EQ(s->Action(55, 7, 0, 0), 0);  // no extra data yet
  // Code 54 appends, 53 counts, 56 asks whether a value is in the list, 55 removes one, 58 reads
  // by index and 57 empties the list.
  for (int v : {7, 8, 9}) s->Action(54, v, 0, 0);
  EXPECT_EQ(s->Action(53, 0, 0, 0), 3);
  EXPECT_EQ(s->Action(56, 8, 0, 0), 1);
  EXPECT_EQ(s->Action(55, 7, 0, 0), 1);
  // Removing 7 from {7, 8, 9} leaves {9, 8}. Removal does not keep the order, so an index read
  // before it may name another value afterwards.
  EXPECT_EQ(s->Action(58, 0, 0, 0), 9);  // the last entry moved into the gap
  // Index 5 is past the two entries left and answers 0, which a caller can't tell from a stored 0.
  EXPECT_EQ(s->Action(58, 5, 0, 0), 0);
  EXPECT_EQ(s->Action(55, 7, 0, 0), 0);
  s->Action(57, 0, 0, 0);
  EXPECT_EQ(s->Action(53, 0, 0, 0), 0);
}

TEST_F(ActionCodeTest, GetItemTypeWithoutAMatchAnswersMinusOneWithoutADraw) {
  VID* ammo = world_.AddVid(20, [](VID& v) { v.SpriteType = U_OBJECT; });
  VID* unit = world_.AddVid(21, [](VID& v) { v.SpriteType = U_UNIT; });
  SPRITE* s = Make(world_.AddVid(5, [](VID& v) { v.Flags |= VF_SYNC; }));
  EXPECT_EQ(s->Action(ACT_GET_ITEM_TYPE, 0, 0, 0), -1);  // no extra data
  // The same non-matching type goes in twice, so the query below faces a list that has entries but
  // no candidate.
  s->Action(54, ammo->Number, 0, 0);
  s->Action(54, ammo->Number, 0, 0);
  // The first number after seed 7 is noted and the generator is seeded again. If the query drew a
  // number, the next CrtRand() would give the second one of the sequence instead.
  SeedCrtRandom(7);
  int first = CrtRand();
  SeedCrtRandom(7);
  EXPECT_EQ(s->Action(ACT_GET_ITEM_TYPE, int(U_UNIT), 0, 0), -1);
  EXPECT_EQ(CrtRand(), first);  // nothing was drawn
  s->Action(54, unit->Number, 0, 0);
  EXPECT_EQ(s->Action(ACT_GET_ITEM_TYPE, int(U_UNIT), 0, 0), unit->Number);
  // A mask of 0 accepts every entry. The pick is random, so either type is a right answer.
  int any = s->Action(ACT_GET_ITEM_TYPE, 0, 0, 0);
  EXPECT_TRUE(any == ammo->Number || any == unit->Number);
}

TEST_F(ActionCodeTest, DamageHealsUpToTheMaximumOnly) {
  VID* v = world_.AddVid(5, [](VID& t) { t.MaxHp = 100; });
  SPRITE* s = Make(v);
  ASSERT_EQ(s->GetHp(), 100);
  // Negative damage heals. The answer 1 says there was nothing to heal, while a call that changes
  // the health answers 0.
  EXPECT_EQ(s->Action(ACT_DAMAGE, -10, 0, 0), 1);  // full health
  EXPECT_EQ(s->GetHp(), 100);
  EXPECT_EQ(s->Action(ACT_DAMAGE, 40, 0, 0), 0);
  EXPECT_EQ(s->GetHp(), 60);
  // 60 + 70 would be 130; the health stops at the type's maximum of 100.
  EXPECT_EQ(s->Action(ACT_DAMAGE, -70, 0, 0), 0);
  EXPECT_EQ(s->GetHp(), 100);
  // A DAMAGE event that answers non-zero handles the damage itself.
  v->ScriptFunction[SCRIPT_DAMAGE] = 4;
  world_.scriptResult = 1;
  s->Action(ACT_DAMAGE, 30, 0, 0);
  EXPECT_EQ(s->GetHp(), 100);
  ASSERT_FALSE(world_.scriptCalls.empty());
  EXPECT_EQ(world_.scriptCalls.back().function, 4);
  EXPECT_EQ(world_.scriptCalls.back().b, 30);
}

TEST_F(ActionCodeTest, BuildUnitSpreadsNegativeOffsetsEvenlyAroundTheBuilder) {
  VID* built = world_.AddVid(30);
  SPRITE* s = Make(world_.AddVid(5), VECTOR3(500.0f, 300.0f, 7.0f));
  bool sawLow = false, sawHigh = false;
  // The offset is random and the generator is not seeded here, so enough units are built for both
  // sides of the builder to turn up.
  for (int n = 0; n < 60; ++n) {
    int before = built->GetSpriteCount();
    s->Action(ACT_BUILD_UNIT, built->Number, -50, 0);
    ASSERT_EQ(built->GetSpriteCount(), before + 1);
  }
  int found = 0;
  for (SPRITE* b = world_.Index().FirstSprite(); b; b = world_.Index().NextSprite()) {
    if (b->GetVid() != built) continue;
    ++found;
    // Measured from the builder's x of 500: a var2 of -50 means a random place between 450 and
    // 550, not a fixed step to the left.
    float offset = b->GetX() - 500.0f;
    EXPECT_LE(std::fabs(offset), 50.0f);
    // Offsets come in steps of 2 (-50, -48, up to 50), whole numbers that a float holds exactly,
    // so comparing with == is sound.
    EXPECT_EQ(std::fmod(offset, 2.0f), 0.0f);
    // With var2 given, a var3 of 0 stands for the map coordinate y = 0 and not for the builder's y
    // of 300. Only the height of 7 is taken over from the builder.
    EXPECT_EQ(b->GetY(), 0.0f);
    EXPECT_EQ(b->GetZ(), 7.0f);
    sawLow |= offset < 0.0f;
    sawHigh |= offset > 0.0f;
  }
  EXPECT_EQ(found, 60);
  EXPECT_TRUE(sawLow && sawHigh);
  s->Action(ACT_BUILD_UNIT, 999, 0, 0);
  EXPECT_TRUE(Reported("var1 in ACT_BUILD_UNIT"));
}

TEST_F(ActionCodeTest, BuildUnitHandsOnTheLinesUnderTheStopLine) {
  VID* built = world_.AddVid(30, [](VID& t) { t.SpriteType = U_OBJECT; });
  SPRITE* s = Make(world_.AddVid(5));
  // Index 0 is the bottom of the stack, so the move and the pause lie under the stop line and the
  // build line lies on top of it.
  s->PushAct(0, ACT_MOVE, 1, 2, 3);
  s->PushAct(0, ACT_PAUSE, 100, 0, 0);
  s->PushAct(0, ACT_STOP_STACK, 0, 0, 0);
  s->PushAct(0, ACT_BUILD_UNIT, built->Number, 0, 0);
  s->Action(ACT_BUILD_UNIT, built->Number, 0, 0);
  // With var2 and var3 both 0 the unit appears at the builder, so a search around the builder's
  // position finds it. The search goes by the type's mask, which is why the type is given
  // U_OBJECT.
  SPRITE* b = world_.Index().FindInRadius(built->Number, s->GetCoor2(), 10.0f, nullptr);
  ASSERT_NE(b, nullptr);
  // Only the two lines under the stop line are handed on, in their old order. Neither the stop
  // line nor the build line goes along, so the new unit doesn't build in its turn.
  ASSERT_EQ(b->GetStack(0).Count(), 2);
  EXPECT_EQ(b->GetStack(0)[0], ACT(ACT_MOVE, 1, 2, 3));
  EXPECT_EQ(b->GetStack(0)[1], ACT(ACT_PAUSE, 100, 0, 0));
}

TEST_F(ActionCodeTest, DestroyUnitDeletesItselfOneAtAPointOrAllOfAType) {
  // The searches find sprites by the type's mask bits.
  VID* target = world_.AddVid(40, [](VID& t) { t.SpriteType = U_OBJECT; });
  VID* other = world_.AddVid(41, [](VID& t) { t.SpriteType = U_OBJECT; });
  SPRITE* actor = Make(world_.AddVid(5));
  // Ids are kept instead of pointers, because a pointer to a deleted sprite must not be used,
  // while Alive() can look up an id at any time.
  int32_t a = Make(target, VECTOR3(100.0f, 100.0f, 0.0f))->GetId();
  int32_t b = Make(target, VECTOR3(900.0f, 700.0f, 0.0f))->GetId();
  int32_t c = Make(target, VECTOR3(2000.0f, 300.0f, 0.0f))->GetId();
  // This sprite stands on the very spot that is hit below but has another type, so it shows that
  // the type is matched as well as the place.
  int32_t keep = Make(other, VECTOR3(900.0f, 700.0f, 0.0f))->GetId();
  actor->Action(ACT_DESTROY_UNIT, target->Number, 900, 700);
  EXPECT_TRUE(Alive(a));
  EXPECT_FALSE(Alive(b));
  // A point of 0, 0 is no place to search at: it selects every sprite of the type.
  actor->Action(ACT_DESTROY_UNIT, target->Number, 0, 0);
  EXPECT_FALSE(Alive(a));
  EXPECT_FALSE(Alive(c));
  EXPECT_TRUE(Alive(keep));
  EXPECT_EQ(target->GetSpriteCount(), 0);
  actor->Action(ACT_DESTROY_UNIT, 4000, 0, 0);
  EXPECT_TRUE(Reported("var1 in ACT_DESTROY_UNIT"));
  int32_t self = actor->GetId();
  // A var1 of -1 means the acting sprite itself. The actor pointer is dead after this call, so its
  // id was read before.
  actor->Action(ACT_DESTROY_UNIT, -1, 0, 0);
  EXPECT_FALSE(Alive(self));
  EXPECT_TRUE(Alive(keep));
}

TEST_F(ActionCodeTest, DestroyingItsOwnTypeFromItsOwnActionIsSafe) {
  VID* v = world_.AddVid(40, [](VID& t) { t.SpriteType = U_OBJECT; });
  SPRITE* actor = Make(v);
  int32_t self = actor->GetId();
  Make(v, VECTOR3(50.0f, 50.0f, 0.0f));
  // The actor is among the sprites this sweep deletes, so it goes away while its own Action() is
  // still running. Nothing may use the pointer afterwards.
  actor->Action(ACT_DESTROY_UNIT, v->Number, 0, 0);
  EXPECT_FALSE(Alive(self));
  EXPECT_EQ(v->GetSpriteCount(), 0);
}

TEST_F(ActionCodeTest, PauseOfZeroChangesNothingUnlessAPauseRuns) {
  SPRITE* s = Make(world_.AddVid(5));
  s->SetTimer(0);
  // No pause is running, so a time of 0 must neither start one nor set the wait flag, even though
  // var3 asks for waiting.
  s->Action(ACT_PAUSE, 0, 0, 1);
  EXPECT_EQ(s->GetCommand(), CMD_NONE);
  EXPECT_FALSE(s->flags & SF_PAUSEWAIT);
  // A var3 of 1 marks the pause as a waiting one through SF_PAUSEWAIT. The time goes into the
  // timer unchanged, in milliseconds.
  s->Action(ACT_PAUSE, 3000, 0, 1);
  EXPECT_EQ(s->GetCommand(), CMD_PAUSE);
  EXPECT_EQ(s->GetTimer(), 3000);
  EXPECT_TRUE(s->flags & SF_PAUSEWAIT);
  s->Action(ACT_PAUSE, 0, 0, 0);  // ends the running pause
  EXPECT_EQ(s->GetCommand(), CMD_NONE);
  EXPECT_FALSE(s->flags & SF_PAUSEWAIT);
}

TEST_F(ActionCodeTest, AccelerationQueryCoversEveryBranch) {
  // A row fixes what the query looks at: whether the sprite moves, its class, the type's base
  // speed, the sprite's own speed and the type's two rates.
  struct Case {
    bool moving;
    int spriteClass;
    float base, speed, accel, slow;
    int expected;
  };
  // The answer is the rate times 1000000, negative when the sprite slows down: 0.002 gives 2000
  // and a slow rate of 0.004 gives -4000. The rate 999999 means at once and is passed on unscaled.
  // In the last four rows 10000 times 1000000 is far above INT_MAX, so the answer stops at the
  // limit its sign points to.
  const Case cases[] = {
      {true, B_SPRITE, 2.0f, 1.0f, 0.002f, 0.004f, 2000},        // speeding up
      {true, B_SPRITE, 2.0f, 1.0f, 999999.0f, 0.004f, 999999},   // at once
      {true, B_CANNON, 1.0f, 2.0f, 0.002f, 0.004f, -4000},       // a shell faster than its base
      {true, B_CANNON, 1.0f, 2.0f, 0.002f, 999999.0f, -999999},  //
      {true, B_SPRITE, 1.0f, 2.0f, 0.002f, 0.004f, 0},           // faster, not a shell
      {false, B_SPRITE, 1.0f, 0.5f, 0.002f, 0.004f, -4000},      // slowing down
      {false, B_SPRITE, 1.0f, 0.5f, 0.002f, 999999.0f, -999999},
      {false, B_SPRITE, 1.0f, 0.0f, 0.002f, 0.004f, 0},  // standing
      // Rates of a type's file beyond the range of int, held to it.
      {true, B_SPRITE, 2.0f, 1.0f, 1e4f, 0.004f, INT_MAX},
      {true, B_SPRITE, 2.0f, 1.0f, -1e4f, 0.004f, INT_MIN},
      {false, B_SPRITE, 1.0f, 0.5f, 0.002f, -1e4f, INT_MAX},
      {false, B_SPRITE, 1.0f, 0.5f, 0.002f, 1e4f, INT_MIN},
  };
  int number = 50;
  for (const Case& c : cases) {
    // Rates and base speed belong to the type, not to the sprite, so each row gets a type of its
    // own under a new number.
    VID* v = world_.AddVid(number++, [&](VID& t) {
      t.SpriteClass = c.spriteClass;
      t.MaxSpeed[0] = t.MaxSpeed[1] = c.base;
      t.Acceleration[0] = c.accel;
      t.Acceleration[1] = c.slow;
    });
    SPRITE* s = Make(v);
    s->speed = c.speed;
    if (c.moving) s->flags |= SF_MOVING;
    EXPECT_EQ(s->Action(139, 0, 0, 0), c.expected) << number;
  }
}

TEST_F(ActionCodeTest, SavedCommandTravelsInBitsEightToFifteen) {
  VID* v = world_.AddVid(5);
  SPRITE* s = Make(v);
  SPRITE* g = Make(v, VECTOR3(800.0f, 800.0f, 0.0f));
  const int base = g->GetRefCount();  // the map's and the index's
  // 0x14A is 330 = 256 + 74. The low byte 74 selects the restore action, and the next byte, 1, is
  // the command it sets.
  s->Action(0x14A, g->GetId(), 0, 0);  // 330: 74 with command 1
  EXPECT_EQ(s->GetCommand(), CMD_GOTO);
  EXPECT_EQ(s->GetGoal(), g);
  EXPECT_EQ(g->GetRefCount(), base + 1);  // the goal's reference only: nothing saved was given back
  // Saving writes {74 + 256 x command, goal} on stack 0; restoring gives the
  // line's reference back.
  s->Action(70, 0, 0, 0);
  ASSERT_EQ(s->GetStack(0).Count(), 1);
  EXPECT_EQ(s->GetStack(0)[0], ACT(74 + 256, g->GetId(), 0, 0));
  EXPECT_EQ(g->GetRefCount(), base + 2);
  // Dropping the command gives back the goal's reference, and the saved line alone still holds
  // one. The restore below takes one for the goal and releases the line's, so the count ends at
  // base + 1.
  s->SetCommand(CMD_NONE, nullptr);
  s->Action(s->GetStack(0)[0].code, s->GetStack(0)[0].var1, 0, 0);
  EXPECT_EQ(s->GetCommand(), CMD_GOTO);
  EXPECT_EQ(g->GetRefCount(), base + 1);
  // A command without goal saves var1 = 0; restoring it touches nothing.
  s->SetCommand(CMD_PAUSE, nullptr);
  s->Action(70, 0, 0, 0);
  EXPECT_EQ(s->GetStack(0).Last(), ACT(74 + 256 * CMD_PAUSE, 0, 0, 0));
  s->Action(74 + 256 * CMD_PAUSE, 0, 0, 0);
  EXPECT_EQ(s->GetCommand(), CMD_PAUSE);
  EXPECT_EQ(g->GetRefCount(), base);
}

TEST_F(ActionCodeTest, SavedMarkerGoalLivesUntilItsCommandIsRestored) {
  SPRITE* s = Make(world_.AddVid(5));
  // The goal is a bare marker made from a position instead of a type, and nothing but the command
  // refers to it. Without a reference held by the saved line it would be gone once the command is
  // dropped.
  s->SetCommand(CMD_GOTO, new SPRITE(VECTOR3(10.0f, 20.0f, 0.0f), 0));
  s->Action(70, 0, 0, 0);
  // The line is copied because it is run twice below: the first run uses the token up, the second
  // must find nothing behind it.
  ACT saved = s->GetStack(0).Last();
  EXPECT_LT(saved.var1, -1);  // a marker has no id: the line carries a token
  s->SetCommand(CMD_NONE, nullptr);  // the marker lives on in the saved line
  s->Action(saved.code, saved.var1, 0, 0);
  ASSERT_NE(s->GetGoal(), nullptr);
  EXPECT_EQ(s->GetGoal()->GetCoor(), VECTOR3(10.0f, 20.0f, 0.0f));
  // One reference, the command's: the one the saved line held was given back by the restore.
  EXPECT_EQ(s->GetGoal()->GetRefCount(), 1);
  // Replayed or forged, the token names nothing any more.
  s->Action(saved.code, saved.var1, 0, 0);
  EXPECT_EQ(s->GetGoal(), nullptr);
  EXPECT_EQ(s->GetCommand(), CMD_NONE);
}

TEST_F(ActionCodeTest, DeletedGoalOfASavedCommandLeavesNoReferenceBehind) {
  VID* v = world_.AddVid(5);  // neither a unit nor active: told only by the scrub
  SPRITE* s = Make(v);
  SPRITE* g = Make(v, VECTOR3(800.0f, 800.0f, 0.0f));
  s->SetCommand(CMD_GOTO, g);
  s->Action(70, 0, 0, 0);
  // The goal is named twice, by the running command and by the saved line. Its deletion has to
  // clear both: the goal becomes null and the line turns into ACT_DEAD.
  g->Delete();
  EXPECT_EQ(s->GetGoal(), nullptr);
  EXPECT_EQ(s->GetStack(0).Last().code, ACT_DEAD);
  EXPECT_FALSE(Reported("Reference count non zero after delete"));
  // And a holder deleted first gives its references back.
  SPRITE* h = Make(v);
  SPRITE* g2 = Make(v, VECTOR3(700.0f, 800.0f, 0.0f));
  const int base = g2->GetRefCount();
  h->SetCommand(CMD_GOTO, g2);
  h->Action(70, 0, 0, 0);
  // One reference for the command's goal and one for the saved line. Deleting the holder must
  // release both, or g2 could not reach a count of zero later.
  EXPECT_EQ(g2->GetRefCount(), base + 2);
  h->Delete();
  EXPECT_EQ(g2->GetRefCount(), base);
}

TEST_F(ActionCodeTest, SavedCommandLinesNameTheirGoalThroughSaveAndPaste) {
  VID* v = world_.AddVid(5);
  SPRITE* s = Make(v);
  SPRITE* g = Make(v, VECTOR3(800.0f, 800.0f, 0.0f));
  s->SetCommand(CMD_GOTO, g);
  s->Action(70, 0, 0, 0);
  ByteStream bytes;
  s->SaveExData(bytes);
  // A paste (keep 999) keeps the id of a live goal; a load from a map
  // whose table does not know the id names no goal.
  SPRITE* pasted = Make(v, VECTOR3(100.0f, 100.0f, 0.0f));
  // Each load reads from a stream of its own over the same saved bytes, so the first load can't
  // affect the second.
  ByteStream copy(bytes.bytes);
  ASSERT_TRUE(pasted->LoadExData(copy, 19, 999));
  EXPECT_EQ(pasted->GetStack(0).Last(), ACT(74 + 256, g->GetId(), 0, 0));
  SPRITE* loaded = Make(v, VECTOR3(200.0f, 100.0f, 0.0f));
  ByteStream again(bytes.bytes);
  ASSERT_TRUE(loaded->LoadExData(again, 19, 0));
  // The command survives in the code, 74 + 256, and only the goal is cleared to 0.
  EXPECT_EQ(loaded->GetStack(0).Last(), ACT(74 + 256, 0, 0, 0));
  // The pasted line restores the goal by id once its goal is gone: none.
  g->Delete();
  const ACT& line = pasted->GetStack(0).Last();
  pasted->Action(line.code, line.var1, 0, 0);
  EXPECT_EQ(pasted->GetGoal(), nullptr);
}

TEST_F(ActionCodeTest, StackNumbersOutsideTheFourStacksAreRefused) {
  SPRITE* s = Make(world_.AddVid(5));
  s->PushAct(1, ACT_MOVE, 0, 0, 0);
  // -1 and 4 are the nearest values outside the range 0 to 3. Three values through two codes make
  // the six reports counted below.
  for (int bad : {-1, 4, 1000000}) {
    s->Action(ACT_CLEAR_STACK, bad, 0, 0);
    EXPECT_EQ(s->Action(76, bad, 0, 0), 0);
  }
  EXPECT_EQ(ReportCount("Invalid stack in"), 6);
  // The one line on stack 1 is still there, so the refused clears did not fall on another stack.
  EXPECT_EQ(s->Action(76, 1, 0, 0), 1);
  s->Action(ACT_CLEAR_STACK, 1, 0, 0);
  EXPECT_EQ(s->Action(76, 1, 0, 0), 0);
}

TEST_F(ActionCodeTest, SideOutsideZeroToSevenIsRefused) {
  SPRITE* s = Make(world_.AddVid(5));
  s->Action(97, 3, 0, 0);
  EXPECT_EQ(s->Action(96, 0, 0, 0), 3);
  // A refused side leaves the old one in place. Side 3 shows this well: cutting the value to three
  // bits would turn -1 into 7 and 8 into 0.
  for (int bad : {-1, 8, 0x7fffffff}) {
    s->Action(97, bad, 0, 0);
    EXPECT_EQ(s->GetSide(), 3);
  }
}

TEST_F(ActionCodeTest, SpriteVariablesAreCheckedIds) {
  VID* v = world_.AddVid(5);
  SPRITE* s = Make(v);
  SPRITE* other = Make(v, VECTOR3(10.0f, 10.0f, 0.0f));
  // Unknown ids name nothing: no goal, no link, no copy.
  s->Action(112, CMD_GOTO, 0x5A5A5A5A, 0);
  EXPECT_EQ(s->GetGoal(), nullptr);
  s->Action(ACT_SET_LINK, 0x5A5A5A5A, 0, 0);
  EXPECT_EQ(s->GetLink(), nullptr);
  s->Action(ACT_SET_LINK, other->GetId(), 0, 0);
  // The link is read from both ends: 101 answers the sprite that s is linked to, and 103, asked of
  // that sprite, leads back to s.
  EXPECT_EQ(s->Action(101, 0, 0, 0), other->GetId());
  EXPECT_EQ(other->Action(103, 0, 0, 0), s->GetId());
  // A sprite above in its own chain would close a ring.
  other->Action(ACT_SET_LINK, s->GetId(), 0, 0);
  EXPECT_EQ(other->GetLink(), nullptr);
  s->Action(112, CMD_GOTO, other->GetId(), 0);
  EXPECT_EQ(s->Action(90, 0, 0, 0), other->GetId());
}

TEST_F(ActionCodeTest, QuestsScriptVariablesAndEventsGoThroughTheMap) {
  SPRITE* s = Make(world_.AddVid(5));
  // The player accepts every quest it is told to set, and keeps none.
  for (int quest : {3, 9, -1}) {
    EXPECT_EQ(s->Action(ACT_SET_QUEST, quest, 1, 2), 0);
    EXPECT_EQ(world_.GetPlayer(0)->GetQuestState(quest, 1), 0);
  }
  EXPECT_FALSE(Reported("Invalid quest number"));
  s->Action(ACT_SCRIPT_VAR, 6, 10, 0);
  // The last argument chooses the operation: after 10 with 0, a 5 with 1 is added and gives 15
  // instead of replacing the value.
  s->Action(ACT_SCRIPT_VAR, 6, 5, 1);
  EXPECT_EQ(world_.actionVars[6], 15);
  s->Action(ACT_SCRIPT_EVENT, 12, 34, 56);
  ASSERT_EQ(world_.lineEvents.size(), 1u);
  EXPECT_EQ(world_.lineEvents[0].function, 12);
  EXPECT_EQ(world_.lineEvents[0].sprite, s->GetId());
  EXPECT_EQ(world_.lineEvents[0].a, 34);
  EXPECT_EQ(world_.lineEvents[0].b, 56);
  // A negative function number sends no event, so the count stays at the one event from before.
  s->Action(ACT_SCRIPT_EVENT, -1, 0, 0);
  EXPECT_EQ(world_.lineEvents.size(), 1u);
}

TEST_F(ActionCodeTest, SynchroWarningsOnlyInANetworkGame) {
  VID* v = world_.AddVid(5, [](VID& t) { t.SpriteType = U_OBJECT; });
  VID* synced = world_.AddVid(6, [](VID& t) { t.Flags |= VF_SYNC; });
  SPRITE* s = Make(v);
  // Outside a network game the same calls must stay silent. They run first, since the log is not
  // cleared between the two halves.
  s->Action(ACT_RANDOM, 0, 0, 0);
  s->Action(ACT_PAUSE, 10, 0, 0);
  EXPECT_FALSE(Reported("(synchro)"));
  world_.network = 1;
  s->Action(ACT_RANDOM, 0, 0, 0);
  s->Action(ACT_PAUSE, 10, 0, 0);
  // The item list needs an entry, so that the query has something to choose from.
  s->Action(54, v->Number, 0, 0);
  s->Action(ACT_GET_ITEM_TYPE, 0, 0, 0);
  // Here the types are the other way round: a sprite without VF_SYNC builds one whose type has it,
  // and that is what is reported.
  s->Action(ACT_BUILD_UNIT, synced->Number, 0, 0);
  EXPECT_TRUE(Reported("(synchro)in ACT_RANDOM, not propImportantForSync"));
  EXPECT_TRUE(Reported("(synchro)in ACT_PAUSE, not propImportantForSync"));
  EXPECT_TRUE(Reported("(synchro)in ACT_GET_ITEM_TYPE, not propImportantForSync"));
  EXPECT_TRUE(Reported("(synchro)in ACT_BUILD_UNIT \xF0\xE0\xE7\xED\xFB\xE5 propImportantForSync"));
}

TEST_F(ActionCodeTest, HideAndShowTakeTheChainOutOfTheIndexAndBack) {
  VID* v = world_.AddVid(5, [](VID& t) { t.Property |= P_Hash; });
  SPRITE* s = Make(v);
  SPRITE* child = Make(v, VECTOR3(505.0f, 500.0f, 0.0f));
  s->InsertLinkFirst(child);
  // The walk can return neighbours as well, so the sprite itself is looked for by its pointer.
  auto found = [&](SPRITE* x) {
    for (SPRITE* f = world_.Index().FirstAround(x->GetCoor2(), VECTOR2(5.0f, 5.0f)); f;
         f = world_.Index().NextInBox())
      if (f == x) return true;
    return false;
  };
  ASSERT_TRUE(found(s) && found(child));
  s->Action(132, 0, 0, 0);
  s->Action(132, 0, 0, 0);  // twice is once
  EXPECT_TRUE(s->flags & SF_HIDDEN);
  EXPECT_FALSE(found(s) || found(child));
  // A single show undoes both hides, so hiding is a state and not a count. The linked child
  // follows its parent both ways without being named.
  s->Action(133, 0, 0, 0);
  EXPECT_TRUE(found(s) && found(child));
  EXPECT_FALSE(Reported("hash"));
}

TEST_F(ActionCodeTest, ChangeVidMovesTheCountsAndKeepsTheSpriteIndexed) {
  VID* from = world_.AddVid(5, [](VID& t) { t.Flags |= optActive; });
  // The new type's life time, speed and frames for animation 3 are set to values that can be told
  // apart below, which shows that the sprite's extra data is filled from the new type.
  VID* to = world_.AddVid(6, [](VID& t) {
    t.Flags |= optActive;
    t.SpriteClass = B_PRIMITIVE;
    t.NoFrame[3] = 2;
    t.AnimFrameCount[3] = 2;
    t.LifeTime = 4000;
    t.MaxSpeed[0] = t.MaxSpeed[1] = 2.0f;
  });
  SPRITE* s = Make(from);
  // Life and speed are kept in the extra data, so it has to exist before the change for them to be
  // checked.
  s->CreateExData();
  // var2 is the new animation and var3 the new direction.
  s->Action(ACT_CHANGE_VID, to->Number, 3, 64);
  EXPECT_EQ(s->GetVid(), to);
  EXPECT_EQ(from->GetSpriteCount(), 0);
  EXPECT_EQ(to->GetSpriteCount(), 1);
  EXPECT_EQ(s->GetAnimation(), 3);
  EXPECT_EQ(s->GetDirection().GetValue(), 64);
  EXPECT_EQ(s->GetExData()->lifeLeft, 4000);
  EXPECT_FLOAT_EQ(s->GetExData()->speed, 2.0f);
  EXPECT_TRUE(Reported("Invalid ACT_CHANGE_VID"));
  // Find() answers -1 for a sprite that is not in the list. Both types are active, so the sprite
  // must still be stepped after the change.
  EXPECT_NE(world_.Index().GetActiveList().Find(s), -1);
  EXPECT_FALSE(Reported("hash can't delete"));
}

}  // namespace
}  // namespace gwtest
