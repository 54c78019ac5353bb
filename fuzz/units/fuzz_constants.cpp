// Arbitrary bytes as the "CNST" element of an objects file written with the
// engine's resource writer: the record must load (zeroed, then filled as far
// as the element reaches) without reading past the element.
#include <cstdint>
#include <cstdlib>

#include "engine/data/game_constants.h"
#include "engine/foundation/resource.h"
#include "fuzz/foundation/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    FuzzFolder();
    return true;
  }();
  (void)ready;
  {
    RESOURCE out;
    if (out.Create("objects.res", FourCC("DATA")) != 0) std::abort();
    if (out.BeginElement(FourCC("CNST")) != 0) std::abort();
    if (size > 0) out.Write(data, int(size));
    out.EndElement();
    // A second chunk after it: its bytes must never reach the record.
    out.BeginElement(FourCC("WEAP"));
    const uint32_t marker = 0xFFFFFFFFu;
    out.Write(&marker, 4);
    out.EndElement();
    out.Close();
  }
  RESOURCE res;
  if (res.OpenRead("objects.res", FourCC("DATA")) != 0) std::abort();
  GAME_CONSTANTS c;
  c.Load(res);
  if (size < 104 && c.messageTime != 0) std::abort();
  return 0;
}
