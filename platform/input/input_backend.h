// The table of operations an input backend fills in, and the controller model
// the shared device code works on. Nothing outside platform/input includes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/dinput.h"

namespace plat::input {

// The axes of the standard joystick state, in its order.
enum Axis { AXIS_X, AXIS_Y, AXIS_Z, AXIS_RX, AXIS_RY, AXIS_RZ, AXIS_SLIDER0, AXIS_SLIDER1, AXIS_COUNT };
constexpr int kMaxButtons = 32;
constexpr int kMaxPovs = 4;
// An axis value as a controller reports it, before the device's range.
constexpr int kRawMin = -32768;
constexpr int kRawMax = 32767;

struct ControllerInfo {
  uint32_t id = 0;  // the backend's own, stable while the controller stays attached
  std::string name;
  bool gamepad = false;  // a mapped game controller, else a plain joystick
  bool axes[AXIS_COUNT] = {};
  int buttons = 0;
  int povs = 0;
  bool forceFeedback = false;
};

struct RawState {
  int axes[AXIS_COUNT] = {};  // kRawMin .. kRawMax
  int povs[kMaxPovs] = {-1, -1, -1, -1};  // hundredths of degrees clockwise from up, -1 centred
  bool buttons[kMaxButtons] = {};
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Whether an input object can be made at all.
  virtual HRESULT Start() = 0;
  // The attached controllers, in the backend's order.
  virtual std::vector<ControllerInfo> Controllers() = 0;
  virtual HRESULT Open(uint32_t id) = 0;
  virtual void Close(uint32_t id) = 0;
  virtual HRESULT Acquire(uint32_t id) = 0;
  // DI_OK, or DIERR_INPUTLOST when the controller is gone or lost.
  virtual HRESULT Poll(uint32_t id) = 0;
  virtual HRESULT Read(uint32_t id, RawState* state) = 0;
  virtual HRESULT SendCommand(uint32_t id, DWORD command) = 0;
};

Backend* HeadlessBackend();
Backend* SdlBackend();

}  // namespace plat::input
