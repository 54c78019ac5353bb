// Reads arbitrary bytes as a map's "GRPH" record (the first edition's 20
// bytes or the later edition's 56 with the sun, in either edition), as the
// older environment record inside "HEAD" and as the effect-state record,
// then writes the record again and runs the effects over a few frames:
// nothing may crash, divide by zero or read outside the bytes, and what
// the later edition writes reads back the same.
#include <cstdint>

#include <cstdlib>
#include <vector>

#include "engine/foundation/edition.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/stream.h"
#include "engine/render/graph.h"
#include "fuzz/world/fuzz_world.h"

namespace {

// What the record writes, kept to be read back.
class OutputStream : public STREAM {
 public:
  int Read(void*, int length) override { return length; }
  int Write(const void* buffer, int length) override {
    const auto* p = static_cast<const uint8_t*>(buffer);
    bytes.insert(bytes.end(), p, p + std::max(length, 0));
    return 0;
  }
  std::vector<uint8_t> bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GRAPH_PARAMS params;
  static GRAPH* graph = new GRAPH(params);
  GRAPH& g = *graph;
  g.SetEffect(GRAPH::EFF_STOP, 0, 0, -1);
  InputStream a(data, size), b(data, size), c(data, size);
  SetEdition(size % 2 ? Edition::Later : Edition::First);
  if (g.Load(a) && IsLaterEdition()) {
    OutputStream written;
    if (g.Save(written)) {
      GRAPH_PARAMS again;
      GRAPH copy(again);
      InputStream in(written.bytes.data(), written.bytes.size());
      if (written.bytes.size() != size_t(GRAPH::kGraphRecordBytes) || !copy.Load(in) ||
          copy.GetSunColour().GetARGB() != g.GetSunColour().GetARGB() ||
          copy.GetSunAzimuth() != g.GetSunAzimuth() || copy.GetSunElevation() != g.GetSunElevation() ||
          copy.TestEnvironment(0xFFFFFFFFu) != g.TestEnvironment(0xFFFFFFFFu))
        std::abort();
    }
  }
  SetEdition(Edition::First);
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
