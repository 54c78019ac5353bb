/*
 * Defines the one global set of tuning values, initially zero.
 */
#include "engine/map/game_constants.h"

GAME_CONSTANTS GameConstants;
