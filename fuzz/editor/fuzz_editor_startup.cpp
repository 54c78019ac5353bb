// Feeds arbitrary bytes to the editor's start-up readers: the item names of
// "weapon.cfg", a stored "HideVids" value with its count, and a sprite-type
// file whose "HEAD" a drawing override reads. The input is laid out as
//   int32 count, uint16 n, n bytes of weapon.cfg, uint16 m, m bytes of the
//   hidden-type value, the rest as the override file.
// Nothing may crash or read outside its buffers; every hidden number read
// lies in 0-4095 and there are no more of them than the count and the value
// allow.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "editor/startup_readers.h"
#include "engine/foundation/resource.h"
#include "fuzz/foundation/fuzz_files.h"

namespace {

struct CURSOR {
  const uint8_t* at;
  size_t left;
  bool Take(void* out, size_t n) {
    if (left < n) return false;
    std::memcpy(out, at, n);
    at += n;
    left -= n;
    return true;
  }
  const uint8_t* Skip(size_t n) {
    const uint8_t* start = at;
    n = n < left ? n : left;
    at += n;
    left -= n;
    return start;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFolder();
  CURSOR in{data, size};
  int32_t count = 0;
  uint16_t textBytes = 0, hiddenBytes = 0;
  if (!in.Take(&count, 4) || !in.Take(&textBytes, 2)) return 0;
  const size_t textLength = textBytes < in.left ? textBytes : in.left;
  const uint8_t* text = in.Skip(textLength);
  LIST<STRING> names;
  ReadItemNamesText(std::string_view(reinterpret_cast<const char*>(text), textLength), names);
  FuzzWriteFile("weapon.cfg", text, textLength);
  ReadItemNamesFile(kItemNamesFile, names);
  if (!in.Take(&hiddenBytes, 2)) return 0;
  const size_t hiddenLength = hiddenBytes < in.left ? hiddenBytes : in.left;
  const uint8_t* hidden = in.Skip(hiddenLength);
  const std::vector<int> numbers = ReadHiddenVids(count, hidden, hiddenLength);
  if (numbers.size() > hiddenLength / 4 || numbers.size() > size_t(kHiddenVidLimit) ||
      (count >= 0 && numbers.size() > size_t(count)))
    std::abort();
  for (int n : numbers)
    if (n < 0 || n >= kHiddenVidLimit) std::abort();
  FuzzWriteFile("override.vid", in.at, in.left);
  RESOURCE res;
  if (res.OpenRead("override.vid", FourCC("VID ")) == 0) {
    DRAWING_HEAD head;
    ReadDrawingHead(res, &head);
  }
  return 0;
}
