// Compiles arbitrary text as a typed ini: nothing may crash, and the resource
// file written must read back as a sound resource.
#include <cstdint>
#include <cstdlib>

#include "engine/foundation/resource.h"
#include "fuzz/foundation/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWriteFile("source.ini", data, size);
  FuzzWriteFile("include.bin", reinterpret_cast<const uint8_t*>("included"), 8);
  {
    RESOURCE res;
    if (res.Create("out.res", FourCC("DATA")) != 0) std::abort();
    if (res.CompileIni("source.ini") != 0) std::abort();
  }
  RESOURCE res;
  if (res.OpenRead("out.res", FourCC("DATA")) != 0) std::abort();
  int counted = res.CountElements(RES_ANY);
  int walked = 0;
  for (int r = res.FindFirst(RES_ANY); r == RES_FOUND; r = res.NextElement(RES_ANY))
    if (res.GetChunkCount() > 0) ++walked;
  if (walked != counted) std::abort();
  return 0;
}
