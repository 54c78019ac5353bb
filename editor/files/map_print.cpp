#include "editor/files/map_print.h"

#include <vector>

#include "engine/foundation/resource.h"
#include "engine/map/map_chunks.h"

namespace {

// A map's "HEAD" holds the size (bytes 0 to 7), the view's origin (8 to
// 15), the game clock (16 to 19) and the version (20 to 23); a menu
// screen's holds its version (0 to 3), then the screen's size and origin.
// The origin, the clock and the screen change without an edit.
constexpr size_t kMapHeadMovingFrom = 8;
constexpr size_t kMapHeadMovingTo = 20;
constexpr size_t kMenuHeadMovingFrom = 4;

}  // namespace

uint64_t PrintOfFile(const std::string& file, bool menu) {
  RESOURCE res;
  if (res.OpenUserFile(STRING(file.c_str()), RES_ANY) != 0) return 0;
  uint64_t hash = 14695981039346656037ull;
  auto mix = [&hash](const unsigned char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  };
  std::vector<unsigned char> bytes;
  for (int r = res.FindFirst(RES_ANY); r == RES_FOUND; r = res.NextElement(RES_ANY)) {
    bytes.assign(size_t(res.GetElementSize()), 0);
    if (!bytes.empty() && res.Read(bytes.data(), int(bytes.size())) != 0) return 0;
    const uint32_t tag = res.GetChunkType();
    if (tag == map_chunks::kTagHead) {
      const size_t from = menu ? kMenuHeadMovingFrom : kMapHeadMovingFrom;
      const size_t to = menu ? bytes.size() : kMapHeadMovingTo;
      for (size_t i = from; i < to && i < bytes.size(); ++i) bytes[i] = 0;
    }
    const unsigned char head[4] = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(tag >> 16), uint8_t(tag >> 24)};
    mix(head, sizeof head);
    mix(bytes.data(), bytes.size());
  }
  if (res.IsWalkStopped()) return 0;
  return hash ? hash : 1;
}

