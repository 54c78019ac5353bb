// The game-controller input the engine reads, shaped as the engine expects a
// DirectInput 8 joystick: an input object that lists the attached game
// controllers and makes a device for one; the device is given the standard
// 80-byte joystick state format and a cooperative level, lists its objects
// (axes, sliders, hats, buttons), takes a value range for each axis, is
// acquired, polled and read, and can be told to stop its force-feedback
// effects. Objects are reference counted.
//
// Backends: "sdl" (SDL2 game controllers and joysticks, hot-plugged ones
// included; rumble and haptic effects for force feedback) and "headless"
// (controllers a test attaches and drives; see headless/headless_input.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/wintypes.h"

// Identifiers of object types and device instances. The values are our own;
// only equality matters.
struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};
};
inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
using REFGUID = const GUID&;

constexpr GUID MakeInputGuid(uint32_t n) { return GUID{n, 0x6777, 0x4950, {0x67, 0x72, 0x69, 0x64, 0, 0, 0, 0}}; }
inline constexpr GUID GUID_XAxis = MakeInputGuid(1);
inline constexpr GUID GUID_YAxis = MakeInputGuid(2);
inline constexpr GUID GUID_ZAxis = MakeInputGuid(3);
inline constexpr GUID GUID_RxAxis = MakeInputGuid(4);
inline constexpr GUID GUID_RyAxis = MakeInputGuid(5);
inline constexpr GUID GUID_RzAxis = MakeInputGuid(6);
inline constexpr GUID GUID_Slider = MakeInputGuid(7);
inline constexpr GUID GUID_Button = MakeInputGuid(8);
inline constexpr GUID GUID_POV = MakeInputGuid(9);
// A device instance: Data1 holds the backend's controller id.
constexpr GUID MakeInstanceGuid(uint32_t id) { return GUID{id, 0x6777, 0x4944, {0x65, 0x76, 0, 0, 0, 0, 0, 0}}; }

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

// Result codes.
constexpr HRESULT DI_OK = 0;
constexpr HRESULT DI_NOEFFECT = 1;
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
constexpr HRESULT DIERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015u);
constexpr HRESULT DIERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT DIERR_OBJECTNOTFOUND = static_cast<HRESULT>(0x80070002u);
constexpr HRESULT DIERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AAu);
constexpr HRESULT DIERR_UNPLUGGED = static_cast<HRESULT>(0x80040209u);

// Device classes and enumeration flags.
constexpr DWORD DI8DEVCLASS_ALL = 0;
constexpr DWORD DI8DEVCLASS_GAMECTRL = 4;
constexpr DWORD DIEDFL_ALLDEVICES = 0x00000000;
constexpr DWORD DIEDFL_ATTACHEDONLY = 0x00000001;
constexpr DWORD DI8DEVTYPE_JOYSTICK = 0x14;
constexpr DWORD DI8DEVTYPE_GAMEPAD = 0x15;
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;

// Cooperative levels.
constexpr DWORD DISCL_EXCLUSIVE = 0x00000001;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x00000002;
constexpr DWORD DISCL_FOREGROUND = 0x00000004;
constexpr DWORD DISCL_BACKGROUND = 0x00000008;

// Object types (the low byte of an object's type) and its instance number.
constexpr DWORD DIDFT_ALL = 0x00000000;
constexpr DWORD DIDFT_RELAXIS = 0x00000001;
constexpr DWORD DIDFT_ABSAXIS = 0x00000002;
constexpr DWORD DIDFT_AXIS = 0x00000003;
constexpr DWORD DIDFT_PSHBUTTON = 0x00000004;
constexpr DWORD DIDFT_TGLBUTTON = 0x00000008;
constexpr DWORD DIDFT_BUTTON = 0x0000000C;
constexpr DWORD DIDFT_POV = 0x00000010;
constexpr DWORD DIDFT_FFACTUATOR = 0x01000000;
constexpr DWORD DIDFT_MAKEINSTANCE(DWORD n) { return (n & 0xFFFF) << 8; }
constexpr DWORD DIDFT_GETTYPE(DWORD type) { return type & 0xFF; }
constexpr DWORD DIDFT_GETINSTANCE(DWORD type) { return (type >> 8) & 0xFFFF; }

// Properties.
constexpr DWORD DIPH_DEVICE = 0;
constexpr DWORD DIPH_BYOFFSET = 1;
constexpr DWORD DIPH_BYID = 2;
// DIPROP_RANGE is a property number passed where a GUID pointer would be.
inline const GUID* const DIPROP_RANGE = reinterpret_cast<const GUID*>(static_cast<uintptr_t>(4));
constexpr LONG DIPROPRANGE_NOMIN = static_cast<LONG>(0x80000000u);
constexpr LONG DIPROPRANGE_NOMAX = 0x7FFFFFFF;

struct DIPROPHEADER {
  DWORD dwSize = 0;
  DWORD dwHeaderSize = 0;
  DWORD dwObj = 0;
  DWORD dwHow = 0;
};
struct DIPROPRANGE {
  DIPROPHEADER diph;
  LONG lMin = 0;
  LONG lMax = 0;
};

// Force-feedback commands.
constexpr DWORD DISFFC_RESET = 0x00000001;
constexpr DWORD DISFFC_STOPALL = 0x00000002;
constexpr DWORD DISFFC_PAUSE = 0x00000004;
constexpr DWORD DISFFC_CONTINUE = 0x00000008;
constexpr DWORD DISFFC_SETACTUATORSON = 0x00000010;
constexpr DWORD DISFFC_SETACTUATORSOFF = 0x00000020;

// The standard joystick state: 80 bytes, little-endian, in this order.
struct DIJOYSTATE {
  LONG lX = 0;
  LONG lY = 0;
  LONG lZ = 0;
  LONG lRx = 0;
  LONG lRy = 0;
  LONG lRz = 0;
  LONG rglSlider[2] = {};
  DWORD rgdwPOV[4] = {};
  BYTE rgbButtons[32] = {};
};
static_assert(sizeof(DIJOYSTATE) == 80);

// The state offsets of the objects.
constexpr DWORD DIJOFS_X = 0;
constexpr DWORD DIJOFS_Y = 4;
constexpr DWORD DIJOFS_Z = 8;
constexpr DWORD DIJOFS_RX = 12;
constexpr DWORD DIJOFS_RY = 16;
constexpr DWORD DIJOFS_RZ = 20;
constexpr DWORD DIJOFS_SLIDER(int n) { return 24 + 4 * DWORD(n); }
constexpr DWORD DIJOFS_POV(int n) { return 32 + 4 * DWORD(n); }
constexpr DWORD DIJOFS_BUTTON(int n) { return 48 + DWORD(n); }

// A data format; the layer knows one, the standard joystick state.
struct DIDATAFORMAT {
  DWORD dwSize = 0;
  DWORD dwDataSize = 0;
};
extern const DIDATAFORMAT c_dfDIJoystick;

struct DIDEVICEINSTANCE {
  DWORD dwSize = sizeof(DIDEVICEINSTANCE);
  GUID guidInstance;
  GUID guidProduct;
  DWORD dwDevType = 0;
  char tszInstanceName[MAX_PATH] = {};
  char tszProductName[MAX_PATH] = {};
};

struct DIDEVICEOBJECTINSTANCE {
  DWORD dwSize = sizeof(DIDEVICEOBJECTINSTANCE);
  GUID guidType;
  DWORD dwOfs = 0;
  DWORD dwType = 0;
  DWORD dwFlags = 0;
  char tszName[MAX_PATH] = {};
};

using LPDIENUMDEVICESCALLBACK = BOOL (*)(const DIDEVICEINSTANCE* instance, void* ref);
using LPDIENUMDEVICEOBJECTSCALLBACK = BOOL (*)(const DIDEVICEOBJECTINSTANCE* object, void* ref);

// The interface asked of DirectInput8Create: the only one there is.
inline constexpr GUID IID_IDirectInput8 = MakeInputGuid(0x100);

namespace plat {

namespace input {
class Backend;
struct DeviceCore;
}  // namespace input

// One game controller.
class DirectInputDevice8 {
 public:
  ULONG AddRef();
  ULONG Release();  // the remaining count; the object is gone at 0

  HRESULT SetDataFormat(const DIDATAFORMAT* format);
  HRESULT SetCooperativeLevel(HWND window, DWORD flags);
  HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACK callback, void* ref, DWORD flags);
  HRESULT SetProperty(const GUID* property, const DIPROPHEADER* header);
  HRESULT GetProperty(const GUID* property, DIPROPHEADER* header);
  HRESULT Acquire();
  HRESULT Unacquire();
  HRESULT Poll();
  HRESULT GetDeviceState(DWORD size, void* data);
  HRESULT SendForceFeedbackCommand(DWORD command);

 private:
  friend class DirectInput8;
  explicit DirectInputDevice8(input::DeviceCore* core);
  ~DirectInputDevice8();

  input::DeviceCore* core_;
  ULONG refs_ = 1;
};

// The input object: lists controllers and makes devices.
class DirectInput8 {
 public:
  ULONG AddRef();
  ULONG Release();

  HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACK callback, void* ref, DWORD flags);
  HRESULT CreateDevice(REFGUID instance, DirectInputDevice8** out, void* outer);

 private:
  friend HRESULT DirectInput8Create(HINSTANCE, DWORD, REFGUID, void**, void*);
  explicit DirectInput8(input::Backend* backend);
  ~DirectInput8();

  input::Backend* backend_;
  ULONG refs_ = 1;
};

// Makes the input object on the chosen backend. DIERR_OLDDIRECTINPUTVERSION's
// place is taken by DIERR_INVALIDPARAM for a version other than 0x0800.
HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFGUID iid, void** out, void* outer);

// The backend input objects are made on: "sdl" or "headless". An empty name
// takes GW_INPUT_BACKEND, else "sdl". False for an unknown name.
bool SetInputBackend(std::string_view name);
std::string InputBackend();

// Live input objects and devices (tests and tools).
int LiveDirectInputObjects();
int LiveInputDevices();

}  // namespace plat

using LPDIRECTINPUT8 = plat::DirectInput8*;
using LPDIRECTINPUTDEVICE8 = plat::DirectInputDevice8*;
