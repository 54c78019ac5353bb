// VID_SOFTWARE: the palette sprite type. It never draws: its frames stay as
// run-length data inside the read-only mapping of its ".vid" file, and the
// engine reads them for one thing, to turn the frames' heights into
// height-grid points for types that raise the grid from their frames. It also
// carries the type's 256-colour palette.
//
// After "HEAD" the file holds "PAL " (format bit 0x8: one element of 256
// colours) and "DATA", one element per frame:
//   int32 n, n bytes of frame data (n == 2: an int16 naming an earlier frame
//   whose data this frame reuses), then optionally the frame's link point
//   (3 floats) when 12 bytes of the element remain.
// Frame data: int16 m and m six-byte records (not read here); int16 first
// row, int16 row count; per row runs of uint8 skip, uint8 count c and the
// pixels (format bit 0x4: c uint16 height samples, then c uint8 palette
// indexes; else the c indexes only), a 16-bit zero ending the row. A height
// sample s stands for the height (s >> 3) - 128.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/world/vid.h"

class VID_SOFTWARE : public VID {
 public:
  VID_SOFTWARE();
  // A copy that shares the source's mapping and frame table and has its own
  // copy of the grid points; it enters the source's sharing ring.
  VID_SOFTWARE(const VID_SOFTWARE& source);
  VID_SOFTWARE& operator=(const VID_SOFTWARE&) = delete;
  ~VID_SOFTWARE() override;

  VID* Clone() override;
  void Draw(SPRITE* sprite) override;
  // Reads "PAL " and "DATA" behind the five "HEAD" values. A type whose file
  // cannot be mapped is hidden and has no frames; it is still a type.
  bool Load(RESOURCE& file) override;
  // Kept in this class's slot order after the base operations; does nothing.
  virtual void Reserved(int value);

  // The frame's offset in the mapped file; -1 for a frame without data.
  int GetFrameOffset(int frame) const;

  // Per frame (noCadr entries), the offset of its data in the mapping; -1
  // where a frame element was missing or bad.
  int* FrameOffsets = nullptr;
  // Frame data held: the "DATA" chunk's size, plus two palettes' bytes for
  // paletted types.
  int FrameBytes = 0;
  const uint8_t* MappedFile = nullptr;
  // Room for eight palettes; the first 256 entries hold the type's palette.
  uint32_t Palette[8 * 256] = {};
  // The palette as loaded.
  uint32_t LoadedPalette[256] = {};
  // The "PAL " data inside the mapping.
  const uint8_t* FilePalette = nullptr;

 private:
  void ReadFrames(RESOURCE& file);
  void RasteriseFrames();
  // Fills the 256 x 256 cells from one frame's run-length rows; false (the
  // frame reported) when a run leaves the mapped file.
  bool FillCells(int frame, int16_t* cells) const;
  void ReleaseGridPoints();

  size_t mappedSize_ = 0;
};
