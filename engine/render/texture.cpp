/*
 * Makes, fills and draws Direct3D 9 textures on one shared device. InitCaps has to come first,
 * because creation reads the device and its limits from globals. Create fits the size and format
 * to those limits and then retries until the device accepts or nothing is left to change. Pixels
 * of render target and video kinds travel from Lock through the single g_lockCopy to Unlock, which
 * uploads them, so each such Lock needs its Unlock before another can start. Drawing passes
 * through Select, which binds the texture to a stage.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/stream.h"
#include "engine/render/format_names.h"
#include "engine/render/frame_texture_ring.h"
#include "engine/render/vertices.h"

namespace {

// Borrowed from whoever calls SetFrameTextureRing and not deleted here; while it is null, nothing
// can be evicted.
FRAME_TEXTURE_RING* g_frameRing = nullptr;

// Held without a reference of its own, so ForgetDevice has to clear it before the device goes
// away.
IDirect3DDevice9* g_device = nullptr;
TEXTURE_CAPS g_caps;
// Creation adds GetByteSize() and the destructor takes the same amount off, so size and format
// must not change in between.
int64_t g_totalBytes = 0;
// Moves on only after a successful SetPalette, so each palette set gets a number of its own.
UINT g_nextPalette = 0;

// The one system-memory copy through which kind 2 and 3 textures are written,
// with the rectangle being written and the texture that locked it.
struct LockCopy {
  IDirect3DSurface9* surface = nullptr;
  IDirect3DTexture9* texture = nullptr;  // when the copy is level 0 of a texture
  RECT rect{};
  const TEXTURE* owner = nullptr;

  // Clearing the whole struct also clears surface and owner, which is what lets the next Lock
  // through.
  void Release() {
    if (surface) surface->Release();
    if (texture) texture->Release();
    *this = LockCopy{};
  }
};
LockCopy g_lockCopy;

// Frees about a million bytes of cached frame textures before the next try
// of a creation that ran out of video memory; false when nothing can be
// freed, so the creation fails.
constexpr int64_t kEvictBatchBytes = 1000000;
// The loop runs at least once when the ring holds something, so true means an unload was asked
// for. With 5,000,000 bytes cached it stops once 4,000,000 or fewer remain.
bool EvictFrameTextures() {
  FRAME_TEXTURE_RING* ring = g_frameRing;
  if (!ring || ring->IsEmpty()) return false;
  int64_t before = ring->GetBytes();
  while (!ring->IsEmpty() && before - ring->GetBytes() < kEvictBatchBytes) ring->UnloadOldest();
  return true;
}

// Doubles up from the given start: 100 from 1 gives 128, and 3 from 4 stays 4. The start must be a
// power of two above zero, since doubling zero would never end.
int NextPowerOf2(int side, int from) {
  int p = from;
  while (p < side) p *= 2;
  return p;
}

bool IsAlphaFormat(D3DFORMAT f) {
  return f == D3DFMT_A8R8G8B8 || f == D3DFMT_A1R5G5B5 || f == D3DFMT_A4R4G4B4 || f == D3DFMT_DXT3 ||
         f == D3DFMT_DXT5;
}

// The format tried after the device refused `format`; D3DFMT_UNKNOWN when
// there is none.
D3DFORMAT FallbackFormat(D3DFORMAT format, unsigned flags) {
  // The steps form chains without a cycle, so a caller that keeps asking comes to an end: DXT1,
  // R5G6B5, X1R5G5B5, A1R5G5B5, then UNKNOWN. A new case must not lead back to an earlier format.
  switch (format) {
    case D3DFMT_P8:
      return (flags & TEXTURE::HAS_ALPHA) ? D3DFMT_A8R8G8B8 : D3DFMT_R5G6B5;
    case D3DFMT_L8:
      return D3DFMT_A8R8G8B8;
    case D3DFMT_DXT1:
      return D3DFMT_R5G6B5;
    case D3DFMT_DXT3:
      return D3DFMT_A4R4G4B4;
    case D3DFMT_R5G6B5:
      return D3DFMT_X1R5G5B5;
    case D3DFMT_X1R5G5B5:
      return D3DFMT_A1R5G5B5;
    case D3DFMT_R8G8B8:
      return D3DFMT_X8R8G8B8;
    case D3DFMT_X8R8G8B8:
      return D3DFMT_A8R8G8B8;
    default:
      return D3DFMT_UNKNOWN;
  }
}

// Red, green and blue of each colour, with its alpha in the flags byte.
void PaletteFromColours(const COLOR* colours, PALETTEENTRY* entries) {
  // Reads 256 colours whatever the picture uses, so the array must be that long.
  for (int i = 0; i < 256; ++i)
    entries[i] = PALETTEENTRY{BYTE(colours[i].GetR()), BYTE(colours[i].GetG()), BYTE(colours[i].GetB()),
                              BYTE(colours[i].GetA())};
}

struct KindPlacement {
  D3DPOOL pool;
  DWORD usage;
};
// UpdateSurface in Unlock needs a destination in the default pool, so the kinds that
// LocksThroughCopy names must stay there.
KindPlacement PlacementOf(unsigned kind) {
  switch (kind) {
    case TEXTURE::KIND_MANAGED:
      return {D3DPOOL_MANAGED, 0};
    case TEXTURE::KIND_DYNAMIC:
      return {D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC};
    case TEXTURE::KIND_RENDER_TARGET:
      return {D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET};
    case TEXTURE::KIND_SYSTEM:
      return {D3DPOOL_SYSTEMMEM, 0};
    default:  // 3, and 5 to 7 which no caller uses
      return {D3DPOOL_DEFAULT, 0};
  }
}

}  // namespace

FRAME_TEXTURE_RING* GetFrameTextureRing() { return g_frameRing; }
void SetFrameTextureRing(FRAME_TEXTURE_RING* ring) { g_frameRing = ring; }

// ---- program-wide state ------------------------------------------------------

void TEXTURE::InitCaps(IDirect3DDevice9* device) {
  // Stored before the caps are read, so textures can be made even when that query fails; a null
  // device clears it and leaves the caps alone.
  g_device = device;
  if (!device) return;
  D3DCAPS9 caps{};
  HRESULT hr = device->GetDeviceCaps(&caps);
  if (FAILED(hr)) {
    // The caps stay as they were (256 x 256 and nothing else until a probe succeeds).
    if (ErrorLog) ErrorLog->Error("TEXTURE", ERR_GET, "Caps", 0);
    return;
  }
  // Filled on the side and assigned to g_caps in one step once the probes are done.
  TEXTURE_CAPS c;
  c.maxWidth = int(caps.MaxTextureWidth);
  c.maxHeight = int(caps.MaxTextureHeight);
  c.square = (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0;
  c.power2 = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0;
  // True also when the device has no power-of-two rule at all. Only a device with the rule and
  // without the conditional exception makes Create round the sides up.
  c.condNonPow2 = (caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) != 0 || !c.power2;
  c.dynamic = (caps.Caps2 & D3DCAPS2_DYNAMICTEXTURES) != 0;

  IDirect3DSurface9* backBuffer = nullptr;
  IDirect3D9* d3d = nullptr;
  D3DSURFACE_DESC desc{};
  // The format checks below ask about textures used together with the back buffer's format, so it
  // is fetched first.
  if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
    backBuffer->GetDesc(&desc);
    // GetBackBuffer added a reference; keeping it would block a later device reset.
    backBuffer->Release();
  }
  if (SUCCEEDED(device->GetDirect3D(&d3d))) {
    auto supported = [&](D3DFORMAT f) {
      return SUCCEEDED(
          d3d->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType, desc.Format, 0, D3DRTYPE_TEXTURE, f));
    };
    c.dxt1 = supported(D3DFMT_DXT1);
    c.dxt3 = supported(D3DFMT_DXT3);
    c.dxt5 = supported(D3DFMT_DXT5);
    d3d->Release();
  }
  g_caps = c;

  STRING words;
  if (c.square) words += "SQUARE ";
  words += c.power2 ? "POWER2 " : "NOTPOWER2 ";
  if (c.condNonPow2) words += "COND_NON_POW2 ";
  if (c.dynamic) words += "DYNAMIC ";
  if (c.dxt1) words += "DXT1 ";
  if (c.dxt3) words += "DXT3 ";
  if (c.dxt5) words += "DXT5 ";
  if (IsLaterEdition() && (caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP)) words += "BUMP ";
  if (ErrorLog)
    ErrorLog->Log("TextureCaps=%sMAXSIZE=%i,%i MAXTEXTUREMEMORY = %i", words.c_str(), c.maxWidth, c.maxHeight,
                  int(device->GetAvailableTextureMem()));
}

void TEXTURE::ForgetDevice() {
  // The copy is a resource of the device, so it goes while the device is still there.
  g_lockCopy.Release();
  g_device = nullptr;
}

const TEXTURE_CAPS& TEXTURE::GetCaps() { return g_caps; }
int64_t TEXTURE::GetTotalBytes() { return g_totalBytes; }

void TEXTURE::Error(unsigned kind, const char* text, int number) const {
  if (ErrorLog) ErrorLog->Error("TEXTURE", kind, text, number);
}

// ---- creation ------------------------------------------------------------------

TEXTURE::TEXTURE() = default;

TEXTURE::TEXTURE(int width, int height, D3DFORMAT format, unsigned flags) { Create(width, height, format, flags); }

// The pointers are cleared without a Release, so call this only on an object that holds no device
// texture.
void TEXTURE::Create(int width, int height, D3DFORMAT format, unsigned flags) {
  texture_ = nullptr;
  surface_ = nullptr;
  systemBuffer_.reset();
  const TEXTURE_CAPS& caps = g_caps;
  if ((flags & KIND_MASK) == KIND_DYNAMIC && !caps.dynamic) flags &= ~KIND_MASK;  // kind 0
  // Squaring comes before rounding: 100 x 60 becomes 100 x 100 and then 128 x 128 where both rules
  // hold.
  if (caps.square) width = height = width > height ? width : height;
  if (!caps.condNonPow2) {
    width = NextPowerOf2(width, 1);
    height = NextPowerOf2(height, 1);
  }
  if (width < 4) width = 4;
  if (height < 4) height = 4;
  // Tested after rounding, so with a limit of 256 a side of 200 passes as 256, while 257 has
  // become 512 and fails. On this way out IsCreated() is false and the old size members stay.
  if (width > caps.maxWidth) {
    Error(ERR_INVALID, "initial sizeX", width);
    return;
  }
  if (height > caps.maxHeight) {
    Error(ERR_INVALID, "initial sizeY", height);
    return;
  }
  flags_ = flags;
  // Follows the format asked for, before the conversions and fallbacks below.
  if (IsAlphaFormat(format)) flags_ |= HAS_ALPHA;

  // No paletted textures: P8 becomes a colour format.
  if (format == D3DFMT_P8 && (flags & HAS_ALPHA)) format = D3DFMT_A8R8G8B8;
  // P8 that carries HAS_ALPHA is already A8R8G8B8 here; this settles the rest before the last P8
  // turns into R5G6B5.
  if (flags & WANT_ALPHA) {
    if (format == D3DFMT_P8 || format == D3DFMT_R5G6B5) format = D3DFMT_A1R5G5B5;
    if (format == D3DFMT_R8G8B8) format = D3DFMT_A8R8G8B8;
  }
  if (format == D3DFMT_P8) format = D3DFMT_R5G6B5;

  // This buffer needs no device and is not counted in the program-wide total.
  if ((flags & KIND_MASK) == KIND_SYSTEM && format == D3DFMT_D16) {
    systemBuffer_ = std::make_unique<uint16_t[]>(size_t(width) * size_t(height));
  } else if (g_device) {
    KindPlacement place = PlacementOf(flags & KIND_MASK);
    // Each further pass has changed something: cached frames were evicted, the format moved down
    // its chain, or the sides were rounded. When none of these is possible, the loop gives up with
    // texture_ null.
    for (;;) {
      HRESULT hr = g_device->CreateTexture(UINT(width), UINT(height), 1, place.usage, format, place.pool, &texture_,
                                           nullptr);
      if (SUCCEEDED(hr)) break;
      texture_ = nullptr;
      if (hr == D3DERR_OUTOFVIDEOMEMORY) {
        if (!EvictFrameTextures()) break;
        continue;
      }
      // Formats are tried before sizes, so the original size is kept as long as a fallback is
      // left.
      D3DFORMAT next = FallbackFormat(format, flags);
      if (next != D3DFMT_UNKNOWN) {
        format = next;
        continue;
      }
      // Matters where the sides were not rounded above. After one rounding w2 and h2 equal the
      // sides, so this step cannot repeat.
      int w2 = NextPowerOf2(width, 1), h2 = NextPowerOf2(height, 1);
      if (caps.condNonPow2 && (w2 != width || h2 != height)) {
        width = w2;
        height = h2;
        continue;
      }
      break;
    }
  }
  // These are the final values, which can differ from the request, and they are set even when the
  // device refused. IsCreated() tells whether there is a texture.
  width_ = width;
  height_ = height;
  format_ = format;
  if (texture_) g_totalBytes += GetByteSize();
}

std::unique_ptr<TEXTURE> TEXTURE::CreateFromFile(const STRING& file, D3DCOLOR colourKey, D3DXIMAGE_INFO* info) {
  auto t = std::make_unique<TEXTURE>();
  t->flags_ = 0;
  // A failed load still returns an object, never null, with this placeholder size.
  t->width_ = t->height_ = 4;
  if (!g_device) return t;
  HRESULT hr;
  for (;;) {
    hr = D3DXCreateTextureFromFileExA(g_device, file.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                      D3DPOOL_DEFAULT, D3DX_FILTER_NONE, D3DX_FILTER_NONE, colourKey, info, nullptr,
                                      &t->texture_);
    // Only a shortage of video memory is worth another try, and only if something could be
    // evicted.
    if (hr != D3DERR_OUTOFVIDEOMEMORY || !EvictFrameTextures()) break;
  }
  if (FAILED(hr)) {
    t->texture_ = nullptr;
    STRING text = STRING("texture from file '") + file + "'";
    t->Error(ERR_CREATE, text.c_str(), hr);
    return t;
  }
  D3DSURFACE_DESC desc{};
  t->texture_->GetLevelDesc(0, &desc);
  // Read back from the texture, because D3DX_DEFAULT lets D3DX round the file's size up to powers
  // of two.
  t->width_ = int(desc.Width);
  t->height_ = int(desc.Height);
  t->format_ = desc.Format;
  if (IsAlphaFormat(t->format_)) t->flags_ |= HAS_ALPHA;
  g_totalBytes += t->GetByteSize();
  return t;
}

std::unique_ptr<TEXTURE> TEXTURE::CreateFromData(int width, int height, D3DFORMAT format, unsigned flags,
                                                 const COLOR* colours, STREAM& stream) {
  auto t = std::make_unique<TEXTURE>(width, height, format, flags);
  PALETTEENTRY entries[256];
  if (colours) {
    PaletteFromColours(colours, entries);
    if (t->IsPaletted()) t->SetPalette(entries);
  }
  const int bits = FormatBitsPerPixel(format);
  // Worked out in 64 bits so that large sides do not overflow: 64 x 64 at 4 bits per pixel is 2048
  // bytes.
  const int64_t bytes = int64_t(width) * height * bits / 8;
  const int64_t left = stream.Remaining();
  // Checked before the buffer is allocated, so a size larger than the stream asks for no memory. A
  // negative Remaining() skips the length test and leaves a shortage to Read.
  if (width <= 0 || height <= 0 || bits == 0 || (left >= 0 && bytes > left)) {
    t->Error(ERR_LOAD, "texture data", int(bytes));
    return t;
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
  if (stream.Read(pixels.data(), int(bytes)) != 0) {
    t->Error(ERR_LOAD, "texture data", int(bytes));
    return t;
  }
  // Comes after the read, so the stream has moved past the pixels even when no texture could be
  // made. The surface belongs to the texture and is not released here.
  IDirect3DSurface9* level = t->texture_ ? t->GetSurface() : nullptr;
  if (!level) return t;
  const bool block = format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
  // A block row covers four pixel rows, hence bits / 2 instead of bits / 8: a width of 64 at 4
  // bits gives 128 bytes.
  const UINT pitch = UINT(block ? width * bits / 2 : width * bits / 8);  // DXT: one row of 4 x 4 blocks
  // Uses the size asked for, not the rounded one: a 100 x 60 picture fills the upper-left part of
  // a 128 x 64 texture, unscaled.
  const RECT rect{0, 0, width, height};
  const PALETTEENTRY* palette = colours ? entries : nullptr;
  // D3DX converts from the data's format to the one the device accepted. A colour key of 0 turns
  // keying off; otherwise opaque black becomes transparent.
  D3DXLoadSurfaceFromMemory(level, t->IsPaletted() ? palette : nullptr, &rect, pixels.data(), format, pitch, palette,
                            &rect, D3DX_FILTER_NONE, t->HasAlpha() ? 0 : 0xFF000000u);
  return t;
}

TEXTURE::~TEXTURE() {
  // Without this, destroying a locked texture would leave the shared copy taken and block later
  // locks.
  if (g_lockCopy.owner == this) g_lockCopy.Release();
  // The level surface and the binding on stage 0 both hold on to the texture, so they go first;
  // otherwise the count below would not reach zero.
  if (surface_) surface_->Release();
  if (texture_) {
    if (g_device) g_device->SetTexture(0, nullptr);
    ULONG count = texture_->Release();
    // A count above zero means someone still holds the texture, so its bytes stay in the total.
    if (count != 0)
      Error(ERR_GENERAL, "Release count !=0", int(count));
    else
      g_totalBytes -= GetByteSize();
  }
}

// Fetched once and kept until the destructor; callers must not release it.
IDirect3DSurface9* TEXTURE::GetSurface() {
  if (!surface_ && texture_ && FAILED(texture_->GetSurfaceLevel(0, &surface_))) surface_ = nullptr;
  return surface_;
}

// Counts one level without row padding. For 64 x 64 that is 2048 bytes in DXT1, 4096 in DXT5 and
// 16384 in A8R8G8B8; formats not named count as 16 bits per pixel.
int64_t TEXTURE::GetByteSize() const {
  const int64_t texels = int64_t(width_) * height_;
  switch (format_) {
    case D3DFMT_DXT1:
      return texels / 2;
    case D3DFMT_P8:
    case D3DFMT_L8:
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
      return texels;
    case D3DFMT_R8G8B8:
      return texels * 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return texels * 4;
    default:
      return texels * 2;
  }
}

// ---- locking -------------------------------------------------------------------

bool TEXTURE::LocksThroughCopy() const {
  unsigned kind = flags_ & KIND_MASK;
  return kind == KIND_RENDER_TARGET || kind == KIND_VIDEO;
}

void* TEXTURE::Lock(int& pitch, const RECT* rect) {
  if (systemBuffer_) {
    pitch = 2 * width_;
    // The pointer counts 16-bit elements, so the offset is in texels, while pitch is in bytes.
    return rect ? systemBuffer_.get() + size_t(rect->top) * size_t(width_) + size_t(rect->left) : systemBuffer_.get();
  }
  if (!texture_ || !g_device) return nullptr;
  D3DLOCKED_RECT locked{};
  HRESULT hr;
  if (LocksThroughCopy()) {
    // A second lock would replace the copy the first one is writing into.
    if (g_lockCopy.surface) {
      Error(ERR_LOCK, "lock copy already in use", 0);
      return nullptr;
    }
    RECT r = rect ? *rect : RECT{0, 0, width_, height_};
    // The copy reaches from (0, 0) to the rectangle's right and bottom, so the same coordinates
    // fit both surfaces: a rectangle 10, 20, 50, 60 needs a copy of 50 x 60.
    int copyWidth = rect ? int(rect->right) : width_, copyHeight = rect ? int(rect->bottom) : height_;
    if (rect && rect->left == LOCK_POWER2_LEFT) {
      // A 100 x 60 texture gets a 128 x 64 copy. Only left is replaced; top, right and bottom stay
      // as the caller gave them.
      copyWidth = NextPowerOf2(width_, 4);
      copyHeight = NextPowerOf2(height_, 4);
      r.left = 0;
    }
    hr = g_device->CreateOffscreenPlainSurface(UINT(copyWidth), UINT(copyHeight), format_, D3DPOOL_SYSTEMMEM,
                                               &g_lockCopy.surface, nullptr);
    if (FAILED(hr)) {
      g_lockCopy.surface = nullptr;
      // Second way to get system memory: a texture whose level 0 serves as the copy.
      hr = g_device->CreateTexture(UINT(copyWidth), UINT(copyHeight), 1, 0, format_, D3DPOOL_SYSTEMMEM,
                                   &g_lockCopy.texture, nullptr);
      if (SUCCEEDED(hr)) hr = g_lockCopy.texture->GetSurfaceLevel(0, &g_lockCopy.surface);
      if (FAILED(hr)) {
        g_lockCopy.Release();
        Error(ERR_CREATE, "surface in system memory for lock surface in video memory", hr);
        return nullptr;
      }
    }
    g_lockCopy.rect = r;
    g_lockCopy.owner = this;
    // The texture's present pixels are not loaded into the copy, and Unlock sends the whole
    // rectangle, so the caller has to write all of it.
    hr = g_lockCopy.surface->LockRect(&locked, &r, D3DLOCK_NO_DIRTY_UPDATE);
    // Frees the copy at once, since the caller gets null and will not call Unlock.
    if (FAILED(hr)) g_lockCopy.Release();
  } else {
    hr = texture_->LockRect(0, &locked, rect, 0);
  }
  if (FAILED(hr)) {
    Error(ERR_LOCK, "", hr);
    return nullptr;
  }
  pitch = int(locked.Pitch);
  return locked.pBits;
}

// The copied rectangle goes back to where it was locked; callers lock from
// the upper-left corner, where this is the point (0, 0).
void TEXTURE::Unlock() {
  if (!texture_) return;
  // The owner test keeps one texture from ending another's lock.
  if (LocksThroughCopy() && g_lockCopy.surface && g_lockCopy.owner == this) {
    // The copy must be unlocked before UpdateSurface may read it.
    g_lockCopy.surface->UnlockRect();
    POINT at{g_lockCopy.rect.left, g_lockCopy.rect.top};
    IDirect3DSurface9* level = GetSurface();
    HRESULT hr = level ? g_device->UpdateSurface(g_lockCopy.surface, &g_lockCopy.rect, level, &at) : E_FAIL;
    if (FAILED(hr)) Error(ERR_COPY, "system memory texture to video for unlock", hr);
    // Done whether or not the upload worked, so that the next Lock can proceed.
    g_lockCopy.Release();
    return;
  }
  texture_->UnlockRect(0);
}

// ---- device use ------------------------------------------------------------------

void TEXTURE::Select(unsigned stage) {
  if (!g_device) return;
  // With no texture this passes null, which clears the stage.
  HRESULT hr = g_device->SetTexture(stage, texture_);
  if (FAILED(hr)) Error(ERR_SET, "", hr);
  if (IsPaletted()) {
    hr = g_device->SetCurrentTexturePalette(UINT(paletteNumber_));
    if (FAILED(hr)) Error(ERR_SET, "palette", hr);
  }
}

void TEXTURE::SetPalette(const PALETTEENTRY* entries) {
  if (!texture_) {
    Error(ERR_SET, "palette for non initialized texture", 0);
    return;
  }
  if (!IsPaletted()) {
    Error(ERR_SET, "palette for non palette texture", 0);
    return;
  }
  HRESULT hr = g_device->SetPaletteEntries(g_nextPalette, entries);
  if (FAILED(hr)) {
    Error(ERR_SET, "palettes", hr);
    return;
  }
  paletteNumber_ = int(g_nextPalette++);
}

void TEXTURE::SetPaletteColors(const COLOR* colours) {
  PALETTEENTRY entries[256];
  PaletteFromColours(colours, entries);
  SetPalette(entries);
}

HRESULT TEXTURE::CopyFromSurface(IDirect3DSurface9* source, const RECT* sourceRect, const POINT* destPoint) {
  IDirect3DSurface9* level = nullptr;
  // Takes its own reference to the level, apart from the kept surface_, and releases it at the
  // end.
  HRESULT hr = texture_ ? texture_->GetSurfaceLevel(0, &level) : E_FAIL;
  if (FAILED(hr)) {
    Error(ERR_GET, "surface for copy", hr);
    return hr;
  }
  RECT dest{};
  const RECT* destRect = nullptr;
  if (destPoint) {
    // Only the upper-left corner is given, so the size comes from the source rectangle, or from
    // this texture without one: point (8, 4) with a 32 x 16 source gives 8, 4, 40, 20.
    LONG w = sourceRect ? sourceRect->right - sourceRect->left : width_;
    LONG h = sourceRect ? sourceRect->bottom - sourceRect->top : height_;
    dest = RECT{destPoint->x, destPoint->y, destPoint->x + w, destPoint->y + h};
    destRect = &dest;
  }
  hr = D3DXLoadSurfaceFromSurface(level, nullptr, destRect, source, nullptr, sourceRect, D3DX_FILTER_NONE, 0);
  if (FAILED(hr)) Error(ERR_COPY, "from surface", hr);
  level->Release();
  return hr;
}

void TEXTURE::CopyFromSameSurface(IDirect3DSurface9* source, const RECT* sourceRect, const RECT* destRect) {
  int destPitch = 0;
  auto* dest = static_cast<uint8_t*>(Lock(destPitch, destRect));
  D3DLOCKED_RECT from{};
  HRESULT hr = dest && source ? source->LockRect(&from, sourceRect, 0) : E_FAIL;
  if (!dest || FAILED(hr)) {
    Error(ERR_LOCK, "for CopyFromSameSurface", hr);
    // When only the source failed, the destination is still locked and has to be let go.
    if (dest) Unlock();
    return;
  }
  auto span = [](const RECT* r, LONG whole, bool horizontal) {
    return r ? (horizontal ? r->right - r->left : r->bottom - r->top) : whole;
  };
  D3DSURFACE_DESC desc{};
  source->GetDesc(&desc);
  // The smaller of both sizes is copied, so neither surface is overrun. Rows are moved as raw
  // four-byte pixels, so both sides must be in the same 32-bit format.
  LONG w = std::min(span(destRect, width_, true), span(sourceRect, LONG(desc.Width), true));
  LONG h = std::min(span(destRect, height_, false), span(sourceRect, LONG(desc.Height), false));
  for (LONG y = 0; y < h; ++y)
    std::memcpy(dest + size_t(y) * size_t(destPitch), static_cast<const uint8_t*>(from.pBits) + size_t(y) * size_t(from.Pitch),
                size_t(w) * 4);
  source->UnlockRect();
  Unlock();
}

HRESULT TEXTURE::Draw(const RECT* destRect, const RECT* sourceRect, const GAMMA* gamma) {
  if (!texture_) return E_FAIL;
  return DrawTinted(kQuadZ, kQuadZ, destRect, sourceRect, gamma, false);
}

HRESULT TEXTURE::DrawAt(float topZ, float bottomZ, const RECT* destRect, const RECT* sourceRect, const GAMMA* gamma) {
  return DrawTinted(topZ, bottomZ, destRect, sourceRect, gamma, true);
}

// The flag decides only when SetFVF is called; either way the state is complete before the draw
// call.
HRESULT TEXTURE::DrawTinted(float topZ, float bottomZ, const RECT* destRect, const RECT* sourceRect,
                            const GAMMA* gamma, bool formatFirst) {
  if (!g_device || !destRect) return E_FAIL;
  const RECT whole{0, 0, width_, height_};
  const RECT& s = sourceRect ? *sourceRect : whole;
  const RECT& d = *destRect;
  const GAMMA g = gamma ? *gamma : GAMMA();
  const uint32_t mul = g.GetMul().GetARGB(), add = g.GetAdd().GetARGB();
  const float w = float(width_), h = float(height_);
  // Direct3D 9 puts pixel centres on whole coordinates, so half a texel is added to hit texel
  // centres: in a width of 64, x = 0 gives 0.5 / 64. Without it, equal-size drawing would sample
  // on texel borders.
  auto u = [w](LONG x) { return (float(x) + 0.5f) / w; };
  auto v = [h](LONG y) { return (float(y) + 0.5f) / h; };
  const TEXTURED_TINT_VERTEX quad[4] = {
      {float(d.left), float(d.top), topZ, 1.0f, mul, add, u(s.left), v(s.top)},
      {float(d.right), float(d.top), topZ, 1.0f, mul, add, u(s.right), v(s.top)},
      {float(d.right), float(d.bottom), bottomZ, 1.0f, mul, add, u(s.right), v(s.bottom)},
      {float(d.left), float(d.bottom), bottomZ, 1.0f, mul, add, u(s.left), v(s.bottom)},
  };
  Select(0);
  // The add colour travels as the vertex's specular colour, which has no effect unless this state
  // is on.
  g_device->SetRenderState(D3DRS_SPECULARENABLE, add != 0);
  if (formatFirst) g_device->SetFVF(TEXTURED_TINT_VERTEX::FVF);
  const bool sameSize = d.right - d.left == s.right - s.left && d.bottom - d.top == s.bottom - s.top;
  const DWORD filter = sameSize ? D3DTEXF_POINT : D3DTEXF_LINEAR;
  g_device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
  g_device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
  if (!formatFirst) g_device->SetFVF(TEXTURED_TINT_VERTEX::FVF);
  HRESULT hr = g_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(TEXTURED_TINT_VERTEX));
  if (FAILED(hr)) Error(ERR_GENERAL, "DrawPrimitiveUP", hr);
  return hr;
}

// Sets neither filters nor the specular state, so those of the previous draw still apply; a
// failure is returned but not logged.
HRESULT TEXTURE::DrawQuad(DWORD fvf, const void* vertices, unsigned stride) {
  if (!g_device) return E_FAIL;
  Select(0);
  g_device->SetFVF(fvf);
  return g_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices, stride);
}
