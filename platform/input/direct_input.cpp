// The input object and the device, on whichever backend was chosen: the
// objects a controller has, the axis ranges, acquisition, and the standard
// joystick state built from the backend's raw values.
#include <cstdlib>
#include <cstring>

#include "platform/input/input_backend.h"

// Presents a backend's controllers as reference-counted input objects and devices.
// DirectInput8Create starts the chosen backend, and CreateDevice opens a controller and copies its
// description into a DeviceCore, on which the device's methods then work. A caller sets the data
// format before Acquire, and acquires before Poll, GetDeviceState or a force-feedback command.
// When the backend reports lost input, the acquired flag is cleared and the caller has to acquire
// again.
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), sizeof(DIJOYSTATE)};

namespace plat {

namespace {

// A local static is built on first use, so the name is ready even for a call made during static
// initialisation. Empty means no backend has been chosen yet.
std::string& BackendName() {
  static std::string name;
  return name;
}

input::Backend* ChosenBackend() {
  // If GW_INPUT_BACKEND holds an unknown name the choice stays empty, and the next line then falls
  // back to SDL.
  if (BackendName().empty()) SetInputBackend({});
  return BackendName() == "headless" ? input::HeadlessBackend() : input::SdlBackend();
}

int liveObjects = 0;
int liveDevices = 0;

// This table, the two below it, ControllerInfo::axes and RawState::axes share one axis index, so
// their order must change together. The two sliders have the same GUID and name; only their
// offsets (24 and 28) and instance numbers tell them apart.
const GUID* const kAxisGuids[input::AXIS_COUNT] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,  &GUID_RxAxis,
                                                   &GUID_RyAxis, &GUID_RzAxis, &GUID_Slider, &GUID_Slider};
const char* const kAxisNames[input::AXIS_COUNT] = {"X Axis",     "Y Axis",     "Z Axis", "X Rotation",
                                                   "Y Rotation", "Z Rotation", "Slider", "Slider"};
constexpr DWORD kAxisOffsets[input::AXIS_COUNT] = {DIJOFS_X,  DIJOFS_Y,  DIJOFS_Z,         DIJOFS_RX,
                                                   DIJOFS_RY, DIJOFS_RZ, DIJOFS_SLIDER(0), DIJOFS_SLIDER(1)};

void CopyName(char (&to)[MAX_PATH], const std::string& from) {
  // strncpy writes no terminator when the name fills the space, hence the explicit zero after it.
  std::strncpy(to, from.c_str(), MAX_PATH - 1);
  to[MAX_PATH - 1] = 0;
}

}  // namespace

namespace input {

// The state behind one DirectInputDevice8, which owns it and deletes it. The description is a copy
// taken at creation, so the objects and their numbers stay fixed for the device's life.
struct DeviceCore {
  Backend* backend = nullptr;
  ControllerInfo info;
  bool formatSet = false;
  bool acquired = false;
  DWORD level = 0;
  LONG rangeMin[AXIS_COUNT];
  LONG rangeMax[AXIS_COUNT];
  // The object type of each present axis (instance numbers count the axes).
  DWORD axisType[AXIS_COUNT] = {};

  DeviceCore(Backend* b, const ControllerInfo& i) : backend(b), info(i) {
    DWORD instance = 0;
    for (int a = 0; a < AXIS_COUNT; ++a) {
      rangeMin[a] = 0;  // a new device reports 0 to 65535
      rangeMax[a] = 65535;
      // The instance number rises only for axes that are present: if just X, Y and Rz exist, their
      // types are 0x002, 0x102 and 0x202. An absent axis keeps type 0.
      if (info.axes[a]) axisType[a] = DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(instance++);
    }
  }

  // A raw value into the axis's range, rounded to the nearest.
  LONG Scale(int a, int raw) const {
    // 64-bit arithmetic is needed because a range may span all of LONG, and the product below is
    // larger still.
    const int64_t span = int64_t(rangeMax[a]) - rangeMin[a];
    const int64_t shifted = int64_t(raw) - kRawMin;
    const int64_t full = int64_t(kRawMax) - kRawMin;
    // Adding half the divisor makes the truncating division round to nearest, which relies on raw
    // not lying below kRawMin. With a range of -1000 to 1000, kRawMin gives -1000 and kRawMax
    // gives 1000.
    return LONG(rangeMin[a] + (shifted * span + full / 2) / full);
  }
};

}  // namespace input

bool SetInputBackend(std::string_view name) {
  std::string chosen(name);
  if (chosen.empty()) {
    const char* env = std::getenv("GW_INPUT_BACKEND");
    chosen = env && *env ? env : "sdl";
  }
  // An unknown name leaves the earlier choice in place. A new choice affects only input objects
  // made afterwards, since existing ones hold their own backend pointer.
  if (chosen != "sdl" && chosen != "headless") return false;
  BackendName() = chosen;
  return true;
}

std::string InputBackend() {
  if (BackendName().empty()) SetInputBackend({});
  return BackendName();
}

int LiveDirectInputObjects() { return liveObjects; }
int LiveInputDevices() { return liveDevices; }

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFGUID iid, void** out, void* outer) {
  if (!out) return DIERR_INVALIDPARAM;
  *out = nullptr;
  if (outer || version != DIRECTINPUT_VERSION || !(iid == IID_IDirectInput8)) return DIERR_INVALIDPARAM;
  input::Backend* backend = ChosenBackend();
  HRESULT hr = backend->Start();
  if (FAILED(hr)) return hr;
  *out = new DirectInput8(backend);
  return DI_OK;
}

// ---- DirectInput8 ----

DirectInput8::DirectInput8(input::Backend* backend) : backend_(backend) { ++liveObjects; }
DirectInput8::~DirectInput8() { --liveObjects; }

ULONG DirectInput8::AddRef() { return ++refs_; }

ULONG DirectInput8::Release() {
  // The count is copied first because refs_ no longer exists after the delete.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT DirectInput8::EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACK callback, void* ref, DWORD) {
  if (!callback) return DIERR_INVALIDPARAM;
  // Only game controllers exist here: keyboard and mouse come as window messages.
  if (deviceClass != DI8DEVCLASS_GAMECTRL && deviceClass != DI8DEVCLASS_ALL) return DI_OK;
  for (const input::ControllerInfo& c : backend_->Controllers()) {
    DIDEVICEINSTANCE instance;
    instance.guidInstance = MakeInstanceGuid(c.id);
    // Every controller gets the same product GUID, so only guidInstance tells them apart.
    instance.guidProduct = MakeInstanceGuid(0);
    instance.dwDevType = c.gamepad ? DI8DEVTYPE_GAMEPAD : DI8DEVTYPE_JOYSTICK;
    CopyName(instance.tszInstanceName, c.name);
    CopyName(instance.tszProductName, c.name);
    if (callback(&instance, ref) == DIENUM_STOP) break;
  }
  return DI_OK;
}

HRESULT DirectInput8::CreateDevice(REFGUID instance, DirectInputDevice8** out, void* outer) {
  if (!out) return DIERR_INVALIDPARAM;
  *out = nullptr;
  if (outer) return DIERR_INVALIDPARAM;
  const uint32_t id = instance.Data1;
  // Rebuilding the GUID from Data1 checks its other fields too. GUID_XAxis, for instance, also has
  // Data1 = 1 but is refused instead of opening controller 1.
  if (!(MakeInstanceGuid(id) == instance)) return DIERR_DEVICENOTREG;
  for (const input::ControllerInfo& c : backend_->Controllers()) {
    if (c.id != id) continue;
    // Opened before the device is built, so a failure leaves nothing to undo and each device's
    // destructor has one matching Close.
    HRESULT hr = backend_->Open(id);
    if (FAILED(hr)) return hr;
    *out = new DirectInputDevice8(new input::DeviceCore(backend_, c));
    return DI_OK;
  }
  return DIERR_DEVICENOTREG;
}

// ---- DirectInputDevice8 ----

DirectInputDevice8::DirectInputDevice8(input::DeviceCore* core) : core_(core) { ++liveDevices; }

// Close needs the id stored in the core, so it comes before the delete. The device holds no
// reference to the input object, which may be released first.
DirectInputDevice8::~DirectInputDevice8() {
  core_->backend->Close(core_->info.id);
  delete core_;
  --liveDevices;
}

ULONG DirectInputDevice8::AddRef() { return ++refs_; }

ULONG DirectInputDevice8::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT DirectInputDevice8::SetDataFormat(const DIDATAFORMAT* format) {
  // Only dwDataSize is checked; any format describing 80 bytes is taken as the standard joystick
  // state.
  if (!format || format->dwDataSize != sizeof(DIJOYSTATE)) return DIERR_INVALIDPARAM;
  if (core_->acquired) return DIERR_ACQUIRED;
  core_->formatSet = true;
  return DI_OK;
}

HRESULT DirectInputDevice8::SetCooperativeLevel(HWND, DWORD flags) {
  const bool exclusive = flags & DISCL_EXCLUSIVE, shared = flags & DISCL_NONEXCLUSIVE;
  const bool foreground = flags & DISCL_FOREGROUND, background = flags & DISCL_BACKGROUND;
  // Exactly one flag of each pair must be set: exclusive with foreground (5) passes, while
  // exclusive alone (1) fails because neither foreground nor background is given.
  if (exclusive == shared || foreground == background) return DIERR_INVALIDPARAM;
  core_->level = flags;
  return DI_OK;
}

HRESULT DirectInputDevice8::EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACK callback, void* ref, DWORD flags) {
  if (!callback) return DIERR_INVALIDPARAM;
  const DWORD wanted = DIDFT_GETTYPE(flags);
  // Any shared bit of the type byte is enough, so DIDFT_AXIS (3) matches the absolute axes (2).
  auto wants = [&](DWORD type) { return wanted == DIDFT_ALL || (DIDFT_GETTYPE(type) & wanted) != 0; };
  const input::ControllerInfo& info = core_->info;
  for (int a = 0; a < input::AXIS_COUNT; ++a) {
    if (!info.axes[a] || !wants(core_->axisType[a])) continue;
    DIDEVICEOBJECTINSTANCE o;
    o.guidType = *kAxisGuids[a];
    o.dwOfs = kAxisOffsets[a];
    o.dwType = core_->axisType[a];
    CopyName(o.tszName, kAxisNames[a]);
    if (callback(&o, ref) == DIENUM_STOP) return DI_OK;
  }
  for (int p = 0; p < info.povs && p < input::kMaxPovs; ++p) {
    DIDEVICEOBJECTINSTANCE o;
    o.guidType = GUID_POV;
    o.dwOfs = DIJOFS_POV(p);
    o.dwType = DIDFT_POV | DIDFT_MAKEINSTANCE(DWORD(p));
    // All hats have the same type byte, so if the first is unwanted the rest are too. The button
    // loop stops for the same reason.
    if (!wants(o.dwType)) break;
    CopyName(o.tszName, "Hat Switch");
    if (callback(&o, ref) == DIENUM_STOP) return DI_OK;
  }
  for (int b = 0; b < info.buttons && b < input::kMaxButtons; ++b) {
    DIDEVICEOBJECTINSTANCE o;
    o.guidType = GUID_Button;
    o.dwOfs = DIJOFS_BUTTON(b);
    o.dwType = DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(DWORD(b));
    if (!wants(o.dwType)) break;
    CopyName(o.tszName, "Button " + std::to_string(b));
    if (callback(&o, ref) == DIENUM_STOP) return DI_OK;
  }
  return DI_OK;
}

HRESULT DirectInputDevice8::SetProperty(const GUID* property, const DIPROPHEADER* header) {
  // The property is compared as a pointer and must not be dereferenced: DIPROP_RANGE is the number
  // 4, not an address. The size check comes before the cast to the larger DIPROPRANGE.
  if (property != DIPROP_RANGE || !header || header->dwSize != sizeof(DIPROPRANGE) ||
      header->dwHeaderSize != sizeof(DIPROPHEADER))
    return DIERR_INVALIDPARAM;
  const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
  // Refusing equal or reversed bounds keeps the span in Scale positive.
  if (range->lMin >= range->lMax) return DIERR_INVALIDPARAM;
  bool found = false;
  for (int a = 0; a < input::AXIS_COUNT; ++a) {
    if (!core_->info.axes[a]) continue;
    // DIPH_DEVICE sets every axis present. By id, the whole type including its instance must
    // match, so 0x102 means the second axis present; by offset, 20 means Rz.
    const bool match = header->dwHow == DIPH_DEVICE || (header->dwHow == DIPH_BYID && header->dwObj == core_->axisType[a]) ||
                       (header->dwHow == DIPH_BYOFFSET && header->dwObj == kAxisOffsets[a]);
    if (!match) continue;
    core_->rangeMin[a] = range->lMin;
    core_->rangeMax[a] = range->lMax;
    found = true;
  }
  return found ? DI_OK : DIERR_OBJECTNOTFOUND;
}

HRESULT DirectInputDevice8::GetProperty(const GUID* property, DIPROPHEADER* header) {
  if (property != DIPROP_RANGE || !header || header->dwSize != sizeof(DIPROPRANGE)) return DIERR_INVALIDPARAM;
  auto* range = reinterpret_cast<DIPROPRANGE*>(header);
  for (int a = 0; a < input::AXIS_COUNT; ++a) {
    if (!core_->info.axes[a]) continue;
    // Ranges can differ between axes, so one axis must be named; DIPH_DEVICE matches nothing here
    // and ends in DIERR_OBJECTNOTFOUND.
    if ((header->dwHow == DIPH_BYID && header->dwObj == core_->axisType[a]) ||
        (header->dwHow == DIPH_BYOFFSET && header->dwObj == kAxisOffsets[a])) {
      range->lMin = core_->rangeMin[a];
      range->lMax = core_->rangeMax[a];
      return DI_OK;
    }
  }
  return DIERR_OBJECTNOTFOUND;
}

HRESULT DirectInputDevice8::Acquire() {
  if (!core_->formatSet) return DIERR_INVALIDPARAM;
  // DI_NOEFFECT is a success code, so acquiring twice passes a SUCCEEDED test.
  if (core_->acquired) return DI_NOEFFECT;
  HRESULT hr = core_->backend->Acquire(core_->info.id);
  if (SUCCEEDED(hr)) core_->acquired = true;
  return hr;
}

HRESULT DirectInputDevice8::Unacquire() {
  if (!core_->acquired) return DI_NOEFFECT;
  // Only the flag changes; the controller stays open in the backend until the destructor closes
  // it.
  core_->acquired = false;
  return DI_OK;
}

HRESULT DirectInputDevice8::Poll() {
  if (!core_->acquired) return DIERR_NOTACQUIRED;
  HRESULT hr = core_->backend->Poll(core_->info.id);
  // Other failures leave the device acquired, so the caller can simply poll again.
  if (hr == DIERR_INPUTLOST) core_->acquired = false;
  return hr;
}

HRESULT DirectInputDevice8::GetDeviceState(DWORD size, void* data) {
  if (!data || !core_->formatSet || size != sizeof(DIJOYSTATE)) return DIERR_INVALIDPARAM;
  if (!core_->acquired) return DIERR_NOTACQUIRED;
  input::RawState raw;
  HRESULT hr = core_->backend->Read(core_->info.id, &raw);
  if (FAILED(hr)) {
    if (hr == DIERR_INPUTLOST) core_->acquired = false;
    return hr;
  }
  // Filled locally and copied out at the end, so the caller's buffer is untouched on failure. Axes
  // and buttons the controller lacks stay 0.
  DIJOYSTATE state;
  LONG* axes[input::AXIS_COUNT] = {&state.lX,  &state.lY,  &state.lZ,           &state.lRx,
                                   &state.lRy, &state.lRz, &state.rglSlider[0], &state.rglSlider[1]};
  for (int a = 0; a < input::AXIS_COUNT; ++a)
    if (core_->info.axes[a]) *axes[a] = core_->Scale(a, raw.axes[a]);
  // A hat that is absent or has a negative raw value reads 0xFFFFFFFF, DirectInput's value for
  // centred; 0 would mean up.
  for (int p = 0; p < input::kMaxPovs; ++p)
    state.rgdwPOV[p] = (p < core_->info.povs && raw.povs[p] >= 0) ? DWORD(raw.povs[p]) : 0xFFFFFFFFu;
  // DirectInput marks a pressed button by the high bit of its byte.
  for (int b = 0; b < input::kMaxButtons && b < core_->info.buttons; ++b) state.rgbButtons[b] = raw.buttons[b] ? 0x80 : 0;
  std::memcpy(data, &state, sizeof state);
  return DI_OK;
}

HRESULT DirectInputDevice8::SendForceFeedbackCommand(DWORD command) {
  if (!core_->info.forceFeedback) return DIERR_UNSUPPORTED;
  // The level is 0 until SetCooperativeLevel succeeds, so commands are refused until exclusive
  // access has been asked for.
  if (!core_->acquired || !(core_->level & DISCL_EXCLUSIVE)) return DIERR_NOTACQUIRED;
  return core_->backend->SendCommand(core_->info.id, command);
}

}  // namespace plat
