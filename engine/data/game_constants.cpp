#include "engine/data/game_constants.h"

#include <cstring>

#include "engine/foundation/error_log.h"
#include "engine/foundation/ini_file.h"
#include "engine/foundation/resource.h"

GAME_CONSTANTS GameConstants;

namespace {

constexpr uint32_t kConstantsTag = FourCC("CNST");
constexpr float kPerSecond = 1000.0f;
constexpr float kPerSecondSquared = 1000000.0f;

}  // namespace

GAME_CONSTANTS& GAME_CONSTANTS::Load(RESOURCE& res) {
  *this = GAME_CONSTANTS();
  if (res.FindFirst(kConstantsTag) != 0) {
    if (ErrorLog) ErrorLog->Log("!!!ERROR!!! CNST Load Constant section not found");
    return *this;
  }
  // Only the element's own bytes are read: a short element leaves the later
  // values at zero instead of taking the bytes of whatever follows it.
  const int available = res.ElementBytesLeft() / 4;
  const int count = available < kValueCount ? available : kValueCount;
  int32_t values[kValueCount] = {};
  int read = 0;
  while (read < count && res.ReadInt32(values[read])) ++read;
  if (read < kValueCount && ErrorLog)
    ErrorLog->Error("CNST", ERR_LOAD, "constant section shorter than its 26 values", read);
  // The debug mode comes from the configuration: the chunk's value is read
  // past and dropped.
  values[10] = 0;
  std::memcpy(static_cast<void*>(this), values, sizeof values);
  maxScrollSpeedX /= kPerSecond;
  maxScrollSpeedY /= kPerSecond;
  gravity /= kPerSecondSquared;
  gravity2 /= kPerSecondSquared;
  driftDecay /= kPerSecondSquared;
  reserved8 /= kPerSecond;
  markedDotSpeed /= kPerSecond;
  crashSpeed /= kPerSecond;
  return *this;
}

void GAME_CONSTANTS::ReadDebugMode(INI_FILE& config) { debugMode = config.IniGetInt("game", "DebugMode", 0); }
