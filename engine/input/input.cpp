/*
 * Gathers keyboard, mouse and joystick input into one INPUT object: two 32-bit masks with a bit
 * per code, the pointer in window and map coordinates, and the latest key and wheel values.
 * ProcessMessage changes this state as window messages arrive; Update then drops whatever lives
 * for one frame, applies the postponed releases and polls the joystick. Presses pass through
 * InputMap, so a key or button also sets the bits of the actions bound to it. The joystick device,
 * the window corner and the postponed releases sit in one file-level object shared by all INPUT
 * instances. INPUT_WORLD links to the map, and without a loaded map the pointer's map position
 * stays as it was.
 */
#include "engine/input/input.h"

#include <cmath>
#include <cstring>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/int_arith.h"
#include "engine/input/input_map.h"
#include "engine/input/input_world.h"
#include "engine/render/graph.h"
#include "platform/input/dinput.h"
#include "platform/win/cursor.h"
#include "platform/win/window.h"

namespace {
// Not owned: nothing here deletes it, so the world must be unset before it is destroyed.
INPUT_WORLD* g_inputWorld = nullptr;
}  // namespace

void SetInputWorld(INPUT_WORLD* world) { g_inputWorld = world; }
INPUT_WORLD* GetInputWorld() { return g_inputWorld; }

namespace {

constexpr int kVkSpace = 32;
constexpr int kVkShift = 16;
constexpr int kVkControl = 17;
constexpr int kVkAlt = 18;
constexpr int kVkPrintScreen = 44;
constexpr int kDeadZone = 100;
constexpr int kReacquireTries = 5;
constexpr int kJoystickButtons = 16;
// Codes 7-31 and 55-63 live for one frame.
constexpr uint32_t kOneFrameActions = 0xFFFFFF80u;
// Bit 23 of the second word is code 32 + 23 = 55, so the mask covers 55 to 63.
constexpr uint32_t kOneFrameButtons = 0xFF800000u;

// The program's one joystick and what the window messages tell of the window.
struct JOYSTICK_STATE {
  LPDIRECTINPUT8 input = nullptr;
  LPDIRECTINPUTDEVICE8 device = nullptr;
  int enabled = 1;
  HWND window = nullptr;
  int sliders = 0;
  int povs = 0;
  POINT corner;  // the window's outer top-left corner on the screen
  // Bits collected by ReleaseLater and cleared from the masks at the next Update. They are not
  // part of the saved record.
  uint32_t pendingRelease[2] = {};
};

JOYSTICK_STATE Joystick;

// Releases the joystick when the program ends.
struct JOYSTICK_GUARD {
  // JoystickRelease nulls the pointers it frees, so an earlier release by EnableJoystick(0) does
  // no harm here.
  ~JOYSTICK_GUARD() { INPUT::JoystickRelease(); }
} JoystickGuard;

// Enumeration callback: stops at the first controller that opens, and goes on to the next one when
// opening fails.
BOOL CreateFirstDevice(const DIDEVICEINSTANCE* instance, void*) {
  HRESULT hr = Joystick.input->CreateDevice(instance->guidInstance, &Joystick.device, nullptr);
  return SUCCEEDED(hr) ? DIENUM_STOP : DIENUM_CONTINUE;
}

// Enumeration callback for each object of the device. Axes get the range -1000 to 1000, on which
// the dead zone and the pointer arithmetic in ReadJoystick rely. A slider is an axis too, so it is
// both scaled and counted. A failed range setting ends the enumeration, and later objects are then
// neither scaled nor counted.
BOOL SetUpObject(const DIDEVICEOBJECTINSTANCE* object, void*) {
  if (DIDFT_GETTYPE(object->dwType) & DIDFT_AXIS) {
    DIPROPRANGE range;
    range.diph.dwSize = sizeof range;
    range.diph.dwHeaderSize = sizeof range.diph;
    range.diph.dwHow = DIPH_BYID;
    range.diph.dwObj = object->dwType;
    range.lMin = -1000;
    range.lMax = 1000;
    if (FAILED(Joystick.device->SetProperty(DIPROP_RANGE, &range.diph))) return DIENUM_STOP;
  }
  if (object->guidType == GUID_Slider) ++Joystick.sliders;
  if (DIDFT_GETTYPE(object->dwType) & DIDFT_POV) ++Joystick.povs;
  return DIENUM_CONTINUE;
}

// Can be called again: an existing DirectInput object is kept and only the device setup is
// repeated. It does not acquire the device; that happens on WM_ACTIVATE or when a poll fails in
// ReadJoystick.
HRESULT JoystickInit(HWND window) {
  if (!Joystick.input) {
    void* created = nullptr;
    HRESULT hr = plat::DirectInput8Create(plat::GetModuleHandle(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8,
                                          &created, nullptr);
    if (FAILED(hr)) return hr;
    Joystick.input = static_cast<LPDIRECTINPUT8>(created);
    hr = Joystick.input->EnumDevices(DI8DEVCLASS_GAMECTRL, CreateFirstDevice, nullptr, DIEDFL_ATTACHEDONLY);
    if (FAILED(hr)) return hr;
  }
  if (!Joystick.device) return DI_OK;  // no controller: the game runs without one
  HRESULT hr = Joystick.device->SetDataFormat(&c_dfDIJoystick);
  if (FAILED(hr)) return hr;
  // Exclusive access is what DirectInput demands for force feedback. Foreground access is lost
  // when the window goes to the background, so the device has to be acquired again afterwards.
  hr = Joystick.device->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
  if (FAILED(hr)) return hr;
  // SetUpObject only adds to the counts, so a repeated setup must start from zero.
  Joystick.sliders = 0;
  Joystick.povs = 0;
  return Joystick.device->EnumObjects(SetUpObject, nullptr, DIDFT_ALL);
}

void ReadWindowCorner(HWND window) {
  RECT r;
  if (plat::GetWindowRect(window, &r)) Joystick.corner = POINT{r.left, r.top};
}

// A float to an int as the C conversion truncates, but defined for every
// value: out-of-range values saturate and NaN gives 0.
int Truncate(float v) { return TruncToInt(v); }

// NaN fails both comparisons and comes back unchanged; Truncate later makes it 0.
float ClampF(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// The map's side of the input, when a map is loaded.
INPUT_WORLD* LoadedMap() {
  INPUT_WORLD* world = GetInputWorld();
  return world && world->HasMap() ? world : nullptr;
}

bool TimePaused() {
  INPUT_WORLD* map = LoadedMap();
  return map && map->IsTimePaused();
}

bool MenuHasCurrentItem() {
  INPUT_WORLD* map = LoadedMap();
  return map && map->MenuHasCurrentItem();
}

bool CurrentPlayerPaused() {
  INPUT_WORLD* map = LoadedMap();
  return map && map->IsCurrentPlayerPaused();
}

// Little-endian fields of the record.
void PutU16(uint8_t* at, uint16_t v) {
  at[0] = uint8_t(v);
  at[1] = uint8_t(v >> 8);
}
void PutU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
// Copies the bit pattern, so the value survives exactly: 1.0f is 0x3F800000 and is stored as 00 00
// 80 3F.
void PutFloat(uint8_t* at, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutU32(at, bits);
}
uint16_t GetU16(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }
uint32_t GetU32(const uint8_t* at) {
  return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}
float GetFloat(const uint8_t* at) {
  const uint32_t bits = GetU32(at);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

}  // namespace

// ---- Codes ----

int INPUT::Get(int code) const {
  if (code < 0) return 0;
  if (code < 32) return int(bits_[0] & (1u << code));
  if (code < 64) return int(bits_[1] & (1u << (code - 32)));
  switch (code) {
    case IM_MOUSE_MAP_X: return Truncate(cursor_.x);
    case IM_MOUSE_MAP_Y: return Truncate(cursor_.y);
    case IM_MOUSE_X: return Truncate(mouse_.x);
    case IM_MOUSE_Y: return Truncate(mouse_.y);
    case IM_JOY_X: return joyX_;
    case IM_JOY_Y: return joyY_;
    case IM_JOY_RZ: return joyRz_;
    case IM_JOY_SLIDER: return joySlider_;
    case IM_KEYDOWN: return key_;
    case IA_MOUSEWHEEL: return wheel_;
    default: return 0;
  }
}

// The bits a code selects: an action its own; a button, a modifier or a key
// the actions bound to it, and a button or modifier its own bit too.
void INPUT::SetBits(uint32_t* masks, int code, int value, bool set) {
  auto apply = [&](int bit) {
    uint32_t& mask = masks[bit >> 5];
    const uint32_t b = 1u << (bit & 31);
    mask = set ? (mask | b) : (mask & ~b);
  };
  if (code < 0) return;
  if (code < 32) {
    apply(code);
    return;
  }
  if (code >= 64 && code != IM_KEYDOWN) return;
  // FindNextAction takes no arguments and continues the search that FindFirstAction began, so no
  // other search may start inside this loop. For IM_KEYDOWN the value is the virtual key; it has
  // no bit of its own and sets only the bound actions.
  for (int a = InputMap.FindFirstAction(code, value); a != IA_NONE; a = InputMap.FindNextAction()) apply(a);
  if (code < 64) apply(code);
}

void INPUT::Press(int code, int value) {
  // While a key is being assigned, the press goes to the map instead of the masks, and a code that
  // cannot be assigned is swallowed.
  if (InputMap.IsWaitingForKey()) {
    if ((code >= 0 && code <= IM_SPACE) || code == IM_MOUSEWHEELUP || code == IM_MOUSEWHEELDOWN ||
        code == IM_KEYDOWN)
      InputMap.AssignWaitingKey(code, value);
    return;
  }
  SetBits(bits_, code, value, true);
  // The later edition keeps a code pressed again before the update that
  // would have released it.
  if (IsLaterEdition() && code >= 0 && code < 64) Joystick.pendingRelease[code >> 5] &= ~(1u << (code & 31));
}

void INPUT::Release(int code, int value) { SetBits(bits_, code, value, false); }

// Keeps the bits set until the next Update, so a key or button that goes down and up between two
// updates can still be seen as held.
void INPUT::ReleaseLater(int code, int value) { SetBits(Joystick.pendingRelease, code, value, true); }

// ---- Window messages ----

bool INPUT::ProcessMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const int vk = int(wParam & 0xFFFF);
  switch (message) {
    case WM_MOVE:
      ReadWindowCorner(window);
      return false;
    case WM_ACTIVATE:
      // The foreground device was lost while the window was inactive.
      if (wParam != 0 && Joystick.device) Joystick.device->Acquire();
      return false;
    case WM_ACTIVATEAPP:
      // Only losing the activation falls through. The key-up messages then go to another window,
      // so the modifiers are released here or they would stay held.
      if (wParam != 0) return false;
      [[fallthrough]];
    case WM_INITMENU:
      key_ = 0;
      Release(IM_SHIFT, 0);
      Release(IM_CTRL, 0);
      Release(IM_ALT, 0);
      return false;
    case WM_NCHITTEST: {
      ReadWindowCorner(window);
      // The message carries screen coordinates, and the corner makes them relative to the window:
      // with the corner at (100, 50), the point (340, 250) becomes (240, 200).
      mouse_ = VECTOR2(float(GET_X_LPARAM(lParam) - Joystick.corner.x), float(GET_Y_LPARAM(lParam) - Joystick.corner.y));
      pointerKnown_ = true;
      UpdatePointer(true);
      return GlobalGraph && GlobalGraph->IsInViewport(mouse_);
    }
    case WM_KEYDOWN:
      // The virtual key goes in the high byte: key 65 gives 0x4100. If a WM_CHAR follows, it
      // replaces this with the character in the low byte, so keys without a character keep the
      // high-byte form.
      key_ = uint16_t(vk << 8);
      Press(IM_KEYDOWN, vk);
      if (vk == kVkShift) {
        Press(IM_SHIFT, 0);
      } else if (vk == kVkControl) {
        Press(IM_CTRL, 0);
      } else {
        if (vk == kVkSpace) Press(IM_SPACE, 0);
        Press(IA_ANY_KEY, 0);
      }
      return false;
    case WM_KEYUP:
      ReleaseLater(IM_KEYDOWN, vk);
      if (vk == kVkShift) Release(IM_SHIFT, 0);
      if (vk == kVkControl) Release(IM_CTRL, 0);
      if (vk == kVkSpace) Release(IM_SPACE, 0);
      // Windows reports Print Screen only when it is let go, so the action is pressed on the
      // key-up message.
      if (vk == kVkPrintScreen) Press(IA_SCREENSHOT, 0);
      return false;
    case WM_CHAR:
      key_ = uint16_t(wParam & 0xFF);
      return false;
    case WM_SYSKEYDOWN:
      Press(IM_KEYDOWN, vk);
      if (vk == kVkAlt) Press(IM_ALT, 0);
      return false;
    case WM_SYSKEYUP:
      ReleaseLater(IM_KEYDOWN, vk);
      if (vk == kVkAlt) Release(IM_ALT, 0);
      return false;
    case WM_LBUTTONDBLCLK:
      // Windows sends this in place of the second button-down message, so it must also count as an
      // ordinary click.
      Press(IM_LBUTTONDBLCLICK, 0);
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      Press(IM_LBUTTONCLICK, 0);
      Press(IM_LBUTTONDOWN, 0);
      Press(IA_ANY_KEY, 0);
      return false;
    case WM_LBUTTONUP:
      ReleaseLater(IM_LBUTTONDOWN, 0);
      Press(IM_LBUTTONUP, 0);
      return false;
    case WM_RBUTTONDOWN:
      Press(IM_RBUTTONCLICK, 0);
      Press(IM_RBUTTONDOWN, 0);
      Press(IA_ANY_KEY, 0);
      return false;
    case WM_RBUTTONUP:
      ReleaseLater(IM_RBUTTONDOWN, 0);
      Press(IM_RBUTTONUP, 0);
      return false;
    case WM_MBUTTONDOWN:
      Press(IM_MBUTTONCLICK, 0);
      Press(IM_MBUTTONDOWN, 0);
      return false;
    case WM_MBUTTONUP:
      ReleaseLater(IM_MBUTTONDOWN, 0);
      Press(IM_MBUTTONUP, 0);
      return false;
    case WM_MOUSEWHEEL:
      // Whole notches only: a delta of 240 gives 2 and -120 gives -1, while less than one notch
      // truncates to 0 and presses nothing.
      wheel_ = int16_t(GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
      if (wheel_ > 0) Press(IM_MOUSEWHEELUP, 0);
      if (wheel_ < 0) Press(IM_MOUSEWHEELDOWN, 0);
      return false;
    default:
      return false;
  }
}

// The map position of the window position: clamped to the viewport, divided
// by the zoom, shifted by the zoom's offset and turned into a map point.
void INPUT::UpdatePointer(bool moveCursorSprite) {
  INPUT_WORLD* map = LoadedMap();
  if (!GlobalGraph || !map) return;
  const VECTOR2& lo = GlobalGraph->GetViewportMin();
  const VECTOR2& hi = GlobalGraph->GetViewportMax();
  // The upper bounds are exclusive, hence the 1 taken off to stay on the last pixel inside.
  const VECTOR2 clamped(ClampF(mouse_.x, lo.x, hi.x - 1), ClampF(mouse_.y, lo.y, hi.y - 1));
  const VECTOR3& scale = GlobalGraph->GetScale();
  cursor_ = map->ScreenToMapSimple(clamped / VECTOR2(scale.x, scale.y) + GlobalGraph->GetScaleOffset());
  if (moveCursorSprite) map->MoveMouseCursor(cursor_);
}

// ---- The frame ----

void INPUT::Update() {
  key_ = 0;
  wheel_ = 0;
  bits_[0] &= ~kOneFrameActions;
  bits_[1] &= ~kOneFrameButtons;
  bits_[0] &= ~Joystick.pendingRelease[0];
  bits_[1] &= ~Joystick.pendingRelease[1];
  Joystick.pendingRelease[0] = Joystick.pendingRelease[1] = 0;
  InputMap.Update();
  if (Joystick.device) ReadJoystick();
  UpdatePointer(false);
}

void INPUT::ReadJoystick() {
  LPDIRECTINPUTDEVICE8 device = Joystick.device;
  // A failed poll usually means that the device is not acquired. This call then only tries to get
  // it back, with up to five more attempts while the input is lost, and the earlier stick and
  // button state stands.
  if (FAILED(device->Poll())) {
    HRESULT hr = device->Acquire();
    for (int tries = 0; hr == DIERR_INPUTLOST && tries < kReacquireTries; ++tries) hr = device->Acquire();
    return;
  }
  DIJOYSTATE state;
  if (FAILED(device->GetDeviceState(sizeof state, &state))) return;
  joyX_ = int16_t(state.lX);
  joyY_ = int16_t(state.lY);
  // Without a slider the second stick is not read, and both values keep what they held.
  if (Joystick.sliders > 0) {
    joyRz_ = int16_t(state.lRz);
    joySlider_ = int16_t(state.rglSlider[0]);
  }
  const bool menuPaused = TimePaused() && MenuHasCurrentItem();
  for (int i = 0; i < kJoystickButtons; ++i) {
    const int code = IM_JOYBUTTON00 + i;
    const bool down = (state.rgbButtons[i] & 0x80) != 0;
    // Compares the stored bit with the device, so only a change presses or releases. In a paused
    // game with a current menu item, a button also acts as the left mouse button.
    if (Get(code) && !down) {
      Release(code, 0);
      if (menuPaused) Press(IM_LBUTTONUP, 0);
    } else if (!Get(code) && down) {
      Press(code, 0);
      Press(menuPaused ? IM_LBUTTONCLICK : IA_ANY_KEY, 0);
    }
  }

  const int x = joyX_, y = joyY_, rz = joyRz_, slider = joySlider_;
  const bool first = std::abs(x) > kDeadZone || std::abs(y) > kDeadZone;
  const bool second = std::abs(rz) > kDeadZone || std::abs(slider) > kDeadZone;
  // With both sticks at rest the cursor is left to the mouse. A deflection of exactly 100 still
  // counts as rest.
  if (!first && !second) return;
  VECTOR2 point = mouse_, at;
  if (TimePaused() || CurrentPlayerPaused()) {
    if (GlobalGraph) {
      const VECTOR2& lo = GlobalGraph->GetViewportMin();
      const VECTOR2& hi = GlobalGraph->GetViewportMax();
      const VECTOR2 stick = first ? VECTOR2(x, y) : VECTOR2(rz, slider);
      // While paused, the stick's position maps straight onto the viewport: -1000 is the lower
      // edge, 0 the middle and 1000 the upper edge. With a viewport 640 wide starting at 0, x =
      // 500 gives 1500 / 2000 * 640 = 480. The first stick wins if both are moved.
      point = lo + ((stick + VECTOR2(1000, 1000)) / 2000.0f) * (hi - lo);
    }
  } else if (INPUT_WORLD* map = LoadedMap(); map && map->GetCurrentUnitScreenPosition(&at)) {
    // In play the cursor is placed relative to the current unit, and here the second stick wins.
    // It reaches up to 700 across and 500 down; the first reaches 125, in whole steps, so 500 / 8
    // gives 62.
    point = second ? at + VECTOR2(rz * 0.7f, slider * 0.5f) : at + VECTOR2(x / 8, y / 8);
  }
  mouse_ = SetCursor(point);
  pointerKnown_ = true;
}

// Takes and returns window coordinates, adding the corner only for the system call. The caller
// stores the clamped result, so mouse_ agrees with the cursor's real place.
VECTOR2 INPUT::SetCursor(const VECTOR2& point) {
  VECTOR2 p = point;
  if (GlobalGraph)
    p = VECTOR2(ClampF(p.x, 0, GlobalGraph->GetScreenX() - 1), ClampF(p.y, 0, GlobalGraph->GetScreenY() - 1));
  plat::SetCursorPos(Truncate(p.x) + Joystick.corner.x, Truncate(p.y) + Joystick.corner.y);
  return p;
}

// ---- The record ----

int INPUT::Save(STREAM& stream) const {
  uint8_t bytes[kRecordSize];
  std::memcpy(bytes, reserved_, 3);
  PutFloat(bytes + 3, cursor_.x);
  PutFloat(bytes + 7, cursor_.y);
  PutFloat(bytes + 11, mouse_.x);
  PutFloat(bytes + 15, mouse_.y);
  PutU16(bytes + 19, uint16_t(joyX_));
  PutU16(bytes + 21, uint16_t(joyY_));
  PutU16(bytes + 23, uint16_t(joyRz_));
  PutU16(bytes + 25, uint16_t(joySlider_));
  PutU16(bytes + 27, uint16_t(wheel_));
  PutU16(bytes + 29, key_);
  PutU32(bytes + 31, bits_[0]);
  PutU32(bytes + 35, bits_[1]);
  return stream.Write(bytes, kRecordSize);
}

int INPUT::Load(STREAM& stream) {
  uint8_t bytes[kRecordSize];
  const int left = stream.Read(bytes, kRecordSize);
  // A short read is handed back before any field is changed.
  if (left != 0) return left;
  std::memcpy(reserved_, bytes, 3);
  cursor_ = VECTOR2(GetFloat(bytes + 3), GetFloat(bytes + 7));
  mouse_ = VECTOR2(GetFloat(bytes + 11), GetFloat(bytes + 15));
  pointerKnown_ = true;
  joyX_ = int16_t(GetU16(bytes + 19));
  joyY_ = int16_t(GetU16(bytes + 21));
  joyRz_ = int16_t(GetU16(bytes + 23));
  joySlider_ = int16_t(GetU16(bytes + 25));
  wheel_ = int16_t(GetU16(bytes + 27));
  key_ = GetU16(bytes + 29);
  bits_[0] = GetU32(bytes + 31);
  bits_[1] = GetU32(bytes + 35);
  return 0;
}

// Resets the object and the key bindings' state in InputMap, but not the file-level joystick
// object, so an open device stays open.
void INPUT::Reset() {
  *this = INPUT();
  InputMap.Reset();
}

// ---- The joystick ----

void INPUT::InitDirectInput(HWND window) {
  // Stored even when the joystick is disabled, because EnableJoystick needs the window to start it
  // later.
  Joystick.window = window;
  if (!Joystick.enabled) return;
  HRESULT hr = JoystickInit(window);
  if (FAILED(hr) && ErrorLog) ErrorLog->Error("INPUT", ERR_INIT, "DirectInput", hr);
}

void INPUT::EnableJoystick(int flag) {
  // Must be set before InitDirectInput, which returns at once while the flag is 0. Values other
  // than 0 and 1 only change the flag.
  Joystick.enabled = flag;
  if (flag == 0) JoystickRelease();
  if (flag == 1) InitDirectInput(Joystick.window);
}

void INPUT::StopAllFeedback(int which) {
  // Only -1 has an effect; any other value is ignored.
  if (which != -1 || !Joystick.device) return;
  HRESULT hr = Joystick.device->SendForceFeedbackCommand(DISFFC_STOPALL);
  if (FAILED(hr) && ErrorLog) ErrorLog->Error("INPUT", ERR_GENERAL, "Stop all feedBack", hr);
}

bool INPUT::HasJoystick() { return Joystick.device != nullptr; }

int INPUT::GetSliderCount() { return Joystick.sliders; }

// Safe to call repeatedly. The device goes before the DirectInput object that created it, and the
// null pointers let JoystickInit build both anew.
void INPUT::JoystickRelease() {
  if (Joystick.device) {
    Joystick.device->Unacquire();
    Joystick.device->Release();
    Joystick.device = nullptr;
  }
  if (Joystick.input) {
    Joystick.input->Release();
    Joystick.input = nullptr;
  }
}
