/*
 * Loads a palette sprite type from a read-only mapping of its file and turns the frames'
 * run-length pixels into height-grid points. Load maps the file, copies the palette and has
 * ReadFrames note where each frame's data starts; RasteriseFrames then decodes the frames through
 * FillCells, which needs those offsets. Clones join the source's ring and share the mapping and
 * the offset table, which the last type in the ring releases, while each type has grid points of
 * its own.
 */
#include "engine/world/vid_software.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/foundation/error_log.h"
#include "engine/foundation/file_utils.h"
#include "engine/foundation/resource.h"

namespace {

constexpr int kCellsPerSide = VID::GRID_CELLS;
constexpr int kPixelLimit = VID::GRID_PIXELS;
constexpr int16_t kEmptyCell = VID::GRID_CELL_EMPTY;

// The value is put together from single bytes, so it may start at an odd address in the mapping.
uint16_t Bytes16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Bytes32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

VID_SOFTWARE::VID_SOFTWARE() = default;

VID_SOFTWARE::VID_SOFTWARE(const VID_SOFTWARE& s) : VID() {
  JoinRingBehind(const_cast<VID_SOFTWARE&>(s));
  Layer = s.Layer;
  Format = s.Format;
  noCadr = s.noCadr;
  DefaultFrameSpeed = s.DefaultFrameSpeed;
  FrameWidth = s.FrameWidth;
  FrameHeight = s.FrameHeight;
  FrameSize = s.FrameSize;
  FrameOffsets = s.FrameOffsets;
  MappedFile = s.MappedFile;
  mappedSize_ = s.mappedSize_;
  FrameBytes = s.FrameBytes;
  LinkDots = s.LinkDots;
  FileName = s.FileName;
  std::copy(std::begin(s.Palette), std::end(s.Palette), Palette);
  std::copy(std::begin(s.LoadedPalette), std::end(s.LoadedPalette), LoadedPalette);
  FilePalette = s.FilePalette;
  SetHideOnly(s.IsHidden());
  // The copy borrows the mapping and the frame table, so it must not carry the owner flag.
  LoadFlags &= ~VLF_OWNER;
  // The grid points are the copy's own, so that each type frees its own.
  if (s.GridPoints && s.GridPointCount > 0) {
    GridPointCount = s.GridPointCount;
    GridPoints = new VECTOR3[size_t(GridPointCount)];
    std::copy(s.GridPoints, s.GridPoints + GridPointCount, GridPoints);
    // The bounds go with the points they were taken from.
    GridMinX = s.GridMinX;
    GridMaxX = s.GridMaxX;
    GridMinY = s.GridMinY;
    GridMaxY = s.GridMaxY;
  }
  if (s.GridFrameStart && noCadr > 0) {
    GridFrameStart = new int[size_t(noCadr)];
    std::copy(s.GridFrameStart, s.GridFrameStart + noCadr, GridFrameStart);
  }
}

VID_SOFTWARE::~VID_SOFTWARE() {
  // While other types remain in the ring they still read the mapping and the offsets, so these go
  // with the last one, along with its share of the byte count.
  if (IsAloneInRing()) {
    if (MappedFile) UnmapFile(MappedFile);
    delete[] FrameOffsets;
    VidMemoryBytes -= FrameBytes;
  }
  ReleaseGridPoints();
}

VID* VID_SOFTWARE::Clone() { return new VID_SOFTWARE(*this); }

void VID_SOFTWARE::Draw(SPRITE*) {}

void VID_SOFTWARE::Reserved(int) {}

int VID_SOFTWARE::GetFrameOffset(int frame) const {
  if (!FrameOffsets || frame < 0 || frame >= noCadr) return -1;
  return FrameOffsets[frame];
}

void VID_SOFTWARE::ReleaseGridPoints() {
  delete[] GridPoints;
  delete[] GridFrameStart;
  GridPoints = nullptr;
  GridFrameStart = nullptr;
  GridPointCount = 0;
}

bool VID_SOFTWARE::Load(RESOURCE& file) {
  if (IsFormat100()) {
    SetHide(1);
    return true;
  }
  MappedFile = static_cast<const uint8_t*>(FFileMapping(file.GetFileName(), &mappedSize_));
  if (!MappedFile) {
    mappedSize_ = 0;
    Error(ERR_CREATE, "file mapping", 0);
    SetHide(1);
    return true;
  }
  // A bad palette is reported but does not end the load: FilePalette stays null and the frames are
  // still read. The second test keeps the 256 colours inside the mapping, because they are read
  // straight from it.
  if (IsPaletted()) {
    if (file.FindNext(FourCC("PAL ")) != RES_FOUND) {
      Error(ERR_LOAD, "PAL ", 0);
    } else if (file.ElementBytesLeft() < GetPaletteBytes() ||
               size_t(file.Tell()) + size_t(GetPaletteBytes()) > mappedSize_) {
      Error(ERR_LOAD, "PAL ", file.GetElementSize());
    } else {
      FilePalette = MappedFile + file.Tell();
    }
  }
  if (file.FindNext(FourCC("DATA")) != RES_FOUND) {
    Error(ERR_LOAD, "DATA", 0);
    ChooseLayer();
    return true;
  }
  FrameOffsets = new (std::nothrow) int[size_t(std::max<int>(noCadr, 1))];
  if (!FrameOffsets) {
    Error(ERR_MEMORY, "cadrShift", noCadr);
    return true;
  }
  // Set only once the offset table exists, so a type whose load ended earlier takes nothing off
  // VidMemoryBytes in its destructor.
  FrameBytes = file.GetChunkSize() + (IsPaletted() ? 2 * GetPaletteBytes() : 0);
  if (FilePalette) {
    for (int i = 0; i < 256; ++i) Palette[i] = Bytes32(FilePalette + 4 * i);
    std::copy(Palette, Palette + 256, LoadedPalette);
  }
  ReadFrames(file);
  VidMemoryBytes += FrameBytes;
  ChooseLayer();
  if (IsBuildVidZToGridZ() && IsPaletted() && IsFormat1()) RasteriseFrames();
  return true;
}

// The file stands at the first "DATA" element. Each frame's element is
// checked against itself before its data is used: a frame whose element is
// missing, too short, or names a frame that is not an earlier one is
// reported and has no data.
void VID_SOFTWARE::ReadFrames(RESOURCE& file) {
  const uint32_t data = FourCC("DATA");
  // Every frame starts without data, so the frames behind an early return keep -1.
  std::fill(FrameOffsets, FrameOffsets + std::max<int>(noCadr, 1), -1);
  for (int f = 0; f < noCadr; ++f) {
    // Load has already found the element of frame 0. A missing element ends the reading, while a
    // bad one costs just its own frame.
    if (f > 0 && file.NextElement(data) != RES_FOUND) {
      Error(ERR_LOAD, "DATA", f);
      return;
    }
    int32_t n = 0;
    if (file.ElementBytesLeft() < 4 || !file.ReadInt32(n)) {
      Error(ERR_LOAD, "DATA", f);
      continue;
    }
    if (n < 0 || n > file.ElementBytesLeft()) {
      Error(ERR_INVALID, "frame size", f);
      continue;
    }
    // The number must name an earlier frame, whose offset is already settled. Frame 5 may reuse
    // frame 3 and takes its offset, even if that is -1; naming 5 or 7 is reported.
    if (n == 2) {
      int16_t reused = 0;
      file.ReadInt16(reused);
      if (reused >= 0 && reused < f)
        FrameOffsets[f] = FrameOffsets[reused];
      else
        Error(ERR_INVALID, "reused frame", reused);
    } else {
      // A file position serves as an offset in the mapping, since the mapping begins at the start
      // of the file.
      FrameOffsets[f] = file.Tell();
      file.Skip(n);
    }
    if (file.ElementBytesLeft() >= 12) {
      // The array is made at the first link point found and starts zeroed, so frames without one
      // have a point at the origin.
      if (!LinkDots) LinkDots = new VECTOR3[size_t(noCadr)]();
      VECTOR3& dot = LinkDots[f];
      file.ReadFloat(dot.x);
      file.ReadFloat(dot.y);
      file.ReadFloat(dot.z);
    }
  }
}

// Expects a frame whose offset is not -1 and cells already set to the empty value. After false the
// cells may be partly filled and must be dropped.
bool VID_SOFTWARE::FillCells(int frame, int16_t* cells) const {
  auto bad = [&]() {
    Error(ERR_INVALID, "frame data", frame);
    return false;
  };
  if (size_t(FrameOffsets[frame]) >= mappedSize_) return bad();
  const uint8_t* p = MappedFile + FrameOffsets[frame];
  const uint8_t* const end = MappedFile + mappedSize_;
  auto has = [&](int64_t n) { return n >= 0 && end - p >= n; };
  if (!has(2)) return bad();
  const int records = int16_t(Bytes16(p));
  p += 2;
  // The records are stepped over at six bytes each; the four extra bytes are the first row and the
  // row count read next.
  if (records < 0 || !has(int64_t(records) * 6 + 4)) return bad();
  p += records * 6;
  const int firstRow = int16_t(Bytes16(p));
  const int rowCount = int16_t(Bytes16(p + 2));
  p += 4;
  if (rowCount < 0) return bad();
  const bool heights = HasZ();
  for (int r = 0; r < rowCount; ++r) {
    const int y = firstRow + r;
    int64_t x = 0;
    for (;;) {
      if (!has(2)) return bad();
      const int skip = p[0], count = p[1];
      p += 2;
      // Only a pair of zeros ends the row; a skip with a zero count just moves x on.
      if (skip == 0 && count == 0) break;
      x += skip;
      if (heights) {
        if (!has(int64_t(count) * 3)) return bad();
        for (int i = 0; i < count; ++i) {
          // The height also shifts the pixel's row. A sample of 1104 gives 138 - 128 = 10, so a
          // pixel at column 17, row 20 lands in row 30 and goes to cell column 2, cell row 3.
          const int z = (Bytes16(p + 2 * i) >> 3) - 128;
          const int64_t column = x + i, row = int64_t(y) + z;
          if (column < 0 || column >= kPixelLimit || row < 0 || row >= kPixelLimit) continue;
          int16_t& cell = cells[(row / 8) * kCellsPerSide + column / 8];
          // Up to 64 pixel places share a cell, and the highest sample wins.
          cell = std::max<int16_t>(cell, int16_t(z));
        }
        p += count * 3;
      } else {
        if (!has(count)) return bad();
        p += count;
        if (y >= 0 && y < kPixelLimit)
          for (int i = 0; i < count; ++i) {
            const int64_t column = x + i;
            if (column >= 0 && column < kPixelLimit) cells[(y / 8) * kCellsPerSide + column / 8] = 0;
          }
      }
      x += count;
    }
  }
  return true;
}

void VID_SOFTWARE::RasteriseFrames() {
  if (noCadr <= 0 || !FrameOffsets) return;
  std::vector<VECTOR3> points;
  std::vector<int16_t> cells(size_t(kCellsPerSide) * kCellsPerSide);
  int* starts = new int[size_t(noCadr)];
  for (int f = 0; f < noCadr; ++f) {
    // Noted before the frame is checked, so a frame without points still has a start. Frames
    // giving 3, 0 and 5 points start at 0, 3 and 3.
    starts[f] = int(points.size());
    if (FrameOffsets[f] < 0) continue;
    std::fill(cells.begin(), cells.end(), kEmptyCell);
    if (!FillCells(f, cells.data())) continue;
    AppendCellPoints(cells.data(), points);
  }
  // This clears GridFrameStart too, so the new table is put in place only afterwards.
  ReleaseGridPoints();
  StoreGridPoints(points.data(), int(points.size()));
  GridFrameStart = starts;
}
