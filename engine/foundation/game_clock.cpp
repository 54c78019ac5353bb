/*
 * Defines the shared clock values, each zero until first set.
 */
#include "engine/foundation/game_clock.h"

int32_t GameClock = 0;
int32_t PreviousGameClock = 0;
uint32_t LastTick = 0;
uint32_t PreviousTick = 0;
