// The SDL2 input backend. A controller SDL knows the layout of is a game
// controller: left stick x and y, the triggers as z (right minus left), the
// right stick as z rotation and first slider, buttons 0 to 15 in SDL's order,
// the d-pad also as a hat. Any other joystick gives its raw axes (x, y, z,
// x/y/z rotation, two sliders in that order), buttons and hats. Force
// feedback stops rumble and haptic effects.
#include <SDL.h>

#include <map>

#include "platform/input/input_backend.h"

namespace plat::input {

namespace {

// The handles of one controller, shared by every device open on its id. With pad set, stick
// belongs to the pad and is closed with it; otherwise stick is closed on its own. haptic may stay
// null.
struct Open {
  SDL_GameController* pad = nullptr;
  SDL_Joystick* stick = nullptr;
  SDL_Haptic* haptic = nullptr;
  int refs = 0;
};

// SDL gives a hat as direction bits, so a diagonal is two bits together: right and down give
// 13500. Centred, and combinations that are no direction, give -1.
int PovFromHat(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return -1;
  }
}

// Keeps the trigger difference in the raw range. Right fully pulled alone gives 32767, left alone
// -32767, and both pulled equally cancel to 0.
int Clamp(int v) { return v < kRawMin ? kRawMin : v > kRawMax ? kRawMax : v; }

class SdlInputBackend : public Backend {
 public:
  HRESULT Start() override {
    if (!started_) {
      // The game controller subsystem brings the joystick one with it. On failure started_ stays
      // false, so the next Start tries again and Controllers lists nothing until one succeeds.
      // Haptics are optional and only set a flag.
      if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return DIERR_NOTINITIALIZED;
      haptics_ = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
      started_ = true;
    }
    return DI_OK;
  }

  std::vector<ControllerInfo> Controllers() override {
    std::vector<ControllerInfo> out;
    if (!started_) return out;
    SDL_JoystickUpdate();  // also notices controllers plugged in or out
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
      ControllerInfo info;
      const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(i);
      if (instance < 0) continue;
      // Instance ids begin at 0, so one is added to keep 0 free: instance 0 becomes id 1. Unlike
      // the device index, the instance id does not shift when another controller is unplugged.
      // IndexOf applies the same offset.
      info.id = uint32_t(instance) + 1;
      info.gamepad = SDL_IsGameController(i);
      const char* name = info.gamepad ? SDL_GameControllerNameForIndex(i) : SDL_JoystickNameForIndex(i);
      // SDL may have no name to give, and a std::string must not be built from null.
      info.name = name ? name : "Joystick";
      if (!Describe(i, &info)) continue;
      out.push_back(info);
    }
    return out;
  }

  HRESULT Open(uint32_t id) override {
    auto it = open_.find(id);
    if (it != open_.end()) {
      // A further open of the same id shares the handles and only adds a reference, so each
      // successful Open needs its own Close.
      ++it->second.refs;
      return DI_OK;
    }
    const int index = IndexOf(id);
    if (index < 0) return DIERR_DEVICENOTREG;
    // The word struct is needed in this class, because the method Open hides the type of the same
    // name.
    struct Open o;
    if (SDL_IsGameController(index)) {
      o.pad = SDL_GameControllerOpen(index);
      o.stick = o.pad ? SDL_GameControllerGetJoystick(o.pad) : nullptr;
    } else {
      o.stick = SDL_JoystickOpen(index);
    }
    if (!o.stick) {
      // A pad that opened but gave no joystick is not stored in open_, so it has to be closed here
      // or it would leak.
      if (o.pad) SDL_GameControllerClose(o.pad);
      return DIERR_DEVICENOTREG;
    }
    // A haptic device that fails to open leaves null, and the controller still opens without it.
    if (haptics_ && SDL_JoystickIsHaptic(o.stick) == SDL_TRUE) o.haptic = SDL_HapticOpenFromJoystick(o.stick);
    o.refs = 1;
    open_[id] = o;
    return DI_OK;
  }

  void Close(uint32_t id) override {
    auto it = open_.find(id);
    // After two opens the first Close takes refs from 2 to 1 and returns; the second reaches 0 and
    // goes on to release the handles.
    if (it == open_.end() || --it->second.refs > 0) return;
    // The haptic device was opened from the joystick, so it goes first, while the joystick is
    // still open.
    if (it->second.haptic) SDL_HapticClose(it->second.haptic);
    if (it->second.pad)
      SDL_GameControllerClose(it->second.pad);
    else
      SDL_JoystickClose(it->second.stick);
    open_.erase(it);
  }

  HRESULT Acquire(uint32_t id) override {
    struct Open* o = Find(id);
    if (!o) return DIERR_INPUTLOST;
    return SDL_JoystickGetAttached(o->stick) ? DI_OK : DIERR_UNPLUGGED;
  }

  HRESULT Poll(uint32_t id) override {
    struct Open* o = Find(id);
    if (!o) return DIERR_INPUTLOST;
    // Refreshes every open joystick, not just this one. Read does not refresh by itself; it
    // returns what SDL last gathered.
    SDL_JoystickUpdate();
    return SDL_JoystickGetAttached(o->stick) ? DI_OK : DIERR_INPUTLOST;
  }

  HRESULT Read(uint32_t id, RawState* state) override {
    struct Open* o = Find(id);
    if (!o || !SDL_JoystickGetAttached(o->stick)) return DIERR_INPUTLOST;
    *state = RawState();
    if (o->pad) {
      SDL_GameController* p = o->pad;
      state->axes[AXIS_X] = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTX);
      state->axes[AXIS_Y] = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTY);
      // Both triggers rest at 0; at rest the axis is in the middle.
      state->axes[AXIS_Z] = Clamp(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) -
                                  SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
      state->axes[AXIS_RZ] = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_RIGHTX);
      state->axes[AXIS_SLIDER0] = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_RIGHTY);
      for (int b = 0; b < 16; ++b)
        state->buttons[b] = SDL_GameControllerGetButton(p, SDL_GameControllerButton(b)) != 0;
      Uint8 hat = SDL_HAT_CENTERED;
      // The bits add up before the conversion: up and right together make SDL_HAT_RIGHTUP, which
      // is 4500. Up and down together match no direction and give -1.
      if (SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_UP)) hat |= SDL_HAT_UP;
      if (SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) hat |= SDL_HAT_DOWN;
      if (SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) hat |= SDL_HAT_LEFT;
      if (SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) hat |= SDL_HAT_RIGHT;
      state->povs[0] = PovFromHat(hat);
      return DI_OK;
    }
    SDL_Joystick* s = o->stick;
    const int axes = SDL_JoystickNumAxes(s);
    // Each loop stops at the smaller of the array size and what the joystick has. Entries beyond
    // that keep the defaults set above: axes 0, buttons up, hats centred.
    for (int a = 0; a < AXIS_COUNT && a < axes; ++a) state->axes[a] = SDL_JoystickGetAxis(s, a);
    const int buttons = SDL_JoystickNumButtons(s);
    for (int b = 0; b < kMaxButtons && b < buttons; ++b) state->buttons[b] = SDL_JoystickGetButton(s, b) != 0;
    const int hats = SDL_JoystickNumHats(s);
    for (int h = 0; h < kMaxPovs && h < hats; ++h) state->povs[h] = PovFromHat(SDL_JoystickGetHat(s, h));
    return DI_OK;
  }

  HRESULT SendCommand(uint32_t id, DWORD command) override {
    struct Open* o = Find(id);
    if (!o) return DIERR_INPUTLOST;
    // Other commands are accepted and do nothing, so callers see success for them.
    if (command != DISFFC_STOPALL && command != DISFFC_RESET) return DI_OK;
    bool stopped = SDL_JoystickRumble(o->stick, 0, 0, 0) == 0;
    // The call stands left of || so that it is made even when the rumble above already stopped;
    // the other way round it would be skipped. One success among the attempts is enough for DI_OK.
    stopped = (SDL_JoystickRumbleTriggers(o->stick, 0, 0, 0) == 0) || stopped;
    if (o->haptic) stopped = (SDL_HapticStopAll(o->haptic) == 0) || stopped;
    return stopped ? DI_OK : DIERR_UNSUPPORTED;
  }

 private:
  struct Open* Find(uint32_t id) {
    auto it = open_.find(id);
    return it == open_.end() ? nullptr : &it->second;
  }

  // Device indexes shift as controllers come and go, so the index is searched for each time and
  // not stored. Gives -1 when the id is no longer present.
  static int IndexOf(uint32_t id) {
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) >= 0 && uint32_t(SDL_JoystickGetDeviceInstanceID(i)) + 1 == id) return i;
    return -1;
  }

  // What the controller at a device index has; opens it briefly when it is
  // a plain joystick (SDL tells its axis counts only then).
  bool Describe(int index, ControllerInfo* info) {
    // The fixed layout that Read fills for a pad; the two must change together.
    if (info->gamepad) {
      info->axes[AXIS_X] = info->axes[AXIS_Y] = info->axes[AXIS_Z] = true;
      info->axes[AXIS_RZ] = info->axes[AXIS_SLIDER0] = true;
      info->buttons = 16;
      info->povs = 1;
    } else {
      SDL_Joystick* s = nullptr;
      auto it = open_.find(info->id);
      // True when no device has this joystick open, so it is opened here and must be closed below.
      // Otherwise the stick in open_ is used and left open.
      const bool borrowed = it == open_.end();
      s = borrowed ? SDL_JoystickOpen(index) : it->second.stick;
      // A joystick that cannot be opened is left out of the list by Controllers.
      if (!s) return false;
      const int axes = SDL_JoystickNumAxes(s);
      for (int a = 0; a < AXIS_COUNT && a < axes; ++a) info->axes[a] = true;
      const int buttons = SDL_JoystickNumButtons(s);
      info->buttons = buttons < kMaxButtons ? buttons : kMaxButtons;
      const int hats = SDL_JoystickNumHats(s);
      info->povs = hats < kMaxPovs ? hats : kMaxPovs;
      if (borrowed) SDL_JoystickClose(s);
    }
    // Force feedback: rumble, or a haptic device behind the joystick.
    auto it = open_.find(info->id);
    if (it != open_.end()) {
      info->forceFeedback = SDL_JoystickHasRumble(it->second.stick) || it->second.haptic;
    } else {
      // Pads come here too when not open, since rumble can be asked only of an open joystick. If
      // the open fails, the controller is still listed, without force feedback.
      SDL_Joystick* s = SDL_JoystickOpen(index);
      if (s) {
        info->forceFeedback = SDL_JoystickHasRumble(s) || (haptics_ && SDL_JoystickIsHaptic(s) == SDL_TRUE);
        SDL_JoystickClose(s);
      }
    }
    return true;
  }

  bool started_ = false;
  bool haptics_ = false;
  std::map<uint32_t, struct Open> open_;
};

}  // namespace

Backend* SdlBackend() {
  // Never destroyed: a device released at exit still finds its backend.
  static Backend* backend = new SdlInputBackend;
  return backend;
}

}  // namespace plat::input
