// TEXTURE: one device texture of one level. Creation adapts the size and
// format to what the device accepts (caps probed once by InitCaps), falls
// back from format to format when the device refuses one, and frees cached
// frame textures when video memory runs out. Video-memory textures that
// cannot be locked are written through one shared system-memory copy. A
// texture selects itself on a stage, draws itself as a screen quad tinted by
// a GAMMA, and copies from surfaces. All textures live on the device that
// InitCaps was given, and their bytes add up to one program-wide total.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/foundation/text_string.h"
#include "engine/foundation/vectors.h"
#include "engine/render/color.h"
#include "platform/gfx/d3dx9.h"

class STREAM;

// The device's texture capabilities as creation uses them.
struct TEXTURE_CAPS {
  int maxWidth = 256;
  int maxHeight = 256;
  bool square = false;        // sides must be equal
  bool power2 = false;        // only in the log
  bool condNonPow2 = false;   // sides need not be powers of two
  bool dynamic = false;       // dynamic textures exist
  bool palette = false;       // always off: no paletted texture is ever made
  bool alphaPalette = false;  // always off
  bool dxt1 = false, dxt3 = false, dxt5 = false;  // only in the log
};

class TEXTURE {
 public:
  // Bits 0-2 of the flags: the kind, which gives the pool, the usage and how
  // the texture is locked.
  static constexpr unsigned KIND_MANAGED = 0;        // managed pool, locked directly
  static constexpr unsigned KIND_DYNAMIC = 1;        // default pool, dynamic (managed without dynamic textures)
  static constexpr unsigned KIND_RENDER_TARGET = 2;  // default pool render target, locked through the copy
  static constexpr unsigned KIND_VIDEO = 3;          // default pool, locked through the copy
  static constexpr unsigned KIND_SYSTEM = 4;         // system memory; D16 is a plain buffer
  static constexpr unsigned KIND_MASK = 7;
  static constexpr unsigned HAS_ALPHA = 0x8;    // set for formats with alpha; asks a paletted texture to keep alpha
  static constexpr unsigned WANT_ALPHA = 0x10;  // asks for an alpha channel where the format has none

  // A lock rectangle whose left is this asks for a copy with power-of-two sides.
  static constexpr LONG LOCK_POWER2_LEFT = 999999;

  // Probes the device once and keeps it as the device of all textures; logs
  // the "TextureCaps=" line.
  static void InitCaps(IDirect3DDevice9* device);
  // Lets go of the device before it is released.
  static void ForgetDevice();
  static const TEXTURE_CAPS& GetCaps();
  static int64_t GetTotalBytes();

  TEXTURE();
  TEXTURE(int width, int height, D3DFORMAT format, unsigned flags);
  // A texture of one of the image files D3DX reads; pixels of the colour key
  // become transparent; info (when given) receives the file's description.
  static std::unique_ptr<TEXTURE> CreateFromFile(const STRING& file, D3DCOLOR colourKey, D3DXIMAGE_INFO* info);
  // A texture whose pixels (and palette, when colours are given) come from
  // the stream.
  static std::unique_ptr<TEXTURE> CreateFromData(int width, int height, D3DFORMAT format, unsigned flags,
                                                 const COLOR* colours, STREAM& stream);
  virtual ~TEXTURE();
  TEXTURE(const TEXTURE&) = delete;
  TEXTURE& operator=(const TEXTURE&) = delete;

  void Create(int width, int height, D3DFORMAT format, unsigned flags);

  bool IsCreated() const { return texture_ != nullptr || systemBuffer_ != nullptr; }
  D3DFORMAT GetFormat() const { return format_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  VECTOR2 GetSize() const { return VECTOR2(width_, height_); }
  IDirect3DTexture9* GetTexture() const { return texture_; }
  bool IsPaletted() const { return format_ == D3DFMT_P8; }
  bool HasAlpha() const { return (flags_ & HAS_ALPHA) != 0; }
  unsigned GetKind() const { return flags_ & KIND_MASK; }
  IDirect3DSurface9* GetSurface();
  int64_t GetByteSize() const;

  // The first byte of the rectangle (the whole texture when null), with the
  // bytes per row in pitch; null on failure. Only one texture of kind 2 or 3
  // can be locked at a time.
  void* Lock(int& pitch, const RECT* rect);
  void Unlock();

  void Select(unsigned stage);
  void SetPalette(const PALETTEENTRY* entries);
  void SetPaletteColors(const COLOR* colours);

  HRESULT CopyFromSurface(IDirect3DSurface9* source, const RECT* sourceRect, const POINT* destPoint);
  void CopyFromSameSurface(IDirect3DSurface9* source, const RECT* sourceRect, const RECT* destRect);

  // Draws a rectangle of the texture (all of it when sourceRect is null) onto
  // destRect of the current target, times the gamma's modulate colour plus
  // its add colour; point sampling at the texture's own size, else linear.
  HRESULT Draw(const RECT* destRect, const RECT* sourceRect, const GAMMA* gamma);
  HRESULT DrawAt(float topZ, float bottomZ, const RECT* destRect, const RECT* sourceRect, const GAMMA* gamma);
  // Four caller-made vertices as a triangle fan with the texture on stage 0.
  HRESULT DrawQuad(DWORD fvf, const void* vertices, unsigned stride);

  void Error(unsigned kind, const char* text, int number) const;

 private:
  bool LocksThroughCopy() const;
  HRESULT DrawTinted(float topZ, float bottomZ, const RECT* destRect, const RECT* sourceRect, const GAMMA* gamma,
                     bool formatFirst);

  std::unique_ptr<uint16_t[]> systemBuffer_;  // kind 4 D16 only
  IDirect3DTexture9* texture_ = nullptr;
  D3DFORMAT format_ = D3DFMT_UNKNOWN;
  int width_ = 0;
  int height_ = 0;
  int paletteNumber_ = 0;
  unsigned flags_ = 0;
  IDirect3DSurface9* surface_ = nullptr;
};
