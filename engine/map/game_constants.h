// GAME_CONSTANTS: the game's tuning values. Sprite types and the sprite world
// read the two gravities, the drift decay and the mouse-tip delay; the start-up
// sets the debug mode from the configuration.
#pragma once

class GAME_CONSTANTS {
 public:
  // Map units per millisecond per millisecond.
  float gravity = 0.0f;
  float gravity2 = 0.0f;
  float driftDecay = 0.0f;
  int mouseTipDelay = 0;  // milliseconds
  int messageTime = 0;    // milliseconds a queued message line waits
  int debugMode = 0;
  // The camera's edge and action scroll: its top speed, pixels per ms.
  float maxScrollSpeedX = 0.0f;
  float maxScrollSpeedY = 0.0f;
};

extern GAME_CONSTANTS GameConstants;
