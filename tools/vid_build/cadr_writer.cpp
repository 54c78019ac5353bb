/*
 * Encodes frames given as ARGB pixels into the bytes of a surface type and writes the whole type
 * as a resource file. WriteSurfaceVid drives the work: it puts down the HEAD, a palette if the
 * format word asks for one, then a CADR element per frame, whose pixels EncodeSurfacePixels turns
 * into 4 x 4 blocks or a run stream. The format word decides which extra fields go with pixels and
 * frames, so it must be complete before writing starts. BuildHeightMesh runs earlier and fills the
 * samples and indices that a frame brings along.
 */
#include "tools/vid_build/cadr_writer.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/file_utils.h"
#include "engine/foundation/resource.h"
#include "platform/gfx/image_file.h"
#include "platform/gfx/pixel_format.h"
#include "tools/vid_build/vid_writer.h"

namespace {

constexpr uint16_t kSurfaceBit = 0x40;
constexpr uint16_t kPaletted = 0x8;
constexpr uint16_t kLinkPoints = 0x200;
constexpr uint16_t kSkippedField = 0x800;
constexpr uint16_t kAlphaByte = 0x2000;
constexpr uint16_t kHeightBytes = 0x4;
constexpr int kMaxRun = 255;

bool IsBlock(D3DFORMAT f) { return f == D3DFMT_DXT1 || f == D3DFMT_DXT3 || f == D3DFMT_DXT5; }

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

// Block counts are rounded up, and texels beyond the image stay 0, transparent black: a 5 x 4
// frame gives two blocks, the second with only its first column filled.
std::vector<uint8_t> EncodeBlocks(D3DFORMAT format, const SURFACE_FRAME_SOURCE& frame) {
  std::vector<uint8_t> out;
  const int blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
  for (int by = 0; by < (frame.height + 3) / 4; ++by)
    for (int bx = 0; bx < (frame.width + 3) / 4; ++bx) {
      uint32_t in[16] = {};
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          const int px = bx * 4 + x, py = by * 4 + y;
          if (px < frame.width && py < frame.height) in[y * 4 + x] = frame.argb[size_t(py) * frame.width + px];
        }
      uint8_t block[16];
      plat::gfx::EncodeDxtBlock(format, in, block);
      out.insert(out.end(), block, block + blockBytes);
    }
  return out;
}

// Rows of Width rounded up to 4; transparent pixels and the padding of each
// row are skipped.
std::vector<uint8_t> EncodeStream(const SURFACE_VID_SOURCE& vid, const SURFACE_FRAME_SOURCE& frame) {
  const bool paletted = vid.format & kPaletted;
  const D3DFORMAT colourFormat = paletted ? D3DFMT_P8 : D3DFORMAT(vid.surfaceFormat);
  const int rowLength = (frame.width + 3) & ~3;
  const int64_t total = int64_t(rowLength) * frame.height;
  std::vector<uint8_t> out;
  // The position counts along padded rows while argb holds rows of the bare width, so it is split
  // into x and y before the lookup. At width 5 a row takes 8 positions, and 5, 6 and 7 count as
  // transparent.
  auto opaque = [&](int64_t at) {
    const int x = int(at % rowLength), y = int(at / rowLength);
    return x < frame.width && (frame.argb[size_t(y) * frame.width + x] >> 24) != 0;
  };
  int64_t at = 0;
  while (at < total) {
    // Each pass writes a skip byte, a count byte and then that many pixels. Longer stretches are
    // split: 300 transparent pixels before an opaque one become the pair 255, 0 and then a pair
    // with skip 45.
    int skip = 0;
    while (at < total && !opaque(at) && skip < kMaxRun) ++at, ++skip;
    int count = 0;
    const size_t countAt = out.size() + 1;
    out.push_back(uint8_t(skip));
    out.push_back(0);
    while (at < total && opaque(at) && count < kMaxRun) {
      const int x = int(at % rowLength), y = int(at / rowLength);
      const size_t i = size_t(y) * frame.width + x;
      uint8_t colour[4];
      plat::gfx::ArgbToRow(colourFormat, &frame.argb[i], 1, colour, paletted ? vid.palette.data() : nullptr);
      out.insert(out.end(), colour, colour + (paletted ? 1 : plat::gfx::GetFormatInfo(colourFormat).bitsPerPixel / 8));
      // The ARGB alpha alone decides whether a pixel is stored, so a separate alpha array changes
      // the byte written here but cannot bring back a skipped pixel.
      if (vid.format & kAlphaByte) out.push_back(i < frame.alpha.size() ? frame.alpha[i] : uint8_t(frame.argb[i] >> 24));
      if (vid.format & kHeightBytes) Put16(out, i < frame.heights.size() ? frame.heights[i] : 0);
      ++at, ++count;
    }
    out[countAt] = uint8_t(count);
    // A run of nothing would read as the end.
    if (skip == 0 && count == 0) out.resize(out.size() - 2);
  }
  // A pair of zero skip and zero count ends the stream.
  Put16(out, 0);
  return out;
}

}  // namespace

uint32_t PackHeightSample(int x, int y, float height) {
  // Takes the finest scale whose result still fits 10 bits. Height 0 gives 32 * 8 = 256 at shift
  // 3; height 100 would give 1056, so it drops to shift 2 and 528. Heights below -32 clamp to 0.
  int shift = 3;
  while (shift > 0 && (height + 32.0f) * float(1 << shift) > 1023.0f) --shift;
  const int v = std::clamp(int(std::lround((height + 32.0f) * float(1 << shift))), 0, 1023);
  return uint32_t(x & 0x3FF) | uint32_t(y & 0x3FF) << 10 | uint32_t(v) << 20 | uint32_t(shift) << 30;
}

void BuildHeightMesh(const std::vector<uint16_t>& heights, int width, int height, int step,
                     std::vector<uint32_t>& samples, std::vector<uint16_t>& indices) {
  samples.clear();
  indices.clear();
  if (width <= 0 || height <= 0 || step <= 0) return;
  // The last pixel is added whatever the step, so the mesh reaches the image's edge: size 10 with
  // step 4 gives 0, 4, 8, 9. A size of 1 gives a single line and therefore no triangles.
  auto axis = [step](int size) {
    std::vector<int> at;
    for (int p = 0; p < size - 1; p += step) at.push_back(p);
    at.push_back(size - 1);
    return at;
  };
  const std::vector<int> xs = axis(width), ys = axis(height);
  for (int y : ys)
    for (int x : xs) {
      const size_t i = size_t(y) * width + x;
      samples.push_back(PackHeightSample(x, y, i < heights.size() ? float(heights[i]) : 0.0f));
    }
  const int columns = int(xs.size());
  for (int r = 0; r + 1 < int(ys.size()); ++r)
    for (int c = 0; c + 1 < columns; ++c) {
      // Corners a and b lie on the upper row, d and e below them. With three columns the first
      // cell gives 0, 1, 3 and 1, 4, 3, both wound the same way.
      const uint16_t a = uint16_t(r * columns + c), b = uint16_t(a + 1), d = uint16_t(a + columns), e = uint16_t(d + 1);
      indices.insert(indices.end(), {a, b, d, b, e, d});
    }
}

std::vector<uint8_t> EncodeSurfacePixels(const SURFACE_VID_SOURCE& vid, const SURFACE_FRAME_SOURCE& frame) {
  if (!frame.stored.empty()) return frame.stored;
  if (frame.height <= 0 || frame.width <= 0 || frame.argb.size() < size_t(frame.width) * size_t(frame.height)) return {};
  const D3DFORMAT f = D3DFORMAT(vid.surfaceFormat);
  return IsBlock(f) ? EncodeBlocks(f, frame) : EncodeStream(vid, frame);
}

bool WriteSurfaceVid(const STRING& file, const SURFACE_VID_SOURCE& vid, std::string& error) {
  const uint16_t format = uint16_t(vid.format | kSurfaceBit);
  const STRING temp = file + ".tmp";
  RESOURCE res;
  if (res.Create(temp, FourCC("VID ")) != 0) {
    error = std::string("cannot create ") + temp.c_str();
    return false;
  }
  // Success is 0 for the element calls and for Write, but true for the typed writers, hence the
  // mixed tests. The chain stops at the first failure.
  bool ok = res.BeginElement(FourCC("HEAD")) == 0 &&
            WriteVidFileHead(res, format, vid.defaultFrameSpeed, int16_t(vid.frames.size()), vid.frameWidth,
                             vid.frameHeight) &&
            res.WriteInt32(vid.surfaceFormat) && res.WriteInt32(vid.meshMode);
  // The fields so far take 18 bytes; FxMode brings them to 22 and the 12 zero bytes of the empty
  // fast-load entry to 34.
  if (ok && vid.headBytes > 18) ok = res.WriteInt32(vid.fxMode);
  if (ok && vid.headBytes > 22) {
    const uint8_t noEntry[12] = {};
    ok = res.Write(noEntry, sizeof noEntry) == 0;
  }
  ok = ok && res.EndElement() == 0;
  if (ok && (format & kPaletted)) {
    ok = res.BeginElement(FourCC("PAL ")) == 0;
    for (int i = 0; ok && i < 256; ++i) ok = res.WriteUInt32(i < int(vid.palette.size()) ? vid.palette[size_t(i)] : 0);
    ok = ok && res.EndElement() == 0;
  }
  for (const SURFACE_FRAME_SOURCE& frame : vid.frames) {
    if (!ok) break;
    ok = res.BeginElement(FourCC("CADR")) == 0;
    if (ok && frame.repeatOf >= 0) {
      // A repeat holds nothing but the frame number, so its link point, mesh and pixels are left
      // out.
      ok = res.WriteInt32(frame.repeatOf) && res.EndElement() == 0;
      continue;
    }
    if (ok && (format & kLinkPoints)) ok = res.WriteFloat(frame.link[0]) && res.WriteFloat(frame.link[1]) && res.WriteFloat(frame.link[2]);
    ok = ok && res.WriteUInt16(uint16_t(frame.indices.size()));
    if (ok && (format & kSkippedField)) ok = res.WriteUInt16(0);
    ok = ok && res.WriteUInt16(uint16_t(frame.samples.size())) && res.WriteInt16(int16_t(frame.width)) &&
         res.WriteInt16(int16_t(frame.height)) && res.WriteInt16(int16_t(frame.left)) &&
         res.WriteInt16(int16_t(frame.top));
    for (uint16_t i : frame.indices) ok = ok && res.WriteUInt16(i);
    for (uint32_t s : frame.samples) ok = ok && res.WriteUInt32(s);
    const std::vector<uint8_t> pixels = EncodeSurfacePixels(vid, frame);
    if (ok && !pixels.empty()) ok = res.Write(pixels.data(), int(pixels.size())) == 0;
    ok = ok && res.EndElement() == 0;
  }
  // Close comes first in the expression so that it runs even after a failed write. The target is
  // replaced only by renaming a temporary file that was written and closed without error.
  ok = res.Close() == 0 && ok;
  if (!ok || RenameFile(temp, file) != 0) {
    RemoveFile(temp);
    error = std::string("cannot write ") + file.c_str();
    return false;
  }
  return true;
}

bool FrameFromImage(const std::string& file, SURFACE_FRAME_SOURCE& frame, std::string& error) {
  plat::gfx::Image image;
  if (!plat::gfx::ReadImageFile(file, image, error)) return false;
  frame.width = image.width;
  frame.height = image.height;
  frame.argb = image.ToArgb();
  return true;
}
