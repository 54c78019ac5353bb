// Palette ".vid" files: the frames as run-length rows of palette indexes,
// with height samples when the format asks for them.
#include <algorithm>

#include "engine/foundation/resource.h"
#include "tools/vid_build/vid_writer.h"

namespace {

// Stores the low byte first: 0x1234 becomes 34 12.
void Put16(std::vector<uint8_t>& out, int v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(unsigned(v) >> 8));
}

// A pixel's height as its stored sample: (z + 128) << 3.
uint16_t HeightSample(int z) { return uint16_t((std::clamp(z, -128, 8063) + 128) << 3); }

// One run: the skip, the count and the pixels; runs are at most 255 pixels.
void PutRun(std::vector<uint8_t>& out, const PALETTE_FRAME& frame, int row, int skip, int from, int count,
            bool heights) {
  out.push_back(uint8_t(skip));
  out.push_back(uint8_t(count));
  const size_t at = size_t(row) * size_t(frame.width);
  // All heights of a run come before its first index. Without `z` each sample is that of height 0:
  // 128 << 3 = 1024, stored as 00 04.
  if (heights)
    for (int i = 0; i < count; ++i) Put16(out, HeightSample(frame.z.empty() ? 0 : frame.z[at + size_t(from + i)]));
  // The caller passes only pixels with an index of 0 or more, so the -1 mark is never cut down to
  // a byte.
  for (int i = 0; i < count; ++i) out.push_back(uint8_t(frame.index[at + size_t(from + i)]));
}

}  // namespace

// Reads `index` without checking its size, so it must hold width * height entries; WritePaletteVid
// checks this before the call.
std::vector<uint8_t> EncodePaletteFrame(const PALETTE_FRAME& frame, bool heights) {
  auto opaque = [&frame](int x, int y) { return frame.index[size_t(y) * size_t(frame.width) + size_t(x)] >= 0; };
  auto rowHasPixel = [&](int y) {
    for (int x = 0; x < frame.width; ++x)
      if (opaque(x, y)) return true;
    return false;
  };
  int first = 0, last = -1;
  while (first < frame.height && !rowHasPixel(first)) ++first;
  for (int y = frame.height - 1; y >= first; --y)
    if (rowHasPixel(y)) {
      last = y;
      break;
    }
  // A frame without pixels leaves `first` at the height and `last` at -1. Resetting `first` gives
  // a row count of 0, and the data is just three 16-bit zeros.
  if (last < first) first = 0;
  std::vector<uint8_t> out;
  Put16(out, 0);  // no header records
  Put16(out, first);
  Put16(out, last - first + 1);
  for (int y = first; y <= last; ++y) {
    int x = 0;
    // Each turn finds one gap and the pixels after it. The row -1 -1 7 8 -1 becomes 02 02 07 08
    // and then the end mark, without heights.
    for (;;) {
      int start = x;
      while (start < frame.width && !opaque(start, y)) ++start;
      // Empty pixels at the end of a row are not stored.
      if (start >= frame.width) break;
      int end = start;
      while (end < frame.width && opaque(end, y)) ++end;
      int skip = start - x;
      // A long gap takes runs without pixels (a skip of 255 and a count of 0).
      for (; skip > 255; skip -= 255) {
        out.push_back(255);
        out.push_back(0);
      }
      // Only the first piece carries the skip: 300 pixels after a gap of 600 give 255/0, 255/0,
      // 90/255 and 0/45.
      for (int from = start; from < end; from += 255) {
        PutRun(out, frame, y, skip, from, std::min(255, end - from), heights);
        skip = 0;
      }
      x = end;
    }
    // No run looks like this mark, since a skip of 0 always comes with a count of at least 1.
    Put16(out, 0);  // the end of the row
  }
  return out;
}

bool WritePaletteVid(RESOURCE& res, const PALETTE_VID& vid) {
  // The copy takes its frame count from the vector, whatever `vid.head.frames` holds.
  VID_FILE_HEAD head = vid.head;
  head.frames = int16_t(vid.frames.size());
  if (res.BeginElement(FourCC("HEAD")) != 0 || !WriteVidFileHead(res, head) || res.EndElement() != 0)
    return false;
  if (vid.head.format & VID_FORMAT_PALETTE) {
    if (res.BeginElement(FourCC("PAL ")) != 0) return false;
    bool ok = true;
    for (uint32_t c : vid.palette) ok = res.WriteUInt32(c) && ok;
    if (res.EndElement() != 0 || !ok) return false;
  }
  const bool heights = vid.head.format & VID_FORMAT_HEIGHTS;
  for (const PALETTE_FRAME& frame : vid.frames) {
    const size_t pixels = size_t(std::max(frame.width, 0)) * size_t(std::max(frame.height, 0));
    // A frame that reuses another is not checked, because its own pixels are never read.
    if (frame.reuse < 0 && (frame.index.size() != pixels || (!frame.z.empty() && frame.z.size() != pixels)))
      return false;
    if (res.BeginElement(FourCC("DATA")) != 0) return false;
    bool ok;
    if (frame.reuse >= 0) {
      // The length 2 covers just the frame number. Encoded pixels take at least 6 bytes, so the
      // two forms differ in length.
      ok = res.WriteInt32(2) && res.WriteInt16(int16_t(frame.reuse));
    } else {
      std::vector<uint8_t> data = EncodePaletteFrame(frame, heights);
      ok = res.WriteInt32(int32_t(data.size())) && res.Write(data.data(), int(data.size())) == 0;
    }
    // The link follows the data and is not counted in the length before it.
    if (frame.hasLink) ok = ok && res.WriteFloat(frame.link[0]) && res.WriteFloat(frame.link[1]) &&
                            res.WriteFloat(frame.link[2]);
    if (res.EndElement() != 0 || !ok) return false;
  }
  return true;
}
