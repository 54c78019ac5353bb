// The rail tool: the picture a piece gets for its entry and exit octants and
// the heights around it, and railways drawn by scripted drags on the manual
// clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/dialogs/dialog_table.h"
#include "editor/resources.h"
#include "engine/render/graph.h"
#include "engine/input/input_map.h"
#include "engine/units/region.h"
#include "engine/world/mouse.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"
#include "tests/editor/frame_fixture.h"
#include "tests/editor/mouse_fixture.h"
#include "tests/editor/rail_track.h"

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
    Edit().ResetMouseTool();
  }

  SPRITE* Rail(const VECTOR3& at) { return Place(VID_RAIL, at); }

  // The Railway kind with the rail type current.
  void UseRailway() {
    Edit().SetCurrentVid(Edit().GetVid(VID_RAIL), KIND_RAILWAY);
    ASSERT_EQ(Edit().GetKind(), KIND_RAILWAY);
  }
  POINT WindowPoint(const VECTOR2& at) { return RoundedWindowPoint(Edit(), at); }
  void Down(const VECTOR2& at, plat::headless::Button b = plat::headless::Button::Left) {
    SendButton(Edit(), WindowPoint(at), true, b);
    Frame();
  }
  void Up(const VECTOR2& at, plat::headless::Button b = plat::headless::Button::Left) {
    SendButton(Edit(), WindowPoint(at), false, b);
    Frame();
  }
  // The pointer moved to the point in steps of at most `step` units, one
  // frame each (the left button held or not).
  void MoveTo(const VECTOR2& to, float step = 16.0f) {
    StepPointerTo(Edit(), to, step, [this] { Frame(); });
  }

  // A laid piece as the test sees it.
  struct PIECE {
    VECTOR3 at;
    int picture;
  };
  // The stroke's pieces (the selection), in order.
  std::vector<SPRITE*> Track() {
    std::vector<SPRITE*> pieces;
    SPRITE_LIST& s = Edit().GetSelection();
    for (int i = 0; i < s.Count(); ++i) pieces.push_back(s[i]);
    return pieces;
  }
  // A drag from the press to the release: the pointer moved a little each
  // frame with the button held, or the whole way with the release. The
  // stroke's pieces.
  std::vector<SPRITE*> Drag(const VECTOR2& press, const VECTOR2& release, bool atRelease) {
    PointAt(press);
    Frame();
    Down(press);
    if (!atRelease) MoveTo(release);
    Up(release);
    return Track();
  }
  // The stroke's pieces deleted (their dots leave the rail graph).
  void DeleteTrack() {
    for (SPRITE* s : Track()) s->Delete();
    Edit().GetSelection().Clear();
  }
  std::vector<PIECE> Stroke() {
    std::vector<PIECE> pieces;
    SPRITE_LIST& s = Edit().GetSelection();
    for (int i = 0; i < s.Count(); ++i) pieces.push_back({s[i]->GetCoor(), s[i]->GetDirectionIndex()});
    return pieces;
  }
  // The shown rail pieces of the map.
  int ShownRails() {
    return int(SpritesWhere([](const SPRITE* s) { return s->IsClass(B_RAIL) && !(s->flags & SF_HIDDEN); }).size());
  }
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

// A drag straight to the right lays flat pieces across (picture 1), one cell
// apart, from the cell under the press; the button lets go and the stroke is
// one undo step that Undo hides and Redo shows again.
TEST_F(RailToolTest, StraightDragLaysPiecesOneCellApart) {
  UseRailway();
  const VECTOR2 start(224.0f, 224.0f);  // a cell's middle
  PointAt(start);
  Frame();
  const int level = Edit().GetUndo().GetLevel();
  Down(start);
  // A little past the last cell: the last piece is fitted toward the pointer.
  MoveTo(VECTOR2(start.x + 5.0f * kCell + 8.0f, start.y));
  const auto pieces = Stroke();
  ASSERT_EQ(pieces.size(), 6u);
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i].at, VECTOR3(start.x + float(i) * kCell, start.y, 0.0f)) << i;
    EXPECT_EQ(pieces[i].picture, 1) << i;
  }
  // The plain pointer while the button is held, the sprite again after.
  auto* mouse = dynamic_cast<MOUSE*>(MouseCursorSprite);
  ASSERT_NE(mouse, nullptr);
  EXPECT_TRUE(mouse->IsSystemCursor());
  Up(Input().GetCursorPtr());
  Frame();
  EXPECT_FALSE(mouse->IsSystemCursor());
  // The cursor keeps the rail type through both.
  EXPECT_EQ(Edit().GetPointerVid(), Edit().GetVid(VID_RAIL));
  EXPECT_EQ(Edit().GetUndo().GetLevel(), level + 1);
  EXPECT_EQ(ShownRails(), 6);
  Command(CMD_UNDO);
  EXPECT_EQ(ShownRails(), 0);
  Command(CMD_REDO);
  EXPECT_EQ(ShownRails(), 6);
}

// A drag down, or down and to the right, lays the pieces of its direction
// one cell apart along it, at the height of the press: the vertical piece
// (picture 0) and the diagonal one (picture 3).
TEST_F(RailToolTest, DragsDownAndAslantLayTheirPiecesAlongTheDrag) {
  // Each drag from a cell's middle, over ground of its own.
  const struct {
    VECTOR2 start;
    VECTOR2 step;  // one cell along the drag
    int picture;
  } cases[] = {{{96.0f, 96.0f}, {0.0f, kCell}, 0},
               {{224.0f, 96.0f}, {kCell, kCell}, 3},
               {{160.0f, 352.0f}, {0.0f, -kCell}, 0},
               {{608.0f, 352.0f}, {-kCell, -kCell}, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step.x << ", " << c.step.y);
    UseRailway();
    const VECTOR2 start = c.start;
    PointAt(start);
    Frame();
    Down(start);
    MoveTo(start + c.step * 4.0f + c.step * (8.0f / kCell));
    const auto pieces = Stroke();
    ASSERT_EQ(pieces.size(), 5u);
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].at, VECTOR3(start.x + c.step.x * float(i), start.y + c.step.y * float(i), 0.0f)) << i;
      EXPECT_EQ(pieces[i].picture, c.picture) << i;
    }
    Up(Input().GetCursorPtr());
    Frame();
  }
}

// Straight drags in each of the eight directions, over three lengths, each
// pressed away from the middle of its cell as a hand presses (the first as
// in a designer's report: 28 units left of the middle, dragged 200 units
// down). The track runs from the cell pressed to the cell of the release,
// wherever the press and the release lie in their cells: straight pieces
// one cell apart, the last one straight too, the graph joined through all
// of them; a diagonal let go beside the cell along it ends with a turn
// into the release cell.
// The same whether the pointer moves a little each frame or the whole drag
// comes with the button's release.
TEST_F(RailToolTest, StraightDragsLayAJoinedTrackFromThePressToTheRelease) {
  UseRailway();
  const VECTOR2 offsets[] = {{-28.0f, -6.0f}, {25.0f, 30.0f}, {-31.0f, 17.0f}, {12.0f, -30.0f},
                             {30.0f, -2.0f},  {-9.0f, 26.0f}, {-20.0f, -25.0f}, {3.0f, 11.0f}};
  const float lengths[] = {200.0f / kCell, 1.3f, 2.4f};  // in cells along each axis
  int n = 0;
  for (bool atRelease : {false, true})
    for (int octant = 0; octant < 8; ++octant)
      for (float cells : lengths) {
        // Each drag runs across the middle of the window, from a press
        // within the cell around `middle`.
        const VECTOR2 around = VECTOR2(320.0f, 264.0f) - OctantStep(octant) * (cells * kCell / 2.0f);
        const VECTOR2 middle(std::floor(around.x / kCell) * kCell + kCell / 2.0f,
                             std::floor(around.y / kCell) * kCell + kCell / 2.0f);
        const VECTOR2 press = middle + offsets[n++ % 8];
        const VECTOR2 release = press + OctantStep(octant) * (cells * kCell);
        SCOPED_TRACE(testing::Message() << "octant " << octant << ", " << cells << " cells from " << press.x << ", "
                                        << press.y << (atRelease ? ", all at the release" : ", a little a frame"));
        const std::vector<SPRITE*> track = Drag(press, release, atRelease);
        const VECTOR2 releaseCell(std::floor(release.x / kCell) * kCell + kCell / 2.0f,
                                  std::floor(release.y / kCell) * kCell + kCell / 2.0f);
        const std::vector<std::string> faults =
            DragTrackFaults(track, middle, releaseCell, octant, VECTOR2(kCell, kCell), 0.0f);
        EXPECT_TRUE(faults.empty()) << JoinedFaults(faults);
        DeleteTrack();
      }
}

// Drags at angles between straight and 45 degrees, in every quarter, some
// pressed off the middle of their cells: the track runs from the cell
// pressed into the cell of the release, however the angle steers it on the
// way (diagonal, straight, diagonal at 63 degrees; straight up, then a turn
// into the column beside at 9 degrees), with no more pieces than the cells
// between ask for, turning by at most 45 degrees a piece, each piece's
// picture joining its neighbours and the graph joined through them. The
// same whether the pointer moves a little each frame or the whole drag
// comes with the button's release.
TEST_F(RailToolTest, DragsAtAnyAngleEndInTheCellOfTheRelease) {
  UseRailway();
  const struct {
    float degrees;  // clockwise from up
    float cells;    // the drag's length
    VECTOR2 offset; // the press from the middle of its cell
  } drags[] = {
      {63.0f, 3.3f, {0.0f, 0.0f}},    {27.0f, 5.2f, {0.0f, 0.0f}},    {9.0f, 3.3f, {0.0f, 0.0f}},
      {117.0f, 4.6f, {-20.0f, 12.0f}}, {153.0f, 3.3f, {14.0f, -25.0f}}, {200.0f, 4.1f, {27.0f, 8.0f}},
      {236.0f, 3.7f, {-9.0f, -28.0f}}, {290.0f, 4.6f, {22.0f, 19.0f}},  {318.0f, 3.3f, {-30.0f, 4.0f}},
      {342.0f, 4.1f, {5.0f, 30.0f}},   {72.0f, 4.6f, {-26.0f, -26.0f}}, {108.0f, 3.7f, {0.0f, 0.0f}},
  };
  const VECTOR2 cell(kCell, kCell);
  for (bool atRelease : {false, true})
    for (const auto& d : drags) {
      const float a = d.degrees * 3.14159265f / 180.0f;
      const VECTOR2 along(std::sin(a) * d.cells * kCell, -std::cos(a) * d.cells * kCell);
      // Across the middle of the window.
      const VECTOR2 around = VECTOR2(320.0f, 264.0f) - along * 0.5f;
      const VECTOR2 middle = Edit().CellMiddle(around, Edit().GetVid(VID_RAIL));
      const VECTOR2 press = middle + d.offset;
      const VECTOR2 release = press + along;
      SCOPED_TRACE(testing::Message() << d.degrees << " degrees, " << d.cells << " cells from " << press.x << ", "
                                      << press.y << (atRelease ? ", all at the release" : ", a little a frame"));
      const std::vector<SPRITE*> track = Drag(press, release, atRelease);
      const std::vector<std::string> faults =
          TrackToCellFaults(track, middle, Edit().CellMiddle(release, Edit().GetVid(VID_RAIL)), cell, 0.0f);
      EXPECT_TRUE(faults.empty()) << JoinedFaults(faults);
      DeleteTrack();
    }
}

// The drags designers reported, in the demo map's view, each pressed off
// the middle of its cell and let go nearer the start of its cell than the
// press was: the track ends in the cell of the release, not one short. A
// drag right of this smaller window is moved into it by whole cells.
TEST_F(RailToolTest, TheTrackEndsInTheCellOfTheRelease) {
  UseRailway();
  const VECTOR2 view = kDemoViewCorner;
  Edit().LookAt(view + GlobalGraph->GetScreenSize() * 0.5f, 0);
  Frame();
  ASSERT_EQ(*Edit().GetViewOrigin(), view);
  for (bool atRelease : {false, true})
    for (REPORTED_DRAG c : kReportedDrags) {
      const float right = GlobalGraph->GetViewportRight();
      const VECTOR2 in(c.from.x < right && c.to.x < right ? 0.0f : -4.0f * kCell, 0.0f);
      c.from += in;
      c.to += in;
      c.first += in;
      c.last += in;
      SCOPED_TRACE(testing::Message() << "from " << c.from.x << ", " << c.from.y << " to " << c.to.x << ", "
                                      << c.to.y << (atRelease ? ", all at the release" : ", a little a frame"));
      PointAt(view + c.from);
      Frame();
      Down(view + c.from);
      if (!atRelease) MoveTo(view + c.to);
      Up(view + c.to);
      const int count = int(std::lround((c.last - c.first).Length() / kCell)) + 1;
      const std::vector<std::string> faults =
          StraightTrackFaults(Track(), c.first, c.octant, VECTOR2(kCell, kCell), count, 0.0f);
      EXPECT_TRUE(faults.empty()) << JoinedFaults(faults);
      DeleteTrack();
    }
}

// A track that falls and climbs again, and climbs and falls: each piece's
// ends meet the next piece's at one height. A piece below the one before it
// falls from it even where the cursor stands higher, and the climb starts
// from the piece after it.
TEST_F(RailToolTest, FallingAndClimbingAgainKeepsThePiecesJoined) {
  UseRailway();
  Edit().SetEditFlag(EDIT_GROUND0, false);
  struct Case {
    const char* name;
    float startZ;
    float turns[3];  // the Z offset on from the first piece, the third cell and the fifth
    std::vector<float> heights;
    std::vector<int> pictures;
  } cases[] = {
      // Across: climbing pieces show 13, falling ones 25.
      {"down, then up", 64.0f, {0.0f, 64.0f, 64.0f}, {64, 32, 0, 0, 32, 64, 64, 64}, {1, 25, 25, 13, 13, 1, 1, 1}},
      {"up, then down, then up", 0.0f, {64.0f, 0.0f, 64.0f}, {0, 32, 64, 32, 0, 0, 32, 64}, {13, 13, 1, 25, 25, 13, 13, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VECTOR2 start(160.0f, 224.0f);
    Edit().SetZOffset(c.startZ);
    PointAt(start);
    Frame();
    Down(start);
    MoveTo(VECTOR2(start.x + 8.0f, start.y));
    Edit().SetZOffset(c.turns[0]);
    MoveTo(VECTOR2(start.x + 2.0f * kCell + 8.0f, start.y));
    Edit().SetZOffset(c.turns[1]);
    MoveTo(VECTOR2(start.x + 4.0f * kCell + 8.0f, start.y));
    Edit().SetZOffset(c.turns[2]);
    MoveTo(VECTOR2(start.x + 7.0f * kCell + 8.0f, start.y));
    Up(Input().GetCursorPtr());
    const auto pieces = Stroke();
    ASSERT_EQ(pieces.size(), c.heights.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].at.z, c.heights[i]) << i;
      EXPECT_EQ(pieces[i].picture, c.pictures[i]) << i;
    }
    const std::vector<std::string> faults = TrackJoinFaults(Track());
    EXPECT_TRUE(faults.empty()) << JoinedFaults(faults);
    DeleteTrack();
  }
}

// The track turns by 45 degrees toward the pointer (a curve, then a
// diagonal piece); a pointer that swings back behind the last piece, or to
// its side, lays nothing more.
TEST_F(RailToolTest, TurnsOfMoreThan45DegreesLayNothing) {
  UseRailway();
  const VECTOR2 start(224.0f, 224.0f);
  PointAt(start);
  Frame();
  Down(start);
  MoveTo(VECTOR2(start.x + 2.0f * kCell, start.y));
  ASSERT_EQ(Stroke().size(), 3u);
  // Down and to the right.
  MoveTo(VECTOR2(start.x + 3.0f * kCell + 8.0f, start.y + kCell + 8.0f));
  auto pieces = Stroke();
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[3].at, VECTOR3(start.x + 3.0f * kCell, start.y + kCell, 0.0f));
  EXPECT_EQ(pieces[2].picture, 8);  // entered going right, left going down-right
  EXPECT_EQ(pieces[3].picture, 3);  // the diagonal
  // Back to the left, then straight up: neither is within 45 degrees.
  MoveTo(VECTOR2(start.x, start.y + kCell));
  MoveTo(VECTOR2(start.x + 3.0f * kCell, start.y - 2.0f * kCell));
  EXPECT_EQ(Stroke().size(), 4u);
  Up(Input().GetCursorPtr());
}

// While the button is held, a turn waits until the pointer has passed the
// middle of the turned cell; let go within that cell, the track turns into
// it, ending with a straight piece there.
TEST_F(RailToolTest, LettingGoInTheTurnedCellTurnsIntoIt) {
  UseRailway();
  const VECTOR2 start(224.0f, 160.0f);
  PointAt(start);
  Frame();
  Down(start);
  MoveTo(VECTOR2(start.x, start.y + 2.0f * kCell + 8.0f));
  // Down and to the right, short of the turned cell's middle.
  const VECTOR2 turned(start.x + kCell, start.y + 3.0f * kCell);
  MoveTo(turned - VECTOR2(20.0f, 20.0f));
  ASSERT_EQ(Stroke().size(), 3u) << "no turn while the button is held";
  Up(turned - VECTOR2(20.0f, 20.0f));
  const auto pieces = Stroke();
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[2].at, VECTOR3(start.x, start.y + 2.0f * kCell, 0.0f));
  EXPECT_EQ(pieces[2].picture, 6);  // entered going down, left going down-right
  EXPECT_EQ(pieces[3].at, VECTOR3(turned.x, turned.y, 0.0f));
  EXPECT_EQ(pieces[3].picture, 3);
  const std::vector<std::string> faults = TrackJoinFaults(Track());
  EXPECT_TRUE(faults.empty()) << JoinedFaults(faults);
}

// With the ground's height off, the Z offset raised by 90 while drawing
// makes the cursor stand at 96 (three height steps of 32): the track climbs
// one step per piece on pictures of the rising set, then runs flat.
TEST_F(RailToolTest, RaisedZOffsetClimbsOneStepPerPiece) {
  UseRailway();
  Edit().SetEditFlag(EDIT_GROUND0, false);
  const VECTOR2 start(224.0f, 224.0f);
  PointAt(start);
  Frame();
  Down(start);
  MoveTo(VECTOR2(start.x + 8.0f, start.y));
  ASSERT_EQ(Stroke().size(), 1u);
  Edit().SetZOffset(Edit().GetZOffset() + 90.0f);
  MoveTo(VECTOR2(start.x + 6.0f * kCell + 8.0f, start.y));
  Up(Input().GetCursorPtr());
  const auto pieces = Stroke();
  ASSERT_EQ(pieces.size(), 7u);
  const float heights[] = {0, 32, 64, 96, 96, 96, 96};
  const int pictures[] = {13, 13, 13, 1, 1, 1, 1};
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i].at.z, heights[i]) << i;
    EXPECT_EQ(pieces[i].picture, pictures[i]) << i;
  }
}

// The right button during a stroke throws the whole stroke away: its pieces
// are deleted and the history is as before the press. A right click after
// the stroke has ended keeps it.
TEST_F(RailToolTest, RightButtonThrowsTheStrokeAway) {
  UseRailway();
  const VECTOR2 start(224.0f, 224.0f);
  PointAt(start);
  Frame();
  Down(start);
  MoveTo(VECTOR2(start.x + 3.0f * kCell + 8.0f, start.y));
  Up(Input().GetCursorPtr());
  ASSERT_EQ(ShownRails(), 4);
  const int level = Edit().GetUndo().GetLevel();
  // A right click with no stroke open.
  Down(Input().GetCursorPtr(), plat::headless::Button::Right);
  Up(Input().GetCursorPtr(), plat::headless::Button::Right);
  EXPECT_EQ(ShownRails(), 4);
  // A second stroke, thrown away.
  const VECTOR2 below(start.x, start.y + 3.0f * kCell);
  MoveTo(below);
  Down(below);
  MoveTo(VECTOR2(below.x + 3.0f * kCell + 8.0f, below.y));
  ASSERT_EQ(ShownRails(), 8);
  Down(Input().GetCursorPtr(), plat::headless::Button::Right);
  EXPECT_EQ(ShownRails(), 4);
  EXPECT_EQ(Edit().GetSelection().Count(), 0);
  // Nothing more while the left button stays held, nor at its release.
  MoveTo(VECTOR2(below.x + 5.0f * kCell, below.y));
  Up(Input().GetCursorPtr(), plat::headless::Button::Right);
  Up(Input().GetCursorPtr());
  EXPECT_EQ(ShownRails(), 4);
  EXPECT_EQ(Edit().GetUndo().GetLevel(), level);
  EXPECT_FALSE(Edit().GetUndo().CanRedo());
  // Undo takes back the first stroke as it was.
  Command(CMD_UNDO);
  EXPECT_EQ(ShownRails(), 0);
}

// A click without moving lays one piece at the cursor, in its own undo step.
TEST_F(RailToolTest, ClickLaysOnePiece) {
  UseRailway();
  const VECTOR2 at(416.0f, 288.0f);
  PointAt(at);
  Frame();
  const int level = Edit().GetUndo().GetLevel();
  const POINT p = WindowPoint(at);
  plat::headless::MouseClick(Edit().GetWindow(), p.x, p.y);
  Frame();
  Frame();
  EXPECT_EQ(ShownRails(), 1);
  EXPECT_EQ(Edit().GetUndo().GetLevel(), level + 1);
  Command(CMD_UNDO);
  EXPECT_EQ(ShownRails(), 0);
}

// A piece laid over a rail piece of another direction replaces it (deleted
// undoably in the same step). Throwing the stroke away goes by the step's
// own records: the laid pieces are deleted and the replaced piece stands
// again as it was, with nothing left in the history.
TEST_F(RailToolTest, ThrowingAwayShowsTheReplacedPieceAgain) {
  UseRailway();
  const VECTOR2 start(224.0f, 224.0f);
  SPRITE* old = Rail(VECTOR3(start.x + 2.0f * kCell, start.y, 0.0f));
  old->SetDirectionIndex(5);
  const int32_t oldId = old->GetId();
  PointAt(start);
  Frame();
  Down(start);
  MoveTo(VECTOR2(start.x + 3.0f * kCell + 8.0f, start.y));
  ASSERT_EQ(Stroke().size(), 4u);
  ASSERT_TRUE(old->flags & SF_HIDDEN) << "replaced by the third piece";
  EXPECT_EQ(ShownRails(), 4);
  Down(Input().GetCursorPtr(), plat::headless::Button::Right);
  Up(Input().GetCursorPtr(), plat::headless::Button::Right);
  Up(Input().GetCursorPtr());
  ASSERT_EQ(SpriteFromId(oldId), old);
  EXPECT_FALSE(old->flags & SF_HIDDEN);
  EXPECT_EQ(old->GetDirectionIndex(), 5);
  EXPECT_EQ(ShownRails(), 1);
  EXPECT_EQ(Edit().GetUndo().GetLevel(), 0);
  EXPECT_FALSE(Edit().GetUndo().CanRedo());
  // A later step and its undo leave the piece alone.
  Command(CMD_UNDO);
  EXPECT_EQ(ShownRails(), 1);
}

// The Region kind: a rectangle dragged with the left button.
class RegionToolTest : public RailToolTest {
 protected:
  void SetUp() override {
    RailToolTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(LoadEditorResources());
    ResetRememberedDialogState();
    Edit().SetEditFlag(EDIT_GROUND0, false);
    Edit().SetZOffset(20.0f);
    Edit().SetCurrentVid(Edit().GetVid(VID_REGION), KIND_REGION);
    ASSERT_EQ(Edit().GetKind(), KIND_REGION);
    PointAt(kStart);
    Frame();
  }
  void TearDown() override {
    ResetRememberedDialogState();
    RailToolTest::TearDown();
  }

  std::vector<REGION*> Regions() {
    std::vector<REGION*> found;
    for (SPRITE* s : SpritesWhere([](const SPRITE* t) { return t->IsClass(B_REGION); }))
      found.push_back(static_cast<REGION*>(s));
    return found;
  }

  const VECTOR2 kStart{400.0f, 300.0f};  // within the window
};

// OK in the region's dialog keeps the region: it lies under the dragged
// rectangle (its y raised by the cursor's height), has the rectangle's size,
// is the held region and one undo step.
TEST_F(RegionToolTest, OkKeepsASizedRegionInOneUndoStep) {
  const int level = Edit().GetUndo().GetLevel();
  Down(kStart);
  MoveTo(VECTOR2(200.0f, 380.0f));
  EXPECT_EQ(Edit().GetDragOutline().GetCount(), 4) << "the rectangle is drawn while dragging";
  REGION* edited = nullptr;
  plat::headless::OnNextModalDialog([&](HWND dialog) {
    edited = Edit().GetHeldRegion();
    EXPECT_TRUE(plat::headless::Click(dialog, IDOK));
  });
  Up(VECTOR2(200.0f, 380.0f));
  const auto regions = Regions();
  ASSERT_EQ(regions.size(), 1u);
  REGION* region = regions[0];
  EXPECT_EQ(edited, region) << "the dialog edits the new region";
  EXPECT_EQ(Edit().GetHeldRegion(), region);
  EXPECT_EQ(region->GetCoor(), VECTOR3(300.0f, 340.0f + 20.0f, 20.0f));
  EXPECT_EQ(region->GetOwnSize(), VECTOR2(200.0f, 80.0f));
  EXPECT_EQ(Edit().GetDragOutline().GetCount(), 0);
  EXPECT_FALSE(Edit().IsDragging());
  EXPECT_EQ(Edit().GetUndo().GetLevel(), level + 1);
  Command(CMD_UNDO);
  EXPECT_TRUE(Regions().empty());
  Command(CMD_REDO);
  EXPECT_EQ(Regions().size(), 1u);
}

// Cancel in the dialog, a rectangle without width or height, or the right
// button while dragging: no region, no held region, no undo step.
TEST_F(RegionToolTest, CancelOrAnEmptyRectangleLeavesNothing) {
  struct Case {
    const char* name;
    VECTOR2 end;
    bool dialog;  // opened, and answered with Cancel
    bool rightButton;
  } cases[] = {
      {"Cancel", VECTOR2(200.0f, 380.0f), true, false},
      {"no width", VECTOR2(kStart.x, 380.0f), false, false},
      {"no height", VECTOR2(200.0f, kStart.y), false, false},
      {"right button", VECTOR2(200.0f, 380.0f), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int level = Edit().GetUndo().GetLevel();
    PointAt(kStart);
    Frame();
    Down(kStart);
    MoveTo(c.end);
    if (c.rightButton) {
      Down(c.end, plat::headless::Button::Right);
      EXPECT_EQ(Edit().GetDragOutline().GetCount(), 0);
      Up(c.end, plat::headless::Button::Right);
    }
    bool opened = false;
    if (c.dialog)
      plat::headless::OnNextModalDialog([&](HWND dialog) {
        opened = true;
        EXPECT_TRUE(plat::headless::Click(dialog, IDCANCEL));
      });
    Up(c.end);
    EXPECT_EQ(opened, c.dialog);
    EXPECT_TRUE(Regions().empty());
    EXPECT_EQ(Edit().GetHeldRegion(), nullptr);
    EXPECT_EQ(Edit().GetUndo().GetLevel(), level);
    EXPECT_FALSE(Edit().IsDragging());
  }
}

}  // namespace
}  // namespace editortest
