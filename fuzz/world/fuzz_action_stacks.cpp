// Feeds arbitrary bytes to a sprite's extra-data reader (every format
// version, with and without the paste's keep value) and arbitrary text to the
// stack and integer-list text parsers; whatever is read is then written and
// read back. Nothing may crash or read outside the four stacks.
#include <cstdint>
#include <string>

#include "engine/foundation/stream.h"
#include "engine/foundation/vectors.h"
#include "engine/map/map.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "fuzz/world/fuzz_world.h"

namespace {

// Collects what a sprite writes, to be read again.
class ByteSink : public STREAM {
 public:
  int Read(void*, int length) override { return length; }
  int Write(const void* buffer, int length) override {
    bytes.append(static_cast<const char*>(buffer), size_t(length));
    return 0;
  }
  std::string bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitSinCosTables();
    return true;
  }();
  (void)ready;
  if (size < 2) return 0;
  MAP map;
  VID* v = AddFuzzVid(map, 1, B_SPRITE);
  GlobalMap = &map;
  auto* index = new SPRITE_COLLECTOR(VECTOR2(2048.0f, 2048.0f));
  GlobalSpriteCollector = index;
  auto* s = new SPRITE(v, VECTOR3(100.0f, 100.0f, 0.0f), 0, nullptr);
  const int versions[] = {19, 18, 17, 16, 14, 13, 11, 9};
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  switch (data[0] % 3) {
    case 0: {
      InputStream in(data + 2, size - 2);
      s->LoadExData(in, versions[data[1] % 8], (data[1] & 0x80) ? 999 : 0);
      break;
    }
    case 1:
      s->StackFromText(data[1] % 4, STRING(text.c_str()));
      break;
    default:
      s->IntListFromText(STRING(text.c_str()));
      break;
  }
  s->RaiseStackCount(data[1] % 4, int(data[1]) - 128);
  ByteSink out;
  s->SaveExData(out);
  auto* t = new SPRITE(v, VECTOR3(200.0f, 100.0f, 0.0f), 0, nullptr);
  InputStream again(reinterpret_cast<const uint8_t*>(out.bytes.data()), out.bytes.size());
  t->LoadExData(again, 19, 0);
  delete index;  // destroys the sprites
  GlobalSpriteCollector = nullptr;
  GlobalMap = nullptr;
  return 0;
}
