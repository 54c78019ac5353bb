// The joystick interface on the headless backend: listing, objects, ranges,
// acquisition and loss, the state record and force feedback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/dinput.h"
#include "platform/input/headless/headless_input.h"

namespace hi = plat::headlessinput;

namespace {

// Drives the joystick interface against the headless backend: calls in hi attach controllers, set
// raw values and inject failures, and the tests check what the interface returns. The fixture
// makes the input object and the device on demand and releases them in TearDown, which then
// expects none left alive. A test that makes a further device has to release it itself. State can
// be read only after Acquire, which Device() leaves to the test.
class JoystickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::SetInputBackend("headless"));
    hi::Reset();
  }
  void TearDown() override {
    // Pointers a test has already released must be null by now, or they would be released a second
    // time. The live counts below then catch a reference that a test left behind.
    if (device_) device_->Release();
    if (input_) input_->Release();
    EXPECT_EQ(plat::LiveInputDevices(), 0);
    EXPECT_EQ(plat::LiveDirectInputObjects(), 0);
    hi::Reset();
  }

  // Makes the object on the first call and returns the same one afterwards. To get a fresh one,
  // release it and set input_ to null first.
  plat::DirectInput8* Input() {
    if (input_) return input_;
    void* out = nullptr;
    EXPECT_EQ(plat::DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8, &out, nullptr), DI_OK);
    input_ = static_cast<plat::DirectInput8*>(out);
    return input_;
  }

  std::vector<DIDEVICEINSTANCE> List() {
    std::vector<DIDEVICEINSTANCE> found;
    // The lambda captures nothing so that it can serve as a plain callback; the vector reaches it
    // through the ref pointer. Each entry is copied, so the list outlives the enumeration.
    Input()->EnumDevices(
        DI8DEVCLASS_GAMECTRL,
        [](const DIDEVICEINSTANCE* d, void* ref) {
          static_cast<std::vector<DIDEVICEINSTANCE>*>(ref)->push_back(*d);
          return DIENUM_CONTINUE;
        },
        &found, DIEDFL_ATTACHEDONLY);
    return found;
  }

  // A device on the first controller, in the state format, with every axis
  // ranged -1000..1000 as the engine sets them.
  plat::DirectInputDevice8* Device() {
    // List() also creates input_, which the lines below use directly. Each successful call here
    // replaces device_, so the old device must be released before calling again.
    std::vector<DIDEVICEINSTANCE> found = List();
    EXPECT_FALSE(found.empty());
    if (found.empty()) return nullptr;
    EXPECT_EQ(input_->CreateDevice(found[0].guidInstance, &device_, nullptr), DI_OK);
    EXPECT_EQ(device_->SetDataFormat(&c_dfDIJoystick), DI_OK);
    EXPECT_EQ(device_->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    EXPECT_EQ(device_->EnumObjects(
                  [](const DIDEVICEOBJECTINSTANCE* o, void* ref) {
                    // The enumeration covers all objects, but only axes take a range; buttons and
                    // hats are passed over.
                    if (!(DIDFT_GETTYPE(o->dwType) & DIDFT_AXIS)) return DIENUM_CONTINUE;
                    DIPROPRANGE range;
                    // dwSize covers the whole structure and dwHeaderSize the header alone.
                    // DIPH_BYID makes dwObj the object's type and instance, so the range applies
                    // to this one axis.
                    range.diph.dwSize = sizeof range;
                    range.diph.dwHeaderSize = sizeof range.diph;
                    range.diph.dwHow = DIPH_BYID;
                    range.diph.dwObj = o->dwType;
                    range.lMin = -1000;
                    range.lMax = 1000;
                    auto* dev = static_cast<plat::DirectInputDevice8*>(ref);
                    return dev->SetProperty(DIPROP_RANGE, &range.diph) == DI_OK ? DIENUM_CONTINUE : DIENUM_STOP;
                  },
                  device_, DIDFT_ALL),
              DI_OK);
    return device_;
  }

  plat::DirectInput8* input_ = nullptr;
  plat::DirectInputDevice8* device_ = nullptr;
};

TEST_F(JoystickTest, ListsAttachedControllersInOrderAndForgetsDetachedOnes) {
  hi::ControllerSpec a;
  a.name = "First";
  hi::ControllerSpec b;
  b.name = "Second";
  b.gamepad = false;
  const uint32_t first = hi::Attach(a);
  hi::Attach(b);
  std::vector<DIDEVICEINSTANCE> found = List();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(std::string(found[0].tszProductName), "First");
  EXPECT_EQ(found[0].dwDevType, DI8DEVTYPE_GAMEPAD);
  EXPECT_EQ(found[1].dwDevType, DI8DEVTYPE_JOYSTICK);
  hi::Detach(first);
  // The second listing runs on a new input object, which List() makes because input_ is null.
  input_->Release();
  input_ = nullptr;
  found = List();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(std::string(found[0].tszProductName), "Second");
  // A device for the detached controller cannot be made.
  plat::DirectInputDevice8* gone = nullptr;
  EXPECT_EQ(input_->CreateDevice(MakeInstanceGuid(first), &gone, nullptr), DIERR_DEVICENOTREG);
  EXPECT_EQ(gone, nullptr);
}

TEST_F(JoystickTest, ObjectsFollowWhatTheControllerHas) {
  struct Case {
    bool slider;
    std::vector<std::string> axes;
  } cases[] = {{true, {"X Axis", "Y Axis", "Z Axis", "Z Rotation", "Slider"}},
               {false, {"X Axis", "Y Axis", "Z Axis", "Z Rotation"}}};
  for (const Case& c : cases) {
    // Emptying the backend makes this round's controller the first in the list, which is the one
    // Device() opens.
    hi::Reset();
    hi::ControllerSpec spec;
    spec.slider = c.slider;
    hi::Attach(spec);
    ASSERT_NE(Device(), nullptr);
    struct Seen {
      std::vector<std::string> axes;
      int sliders = 0, povs = 0, buttons = 0;
    } seen;
    device_->EnumObjects(
        [](const DIDEVICEOBJECTINSTANCE* o, void* ref) {
          auto* s = static_cast<Seen*>(ref);
          if (DIDFT_GETTYPE(o->dwType) & DIDFT_AXIS) s->axes.push_back(o->tszName);
          // A slider is also an axis, so it counts here and appears among the axis names.
          if (o->guidType == GUID_Slider) ++s->sliders;
          if (DIDFT_GETTYPE(o->dwType) & DIDFT_POV) ++s->povs;
          if (DIDFT_GETTYPE(o->dwType) & DIDFT_BUTTON) ++s->buttons;
          return DIENUM_CONTINUE;
        },
        &seen, DIDFT_ALL);
    EXPECT_EQ(seen.axes, c.axes);
    EXPECT_EQ(seen.sliders, c.slider ? 1 : 0);
    EXPECT_EQ(seen.povs, 1);
    EXPECT_EQ(seen.buttons, 16);
    device_->Release();
    device_ = nullptr;
    input_->Release();
    input_ = nullptr;
  }
}

TEST_F(JoystickTest, StateScalesAxesIntoTheirRangeAndReportsButtonsAndHat) {
  const uint32_t id = hi::Attach();
  ASSERT_NE(Device(), nullptr);
  hi::SetAxis(id, hi::Axis::X, -32768);
  hi::SetAxis(id, hi::Axis::Y, 32767);
  // RawFor(101) gives the raw value that has to come back as 101 in the range -1000..1000 set by
  // Device(). X and Y above use the raw extremes, which must land exactly on the ends.
  hi::SetAxis(id, hi::Axis::Rz, hi::RawFor(101));
  hi::SetAxis(id, hi::Axis::Slider0, hi::RawFor(-100));
  hi::SetAxis(id, hi::Axis::Z, 0);
  hi::SetButton(id, 0, true);
  hi::SetButton(id, 15, true);
  hi::SetPov(id, 0, 9000);
  DIJOYSTATE state;
  // Not acquired yet: no state, and polling says so.
  EXPECT_EQ(device_->Poll(), DIERR_NOTACQUIRED);
  EXPECT_EQ(device_->GetDeviceState(sizeof state, &state), DIERR_NOTACQUIRED);
  ASSERT_EQ(device_->Acquire(), DI_OK);
  EXPECT_EQ(device_->Poll(), DI_OK);
  // A size one byte short of the state record is refused, even on an acquired device.
  EXPECT_EQ(device_->GetDeviceState(sizeof state - 1, &state), DIERR_INVALIDPARAM);
  ASSERT_EQ(device_->GetDeviceState(sizeof state, &state), DI_OK);
  EXPECT_EQ(state.lX, -1000);
  EXPECT_EQ(state.lY, 1000);
  EXPECT_EQ(state.lZ, 0);
  EXPECT_EQ(state.lRz, 101);
  EXPECT_EQ(state.rglSlider[0], -100);
  // A pressed button reads 0x80 and a released one 0. The hat is in hundredths of a degree, so
  // 9000 is 90 degrees, and a hat that is absent or centred reads as all ones.
  EXPECT_EQ(state.rgbButtons[0], 0x80);
  EXPECT_EQ(state.rgbButtons[1], 0);
  EXPECT_EQ(state.rgbButtons[15], 0x80);
  EXPECT_EQ(state.rgdwPOV[0], 9000u);
  EXPECT_EQ(state.rgdwPOV[1], 0xFFFFFFFFu);
}

TEST_F(JoystickTest, UnrangedAxesRunFromZeroTo65535AndBadRangesAreRefused) {
  const uint32_t id = hi::Attach();
  ASSERT_NE(Input(), nullptr);
  // Created without Device(), which would set ranges and hide the default one.
  ASSERT_EQ(input_->CreateDevice(MakeInstanceGuid(id), &device_, nullptr), DI_OK);
  ASSERT_EQ(device_->SetDataFormat(&c_dfDIJoystick), DI_OK);
  hi::SetAxis(id, hi::Axis::X, 32767);
  hi::SetAxis(id, hi::Axis::Y, -32768);
  ASSERT_EQ(device_->Acquire(), DI_OK);
  DIJOYSTATE state;
  ASSERT_EQ(device_->GetDeviceState(sizeof state, &state), DI_OK);
  // With the default range the raw value is shifted by 32768: 32767 becomes 65535 and -32768
  // becomes 0.
  EXPECT_EQ(state.lX, 65535);
  EXPECT_EQ(state.lY, 0);
  DIPROPRANGE range;
  range.diph.dwSize = sizeof range;
  range.diph.dwHeaderSize = sizeof range.diph;
  range.diph.dwHow = DIPH_BYID;
  // The controller has no axis with instance 40, so the valid range -1..1 fails on the lookup of
  // the object.
  range.diph.dwObj = DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(40);
  range.lMin = -1;
  range.lMax = 1;
  EXPECT_EQ(device_->SetProperty(DIPROP_RANGE, &range.diph), DIERR_OBJECTNOTFOUND);
  range.diph.dwHow = DIPH_DEVICE;
  // A range whose ends are equal has no width to scale into and is refused.
  range.lMin = 5;
  range.lMax = 5;
  EXPECT_EQ(device_->SetProperty(DIPROP_RANGE, &range.diph), DIERR_INVALIDPARAM);
  // Exclusive and nonexclusive access contradict each other, so the combination is refused.
  EXPECT_EQ(device_->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
            DIERR_INVALIDPARAM);
}

TEST_F(JoystickTest, LostDeviceNeedsAcquiringAgainAndDetachedOneStaysLost) {
  const uint32_t id = hi::Attach();
  ASSERT_NE(Device(), nullptr);
  ASSERT_EQ(device_->Acquire(), DI_OK);
  // The one failing poll loses the device, and the next poll finds it not acquired. The two
  // failing acquires are then used up before the third succeeds.
  hi::FailPolls(id, 1);
  hi::FailAcquires(id, 2);
  EXPECT_EQ(device_->Poll(), DIERR_INPUTLOST);
  EXPECT_EQ(device_->Poll(), DIERR_NOTACQUIRED);
  EXPECT_EQ(device_->Acquire(), DIERR_INPUTLOST);
  EXPECT_EQ(device_->Acquire(), DIERR_INPUTLOST);
  EXPECT_EQ(device_->Acquire(), DI_OK);
  EXPECT_EQ(device_->Acquire(), DI_NOEFFECT);
  EXPECT_EQ(device_->Poll(), DI_OK);
  // One acquire before the failures, two that failed and one that succeeded make 4; the call that
  // returned DI_NOEFFECT is not counted.
  EXPECT_EQ(hi::AcquireCount(id), 4);
  hi::Detach(id);
  EXPECT_EQ(device_->Poll(), DIERR_INPUTLOST);
  EXPECT_EQ(device_->Acquire(), DIERR_UNPLUGGED);
  DIJOYSTATE state;
  EXPECT_EQ(device_->GetDeviceState(sizeof state, &state), DIERR_NOTACQUIRED);
}

TEST_F(JoystickTest, StopAllReachesTheControllerWhenItHasForceFeedback) {
  hi::ControllerSpec plain;
  plain.forceFeedback = false;
  // Attached first, so Device() opens the controller with force feedback and List()[1] is the
  // plain one.
  const uint32_t id = hi::Attach();
  hi::Attach(plain);
  ASSERT_NE(Device(), nullptr);
  EXPECT_EQ(device_->SendForceFeedbackCommand(DISFFC_STOPALL), DIERR_NOTACQUIRED);
  ASSERT_EQ(device_->Acquire(), DI_OK);
  EXPECT_EQ(device_->SendForceFeedbackCommand(DISFFC_STOPALL), DI_OK);
  EXPECT_EQ(hi::FeedbackCommands(id), std::vector<DWORD>{DISFFC_STOPALL});
  plat::DirectInputDevice8* other = nullptr;
  ASSERT_EQ(input_->CreateDevice(List()[1].guidInstance, &other, nullptr), DI_OK);
  // This device was never acquired either, yet the answer is DIERR_UNSUPPORTED: missing force
  // feedback is reported ahead of missing acquisition.
  EXPECT_EQ(other->SendForceFeedbackCommand(DISFFC_STOPALL), DIERR_UNSUPPORTED);
  other->Release();
}

TEST_F(JoystickTest, CreationFailuresAndReferenceCounts) {
  // Starts non-null to show that a failed creation clears the pointer.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(plat::DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8, &out, nullptr), DIERR_INVALIDPARAM);
  EXPECT_EQ(out, nullptr);
  hi::RefuseInputObject(true);
  EXPECT_TRUE(FAILED(plat::DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8, &out, nullptr)));
  EXPECT_EQ(plat::LiveDirectInputObjects(), 0);
  hi::RefuseInputObject(false);
  const uint32_t id = hi::Attach();
  ASSERT_NE(Input(), nullptr);
  hi::RefuseDevices(true);
  plat::DirectInputDevice8* refused = nullptr;
  EXPECT_TRUE(FAILED(input_->CreateDevice(MakeInstanceGuid(id), &refused, nullptr)));
  EXPECT_EQ(refused, nullptr);
  hi::RefuseDevices(false);
  ASSERT_EQ(input_->CreateDevice(MakeInstanceGuid(id), &device_, nullptr), DI_OK);
  // The backend's open count follows the device's life: 1 once it is created, and 0 after the last
  // Release below. The extra AddRef and Release in between leave it alive.
  EXPECT_EQ(hi::OpenCount(id), 1);
  EXPECT_EQ(device_->AddRef(), 2u);
  EXPECT_EQ(device_->Release(), 1u);
  EXPECT_EQ(plat::LiveInputDevices(), 1);
  device_->Release();
  device_ = nullptr;
  EXPECT_EQ(hi::OpenCount(id), 0);
}

}  // namespace
