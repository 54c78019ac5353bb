// The input record's joystick, on scripted controllers: set-up and release,
// the dead zone, the pointer rules, buttons to codes, a device without a
// slider, a lost device, force feedback.
#include "tests/input/input_fixture.h"
#include "platform/win/cursor.h"

namespace inputtest {
namespace {

namespace hi = plat::headlessinput;
using hi::Axis;

// The joystick belongs to INPUT's static calls and not to one record, so these tests set it up and
// release it there and read its values through input_ after an Update. The base tear-down releases
// it, which keeps one test's controller out of the next.
class InputJoystick : public InputTest {
 protected:
  // A controller, the joystick set up on it, acquired by a first update.
  uint32_t Ready(const hi::ControllerSpec& spec = {}) {
    // The controller has to be attached before the set-up, which picks from what is listed at that
    // moment. Set-up alone does not acquire the device; the update here spends the frame that
    // does, so a test's next update already reads axes and buttons.
    const uint32_t id = hi::Attach(spec);
    INPUT::InitDirectInput(window_);
    EXPECT_TRUE(INPUT::HasJoystick());
    input_.Update();
    return id;
  }
  // Each call writes all four axes, so a second stick left out of the arguments goes back to zero.
  // Values are on the record's scale and RawFor turns them into device units; the record sees them
  // at its next Update.
  void Stick(uint32_t id, int x, int y, int rz = 0, int slider = 0) {
    hi::SetAxis(id, Axis::X, hi::RawFor(x));
    hi::SetAxis(id, Axis::Y, hi::RawFor(y));
    hi::SetAxis(id, Axis::Rz, hi::RawFor(rz));
    hi::SetAxis(id, Axis::Slider0, hi::RawFor(slider));
  }
  VECTOR2 Mouse() { return VECTOR2(input_.Get(IM_MOUSE_X), input_.Get(IM_MOUSE_Y)); }
};

TEST_F(InputJoystick, SetUpFindsTheFirstControllerAndItsSlider) {
  EXPECT_FALSE(INPUT::HasJoystick());
  INPUT::InitDirectInput(window_);  // nothing attached: runs without one
  EXPECT_FALSE(INPUT::HasJoystick());
  EXPECT_EQ(plat::LiveDirectInputObjects(), 1);
  EXPECT_FALSE(log_.Contains("INPUT"));
  INPUT::JoystickRelease();

  hi::ControllerSpec plain;
  // The first controller has no slider and the second has one, so the slider count tells which was
  // taken: 0 for the first, 1 for the second.
  plain.slider = false;
  const uint32_t first = hi::Attach(plain);
  const uint32_t second = hi::Attach();
  INPUT::InitDirectInput(window_);
  EXPECT_TRUE(INPUT::HasJoystick());
  EXPECT_EQ(hi::OpenCount(first), 1);
  EXPECT_EQ(hi::OpenCount(second), 0);
  EXPECT_EQ(INPUT::GetSliderCount(), 0);
  INPUT::JoystickRelease();

  // A detached controller is not listed: the set-up takes the next.
  hi::Detach(first);
  INPUT::InitDirectInput(window_);
  EXPECT_EQ(hi::OpenCount(second), 1);
  EXPECT_EQ(INPUT::GetSliderCount(), 1);
}

TEST_F(InputJoystick, FailedSetUpIsReportedAndTheGameGoesOn) {
  hi::Attach();
  hi::RefuseInputObject(true);
  INPUT::InitDirectInput(window_);
  EXPECT_FALSE(INPUT::HasJoystick());
  EXPECT_TRUE(log_.Contains("INPUT: 0x80070015 Unable initialize DirectInput"));
  input_.Update();  // no joystick: nothing polled
}

TEST_F(InputJoystick, AxesWithinTheDeadZoneMoveNothing) {
  const uint32_t id = Ready();
  map_.hasUnit = true;
  map_.unit.screen = VECTOR2(300, 200);
  input_.SetMousePos(VECTOR2(50, 60));
  // The dead zone includes its limits: 100 and -100 are stored and readable, yet leave the pointer
  // at (50, 60). One step more, 101, moves it by 101 / 8 = 12 whole pixels from the unit's 300.
  Stick(id, 100, -100, 100, -100);
  input_.Update();
  EXPECT_EQ(input_.Get(IM_JOY_X), 100);
  EXPECT_EQ(input_.Get(IM_JOY_Y), -100);
  EXPECT_EQ(input_.Get(IM_JOY_RZ), 100);
  EXPECT_EQ(input_.Get(IM_JOY_SLIDER), -100);
  EXPECT_EQ(Mouse(), VECTOR2(50, 60));
  Stick(id, 101, 0);
  input_.Update();
  EXPECT_EQ(Mouse(), VECTOR2(312, 200));  // the unit's place + (101 / 8, 0)
}

TEST_F(InputJoystick, PointerRules) {
  // Viewport (20, 10) to (600, 400); the unit stands at (300, 200).
  struct Case {
    const char* what;
    int timePaused;
    bool playerPaused;
    bool unit;
    int x, y, rz, slider;
    // While time or the player is paused, a stick spans the viewport from its centre (310, 205): y
    // 101 gives 205 + 101 * 195 / 1000 = 224.695, and the first stick goes before the second. With
    // a unit the second stick goes first, adding 7/10 of rz and half of the slider to the unit's
    // place: 300 - 140 = 160 and 200 + 100 = 300. The first stick adds whole eighths, so -801
    // gives -100. Rz 500 would reach x 650 and is held at 639, the last screen column.
    VECTOR2 expected;
  } cases[] = {
      {"paused, first stick", 1, false, true, 1000, -1000, 900, 900, {600.0f, 10.0f}},
      {"paused, middle", 1, false, true, 0, 101, 0, 0, {310.0f, 224.695f}},
      {"player paused, second stick", 0, true, true, 0, 0, -1000, 1000, {20.0f, 400.0f}},
      {"unit, first stick", 0, false, true, 800, -801, 0, 0, {400.0f, 100.0f}},
      {"unit, second stick first", 0, false, true, 800, 800, 500, -300, {639.0f, 50.0f}},
      {"unit, second stick", 0, false, true, 0, 0, -200, 200, {160.0f, 300.0f}},
      {"no unit", 0, false, false, 1000, 1000, 0, 0, {50.0f, 60.0f}},
  };
  const uint32_t id = Ready();
  plat::SendMessage(window_, WM_MOVE, 0, 0);  // the window's corner, for the system pointer
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map_.paused = c.timePaused;
    map_.player.paused = c.playerPaused;
    map_.hasUnit = c.unit;
    map_.unit.screen = VECTOR2(300, 200);
    input_.SetMousePos(VECTOR2(50, 60));
    Stick(id, c.x, c.y, c.rz, c.slider);
    input_.Update();
    EXPECT_NEAR(input_.GetMousePos().x, c.expected.x, 0.01);
    EXPECT_NEAR(input_.GetMousePos().y, c.expected.y, 0.01);
    POINT p;
    ASSERT_TRUE(plat::GetCursorPos(&p));
    EXPECT_EQ(p.x, int(c.expected.x) + kLeft);
    EXPECT_EQ(p.y, int(c.expected.y) + kTop);
  }
}

TEST_F(InputJoystick, ButtonsBecomeCodesAndAnyKeyOrClicksInAPausedMenu) {
  const uint32_t id = Ready();
  InputMap.AddMapping(IA_FLASH, IM_JOYBUTTON00 + 3, 0);
  hi::SetButton(id, 3, true);
  // Button 15 has no binding and stays down to the end of the test, so the later zeros for
  // IA_ANY_KEY also show that a held button does not count as a new press.
  hi::SetButton(id, 15, true);
  input_.Update();
  EXPECT_NE(input_.Get(IM_JOYBUTTON00 + 3), 0);
  EXPECT_NE(input_.Get(IM_JOYBUTTON15), 0);
  EXPECT_NE(input_.Get(IA_FLASH), 0);
  EXPECT_NE(input_.Get(IA_ANY_KEY), 0);
  EXPECT_EQ(input_.Get(IM_LBUTTONCLICK), 0);
  // Held: the button's code stays, the one-frame codes go.
  input_.Update();
  EXPECT_NE(input_.Get(IM_JOYBUTTON00 + 3), 0);
  EXPECT_EQ(input_.Get(IA_ANY_KEY), 0);
  EXPECT_EQ(input_.Get(IA_FLASH), 0);
  hi::SetButton(id, 3, false);
  input_.Update();
  EXPECT_EQ(input_.Get(IM_JOYBUTTON00 + 3), 0);
  EXPECT_EQ(input_.Get(IM_LBUTTONUP), 0);

  // Paused with a current menu item: the buttons click it.
  map_.paused = 1;
  map_.menu.hasItem = true;
  hi::SetButton(id, 0, true);
  input_.Update();
  EXPECT_NE(input_.Get(IM_JOYBUTTON00), 0);
  EXPECT_NE(input_.Get(IM_LBUTTONCLICK), 0);
  EXPECT_EQ(input_.Get(IA_ANY_KEY), 0);
  hi::SetButton(id, 0, false);
  input_.Update();
  EXPECT_EQ(input_.Get(IM_JOYBUTTON00), 0);
  EXPECT_NE(input_.Get(IM_LBUTTONUP), 0);
  // Paused without a current item: any key again.
  map_.menu.hasItem = false;
  hi::SetButton(id, 1, true);
  input_.Update();
  EXPECT_NE(input_.Get(IA_ANY_KEY), 0);
  EXPECT_EQ(input_.Get(IM_LBUTTONCLICK), 0);
}

TEST_F(InputJoystick, WithoutASliderTheSecondStickStaysZero) {
  hi::ControllerSpec spec;
  spec.slider = false;
  const uint32_t id = Ready(spec);
  // Rz gets a value too, but the second stick counts as a pair: without its slider neither half is
  // read.
  Stick(id, 500, -500, 1000, 1000);
  input_.Update();
  EXPECT_EQ(input_.Get(IM_JOY_X), 500);
  EXPECT_EQ(input_.Get(IM_JOY_Y), -500);
  EXPECT_EQ(input_.Get(IM_JOY_RZ), 0);
  EXPECT_EQ(input_.Get(IM_JOY_SLIDER), 0);
}

TEST_F(InputJoystick, LostDeviceIsAcquiredAgainAtMostFiveMoreTimes) {
  struct Case {
    int failingAcquires;
    // One try plus up to five more, as long as they fail: 2 failures take 3 tries, 5 take 6, and
    // with 6 or 50 the sixth try fails as well and the frame gives up.
    int acquires;
    bool readNextFrame;
  } cases[] = {{0, 1, true}, {2, 3, true}, {5, 6, true}, {6, 6, false}, {50, 6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingAcquires);
    hi::Reset();
    INPUT::JoystickRelease();
    const uint32_t id = Ready();
    Stick(id, 300, 0);
    input_.Update();
    ASSERT_EQ(input_.Get(IM_JOY_X), 300);
    hi::FailPolls(id, 1);
    hi::FailAcquires(id, c.failingAcquires);
    const int before = hi::AcquireCount(id);
    Stick(id, 600, 0);
    input_.SetMousePos(VECTOR2(30, 40));
    map_.origin = VECTOR2(5, 5);
    input_.Update();
    EXPECT_EQ(hi::AcquireCount(id) - before, c.acquires);
    // The frame goes on with the old values, and the pointer follows the camera.
    EXPECT_EQ(input_.Get(IM_JOY_X), 300);
    EXPECT_EQ(input_.Get(IM_MOUSE_MAP_X), 35);
    hi::FailAcquires(id, 0);
    // Where all six tries failed, the device is still lost here: the first update acquires it and
    // the second reads the 600.
    input_.Update();
    input_.Update();
    EXPECT_EQ(input_.Get(IM_JOY_X), 600);
    map_.origin = VECTOR2(0, 0);
    (void)c.readNextFrame;
  }
}

TEST_F(InputJoystick, AFailedReadKeepsThePreviousValues) {
  const uint32_t id = Ready();
  Stick(id, 400, 0);
  hi::SetButton(id, 2, true);
  input_.Update();
  hi::FailReads(id, 1);
  // The controller has moved on, but the read that would show it fails, so stick and button stay
  // from the frame before.
  Stick(id, -400, 0);
  hi::SetButton(id, 2, false);
  input_.Update();
  EXPECT_EQ(input_.Get(IM_JOY_X), 400);
  EXPECT_NE(input_.Get(IM_JOYBUTTON00 + 2), 0);
}

TEST_F(InputJoystick, DisablingReleasesBothObjectsAndEnablingMakesThemAgain) {
  const uint32_t id = Ready();
  EXPECT_EQ(plat::LiveDirectInputObjects(), 1);
  EXPECT_EQ(plat::LiveInputDevices(), 1);
  INPUT::EnableJoystick(0);
  EXPECT_FALSE(INPUT::HasJoystick());
  EXPECT_EQ(plat::LiveDirectInputObjects(), 0);
  EXPECT_EQ(plat::LiveInputDevices(), 0);
  EXPECT_EQ(hi::OpenCount(id), 0);
  input_.Update();  // nothing to poll
  // Set-up while disabled makes nothing.
  INPUT::InitDirectInput(window_);
  EXPECT_FALSE(INPUT::HasJoystick());
  // Other values only store the flag.
  INPUT::EnableJoystick(2);
  EXPECT_FALSE(INPUT::HasJoystick());
  INPUT::EnableJoystick(1);
  EXPECT_TRUE(INPUT::HasJoystick());
  EXPECT_EQ(plat::LiveDirectInputObjects(), 1);
  EXPECT_EQ(plat::LiveInputDevices(), 1);
  EXPECT_EQ(hi::OpenCount(id), 1);
  Stick(id, 700, 0);
  // Unlike Ready, enabling leaves the new device unacquired, so one update goes to acquiring and
  // the next reads the stick.
  input_.Update();
  input_.Update();
  EXPECT_EQ(input_.Get(IM_JOY_X), 700);
}

TEST_F(InputJoystick, DestroyingAnInputRecordKeepsTheJoystick) {
  Ready();
  {
    // Both records die at the end of the block; a destructor that released the shared joystick
    // would take it from input_ as well.
    INPUT player;
    player.Reset();
    INPUT copy = input_;
    (void)copy;
  }
  EXPECT_TRUE(INPUT::HasJoystick());
  EXPECT_EQ(plat::LiveInputDevices(), 1);
}

TEST_F(InputJoystick, ActivationAcquiresAndStopAllReachesTheController) {
  hi::ControllerSpec plain;
  plain.forceFeedback = false;
  const uint32_t id = hi::Attach();
  INPUT::InitDirectInput(window_);
  EXPECT_EQ(hi::AcquireCount(id), 0);
  // The word parameter is 0 when the window loses activation and 1 when it gains it; the device is
  // acquired on the gain, without an Update.
  plat::SendMessage(window_, WM_ACTIVATE, 0, 0);
  EXPECT_EQ(hi::AcquireCount(id), 0);
  plat::SendMessage(window_, WM_ACTIVATE, 1, 0);
  EXPECT_EQ(hi::AcquireCount(id), 1);
  INPUT::StopAllFeedback(0);
  EXPECT_TRUE(hi::FeedbackCommands(id).empty());
  INPUT::StopAllFeedback(-1);
  EXPECT_EQ(hi::FeedbackCommands(id), std::vector<DWORD>{DISFFC_STOPALL});
  EXPECT_FALSE(log_.Contains("feedBack"));

  // A controller without force feedback: the failure is reported.
  INPUT::JoystickRelease();
  // With the old controller gone from the list, the set-up finds the plain one.
  hi::Detach(id);
  hi::Attach(plain);
  INPUT::InitDirectInput(window_);
  plat::SendMessage(window_, WM_ACTIVATE, 1, 0);
  INPUT::StopAllFeedback(-1);
  EXPECT_TRUE(log_.Contains("INPUT: -2147467263 Stop all feedBack"));
  // Without a joystick nothing is sent or reported.
  INPUT::JoystickRelease();
  INPUT::StopAllFeedback(-1);
  EXPECT_EQ(log_.Count("feedBack"), 1);
}

}  // namespace
}  // namespace inputtest
