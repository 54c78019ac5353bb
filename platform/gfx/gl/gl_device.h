// The OpenGL implementation of the Direct3D-9-shaped device: internal
// classes shared by the device, its resources, the effects and the fonts.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gfx/d3d9.h"
#include "platform/gfx/gl/gl_api.h"
#include "platform/gfx/gl/gl_context.h"
#include "platform/gfx/gl/gl_fixed_function.h"
#include "platform/gfx/test_controls.h"

namespace plat::gfx {

class GlDevice;

// Something that holds OpenGL objects of a device: the device frees them all
// when it goes, and the holder then only answers failures.
class GlDeviceChild {
 public:
  explicit GlDeviceChild(GlDevice* device);
  virtual ~GlDeviceChild();
  GlDeviceChild(const GlDeviceChild&) = delete;
  GlDeviceChild& operator=(const GlDeviceChild&) = delete;
  // The device is going: free the OpenGL objects (its context is current).
  virtual void Orphan() = 0;
  GlDevice* device() const { return device_; }

 protected:
  void Detach();
  GlDevice* device_;
};

// The reference counts of a texture, surface or buffer, kept as Direct3D
// keeps them. AddRef and Release answer the program's count: its own
// references and the device's bindings of the resource (a texture stage, the
// stream source, the indices). While the program holds a reference of its
// own, the resource holds one on its device, so that a device released first
// lives until its last resource goes. Bindings do not keep the device alive,
// and the device's own holds (the swap chain's surfaces, the render target
// and depth-stencil bindings) do not show in the count: a back buffer that
// the program got and released again answers 0, and a resource goes when
// neither the program nor the device needs it.
class GlResource : public GlDeviceChild {
 public:
  // Starts with `own` references of the creator (1, which holds the device;
  // 0 for a texture's level, whose counts are the texture's).
  GlResource(GlDevice* device, ULONG own);
  ULONG AddOwn();
  ULONG ReleaseOwn();
  // The creator's reference becomes a hold of the device (swap chain surfaces).
  void GiveToDevice();
  void Bind() { ++bound_; }
  void Unbind();
  void Hold() { ++held_; }
  void Drop();
  // The count the program sees.
  ULONG Count() const { return own_ + bound_; }

 private:
  void DeleteIfUnused();
  ULONG own_;
  ULONG bound_ = 0;
  ULONG held_ = 0;
};

// How a Direct3D format is stored in OpenGL.
struct GlFormat {
  GLenum internalFormat = 0;
  GLenum format = 0;
  GLenum type = 0;
  bool direct = false;        // the Direct3D bytes upload and read back as they are
  GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  bool depth = false;
  bool stencil = false;
};
GlFormat GetGlFormat(D3DFORMAT format);

class GlTexture;

class GlSurface final : public IDirect3DSurface9, public GlResource {
 public:
  enum class Role { TextureLevel, RenderTarget, DepthStencil, Offscreen, BackBuffer };
  GlSurface(GlDevice* device, Role role, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, DWORD usage,
            bool lockable, GlTexture* container);
  ~GlSurface() override;

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;
  HRESULT GetDC(HDC* dc) override;
  HRESULT ReleaseDC(HDC dc) override;
  void Orphan() override;

  // Creates the storage; false when OpenGL refused it.
  bool Create();
  // The OpenGL texture, uploaded when the system copy changed (and, for P8,
  // expanded through the device's current palette); 0 when it has none.
  GLuint GpuTexture();
  GLuint RawGpuTexture() const { return tex_; }
  bool HasGpu() const { return tex_ != 0; }
  bool HasCpu() const { return !cpu_.empty(); }
  bool IsLockable() const;
  // GpuTexture would upload first: the system copy or the palette changed.
  bool NeedsUpload() const;
  // Reads the pixels in the surface's own format (rows of RowPitch bytes).
  bool ReadBytes(std::vector<uint8_t>& bytes);
  // Replaces a rectangle with bytes of the surface's format.
  bool WriteBytes(const RECT& rect, const uint8_t* bytes, size_t pitch);
  // The same through 32-bit ARGB.
  bool ReadArgb(std::vector<uint32_t>& argb);
  bool WriteArgb(const RECT& rect, const uint32_t* argb, size_t pitchPixels);
  bool ReadDepthStencil(std::vector<float>& depth, std::vector<uint8_t>& stencil);

  UINT width() const { return width_; }
  UINT height() const { return height_; }
  D3DFORMAT format() const { return format_; }
  D3DPOOL pool() const { return pool_; }
  DWORD usage() const { return usage_; }
  Role role() const { return role_; }
  GlTexture* container() const { return container_; }
  // The counts of the surface, or of the texture whose level it is.
  GlResource& counts();
  ULONG refs() { return counts().Count(); }
  size_t gpuBytes() const;
  // The OpenGL copy is newer than the system copy (drawn into, copied into).
  void MarkGpuChanged() { cpuStale_ = !cpu_.empty(); }
  const uint32_t* Palette() const;

 private:
  void UploadAll();
  void SyncCpuFromGpu();

  Role role_;
  UINT width_, height_;
  D3DFORMAT format_;
  D3DPOOL pool_;
  DWORD usage_;
  bool lockable_;
  GlTexture* container_;
  std::vector<uint8_t> cpu_;
  GLuint tex_ = 0;
  bool gpuStale_ = false;   // the system copy changed since the last upload
  bool cpuStale_ = false;   // the OpenGL copy changed since the last read
  uint64_t uploadedPalette_ = 0;
  bool locked_ = false;
  RECT lockRect_{};
  DWORD lockFlags_ = 0;
};

class GlTexture final : public IDirect3DTexture9, public GlResource {
 public:
  GlTexture(GlDevice* device, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, DWORD usage);
  ~GlTexture() override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return 1; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;
  HRESULT AddDirtyRect(const RECT* rect) override;
  void Orphan() override {}

  bool Create() { return level_->Create(); }
  GlSurface* level() { return level_.get(); }

 private:
  std::unique_ptr<GlSurface> level_;
};

class GlBuffer : public GlResource {
 public:
  GlBuffer(GlDevice* device, UINT size, DWORD usage, D3DPOOL pool);
  ~GlBuffer() override;
  void Orphan() override;
  HRESULT LockData(UINT offset, UINT size, void** data, DWORD flags);
  HRESULT UnlockData();
  // The OpenGL buffer with the data uploaded; 0 when it cannot be made.
  GLuint Gpu(GLenum target);
  const std::vector<uint8_t>& data() const { return data_; }
  UINT size() const { return size_; }

 protected:
  UINT size_;
  DWORD usage_;
  D3DPOOL pool_;
  std::vector<uint8_t> data_;
  GLuint buffer_ = 0;
  bool dirty_ = true;
  bool locked_ = false;
};

class GlVertexBuffer final : public IDirect3DVertexBuffer9, public GlBuffer {
 public:
  GlVertexBuffer(GlDevice* device, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool)
      : GlBuffer(device, size, usage, pool), fvf_(fvf) {}
  ULONG AddRef() override { return AddOwn(); }
  ULONG Release() override { return ReleaseOwn(); }
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override { return LockData(offset, size, data, flags); }
  HRESULT Unlock() override { return UnlockData(); }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

 private:
  DWORD fvf_;
};

class GlIndexBuffer final : public IDirect3DIndexBuffer9, public GlBuffer {
 public:
  GlIndexBuffer(GlDevice* device, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool)
      : GlBuffer(device, size, usage, pool), format_(format) {}
  ULONG AddRef() override { return AddOwn(); }
  ULONG Release() override { return ReleaseOwn(); }
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override { return LockData(offset, size, data, flags); }
  HRESULT Unlock() override { return UnlockData(); }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
  D3DFORMAT format() const { return format_; }

 private:
  D3DFORMAT format_;
};

class GlDirect3D;

// A shader program the device draws with instead of its fixed-function
// pipeline (an effect pass). The device calls Apply before each draw, with
// the program bound, so that changed values reach it.
class GlProgramUser {
 public:
  virtual ~GlProgramUser() = default;
  virtual GLuint Program() = 0;
  virtual void Apply() = 0;
};

// Vertex layout of a flexible vertex format.
struct VertexLayout {
  bool rhw = false;
  int positionComponents = 3;
  int positionOffset = 0;
  int normalOffset = -1;
  int psizeOffset = -1;
  int diffuseOffset = -1;
  int specularOffset = -1;
  int texCount = 0;
  int texOffset[8] = {};
  int texComponents[8] = {};
  int stride = 0;
};
VertexLayout LayoutOfFvf(DWORD fvf);

// Attribute locations shared by the fixed-function programs and effect shaders.
enum : GLuint {
  kAttrPosition = 0,
  kAttrDiffuse = 1,
  kAttrSpecular = 2,
  kAttrNormal = 3,
  kAttrTexCoord0 = 4,  // to 11
  kAttrPointSize = 12,
};
void BindStandardAttributes(GLuint program);

// Compiles and links; on failure `log` holds the compiler's words.
GLuint BuildProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string& log);
// Deletes a program and forgets what the device knew of it.
void DeleteProgram(GLuint program);

class GlDevice final : public IDirect3DDevice9 {
 public:
  GlDevice(GlDirect3D* d3d, std::unique_ptr<GlContext> context, UINT adapter, HWND focus, DWORD behavior);
  ~GlDevice() override;

  // Finishes creation; an error when the back buffer cannot be made.
  HRESULT Initialize(D3DPRESENT_PARAMETERS* params);

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT GetDirect3D(IDirect3D9** direct3d) override;
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                  const void* dirtyRegion) override;
  HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                        IDirect3DSurface9** surface) override;
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** texture, void* sharedHandle) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                             void* sharedHandle) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** buffer, void* sharedHandle) override;
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                             DWORD multisampleQuality, BOOL lockable, IDirect3DSurface9** surface,
                             void* sharedHandle) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                    DWORD multisampleQuality, BOOL discard, IDirect3DSurface9** surface,
                                    void* sharedHandle) override;
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface, void* sharedHandle) override;
  HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const POINT* destPoint) override;
  HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override;
  HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                      const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
  HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  HRESULT SetPaletteEntries(UINT paletteNumber, const PALETTEENTRY* entries) override;
  HRESULT GetPaletteEntries(UINT paletteNumber, PALETTEENTRY* entries) override;
  HRESULT SetCurrentTexturePalette(UINT paletteNumber) override;
  HRESULT GetCurrentTexturePalette(UINT* paletteNumber) override;
  HRESULT SetScissorRect(const RECT* rect) override;
  HRESULT GetScissorRect(RECT* rect) override;
  HRESULT SetFVF(DWORD fvf) override;
  HRESULT GetFVF(DWORD* fvf) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override;
  HRESULT GetIndices(IDirect3DIndexBuffer9** indices) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                               UINT startIndex, UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                          UINT vertexStride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices, UINT primitiveCount,
                                 const void* indexData, D3DFORMAT indexFormat, const void* vertexData,
                                 UINT vertexStride) override;

  // ---- for the resources, effects, fonts and test controls
  // Makes the device's context current for work with OpenGL: the draws the
  // device gathered are drawn first, since that work may change what they
  // read or were set up with.
  void MakeCurrent();
  void Register(GlDeviceChild* child) { children_.insert(child); }
  void Unregister(GlDeviceChild* child) { children_.erase(child); }
  const DeviceConfig& config() const;
  bool FormatAllowed(D3DFORMAT format, DWORD usage) const;
  void AddGpuBytes(long long delta) { gpuBytes_ += delta; }
  // The palette P8 textures are drawn through, and a serial that changes
  // whenever it does.
  const uint32_t* CurrentPalette(uint64_t& serial) const;
  // Reading and writing OpenGL textures through a scratch framebuffer.
  GLuint ScratchFramebuffer();
  // Called by whoever drew with OpenGL beside the device (the font, the
  // effect): every state is applied again at the next draw, and the vertex
  // pointers are set again, since that drawer set its own.
  void InvalidateState() {
    stateValid_ = false;
    pointerBase_ = ~size_t(0);
  }
  void SetProgramUser(GlProgramUser* user) { programUser_ = user; }
  GlProgramUser* programUser() const { return programUser_; }
  // Binds the current target and applies every state for a draw with the
  // given layout; false when there is nothing to draw into.
  bool PrepareDraw(const VertexLayout& layout);
  // Streams client vertices into the device's upload buffer; returns the offset.
  size_t StreamVertices(const void* data, size_t bytes, size_t alignment);
  GLuint StreamBuffer() const { return streamBuffer_; }
  void SetVertexPointers(const VertexLayout& layout, GLuint buffer, size_t baseOffset);
  void CountDraw(UINT primitives) {
    ++stats_.drawCalls;
    stats_.primitives += primitives;
  }
  DeviceStats& stats() { return stats_; }
  void MarkLost() { coop_ = D3DERR_DEVICELOST; }
  HWND window() const { return focus_; }
  bool IsFullScreen() const { return !params_.Windowed; }
  void MarkNotReset() {
    if (coop_ == D3DERR_DEVICELOST) coop_ = D3DERR_DEVICENOTRESET;
  }
  bool IsLost() const { return coop_ != D3D_OK; }
  bool inScene() const { return inScene_; }
  GlSurface* renderTarget() const { return renderTarget_; }
  GlSurface* depthStencil() const { return depthStencil_; }
  const D3DVIEWPORT9& viewport() const { return viewport_; }
  DWORD renderState(DWORD state) const { return renderStates_[state]; }
  const D3DMATRIX& transform(int which) const { return transforms_[which]; }
  bool ReadWindow(std::vector<uint32_t>& argb, int& width, int& height);
  void Finish();
  DWORD behavior() const { return behavior_; }

 private:
  HRESULT CreateSwapChain(D3DPRESENT_PARAMETERS* params);
  void ReleaseSwapChain();
  void SetDefaultStates();
  void ResetTargets();
  // Ends the device's bindings of textures and buffers, and its holds of the targets.
  void UnbindResources();
  void DropTargets();
  // Asks the window layer for full screen at the back buffer's mode, or for
  // the window again when the device went windowed.
  void ShowWindowMode();
  void BindTarget();
  void BindContext();
  void ApplyStates(bool rhw);
  GLuint FixedFunctionProgram(bool rhw, const VertexLayout& layout);
  HRESULT DrawCommon(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT& vertexCount);
  // Points the vertex attributes at the stream buffer, for vertices of the
  // layout (unless they point there already).
  void PointAtStream(const VertexLayout& layout, DWORD fvf);
  bool JoinsBatch(GLenum mode, UINT stride) const;
  void AppendToBatch(const void* data, UINT vertexCount, UINT stride);
  void FlushBatch();
  HRESULT CopySurface(GlSurface* src, const RECT& srcRect, GlSurface* dst, const RECT& dstRect, bool linear);
  static UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives);

  ULONG refs_ = 1;
  GlDirect3D* d3d_;
  std::unique_ptr<GlContext> context_;
  UINT adapter_;
  HWND focus_;
  bool shownFullScreen_ = false;
  DWORD behavior_;
  D3DPRESENT_PARAMETERS params_{};
  HRESULT coop_ = D3D_OK;
  bool inScene_ = false;
  std::unordered_set<GlDeviceChild*> children_;
  long long gpuBytes_ = 0;
  DeviceStats stats_;

  GlSurface* backBuffer_ = nullptr;   // one reference held by the swap chain
  GlSurface* autoDepth_ = nullptr;
  GlSurface* renderTarget_ = nullptr;  // bound: one reference each
  GlSurface* depthStencil_ = nullptr;

  std::array<DWORD, D3DRS_COUNT> renderStates_{};
  std::array<std::array<DWORD, D3DTSS_COUNT>, D3D_MAX_TEXTURE_STAGES> stageStates_{};
  std::array<std::array<DWORD, D3DSAMP_COUNT>, D3D_MAX_SAMPLERS> samplerStates_{};
  std::array<IDirect3DBaseTexture9*, D3D_MAX_SAMPLERS> textures_{};
  std::array<D3DMATRIX, 4> transforms_{};  // world, view, projection, texture 0
  D3DVIEWPORT9 viewport_{};
  RECT scissor_{};
  DWORD fvf_ = 0;
  GlVertexBuffer* stream_ = nullptr;
  UINT streamOffset_ = 0;
  UINT streamStride_ = 0;
  GlIndexBuffer* indices_ = nullptr;
  std::map<UINT, std::array<uint32_t, 256>> palettes_;
  UINT currentPalette_ = 0xFFFF;
  uint64_t paletteSerial_ = 1;

  // OpenGL objects
  GLuint vao_ = 0;
  GLuint drawFbo_ = 0;
  GLuint scratchFbo_ = 0;
  // Vertices drawn from memory go into a ring of stream buffers: when one is
  // full the next is taken, once the draws that read it last are done (a
  // fence), so that no buffer is given new storage while drawing goes on.
  static constexpr int kStreamRing = 3;
  struct StreamStore {
    GLuint buffer = 0;
    size_t size = 0;
    GLsync done = nullptr;  // the draws that read it when it was left
  };
  std::array<StreamStore, kStreamRing> streams_{};
  int streamIndex_ = 0;
  GLuint streamBuffer_ = 0;  // the ring's current buffer
  size_t streamSize_ = 0;    // its size
  size_t streamPos_ = 0;     // its first free byte
  GLuint streamIndexBuffer_ = 0;
  std::array<GLuint, D3D_MAX_SAMPLERS> samplers_{};
  std::unordered_map<FixedFunctionKey, GLuint, FixedFunctionKeyHash> ffPrograms_;
  GlProgramUser* programUser_ = nullptr;
  bool stateValid_ = false;
  // What is attached to drawFbo_.
  GLuint boundColor_ = 0;
  GLuint boundDepth_ = 0;
  bool boundDepthHasStencil_ = false;
  // Vertex pointer cache.
  GLuint pointerBuffer_ = 0;
  size_t pointerBase_ = ~size_t(0);
  DWORD pointerFvf_ = 0xFFFFFFFF;
  int pointerStride_ = -1;
  GLuint currentProgram_ = 0;
  bool lastRhw_ = false;
  // Draws from memory in a row, of the same primitive type and vertex size
  // and with nothing changed between them (states, transforms, target,
  // textures and their contents), are gathered and drawn with one call, each
  // as it was given: when a draw cannot join, at the end of the scene, or
  // before anything else works with OpenGL (MakeCurrent).
  struct DrawBatch {
    std::vector<uint8_t> bytes;  // the vertices gathered
    std::vector<GLint> firsts;   // each draw's first vertex in them
    std::vector<GLsizei> counts;  // and its number of vertices
    UINT vertices = 0;
    bool open = false;  // the states below were applied and still hold
    GLenum mode = 0;
    UINT stride = 0;
    DWORD fvf = 0;
    uint64_t serial = 0;  // the uniform serial it was set up with
    VertexLayout layout;
  };
  DrawBatch batch_;
};

class GlDirect3D final : public IDirect3D9 {
 public:
  explicit GlDirect3D(const DeviceConfig& config);
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;
  UINT GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
  UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
  HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                 D3DFORMAT depthStencilFormat) override;
  HRESULT CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT sourceFormat,
                                      D3DFORMAT targetFormat) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override;

  const DeviceConfig& config() const { return config_; }

 private:
  ULONG refs_ = 1;
  DeviceConfig config_;
};

GlDevice* AsGlDevice(IDirect3DDevice9* device);
// Another context was made current behind the devices' backs: the next call
// of any device makes its own current again.
void NoteContextChanged();
GlSurface* AsGlSurface(IDirect3DSurface9* surface);
GlTexture* AsGlTexture(IDirect3DBaseTexture9* texture);

}  // namespace plat::gfx
