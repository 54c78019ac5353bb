// CADR_DATA: one frame of a surface sprite type. The record points into its
// type's frame data (a mapped ".vid" file or the fast-load data file) and
// makes the frame's texture and height mesh only when the frame is first
// drawn. Every frame that holds a texture is in one program-wide ring, most
// recently used first; before a new texture is made, frames idle for a while
// are unloaded, sooner when frame textures take much memory.
//
// Frame data of one frame, at the type's frame data + DataOffset:
//   uint16 indices[IndexCount]     three per triangle
//   uint32 samples[SampleCount]    packed height samples (UnpackSample*)
//   pixels                         the run-length stream below, or the raw
//                                  DXT blocks of a block-compressed type
// Pixel stream: runs of [uint8 skip][uint8 count][count pixels], ended by a
// 16-bit zero; rows of Width rounded up to 4 pixels, skips crossing row ends.
// A stored pixel is its colour (a palette index, or the surface format's
// bytes), then one alpha byte (format word 0x2000), then two height bytes
// (format word 0x4).
#pragma once

#include <cstdint>

#include "engine/foundation/text_string.h"
#include "platform/gfx/d3d9.h"

class TEXTURE;
class VID_SURFACE;

// Packed height sample: x bits 0-9, y bits 10-19, v bits 20-29, shift s bits
// 30-31; the height is v / 2^s - 32.
float UnpackSampleX(uint32_t sample);
float UnpackSampleY(uint32_t sample);
float UnpackSampleZ(uint32_t sample);

// The height range a record has until CalcZRange has run.
constexpr float CADR_Z_UNSET = -999999.0f;
// The lowest height of a frame that has no height samples.
constexpr float CADR_Z_FLAT = 0.0012f;

class CADR_DATA {
 public:
  CADR_DATA();
  ~CADR_DATA() = default;
  // Copies the frame's description (sizes, counts, data offset, height
  // range); the copy makes its own texture and buffers and starts outside
  // the ring, so that no two records ever own the same device object.
  CADR_DATA& operator=(const CADR_DATA& other);
  CADR_DATA(const CADR_DATA&) = delete;

  // Makes the texture when needed and selects it on the stage.
  void GetTexture(VID_SURFACE* owner, unsigned stage);
  // Makes the index and vertex buffers when needed and sets them on the device.
  void LoadMesh(VID_SURFACE* owner);
  // Computes HeightMin and HeightMax once.
  void CalcZRange(VID_SURFACE* owner);
  // Releases texture and buffers, fixing the counters, and leaves the ring.
  void Unload();
  // Releases texture and buffers without touching counters or ring: the
  // frame array of a type is going away.
  void Free();
  void Unlink();
  void PushFront();
  void Error(unsigned kind, const STRING& text, int value) const;

  bool IsInRing() const { return RingNext != nullptr; }
  // The frame's pixels (after indices and samples) within the type's data.
  int64_t PixelOffset() const { return int64_t(DataOffset) + int64_t(IndexCount) * 2 + int64_t(SampleCount) * 4; }

  uint32_t LastUse = 0;
  CADR_DATA* RingPrev = nullptr;
  CADR_DATA* RingNext = nullptr;
  uint16_t IndexCount = 0;
  uint16_t SampleCount = 0;
  int16_t Width = 0;
  int16_t Height = 0;
  int16_t Left = 0;
  int16_t Top = 0;
  int32_t DataOffset = 0;
  // Indices and vertices of all earlier frames of the type: where this
  // frame's part of the type's mesh begins (FillFrameBases).
  int32_t IndexBase = 0;
  int32_t VertexBase = 0;
  float HeightMax = 10.0f;
  float HeightMin = CADR_Z_UNSET;
  TEXTURE* Texture = nullptr;
  IDirect3DVertexBuffer9* VertexBuffer = nullptr;
  IDirect3DIndexBuffer9* IndexBuffer = nullptr;

 private:
  bool CreateTexture(VID_SURFACE* owner, int index);
  void FillTexture(VID_SURFACE* owner, int index);
  void CreateIndexBuffer(IDirect3DDevice9* device, const uint8_t* data);
  void CreateVertexBuffer(VID_SURFACE* owner, IDirect3DDevice9* device, const uint8_t* data);
};

// Running sums of the frames' index and sample counts: frame k starts where
// frame k - 1 ends. The loaders run it once the records are read.
void FillFrameBases(CADR_DATA* frames, int count);

// The most recently used frame with a texture; its RingPrev is the least
// recently used one. Null while no frame holds a texture.
extern CADR_DATA* FrameRingHead;
// Bytes of all frame textures, of all mesh vertex buffers and of all mesh
// index buffers.
extern int64_t FrameTextureBytes;
extern int64_t MeshVertexBytes;
extern int64_t MeshIndexBytes;

// The vertex format of the height meshes on the current device.
DWORD MeshVertexFvf();

// The real-time stamp of the current frame: the map's frame stamp, or the
// platform's multimedia timer while there is no map.
uint32_t FrameRealTime();

// Frame textures idle for longer than this may be unloaded, when they take
// more than the byte threshold; past the second limit whatever they take.
constexpr uint32_t FRAME_IDLE_MS = 5000;
constexpr uint32_t FRAME_IDLE_ALWAYS_MS = 20000;
// Little-endian values of frame data.
inline uint32_t FrameDataU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t FrameDataU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// DXT1, DXT3 and DXT5 frames hold blocks in place of a pixel stream: rows of
// 4 x 4 blocks of 8 (DXT1) or 16 bytes.
bool IsBlockFormat(int surfaceFormat);
int64_t FrameBlockRowBytes(int surfaceFormat, int width);
int64_t FrameBlockBytes(int surfaceFormat, int width, int height);

// Walks a pixel stream from `start`, never reading at or past `end`.
// `run`(place of its first pixel in the stream's rows, skip, count, bytes of
// its stored pixels) returns false to stop. Returns the stream's bytes up to
// and with its closing zero (or where `run` stopped), -1 when the stream
// breaks out of [start, end).
template <typename RUN>
int64_t WalkPixelStream(const uint8_t* start, const uint8_t* end, int storedBytes, RUN run) {
  const uint8_t* p = start;
  int64_t at = 0;
  for (;;) {
    if (end - p < 2) return -1;
    const int skip = p[0], count = p[1];
    p += 2;
    if (skip == 0 && count == 0) return p - start;
    at += skip;
    if (end - p < int64_t(count) * storedBytes) return -1;
    if (!run(at, skip, count, p)) return p - start;
    at += count;
    p += int64_t(count) * storedBytes;
  }
}

// The byte threshold of eviction: fixed in the first edition, taken from the
// device's available texture memory (in units of 2^20 bytes) in the later one.
int64_t FrameEvictionBytes(uint32_t availableTextureMemory);
// The later edition's budget for a video-memory figure in units of 2^20
// bytes: 256,000,000 from 1024 on, 192,000,000 from 384, 128,000,000 from
// 256, else 90,000,000.
int64_t FrameTextureBudget(uint32_t megabytes);
// Rows of a frame texture: the height rounded up to 4; in the later edition
// a frame with format bit 0x2000 gets twice the height plus 3, rounded down
// to 4 (a second picture below the first).
int FrameTextureHeight(uint16_t format, int height);
