// The game clock: milliseconds of game time. The map's frame step alone
// advances it and a map load restarts it; everything else only reads it (the
// error log prints it in its error lines). Elapsed game time in a frame is
// GameClock - PreviousGameClock.
#pragma once

#include <cstdint>

extern int32_t GameClock;
extern int32_t PreviousGameClock;  // the clock before the last frame step
// The multimedia timer's readings at the last two frame steps; a map load
// sets LastTick so that the first frame after it starts from then.
extern uint32_t LastTick;
extern uint32_t PreviousTick;
