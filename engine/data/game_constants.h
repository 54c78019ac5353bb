// GAME_CONSTANTS: the game's tuning values, read once at start-up from the
// first element of the "CNST" chunk of "objects.res": 26 four-byte values,
// each copied into the field of the same position. Rates stored per second
// (or per second squared) are held per millisecond (or per millisecond
// squared). The start-up then takes the debug mode from the configuration;
// afterwards the record is only read.
#pragma once

#include <cstdint>

class INI_FILE;
class RESOURCE;

class GAME_CONSTANTS {
 public:
  // The values of the chunk, 104 bytes.
  static constexpr int kValueCount = 26;
  static constexpr int kChunkBytes = kValueCount * 4;

  // Zeroes the record, then reads the first "CNST" element of the opened
  // resource and scales the rates. Without the chunk the record stays zero
  // (logged); a short element fills only the values it holds (logged).
  GAME_CONSTANTS& Load(RESOURCE& res);
  // The debug mode of the configuration: section "game", key "DebugMode",
  // 0 when it is missing.
  void ReadDebugMode(INI_FILE& config);

  // The fields in chunk order; the unnamed ones are kept as loaded.
  float maxScrollSpeedX = 0.0f;  // 1: camera edge scroll along x, map units per ms
  float maxScrollSpeedY = 0.0f;  // 2: the same along y
  float gravity = 0.0f;          // 3: map units per ms², types with P_Gravity
  float gravity2 = 0.0f;         // 4: the same for P_Gravity2
  int32_t carRepairStep = 0;     // 5: hit points of one repair step of a train car
  int32_t carReloadDivisor = 0;  // 6: a car's reload adds maximum / this; 0 fills it
  float markedDotSpeed = 0.0f;   // 7: speed limit on a marked rail dot, units per ms
  float reserved8 = 0.0f;        // 8: scaled like a speed, read by nobody
  float driftDecay = 0.0f;       // 9: push velocity decay, map units per ms²
  int32_t buildTimePerPrice = 0; // 10: depot production ms per unit of price
  int32_t debugMode = 0;         // 11: from the configuration, never from the chunk
  int32_t reserved12 = 0;
  int32_t reserved13 = 0;
  int32_t mouseTipDelay = 0;     // 14: ms the mouse rests before its tip shows
  int32_t depotHeal = 0;         // 15: hit points a depot regains per 1024 ms
  int32_t reserved16 = 0;
  int32_t reserved17 = 0;
  int32_t stopActionWait = 0;    // 18: ms a car of type 85 waits at its goal
  int32_t reserved19 = 0;
  int32_t balloonReloadDivisor = 0;  // 20: a linked balloon reloads maximum / this per 1024 ms
  int32_t reserved21 = 0;
  int32_t reserved22 = 0;
  int32_t reserved23 = 0;
  int32_t reserved24 = 0;
  float crashSpeed = 0.0f;       // 25: closing speed above which trains take damage, units per ms
  int32_t messageTime = 0;       // 26: ms a new line of an on-screen message shows
};

static_assert(sizeof(GAME_CONSTANTS) == GAME_CONSTANTS::kChunkBytes, "one four-byte field per value of the chunk");

extern GAME_CONSTANTS GameConstants;
