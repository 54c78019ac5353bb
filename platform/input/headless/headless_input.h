// The headless input backend's test driver: game controllers that a test
// attaches, moves and detaches, polls and acquisitions that fail on request,
// and a record of the force-feedback commands each controller received.
// Choose it with plat::SetInputBackend("headless").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/dinput.h"

namespace plat::headlessinput {

// What a scripted controller has.
struct ControllerSpec {
  std::string name = "Headless Pad";
  bool gamepad = true;
  bool z = true;        // the triggers
  bool rz = true;       // the second stick's x
  bool slider = true;   // the second stick's y
  int buttons = 16;
  int povs = 1;
  bool forceFeedback = true;
};

enum class Axis { X, Y, Z, Rx, Ry, Rz, Slider0, Slider1 };

// Attaches a controller and gives its id (never 0); controllers list in the
// order they were attached.
uint32_t Attach(const ControllerSpec& spec = {});
// The controller goes away: its devices report DIERR_INPUTLOST.
void Detach(uint32_t id);
// Raw values run from -32768 to 32767; RawFor gives the raw value that a
// device with the range min..max reads as value.
void SetAxis(uint32_t id, Axis axis, int raw);
int RawFor(int value, int min = -1000, int max = 1000);
void SetButton(uint32_t id, int button, bool down);
void SetPov(uint32_t id, int pov, int hundredthsOfDegrees);  // -1: centred

// Failures on request: the next n polls (or acquisitions) of the controller
// give DIERR_INPUTLOST; the input object or device cannot be made.
void FailPolls(uint32_t id, int n);
void FailAcquires(uint32_t id, int n);
void FailReads(uint32_t id, int n);
void RefuseInputObject(bool refuse);
void RefuseDevices(bool refuse);

// What happened to a controller.
int PollCount(uint32_t id);
int AcquireCount(uint32_t id);
int OpenCount(uint32_t id);  // devices made on it and not yet released
const std::vector<DWORD>& FeedbackCommands(uint32_t id);

// Detaches every controller and forgets every failure and record.
void Reset();

}  // namespace plat::headlessinput
