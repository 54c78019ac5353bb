// Feeds arbitrary bytes to the resource file reader, then appends to the same
// file: nothing may crash, loop for ever or read outside its buffers, and a
// file the reader accepted for appending must stay readable.
#include <cstdint>
#include <cstdlib>

#include "engine/foundation/resource.h"
#include "fuzz/foundation/fuzz_files.h"

namespace {

void ReadEverything(RESOURCE& res) {
  int steps = 0;
  for (int r = res.FindFirst(RES_ANY); r == RES_FOUND && steps < 100000; r = res.NextElement(RES_ANY), ++steps) {
    char buf[64];
    int n = res.GetElementSize() < 64 ? res.GetElementSize() : 64;
    if (n > 0) res.Read(buf, n);
    res.ElementBytesLeft();
  }
  void* data = nullptr;
  if (res.FindFirst(RES_ANY) == RES_FOUND && res.SubLoad(&data) > 0) std::free(data);
  data = nullptr;
  const uint32_t type = res.GetChunkType();
  res.CountElements(type);
  if (res.ResLoad(type, &data, 12) > 0) std::free(data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWriteFile("input.res", data, size);
  RESOURCE res;
  if (res.OpenRead("input.res", RES_ANY) != 0) return 0;
  ReadEverything(res);
  const uint32_t type = res.GetChunkType();

  // Appending: either refused, or the file stays a resource whose new
  // element is found again.
  if (res.OpenUpdate("input.res", RES_ANY) != 0) return 0;
  bool appended = false;
  if (res.BeginElement(FourCC("FUZZ")) == 0) {
    res.Write("appended", 8);
    appended = res.EndElement() == 0;
  }
  RESOURCE copy(RES_CREATE, "copy.res", FourCC("COPY"));
  copy.CopyChunks(res, type);
  res.Close();
  if (appended) {
    if (res.OpenRead("input.res", RES_ANY) != 0) std::abort();
    if (res.CountElements(FourCC("FUZZ")) < 1) std::abort();
    ReadEverything(res);
  }
  copy.Close();
  if (copy.OpenRead("copy.res", FourCC("COPY")) != 0) std::abort();
  ReadEverything(copy);
  return 0;
}
