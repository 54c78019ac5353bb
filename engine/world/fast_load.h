// The fast-load pair: "vid\fast_load.vid" (the entry file) and
// "vid\fast_load_data.vid" (the data file) let the program start without
// mapping and walking every surface ".vid". A ".vid" whose HEAD carries the
// pair's stamp takes its frame records from its entry and its frame data
// from the data file (VID_SURFACE::Load).
//
// Entry file, little-endian:
//   8 bytes   the stamp: the time the pair was written, as a FILETIME
//   per type, at the offset its ".vid" HEAD holds:
//     noCadr x 24 bytes  int16 IndexCount, SampleCount, Width, Height, Left,
//                        Top; int32 data offset; float HeightMin, HeightMax
//     16 bytes           float GridMinX, GridMaxX, GridMinY, GridMaxY
// Data file, per type, starting on a 4-byte boundary:
//   noCadr x 12 bytes   link points             (format word 0x200)
//   1024 bytes          palette                 (format word 0x8)
//   n x 12 bytes, noCadr x 4 bytes
//                       grid points and each frame's first point, when a
//                       type of the sharing ring builds its height grid
//                       from its frames and n is not 0
//   int32 n             the number of those grid points (0 when none)
//   per frame           indices and samples, then (Height not 0) the DXT
//                       blocks or the pixel stream with colour bytes only
// A reader finds the blocks backwards from frame 0's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/foundation/text_string.h"

class VID;

constexpr const char* FAST_LOAD_ENTRY_FILE = "vid\\fast_load.vid";
constexpr const char* FAST_LOAD_DATA_FILE = "vid\\fast_load_data.vid";
constexpr size_t FAST_LOAD_STAMP_BYTES = 8;
constexpr int FAST_LOAD_FRAME_ENTRY_BYTES = 24;
constexpr int FAST_LOAD_GRID_BOUNDS_BYTES = 16;

// A read-only mapped file.
struct FAST_LOAD_VIEW {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// One frame's entry.
struct FAST_LOAD_FRAME {
  uint16_t indexCount = 0;
  uint16_t sampleCount = 0;
  int16_t width = 0, height = 0, left = 0, top = 0;
  int32_t dataOffset = 0;
  float heightMin = 0.0f, heightMax = 0.0f;
};
FAST_LOAD_FRAME ReadFastLoadFrame(const uint8_t* at);

// The blocks of one type in the data file, found from frame 0's data.
struct FAST_LOAD_BLOCKS {
  const uint8_t* linkDots = nullptr;  // noCadr x 12 bytes, or null
  const uint8_t* palette = nullptr;   // 1024 bytes, or null
  int gridCount = 0;
  const uint8_t* gridPoints = nullptr;      // gridCount x 12 bytes
  const uint8_t* gridFrameStart = nullptr;  // noCadr x 4 bytes
};
// False when the blocks do not fit the data before frame 0, or lie off the
// 4-byte boundaries the writer keeps.
bool LocateFastLoadBlocks(const FAST_LOAD_VIEW& data, int32_t frame0, int frames, bool paletted, bool linkDots,
                          FAST_LOAD_BLOCKS& out);

// The two views the start-up maps: both when both files exist, else none.
class FAST_LOAD_PAIR {
 public:
  FAST_LOAD_PAIR() = default;
  ~FAST_LOAD_PAIR();
  FAST_LOAD_PAIR(const FAST_LOAD_PAIR&) = delete;
  FAST_LOAD_PAIR& operator=(const FAST_LOAD_PAIR&) = delete;

  bool Map(const STRING& entryFile = FAST_LOAD_ENTRY_FILE, const STRING& dataFile = FAST_LOAD_DATA_FILE);
  // The entry view goes once every type is loaded; the data view stays
  // while types point into it.
  void ReleaseHead();
  void Release();
  const FAST_LOAD_VIEW* GetHead() const { return head_.data ? &head_ : nullptr; }
  const FAST_LOAD_VIEW* GetData() const { return data_.data ? &data_ : nullptr; }

 private:
  FAST_LOAD_VIEW head_;
  FAST_LOAD_VIEW data_;
};

// Writes the pair for the surface types among `types` ("createfastload"):
// both files under temporary names, renamed over the old ones at the end so
// that a pair still mapped stays intact; each written type's ".vid" gets its
// entry offset and the stamp at HEAD bytes 22 to 33 and keeps its file
// times. True when both files were written.
bool WriteFastLoadPair(const std::vector<VID*>& types, const STRING& entryFile = FAST_LOAD_ENTRY_FILE,
                       const STRING& dataFile = FAST_LOAD_DATA_FILE);
