// Reads arbitrary bytes as a region's saved data, then uses what was read:
// the region draws its fog and tiles, converts a type and writes its record
// again. Nothing may crash, read outside its buffers or build a fade table
// from heights it cannot trust.
#include <cstdint>

#include "engine/world/action_arg.h"
#include "fuzz/units/fuzz_region_world.h"

namespace {

class NullStream : public STREAM {
 public:
  int Read(void*, int length) override { return length; }
  int Write(const void*, int) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace regionfuzz;
  MAP& map = World();
  if (size < 2) return 0;
  const Input input = Start(data);
  REGION* r = MakeRegion();
  if (r) {
    InputStream in(data + 2, size - 2);
    ACTION_ARG arg(&in);
    r->Action(input.code, arg.Handle(), input.version, 0);
    r->Draw();
    REGION::ConvertVid(map.GetVid(kTreeType), VECTOR3(100.0f, 100.0f, 0.0f));
    NullStream out;
    ACTION_ARG back(&out);
    r->Action(TERRAIN::ACT_SAVE_DATA, back.Handle(), 0, 0);
  }
  Finish();
  return 0;
}
