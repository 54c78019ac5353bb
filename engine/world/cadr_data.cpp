/*
 * Builds the device objects of sprite frames when they are asked for, from the frame data their
 * owner holds, and gives them up when memory runs short. GetTexture creates, fills and selects the
 * texture. LoadMesh has to come after it, because the vertices carry coordinates scaled by the
 * texture's size. Textured frames of owners that are not resident form a circular list from the
 * latest used, FrameRingHead, to the longest unused, its RingPrev, and eviction starts at that
 * end.
 */
#include "engine/world/cadr_data.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/render/format_names.h"
#include "engine/render/frame_texture_ring.h"
#include "engine/render/graph.h"
#include "engine/render/texture.h"
#include "engine/world/vid_surface.h"
#include "engine/world/world_host.h"
#include "platform/base/clock.h"

CADR_DATA* FrameRingHead = nullptr;
// Counts the textures of resident owners too, although those frames are not in the ring. It can
// therefore stay above the eviction threshold with the ring already empty.
int64_t FrameTextureBytes = 0;
int64_t MeshVertexBytes = 0;
int64_t MeshIndexBytes = 0;

namespace {

// Screen proportion of map heights: a height h moves a point h / 0.7070602
// pixels up the screen.
constexpr float kHeightToScreen = 0.7070602f;
// Texture creation flags of frames held in the type's data: default pool,
// written through the system-memory copy.
constexpr unsigned kFrameTextureFlags = TEXTURE::KIND_VIDEO;
// An index buffer that could not be made frees at least this much before its
// one retry; a vertex buffer retries this often, one frame freed each time.
constexpr int64_t kIndexBufferEvictBytes = 100000;
constexpr int kVertexBufferRetries = 10;
// Vertex sizes: position only where vertex shaders compute the texture
// coordinates, else position and one coordinate pair.
constexpr unsigned kShaderVertexBytes = 12;
constexpr unsigned kFixedVertexBytes = 20;
constexpr DWORD kShaderVertexFvf = D3DFVF_XYZ;
constexpr DWORD kFixedVertexFvf = D3DFVF_XYZ | D3DFVF_TEX1;
// The byte that opens a palette colour's alpha bit in A1R5G5B5.
constexpr uint16_t kAlphaBit = 0x8000;

// The ring as the texture class sees it when video memory runs out.
class RING_VIEW : public FRAME_TEXTURE_RING {
 public:
  bool IsEmpty() const override { return FrameRingHead == nullptr; }
  int64_t GetBytes() const override { return FrameTextureBytes; }
  void UnloadOldest() override {
    if (FrameRingHead) FrameRingHead->RingPrev->Unload();
  }
};
RING_VIEW g_ringView;

// Registered as soon as the program starts, so that the texture class's
// out-of-memory eviction unloads frames of this ring.
const bool g_ringRegistered = [] {
  // This has to stay below g_ringView: objects of one source file are initialised in the order of
  // their definition, so the view exists before its address is handed out.
  SetFrameTextureRing(&g_ringView);
  return true;
}();

IDirect3DDevice9* FrameDevice() { return GlobalGraph ? GlobalGraph->GetDevice() : nullptr; }
bool SoftwareVertices() { return GlobalGraph && GlobalGraph->IsSoftwareVertexProcessing(); }
// The answer must not change while a vertex buffer lives: Unload subtracts from MeshVertexBytes by
// this size what CreateVertexBuffer added by it, and LoadMesh uses it as the stream stride.
unsigned VertexBytes() {
  return GlobalGraph && GlobalGraph->GetVertexShaderVersion() >= 0x100 ? kShaderVertexBytes : kFixedVertexBytes;
}


int RoundUp4(int v) { return (v + 3) & ~3; }

// Writes the pixel stream of one frame into a locked texture. Every run is
// held to the rows of the stream (Width rounded up to 4, Height rows), to
// the locked rectangle and to the end of the frame data; a stream that
// breaks out of them stops the frame with a report.
class PIXEL_WRITER {
 public:
  PIXEL_WRITER(const VID_SURFACE& owner, const CADR_DATA& frame, D3DFORMAT target, uint8_t* bits, int pitch)
      : owner_(owner), target_(target), bits_(bits), pitch_(pitch), width_(frame.Width),
        rowLength_(RoundUp4(frame.Width)), height_(frame.Height), targetBytes_(FormatBitsPerPixel(target) / 8),
        stored_(owner.StoredPixelBytes()), colour_(owner.ColourBytes()) {}

  // False when the stream is broken (the pixels written so far stay).
  bool Write(const uint8_t* stream, const uint8_t* end) {
    if (!KnownTarget()) return false;
    // Pixels the stream skips normally end up zero, so the texture is cleared first. For an R8G8B8
    // source the old content stays, because Put combines the new bytes with it.
    const bool keepSkipped = owner_.SurfaceFormat == int(D3DFMT_R8G8B8);
    if (!keepSkipped)
      for (int y = 0; y < height_; ++y) std::memset(bits_ + size_t(y) * size_t(pitch_), 0, size_t(width_) * targetBytes_);
    const int64_t total = int64_t(rowLength_) * height_;
    bool inside = true;
    const int64_t used = WalkPixelStream(stream, end, stored_, [&](int64_t at, int, int count, const uint8_t* p) {
      // The whole run is checked before any of it is written. A frame 6 wide and 2 high has rows
      // of 8 and a total of 16: a run of 2 at position 14 fits, a run of 3 there stops the walk.
      inside = at + count <= total;
      if (!inside) return false;
      // One division per run; the pixels of a run step along the rows.
      int x = int(at % rowLength_), y = int(at / rowLength_);
      for (int i = 0; i < count; ++i, p += stored_) {
        if (x < width_) Put(x, y, p);  // not the padding of a row rounded up to 4
        if (++x == rowLength_) x = 0, ++y;
      }
      return true;
    });
    // Both tests are needed: a negative result marks a stream the walk itself could not follow,
    // while inside catches a run that leaves the frame.
    return used >= 0 && inside;
  }

 private:
  bool KnownTarget() const {
    // Palette pixels are expanded while being written, so their target is 32-bit or any two-byte
    // format. Other pixels are copied as they are and need a target of equal size, except that
    // three colour bytes may go into a four-byte texture.
    if (owner_.IsPaletted()) return target_ == D3DFMT_A8R8G8B8 || targetBytes_ == 2;
    return targetBytes_ == colour_ || (colour_ == 3 && targetBytes_ == 4);
  }

  void Put(int x, int y, const uint8_t* pixel) {
    uint8_t* out = bits_ + size_t(y) * size_t(pitch_) + size_t(x) * size_t(targetBytes_);
    if (owner_.IsPaletted()) {
      const uint32_t c = owner_.PaletteColour(pixel[0]);
      if (target_ == D3DFMT_A8R8G8B8) {
        std::memcpy(out, &c, 4);
      } else {
        // Each colour part keeps its upper five bits and the palette's own alpha is replaced by a
        // set bit. The colour 0xFFFF8000 has parts 31, 16 and 0 and becomes 0xFE00.
        const uint16_t w = uint16_t(kAlphaBit | ((c >> 19) & 0x1F) << 10 | ((c >> 11) & 0x1F) << 5 | ((c >> 3) & 0x1F));
        std::memcpy(out, &w, 2);
      }
    } else if (colour_ == 3) {
      // Combined into what is there; a texture that became 32-bit keeps its alpha.
      for (int b = 0; b < 3; ++b) out[b] |= pixel[b];
      if (targetBytes_ == 4) out[3] = 0xFF;
    } else {
      std::memcpy(out, pixel, size_t(colour_));
    }
  }

  const VID_SURFACE& owner_;
  D3DFORMAT target_;
  uint8_t* bits_;
  int pitch_;
  int width_, rowLength_, height_;
  int targetBytes_, stored_, colour_;
};

}  // namespace

float UnpackSampleX(uint32_t sample) { return float(sample & 0x3FF); }
float UnpackSampleY(uint32_t sample) { return float((sample >> 10) & 0x3FF); }
// The top two bits choose the precision of the ten-bit height: the value is divided by 1, 2, 4 or
// 8, then lowered by 32. A value of 512 with selector 3 gives 512 / 8 - 32 = 32. The largest
// possible height is 1023 - 32 = 991.
float UnpackSampleZ(uint32_t sample) {
  const uint32_t v = (sample >> 20) & 0x3FF, s = sample >> 30;
  return float(v) / float(1u << s) - 32.0f;
}

bool IsBlockFormat(int format) {
  return format == int(D3DFMT_DXT1) || format == int(D3DFMT_DXT3) || format == int(D3DFMT_DXT5);
}
// Compressed pixels are stored in blocks of 4 by 4, so a width of 10 takes 3 blocks: 24 bytes in
// DXT1, 48 in the other two formats.
int64_t FrameBlockRowBytes(int format, int width) {
  return int64_t((width + 3) / 4) * (format == int(D3DFMT_DXT1) ? 8 : 16);
}
int64_t FrameBlockBytes(int format, int width, int height) {
  return FrameBlockRowBytes(format, width) * ((height + 3) / 4);
}

DWORD MeshVertexFvf() { return VertexBytes() == kShaderVertexBytes ? kShaderVertexFvf : kFixedVertexFvf; }

uint32_t FrameRealTime() { return GlobalWorld ? GlobalWorld->FrameRealTime() : plat::TimeGetTime(); }

int64_t FrameEvictionBytes(uint32_t availableTextureMemory) {
  if (!IsLaterEdition()) return 64000000;
  // The shift turns bytes into megabytes, the unit FrameTextureBudget expects: 536870912 bytes
  // become 512, which selects the budget of 192000000.
  return FrameTextureBudget(availableTextureMemory >> 20);
}

int64_t FrameTextureBudget(uint32_t mb) {
  if (mb >= 1024) return 256000000;
  if (mb >= 384) return 192000000;
  if (mb >= 256) return 128000000;
  return 90000000;
}

// Each base is the sum of the counts of the frames before it. If the first frame has 6 indices and
// 4 samples, the second starts at index 6 and vertex 4. A null array leaves the loop at once.
void FillFrameBases(CADR_DATA* frames, int count) {
  int32_t indices = 0, vertices = 0;
  for (int f = 0; frames && f < count; ++f) {
    frames[f].IndexBase = indices;
    frames[f].VertexBase = vertices;
    indices += frames[f].IndexCount;
    vertices += frames[f].SampleCount;
  }
}

int FrameTextureHeight(uint16_t format, int height) {
  // The later edition keeps a second picture of the frame below the first.
  if (IsLaterEdition() && (format & FORMAT_ALPHA_BYTE)) return (2 * height + 3) & ~3;
  return RoundUp4(height);
}

CADR_DATA::CADR_DATA() = default;

// Copies the measurements and offsets but not the texture, the buffers or the ring links. Those
// belong to one frame each: sharing them would release them twice and corrupt the ring.
CADR_DATA& CADR_DATA::operator=(const CADR_DATA& o) {
  if (this == &o) return *this;
  IndexCount = o.IndexCount;
  SampleCount = o.SampleCount;
  Width = o.Width;
  Height = o.Height;
  Left = o.Left;
  Top = o.Top;
  DataOffset = o.DataOffset;
  IndexBase = o.IndexBase;
  VertexBase = o.VertexBase;
  HeightMax = o.HeightMax;
  HeightMin = o.HeightMin;
  LastUse = o.LastUse;
  return *this;
}

void CADR_DATA::Error(unsigned kind, const STRING& text, int value) const {
  if (ErrorLog) ErrorLog->Error("CADR_DATA", kind, text.c_str(), value);
}

// ---- the ring ----------------------------------------------------------------

void CADR_DATA::PushFront() {
  if (!FrameRingHead) {
    RingPrev = RingNext = this;
  } else {
    RingNext = FrameRingHead;
    // The old tail has to be read from the head before the head's RingPrev is overwritten below.
    RingPrev = FrameRingHead->RingPrev;
    RingPrev->RingNext = this;
    FrameRingHead->RingPrev = this;
  }
  FrameRingHead = this;
}

void CADR_DATA::Unlink() {
  // A null RingNext means the frame is not in the ring. That makes the call harmless for frames of
  // resident owners and for a frame's first use.
  if (!RingNext) return;
  if (RingNext == this) {
    FrameRingHead = nullptr;
  } else {
    if (FrameRingHead == this) FrameRingHead = RingNext;
    RingPrev->RingNext = RingNext;
    RingNext->RingPrev = RingPrev;
  }
  RingPrev = RingNext = nullptr;
}

// ---- unloading -----------------------------------------------------------------

void CADR_DATA::Unload() {
  if (Texture) {
    // The size must be taken off while the texture still exists to be asked. Unlinking belongs to
    // this branch because a frame enters the ring only with a texture, and the eviction loops end
    // because each unload shortens the ring.
    FrameTextureBytes -= Texture->GetByteSize();
    delete Texture;
    Texture = nullptr;
    Unlink();
  }
  if (IndexBuffer) {
    MeshIndexBytes -= int64_t(IndexCount) * 2;
    IndexBuffer->Release();
    IndexBuffer = nullptr;
  }
  if (VertexBuffer) {
    MeshVertexBytes -= int64_t(SampleCount) * VertexBytes();
    VertexBuffer->Release();
    VertexBuffer = nullptr;
  }
}

void CADR_DATA::Free() {
  delete Texture;
  Texture = nullptr;
  if (IndexBuffer) IndexBuffer->Release();
  if (VertexBuffer) VertexBuffer->Release();
  IndexBuffer = nullptr;
  VertexBuffer = nullptr;
}

// ---- the texture -----------------------------------------------------------------

void CADR_DATA::GetTexture(VID_SURFACE* owner, unsigned stage) {
  // A frame of height 0 has no texture and is left alone. If creation fails, Texture stays null
  // and the next call tries again.
  if (!Texture && Height != 0) {
    const int index = owner->FrameIndex(this);
    if (!CreateTexture(owner, index)) return;
  }
  if (!Texture) return;
  Texture->Select(stage);
  LastUse = FrameRealTime();
  // Moving the frame to the front at each use keeps the ring sorted by LastUse, which the eviction
  // in CreateTexture relies on. Frames of a resident owner are not entered, so that eviction does
  // not reach them.
  if (!owner->IsResident()) {
    Unlink();
    PushFront();
  }
}

bool CADR_DATA::CreateTexture(VID_SURFACE* owner, int index) {
  D3DFORMAT format = D3DFORMAT(owner->SurfaceFormat);
  // Palette frames get a texture of real colours, 32-bit or 16-bit, and PIXEL_WRITER looks each
  // pixel up in the palette.
  if (format == D3DFMT_P8)
    format = owner->IsFormat2() || (GlobalGraph && GlobalGraph->IsFullColourFrames()) ? D3DFMT_A8R8G8B8
                                                                                      : D3DFMT_A1R5G5B5;

  // Frames idle for a while go first, sooner while frame textures take much memory.
  const uint32_t now = FrameRealTime();
  const int64_t threshold =
      IsLaterEdition() ? FrameTextureBudget(GlobalGraph ? GlobalGraph->GetVideoMemory() : 0) : FrameEvictionBytes(0);
  while (FrameRingHead) {
    CADR_DATA* oldest = FrameRingHead->RingPrev;
    // The unsigned difference stays right when the clock wraps past its 32 bits.
    const uint32_t idle = now - oldest->LastUse;
    // A frame idle no longer than FRAME_IDLE_MS stays whatever the memory use. Beyond that it goes
    // if the textures exceed the threshold, or once it has been idle longer than
    // FRAME_IDLE_ALWAYS_MS. The loop can stop at the first frame it keeps, since all others in the
    // ring were used more recently.
    if (idle <= FRAME_IDLE_MS || (FrameTextureBytes <= threshold && idle <= FRAME_IDLE_ALWAYS_MS)) break;
    oldest->Unload();
  }

  if (owner->HasImageFrames()) {
    const STRING file = owner->FileName.IncrementNumber(index);
    // Text sheets have opaque black keyed out; a key of 0 turns colour keying off in D3DX.
    const D3DCOLOR key = owner->SpriteClass == B_TEXT ? 0xFF000000u : 0;
    D3DXIMAGE_INFO info{};
    std::unique_ptr<TEXTURE> t = TEXTURE::CreateFromFile(file, key, &info);
    if (t->IsCreated()) {
      Texture = t.release();
      const bool sheet = owner->SpriteClass == B_TEXT;
      // For a glyph sheet the frame takes the size of one cell less one pixel, not that of the
      // whole image.
      Width = int16_t(sheet ? int(info.Width) / GLYPH_SHEET_SIDE - 1 : int(info.Width));
      Height = int16_t(sheet ? int(info.Height) / GLYPH_SHEET_SIDE - 1 : int(info.Height));
    }
  } else {
    auto t = std::make_unique<TEXTURE>(RoundUp4(Width), FrameTextureHeight(owner->Format, Height), format,
                                       kFrameTextureFlags);
    if (t->IsCreated()) Texture = t.release();
  }
  if (!Texture) {
    owner->Error(ERR_CREATE, "texture", index);
    return false;
  }
  FrameTextureBytes += Texture->GetByteSize();
  // Image frames arrive filled from their file. For the others a failed fill is reported but the
  // texture still counts as created, so the frame is not built anew at every use.
  if (!owner->HasImageFrames()) FillTexture(owner, index);
  return true;
}

void CADR_DATA::FillTexture(VID_SURFACE* owner, int index) {
  RECT rect{0, 0, Width, Height};
  if (owner->IsFormat10()) rect.left = TEXTURE::LOCK_POWER2_LEFT;
  int pitch = 0;
  auto* bits = static_cast<uint8_t*>(Texture->Lock(pitch, &rect));
  if (!bits) {
    owner->Error(ERR_LOCK, "texture", index);
    return;
  }
  const int64_t start = PixelOffset();
  // The length is not known yet, so just the start is asked for; block formats ask again below
  // with their full size.
  const uint8_t* data = owner->FrameBytes(start, 0);
  bool ok = data != nullptr && Width > 0 && Height > 0;
  if (ok && IsBlockFormat(owner->SurfaceFormat)) {
    const int64_t rowBytes = FrameBlockRowBytes(owner->SurfaceFormat, Width);
    const int rows = (Height + 3) / 4;
    data = owner->FrameBytes(start, rowBytes * rows);
    // Blocks are copied undecoded, which makes sense only if the texture really has the format of
    // the data.
    ok = data != nullptr && Texture->GetFormat() == D3DFORMAT(owner->SurfaceFormat);
    // Rows are copied one by one because the locked pitch may be larger than a row of blocks.
    for (int r = 0; ok && r < rows; ++r)
      std::memcpy(bits + size_t(r) * size_t(pitch), data + r * rowBytes, size_t(rowBytes));
  } else if (ok) {
    const uint8_t* end = owner->FrameData + owner->FrameDataSize;
    ok = PIXEL_WRITER(*owner, *this, Texture->GetFormat(), bits, pitch).Write(data, end);
  }
  Texture->Unlock();
  if (!ok) owner->Error(ERR_LOAD, "frame data", index);
}

// ---- the mesh --------------------------------------------------------------------

void CADR_DATA::LoadMesh(VID_SURFACE* owner) {
  IDirect3DDevice9* device = FrameDevice();
  if (!device) return;
  // The mesh data is all indices, two bytes each, followed by all samples, four bytes each. With 6
  // indices and 4 samples that is 28 bytes, the samples starting at byte 12.
  const uint8_t* data = owner->FrameBytes(DataOffset, int64_t(IndexCount) * 2 + int64_t(SampleCount) * 4);
  if (!data && (IndexCount || SampleCount)) {
    Error(ERR_LOAD, "frame data", owner->FrameIndex(this));
    return;
  }
  if (!IndexBuffer && IndexCount != 0) CreateIndexBuffer(device, data);
  if (IndexBuffer) {
    HRESULT hr = device->SetIndices(IndexBuffer);
    if (FAILED(hr)) Error(ERR_SET, "index", hr);
  }
  // The texture is tested here because CreateIndexBuffer may have unloaded this very frame while
  // making room.
  if (!VertexBuffer && SampleCount != 0 && Texture) CreateVertexBuffer(owner, device, data + IndexCount * 2);
  if (VertexBuffer) {
    HRESULT hr = device->SetStreamSource(0, VertexBuffer, 0, VertexBytes());
    if (FAILED(hr)) Error(ERR_SET, "Vertex", hr);
  }
}

void CADR_DATA::CreateIndexBuffer(IDirect3DDevice9* device, const uint8_t* data) {
  // An index past the samples would make the device read past the vertices.
  for (int i = 0; i < IndexCount; ++i)
    if (FrameDataU16(data + i * 2) >= SampleCount) {
      Error(ERR_INVALID, "index", FrameDataU16(data + i * 2));
      return;
    }
  // With software vertex processing the buffers live in system memory, where the processor reads
  // them.
  const bool software = SoftwareVertices();
  const DWORD usage = D3DUSAGE_WRITEONLY | (software ? D3DUSAGE_SOFTWAREPROCESSING : 0);
  const D3DPOOL pool = software ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT;
  const UINT length = UINT(IndexCount) * 2;
  HRESULT hr = device->CreateIndexBuffer(length, usage, D3DFMT_INDEX16, pool, &IndexBuffer, nullptr);
  if (FAILED(hr) && FrameRingHead) {
    // Textures are unloaded from the oldest on until 100000 bytes are free or the ring is empty;
    // then creation is tried once more.
    const int64_t before = FrameTextureBytes;
    while (FrameRingHead && before - FrameTextureBytes < kIndexBufferEvictBytes) FrameRingHead->RingPrev->Unload();
    hr = device->CreateIndexBuffer(length, usage, D3DFMT_INDEX16, pool, &IndexBuffer, nullptr);
  }
  if (FAILED(hr)) {
    IndexBuffer = nullptr;
    Error(ERR_CREATE, "index buffer", hr);
    return;
  }
  // Counted before the lock, so that the total matches what Unload subtracts even when the lock
  // fails.
  MeshIndexBytes += length;
  void* bits = nullptr;
  hr = IndexBuffer->Lock(0, length, &bits, 0);
  if (FAILED(hr)) {
    Error(ERR_LOCK, "for AddtoIndexbuffer", hr);
    return;
  }
  for (int i = 0; i < IndexCount; ++i) {
    const uint16_t v = FrameDataU16(data + i * 2);
    std::memcpy(static_cast<uint8_t*>(bits) + i * 2, &v, 2);
  }
  IndexBuffer->Unlock();
}

void CADR_DATA::CreateVertexBuffer(VID_SURFACE* owner, IDirect3DDevice9* device, const uint8_t* samples) {
  const unsigned size = VertexBytes();
  const DWORD fvf = size == kShaderVertexBytes ? kShaderVertexFvf : kFixedVertexFvf;
  const bool software = SoftwareVertices();
  const DWORD usage = D3DUSAGE_WRITEONLY | (software ? D3DUSAGE_SOFTWAREPROCESSING : 0);
  const UINT length = UINT(SampleCount) * size;
  HRESULT hr = device->CreateVertexBuffer(length, usage, fvf, software ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT,
                                          &VertexBuffer, nullptr);
  // The retries never unload this frame's own texture: the vertices need it.
  for (int retry = 0; hr == D3DERR_OUTOFVIDEOMEMORY && FrameRingHead && FrameRingHead->RingPrev != this &&
                      retry < kVertexBufferRetries;
       ++retry) {
    FrameRingHead->RingPrev->Unload();
    hr = device->CreateVertexBuffer(length, usage, fvf, software ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT,
                                    &VertexBuffer, nullptr);
  }
  if (FAILED(hr)) {
    Error(ERR_CREATE, "vertex buffer in default memory", hr);
    // The last resort is the managed pool, where Direct3D keeps a system-memory copy and moves the
    // buffer to video memory itself.
    hr = device->CreateVertexBuffer(length, usage, fvf, D3DPOOL_MANAGED, &VertexBuffer, nullptr);
    if (FAILED(hr)) {
      VertexBuffer = nullptr;
      Error(ERR_CREATE, "vertex buffer", hr);
      return;
    }
  }
  void* bits = nullptr;
  hr = VertexBuffer->Lock(0, length, &bits, 0);
  if (FAILED(hr)) {
    Error(ERR_LOCK, "vertex buffer for LoadMesh", hr);
  } else {
    const float halfW = float(owner->FrameWidth / 2), halfH = float(owner->FrameHeight / 2);
    const float texW = float(Texture->GetWidth()), texH = float(Texture->GetHeight());
    auto* out = static_cast<uint8_t*>(bits);
    for (int i = 0; i < SampleCount; ++i, out += size) {
      const uint32_t s = FrameDataU32(samples + i * 4);
      const float sx = UnpackSampleX(s), sy = UnpackSampleY(s), h = UnpackSampleZ(s);
      // Positions are relative to the middle of the owner's frame, texture coordinates to this
      // frame's Left and Top; the half pixel aims at the texel's centre. With FrameWidth 100, Left
      // 50 and a texture 64 wide, a sample at x 60 lies at 10 and gets 10.5 / 64 = 0.164. With
      // FrameHeight 80, y 50 and height 7 give 17 / 0.7070602, about 24.04.
      float v[5] = {sx - halfW, (sy - halfH + h) / kHeightToScreen, h, (sx - Left + 0.5f) / texW,
                    (sy - Top + 0.5f) / texH};
      // The size decides how much of v is used: 12 bytes take the position alone, 20 also the
      // coordinate pair.
      std::memcpy(out, v, size);
    }
    VertexBuffer->Unlock();
  }
  MeshVertexBytes += length;
}

// ---- the height range --------------------------------------------------------------

void CADR_DATA::CalcZRange(VID_SURFACE* owner) {
  // HeightMin doubles as the mark that the range is still to be computed. Empty or unreadable
  // frames get CADR_Z_FLAT, so they are not examined or reported again.
  if (HeightMin != CADR_Z_UNSET) return;
  if (SampleCount == 0) {
    HeightMin = CADR_Z_FLAT;
    return;
  }
  const uint8_t* samples = owner->FrameBytes(int64_t(DataOffset) + int64_t(IndexCount) * 2, int64_t(SampleCount) * 4);
  if (!samples) {
    Error(ERR_LOAD, "frame data", owner->FrameIndex(this));
    HeightMin = CADR_Z_FLAT;
    return;
  }
  // The maximum starts at 0 and so cannot fall below it: heights of -5 and -2 give a range of -5
  // to 0. The starting minimum of 999 lies above any height a sample can hold.
  HeightMax = 0.0f;
  HeightMin = 999.0f;
  for (int i = 0; i < SampleCount; ++i) {
    const float h = UnpackSampleZ(FrameDataU32(samples + i * 4));
    HeightMax = std::max(HeightMax, h);
    HeightMin = std::min(HeightMin, h);
  }
}
