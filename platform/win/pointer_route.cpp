/*
 * Routes pointer events with one bit per button: a press sets its bit in held_ and in the mask of
 * the side that takes it, and while that mask is not empty Where sends moves, wheel turns and
 * further presses to the same side. A press or release that a side takes also raises that side's
 * wait flag, which BeginInterfaceFrame or ViewFrameShown lowers. DoubleClicks keeps its own state
 * and judges each press against the one before.
 */
#include "platform/win/pointer_route.h"

#include <cstdlib>

#include "platform/win/window.h"

namespace plat::win {

PointerRoute::Target PointerRoute::Where(bool interfaceThere) const {
  // At most one of the two masks is nonzero, because a press made while a button is held joins the
  // side already holding.
  if (interface_) return Target::Interface;
  if (view_) return Target::View;
  return interfaceThere ? Target::Interface : Target::View;
}

void PointerRoute::At(POINT at) {
  at_ = at;
  inside_ = true;
}

PointerRoute::Target PointerRoute::Move(POINT at, bool interfaceThere) {
  At(at);
  return Where(interfaceThere);
}

PointerRoute::Target PointerRoute::Press(int button, POINT at, bool interfaceThere, bool doubleClick) {
  At(at);
  if (!Valid(button)) return Where(interfaceThere);
  held_ |= Bit(button);
  pressed_ |= Bit(button);
  // A plain press clears the bit, or an earlier double click in the same frame would mark this
  // press too.
  doubled_ = doubleClick ? doubled_ | Bit(button) : doubled_ & ~Bit(button);
  const Target to = Where(interfaceThere);
  if (to == Target::View) {
    view_ |= Bit(button);
    waitsForViewFrame_ = true;
  } else {
    interface_ |= Bit(button);
    waitsForFrame_ = true;
  }
  return to;
}

PointerRoute::Target PointerRoute::Release(int button, POINT at) {
  At(at);
  if (!Valid(button)) return Where(false);
  held_ &= ~Bit(button);
  if (view_ & Bit(button)) {
    view_ &= ~Bit(button);
    waitsForViewFrame_ = true;
    return Target::View;
  }
  // A release the interface took, or one whose press nobody saw (it was
  // pressed before the window had the pointer): the view never sees a
  // release without its press.
  if (interface_ & Bit(button)) waitsForFrame_ = true;
  interface_ &= ~Bit(button);
  return Target::Interface;
}

PointerRoute::Target PointerRoute::Wheel(bool interfaceThere) const {
  return inside_ ? Where(interfaceThere) : Target::Interface;
}

void PointerRoute::Leave() {
  if (!held_) inside_ = false;
}

PointerRoute::InterfacePointer PointerRoute::BeginInterfaceFrame() {
  InterfacePointer p;
  p.inside = inside_;
  p.at = at_;
  for (int b = 0; b < kButtons; ++b) {
    p.down[b] = ((held_ | pressed_) & Bit(b)) != 0;
    p.pressed[b] = (pressed_ & Bit(b)) != 0;
    p.doubleClicked[b] = (pressed_ & doubled_ & Bit(b)) != 0;
  }
  pressed_ = doubled_ = 0;
  waitsForFrame_ = false;
  return p;
}

bool DoubleClicks::Press(int button, POINT at, uint32_t timeMs, int clock) {
  // The unsigned difference survives the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. The sizes
  // are halved because they span both sides of the first press.
  const bool second = pressed_ && button == button_ && clock == clock_ && timeMs - time_ <= GetDoubleClickTime() &&
                      std::abs(at.x - at_.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                      std::abs(at.y - at_.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  pressed_ = !second;
  button_ = button;
  at_ = at;
  time_ = timeMs;
  clock_ = clock;
  return second;
}

}  // namespace plat::win
