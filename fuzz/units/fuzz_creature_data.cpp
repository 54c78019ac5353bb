// Reads arbitrary bytes as a creature's saved data, with a region above it
// that it may find and keep, then runs what was read: its command step and
// its movement step. Nothing may crash or read outside its buffers.
#include <cstdint>

#include "engine/units/creature.h"
#include "engine/units/unit.h"
#include "engine/world/action_arg.h"
#include "fuzz/units/fuzz_region_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace regionfuzz;
  MAP& map = World();
  if (size < 2) return 0;
  const Input input = Start(data);
  REGION* region = MakeRegion();
  if (region) region->SetSize(float(data[0]), float(data[1]));
  SPRITE* c = map.CreateSprite(map.GetVid(kCreatureType), VECTOR3(100.0f, 100.0f, 0.0f), DIRECTION(0), nullptr);
  if (c) {
    InputStream in(data + 2, size - 2);
    ACTION_ARG arg(&in);
    c->Action(input.code, arg.Handle(), input.version, 0);
    c->Action(UNIT::ACT_COMMAND_STEP, 0, 0, 0);
    c->MoveZ();
    // The region may go first; the creature must let go of it.
    if (region && (data[1] & 2)) region->Delete();
    c->MoveZ();
  }
  Finish();
  return 0;
}
