// Loads arbitrary bytes as a surface ".vid" and decodes every frame: nothing
// may crash, read outside the file's mapping or write outside a texture.
#include <cstdint>

#include "engine/world/vid_surface.h"
#include "fuzz/render/fuzz_surface_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSurfaceSetUp();
  VID_SURFACE v;
  if (!FuzzLoadSurfaceVid(data, size, v)) return 0;
  FuzzDecodeFrames(v);
  return 0;
}
