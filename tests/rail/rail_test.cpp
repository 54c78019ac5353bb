// Rail pieces: where a piece lays its end dots, how neighbouring pieces
// join, and what destruction and passing trains do to them.
#include <gtest/gtest.h>

#include <memory>

#include "engine/units/rail.h"
#include "engine/world/act.h"
#include "tests/rail/rail_fixture.h"
#include "tests/world/test_world.h"

namespace railtest {
namespace {

constexpr int kRail = 300;
constexpr int kBroken = 301;
constexpr int kTallRail = 302;

class RailPieces : public RailGraphTest {
 protected:
  void SetUp() override {
    RailGraphTest::SetUp();
    world_ = std::make_unique<gwtest::TestWorld>();
    AddRailType(kRail, 40, 40, 10, [](VID& v) {
      v.DestroyKind = VID::DESTROY_CHANGE_VID;
      v.DestroyVid = kBroken;
    });
    AddRailType(kBroken, 40, 40, 10, [](VID& v) {
      v.DestroyKind = VID::DESTROY_CHANGE_VID;
      v.DestroyVid = kRail;
    });
    AddRailType(kTallRail, 40, 40, 20, {});
  }
  void TearDown() override {
    // The pieces let go of their dots before the graph is emptied.
    world_.reset();
    RailGraphTest::TearDown();
  }

  // A rail type of 36 pictures with its size and height.
  void AddRailType(int number, float sx, float sy, float h, const std::function<void(VID&)>& more) {
    world_->AddVid(number, [&](VID& v) {
      v.SpriteClass = B_RAIL;
      v.SpriteType = U_RAILWAY;
      v.SizeXYZ = VECTOR3(sx, sy, h);
      v.NoDir = 36;
      v.DirOffset = 128 / 36;
      v.MaxHp = 10;
      v.NoFrame[ANI_DEATH] = 1;
      v.AnimFrameCount[ANI_DEATH] = 1;
      if (more) more(v);
    });
  }
  RAIL* Lay(int type, float x, float y, float z, int picture) {
    return new RAIL(world_->GetVid(type), VECTOR3(x, y, z), DIRECTION(picture * 256 / 36), nullptr);
  }

  std::unique_ptr<gwtest::TestWorld> world_;
};

TEST_F(RailPieces, EachPictureLaysItsEndsAtTheTablesOffsets) {
  // End 1 at (A, B), end 2 at (C, D) quarters of the size; pictures 12-23
  // raise end 1 by the type's height, 24-35 end 2.
  const int A[12] = {0, 1, 1, -1, 1, -1, 1, -1, 1, 1, -1, -1};
  const int B[12] = {-1, 0, -1, -1, -1, -1, 1, 1, 1, -1, -1, 1};
  const int C[12] = {0, -1, -1, 1, 0, 0, 0, 0, -1, -1, 1, 1};
  const int D[12] = {1, 0, 1, 1, 1, 1, -1, -1, 0, 0, 0, 0};
  world_->GetVid(kRail)->HeightOffset = 3.0f;
  for (int picture = 0; picture < 36; ++picture) {
    SCOPED_TRACE(picture);
    RailMap.ResetForTests();
    RAIL* r = Lay(kRail, 1000, 2000, 50, picture);
    ASSERT_EQ(r->GetDirectionIndex(), picture);
    int i = picture % 12;
    int rise1 = picture / 12 == 1 ? 10 : 0, rise2 = picture / 12 == 2 ? 10 : 0;
    R_DOT* d1 = r->GetDot1();
    R_DOT* d2 = r->GetDot2();
    EXPECT_EQ(d1->x, 1000 + A[i] * 10);
    EXPECT_EQ(d1->y, 2000 + B[i] * 10);
    EXPECT_EQ(d1->z, 53 + rise1);
    EXPECT_EQ(d2->x, 1000 + C[i] * 10);
    EXPECT_EQ(d2->y, 2000 + D[i] * 10);
    EXPECT_EQ(d2->z, 53 + rise2);
    EXPECT_EQ(d2->FindLink(d1), 0);
    EXPECT_EQ(d1->marked, 0);
    r->Delete();
    EXPECT_EQ(RailMap.GetDotCount(), 0);
  }
}

TEST_F(RailPieces, PiecesOneSizeApartLinkTheirFacingEnds) {
  RAIL* a = Lay(kRail, 1000, 1000, 0, 0);
  RAIL* b = Lay(kRail, 1000, 1040, 0, 0);
  // a's end 2 at y 1010, b's end 1 at y 1030: linked, half a size apart.
  EXPECT_EQ(a->GetDot2()->y, 1010);
  EXPECT_EQ(b->GetDot1()->y, 1030);
  int k = a->GetDot2()->FindLink(b->GetDot1());
  ASSERT_GE(k, 0);
  EXPECT_EQ(a->GetDot2()->links[k].length, 30);  // 20 along y counts 30
  EXPECT_EQ(RailMap.GetDotCount(), 4);
  // Laid the other way round the join is the same.
  RAIL* c = Lay(kRail, 1000, 960, 0, 0);
  EXPECT_GE(c->GetDot2()->FindLink(a->GetDot1()), 0);
}

TEST_F(RailPieces, PiecesThatMeetShareTheirEndDotUntilBothAreGone) {
  RAIL* a = Lay(kRail, 1000, 1000, 0, 0);
  RAIL* b = Lay(kRail, 1000, 1020, 0, 0);
  R_DOT* shared = a->GetDot2();
  ASSERT_EQ(b->GetDot1(), shared);
  EXPECT_EQ(shared->ref_count, 2);
  EXPECT_EQ(shared->link_count, 2);
  R_DOT_HANDLE h = shared->GetHandle();
  a->Delete();
  ASSERT_EQ(RailMap.DotFromHandle(h), shared);
  EXPECT_EQ(shared->ref_count, 1);
  EXPECT_EQ(shared->link_count, 1);
  EXPECT_EQ(RailMap.GetDotCount(), 2);
  b->Delete();
  EXPECT_EQ(RailMap.DotFromHandle(h), nullptr);
  EXPECT_EQ(RailMap.GetDotCount(), 0);
}

// A straight piece whose two end dots are each held by a branch too: the
// link it lays lives while the piece does, hidden or laid again in place,
// and goes with it though its dots stay, however the piece goes.
TEST_F(RailPieces, APieceBetweenTwoBranchesTakesItsLinkWithIt) {
  for (const bool deletedWhileHidden : {false, true}) {
    SCOPED_TRACE(deletedWhileHidden ? "deleted while hidden" : "deleted");
    RAIL* straight = Lay(kRail, 1000, 1000, 0, 1);
    RAIL* east = Lay(kRail, 1010, 990, 0, 4);
    RAIL* west = Lay(kRail, 990, 990, 0, 5);
    R_DOT* a = straight->GetDot1();
    R_DOT* b = straight->GetDot2();
    ASSERT_EQ(east->GetDot2(), a);
    ASSERT_EQ(west->GetDot2(), b);
    ASSERT_GE(a->FindLink(b), 0);
    straight->Action(RAIL::ACT_LAY_RAIL, 1 * 256 / 36, 0, 0);
    EXPECT_GE(a->FindLink(b), 0) << "laid again in place";
    straight->Action(RAIL::ACT_HIDE, 0, 0, 0);
    EXPECT_GE(a->FindLink(b), 0) << "hidden, kept for undo";
    if (!deletedWhileHidden) straight->Action(RAIL::ACT_SHOW, 0, 0, 0);
    straight->Delete();
    EXPECT_EQ(a->FindLink(b), -1);
    EXPECT_EQ(b->FindLink(a), -1);
    EXPECT_EQ(a->link_count, 1);
    EXPECT_EQ(b->link_count, 1);
    EXPECT_GE(a->FindLink(east->GetDot1()), 0);
    EXPECT_GE(b->FindLink(west->GetDot1()), 0);
    east->Delete();
    west->Delete();
    EXPECT_EQ(RailMap.GetDotCount(), 0);
  }
}

TEST_F(RailPieces, EachTypeRaisesItsSlopesByItsOwnHeight) {
  // A sloped piece of one height laid first must not decide the height of
  // another type's slopes.
  RAIL* low = Lay(kRail, 1000, 1000, 0, 12);
  RAIL* tall = Lay(kTallRail, 2000, 1000, 0, 12);
  EXPECT_EQ(low->GetDot1()->z, 10);
  EXPECT_EQ(tall->GetDot1()->z, 20);
  // So a tall slope meets a tall flat piece laid at its top.
  RAIL* top = Lay(kTallRail, 2000, 960, 20, 0);
  EXPECT_EQ(top->GetDot2()->z, 20);
  EXPECT_GE(tall->GetDot1()->FindLink(top->GetDot2()), 0);
}

TEST_F(RailPieces, ARailOfOneUnitLinksNothingToItself) {
  AddRailType(310, 2, 2, 1, {});
  RAIL* r = Lay(310, 500, 500, 0, 0);
  EXPECT_EQ(r->GetDot1(), r->GetDot2());
  EXPECT_EQ(r->GetDot1()->ref_count, 2);
  EXPECT_EQ(r->GetDot1()->link_count, 0);
}

TEST_F(RailPieces, LayingAgainMovesTheEnds) {
  RAIL* r = Lay(kRail, 1000, 1000, 0, 0);
  R_DOT_HANDLE old1 = r->GetDot1()->GetHandle();
  r->Action(RAIL::ACT_LAY_RAIL, 9 * 256 / 36, 0, 0);
  EXPECT_EQ(RailMap.DotFromHandle(old1), nullptr);
  EXPECT_EQ(r->GetDirectionIndex(), 9);
  EXPECT_EQ(RailMap.GetDotCount(), 2);
  EXPECT_EQ(r->GetDot1()->x, 1010);
  EXPECT_EQ(r->GetDot2()->x, 990);
}

TEST_F(RailPieces, ADestroyedRailTurnsIntoItsBrokenTypeAndMarksItsEnds) {
  RAIL* r = Lay(kRail, 1000, 1000, 0, 3);
  DIRECTION dir = r->GetDirection();
  EXPECT_EQ(r->Action(ACT_DAMAGE, 4, 0, 0), 0);
  EXPECT_EQ(r->GetVid()->Number, kRail);  // only hurt
  EXPECT_EQ(r->GetDot1()->marked, 0);
  r->Action(ACT_DAMAGE, 50, 0, 0);
  EXPECT_EQ(r->GetVid()->Number, kBroken);
  EXPECT_EQ(r->hp, r->GetMaxHp());
  EXPECT_FALSE(r->IsDying());
  EXPECT_EQ(r->GetDirection(), dir);  // the same piece, broken
  EXPECT_EQ(r->GetDot1()->marked, 1);
  EXPECT_EQ(r->GetDot2()->marked, 1);

  // A train passing a dot of another rail leaves it broken; passing its
  // own dot mends it.
  R_DOT elsewhere(0, 0, 0);
  r->OnTrainPass(&elsewhere);
  EXPECT_EQ(r->GetVid()->Number, kBroken);
  r->OnTrainPass(r->GetDot2());
  EXPECT_EQ(r->GetVid()->Number, kRail);
  EXPECT_EQ(r->hp, r->GetMaxHp());
  // A whole rail is not changed by trains.
  r->OnTrainPass(r->GetDot1());
  EXPECT_EQ(r->GetVid()->Number, kRail);
}

TEST_F(RailPieces, ABrokenPieceLaysMarkedEnds) {
  RAIL* broken = Lay(kBroken, 1000, 1000, 0, 0);
  EXPECT_EQ(broken->GetDot1()->marked, 1);
  EXPECT_EQ(broken->GetDot2()->marked, 1);
  RAIL* whole = Lay(kTallRail, 2000, 1000, 0, 0);  // no destruction record
  EXPECT_EQ(whole->GetDot1()->marked, 0);
}

TEST_F(RailPieces, TheMinimapReadsTheRailGraphsDots) {
  Lay(kRail, 1000, 1000, 0, 0);
  const LIST<R_DOT*>* dots = world_->MAP::GetRailDots();
  ASSERT_NE(dots, nullptr);
  EXPECT_EQ(dots->Count(), 2);
  EXPECT_EQ(dots, &RailMap.GetDots());
}

}  // namespace
}  // namespace railtest
