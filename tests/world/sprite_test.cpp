// The sprite object: construction, reference counting and destruction, the
// link chain, forgetting a deleted sprite, the queries and the random rule.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/foundation/block_pool.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/random.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/world/test_world.h"

namespace {

using gwtest::TestWorld;

class SpriteTest : public ::testing::Test {
 protected:
  SPRITE* Make(VID* v, VECTOR3 at = VECTOR3(100.0f, 100.0f, 0.0f), SPRITE* creator = nullptr, DIRECTION d = 0) {
    return new SPRITE(v, at, d, creator);
  }
  bool Reported() const { return log_.Contains("!!!ERROR"); }

  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
  TestWorld world_;
};

TEST_F(SpriteTest, MarkerGoalIsDeletedSilentlyWhenReplaced) {
  VID* v = world_.AddVid(1);
  SPRITE* s = Make(v);
  int markers = EmptyVid.GetSpriteCount();
  auto* first = new SPRITE(VECTOR3(5.0f, 5.0f, 0.0f), 0);
  EXPECT_EQ(first->GetRefCount(), 0);
  EXPECT_EQ(first->GetId(), 0);
  s->SetGoal(first);
  EXPECT_EQ(first->GetRefCount(), 1);
  EXPECT_EQ(EmptyVid.GetSpriteCount(), markers + 1);
  s->SetGoal(new SPRITE(VECTOR3(6.0f, 6.0f, 0.0f), 0));
  EXPECT_EQ(EmptyVid.GetSpriteCount(), markers + 1);  // the first marker is gone
  delete s;                                           // releases the second
  EXPECT_EQ(EmptyVid.GetSpriteCount(), markers);
  EXPECT_FALSE(Reported()) << log_.Text();
}

TEST_F(SpriteTest, DeletionReportsOnlyHoldersThatDidNotLetGo) {
  VID* v = world_.AddVid(1);
  // Held only by the map: nothing to report, and nobody is told.
  SPRITE* alone = Make(v);
  delete alone;
  EXPECT_TRUE(world_.deleted.empty());
  EXPECT_FALSE(Reported());

  // Held by a map-wide holder: the map is told and lets go.
  SPRITE* held = Make(v);
  const int base = held->GetRefCount();
  world_.held.Add(held);
  EXPECT_EQ(held->GetRefCount(), base + 1);
  delete held;
  ASSERT_EQ(world_.deleted.size(), 1u);
  EXPECT_EQ(world_.held.Count(), 0);
  EXPECT_FALSE(Reported()) << log_.Text();

  // Held by a list nobody tells: kind 10 with the count left over.
  SPRITE* stuck = Make(v);
  SPRITE_LIST other;
  other.Add(stuck);
  other.Add(stuck);
  delete stuck;
  other.LIST<SPRITE*>::Clear();  // its entries point at a deleted sprite
  EXPECT_TRUE(log_.Contains("2 Reference count non zero after delete")) << log_.Text();
}

TEST_F(SpriteTest, ReleaseBelowZeroIsReported) {
  auto* marker = new SPRITE(VECTOR3(), 0);
  marker->AddRef();
  marker->AddRef();
  EXPECT_EQ(marker->Release(), 1);
  EXPECT_EQ(marker->Release(), 0);  // deleted at 0
  EXPECT_FALSE(Reported());
  VID* v = world_.AddVid(1);
  SPRITE* s = Make(v);
  const int base = s->refCount;
  s->refCount = 0;
  EXPECT_EQ(s->Release(), 0);
  EXPECT_TRUE(log_.Contains("Invalid noRef at Release")) << log_.Text();
  s->refCount = base;
  delete s;
}

TEST_F(SpriteTest, EmptyTypeSpriteDestroyedWhileHeldIsReported) {
  auto* marker = new SPRITE(VECTOR3(), 0);
  marker->AddRef();
  delete marker;
  EXPECT_TRUE(log_.Contains("0x1 Invalid noRef for SPRITE with EmptyVid")) << log_.Text();
}

TEST_F(SpriteTest, ErrorTagNamesTypeAndTruncatedPosition) {
  VID* v = world_.AddVid(42);
  SPRITE* s = Make(v, VECTOR3(12.9f, -3.7f, 1.5f));
  s->Error(ERR_GENERAL, "text", 7);
  EXPECT_TRUE(log_.Contains("SPRITE [42](12,-3,1): 7 text")) << log_.Text();
  SPRITE marker(VECTOR3(1.0f, 2.0f, 3.0f), 0);
  marker.Error(ERR_GENERAL, "m", 0);
  EXPECT_TRUE(log_.Contains("SPRITE [-1](1,2,3): 0 m")) << log_.Text();
  delete s;
}

// Side: the creation record, else the creator, else the weapon's default
// side, taken from the LinkVid type when this type has no weapon number.
TEST_F(SpriteTest, SideComesFromRecordCreatorOrWeapon) {
  world_.AddWeapon(0, 0);
  world_.AddWeapon(5, 0x21);
  world_.AddWeapon(6, 0x44);
  VID* link = world_.AddVid(2, [](VID& t) { t.NWeapon = 2; });
  VID* own = world_.AddVid(3, [](VID& t) { t.NWeapon = 1; });
  VID* viaLink = world_.AddVid(4, [&](VID& t) {
    t.NWeapon = 0;
    t.LinkVidPtr = link;
  });
  SPRITE* a = Make(own);
  EXPECT_EQ(a->GetSide(), 5);
  EXPECT_EQ(a->GetBehave(), 0x21);
  SPRITE* b = Make(viaLink);
  EXPECT_EQ(b->GetSide(), 6);
  SPRITE* c = Make(own, VECTOR3(), b);
  EXPECT_EQ(c->GetSide(), 6);
  SPRITE_CREATE_PARAMS& record = SpriteCreateRecord();
  record.side = 11;  // taken modulo 8
  SpriteCreateParams = &record;
  SPRITE* d = Make(own, VECTOR3(), b);
  EXPECT_EQ(d->GetSide(), 3);
  EXPECT_EQ(SpriteCreateParams, nullptr);
  EXPECT_EQ(d->GetExData(), nullptr);  // default scale and gamma need no extra data
  record.side = 0;
  record.scale = VECTOR3(2.0f, 2.0f, 2.0f);
  SpriteCreateParams = &record;
  SPRITE* e = Make(own);
  ASSERT_NE(e->GetExData(), nullptr);
  EXPECT_EQ(e->GetScale(), VECTOR3(2.0f, 2.0f, 2.0f));
  record = SPRITE_CREATE_PARAMS();
  for (SPRITE* s : {a, b, c, d, e}) delete s;
}

TEST_F(SpriteTest, ZeroZTypesStandOnTheGroundOffsetByTheCreator) {
  world_.groundZ = 40.0f;
  VID* v = world_.AddVid(1, [](VID& t) { t.Property = P_ZeroZ; });
  VID* plain = world_.AddVid(2);
  SPRITE* creator = Make(plain, VECTOR3(0.0f, 0.0f, 25.0f));
  SPRITE* a = Make(v, VECTOR3(10.0f, 10.0f, 99.0f));
  EXPECT_FLOAT_EQ(a->GetZ(), 40.0f);
  SPRITE* b = Make(v, VECTOR3(10.0f, 10.0f, 30.0f), creator);
  EXPECT_FLOAT_EQ(b->GetZ(), 30.0f - 25.0f + 40.0f);
  delete b;
  delete a;
  delete creator;
}

TEST_F(SpriteTest, StartAnimationAndFrameWindow) {
  VID* dying = world_.AddVid(1, [](VID& t) {
    t.AnimFrameCount[ANI_STAND] = 0;
    t.AnimFirstFrame[ANI_DEATH] = 7;
    t.AnimFrameCount[ANI_DEATH] = 3;
  });
  VID* born = world_.AddVid(2, [](VID& t) {
    t.AnimFirstFrame[ANI_BIRTH] = 4;
    t.AnimFrameCount[ANI_BIRTH] = 2;
  });
  SPRITE* a = Make(dying);
  EXPECT_EQ(a->GetAnimation(), ANI_DEATH);
  EXPECT_EQ(a->GetFirstFrame(), 7);
  EXPECT_EQ(a->GetFrame(), 7);
  EXPECT_EQ(a->GetLastFrame(), 9);
  SPRITE* b = Make(born);
  EXPECT_EQ(b->GetAnimation(), ANI_BIRTH);
  EXPECT_EQ(b->GetLastFrame(), 5);
  world_.SetLoading(true);
  SPRITE* c = Make(born);
  EXPECT_EQ(c->GetAnimation(), ANI_STAND);
  world_.SetLoading(false);
  for (SPRITE* s : {a, b, c}) delete s;
}

TEST_F(SpriteTest, IdleAnimationStartsAtARandomFrameUnlessOnePhaseOrMenu) {
  auto make = [&](int number, uint32_t property, uint32_t mask) {
    return world_.AddVid(number, [&](VID& t) {
      t.AnimFrameCount[ANI_STAND] = 50;
      t.Property = property;
      t.SpriteType = mask;
    });
  };
  VID* free = make(1, 0, 0);
  VID* onePhase = make(2, P_OnePhase, 0);
  VID* menu = make(3, 0, U_MENU);
  bool moved = false;
  for (int i = 0; i < 20; ++i) {
    SPRITE* s = Make(free);
    EXPECT_GE(s->GetFrame(), 0);
    EXPECT_LE(s->GetFrame(), 49);
    moved |= s->GetFrame() != 0;
    delete s;
    for (VID* fixed : {onePhase, menu}) {
      SPRITE* f = Make(fixed);
      EXPECT_EQ(f->GetFrame(), 0);
      delete f;
    }
  }
  EXPECT_TRUE(moved);
}

TEST_F(SpriteTest, ExtraDataOnDemandWithTypeValues) {
  VID* v = world_.AddVid(1, [](VID& t) {
    t.NeedsStep = 1;
    t.LifeTime = 5000;
    t.MaxSpeed[0] = 0.5f;
    t.MaxSpeed[1] = 0.5f;
  });
  GameClock = 1234;
  SPRITE* s = Make(v, VECTOR3(3.0f, 4.0f, 5.0f));
  SPRITE_EXDATA* x = s->GetExData();
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->prevCoor, VECTOR3(3.0f, 4.0f, 0.0f));
  EXPECT_EQ(x->lifeLeft, 5000);
  EXPECT_EQ(x->emitPeriod, 1);
  EXPECT_EQ(x->phaseStart, 1234);
  EXPECT_FLOAT_EQ(x->speed, 0.5f);
  EXPECT_EQ(x->gridFrame, -1);
  EXPECT_EQ(x->userValue, -1);
  EXPECT_EQ(x->team, -1);
  EXPECT_EQ(s->birthTime, 1234);
  GameClock = 0;
  delete s;
}

TEST_F(SpriteTest, SyncTypesDrawFromTheRuntimeGenerator) {
  VID* sync = world_.AddVid(1, [](VID& t) { t.Flags = VF_SYNC; });
  VID* local = world_.AddVid(2);
  SPRITE* a = Make(sync);
  SPRITE* b = Make(local);
  SeedCrtRandom(77);
  int expected = RandomCrt(1000);
  SeedCrtRandom(77);
  SetRandomState(99);
  EXPECT_EQ(a->Random(1000), expected);
  EXPECT_EQ(GetRandomState(), 99);  // the engine's own generator untouched
  uint32_t crt = GetCrtRandomState();
  b->Random(1000);
  EXPECT_EQ(GetCrtRandomState(), crt);  // the shared sequence untouched
  EXPECT_EQ(b->Random(-1), 0);
  VECTOR2 off = b->RandomOffset(-2.0f, 2.0f);
  EXPECT_GE(off.x, -2.0f);
  EXPECT_LE(off.y, 2.0f);
  delete a;
  delete b;
}

TEST_F(SpriteTest, DeletingAChainHeadDeletesTheChainAndAMiddleSpriteClosesIt) {
  VID* v = world_.AddVid(1);
  SPRITE* head = Make(v);
  SPRITE* mid = Make(v);
  SPRITE* tail = Make(v);
  ASSERT_EQ(head->AppendLink(mid), 0);
  ASSERT_EQ(head->AppendLink(tail), 0);
  EXPECT_EQ(head->AppendLink(mid), 1);  // already linked
  EXPECT_EQ(tail->GetParent(), mid);
  delete mid;
  EXPECT_EQ(head->GetLink(), tail);
  EXPECT_EQ(tail->GetParent(), head);

  int32_t tailId = tail->GetId();
  delete head;
  EXPECT_EQ(SpriteFromId(tailId), nullptr);
  EXPECT_EQ(v->GetSpriteCount(), 0);
  EXPECT_FALSE(Reported()) << log_.Text();
}

// A sprite that notes, as its own destruction begins, the goal it still holds.
struct GoalNoter : SPRITE {
  GoalNoter(VID* v, SPRITE** noted) : SPRITE(v, VECTOR3(100.0f, 100.0f, 0.0f), 0, nullptr), noted_(noted) {}
  ~GoalNoter() override { *noted_ = GetGoal(); }
  SPRITE** noted_;
};

TEST_F(SpriteTest, AChainMemberHoldingItsHeadLetsItGoBeforeTheChainIsDeleted) {
  // A sprite hanging on another with that head as its goal: deleting the
  // head tells the member first, so the member never gives its reference
  // back to a head whose destruction is under way.
  VID* v = world_.AddVid(1);
  SPRITE* head = Make(v);
  SPRITE* noted = head;
  auto* member = new GoalNoter(v, &noted);
  ASSERT_EQ(head->AppendLink(member), 0);
  member->SetGoal(head);
  // Carried out of the index (as a sprite hanging on a carrier is), so only
  // the chain reaches it.
  ASSERT_NE(GlobalSpriteCollector, nullptr);
  GlobalSpriteCollector->Remove(member);
  EXPECT_GT(head->GetRefCount(), 1);  // held, so its deletion tells the holders
  int32_t memberId = member->GetId();
  delete head;
  EXPECT_EQ(noted, nullptr);
  EXPECT_EQ(SpriteFromId(memberId), nullptr);
  EXPECT_FALSE(log_.Contains("Reference count")) << log_.Text();
}

TEST_F(SpriteTest, DeletingAMiddleSpriteTakesItsLinkVidChildren) {
  VID* turret = world_.AddVid(2);
  VID* body = world_.AddVid(1, [&](VID& t) { t.LinkVidPtr = turret; });
  VID* plain = world_.AddVid(3);
  SPRITE* head = Make(plain);
  SPRITE* mid = Make(body);
  SPRITE* gun = Make(turret);
  SPRITE* rest = Make(plain);
  head->AppendLink(mid);
  mid->InsertLinkFirst(gun);
  gun->AppendLink(rest);
  EXPECT_TRUE(mid->HasLinkVidChild());
  int32_t gunId = gun->GetId();
  delete mid;
  EXPECT_EQ(SpriteFromId(gunId), nullptr);
  EXPECT_EQ(head->GetLink(), rest);
  EXPECT_EQ(rest->GetParent(), head);
  delete head;
}

TEST_F(SpriteTest, InsertLinkFirstPutsTheOldChildAtTheEndOfTheNewOne) {
  VID* v = world_.AddVid(1);
  SPRITE* head = Make(v);
  SPRITE* old = Make(v);
  SPRITE* fresh = Make(v);
  SPRITE* freshChild = Make(v);
  head->AppendLink(old);
  fresh->AppendLink(freshChild);
  EXPECT_EQ(head->InsertLinkFirst(fresh), 0);
  EXPECT_EQ(head->GetLink(), fresh);
  EXPECT_EQ(freshChild->GetLink(), old);
  EXPECT_EQ(old->GetParent(), freshChild);
  delete head;
}

TEST_F(SpriteTest, GoalDeletedMidFightKeepsAttackingThePlace) {
  VID* v = world_.AddVid(1);
  SPRITE* target = Make(v, VECTOR3(300.0f, 200.0f, 7.0f));
  SPRITE* fighter = Make(v);
  SPRITE* fired = Make(v);
  SPRITE* walker = Make(v);
  fighter->animation = ANI_FIGHT;
  fired->animation = ANI_FIGHT;
  fired->flags |= SF_FIRED;
  const int base = target->GetRefCount();
  for (SPRITE* s : {fighter, fired, walker}) s->SetCommandOnly(CMD_ATTACK, target);
  EXPECT_EQ(target->GetRefCount(), base + 3);
  // The deletion tells them through the index because they still hold it.
  fighter->OnSpriteDelete(target);
  fired->OnSpriteDelete(target);
  walker->OnSpriteDelete(target);
  EXPECT_EQ(fighter->GetCommand(), CMD_ATTACK_PLACE);
  ASSERT_NE(fighter->GetGoal(), nullptr);
  EXPECT_EQ(fighter->GetGoal()->GetVid(), &EmptyVid);
  EXPECT_EQ(fighter->GetGoal()->GetCoor(), target->GetCoor());
  EXPECT_EQ(fired->GetCommand(), CMD_NONE);
  EXPECT_EQ(fired->GetGoal(), nullptr);
  EXPECT_EQ(walker->GetGoal(), nullptr);
  EXPECT_EQ(target->GetRefCount(), base);
  for (SPRITE* s : {target, fighter, fired, walker}) delete s;
  EXPECT_FALSE(Reported()) << log_.Text();
}

// Goal lines hold ids: deleting the goal turns the lines that name it into
// dead lines, and an id kept anywhere else resolves to no sprite.
TEST_F(SpriteTest, DeletedGoalTurnsItsLinesDeadAndItsIdResolvesToNull) {
  VID* active = world_.AddVid(1, [](VID& t) { t.Flags = optActive; });
  SPRITE* goal = Make(active);
  SPRITE* worker = Make(active);
  int32_t id = goal->GetId();
  worker->PushAct(0, ACT_MOVE_TO, id, 1, 2);
  worker->PushAct(0, ACT_STOP_STACK, id, 0, 0);  // not a goal code: left as it is
  worker->PushAct(0, ACT_ATTACK, id + 1000, 0, 0);
  const LIST<ACT>& stack = worker->GetStack(0);
  worker->SetGoal(goal);  // a holder, so the active sprites are told
  delete goal;
  EXPECT_EQ(stack[0].code, ACT_DEAD);
  EXPECT_EQ(stack[0].var1, 0);
  EXPECT_EQ(stack[1].code, ACT_STOP_STACK);
  EXPECT_EQ(stack[2].code, ACT_ATTACK);
  EXPECT_EQ(worker->GetGoal(), nullptr);
  EXPECT_EQ(SpriteFromId(id), nullptr);
  delete worker;
}

TEST_F(SpriteTest, AHiddenHolderIsToldWhenItsGoalIsDeleted) {
  // Hiding takes a sprite out of the index, but it keeps its goal: deleting
  // the goal must still reach it, or it later lets go of a freed sprite.
  VID* v = world_.AddVid(1);
  SPRITE* goal = Make(v);
  SPRITE* holder = Make(v, VECTOR3(300.0f, 300.0f, 0.0f));
  holder->SetGoal(goal);
  holder->Action(132, 0, 0, 0);  // hide
  delete goal;
  EXPECT_EQ(holder->GetGoal(), nullptr);
  // Shown again and hidden once more, then deleted while hidden: a later
  // deletion finds no trace of it (AddressSanitizer watches the walk).
  holder->Action(133, 0, 0, 0);  // show
  holder->Action(132, 0, 0, 0);  // hide
  SPRITE* other = Make(v);
  SPRITE* otherHolder = Make(v);
  otherHolder->SetGoal(other);
  delete holder;
  delete other;
  EXPECT_EQ(otherHolder->GetGoal(), nullptr);
  delete otherHolder;
  EXPECT_FALSE(log_.Contains("Reference count")) << log_.Text();
}

TEST_F(SpriteTest, HidingAndShowingAChainAndItsMembersKeepsEachSpriteInTheIndexOnce) {
  // A chain head -> mid -> tail, where a member may be hidden or shown on its
  // own (as an action line does) before or after its head. A sprite put in
  // the index twice would be taken out once at its deletion and leave a
  // freed sprite in its list; the index's release after each sequence looks
  // at every list (AddressSanitizer watches the walk).
  enum Who { kHead, kMid };
  struct Step {
    Who who;
    bool show;
  };
  const std::vector<std::vector<Step>> sequences = {
      {{kMid, false}, {kHead, false}},  // left hidden: the index's release frees them
      {{kMid, false}, {kHead, false}, {kHead, true}},
      {{kMid, false}, {kHead, false}, {kHead, true}, {kMid, true}},
      {{kMid, false}, {kHead, false}, {kMid, true}, {kHead, true}},
      {{kHead, false}, {kMid, false}, {kHead, true}, {kMid, true}},
      {{kHead, false}, {kMid, true}, {kHead, true}},
  };
  VID* v = world_.AddVid(1);
  for (size_t n = 0; n < sequences.size(); ++n) {
    SCOPED_TRACE("sequence " + std::to_string(n));
    SPRITE* head = Make(v);
    SPRITE* mid = Make(v, VECTOR3(140.0f, 100.0f, 0.0f));
    SPRITE* tail = Make(v, VECTOR3(180.0f, 100.0f, 0.0f));
    ASSERT_EQ(head->AppendLink(mid), 0);
    ASSERT_EQ(head->AppendLink(tail), 0);
    SPRITE* const who[] = {head, mid};
    for (const Step& step : sequences[n]) {
      who[step.who]->Action(step.show ? 133 : 132, 0, 0, 0);
      std::map<SPRITE*, int> met;
      for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite()) ++met[s];
      for (const auto& [s, count] : met) EXPECT_EQ(count, 1) << "sprite " << s->GetId();
    }
    // The middle one deleted on its own: the tail closes up under the head,
    // shown or hidden, and the head's deletion (or the index's release)
    // takes it with it.
    delete mid;
    EXPECT_EQ(head->GetLink(), tail);
    GlobalSpriteCollector->DeleteAll();
    int left = 0;
    for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite()) ++left;
    EXPECT_EQ(left, 0);
    EXPECT_FALSE(log_.Contains("Sprite exist after delete")) << log_.Text();
  }
}

TEST_F(SpriteTest, UnitsOfOtherSidesAreToldWhenAUnitIsDeleted) {
  world_.AddWeapon(0, 0);
  VID* unit = world_.AddVid(1, [](VID& t) {
    t.SpriteClass = B_UNIT;
    t.SpriteType = U_UNIT;
  });
  SPRITE* victim = Make(unit);
  SPRITE* hunter = Make(unit);
  hunter->PushAct(2, ACT_FOLLOW, victim->GetId(), 0, 0);
  const LIST<ACT>& stack = hunter->GetStack(2);
  delete victim;  // held by nobody else, but a unit of side 0
  EXPECT_EQ(stack[0].code, ACT_DEAD);
  delete hunter;
}

TEST_F(SpriteTest, StackAndIntegerQueries) {
  VID* v = world_.AddVid(1);
  SPRITE* s = Make(v);
  EXPECT_EQ(s->GetStack(0).Count(), 0);
  EXPECT_EQ(s->GetStack(7).Count(), 0);
  EXPECT_TRUE(s->IsStackEmpty(0));
  EXPECT_EQ(s->GetActAt(0, 0), nullptr);
  EXPECT_EQ(s->FindInt(5), -1);
  EXPECT_EQ(s->GetIntAt(0), 0);
  SPRITE_EXDATA* x = s->CreateExData();
  x->ints.Add(5);
  x->ints.Add(9);
  EXPECT_EQ(s->FindInt(5), 1);
  EXPECT_EQ(s->FindInt(9), 2);
  EXPECT_EQ(s->FindInt(4), 0);
  EXPECT_TRUE(s->HasInt(9));
  EXPECT_EQ(s->GetIntAt(1), 9);
  EXPECT_EQ(s->GetIntAt(2), 0);
  EXPECT_EQ(s->GetIntCount(), 2);
  x->stacks[1].Add(40, 0, 0, 0);
  EXPECT_FALSE(s->IsStackEmpty(1));
  x->stacks[1].Add(ACT_STOP_STACK, 0, 0, 0);
  EXPECT_TRUE(s->IsStackEmpty(1));
  ASSERT_NE(s->GetActAt(1, 0), nullptr);
  EXPECT_EQ(s->GetActAt(1, 0)->code, 40);
  delete s;
}

TEST_F(SpriteTest, FlagAndTypeQueries) {
  world_.AddWeapon(0, 0);
  world_.AddWeapon(2, 0);
  world_.GetWeapons()[1].SetFloat(3, 50.0f);
  world_.GetWeapons()[1].SetFloat(7, 120.0f);
  VID* v = world_.AddVid(1, [](VID& t) {
    t.NWeapon = 1;
    t.Property = P_Hash | P_BuildSizeToGridZ;
    t.MaxHp = 80;
    t.SizeXYZ = VECTOR3(20.0f, 10.0f, 30.0f);
  });
  SPRITE* s = Make(v, VECTOR3(0.0f, 0.0f, 10.0f));
  EXPECT_EQ(s->GetSide(), 2);
  EXPECT_EQ(s->GetHp(), 80);
  EXPECT_EQ(s->GetMaxHp(), 80);
  EXPECT_TRUE(s->IsHashed());
  EXPECT_TRUE(s->IsBuildsGridZ());
  EXPECT_FLOAT_EQ(s->GetWeaponRange(), 50.0f);
  EXPECT_FLOAT_EQ(s->GetWeaponParam7(), 120.0f);
  world_.Index().RemoveFromCell(s);  // leaves its home cell around the change
  s->flags |= SF_NOGRID;
  EXPECT_FALSE(s->IsHashed());
  EXPECT_FALSE(s->IsBuildsGridZ());
  EXPECT_EQ(world_.Index().RemoveFromCell(s), 0);  // not hashed: nothing to do
  s->SetCommandBits(35);  // five bits
  EXPECT_EQ(s->GetCommand(), 3);
  EXPECT_EQ(s->GetSide(), 2);
  s->flags |= SF_ARRIVEDX;
  EXPECT_FALSE(s->IsArrived());
  s->flags |= SF_ARRIVEDY;
  EXPECT_TRUE(s->IsArrived());
  EXPECT_TRUE(s->ZOverlaps(v, 40.0f));
  EXPECT_FALSE(s->ZOverlaps(v, 40.5f));
  EXPECT_TRUE(s->ZOverlaps(v, -20.0f));
  EXPECT_FALSE(s->ZOverlaps(v, -20.5f));
  world_.GetPlayer(2)->SetRelation(5, 1);
  SPRITE_CREATE_PARAMS& record = SpriteCreateRecord();
  record.side = 5;
  SpriteCreateParams = &record;
  SPRITE* other = Make(v);
  record = SPRITE_CREATE_PARAMS();
  EXPECT_TRUE(s->IsEnemyOf(other));
  EXPECT_FALSE(other->IsEnemyOf(s));
  EXPECT_EQ(s->GetDirectionTo(VECTOR2(10.0f, 0.0f)), DIRECTION(64));
  delete other;
  delete s;
}

TEST_F(SpriteTest, DirectionRebuildsTheFrameWindowForTheView) {
  VID* v = world_.AddVid(1, [](VID& t) {
    t.NoDir = 8;
    t.Property = P_OnePhase;
    t.AnimFirstFrame[ANI_STAND] = 0;
    t.AnimFrameCount[ANI_STAND] = 2;
    t.FrameSpeed[ANI_STAND] = 90;
    t.SFX[5] = 3;
  });
  SPRITE* s = Make(v, VECTOR3(), nullptr, 64);  // view 2 of 8
  EXPECT_EQ(s->GetDirection(), DIRECTION(64));
  EXPECT_EQ(s->GetFirstFrame(), 4);
  EXPECT_EQ(s->GetLastFrame(), 5);
  s->frame = 5;
  s->SetDirectionIndex(4);  // 128: view 4, the frame keeps its place in the window
  EXPECT_EQ(s->GetDirection(), DIRECTION(128));
  EXPECT_EQ(s->GetFirstFrame(), 8);
  EXPECT_EQ(s->GetFrame(), 9);
  EXPECT_EQ(s->GetDirectionIndex(), 4);
  EXPECT_EQ(s->GetFrameDelay(), 90);
  EXPECT_TRUE(s->HasAnimationEntry(ANI_STAND));
  EXPECT_TRUE(s->HasAnimationEntry(5));  // a sound is an entry
  EXPECT_FALSE(s->HasAnimationEntry(6));
  EXPECT_FALSE(s->HasAnimationEntry(17));
  delete s;
}

TEST_F(SpriteTest, ScatteredTypesJitterLifeScaleAndPlace) {
  VID* v = world_.AddVid(1, [](VID& t) {
    t.Property = P_MoveWithAnyDirection;
    t.NeedsStep = 1;
    t.LifeTime = 1000;
  });
  for (int i = 0; i < 30; ++i) {
    SPRITE* s = Make(v, VECTOR3(100.0f, 100.0f, 0.0f));
    EXPECT_GE(s->GetX(), 98.0f);
    EXPECT_LE(s->GetX(), 102.0f);
    EXPECT_GE(s->exData->lifeLeft, 750);
    EXPECT_LE(s->exData->lifeLeft, 1250);
    EXPECT_GE(s->GetScale().x, 0.7f - 1e-6f);
    EXPECT_LE(s->GetScale().x, 1.3f + 1e-6f);
    delete s;
  }
}

TEST_F(SpriteTest, SkipGridwChildrenTakeTheirCreatorsVariant) {
  VID* v = world_.AddVid(1, [](VID& t) {
    t.Property = P_SkipGridw | P_OnePhase;
    t.NeedsStep = 1;
    t.NoDir = 4;
    t.AnimFrameCount[ANI_STAND] = 3;
  });
  SPRITE* parent = Make(v);
  ASSERT_NE(parent->exData, nullptr);
  parent->exData->variant = 2;
  SPRITE* child = Make(v, VECTOR3(), parent);
  EXPECT_EQ(child->exData->variant, 2);
  EXPECT_EQ(child->GetFirstFrame(), 6);
  EXPECT_EQ(child->GetLastFrame(), 8);
  delete child;
  delete parent;
}

TEST_F(SpriteTest, ThinkAndDestroyRunTheTypesScriptEvents) {
  VID* v = world_.AddVid(1);
  v->ScriptFunction[SCRIPT_DETECT] = 4;
  v->ScriptFunction[SCRIPT_DESTROY] = 6;
  SPRITE* s = Make(v);
  int32_t id = s->GetId();
  world_.scriptResult = 9;
  EXPECT_EQ(s->Think(), 9);
  s->animation = ANI_BIRTH;  // no detection while being born or dying
  EXPECT_EQ(s->Think(), 0);
  ASSERT_EQ(world_.scriptCalls.size(), 1u);
  EXPECT_EQ(world_.scriptCalls[0].function, 4);
  EXPECT_EQ(world_.scriptCalls[0].sprite, id);
  delete s;
  ASSERT_EQ(world_.scriptCalls.size(), 2u);
  EXPECT_EQ(world_.scriptCalls[1].function, 6);
  EXPECT_EQ(world_.scriptCalls[1].sprite, id);  // the sprite still lives during its event
}

TEST_F(SpriteTest, ScreenPlacesBoxAndDrawOrderFollowTheViewOrigin) {
  VID* v = world_.AddVid(1, [](VID& t) { t.FrameSize = VECTOR2(100.0f, 40.0f); });
  SPRITE* s = Make(v, VECTOR3(500.0f, 400.0f, 50.0f));
  *world_.GetViewOrigin() = VECTOR2(100.0f, 200.0f);
  EXPECT_EQ(s->GetScreenCoor(), VECTOR2(400.0f, 150.0f));
  EXPECT_EQ(s->GetScreenPosition(), VECTOR2(400.0f, 150.0f));  // no zoom without a renderer
  EXPECT_NEAR(s->GetBoxMin().x, 400.0f - 65.0f, 1e-3f);
  EXPECT_NEAR(s->GetBoxMin().y, 150.0f - 26.0f, 1e-3f);
  EXPECT_NEAR(s->GetBoxMax().x, 400.0f + 65.0f, 1e-3f);
  EXPECT_FLOAT_EQ(s->GetDrawOrder(), 400.0f - 50.0f - 200.0f);
  s->CreateExData()->scale = VECTOR3(2.0f, 1.0f, 1.0f);
  EXPECT_NEAR(s->GetBoxMin().x, 400.0f - 130.0f, 1e-3f);
  *world_.GetViewOrigin() = VECTOR2();
  delete s;
}

// A sprite class larger than the plain sprite, as the unit classes are.
struct WideSprite : SPRITE {
  WideSprite(VID* v, VECTOR3 at) : SPRITE(v, at, DIRECTION(0), nullptr) {}
  char payload[300] = {};
};

TEST_F(SpriteTest, PooledSpritesTheirDataAndStacksGoBackWhenDeletedAtRunTime) {
  VID* v = world_.AddVid(1);
  const size_t before = block_pool::LiveBlocks();
  std::vector<SPRITE*> sprites;
  for (int i = 0; i < 400; ++i) {
    SPRITE* s = i % 3 ? Make(v, VECTOR3(float(10 + i), 100.0f, 0.0f))
                      : new WideSprite(v, VECTOR3(float(10 + i), 200.0f, 0.0f));
    s->PushAct(0, ACT_MOVE, i, 2, 3);
    s->PushAct(0, ACT_PAUSE, 100, 0, 0);
    s->PushAct(i % 4, ACT_STOP_STACK, 0, 0, 0);
    sprites.push_back(s);
  }
  // Each sprite, its extra data and its stacks' arrays: blocks of the pools.
  EXPECT_GE(block_pool::LiveBlocks(), before + 400 * 3);
  // Deleted one by one, the way the game deletes them (the widest and the
  // plain ones mixed), and made again in their blocks.
  for (size_t i = 0; i < sprites.size(); i += 2) sprites[i]->Delete();
  for (size_t i = 0; i < sprites.size(); i += 2) sprites[i] = Make(v, VECTOR3(float(i), 300.0f, 0.0f));
  for (SPRITE* s : sprites) EXPECT_EQ(SpriteFromId(s->GetId()), s);
  for (SPRITE* s : sprites) s->Delete();
  EXPECT_EQ(block_pool::LiveBlocks(), before);
}

}  // namespace
