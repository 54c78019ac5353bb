// Arbitrary fast-load pairs: a fixed surface ".vid" whose HEAD carries the
// stamp that opens the fuzzed entry file and an entry offset from the input,
// loaded with the pair mapped, then every frame decoded. A bad entry must
// fall back to the ".vid", never crash or read outside the mappings.
//
// Input: int32 entry offset, uint16 entry-file length, the entry file, the
// data file (the rest).
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/foundation/resource.h"
#include "engine/map/map.h"
#include "engine/world/fast_load.h"
#include "engine/world/vid_surface.h"
#include "fuzz/foundation/fuzz_files.h"
#include "fuzz/render/fuzz_surface_device.h"

namespace {

constexpr int16_t kFrames = 3;
constexpr uint16_t kFormat = 0x40 | 0x8 | 0x200;  // paletted, link points

// The ".vid": full HEAD, a palette and three small frames.
bool WriteVid(int32_t offset, const uint8_t* stamp) {
  RESOURCE r;
  if (r.Create("input.vid", FourCC("VID ")) != 0) return false;
  r.BeginElement(FourCC("HEAD"));
  r.WriteUInt16(kFormat);
  r.WriteUInt16(71);
  r.WriteInt16(kFrames);
  r.WriteInt16(8);
  r.WriteInt16(8);
  r.WriteInt32(41);  // P8
  r.WriteInt32(0);
  r.WriteInt32(0);
  r.WriteInt32(offset);
  r.Write(stamp, 8);
  r.EndElement();
  r.BeginElement(FourCC("PAL "));
  for (int i = 0; i < 256; ++i) r.WriteUInt32(0xFF000000u | uint32_t(i));
  r.EndElement();
  for (int f = 0; f < kFrames; ++f) {
    r.BeginElement(FourCC("CADR"));
    for (int i = 0; i < 3; ++i) r.WriteFloat(0.0f);
    r.WriteUInt16(0);
    r.WriteUInt16(0);
    for (int16_t v : {int16_t(4), int16_t(2), int16_t(0), int16_t(0)}) r.WriteInt16(v);
    const uint8_t pixels[] = {0, 2, 7, 9, 1, 1, 3, 0, 0};
    r.Write(pixels, sizeof pixels);
    r.EndElement();
  }
  return r.Close() == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MAP& map = FuzzSurfaceSetUp();
  if (size < 6) return 0;
  int32_t offset = 0;
  uint16_t entryLength = 0;
  std::memcpy(&offset, data, 4);
  std::memcpy(&entryLength, data + 4, 2);
  data += 6;
  size -= 6;
  if (entryLength > size || entryLength < 8) return 0;
  FuzzWriteFile("vid/fast_load.vid", data, entryLength);
  FuzzWriteFile("vid/fast_load_data.vid", data + entryLength, size - entryLength);
  if (!WriteVid(offset, data)) return 0;
  if (!map.GetFastLoadPair().Map()) return 0;
  {
    RESOURCE r;
    if (r.OpenRead("input.vid", FourCC("VID ")) == 0 && r.FindFirst(FourCC("HEAD")) == RES_FOUND) {
      r.Skip(10);
      VID_SURFACE v;
      v.SetFileHead(kFormat, 71, kFrames, 8, 8);
      v.FileName = "input.vid";
      v.Load(r);
      FuzzDecodeFrames(v);
      if (v.LinkDots)
        for (int f = 0; f < kFrames; ++f) (void)v.LinkDots[f].z;
    }
  }
  map.GetFastLoadPair().Release();
  return 0;
}
