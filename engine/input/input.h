// INPUT: keyboard, mouse and joystick as the game sees them in one frame,
// asked by input code (the codes are listed in input_map.h). Codes 0-31 are
// the game actions, 32-63 buttons and modifiers, 64-73 values: the pointer in
// map and window coordinates, the joystick's axes, the key value and the
// wheel steps of the frame. The window messages fill it, the frame step
// updates it once per frame, and the key bindings turn keys and buttons into
// actions.
//
// The record is plain data, 39 bytes in a file (demos hold one per frame).
// The joystick is one for the whole program and belongs to this module, not
// to any record: it is made by InitDirectInput and EnableJoystick(1) and
// released only by EnableJoystick(0) and at exit.
#pragma once

#include <cstdint>

#include "engine/foundation/stream.h"
#include "engine/foundation/vectors.h"
#include "platform/base/wintypes.h"

class INPUT {
 public:
  static constexpr int kRecordSize = 39;

  int Get(int code) const;
  void Press(int code, int value);
  void Release(int code, int value);
  void ReleaseLater(int code, int value);
  // Release under the name of callers that swallow a code after acting on it.
  void Consume(int code, int value = 0) { Release(code, value); }

  // True only for a hit test whose point lies inside the renderer's viewport.
  bool ProcessMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Update();

  // Clamps a window point to the screen, puts the system pointer there and
  // gives the clamped point.
  VECTOR2 SetCursor(const VECTOR2& point);
  VECTOR2& GetMousePos() { return mouse_; }
  void SetMousePos(const VECTOR2& point) {
    mouse_ = point;
    pointerKnown_ = true;
  }
  // False from a reset until the pointer's place is told again (a hit test,
  // the joystick, a demo's record or SetMousePos): until then the window
  // position reads (0, 0), which is no place of the pointer.
  bool IsPointerKnown() const { return pointerKnown_; }
  VECTOR2& GetCursorPtr() { return cursor_; }

  // The 39 bytes; 0 when all moved. A short read leaves the record as it was.
  int Save(STREAM& stream) const;
  int Load(STREAM& stream);
  void Reset();

  // The program's one joystick.
  static void InitDirectInput(HWND window);
  static void EnableJoystick(int flag);
  static void StopAllFeedback(int which);
  static bool HasJoystick();
  static int GetSliderCount();
  static void JoystickRelease();

 private:
  void SetBits(uint32_t* masks, int code, int value, bool set);
  void UpdatePointer(bool moveCursorSprite);
  void ReadJoystick();

  uint8_t reserved_[3] = {};
  VECTOR2 cursor_;  // map coordinates
  VECTOR2 mouse_;   // window coordinates
  int16_t joyX_ = 0;
  int16_t joyY_ = 0;
  int16_t joyRz_ = 0;
  int16_t joySlider_ = 0;
  int16_t wheel_ = 0;
  uint16_t key_ = 0;
  uint32_t bits_[2] = {};
  // Not part of the record.
  bool pointerKnown_ = false;
};
