// The text description that demo-map reads: what its statements place, the
// looping stack a patrol becomes, and the errors it names with their line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/demo_map/map_description.h"

namespace {

// Checks read the sprites by index, which follows the order of the statements: the tiles line
// gives 0 and 1, the four sprite lines give 2 to 5. A new placing statement in the middle of the
// text shifts the indices after it.
TEST(MapDescription, StatementsPlaceSpritesWithTheirSettings) {
  MapDescription d;
  std::string error;
  ASSERT_TRUE(ReadMapDescription("size 256 128   ; the map\n"
                                 "view 10 20\n"
                                 "tiles 2 0 0 256 128 128\n"
                                 "sprite 8 100 50 dir=300 side=1 group=A\n"
                                 "patrol 10,10 200,10 wait=250\n"
                                 "act 41 64 0 0\n"
                                 "sprite 9 30 40 5 group=B\n"
                                 "sprite 8 60 60 group=A\n"
                                 "sprite 33 120 60 size=90x40.5\n",
                                 d, error))
      << error;
  EXPECT_EQ(d.width, 256.0f);
  EXPECT_EQ(d.viewY, 20.0f);
  // Two tiles and four sprite lines make 6; patrol and act add lines to the sprite before them and
  // place nothing. ASSERT stops here on a wrong count, so the indexing below stays in range.
  ASSERT_EQ(d.sprites.size(), 6u);
  // Two tiles at the centres of their cells.
  EXPECT_EQ(d.sprites[0].x, 64.0f);
  // The rectangle is 256 by 128 with a step of 128: two columns and one row. The second cell
  // starts at 128, so its centre is 128 + 64 = 192, and both centres have y = 64.
  EXPECT_EQ(d.sprites[1].x, 192.0f);
  EXPECT_EQ(d.sprites[1].y, 64.0f);
  // No side was given, which reads as -1; 0 would be a real side.
  EXPECT_EQ(d.sprites[1].side, -1);
  const DescribedSprite& walker = d.sprites[2];
  // A direction keeps its low eight bits: 300 becomes 44.
  EXPECT_EQ(walker.dir, 300 & 0xFF);
  EXPECT_EQ(walker.side, 1);
  EXPECT_EQ(walker.group, "A");
  // Every patrol point turns into a move and a pause of the wait time, in the order written, and
  // the later act line follows them. The list is still in running order, without the closing line
  // that LoopedStack adds.
  EXPECT_EQ(walker.stack, (std::vector<ACT>{{ACT_MOVE, 10, 10, 0}, {ACT_PAUSE, 250, 0, 0}, {ACT_MOVE, 200, 10, 0},
                                            {ACT_PAUSE, 250, 0, 0}, {41, 64, 0, 0}}));
  EXPECT_EQ(d.sprites[3].z, 5.0f);
  // The stack lines before this sprite belong to the walker and do not carry over.
  EXPECT_TRUE(d.sprites[3].stack.empty());
  // Group A is named by two sprites but listed once, in order of first use.
  EXPECT_EQ(d.groups, (std::vector<std::string>{"A", "B"}));
  // A region's rectangle; other sprites have none.
  EXPECT_EQ(d.sprites[5].width, 90.0f);
  EXPECT_EQ(d.sprites[5].height, 40.5f);
  EXPECT_EQ(d.sprites[4].width, 0.0f);
}

// The stack runs its lines from the top; the closing line brings them all
// back, so the first line runs again after the last.
TEST(MapDescription, LoopedStackEndsInALineThatRestoresEveryLine) {
  const std::vector<ACT> top{{ACT_MOVE, 1, 0, 0}, {ACT_MOVE, 2, 0, 0}, {ACT_MOVE, 3, 0, 0}};
  // The input is in running order, the result in storage order, where the last element is the top.
  // So move 1 ends up last and runs first, and the closing line lies at the bottom with 3, the
  // number of lines to bring back.
  EXPECT_EQ(LoopedStack(top), (std::vector<ACT>{{ACT_GOTO_STACK, 3, 0, 0},
                                                {ACT_MOVE, 3, 0, 0},
                                                {ACT_MOVE, 2, 0, 0},
                                                {ACT_MOVE, 1, 0, 0}}));
  // Without lines there is no closing line either, so a sprite with no orders keeps an empty
  // stack.
  EXPECT_TRUE(LoopedStack({}).empty());
}

struct BadCase {
  const char* text;
  const char* error;
};

class MapDescriptionErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(MapDescriptionErrors, AreNamedWithTheirLine) {
  MapDescription d;
  std::string error;
  // The contents of d after a failure are not checked, so nothing here promises what a caller
  // finds in it.
  EXPECT_FALSE(ReadMapDescription(GetParam().text, d, error));
  // The whole message is compared, so a change of wording in the reader needs the same change in
  // the table below.
  EXPECT_EQ(error, GetParam().error);
}

// Good lines come before the bad one so that the line number is tested too. A size splits at its
// first x: "0x10" is width 0 and height 10, not a hexadecimal 16, and "40xy" leaves "y" as the
// height. Tiles do place sprites, yet a stack line after them is refused. The last case asks for
// 60000 x 60000 = 3,600,000,000 tiles, more than a signed 32-bit int can count.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapDescriptionErrors,
    ::testing::Values(BadCase{"", "no \"size\" given"},
                      BadCase{"sprite 8 1 1\n", "line 1: \"size\" must come first"},
                      BadCase{"size 0 100\n", "line 1: the size must lie between 1 and 65536"},
                      BadCase{"size 100 100\nhill 1 2\n", "line 2: unknown statement \"hill\""},
                      BadCase{"size 100 100\nsprite 8 x 1\n", "line 2: 'x' is no number"},
                      BadCase{"size 100 100\nsprite 8 120 1\n", "line 2: the point lies outside the map"},
                      BadCase{"size 100 100\nsprite 8 1 1 side=8\n", "line 2: a side is 0 to 7"},
                      BadCase{"size 100 100\nsprite 8 1 1 colour=3\n", "line 2: unknown setting 'colour=3'"},
                      BadCase{"size 100 100\nsprite 33 1 1 size=40\n", "line 2: a size is written WxH"},
                      BadCase{"size 100 100\nsprite 33 1 1 size=40xy\n", "line 2: 'y' is no number"},
                      BadCase{"size 100 100\nsprite 33 1 1 size=0x10\n", "line 2: a size lies between 1 and 65536"},
                      BadCase{"size 100 100\npatrol 1,1 2,2\n", "line 2: a stack line needs a \"sprite\" before it"},
                      BadCase{"size 100 100\ntiles 2 0 0 100 100 50\npatrol 1,1 2,2\n",
                              "line 3: a stack line needs a \"sprite\" before it"},
                      BadCase{"size 100 100\nsprite 8 1 1\npatrol 1,1\n", "line 3: a patrol needs two points at least"},
                      BadCase{"size 100 100\nsprite 8 1 1\npatrol 1;1 2,2\n", "line 3: a point is written X,Y"},
                      BadCase{"size 100 100\nsprite 8 1 1\npatrol 1,1 200,2\n",
                              "line 3: the point lies outside the map"},
                      BadCase{"size 100 100\nsprite 8 1 1\nact 32 5 0 0\n",
                              "line 3: lines that name a goal sprite cannot be described"},
                      BadCase{"size 100 100\nsprite 8 1 1\nact 300 5 0 0\n", "line 3: an action code is 0 to 255"},
                      BadCase{"size 60000 60000\ntiles 2 0 0 60000 60000 1\n", "line 2: too many tiles in one line"}));

}  // namespace
