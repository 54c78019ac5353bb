/*
 * Keeps one table of scripted controllers for the whole process and gives two ways into it: free
 * functions with which a test changes a controller or reads its counters, and a Backend through
 * which device code opens, polls and reads it. Both work on the same World, so a value set by a
 * test shows in the next successful Read, and a requested failure is used up by the backend calls
 * that meet it. A detached controller stays in the table until Reset, so its devices can still be
 * closed and its counters read. Nothing here takes a lock.
 */
#include "platform/input/headless/headless_input.h"

#include <cmath>
#include <map>

#include "platform/input/input_backend.h"

namespace plat::headlessinput {

namespace {

struct Controller {
  ControllerSpec spec;
  bool attached = true;
  input::RawState state;
  // These three count the failures still owed. A call that fails because of one takes one off, so
  // 2 gives two failures and then normal results; zero or less gives none.
  int failPolls = 0;
  int failAcquires = 0;
  int failReads = 0;
  int polls = 0;
  int acquires = 0;
  int open = 0;
  std::vector<DWORD> commands;
};

struct World {
  std::map<uint32_t, Controller> controllers;
  uint32_t nextId = 1;
  bool refuseObject = false;
  bool refuseDevices = false;
};

// Never destroyed: a device released at exit still finds its controller.
World& TheWorld() {
  static World* world = new World;
  return *world;
}

Controller* Find(uint32_t id) {
  auto it = TheWorld().controllers.find(id);
  return it == TheWorld().controllers.end() ? nullptr : &it->second;
}

// Open, Read and SendCommand use this and so treat a detached controller like an unknown id.
// Close, Acquire and Poll use Find, because they still count on a detached one.
Controller* FindAttached(uint32_t id) {
  Controller* c = Find(id);
  return c && c->attached ? c : nullptr;
}

class HeadlessInputBackend : public input::Backend {
 public:
  HRESULT Start() override { return TheWorld().refuseObject ? DIERR_NOTINITIALIZED : DI_OK; }

  std::vector<input::ControllerInfo> Controllers() override {
    std::vector<input::ControllerInfo> out;
    for (auto& [id, c] : TheWorld().controllers) {
      if (!c.attached) continue;
      input::ControllerInfo info;
      info.id = id;
      info.name = c.spec.name;
      info.gamepad = c.spec.gamepad;
      // X and y are reported for every controller. Axes not named here stay false, although
      // SetAxis can still store values for them.
      info.axes[input::AXIS_X] = info.axes[input::AXIS_Y] = true;
      info.axes[input::AXIS_Z] = c.spec.z;
      info.axes[input::AXIS_RZ] = c.spec.rz;
      info.axes[input::AXIS_SLIDER0] = c.spec.slider;
      info.buttons = c.spec.buttons;
      info.povs = c.spec.povs;
      info.forceFeedback = c.spec.forceFeedback;
      out.push_back(info);
    }
    return out;
  }

  HRESULT Open(uint32_t id) override {
    Controller* c = FindAttached(id);
    if (!c) return DIERR_DEVICENOTREG;
    // Checked after the lookup, so an unknown id gives DIERR_DEVICENOTREG even while devices are
    // refused, and a refused open is not counted.
    if (TheWorld().refuseDevices) return DIERR_OUTOFMEMORY;
    ++c->open;
    return DI_OK;
  }

  void Close(uint32_t id) override {
    if (Controller* c = Find(id)) --c->open;
  }

  HRESULT Acquire(uint32_t id) override {
    Controller* c = Find(id);
    if (!c) return DIERR_INPUTLOST;
    // Counted before the outcome is known, so AcquireCount includes failed attempts. A requested
    // failure gives DIERR_INPUTLOST, a detached controller DIERR_UNPLUGGED.
    ++c->acquires;
    if (c->failAcquires > 0) {
      --c->failAcquires;
      return DIERR_INPUTLOST;
    }
    return c->attached ? DI_OK : DIERR_UNPLUGGED;
  }

  HRESULT Poll(uint32_t id) override {
    Controller* c = Find(id);
    if (!c) return DIERR_INPUTLOST;
    ++c->polls;
    if (c->failPolls > 0) {
      --c->failPolls;
      return DIERR_INPUTLOST;
    }
    return c->attached ? DI_OK : DIERR_INPUTLOST;
  }

  HRESULT Read(uint32_t id, input::RawState* state) override {
    Controller* c = FindAttached(id);
    if (!c) return DIERR_INPUTLOST;
    // A detached controller has already returned above, so its reads use up none of the requested
    // failures.
    if (c->failReads > 0) {
      --c->failReads;
      return DIERR_INPUTLOST;
    }
    *state = c->state;
    return DI_OK;
  }

  HRESULT SendCommand(uint32_t id, DWORD command) override {
    Controller* c = FindAttached(id);
    if (!c) return DIERR_INPUTLOST;
    c->commands.push_back(command);
    return DI_OK;
  }
};

}  // namespace

uint32_t Attach(const ControllerSpec& spec) {
  const uint32_t id = TheWorld().nextId++;
  Controller c;
  c.spec = spec;
  // RawState has fixed arrays, so a larger count would promise buttons it cannot hold: 40 becomes
  // 32.
  if (c.spec.buttons > input::kMaxButtons) c.spec.buttons = input::kMaxButtons;
  if (c.spec.povs > input::kMaxPovs) c.spec.povs = input::kMaxPovs;
  TheWorld().controllers[id] = c;
  return id;
}

void Detach(uint32_t id) {
  if (Controller* c = Find(id)) c->attached = false;
}

void SetAxis(uint32_t id, Axis axis, int raw) {
  const int a = static_cast<int>(axis);
  if (Controller* c = Find(id); c && a >= 0 && a < input::AXIS_COUNT)
    c->state.axes[a] = raw < input::kRawMin ? input::kRawMin : raw > input::kRawMax ? input::kRawMax : raw;
}

// Linear map of min..max onto the raw range; max must differ from min. With the default range, 0
// gives 1000 * 65535 / 2000 = 32767.5, which rounds to 32768 and, less 32768, gives raw 0.
int RawFor(int value, int min, int max) {
  const double full = double(input::kRawMax) - input::kRawMin;
  return int(std::lround(double(value - min) * full / double(max - min))) + input::kRawMin;
}

void SetButton(uint32_t id, int button, bool down) {
  if (Controller* c = Find(id); c && button >= 0 && button < input::kMaxButtons) c->state.buttons[button] = down;
}

void SetPov(uint32_t id, int pov, int hundredths) {
  if (Controller* c = Find(id); c && pov >= 0 && pov < input::kMaxPovs) c->state.povs[pov] = hundredths;
}

void FailPolls(uint32_t id, int n) {
  if (Controller* c = Find(id)) c->failPolls = n;
}
void FailAcquires(uint32_t id, int n) {
  if (Controller* c = Find(id)) c->failAcquires = n;
}
void FailReads(uint32_t id, int n) {
  if (Controller* c = Find(id)) c->failReads = n;
}
void RefuseInputObject(bool refuse) { TheWorld().refuseObject = refuse; }
void RefuseDevices(bool refuse) { TheWorld().refuseDevices = refuse; }

int PollCount(uint32_t id) {
  Controller* c = Find(id);
  return c ? c->polls : 0;
}
int AcquireCount(uint32_t id) {
  Controller* c = Find(id);
  return c ? c->acquires : 0;
}
int OpenCount(uint32_t id) {
  Controller* c = Find(id);
  return c ? c->open : 0;
}
// The reference is to the controller's live record: it grows with later commands and dangles after
// Reset. Unknown ids share one empty list.
const std::vector<DWORD>& FeedbackCommands(uint32_t id) {
  static const std::vector<DWORD> none;
  Controller* c = Find(id);
  return c ? c->commands : none;
}

void Reset() {
  // Ids keep counting, so that a device left over from an earlier test never
  // finds a new controller under its old id.
  const uint32_t next = TheWorld().nextId;
  TheWorld() = World();
  TheWorld().nextId = next;
}

}  // namespace plat::headlessinput

namespace plat::input {
Backend* HeadlessBackend() {
  static Backend* backend = new headlessinput::HeadlessInputBackend;
  return backend;
}
}  // namespace plat::input
