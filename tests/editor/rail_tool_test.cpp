// The rail tool: the picture a piece gets for its entry and exit octants and
// the heights around it, and railways drawn by scripted drags on the manual
// clock.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/vid.h"
#include "engine/world/sprite.h"
#include "tests/editor/frame_fixture.h"

namespace editortest {
namespace {

// The rail type of these cases: 36 pictures, square cells of 64 and a
// height step of 32.
constexpr int kRailPictures = 36;
constexpr float kCell = 64.0f;
constexpr float kStep = 32.0f;

class RailToolTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    if (HasFatalFailure()) return;
    VID* rail = Edit().GetVid(VID_RAIL);
    rail->NoDir = kRailPictures;
    rail->DirOffset = 128 / kRailPictures;
    rail->SizeXYZ = VECTOR3(kCell, kCell, kStep);
    MAP_EDIT::RAIL_STROKE& stroke = Edit().GetRailStroke();
    stroke = MAP_EDIT::RAIL_STROKE();
  }

  SPRITE* Rail(const VECTOR3& at) { return Place(VID_RAIL, at); }
};

// The flat piece joining entry octant a (row) to exit octant b (column), "-"
// where none does, and the sloped set that rises in the direction of travel.
const char* const kExpectedPiece[8][8] = {
    {"0", "4", "-", "-", "-", "-", "-", "5"},  {"7", "2", "11", "-", "-", "-", "-", "-"},
    {"-", "9", "1", "8", "-", "-", "-", "-"},  {"-", "-", "10", "3", "5", "-", "-", "-"},
    {"-", "-", "-", "6", "0", "7", "-", "-"},  {"-", "-", "-", "-", "4", "2", "9", "-"},
    {"-", "-", "-", "-", "-", "11", "1", "10"}, {"6", "-", "-", "-", "-", "-", "8", "3"},
};
const int kExpectedSlope[8][8] = {
    {0, 0, -1, -1, -1, -1, -1, 0}, {1, 0, 1, -1, -1, -1, -1, -1}, {-1, 0, 0, 0, -1, -1, -1, -1},
    {-1, -1, 1, 1, 1, -1, -1, -1}, {-1, -1, -1, 0, 1, 0, -1, -1}, {-1, -1, -1, -1, 1, 1, 1, -1},
    {-1, -1, -1, -1, -1, 0, 1, 0}, {1, -1, -1, -1, -1, -1, 1, 0},
};

// Every pair of octants -1 to 7, on level ground, climbing toward the cursor
// and falling from the previous piece: the picture, or the picture kept and
// 1 where no piece joins them. An open end takes the other end's octant;
// both ends open is no piece.
TEST_F(RailToolTest, FitRailGivesEveryPairItsPicture) {
  enum Heights { kLevel, kClimbing, kFalling };
  const float z = 64.0f;
  const int kept = 17;
  int n = 0;
  for (int a = -1; a <= 7; ++a)
    for (int b = -1; b <= 7; ++b)
      for (Heights heights : {kLevel, kClimbing, kFalling}) {
        SCOPED_TRACE("a " + std::to_string(a) + ", b " + std::to_string(b) + ", heights " + std::to_string(heights));
        // Each case on a cell of its own, away from the others.
        SPRITE* rail = Rail(VECTOR3(100.0f + float(n % 20) * 90.0f, 100.0f + float(n / 20) * 90.0f, z));
        ++n;
        rail->SetDirectionIndex(kept);
        const float previous = heights == kFalling ? z + kStep : z;
        const float cursor = heights == kClimbing ? z + kStep : z - kStep * (heights == kFalling ? 1.0f : 0.0f);
        const int result = Edit().FitRail(rail, a, b, previous, cursor);
        const int row = a != -1 ? a : b, column = b != -1 ? b : a;
        if (row == -1 || std::string(kExpectedPiece[row][column]) == "-") {
          EXPECT_EQ(result, 1);
          EXPECT_EQ(rail->GetDirectionIndex(), kept);
          continue;
        }
        EXPECT_EQ(result, 0);
        const int slope = kExpectedSlope[row][column];
        int picture = std::stoi(kExpectedPiece[row][column]);
        if (heights == kClimbing) picture += 12 + 12 * slope;
        if (heights == kFalling) picture += 12 + 12 * (1 - slope);
        EXPECT_EQ(rail->GetDirectionIndex(), picture);
      }
}

// A track end that meets a piece standing at exactly the same point goes on
// from it: a straight across (picture 1, entered from octant 2 or 6) makes
// an end leaving toward octant 3 a curve entered from octant 2. Pieces at
// another height, or elsewhere, do not count.
TEST_F(RailToolTest, OpenEndContinuesAPieceAtTheSamePoint) {
  const VECTOR3 at(640.0f, 640.0f, 0.0f);
  SPRITE* across = Rail(at);
  across->SetDirectionIndex(1);
  struct Case {
    VECTOR3 where;
    int expected;
  } cases[] = {
      {at, 8},                                    // piece[2][3]
      {VECTOR3(640.0f, 640.0f, kStep), 3},        // another height: piece[3][3]
      {VECTOR3(640.0f + kCell, 640.0f, 0.0f), 3}, // another cell
  };
  for (const Case& c : cases) {
    SPRITE* rail = Rail(c.where);
    EXPECT_EQ(Edit().FitRail(rail, -1, 3, c.where.z, c.where.z), 0);
    EXPECT_EQ(rail->GetDirectionIndex(), c.expected) << c.where.x << " " << c.where.z;
    rail->Delete();
  }
  // Both ends open stays no piece even over a piece to continue.
  SPRITE* rail = Rail(at);
  rail->SetDirectionIndex(5);
  EXPECT_EQ(Edit().FitRail(rail, -1, -1, 0.0f, 0.0f), 1);
  EXPECT_EQ(rail->GetDirectionIndex(), 5);
  // Out of range and no rail.
  EXPECT_EQ(Edit().FitRail(rail, 8, 0, 0.0f, 0.0f), 1);
  EXPECT_EQ(Edit().FitRail(rail, 0, -2, 0.0f, 0.0f), 1);
  EXPECT_EQ(Edit().FitRail(nullptr, 0, 0, 0.0f, 0.0f), 1);
  EXPECT_EQ(rail->GetDirectionIndex(), 5);
}

}  // namespace
}  // namespace editortest
