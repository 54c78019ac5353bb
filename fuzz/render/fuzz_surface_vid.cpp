// Loads arbitrary bytes as a surface ".vid" and decodes every frame: nothing
// may crash, read outside the file's mapping or write outside a texture.
#include <cstdint>

#include "engine/foundation/resource.h"
#include "engine/render/vid_surface.h"
#include "fuzz/foundation/fuzz_files.h"
#include "fuzz/render/fuzz_surface_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSurfaceSetUp();
  FuzzWriteFile("input.vid", data, size);
  RESOURCE r;
  if (r.OpenRead("input.vid", FourCC("VID ")) != 0 || r.FindFirst(FourCC("HEAD")) != RES_FOUND) return 0;
  uint16_t format = 0, speed = 0;
  int16_t frames = 0, width = 0, height = 0;
  if (!r.ReadUInt16(format) || !r.ReadUInt16(speed) || !r.ReadInt16(frames) || !r.ReadInt16(width) ||
      !r.ReadInt16(height) || frames < 0)
    return 0;
  VID_SURFACE v;
  v.SetFileHead(uint16_t(format | 0x40), speed, frames, width, height);
  v.FileName = "input.vid";
  v.Load(r);
  FuzzDecodeFrames(v);
  return 0;
}
