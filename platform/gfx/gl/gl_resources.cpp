// Surfaces, textures and buffers of the OpenGL device.
//
// A surface keeps a system copy of its pixels (in its Direct3D format) when
// it can be locked (system memory, managed and dynamic resources, lockable
// render targets) or when OpenGL cannot hold its format as it is (P8 is
// expanded through the current palette, DXT decoded). Surfaces in video or
// managed memory have an OpenGL texture; changes of the system copy reach it
// before the next draw, and drawing into it makes the system copy stale until
// it is read.
#include <algorithm>
#include <cstring>

#include "platform/gfx/gl/gl_device.h"
#include "platform/gfx/pixel_format.h"

namespace plat::gfx {

namespace {
constexpr GLenum kWorkUnit = GL_TEXTURE0 + 31;  // texture unit for uploads and read-backs

// Leaves the work unit active and the texture bound, because the uploads and read-backs that
// follow act on that binding.
void BindWork(GLuint tex) {
  glActiveTexture(kWorkUnit);
  glBindTexture(GL_TEXTURE_2D, tex);
}
}  // namespace

// direct means that the Direct3D bytes can go to OpenGL and come back unchanged. Where it is false
// for a colour format, the surface code converts through ARGB.
GlFormat GetGlFormat(D3DFORMAT f) {
  GlFormat g;
  auto set = [&](GLenum i, GLenum fmt, GLenum type, bool direct) {
    g.internalFormat = i;
    g.format = fmt;
    g.type = type;
    g.direct = direct;
  };
  switch (f) {
    case D3DFMT_A8R8G8B8: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, true); break;
    // The X bits may hold anything; the swizzle makes the shader read alpha as one.
    case D3DFMT_X8R8G8B8: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, true); g.swizzle[3] = GL_ONE; break;
    case D3DFMT_A8B8G8R8: set(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, true); break;
    case D3DFMT_X8B8G8R8: set(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, true); g.swizzle[3] = GL_ONE; break;
    case D3DFMT_R8G8B8: set(GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, true); break;
    case D3DFMT_R5G6B5: set(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true); break;
    case D3DFMT_X1R5G5B5: set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true); g.swizzle[3] = GL_ONE; break;
    case D3DFMT_A1R5G5B5: set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true); break;
    case D3DFMT_A4R4G4B4: set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, true); break;
    case D3DFMT_X4R4G4B4: set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, true); g.swizzle[3] = GL_ONE; break;
    // The single channel is stored as red and read as alpha, with black for the colour.
    case D3DFMT_A8:
      set(GL_R8, GL_RED, GL_UNSIGNED_BYTE, true);
      g.swizzle[0] = g.swizzle[1] = g.swizzle[2] = GL_ZERO;
      g.swizzle[3] = GL_RED;
      break;
    case D3DFMT_L8:
      set(GL_R8, GL_RED, GL_UNSIGNED_BYTE, true);
      g.swizzle[0] = g.swizzle[1] = g.swizzle[2] = GL_RED;
      g.swizzle[3] = GL_ONE;
      break;
    // The low byte is luminance and lands in red; the high byte is alpha and lands in green.
    case D3DFMT_A8L8:
      set(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, true);
      g.swizzle[0] = g.swizzle[1] = g.swizzle[2] = GL_RED;
      g.swizzle[3] = GL_GREEN;
      break;
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
      set(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false);
      g.depth = true;
      break;
    case D3DFMT_D24X8:
      set(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false);
      g.depth = true;
      break;
    case D3DFMT_D32:
      set(GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false);
      g.depth = true;
      break;
    // All three share the 24-bit depth and 8-bit stencil format, so D15S1 gets more precision than
    // it names.
    case D3DFMT_D24S8:
    case D3DFMT_D15S1:
    case D3DFMT_D24X4S4:
      set(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false);
      g.depth = g.stencil = true;
      break;
    default:
      // Palette, block-compressed and rare formats: stored as ARGB.
      set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false);
      break;
  }
  return g;
}

// ---- device children

GlDeviceChild::GlDeviceChild(GlDevice* device) : device_(device) {
  if (device_) device_->Register(this);
}

GlDeviceChild::~GlDeviceChild() { Detach(); }

// Clearing device_ makes a second call harmless, which matters because the destructor calls this
// again after an Orphan.
void GlDeviceChild::Detach() {
  if (device_) device_->Unregister(this);
  device_ = nullptr;
}

// ---- reference counts

GlResource::GlResource(GlDevice* device, ULONG own) : GlDeviceChild(device), own_(own) {
  // However many references the program holds, they account for one device reference. A texture
  // level starts with none of its own and takes none.
  if (own_ > 0 && device_) device_->AddRef();
}

ULONG GlResource::AddOwn() {
  // Only the step from zero to one takes a device reference, the counterpart of the step to zero
  // in ReleaseOwn.
  if (own_++ == 0 && device_) device_->AddRef();
  return Count();
}

ULONG GlResource::ReleaseOwn() {
  if (own_ == 0) return Count();  // more releases than references: nothing of the program's is left
  // Computed before anything can be deleted. With own_ 1 and bound_ 1 the result is 1 and the
  // resource lives on until Unbind.
  ULONG left = --own_ + bound_;
  if (own_ == 0) {
    // The device may go with its reference, and with it what only it held:
    // this resource is done with before that.
    GlDevice* device = device_;
    // May delete this object, so from here on only the local copies of the device and the count
    // are used.
    DeleteIfUnused();
    if (device) device->Release();
  }
  return left;
}

void GlResource::GiveToDevice() {
  // Raised before the program's reference is dropped, otherwise ReleaseOwn could find all counts
  // at zero and delete the resource.
  ++held_;
  ReleaseOwn();
}

// The object may be gone on return, so the caller must not touch it again.
void GlResource::Unbind() {
  if (bound_ > 0) --bound_;
  DeleteIfUnused();
}

// Ends a hold taken by GiveToDevice; here too the object may be gone on return.
void GlResource::Drop() {
  if (held_ > 0) --held_;
  DeleteIfUnused();
}

// Three kinds of holder keep a resource alive: the program (own_), bindings (bound_) and the
// device (held_). It goes when the last of them lets go.
void GlResource::DeleteIfUnused() {
  if (own_ == 0 && bound_ == 0 && held_ == 0) delete this;
}

// ---- surfaces

GlSurface::GlSurface(GlDevice* device, Role role, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                     DWORD usage, bool lockable, GlTexture* container)
    : GlResource(device, container ? 0 : 1),
      role_(role),
      width_(width),
      height_(height),
      format_(format),
      pool_(pool),
      usage_(usage),
      lockable_(lockable),
      container_(container) {}

GlSurface::~GlSurface() {
  if (device_ && tex_) {
    device_->MakeCurrent();
    glDeleteTextures(1, &tex_);
    // gpuBytes depends on tex_, so the bytes are taken off the total before the name is cleared.
    // The base destructor detaches later, so device_ is still set here.
    device_->AddGpuBytes(-static_cast<long long>(gpuBytes()));
  }
  tex_ = 0;
}

// Needs a current context, as it does not make one current. The system copy survives, so a
// lockable surface can still be locked without its device.
void GlSurface::Orphan() {
  if (tex_) glDeleteTextures(1, &tex_);
  tex_ = 0;
  Detach();
}

// Counts the size in the Direct3D format, not what OpenGL uses: a DXT surface counts as compressed
// although its texture is RGBA.
size_t GlSurface::gpuBytes() const { return tex_ ? SurfaceBytes(format_, int(width_), int(height_)) : 0; }

bool GlSurface::IsLockable() const {
  return pool_ != D3DPOOL_DEFAULT || (usage_ & D3DUSAGE_DYNAMIC) != 0 || lockable_;
}

// Decides which copies the surface has. System memory gets just cpu_ and no texture; a plain
// render target gets just the texture; managed and dynamic colour surfaces get both. A false
// result means there is no texture, though cpu_ may be filled.
bool GlSurface::Create() {
  FormatInfo info = GetFormatInfo(format_);
  GlFormat gl = GetGlFormat(format_);
  bool gpu = pool_ == D3DPOOL_DEFAULT || pool_ == D3DPOOL_MANAGED;
  bool cpu = IsLockable() || !gl.direct;
  // Depth surfaces have no system copy, so LockRect refuses them, whatever their format or pool.
  if (info.isDepth) cpu = false;
  if (cpu) cpu_.assign(SurfaceBytes(format_, int(width_), int(height_)), 0);
  if (!gpu) return true;
  if (!device_) return false;
  device_->MakeCurrent();
  glGenTextures(1, &tex_);
  BindWork(tex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // There is a single level. With OpenGL's default range and mipmap filter the texture would be
  // incomplete and not sample.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, gl.swizzle);
  // Start from zeros (or from a cleared depth) so that nothing undefined is read.
  if (info.isDepth) {
    glTexImage2D(GL_TEXTURE_2D, 0, gl.internalFormat, GLsizei(width_), GLsizei(height_), 0, gl.format, gl.type, nullptr);
  } else {
    // Four bytes a pixel covers the largest colour format in GetGlFormat; smaller ones read just
    // the start.
    std::vector<uint8_t> zeros(size_t(width_) * height_ * 4, 0);
    if (gl.direct)
      glTexImage2D(GL_TEXTURE_2D, 0, gl.internalFormat, GLsizei(width_), GLsizei(height_), 0, gl.format, gl.type,
                   zeros.data());
    else
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width_), GLsizei(height_), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                   zeros.data());
  }
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &tex_);
    tex_ = 0;
    return false;
  }
  device_->AddGpuBytes(static_cast<long long>(gpuBytes()));
  // The first GpuTexture call then sends the system copy, so both copies agree from the first use.
  if (!cpu_.empty()) gpuStale_ = true;
  return true;
}

// The palette belongs to the device, not to the surface, so the same bytes can give other colours
// after a palette change.
const uint32_t* GlSurface::Palette() const {
  uint64_t serial = 0;
  return device_ ? device_->CurrentPalette(serial) : nullptr;
}

// Sends the whole surface, however small the change was, and expects the context to be current.
void GlSurface::UploadAll() {
  if (!tex_ || cpu_.empty()) return;
  GlFormat gl = GetGlFormat(format_);
  BindWork(tex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (gl.direct) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width_), GLsizei(height_), gl.format, gl.type, cpu_.data());
  } else {
    std::vector<uint8_t> argb(size_t(width_) * height_ * 4);
    ConvertImage(format_, cpu_.data(), RowPitch(format_, int(width_)), Palette(), D3DFMT_A8R8G8B8, argb.data(),
                 size_t(width_) * 4, nullptr, int(width_), int(height_));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width_), GLsizei(height_), GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
  }
  gpuStale_ = false;
}

// To be called when the texture is about to be used: it brings pending changes over first. Returns
// 0 when there is no texture or no device.
GLuint GlSurface::GpuTexture() {
  if (!tex_ || !device_) return 0;
  if (GetFormatInfo(format_).paletted) {
    uint64_t serial = 0;
    device_->CurrentPalette(serial);
    // A new palette leaves the indices as they are but makes the expanded texels wrong, so a
    // changed serial forces an upload.
    if (serial != uploadedPalette_) {
      gpuStale_ = true;
      uploadedPalette_ = serial;
    }
  }
  if (gpuStale_) UploadAll();
  return tex_;
}

// Makes the same test as GpuTexture without uploading or recording the serial; the two must stay
// in step.
bool GlSurface::NeedsUpload() const {
  if (!tex_ || !device_) return false;
  if (gpuStale_) return true;
  if (!GetFormatInfo(format_).paletted) return false;
  uint64_t serial = 0;
  device_->CurrentPalette(serial);
  return serial != uploadedPalette_;
}

void GlSurface::SyncCpuFromGpu() {
  if (!cpuStale_ || !tex_ || cpu_.empty() || !device_) {
    // There is nothing to read back, so the system copy counts as current.
    cpuStale_ = false;
    return;
  }
  device_->MakeCurrent();
  GlFormat gl = GetGlFormat(format_);
  BindWork(tex_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  if (gl.direct) {
    glGetTexImage(GL_TEXTURE_2D, 0, gl.format, gl.type, cpu_.data());
  } else {
    std::vector<uint8_t> argb(size_t(width_) * height_ * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
    // The texels go back into the surface's own format. For DXT this compresses them anew, so the
    // blocks can differ from those first written.
    ConvertImage(D3DFMT_A8R8G8B8, argb.data(), size_t(width_) * 4, nullptr, format_, cpu_.data(),
                 RowPitch(format_, int(width_)), Palette(), int(width_), int(height_));
  }
  cpuStale_ = false;
}

bool GlSurface::ReadBytes(std::vector<uint8_t>& bytes) {
  if (GetFormatInfo(format_).isDepth) return false;
  // The system copy is preferred because it is already in the Direct3D format. Surfaces without
  // one are direct, as Create sees to it, so the texture can be read as it is below.
  if (!cpu_.empty()) {
    SyncCpuFromGpu();
    bytes = cpu_;
    return true;
  }
  if (!tex_ || !device_) return false;
  device_->MakeCurrent();
  GlFormat gl = GetGlFormat(format_);
  bytes.assign(SurfaceBytes(format_, int(width_), int(height_)), 0);
  BindWork(tex_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glGetTexImage(GL_TEXTURE_2D, 0, gl.format, gl.type, bytes.data());
  return true;
}

// Writes rows in the surface's own format, pitch bytes apart, into a non-empty rectangle inside
// the surface. For block formats left and top must be multiples of 4, as they are divided down to
// whole blocks.
bool GlSurface::WriteBytes(const RECT& r, const uint8_t* bytes, size_t pitch) {
  FormatInfo info = GetFormatInfo(format_);
  if (info.isDepth || r.left < 0 || r.top < 0 || r.right > LONG(width_) || r.bottom > LONG(height_) ||
      r.left >= r.right || r.top >= r.bottom)
    return false;
  if (!cpu_.empty()) {
    // The whole copy is uploaded later, so it must first take in what was drawn; otherwise old
    // pixels would overwrite the drawing around the rectangle.
    SyncCpuFromGpu();
    size_t rowPitch = RowPitch(format_, int(width_));
    int firstRow = info.blockCompressed ? r.top / 4 : r.top;
    int rows = StorageRows(format_, r.bottom - r.top);
    // For DXT1 with left 8 and top 4, the first block row is 1 and the offset is 2 blocks * 8
    // bytes = 16.
    size_t offset = info.blockCompressed ? size_t(r.left / 4) * (info.bitsPerPixel == 4 ? 8 : 16)
                                         : size_t(r.left) * (info.bitsPerPixel / 8);
    size_t rowBytes = RowPitch(format_, r.right - r.left);
    for (int y = 0; y < rows && firstRow + y < StorageRows(format_, int(height_)); ++y)
      std::memcpy(&cpu_[size_t(firstRow + y) * rowPitch + offset], bytes + y * pitch, rowBytes);
    if (tex_) gpuStale_ = true;
    return true;
  }
  if (!tex_ || !device_) return false;
  device_->MakeCurrent();
  GlFormat gl = GetGlFormat(format_);
  int bpp = info.bitsPerPixel / 8;
  // OpenGL takes the row length in pixels, so the pitch must divide evenly: 1024 bytes at 4 a
  // pixel is 256, while 64 bytes at 3 a pixel fails.
  if (!gl.direct || bpp == 0 || pitch % size_t(bpp) != 0) return false;
  BindWork(tex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / size_t(bpp)));
  glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, gl.format, gl.type, bytes);
  // The row length is put back so that it does not affect a later upload.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  return true;
}

// Gives width times height pixels without row padding, top row first in storage order. Depth
// surfaces fail in ReadBytes.
bool GlSurface::ReadArgb(std::vector<uint32_t>& argb) {
  std::vector<uint8_t> bytes;
  if (!ReadBytes(bytes)) return false;
  argb.assign(size_t(width_) * height_, 0);
  ConvertImage(format_, bytes.data(), RowPitch(format_, int(width_)), Palette(), D3DFMT_A8R8G8B8,
               reinterpret_cast<uint8_t*>(argb.data()), size_t(width_) * 4, nullptr, int(width_), int(height_));
  return true;
}

// The source pitch counts pixels, not bytes. Colours are turned into the surface's format first
// and then stored by WriteBytes, which also checks the bounds for formats without blocks.
bool GlSurface::WriteArgb(const RECT& r, const uint32_t* argb, size_t pitchPixels) {
  FormatInfo info = GetFormatInfo(format_);
  if (info.isDepth) return false;
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  if (info.blockCompressed) {
    // Only the blocks the rectangle touches are decoded, changed and encoded
    // again; every other block keeps its bytes.
    if (r.left < 0 || r.top < 0 || r.right > LONG(width_) || r.bottom > LONG(height_)) return false;
    std::vector<uint8_t> bytes;
    if (!ReadBytes(bytes)) return false;
    size_t pitch = RowPitch(format_, int(width_));
    size_t blockBytes = info.bitsPerPixel == 4 ? 8 : 16;
    // The start rounds down and the end rounds up to whole blocks: 5..9 gives blocks 1 and 2,
    // which cover pixels 4 to 11.
    int bx0 = r.left / 4, by0 = r.top / 4, bx1 = (r.right + 3) / 4, by1 = (r.bottom + 3) / 4;
    for (int by = by0; by < by1; ++by)
      for (int bx = bx0; bx < bx1; ++bx) {
        uint8_t* block = &bytes[size_t(by) * pitch + size_t(bx) * blockBytes];
        uint32_t px[16];
        DecodeDxtBlock(format_, block, px);
        for (int i = 0; i < 16; ++i) {
          // i runs along the rows of the block, so i = 6 is column 2 of row 1.
          int x = bx * 4 + (i & 3), y = by * 4 + i / 4;
          // Pixels outside the rectangle keep their decoded values, since the block can only be
          // encoded as a whole.
          if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            px[i] = argb[size_t(y - r.top) * pitchPixels + size_t(x - r.left)];
        }
        EncodeDxtBlock(format_, px, block);
      }
    // Edge blocks may reach past the surface, which WriteBytes would refuse. With a width of 10
    // and bx1 3, the right edge is cut from 12 to 10.
    RECT touched{bx0 * 4, by0 * 4, std::min(LONG(bx1 * 4), LONG(width_)), std::min(LONG(by1 * 4), LONG(height_))};
    return WriteBytes(touched, &bytes[size_t(by0) * pitch + size_t(bx0) * blockBytes], pitch);
  }
  size_t pitch = RowPitch(format_, w);
  std::vector<uint8_t> bytes(pitch * size_t(h));
  for (int y = 0; y < h; ++y) ArgbToRow(format_, argb + size_t(y) * pitchPixels, w, &bytes[size_t(y) * pitch], Palette());
  return WriteBytes(r, bytes.data(), pitch);
}

// Depth comes out as 0 to 1 and stencil as one byte a pixel, zero where the format has none. Fails
// for colour formats and without a texture.
bool GlSurface::ReadDepthStencil(std::vector<float>& depth, std::vector<uint8_t>& stencil) {
  GlFormat gl = GetGlFormat(format_);
  if (!gl.depth || !tex_ || !device_) return false;
  device_->MakeCurrent();
  size_t n = size_t(width_) * height_;
  depth.assign(n, 0.f);
  stencil.assign(n, 0);
  BindWork(tex_);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  if (gl.stencil) {
    std::vector<uint32_t> packed(n);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, packed.data());
    for (size_t i = 0; i < n; ++i) {
      // Depth is in the upper 24 bits and stencil in the lower 8, so 0xFFFFFF05 gives depth 1.0
      // and stencil 5.
      depth[i] = float(packed[i] >> 8) / 16777215.f;
      stencil[i] = uint8_t(packed[i] & 0xFF);
    }
  } else {
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  }
  return true;
}

// A level belongs to its texture's unique_ptr and its own counts stay at zero. References to it
// must count on the texture, or the level could be deleted while the texture still owns it.
GlResource& GlSurface::counts() {
  if (container_) return *container_;
  return *this;
}

ULONG GlSurface::AddRef() { return counts().AddOwn(); }

ULONG GlSurface::Release() { return counts().ReleaseOwn(); }

HRESULT GlSurface::GetDevice(IDirect3DDevice9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = device_;
  if (!device_) return D3DERR_INVALIDCALL;
  device_->AddRef();
  return D3D_OK;
}

HRESULT GlSurface::GetDesc(D3DSURFACE_DESC* d) {
  if (!d) return D3DERR_INVALIDCALL;
  *d = D3DSURFACE_DESC{};
  d->Format = format_;
  d->Type = D3DRTYPE_SURFACE;
  d->Usage = usage_;
  d->Pool = pool_;
  d->Width = width_;
  d->Height = height_;
  return D3D_OK;
}

// Hands out a pointer into cpu_ and allows one lock at a time. Every refusal comes before locked_
// is set, so a failed call needs no UnlockRect.
HRESULT GlSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (!locked) return D3DERR_INVALIDCALL;
  HRESULT injected = TakeInjectedFailure(GfxCall::LockRect);
  if (FAILED(injected)) return injected;
  FormatInfo info = GetFormatInfo(format_);
  if (locked_ || !IsLockable() || cpu_.empty()) return D3DERR_INVALIDCALL;
  RECT r = rect ? *rect : RECT{0, 0, LONG(width_), LONG(height_)};
  if (r.left < 0 || r.top < 0 || r.right > LONG(width_) || r.bottom > LONG(height_) || r.left > r.right ||
      r.top > r.bottom)
    return D3DERR_INVALIDCALL;
  // Blocks are 4 by 4 pixels, so the pointer can only start at a block corner; right and bottom
  // are not restricted.
  if (info.blockCompressed && ((r.left & 3) || (r.top & 3))) return D3DERR_INVALIDCALL;
  // The program may read the pixels or change a part of them, so whatever was drawn has to be in
  // the copy first.
  SyncCpuFromGpu();
  size_t pitch = RowPitch(format_, int(width_));
  // The pitch is that of the whole surface, also for a partial lock. At a pitch of 400 and 4 bytes
  // a pixel, left 10 and top 2 give 2 * 400 + 40 = 840.
  size_t offset = info.blockCompressed
                      ? size_t(r.top / 4) * pitch + size_t(r.left / 4) * (info.bitsPerPixel == 4 ? 8 : 16)
                      : size_t(r.top) * pitch + size_t(r.left) * (info.bitsPerPixel / 8);
  locked->Pitch = INT(pitch);
  locked->pBits = cpu_.data() + offset;
  locked_ = true;
  lockRect_ = r;
  lockFlags_ = flags;
  return D3D_OK;
}

HRESULT GlSurface::UnlockRect() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  // A read-only lock saves the upload. Other locks only mark the texture; the bytes travel at the
  // next GpuTexture call.
  if (!(lockFlags_ & D3DLOCK_READONLY) && tex_) gpuStale_ = true;
  return D3D_OK;
}

// Device contexts are not offered, so the call fails for every surface and the handle is cleared.
HRESULT GlSurface::GetDC(HDC* dc) {
  if (dc) *dc = nullptr;
  return D3DERR_INVALIDCALL;
}

HRESULT GlSurface::ReleaseDC(HDC) { return D3DERR_INVALIDCALL; }

// ---- textures

GlTexture::GlTexture(GlDevice* device, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, DWORD usage)
    : GlResource(device, 1),
      level_(std::make_unique<GlSurface>(device, GlSurface::Role::TextureLevel, width, height, format, pool, usage,
                                         false, this)) {}

GlTexture::~GlTexture() = default;

ULONG GlTexture::AddRef() { return AddOwn(); }

ULONG GlTexture::Release() { return ReleaseOwn(); }

HRESULT GlTexture::GetDevice(IDirect3DDevice9** out) { return level_->GetDevice(out); }

HRESULT GlTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  // Textures have exactly one level, so any other index is refused here and in the calls below.
  if (level != 0) return D3DERR_INVALIDCALL;
  return level_->GetDesc(desc);
}

HRESULT GlTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
  if (level != 0 || !surface) return D3DERR_INVALIDCALL;
  *surface = level_.get();
  // The reference is taken on the texture because the surface's Release is counted there; this
  // keeps the two in balance.
  AddRef();
  return D3D_OK;
}

HRESULT GlTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (level != 0) return D3DERR_INVALIDCALL;
  return level_->LockRect(locked, rect, flags);
}

HRESULT GlTexture::UnlockRect(UINT level) {
  if (level != 0) return D3DERR_INVALIDCALL;
  return level_->UnlockRect();
}

// Nothing to record, since UnlockRect marks the whole surface for upload.
HRESULT GlTexture::AddDirtyRect(const RECT*) { return D3D_OK; }

// ---- buffers

GlBuffer::GlBuffer(GlDevice* device, UINT size, DWORD usage, D3DPOOL pool)
    : GlResource(device, 1), size_(size), usage_(usage), pool_(pool), data_(size, 0) {}

GlBuffer::~GlBuffer() {
  if (device_ && buffer_) {
    device_->MakeCurrent();
    glDeleteBuffers(1, &buffer_);
  }
}

// The context must be current. data_ stays, so locking still works, while Gpu returns 0 from now
// on.
void GlBuffer::Orphan() {
  if (buffer_) glDeleteBuffers(1, &buffer_);
  buffer_ = 0;
  Detach();
}

// Locks work on the system copy, whatever the pool and usage, and the flags are ignored.
HRESULT GlBuffer::LockData(UINT offset, UINT size, void** data, DWORD) {
  if (!data || locked_) return D3DERR_INVALIDCALL;
  // Offset and size both zero ask for the whole buffer.
  if (size == 0 && offset == 0) size = size_;
  // Subtracting avoids wrap-around: offset 10 with size 0xFFFFFFFF would add up to 9 and pass a
  // plain sum test.
  if (offset > size_ || size > size_ - offset) return D3DERR_INVALIDCALL;
  *data = data_.data() + offset;
  locked_ = true;
  return D3D_OK;
}

HRESULT GlBuffer::UnlockData() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  // Set after every lock, as the flags were not kept; the next Gpu call sends the whole buffer.
  dirty_ = true;
  return D3D_OK;
}

// Leaves the buffer bound to target, which callers can rely on, and needs a current context.
// Returns 0 without a device.
GLuint GlBuffer::Gpu(GLenum target) {
  if (!device_) return 0;
  if (!buffer_) {
    glGenBuffers(1, &buffer_);
    // A new OpenGL buffer is empty, so the data must go up even if it has not changed.
    dirty_ = true;
  }
  glBindBuffer(target, buffer_);
  if (dirty_) {
    glBufferData(target, GLsizeiptr(size_), data_.data(), GL_STATIC_DRAW);
    dirty_ = false;
  }
  return buffer_;
}

HRESULT GlVertexBuffer::GetDevice(IDirect3DDevice9** out) {
  if (!out || !device_) return D3DERR_INVALIDCALL;
  *out = device_;
  device_->AddRef();
  return D3D_OK;
}

HRESULT GlVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* d) {
  if (!d) return D3DERR_INVALIDCALL;
  *d = D3DVERTEXBUFFER_DESC{};
  d->Usage = usage_;
  d->Pool = pool_;
  d->Size = size_;
  d->FVF = fvf_;
  return D3D_OK;
}

HRESULT GlIndexBuffer::GetDevice(IDirect3DDevice9** out) {
  if (!out || !device_) return D3DERR_INVALIDCALL;
  *out = device_;
  device_->AddRef();
  return D3D_OK;
}

HRESULT GlIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* d) {
  if (!d) return D3DERR_INVALIDCALL;
  *d = D3DINDEXBUFFER_DESC{};
  d->Format = format_;
  d->Usage = usage_;
  d->Pool = pool_;
  d->Size = size_;
  return D3D_OK;
}

// ---- vertex formats and programs

VertexLayout LayoutOfFvf(DWORD fvf) {
  VertexLayout l;
  int offset = 0;
  // Offsets add up in the fixed order of the format's fields, so the blocks below must not be
  // reordered. XYZRHW with diffuse and one texture pair gives colour at 16, texture at 20 and a
  // stride of 28.
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZRHW: l.rhw = true; l.positionComponents = 4; offset = 16; break;
    case D3DFVF_XYZW: l.positionComponents = 4; offset = 16; break;
    case D3DFVF_XYZ: offset = 12; break;
    // Each blend value adds 4 bytes, which are skipped over but not described in the layout.
    case D3DFVF_XYZB1: offset = 16; break;
    case D3DFVF_XYZB2: offset = 20; break;
    case D3DFVF_XYZB3: offset = 24; break;
    case D3DFVF_XYZB4: offset = 28; break;
    case D3DFVF_XYZB5: offset = 32; break;
    default: l.positionComponents = 0; break;
  }
  if (fvf & D3DFVF_NORMAL) {
    l.normalOffset = offset;
    offset += 12;
  }
  if (fvf & D3DFVF_PSIZE) {
    l.psizeOffset = offset;
    offset += 4;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    l.diffuseOffset = offset;
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    l.specularOffset = offset;
    offset += 4;
  }
  l.texCount = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  // BindStandardAttributes names eight sets, so more are cut off.
  if (l.texCount > 8) l.texCount = 8;
  for (int i = 0; i < l.texCount; ++i) {
    // Two bits per set from bit 16 on. The value is a code and not a count; zero, the default,
    // means two floats.
    DWORD size = (fvf >> (16 + 2 * i)) & 3;
    int components = size == D3DFVF_TEXTUREFORMAT1 ? 1 : size == D3DFVF_TEXTUREFORMAT3 ? 3 : size == D3DFVF_TEXTUREFORMAT4 ? 4 : 2;
    l.texOffset[i] = offset;
    l.texComponents[i] = components;
    offset += 4 * components;
  }
  l.stride = offset;
  return l;
}

// Must run before linking, because locations take effect only then. Names that a shader does not
// use do no harm.
void BindStandardAttributes(GLuint program) {
  glBindAttribLocation(program, kAttrPosition, "gw_Position");
  glBindAttribLocation(program, kAttrDiffuse, "gw_Diffuse");
  glBindAttribLocation(program, kAttrSpecular, "gw_Specular");
  glBindAttribLocation(program, kAttrNormal, "gw_Normal");
  glBindAttribLocation(program, kAttrPointSize, "gw_PointSize");
  for (int i = 0; i < 8; ++i) {
    std::string name = "gw_TexCoord" + std::to_string(i);
    glBindAttribLocation(program, kAttrTexCoord0 + GLuint(i), name.c_str());
  }
}

namespace {
std::string InfoLog(GLuint object, bool program) {
  GLint length = 0;
  if (program)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // The reported length includes the closing zero and may be 0, so at least one character is kept
  // for the call; the padding is stripped below.
  std::string log(size_t(std::max(length, 1)), '\0');
  if (program)
    glGetProgramInfoLog(object, length, nullptr, log.data());
  else
    glGetShaderInfoLog(object, length, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

// On failure the message is appended to log, the shader is deleted and 0 is returned.
GLuint Compile(GLenum type, const std::string& source, std::string& log) {
  GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    log += InfoLog(shader, false);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}
}  // namespace

// Returns a linked program that the caller must delete, or 0 with the reason appended to log.
// Nothing is left behind on failure.
GLuint BuildProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string& log) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, log);
  if (!vs) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, log);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  BindStandardAttributes(program);
  // Like the attribute locations, this has to be set before the link.
  glBindFragDataLocation(program, 0, "gw_FragColor");
  glLinkProgram(program);
  // Attached shaders are merely marked here and go away with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    log += InfoLog(program, true);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// These casts check nothing at run time, so the pointers must come from this OpenGL
// implementation.
GlDevice* AsGlDevice(IDirect3DDevice9* device) { return static_cast<GlDevice*>(device); }
GlSurface* AsGlSurface(IDirect3DSurface9* surface) { return static_cast<GlSurface*>(surface); }
GlTexture* AsGlTexture(IDirect3DBaseTexture9* texture) { return static_cast<GlTexture*>(texture); }

}  // namespace plat::gfx
