// What one built-in call may ask for is bounded: a screen size the device can
// draw, numbers that come back from floats held to the range of int, and texts
// no longer than the longest text, refused with a logged line instead of a
// fatal stop.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/foundation/text_string.h"
#include "engine/render/graph.h"
#include "tests/builtins/builtin_fixture.h"

namespace builtintest::bounds {
namespace {

class CallBoundsTest : public BuiltinTest {};

TEST_F(CallBoundsTest, ScreenSizeBeyondTheDeviceIsRefused) {
  world().UseScreen(640, 480);
  struct Case {
    int width, height;
    bool taken;
  } cases[] = {
      {65535, 65535, false}, {-1, -1, false}, {0, 480, false},  {640, 0, false},
      {16385, 480, false},   {INT_MIN, INT_MAX, false},          {1024, 768, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const VECTOR2 before = GlobalGraph->GetScreenSize();
    log_.Clear();
    PushInts({c.width, c.height});
    Call(161);
    if (c.taken) {
      EXPECT_EQ(GlobalGraph->GetScreenSize(), VECTOR2(c.width, c.height));
    } else {
      EXPECT_EQ(GlobalGraph->GetScreenSize(), before);
      EXPECT_TRUE(log_.Contains("screen size " + std::to_string(c.width))) << log_.Text();
    }
  }
}

// A point far away gives the nearest int, never a value from the other end
// of the range.
TEST_F(CallBoundsTest, ScreenPositionsOfFarPointsHoldToTheRangeOfInt) {
  *world().GetViewOrigin() = VECTOR2(-1.0e9f, 1.0e9f);
  struct Case {
    int code;
    std::initializer_list<int32_t> values;
    int32_t result;
  } cases[] = {
      {186, {INT_MAX}, INT_MAX},
      {186, {INT_MIN}, -1147483648},
      {187, {INT_MAX, INT_MIN}, INT_MAX},
      {187, {INT_MIN, INT_MAX}, INT_MIN},
      {187, {0, 0}, -1000000000},
  };
  for (const Case& c : cases) {
    PushInts(c.values);
    EXPECT_EQ(IntResult(c.code), c.result) << c.code << " " << *c.values.begin();
  }
}

// Doubling a text again and again stops at the longest text with a logged
// line for each refused join (the run writes the same line once, then the
// count of its repeats); the script and the program go on.
TEST_F(CallBoundsTest, ATextDoubledBeyondTheLongestTextStaysAsItWas) {
  gwtest::CatchFatalExit fatal;
  ASSERT_TRUE(world().Compile(
      "extern StrLen(string s) 218;\nstring out;\n"
      "main() { int i = 0; out = \"x\"; while (i < 31) { out = out + out; i = i + 1; } return StrLen(out); }"))
      << log_.Text();
  log_.Clear();
  EXPECT_EQ(world().Run("main"), kMaxTextLength);
  EXPECT_EQ(log_.Count("longer than the 16777216 a text may hold"), 2) << log_.Text().substr(0, 400);
  EXPECT_EQ(log_.Count("SCRIPT: 6 more times: !!!ERROR!!!::STRING: a text of 33554432 bytes"), 1) << log_.Text();
}

}  // namespace
}  // namespace builtintest::bounds
