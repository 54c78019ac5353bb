// The time the X server gives a pointer button's press, read from the
// system event SDL hands on before the press's own event. Kept apart from
// the rest of the backend, whose names the X headers' macros would clash
// with.
#pragma once

#include <cstdint>

union SDL_Event;

namespace plat::win {

// When the event is the X server's press of a pointer button: its button
// (1 left, 2 middle, 3 right, as SDL numbers them) and the server's time of
// it in milliseconds; false for any other event.
bool X11PressTime(const SDL_Event& event, int* button, uint32_t* timeMs);

}  // namespace plat::win
