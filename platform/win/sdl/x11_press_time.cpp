/*
 * Unwraps SDL's system event to the XEvent inside; a build of SDL without X11 gets a stub that
 * reports no press.
 */
#include "platform/win/sdl/x11_press_time.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace plat::win {

bool X11PressTime(const SDL_Event& event, int* button, uint32_t* timeMs) {
#if defined(SDL_VIDEO_DRIVER_X11)
  // msg is a union, so its x11 member may be read only once the subsystem is known to be X11.
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  // Other X events leave the outputs unwritten.
  if (x.type != ButtonPress) return false;
  *button = static_cast<int>(x.xbutton.button);
  *timeMs = static_cast<uint32_t>(x.xbutton.time);
  return true;
#else
  (void)event;
  (void)button;
  (void)timeMs;
  return false;
#endif
}

}  // namespace plat::win
