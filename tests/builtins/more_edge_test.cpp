// The edge cases of the built-ins on numbers, texts, sprites of a type,
// players, network strings, movies and trains: the generators' -1 and 0, the
// sine table's quarters, gamma blending, separators that do not occur, the
// formats a script may give and those it may not, characters outside the
// text, walks that act on one exact type, unknown types, train totals of
// what is not a train, sides beyond 7, and texts that must not be formats.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/edition.h"
#include "engine/foundation/random.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/media/net.h"
#include "engine/media/sound.h"
#include "engine/units/engine.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"
#include "tests/builtins/builtin_fixture.h"

namespace builtintest {
namespace {

using W = BuiltinWorld;

// Fixture for tests that call a built-in by its number: the arguments are pushed in order, then
// Call runs it and returns the stack's count afterwards. A built-in with a result leaves it at
// slot n - 1, and one without brings the count back to what it was before the pushes, which
// several tests compare as base.
class MoreEdgeTest : public BuiltinTest {
 protected:
  // Checks the kind of the result while it is still on the stack, since after the pop only its
  // text is left, and copies it into a std::string that outlives the popped value.
  std::string TextResult(int code) {
    const int n = Call(code);
    EXPECT_TRUE(Script().StackSlot(n - 1).IsString());
    return Script().PopString().c_str();
  }
  // A second listed type of the tank's class and mask, and one of it.
  SPRITE* AddHeavyTank() {
    // Only the type number tells this sprite from a tank for a walk, so one that matches by class
    // or mask would wrongly take it too.
    VID* heavy = world().AddType(kHeavy, B_UNIT, U_UNIT, 8);
    heavy->Flags = optActive;
    heavy->Property = P_Hash;
    return world().CreateSprite(heavy, VECTOR3(700, 700, 0), DIRECTION(0), nullptr);
  }
  int CountOf(int type) { return world().GetVid(type)->GetSpriteCount(); }
  static constexpr int kHeavy = 12;
};

// For 0 only the result is fixed; for -1 the call must also leave both generators where they were.
TEST_F(MoreEdgeTest, GeneratorsGiveZeroForMinusOneAndZero) {
  struct Case {
    int code;
    int n;
  } cases[] = {{172, -1}, {172, 0}, {189, -1}, {189, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " of " + std::to_string(c.n));
    // Both states are kept for either code, so a draw from the wrong generator is noticed as well.
    const uint32_t crt = GetCrtRandomState();
    const int32_t own = GetRandomState();
    PushInts({c.n});
    EXPECT_EQ(IntResult(c.code), 0);
    if (c.n == -1) {
      EXPECT_EQ(GetCrtRandomState(), crt) << "nothing drawn";
      EXPECT_EQ(GetRandomState(), own) << "nothing drawn";
    }
  }
  // The runtime generator is the one Rand draws from.
  SeedCrtRandom(5);
  // Seeding again with 5 rewinds the generator, so the built-in draws the same number as RandomCrt
  // did; without it the call would give the next one.
  const int expected = RandomCrt(1000);
  SeedCrtRandom(5);
  PushInts({1000});
  EXPECT_EQ(IntResult(172), expected);
}

// A full turn is 256 directions, so 64 is a quarter and 32 an eighth: 1024 x sin 45° = 724.08, cut
// to 724. Directions wrap to a byte: 256 + 64 acts as 64, and -64 as 192.
TEST_F(MoreEdgeTest, SineAndCosineOfTheDirectionByteTimes1024) {
  struct Case {
    int code;
    int direction;
    int value;
  } cases[] = {{179, 64, 1024}, {180, 0, 1024},  {179, 192, -1024}, {180, 128, -1024}, {179, 0, 0},
               {179, 32, 724},  {180, 96, -724}, {179, 256 + 64, 1024}, {179, -64, -1024}};
  for (const Case& c : cases) {
    PushInts({c.direction});
    EXPECT_EQ(IntResult(c.code), c.value) << c.code << " of " << c.direction;
  }
}

// Each byte is blended as a signed number and its low 8 bits are kept. In the rows with 0xC8, 200
// counts as -54, which is written back as 202 (0xCA). With k 128 the way to 16 is 128 x 70 / 255 =
// 35, so the result is -19, or 0xED. k is not clamped: 127 x 510 / 255 = 254.
TEST_F(MoreEdgeTest, BlendGammaMovesEachLowByteAndClearsTheTop) {
  struct Case {
    int32_t a, b, k, result;
    const char* what;
  } cases[] = {
      {0x0000C8, 0x000000, 0, 0x0000CA, "k 0: a byte of 200 becomes 202"},
      {0x104020, 0x7F7F7F, 0, 0x104020, "k 0: bytes below 128 stay"},
      {int32_t(0xFF000000u), 0x7F000000, 0, 0, "the top byte is 0"},
      {0x000000, 0x7F7F7F, 255, 0x7F7F7F, "k 255 reaches b"},
      {0x0000C8, 0x000010, 255, 0x000010, "from -54 to 16"},
      {0x0000C8, 0x000010, 128, 0x0000ED, "-54 + 128 x 70 / 255 = -19"},
      {0x000010, 0x0000C8, 1, 0x000010, "16 - 70 / 255 truncates toward zero"},
      {0x000000, 0x00007F, 510, 0x0000FE, "k past 255 goes beyond b"},
  };
  for (const Case& c : cases) {
    PushInts({c.a, c.b, c.k});
    EXPECT_EQ(IntResult(156), c.result) << c.what;
  }
}

// A separator that does not occur leaves the whole text on the left and nothing on the right. An
// empty separator does the opposite, as it is found at position 0. The separator itself belongs to
// neither part, whatever its length.
TEST_F(MoreEdgeTest, LeftOfAndRightOfSplitAtTheFirstSeparator) {
  struct Case {
    const char* text;
    const char* separator;
    const char* left;
    const char* right;
  } cases[] = {
      {"abc", "/", "abc", ""},
      {"a/b/c", "/", "a", "b/c"},
      {"key==value", "==", "key", "value"},
      {"abc", "", "", "abc"},
      {"", "/", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at '" + c.separator + "'");
    Script().PushString(c.text);
    Script().PushString(c.separator);
    EXPECT_EQ(TextResult(225), c.left);
    // Compared before the right part is asked for, while the left part is the latest result.
    EXPECT_EQ(BuiltinState().text, STRING(c.left)) << "the result stays in the text buffer";
    Script().PushString(c.text);
    Script().PushString(c.separator);
    EXPECT_EQ(TextResult(226), c.right);
  }
}

// Flags, width and precision are allowed around the one conversion, and %% does not count as a
// conversion. The letter must suit the value pushed: an integer or character letter for a number,
// s for a text.
TEST_F(MoreEdgeTest, FormatTakesOneConversionOfTheValuesKind) {
  struct Case {
    const char* format;
    bool text;
    int32_t number;
    const char* textValue;
    const char* result;
  } cases[] = {
      {"%d", false, 42, "", "42"},
      {"%05X", false, 255, "", "000FF"},
      {"%-4i|", false, 7, "", "7   |"},
      {"%c", false, 65, "", "A"},
      {"%o", false, 8, "", "10"},
      {"%u", false, -1, "", "4294967295"},
      {"%#x", false, 255, "", "0xff"},
      {"%+.3d", false, 7, "", "+007"},
      {"100%% of %d", false, 5, "", "100% of 5"},
      {"<%s>", true, 0, "ab", "<ab>"},
      {"%.1s", true, 0, "xyz", "x"},
      {"%5s|%%", true, 0, "ab", "   ab|%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Script().PushString(c.format);
    if (c.text)
      Script().PushString(c.textValue);
    else
      Script().PushInt(c.number);
    log_.Clear();
    EXPECT_EQ(TextResult(217), c.result);
    EXPECT_FALSE(log_.Contains("Format refuses")) << log_.Text();
  }
}

// The rows break the rule in different ways: a letter of the other kind, no conversion or more
// than one, a * that would need a second value, a length prefix, a huge width or precision, or a
// letter that is not accepted at all. In "%d%%%s" the middle %% is skipped, which still leaves two
// conversions.
TEST_F(MoreEdgeTest, FormatRefusesWhatDoesNotFitOneValueAndGivesTheFormatBack) {
  struct Case {
    const char* format;
    bool text;
  } cases[] = {
      {"%s", false},     {"%d", true},      {"%n", false},    {"%*d", false},    {"%d %d", false},
      {"%s%s", true},    {"plain", false},  {"%ld", false},   {"%", false},      {"%99999d", false},
      {"%.99999s", true}, {"%d%%%s", false}, {"%x", true},     {"%f", false},     {"%p", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // Taken before the pushes, so the last check proves that a refused call still takes both
    // arguments off the stack.
    const int base = Script().StackCount();
    Script().PushString(c.format);
    if (c.text)
      Script().PushString("value");
    else
      Script().PushInt(12345);
    log_.Clear();
    EXPECT_EQ(TextResult(217), c.format);
    EXPECT_EQ(log_.Count("Format refuses"), 1) << log_.Text();
    EXPECT_EQ(Script().StackCount(), base);
  }
}

// A character is returned as a signed char, so 0xFF gives -1 and not 255. Index 3 of "abc" is just
// past the last character, and the extreme indexes must be caught by the bounds before they are
// used as offsets.
TEST_F(MoreEdgeTest, GetCharIsZeroOutsideTheText) {
  struct Case {
    const char* text;
    int index;
    int value;
  } cases[] = {{"abc", 0, 'a'}, {"abc", 2, 'c'}, {"abc", 3, 0},      {"abc", -1, 0},
               {"abc", 1 << 30, 0}, {"", 0, 0}, {"\xFF", 0, -1}, {"x", INT32_MIN, 0}};
  for (const Case& c : cases) {
    Script().PushString(c.text);
    PushInts({c.index});
    EXPECT_EQ(IntResult(215), c.value) << c.text << " at " << c.index;
  }
}

// Only the low byte counts: 0x1C0 is judged as 0xC0. Above ASCII the letters are no single range,
// as 0x80 and 0xB5 are letters while 0x85 and 0xB9 are not.
TEST_F(MoreEdgeTest, IsAlphaKnowsTheLettersOfTheCodePage) {
  struct Case {
    int32_t c;
    int alpha;
  } cases[] = {{'a', 1}, {'Z', 1},  {'1', 0},  {' ', 0},    {0xC0, 1}, {0xFF, 1},
               {0xA8, 1}, {0xB5, 1}, {0xB9, 0}, {0x1C0, 1}, {0x80, 1}, {0x85, 0}};
  for (const Case& c : cases) {
    PushInts({c.c});
    EXPECT_EQ(IntResult(222), c.alpha) << std::hex << c.c;
  }
}

// Each row starts with two tanks, one heavy tank and two scouts. Replacing the tanks by scouts
// gives 2 + 2 = 4 scouts and leaves the heavy one; replacing the heavy one by a tank gives 3
// tanks.
TEST_F(MoreEdgeTest, TypeWalksActOnTheExactTypeOnly) {
  struct Case {
    int code;
    std::vector<int32_t> args;
    int tanks;
    int heavies;
    int scouts;
  } cases[] = {
      {183, {W::kTank}, 0, 1, 2},
      {184, {W::kTank, W::kScout}, 0, 1, 4},
      {184, {kHeavy, W::kTank}, 3, 0, 2},
      {173, {W::kTank, 40}, 2, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The walks delete and replace sprites, so each row needs a new world, and the heavy type is
    // added to it afterwards.
    Rebuild();
    SPRITE* heavy = AddHeavyTank();
    for (int32_t v : c.args) Script().PushInt(v);
    Call(c.code);
    EXPECT_EQ(CountOf(W::kTank), c.tanks);
    EXPECT_EQ(CountOf(kHeavy), c.heavies);
    EXPECT_EQ(CountOf(W::kScout), c.scouts);
    // This walk changes heights and no counts, so only the Z values show which sprites it reached.
    if (c.code == 173) {
      EXPECT_EQ(world().tanks[1]->GetZ(), 40.0f);
      EXPECT_EQ(heavy->GetZ(), 0.0f);
    }
  }
}

// A report must come with no effect: the arguments are still taken and no result is pushed, and
// the tanks keep their number and height. For 184 either of the two types may be the unknown one.
TEST_F(MoreEdgeTest, UnknownTypesAreReportedAndChangeNothing) {
  struct Case {
    int code;
    std::vector<int32_t> args;
    const char* report;
  } cases[] = {
      {173, {W::kMissing, 9}, "Invalid nvid for ChangeZUnit 99"},
      {183, {W::kMissing}, "Invalid nvid for Genocide 99"},
      {184, {W::kMissing, W::kTank}, "Invalid nvid for Replace Unit 1 99"},
      {184, {W::kTank, W::kMissing}, "Invalid nvid for Replace Unit 2 99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    Rebuild();
    const int base = Script().StackCount();
    for (int32_t v : c.args) Script().PushInt(v);
    log_.Clear();
    EXPECT_EQ(Call(c.code), base);
    EXPECT_EQ(log_.Count(c.report), 1) << log_.Text();
    EXPECT_EQ(CountOf(W::kTank), 2);
    EXPECT_EQ(world().tanks[0]->GetZ(), 0.0f);
  }
  // CanPlace asks with the empty type, which finds nothing in the way.
  world().GetVid(W::kTank)->MoveMask = 1;
  PushInts({W::kMissing, 1000, 1000, 0});
  log_.Clear();
  // Unlike the calls above, this one pushes a result even for an unknown type: the number 0 rather
  // than a sprite, which is checked before the pop removes it.
  const int n = Call(176);
  EXPECT_FALSE(Script().StackSlot(n - 1).IsSprite());
  EXPECT_EQ(Script().PopInt(), 0);
  EXPECT_TRUE(log_.Contains("Invalid nvid for CanPlace 99"));
}

TEST_F(MoreEdgeTest, TrainInfoOfWhatIsNoTrainIsZero) {
  for (int selector = 0; selector <= 12; ++selector) {
    // The casts give both elements one type, without which the braced list could not be deduced.
    for (SPRITE* s : {static_cast<SPRITE*>(world().tanks[0]), static_cast<SPRITE*>(nullptr)}) {
      PushSprite(s);
      PushInts({selector});
      EXPECT_EQ(IntResult(250), 0) << "selector " << selector << (s ? " of a tank" : " of no sprite");
    }
  }
}

// The question is put to the second car, yet the answers cover the whole train.
TEST_F(MoreEdgeTest, TrainInfoSelectors) {
  struct Case {
    int selector;
    int value;
  } cases[] = {{3, 100}, {4, 200}, {8, 0}, {9, 1}, {12, 0}, {-1, 0}};
  for (const Case& c : cases) {
    PushSprite(world().cars[1]);
    PushInts({c.selector});
    EXPECT_EQ(IntResult(250), c.value) << "selector " << c.selector;
  }
  // Half the hit points of one car gone: a quarter of the train's.
  world().cars[0]->SetHp(50);
  // The cars have 100 hit points each, so 50 + 100 of 200 is 75 percent.
  PushSprite(world().cars[1]);
  PushInts({3});
  EXPECT_EQ(IntResult(250), 75);
}

TEST_F(MoreEdgeTest, TrainIsIdleOnlyWhenEveryCarIs) {
  // The car behind the head has a command; asking the head walks to it.
  world().cars[1]->SetCommandBits(kTrainDrive);
  PushSprite(world().cars[0]);
  PushInts({9});
  EXPECT_EQ(IntResult(250), 0);
  // Stopping the same car brings the answer back to 1, which proves that its command alone caused
  // the 0.
  world().cars[1]->SetCommandBits(kTrainStop);
  PushSprite(world().cars[0]);
  PushInts({9});
  EXPECT_EQ(IntResult(250), 1);
}

// With a maximum of 0 the percentage has nothing to divide by, and the answer must be 0 instead of
// a division by zero.
TEST_F(MoreEdgeTest, TrainWithoutMaximumHitPointsIsAtZeroPercent) {
  VID* car = world().GetVid(W::kCar);
  car->MaxHp = 0;
  car->ResetMapData();
  PushSprite(world().cars[0]);
  PushInts({3});
  EXPECT_EQ(IntResult(250), 0);
}

TEST_F(MoreEdgeTest, PatrolOfWhatIsNoTrainCarIsReported) {
  struct Case {
    SPRITE* sprite;
    std::string line;
  } cases[] = {
      {world().tanks[0], "PatrolTrain: 0x" + [](int id) {
         // Room enough for the 8 hexadecimal digits of a 32-bit id and the closing zero.
         char hex[16];
         std::snprintf(hex, sizeof hex, "%X", unsigned(id));
         return std::string(hex);
       }(world().tanks[0]->GetId()) + " is not a train car"},
      {nullptr, "PatrolTrain: 0x0 is not a train car"},
  };
  // The world is not rebuilt between the rows, because the table holds a sprite of it and a line
  // made from that sprite's id.
  for (const Case& c : cases) {
    const int base = Script().StackCount();
    PushSprite(c.sprite);
    PushInts({800, 600});
    log_.Clear();
    EXPECT_EQ(Call(253), base);
    EXPECT_EQ(log_.Count(c.line), 1) << log_.Text();
  }
  // Neither refused call may have given an order, to the tank or to the train.
  EXPECT_EQ(world().tanks[0]->GetCommand(), 0);
  EXPECT_EQ(world().cars[0]->GetCommand(), kTrainStop);
}

// The side's low three bits choose the player: 13 gives 5, -1 gives 7 and INT32_MIN gives 0. A
// signed remainder would make -1 an index before the first player.
TEST_F(MoreEdgeTest, SidesPickOneOfTheEightPlayers) {
  struct Case {
    int side;
    int player;
  } cases[] = {{13, 5}, {-1, 7}, {8, 0}, {INT32_MIN, 0}, {7, 7}};
  for (const Case& c : cases) {
    Rebuild();
    PushInts({c.side, 3});
    Call(235);
    PushInts({c.side, 900});
    Call(233);
    // All eight are looked at, so a value written to a second player fails too; the new world of
    // each row keeps the previous row's values out.
    for (int p = 0; p < 8; ++p) {
      EXPECT_EQ(world().players[p].GetControlMode() == 3, p == c.player) << "side " << c.side << ", player " << p;
      EXPECT_EQ(world().players[p].GetMoney() == 900, p == c.player) << "side " << c.side << ", player " << p;
    }
  }
}

// Used as a format, this text would read arguments that were never passed, and %n would write
// through one of them.
TEST_F(MoreEdgeTest, LogWritesTheTextAsItIs) {
  Script().PushString("50% done: %s %n %d");
  log_.Clear();
  Call(171);
  EXPECT_EQ(log_.Count("    50% done: %s %n %d"), 1) << log_.Text();
}

TEST_F(MoreEdgeTest, MoviesComeFromTheDataTreeOnly) {
  // The paths leave the tree by a parent folder, a root, a drive letter, and a climb after a
  // plausible start: one folder down, then two up.
  for (const char* file : {"..\\intro.avi", "/tmp/intro.avi", "C:\\intro.avi", "movies/../../intro.avi"}) {
    world().UseScreen(640, 480);
    Script().PushString(file);
    log_.Clear();
    Call(152);
    EXPECT_EQ(log_.Count("PlayMovie refuses the file"), 1) << file << log_.Text();
  }
}

// The first edition accepts types up to 19 and reports 20 and -1; the later one lets 20 pass
// without a line. In each case both arguments are taken off the stack.
TEST_F(MoreEdgeTest, NetSendChecksItsTypeInTheFirstEditionOnly) {
  world().UseNet();
  struct Case {
    Edition edition;
    int type;
    int reports;
  } cases[] = {{Edition::First, 20, 1}, {Edition::First, -1, 1}, {Edition::First, 19, 0}, {Edition::Later, 20, 0}};
  for (const Case& c : cases) {
    SetEdition(c.edition);
    const int base = Script().StackCount();
    PushInts({c.type});
    Script().PushString("x");
    log_.Clear();
    EXPECT_EQ(Call(241), base);
    EXPECT_EQ(log_.Count("type in SendString"), c.reports) << c.type << log_.Text();
    EXPECT_EQ(NetInstance->msg_write, 0) << "nothing sent, nothing kept";
  }
}

// The first call has to come before UseNet, while there is no network object yet.
TEST_F(MoreEdgeTest, NetReceiveWithoutTheObjectOrTheSenderGivesTheEmptyText) {
  PushInts({3, -1});
  EXPECT_EQ(TextResult(242), "") << "no network object";
  NET& net = world().UseNet();
  NET::Entry& e = net.ring[0];
  e.msg_type = NET_MSG_STRING;
  e.msg_sender = 3;
  // The data starts with the type's digit, which the result leaves out; the length of 4 counts the
  // closing zero.
  std::memcpy(e.msg_data, "3hi", 4);
  e.msg_length = 4;
  net.msg_write = 1;
  struct Case {
    int type;
    int sender;
    const char* text;
  } cases[] = {{3, 4, ""}, {2, 3, ""}, {3, 3, "hi"}, {3, 3, ""}};
  // The order of the rows matters: a wrong sender or type must leave the message in place for the
  // third row, which takes it, so the same request then finds nothing.
  for (const Case& c : cases) {
    PushInts({c.type, c.sender});
    EXPECT_EQ(TextResult(242), c.text) << c.type << " from " << c.sender;
  }
}

// The point is measured from the middle of the view, its origin plus half the screen: 100 + 320 =
// 420 is central in the second row. In the third, x lies 100 left of the middle and the pan is
// -400, 4 for each pixel.
TEST_F(MoreEdgeTest, SoundAtAPointIsCentredOnTheScreen) {
  struct Case {
    VECTOR2 origin;
    int x, y;
    int pan, volume;
  } cases[] = {
      {VECTOR2(0, 0), 320, 240, 0, 0},
      {VECTOR2(100, 0), 420, 240, 0, 0},
      {VECTOR2(0, 0), 220, 290, -400, -200},
  };
  for (const Case& c : cases) {
    Rebuild();
    SOUND& sound = world().UseSound(4);
    world().UseScreen(640, 480);
    *world().GetViewOrigin() = c.origin;
    PushInts({1, c.x, c.y});
    Call(145);
    // The sound object is made anew for each row, so this row's request is the first in its list.
    EXPECT_EQ(sound.requests[0].sfx, 1);
    EXPECT_EQ(sound.requests[0].pan, c.pan) << c.x << "," << c.y;
    EXPECT_EQ(sound.requests[0].volume, c.volume) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace builtintest
