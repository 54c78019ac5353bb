// input-check run on a hidden window and a scripted controller: the lines it
// prints as the codes change, with and without key bindings, and its refusals.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"
#include "tools/input_check/input_check_tool.h"

namespace {

// Plays the built-in script with no bindings. The numbered frames checked here, up to 9, fix the
// script's timing, which the test with bindings relies on as well.
TEST(InputCheck, PrintsTheCodesOfEachFrameAsTheyChange) {
  gwtest::TempDir dir;
  std::string out, err;
  ASSERT_EQ(gwtest::RunTool(RunInputCheck, "input-check", {"--scripted"}, out, err), 0) << err;
  EXPECT_NE(out.find("joystick: yes (sliders 1); input backend headless"), std::string::npos) << out;
  EXPECT_NE(out.find("frame 2: IM_SHIFT | mouse 204,173 map 204,173"), std::string::npos) << out;
  EXPECT_NE(out.find("frame 3: IA_ANY_KEY IM_SHIFT |"), std::string::npos) << out;
  EXPECT_NE(out.find("key 0x0041"), std::string::npos) << out;
  // The three button codes are searched for as one run of text, so press, release and click must
  // be reported together in a single frame.
  EXPECT_NE(out.find("IA_ANY_KEY IM_LBUTTONDOWN IM_LBUTTONUP IM_LBUTTONCLICK"), std::string::npos) << out;
  EXPECT_NE(out.find("frame 6: IM_MOUSEWHEELUP |"), std::string::npos) << out;
  EXPECT_NE(out.find("IA_ANY_KEY IM_JOYBUTTON00 | mouse 214,183 map 214,183 | joy 600,0"), std::string::npos) << out;
  EXPECT_NE(out.find("frame 9: IA_SCREENSHOT |"), std::string::npos) << out;
  // The fresh folder holds no input.cfg, so no bindings are loaded and no line about them may
  // appear.
  EXPECT_EQ(out.find("bindings:"), std::string::npos);
}

TEST(InputCheck, BoundActionsShowBesideTheirKeys) {
  gwtest::TempDir dir;
  // Each line names an action, the input code that triggers it and that code's value. 'A' is 0x41,
  // the key the script presses in frame 3; the wheel turns in frame 6. The file is found by its
  // name alone, as no argument mentions it.
  dir.Write("input.cfg", "IA_MOVE_LEFT,IM_KEYDOWN,'A'\r\nIA_WPN_NEXT,IM_MOUSEWHEELUP,0\r\n");
  std::string out, err;
  ASSERT_EQ(gwtest::RunTool(RunInputCheck, "input-check", {"--scripted", "--frames", "6"}, out, err), 0) << err;
  EXPECT_NE(out.find("bindings: input.cfg"), std::string::npos);
  // Same frame as in the unbound run, with the bound action added in front of the codes already
  // shown there.
  EXPECT_NE(out.find("frame 3: IA_MOVE_LEFT IA_ANY_KEY IM_SHIFT |"), std::string::npos) << out;
  EXPECT_NE(out.find("frame 6: IA_WPN_NEXT IM_MOUSEWHEELUP |"), std::string::npos) << out;
  // Six frames just reach the wheel step, and the run must end there although the script has later
  // steps.
  EXPECT_EQ(out.find("frame 7"), std::string::npos);
}

TEST(InputCheck, HelpAndRefusals) {
  gwtest::TempDir dir;
  std::string out, err;
  EXPECT_EQ(gwtest::RunTool(RunInputCheck, "input-check", {"--help"}, out, err), 0);
  EXPECT_NE(out.find("usage: input-check"), std::string::npos);
  // A count of zero is refused as an error, not taken as a run that prints nothing.
  EXPECT_EQ(gwtest::RunTool(RunInputCheck, "input-check", {"--frames", "0"}, out, err), 1);
  EXPECT_EQ(gwtest::RunTool(RunInputCheck, "input-check", {"--what"}, out, err), 1);
  EXPECT_NE(err.find("unknown argument '--what'"), std::string::npos);
  // A bindings file named by the user must be readable, whereas the default input.cfg may be
  // absent, as in the first test.
  EXPECT_EQ(gwtest::RunTool(RunInputCheck, "input-check", {"--scripted", "--bindings", "missing.cfg"}, out, err), 1);
  EXPECT_NE(err.find("cannot read the bindings 'missing.cfg'"), std::string::npos);
}

}  // namespace
