// Who gets each pointer event of a backend that draws an interface of its
// own (menus, toolbars, dialogs) over the program's view: the program's
// windows, as input of the window model, or that interface.
//
// The decision is made for each event where and when it happens, never from
// what the interface saw in its last frame: a press goes to the interface
// when the interface drew something under it in the frame the user saw and
// has not closed it since (a dialog ended, a menu chosen from), the moves
// and the release while that button is held follow the press, and a move or
// a wheel turn goes where the pointer is. The pointer's events after keys
// wait until the program has read the keys: a click made after the Enter
// that ends a dialog is looked at once the dialog has ended. An interface
// that reads the pointer once a frame sees a button change only if it is
// given a frame for it, so after each press or release the interface takes,
// the events after it wait for the interface's next frame: a quick click on
// a toolbar button and then on the map is a click on each, in that order. A
// program that reads its input once a frame (where the pointer is, which
// buttons went down) is given the same: after a press or release it takes,
// the events after it wait until it has drawn a frame, so that the click
// counts where it was made and not where the next move took the pointer.
#pragma once

#include <cstdint>

#include "platform/win/winuser_defs.h"

namespace plat::win {

class PointerRoute {
 public:
  enum class Target { View, Interface };
  // Buttons by index: 0 left, 1 right, 2 middle.
  static constexpr int kButtons = 3;

  // interfaceThere: the interface drew something at the event's point.
  Target Move(POINT at, bool interfaceThere);
  // doubleClick: the system counts the press as the second of a double click.
  Target Press(int button, POINT at, bool interfaceThere, bool doubleClick = false);
  Target Release(int button, POINT at);
  Target Wheel(bool interfaceThere) const;
  // The pointer left the window (it stays where it was while a button is held).
  void Leave();

  // A button change waits for the frame of the side that took it before the
  // next event is looked at.
  bool WaitsForFrame() const { return waitsForFrame_ || waitsForViewFrame_; }
  bool WaitsForInterfaceFrame() const { return waitsForFrame_; }
  bool WaitsForViewFrame() const { return waitsForViewFrame_; }
  // The program has drawn a frame of its view, or draws none for now.
  void ViewFrameShown() { waitsForViewFrame_ = false; }
  // Nothing can be drawn (the window is hidden): nothing waits.
  void StopWaiting() { waitsForFrame_ = waitsForViewFrame_ = false; }

  // The pointer as the interface sees it in the frame it begins: where the
  // last event put it, with the buttons held and those pressed since its
  // last frame (a click shorter than a frame is seen held for one frame),
  // and whether such a press was a double click as the system counted it
  // (however long the frames between the two clicks took).
  struct InterfacePointer {
    bool inside = false;
    POINT at{0, 0};
    bool down[kButtons] = {};
    bool pressed[kButtons] = {};
    bool doubleClicked[kButtons] = {};
  };
  InterfacePointer BeginInterfaceFrame();

  // Whether a button pressed into the view is held (its release goes to the
  // window it was pressed on).
  bool ViewHolds(int button) const { return Valid(button) && (view_ & Bit(button)); }
  bool InterfaceHolds(int button) const { return Valid(button) && (interface_ & Bit(button)); }

 private:
  static bool Valid(int button) { return button >= 0 && button < kButtons; }
  static uint32_t Bit(int button) { return 1u << button; }
  Target Where(bool interfaceThere) const;
  void At(POINT at);

  POINT at_{0, 0};
  bool inside_ = false;
  uint32_t held_ = 0;       // every button held
  uint32_t view_ = 0;       // held, pressed into the view
  uint32_t interface_ = 0;  // held, pressed into the interface
  uint32_t pressed_ = 0;    // pressed since the interface's last frame
  uint32_t doubled_ = 0;    // of those, pressed as a double click
  bool waitsForFrame_ = false;
  bool waitsForViewFrame_ = false;
};

// Which presses are the second of a double click, as the system counts them:
// the same button pressed again within the double-click time
// (GetDoubleClickTime) of its last press and within the double-click
// square around it (SM_CXDOUBLECLK by SM_CYDOUBLECLK); the press after a
// double click starts a new one. The times are those at which the presses
// were made (a busy program reads two quick clicks long after, or a click
// and the next one in one batch), each on a clock the backend names: presses
// timed on different clocks are never a double click.
class DoubleClicks {
 public:
  bool Press(int button, POINT at, uint32_t timeMs, int clock);

 private:
  bool pressed_ = false;  // a press that may begin a double click
  int button_ = -1;
  POINT at_{0, 0};
  uint32_t time_ = 0;
  int clock_ = 0;
};

}  // namespace plat::win
