// Reads arbitrary bytes as a map's "GRPH" record, as the older environment
// record inside "HEAD" and as the effect-state record, then runs the
// effects they leave over a few frames: nothing may crash, divide by zero
// or read outside the bytes.
#include <cstdint>
#include <vector>

#include "engine/foundation/game_clock.h"
#include "engine/foundation/stream.h"
#include "engine/render/graph.h"

namespace {

class Bytes : public STREAM {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int Read(void* buffer, int length) override {
    const size_t n = length < 0 ? 0 : std::min(size_t(length), size_ - at_);
    std::copy(data_ + at_, data_ + at_ + n, static_cast<uint8_t*>(buffer));
    at_ += n;
    return length - int(n);
  }
  int Write(const void*, int length) override { return length; }
  int64_t Remaining() override { return int64_t(size_ - at_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GRAPH_PARAMS params;
  static GRAPH* graph = new GRAPH(params);
  GRAPH& g = *graph;
  g.SetEffect(GRAPH::EFF_STOP, 0, 0, -1);
  Bytes a(data, size), b(data, size), c(data, size);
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
