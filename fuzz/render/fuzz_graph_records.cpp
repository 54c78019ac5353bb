// Reads arbitrary bytes as a map's "GRPH" record, as the older environment
// record inside "HEAD" and as the effect-state record, then runs the
// effects they leave over a few frames: nothing may crash, divide by zero
// or read outside the bytes.
#include <cstdint>

#include "engine/foundation/game_clock.h"
#include "engine/foundation/stream.h"
#include "engine/render/graph.h"
#include "fuzz/world/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GRAPH_PARAMS params;
  static GRAPH* graph = new GRAPH(params);
  GRAPH& g = *graph;
  g.SetEffect(GRAPH::EFF_STOP, 0, 0, -1);
  InputStream a(data, size), b(data, size), c(data, size);
  g.Load(a);
  g.LoadOldState(b);
  g.LoadEffects(c);
  // The records' own offsets: the effects from the start of the input.
  for (int32_t t : {0, 1, 1000, 100000, -1}) {
    PreviousGameClock = GameClock;
    GameClock = t;
    for (int slot = 0; slot < GRAPH::kEffectSlots; ++slot) g.GetEffectProgress(slot);
    g.UpdateWindGust();
    g.DrawEffects(0);
  }
  return 0;
}
