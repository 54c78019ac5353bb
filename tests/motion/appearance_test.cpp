// Side and team, the animation state, colour, scale, names and sound, the
// link chain with the LinkVid child, and the point, link and built-terrain
// sprites.
#include "engine/data/weapon.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/sprite_kinds.h"
#include "tests/motion/motion_fixture.h"

namespace gwtest {
namespace {

using AppearanceTest = MotionTest;

// Animation a of a type: count frames starting at first.
void Frames(VID& v, int a, int first, int count) {
  // A window of frames runs from first to first + count - 1, so Frames(v, 2, 4, 4) covers frames 4
  // to 7.
  v.AnimFirstFrame[a] = first;
  v.AnimFrameCount[a] = count;
  v.NoFrame[a] = count;
}

// Changing side moves a sprite between the per-side counts and lists, takes its linked child along
// and keeps its share of the hit points. Each of these is checked from both the old and the new
// side.
TEST_F(AppearanceTest, SideChangeRescalesHitPointsAndMovesTheChain) {
  VID* unit = world_.AddVid(1, [](VID& v) {
    v.SpriteType = U_UNIT;
    v.MaxHp = 100;
  });
  // Only side 1 gets a maximum of its own. The sprite starts on side 0 with 50 of 100, so half of
  // 200 is expected after the change.
  unit->PlayerMaxHp[1] = 200;
  VID* rider = world_.AddVid(2);
  SPRITE* s = Make(unit);
  SPRITE* child = Make(rider);
  s->AppendLink(child);
  s->hp = 50;
  s->SetTeam(6);
  ASSERT_EQ(s->GetSide(), 0);
  EXPECT_EQ(unit->GetPlayerCount(0), 1);

  s->SetSide(1);
  EXPECT_EQ(s->GetHp(), 100);  // 50 * 256 / 100 = 128, 128 * 200 / 256 = 100
  EXPECT_EQ(child->GetSide(), 1);
  EXPECT_EQ(unit->GetPlayerCount(0), 0);
  EXPECT_EQ(unit->GetPlayerCount(1), 1);
  // Find gives a position, or a negative number when the sprite is not in the list.
  EXPECT_EQ(world_.Index().GetSideList(1).Find(s), 0);
  EXPECT_LT(world_.Index().GetSideList(0).Find(s), 0);
  EXPECT_EQ(s->GetTeam(), 6);

  s->SetSide(4);  // side 4 leaves its team
  EXPECT_EQ(s->GetTeam(), -1);
  EXPECT_EQ(world_.GetTeamCount(6), 0);

  // A side outside the range is reported and changes nothing: the sprite stays on side 4 and is
  // still counted there once.
  for (int bad : {8, -1, 1000}) {
    s->SetSide(bad);
    EXPECT_EQ(s->GetSide(), 4) << bad;
  }
  EXPECT_TRUE(Reported("side in SetSide"));
  EXPECT_EQ(unit->GetPlayerCount(4), 1);
}

// Any team number is stored as given, but only 0 to 9 have a counter. Other values must neither
// touch a counter nor stop the old team from being counted down.
TEST_F(AppearanceTest, TeamsOutsideZeroToNineChangeNoCounter) {
  VID* v = world_.AddVid(1);
  SPRITE* s = Make(v);
  s->SetTeam(-1);
  EXPECT_EQ(s->GetExData(), nullptr);  // the default creates nothing
  s->SetTeam(10);
  for (int t = 0; t < 10; ++t) EXPECT_EQ(world_.GetTeamCount(t), 0);
  s->SetTeam(3);
  EXPECT_EQ(world_.GetTeamCount(3), 1);
  // Leaving team 3 lowers its count even though the new value has no counter to raise.
  s->SetTeam(-2);
  EXPECT_EQ(world_.GetTeamCount(3), 0);
  EXPECT_EQ(s->GetTeam(), -2);
  s->SetTeam(9);
  EXPECT_EQ(world_.GetTeamCount(9), 1);
}

// Gives each test a type with three animations: standing on frames 0 and 1, animation 2 on frames
// 4 to 7, and fighting on frames 10 to 12. The windows do not touch, so a frame number shows which
// animation is running.
class AnimationTest : public MotionTest {
 protected:
  AnimationTest() {
    type_ = world_.AddVid(1, [](VID& v) {
      Frames(v, ANI_STAND, 0, 2);
      Frames(v, 2, 4, 4);
      Frames(v, ANI_FIGHT, 10, 3);
      v.FrameSpeed[2] = 100;
    });
  }
  VID* type_;
};

TEST_F(AnimationTest, SwitchingRestartsOnlyANewAnimationOrFight) {
  SPRITE* s = Make(type_);
  s->ChangeAnimation(2);
  EXPECT_EQ(s->GetAnimation(), 2);
  EXPECT_EQ(s->GetFirstFrame(), 4);
  EXPECT_EQ(s->GetLastFrame(), 7);
  EXPECT_EQ(s->GetFrame(), 4);
  // Moved by hand to the middle of the window, so a restart would show as frame 4.
  s->frame = 6;
  s->ChangeAnimation(2);
  EXPECT_EQ(s->GetFrame(), 6);  // the same animation goes on

  s->ChangeAnimation(ANI_FIGHT);
  s->frame = 11;
  s->ChangeAnimation(ANI_FIGHT);
  EXPECT_EQ(s->GetFrame(), 10);  // fighting always restarts

  s->flags |= SF_SOUNDPLAYED;
  // An invalid number is refused before anything changes: the animation and the sound flag both
  // stay. The next valid switch clears the flag, so the new animation can play its sound.
  s->ChangeAnimation(17);
  EXPECT_TRUE(Reported("new_animation in ChangeAnimation"));
  EXPECT_EQ(s->GetAnimation(), ANI_FIGHT);
  EXPECT_TRUE(s->flags & SF_SOUNDPLAYED);
  s->ChangeAnimation(2);
  EXPECT_FALSE(s->flags & SF_SOUNDPLAYED);
}

// The type has no death frames here, so the death animation takes over the picture being shown as
// a window of one frame, with first, last and current all 6.
TEST_F(AnimationTest, DeathWithoutFramesKeepsThePicture) {
  SPRITE* s = Make(type_);
  s->ChangeAnimation(2);
  s->frame = 6;
  s->ChangeAnimation(ANI_DEATH);
  EXPECT_EQ(s->GetAnimation(), ANI_DEATH);
  EXPECT_EQ(s->GetFirstFrame(), 6);
  EXPECT_EQ(s->GetLastFrame(), 6);
  EXPECT_EQ(s->GetFrame(), 6);

  SPRITE* past = Make(type_);
  past->ChangeAnimation(2);
  past->frame = 9;  // run past the window: back to its first frame
  past->ChangeAnimation(ANI_DEATH2);
  EXPECT_EQ(past->GetFrame(), 4);
  EXPECT_EQ(past->GetLastFrame(), 4);
}

// Each direction view has its own run of frames, one run after another. With 3 frames from 8, view
// 0 covers 8 to 10 and view 1 covers 11 to 13.
TEST_F(AnimationTest, WindowFollowsTheDirectionView) {
  VID* four = world_.AddVid(2, [](VID& v) {
    v.NoDir = 4;
    Frames(v, 2, 8, 3);
  });
  // Direction 64 is a quarter turn, as directions wrap at 256.
  SPRITE* s = Make(four, VECTOR3(500.0f, 500.0f, 0.0f), 64);
  s->ChangeAnimation(2);
  EXPECT_EQ(s->GetFirstFrame(), 8 + 3 * four->GetDirectionFrame(64));
  EXPECT_EQ(s->GetLastFrame(), s->GetFirstFrame() + 2);
}

TEST_F(AnimationTest, ChildSwitchesUnlessArmedOrBusy) {
  SPRITE* s = Make(type_);
  SPRITE* child = Make(type_);
  s->AppendLink(child);
  s->ChangeAnimation(2);
  EXPECT_EQ(child->GetAnimation(), 2);
  // Switched on its own, so parent and child now differ and the next change of the parent could
  // overwrite it.
  child->ChangeAnimation(ANI_FIGHT);
  s->ChangeAnimation(ANI_STAND);
  EXPECT_EQ(child->GetAnimation(), ANI_FIGHT);  // busy fighting
  s->ChangeAnimation(ANI_DEATH);
  EXPECT_EQ(child->GetAnimation(), ANI_DEATH);  // death always reaches it
}

TEST_F(AnimationTest, ChildStandsOnTheFramesLinkPoint) {
  static VECTOR3 dots[12];
  // Each dot differs from the others, so the child's position tells which frame's dot was used.
  // The array is static because the type only keeps a pointer to it.
  for (int i = 0; i < 12; ++i) dots[i] = VECTOR3(float(i), 2.0f * float(i), 1.0f);
  type_->LinkDots = dots;
  type_->noCadr = 12;
  SPRITE* s = Make(type_, VECTOR3(100.0f, 100.0f, 0.0f));
  SPRITE* child = Make(type_, VECTOR3(0.0f, 0.0f, 0.0f));
  s->AppendLink(child);
  s->ChangeAnimation(2);
  // Animation 2 starts on frame 4, whose dot is (4, 8, 1). Added to the parent at (100, 100, 0)
  // this gives (104, 108, 1), whatever position the child had.
  EXPECT_EQ(child->GetCoor(), VECTOR3(104.0f, 108.0f, 1.0f));
  EXPECT_EQ(s->GetFramePoint(), dots[4]);
  s->frame = 40;  // past the type's frames: its LinkXYZ instead
  EXPECT_EQ(s->GetFramePoint(), type_->LinkXYZ);
  // The type does not own the array, so the pointer is taken back before teardown.
  type_->LinkDots = nullptr;
}

// Animation 2 has a delay of 100: after 99 nothing moves, and one more brings frame 5. Three
// further delays pass through 6 and 7 and wrap to 4.
TEST_F(AnimationTest, FramesAdvanceAtTheFrameDelayAndLoop) {
  SPRITE* s = Make(type_);
  s->ChangeAnimation(2);
  Tick(99);
  s->AdvanceFrame();
  EXPECT_EQ(s->GetFrame(), 4);
  Tick(1);
  s->AdvanceFrame();
  EXPECT_EQ(s->GetFrame(), 5);
  for (int i = 0; i < 3; ++i) {
    Tick(100);
    s->AdvanceFrame();
  }
  EXPECT_EQ(s->GetFrame(), 4);
}

TEST_F(AnimationTest, AnimationEventRunsTheHooksWithoutSwitching) {
  // Both animations get a script, but an event runs only the first. The call count at the end
  // shows that neither birth nor an event without a script reached the script engine.
  type_->ScriptFunction[5] = 40;
  type_->ScriptFunction[ANI_BIRTH] = 41;
  SPRITE* s = Make(type_);
  SPRITE* source = Make(type_);
  world_.scriptResult = 7;
  // The event returns the script's own result and passes the source's id as the first argument,
  // while the sprite goes on standing.
  EXPECT_EQ(s->FireAnimationEvent(5, source), 7);
  ASSERT_EQ(world_.scriptCalls.size(), 1u);
  EXPECT_EQ(world_.scriptCalls[0].function, 40);
  EXPECT_EQ(world_.scriptCalls[0].a, source->GetId());
  EXPECT_EQ(s->GetAnimation(), ANI_STAND);
  EXPECT_EQ(s->FireAnimationEvent(ANI_BIRTH, nullptr), 0);  // birth runs no script here
  EXPECT_EQ(s->FireAnimationEvent(3, nullptr), 0);
  EXPECT_EQ(world_.scriptCalls.size(), 1u);
}

TEST_F(AppearanceTest, ColourCurvesAddWithSaturation) {
  world_.AddWeapon(0, 0);
  world_.GetWeapons()[0].SetInt(32, 100);  // red curve starts at 100
  world_.GetWeapons()[0].SetInt(33, 100);
  VID* v = world_.AddVid(1, [](VID& t) { t.Flags |= VF_WEAPON_INTEGERS; });
  SPRITE* s = Make(v);
  // 200 + 100 would be 300, so red stops at 255 instead of wrapping to 44.
  s->SetGamma(GAMMA(200, 0, 0));
  EXPECT_EQ(s->GetGamma().GetR(), 255);
  SPRITE* plain = Make(v);
  plain->SetGamma(GAMMA());
  EXPECT_EQ(plain->GetExData(), nullptr);  // a zero shift makes no extra data
  EXPECT_EQ(plain->GetGamma().GetR(), 100);
}

TEST_F(AppearanceTest, ScaleNamesAndExtraType) {
  VID* lamp = world_.AddVid(2);
  VID* v = world_.AddVid(1, [lamp](VID& t) {
    t.Property |= P_DblLight;
    t.ScaleXYZ = VECTOR3(2.0f, 2.0f, 2.0f);
    t.Layer = 1;
  });
  SPRITE* s = Make(v);
  SPRITE* child = Make(lamp);
  s->AppendLink(child);
  // The child ends at the new scale times the 2 in the parent type's ScaleXYZ, for instance 1.5 *
  // 2 = 3 in y, while the parent reports the plain value.
  s->SetScale(VECTOR3(1.0f, 1.5f, 0.5f));
  EXPECT_EQ(s->GetScale(), VECTOR3(1.0f, 1.5f, 0.5f));
  EXPECT_EQ(child->GetScale(), VECTOR3(2.0f, 3.0f, 1.0f));
  // Remove returns 0 when it found the sprite, which shows that it is still indexed after the
  // change. It is inserted again so the index matches the living sprites at teardown.
  EXPECT_EQ(world_.Index().Remove(s), 0);  // re-entered after the change
  world_.Index().Insert(s);

  SPRITE* quiet = Make(lamp);
  quiet->SetName(STRING(""));
  EXPECT_EQ(quiet->GetExData(), nullptr);
  EXPECT_FALSE(quiet->HasName());
  // Naming a sprite also enters it in the index, where it can be looked up by that name.
  quiet->SetName(STRING("gate"));
  EXPECT_TRUE(quiet->HasName());
  EXPECT_EQ(world_.Index().FindNamed(STRING("gate")), quiet);
  quiet->SetName(STRING(""));
  EXPECT_EQ(world_.Index().FindNamed(STRING("gate")), nullptr);
  quiet->SetExVid(v);
  EXPECT_EQ(quiet->GetExVid(), v);
}

TEST_F(AppearanceTest, SoundFactor) {
  VID* unit = world_.AddVid(1, [](VID& t) {
    t.SpriteClass = B_UNIT;
    t.Property |= P_DblLight;
  });
  VID* plainUnit = world_.AddVid(2, [](VID& t) { t.SpriteClass = B_UNIT; });
  SPRITE* s = Make(unit);
  EXPECT_FLOAT_EQ(s->GetSfxFactor(), 1.0f);  // its scale y; times 1.1 only below 1
  // Below 1 the factor is raised by a tenth, 0.5 * 1.1 = 0.55; at 2 it stays as it is.
  s->SetScale(VECTOR3(1.0f, 0.5f, 1.0f));
  EXPECT_FLOAT_EQ(s->GetSfxFactor(), 0.55f);
  s->SetScale(VECTOR3(1.0f, 2.0f, 1.0f));
  EXPECT_FLOAT_EQ(s->GetSfxFactor(), 2.0f);
  EXPECT_FLOAT_EQ(Make(plainUnit)->GetSfxFactor(), 1.0f);

  // Built without a type, so there is no sound to look up; the call must report that and return.
  SPRITE marker(VECTOR3(), 0);
  marker.PlaySFX(3);
  EXPECT_TRUE(Reported("PlaySFX for EmptyVid"));
}

// Links form one chain that can be followed both ways. Inserting places a sprite right after the
// head, appending places it at the end, and both return 0 on success; inserting returns 1 when it
// refuses.
TEST_F(AppearanceTest, ChainOperations) {
  VID* v = world_.AddVid(1);
  VID* other = world_.AddVid(2);
  SPRITE* a = Make(v);
  SPRITE* b = Make(v);
  SPRITE* c = Make(v);
  SPRITE* d = Make(other);
  EXPECT_EQ(a->InsertLinkFirst(b), 0);
  EXPECT_EQ(a->InsertLinkFirst(c), 0);  // c goes between: a, c, b
  EXPECT_EQ(a->GetLink(), c);
  EXPECT_EQ(c->GetLink(), b);
  EXPECT_EQ(b->GetParent(), c);
  EXPECT_EQ(a->InsertLinkFirst(b), 1);  // already linked
  EXPECT_EQ(a->InsertLinkFirst(nullptr), 1);
  // The chain is now a, c, b, d.
  EXPECT_EQ(a->AppendLink(d), 0);
  EXPECT_EQ(b->GetLink(), d);

  // Taking c out joins its neighbours to each other and clears both of its own ends, so it can be
  // linked again.
  c->Unlink();
  EXPECT_EQ(a->GetLink(), b);
  EXPECT_EQ(b->GetParent(), a);
  EXPECT_EQ(c->GetLink(), nullptr);
  EXPECT_EQ(c->GetParent(), nullptr);

  // The id is kept because d is deleted by the next call; looking up the id is the way to ask
  // about it without touching the pointer.
  int32_t dId = d->GetId();
  EXPECT_EQ(a->DeleteLinkOfVid(other), 1);
  EXPECT_EQ(SpriteFromId(dId), nullptr);
  EXPECT_EQ(b->GetLink(), nullptr);
  EXPECT_EQ(a->DeleteLinkOfVid(other), 0);
}

TEST_F(AppearanceTest, LinkVidChildIsMadeTurnedAndGauged) {
  int gauge = world_.AddWeapon(0, 0);
  world_.GetWeapons()[gauge].SetInt(1, 0x4000);
  VID* bar = world_.AddVid(3, [gauge](VID& t) {
    t.NWeapon = gauge;
    t.NoDir = 8;
    t.DirOffset = 8;
  });
  VID* turret = world_.AddVid(2);
  VID* tank = world_.AddVid(1, [turret](VID& t) {
    t.LinkVid = 2;
    t.LinkVidPtr = turret;
    t.LinkXYZ = VECTOR3(0.0f, 10.0f, 0.0f);
  });
  // Creating the sprite also creates the child named by its type. The child stands at LinkXYZ
  // turned by the sprite's direction, so the expected place is worked out with the same rotation.
  SPRITE* s = Make(tank, VECTOR3(100.0f, 100.0f, 0.0f), 64);
  ASSERT_NE(s->GetLink(), nullptr);
  EXPECT_EQ(s->GetLink()->GetVid(), turret);
  VECTOR2 off = DIRECTION(64).RotateScreen(VECTOR2(0.0f, 10.0f));
  EXPECT_NEAR(s->GetLink()->GetX(), 100.0f + off.x, 1e-4);
  EXPECT_NEAR(s->GetLink()->GetY(), 100.0f + off.y, 1e-4);
  // If this made a second child, the chain would have a link behind the first.
  s->CreateLinkVid();  // there already
  EXPECT_EQ(s->GetLink()->GetLink(), nullptr);

  VID* gauged = world_.AddVid(4, [bar](VID& t) {
    t.LinkVidPtr = bar;
    t.MaxHp = 100;
  });
  SPRITE* g = Make(gauged);
  ASSERT_NE(g->GetLink(), nullptr);
  // -(100 * 255 / 100) - 8, one step more than the hit-point setter's.
  EXPECT_EQ(g->GetLink()->GetDirection().GetValue(), (-255 - 8) & 0xFF);

  turret->SetScriptValue(1);  // the script switched the type off
  // A type that is switched off yields no child for sprites made from now on.
  SPRITE* bare = Make(tank);
  EXPECT_EQ(bare->GetLink(), nullptr);
}

TEST_F(AppearanceTest, LinkerKeepsItsOffsetAndTurnsWithTheTarget) {
  VID* body = world_.AddVid(1);
  VID* seat = world_.AddVid(2, [](VID& t) { t.SpriteClass = B_LINKER; });
  SPRITE* target = Make(body, VECTOR3(100.0f, 100.0f, 0.0f));
  auto* linker = static_cast<LINKER*>(world_.CreateSprite(seat, VECTOR3(100.0f, 110.0f, 7.0f), 0, target));
  ASSERT_NE(linker, nullptr);
  EXPECT_EQ(target->GetLink(), linker);
  EXPECT_EQ(linker->GetTarget(), target);
  EXPECT_NEAR(linker->GetOffset().x, 0.0f, 1e-5);
  // The two are 10 apart on the screen, but the offset is kept with y stretched by about 1.41431,
  // hence 14.1431. Turning needs this unstretched form, or the distance would change with the
  // direction.
  EXPECT_NEAR(linker->GetOffset().y, 14.1431f, 1e-3);
  target->SetDirection(64);
  // A quarter turn carries the offset from y to x: (0, 14.1431) becomes (-14.1431, 0). Height is
  // not part of the offset, so the linker keeps its own 7.
  EXPECT_NEAR(linker->GetX(), 100.0f - 14.1431f, 1e-3);
  EXPECT_NEAR(linker->GetY(), 100.0f, 1e-3);
  EXPECT_EQ(linker->GetZ(), 7.0f);
  EXPECT_EQ(linker->GetDirection().GetValue(), 64);  // cannot turn: takes the direction

  // Without a target it follows its parent in the chain.
  auto* loose = new LINKER(seat, VECTOR3(50.0f, 50.0f, 0.0f), 0, nullptr);
  EXPECT_EQ(loose->GetOffset(), VECTOR2());
  target->AppendLink(loose);
  loose->FollowTarget(0);
  // The append put it behind the first linker, which is therefore its parent. With a zero offset
  // it lands exactly on that one.
  EXPECT_EQ(loose->GetCoor2(), linker->GetCoor2());
}

TEST_F(AppearanceTest, LinkerTargetHeldById) {
  VID* body = world_.AddVid(1);
  VID* seat = world_.AddVid(2, [](VID& t) { t.SpriteClass = B_LINKER; });
  SPRITE* head = Make(body, VECTOR3(10.0f, 10.0f, 0.0f));
  SPRITE* middle = Make(body, VECTOR3(20.0f, 20.0f, 0.0f));
  head->AppendLink(middle);
  // The linker remembers its target by id and not by pointer, so after the target is deleted
  // GetTarget gives null instead of a dangling address.
  auto* linker = new LINKER(seat, VECTOR3(20.0f, 30.0f, 0.0f), 0, middle);
  delete middle;  // the chain closes up; the linker stays under the head
  EXPECT_EQ(head->GetLink(), linker);
  EXPECT_EQ(linker->GetTarget(), nullptr);
  head->SetDirection(64);  // a linker without a live target is passed over
  linker->FollowTarget(0);
  EXPECT_NEAR(linker->GetX(), 10.0f, 1e-4);  // follows its parent instead
}

TEST_F(AppearanceTest, LinkerDeathEndsItsLinkVidChild) {
  VID* flag = world_.AddVid(3, [](VID& t) { Frames(t, ANI_DEATH, 1, 1); });
  VID* body = world_.AddVid(1);
  VID* seat = world_.AddVid(2, [flag](VID& t) {
    t.SpriteClass = B_LINKER;
    t.LinkVidPtr = flag;
  });
  SPRITE* target = Make(body);
  auto* linker = static_cast<LINKER*>(world_.CreateSprite(seat, VECTOR3(500.0f, 500.0f, 0.0f), 0, target));
  ASSERT_NE(linker, nullptr);
  // Fetched before the linker is deleted, since afterwards the linker can no longer be asked. The
  // child itself outlives it.
  SPRITE* child = linker->GetLink();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetVid(), flag);
  // The child's type has a death frame, and the child is expected to be in that animation, linked
  // directly to the target.
  delete linker;  // the child closes up under the target and dies
  EXPECT_EQ(target->GetLink(), child);
  EXPECT_EQ(child->GetAnimation(), ANI_DEATH);
}

TEST_F(AppearanceTest, PrimitiveLoopsAndNeverMoves) {
  VID* spark = world_.AddVid(1, [](VID& t) {
    t.SpriteClass = B_PRIMITIVE;
    Frames(t, ANI_STAND, 0, 3);
    t.FrameSpeed[ANI_STAND] = 10;
    t.Property |= P_OnePhase;
    t.Moves = 1;
    t.MaxSpeed[0] = 5.0f;
  });
  SPRITE* s = world_.CreateSprite(spark, VECTOR3(300.0f, 300.0f, 0.0f), 0, nullptr);
  ASSERT_NE(s, nullptr);
  // The type may move and the sprite has speed, so an unchanged position shows that this class
  // ignores both.
  s->speed = 5.0f;
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    Tick(10);
    s->DoCommand();
    s->MoveZ();
    seen.push_back(s->GetFrame());
  }
  // Three frames with a delay of 10 advance once each round: 1, 2, back to 0, then 1. The loop
  // goes on although the type has P_OnePhase.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
  EXPECT_EQ(s->GetCoor(), VECTOR3(300.0f, 300.0f, 0.0f));
  EXPECT_EQ(s->Think(), 0);
}

// No animation is asked for here: the class itself puts a new sprite into the death animation, so
// IsDying is true from the start and code that skips dying sprites passes it over.
TEST_F(AppearanceTest, BuiltTerrainStartsDying) {
  VID* road = world_.AddVid(1, [](VID& t) { t.SpriteClass = B_BUILDED_TERRAIN; });
  SPRITE* s = world_.CreateSprite(road, VECTOR3(300.0f, 300.0f, 0.0f), 0, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetAnimation(), ANI_DEATH);
  EXPECT_TRUE(s->IsDying());
}

}  // namespace
}  // namespace gwtest
