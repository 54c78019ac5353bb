// The device: states, targets, scenes, clears, copies, presentation and
// drawing on OpenGL.
#include "platform/gfx/gl/gl_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/gl/gl_fixed_function.h"
#include "platform/gfx/pixel_format.h"
#include "platform/gfx/window_surface.h"

namespace plat::gfx {

namespace {

// Keeps Direct3D 9 state in plain members and turns it into OpenGL calls when something is drawn,
// cleared, copied or shown. Setters mostly store a value and mark what went stale: stateValid_ for
// OpenGL state, g_uniformSerial for shader uniforms. A draw passes through DrawCommon and
// PrepareDraw, which rebinds what is stale, then takes its vertices from the stream ring or a
// bound buffer. Small DrawPrimitiveUP calls gather in batch_, and MakeCurrent flushes that batch,
// so code that issues other OpenGL work calls it first to keep the order. Initialize must succeed
// before drawing, and draws belong between BeginScene and EndScene.
constexpr size_t kStreamBytes = 4u << 20;
// The most vertex bytes gathered before they are drawn; a larger draw is
// drawn at once, as it is.
constexpr size_t kBatchBytes = 1u << 20;
// The device whose context was last made current through BindContext. Null means unknown, which
// makes the next BindContext bind its context again and reapply its states.
GlDevice* g_currentDevice = nullptr;

// Every device alive, for what the window layer reports about their windows.
std::vector<GlDevice*>& LiveDevices() {
  // Allocated once and not freed, so a device destroyed during program exit can still remove
  // itself from the list without meeting a vector that is already gone.
  static auto* devices = new std::vector<GlDevice*>();
  return *devices;
}

// Direct3D passes float render states as the raw bits of a DWORD, so 1.f is stored as 0x3F800000,
// not as 1. Copying with memcpy keeps the bits without breaking the aliasing rules; BitsFloat is
// the inverse.
DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}
float BitsFloat(DWORD d) {
  float f;
  std::memcpy(&f, &d, 4);
  return f;
}

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.f;
  return m;
}

// Row i of a times column j of b. With Direct3D's row vectors, a is the transform applied first,
// so world, view and projection are multiplied in that order from the left.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

// Maps a transform state to its index in transforms_. PrepareDraw relies on world, view and
// projection being 0, 1 and 2. A state without a slot gives -1, which SetTransform and
// GetTransform turn into D3DERR_INVALIDCALL.
int TransformSlot(D3DTRANSFORMSTATETYPE t) {
  switch (t) {
    case D3DTS_WORLD: return 0;
    case D3DTS_VIEW: return 1;
    case D3DTS_PROJECTION: return 2;
    case D3DTS_TEXTURE0: return 3;
    default: return -1;
  }
}

// D3DCMP_ALWAYS and values outside the enumeration share the default, so an unknown function lets
// each fragment pass instead of raising an OpenGL error.
GLenum CompareFunc(DWORD f) {
  switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// The names cross over between the two interfaces: Direct3D's saturating INCRSAT is OpenGL's plain
// GL_INCR, which clamps, while Direct3D's plain INCR wraps and so needs GL_INCR_WRAP. Unknown
// values keep the stencil as it is.
GLenum StencilOp(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// Translates a single factor. The two BOTH values describe a pair and are handled by BlendPair
// before it gets here; a value with no case becomes GL_ONE.
GLenum BlendFactor(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

// The pair for one channel group, with BOTHSRCALPHA and BOTHINVSRCALPHA,
// which set both factors from the source factor.
void BlendPair(DWORD src, DWORD dst, GLenum& s, GLenum& d) {
  // In both special cases dst is ignored, since the source factor alone decides the pair.
  if (src == D3DBLEND_BOTHSRCALPHA) {
    s = GL_SRC_ALPHA;
    d = GL_ONE_MINUS_SRC_ALPHA;
  } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
    s = GL_ONE_MINUS_SRC_ALPHA;
    d = GL_SRC_ALPHA;
  } else {
    s = BlendFactor(src);
    d = BlendFactor(dst);
  }
}

GLenum BlendOp(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// A mode without a case, D3DTADDRESS_CLAMP among them, clamps to the edge texel.
GLenum AddressMode(DWORD a) {
  switch (a) {
    case D3DTADDRESS_WRAP: return GL_REPEAT;
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_CLAMP_TO_EDGE;
  }
}

// The default is not reached from the draw methods, because DrawCommon has already refused types
// outside point list to triangle fan.
GLenum PrimitiveMode(D3DPRIMITIVETYPE t) {
  switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// Reorders a packed 0xAARRGGBB colour into the red, green, blue, alpha floats that OpenGL takes.
// For example 0x80FF0000 gives 1, 0, 0 and 128/255, about 0.502.
void ColorToFloats(D3DCOLOR c, float out[4]) {
  out[0] = float((c >> 16) & 255) / 255.f;
  out[1] = float((c >> 8) & 255) / 255.f;
  out[2] = float(c & 255) / 255.f;
  out[3] = float(c >> 24) / 255.f;
}

RECT FullRect(const GlSurface* s) { return RECT{0, 0, LONG(s->width()), LONG(s->height())}; }

// Right and bottom are exclusive, and empty or inverted rectangles fail. On a 640 by 480 surface
// {0, 0, 640, 480} passes, while a right edge of 641 or equal left and right edges do not. Copy
// code relies on this to index pixels and to divide by the rectangle's size.
bool ValidRect(const RECT& r, const GlSurface* s) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= LONG(s->width()) &&
         r.bottom <= LONG(s->height());
}

// Standard uniform locations of a program.
struct StdLocations {
  // OpenGL reports -1 for a uniform the program does not use, and glUniform calls ignore location
  // -1. PrepareDraw can therefore set most of these without testing them first.
  GLint viewport = -1, depthRange = -1, wvp = -1, tfactor = -1, alphaFunc = -1, alphaRef = -1, specular = -1,
        constants = -1, bumpMat = -1;
  GLint samplers[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  // The value of g_uniformSerial when this program last received its uniforms. It starts at 0
  // while the global starts at 1, so a new entry gets a full upload on its first draw.
  uint64_t serial = 0;
};
// One table for all devices, keyed by program name. OpenGL may hand out a deleted name again, so
// whoever deletes a program must erase its entry too, or the new program would inherit the old
// one's locations and serial.
std::unordered_map<GLuint, StdLocations>& Locations() {
  static std::unordered_map<GLuint, StdLocations> map;
  return map;
}
// Raised whenever something that feeds the standard uniforms may have changed: transforms,
// viewport, render target, render states and stage states. Programs compare it with their own
// serial, and JoinsBatch uses it to see that nothing of the kind changed since the batch was
// opened.
uint64_t g_uniformSerial = 1;

}  // namespace

// For code that has made another context current behind the device's back. The next BindContext
// then rebinds and marks the states stale, instead of believing its context is still in place.
void NoteContextChanged() { g_currentDevice = nullptr; }

// Only full-screen devices on this window react. Losing activity marks the device lost; regaining
// it does not make the device usable at once but marks it as needing a Reset, the two steps a
// Direct3D 9 program expects to see.
void NotifyWindowActive(HWND window, bool active) {
  if (!window) return;
  for (GlDevice* d : LiveDevices()) {
    if (d->window() != window || !d->IsFullScreen()) continue;
    if (active)
      d->MarkNotReset();
    else
      d->MarkLost();
  }
}

// Takes a reference on the Direct3D object that the destructor gives back, which keeps config()
// valid for the device's whole life. No OpenGL object is made here; that is left to Initialize.
GlDevice::GlDevice(GlDirect3D* d3d, std::unique_ptr<GlContext> context, UINT adapter, HWND focus, DWORD behavior)
    : d3d_(d3d), context_(std::move(context)), adapter_(adapter), focus_(focus), behavior_(behavior) {
  d3d_->AddRef();
  LiveDevices().push_back(this);
}

const DeviceConfig& GlDevice::config() const { return d3d_->config(); }

// The entry point for OpenGL work outside the batch. Gathered draws go out first, so they land
// before whatever the caller does next, and the batch is closed because the caller may change
// bindings the gathered draws relied on. The next small draw then goes through PrepareDraw again.
void GlDevice::MakeCurrent() {
  FlushBatch();
  batch_.open = false;
  BindContext();
}

// Binds the context without touching the batch. FlushBatch needs this form: calling MakeCurrent
// from there would call FlushBatch again while the batch still holds vertices, without end.
void GlDevice::BindContext() {
  if (g_currentDevice != this) {
    context_->MakeCurrent();
    g_currentDevice = this;
    stateValid_ = false;
  }
}

// The order matters. The context comes first, then the objects draws depend on, then the swap
// chain. SetDefaultStates follows it because the default of D3DRS_ZENABLE depends on whether an
// automatic depth buffer was made, and ResetTargets then binds the surfaces just created.
HRESULT GlDevice::Initialize(D3DPRESENT_PARAMETERS* params) {
  MakeCurrent();
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenFramebuffers(1, &drawFbo_);
  glGenFramebuffers(1, &scratchFbo_);
  // Storage is allocated once per ring buffer, 4u << 20 = 4194304 bytes each. StreamVertices later
  // fills it piece by piece and replaces it only for a draw that does not fit.
  for (StreamStore& store : streams_) {
    glGenBuffers(1, &store.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, store.buffer);
    store.size = kStreamBytes;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(store.size), nullptr, GL_STREAM_DRAW);
  }
  streamIndex_ = 0;
  streamBuffer_ = streams_[0].buffer;
  streamSize_ = streams_[0].size;
  streamPos_ = 0;
  glGenBuffers(1, &streamIndexBuffer_);
  glGenSamplers(GLsizei(samplers_.size()), samplers_.data());
  // Direct3D takes the flat-shaded colour from a primitive's first vertex, while OpenGL's default
  // is the last. Without this line D3DSHADE_FLAT would pick the wrong vertex's colour.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glFrontFace(GL_CCW);
  HRESULT hr = CreateSwapChain(params);
  if (FAILED(hr)) return hr;
  SetDefaultStates();
  ResetTargets();
  ShowWindowMode();
  return D3D_OK;
}

// Brings the window into line with params_, so it runs after the swap chain has filled in the real
// size. Without a provider or focus window it does nothing.
void GlDevice::ShowWindowMode() {
  WindowSurfaceProvider* provider = GetWindowSurfaceProvider();
  if (!provider || !focus_) return;
  if (!params_.Windowed) {
    DisplayModeInfo mode;
    mode.width = int(params_.BackBufferWidth);
    mode.height = int(params_.BackBufferHeight);
    mode.refreshRate = int(params_.FullScreen_RefreshRateInHz);
    // The mode is asked for with 16 or 32 bits only; a back buffer format of any depth other than
    // 16 counts as 32.
    mode.bitsPerPixel = GetFormatInfo(params_.BackBufferFormat).bitsPerPixel == 16 ? 16 : 32;
    // The flag is set only when the switch succeeded. It makes this device restore the desktop
    // later, and keeps a windowed device from cancelling a full-screen mode it did not set.
    if (provider->SetFullScreen(focus_, &mode)) shownFullScreen_ = true;
  } else if (shownFullScreen_) {
    provider->SetFullScreen(focus_, nullptr);
    shownFullScreen_ = false;
  }
}

// Fills the zero and unknown fields of p in place, so the caller sees the size, format and count
// chosen. Expects the old swap chain to be released already, since it overwrites backBuffer_ and
// autoDepth_. A failure leaves the surface that could not be made null.
HRESULT GlDevice::CreateSwapChain(D3DPRESENT_PARAMETERS* p) {
  if (p->BackBufferWidth == 0 || p->BackBufferHeight == 0) {
    // Zero takes the size of the window's client area.
    RECT client;
    int framebufferHeight = 0;
    context_->GetPresentArea(client, framebufferHeight);
    // An empty client area still gives a size of 1, because a surface of zero width or height
    // could not be created.
    if (p->BackBufferWidth == 0) p->BackBufferWidth = UINT(std::max<LONG>(client.right - client.left, 1));
    if (p->BackBufferHeight == 0) p->BackBufferHeight = UINT(std::max<LONG>(client.bottom - client.top, 1));
  }
  // A back buffer is a render target: no larger than the largest the device
  // makes (its pixels are allocated and cleared at once).
  const D3DCAPS9& caps = config().caps;
  if (p->BackBufferWidth > caps.MaxTextureWidth || p->BackBufferHeight > caps.MaxTextureHeight)
    return D3DERR_INVALIDCALL;
  if (p->BackBufferFormat == D3DFMT_UNKNOWN) p->BackBufferFormat = config().adapters[adapter_].desktop.Format;
  if (p->BackBufferCount == 0) p->BackBufferCount = 1;
  // Copied after the defaults are filled in, so that ResetTargets, GetDisplayMode and
  // ShowWindowMode work from the real size and format and not from zeros.
  params_ = *p;
  backBuffer_ = new GlSurface(this, GlSurface::Role::BackBuffer, p->BackBufferWidth, p->BackBufferHeight,
                              p->BackBufferFormat, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET,
                              (p->Flags & 1) != 0 /* D3DPRESENTFLAG_LOCKABLE_BACKBUFFER */, nullptr);
  // The swap chain holds its surfaces; the program's count of them starts at 0.
  backBuffer_->GiveToDevice();
  if (!backBuffer_->Create()) {
    backBuffer_->Drop();
    backBuffer_ = nullptr;
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  // The parameters keep the format as asked; the buffer has the one given.
  D3DFORMAT depth = D3DFMT_UNKNOWN;
  // depth stays D3DFMT_UNKNOWN when there is no automatic depth buffer to make, and the block
  // below is then skipped.
  AutoDepthFormat(config(), *p, depth);
  if (depth != D3DFMT_UNKNOWN) {
    autoDepth_ = new GlSurface(this, GlSurface::Role::DepthStencil, p->BackBufferWidth, p->BackBufferHeight, depth,
                               D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, false, nullptr);
    autoDepth_->GiveToDevice();
    if (!autoDepth_->Create()) {
      autoDepth_->Drop();
      autoDepth_ = nullptr;
      return D3DERR_OUTOFVIDEOMEMORY;
    }
  }
  // Every interval other than immediate is treated as waiting for one refresh.
  context_->SetSwapInterval(p->PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  return D3D_OK;
}

// Gives up the device's own hold on the two surfaces. Their use as current targets is a separate
// hold, which DropTargets gives up, so callers do that first.
void GlDevice::ReleaseSwapChain() {
  if (backBuffer_) backBuffer_->Drop();
  if (autoDepth_) autoDepth_->Drop();
  backBuffer_ = autoDepth_ = nullptr;
}

// Makes the swap chain's surfaces the current targets, with viewport and scissor covering the
// whole back buffer. The new holds are taken before the old ones are dropped, so a surface that is
// already the target does not reach a count of zero in between.
void GlDevice::ResetTargets() {
  if (backBuffer_) backBuffer_->counts().Hold();
  if (autoDepth_) autoDepth_->counts().Hold();
  DropTargets();
  renderTarget_ = backBuffer_;
  depthStencil_ = autoDepth_;
  viewport_ = D3DVIEWPORT9{0, 0, params_.BackBufferWidth, params_.BackBufferHeight, 0.f, 1.f};
  scissor_ = RECT{0, 0, LONG(params_.BackBufferWidth), LONG(params_.BackBufferHeight)};
  stateValid_ = false;
}

// Restores the state a fresh or reset device starts with. Everything is zeroed first, so only the
// defaults that differ from zero are listed. Textures, vertex stream and indices are unbound as
// well, but the targets are left to ResetTargets.
void GlDevice::SetDefaultStates() {
  DWORD* rs = renderStates_.data();
  std::fill(renderStates_.begin(), renderStates_.end(), 0);
  // Depth testing starts on only if the swap chain made a depth buffer, so CreateSwapChain has to
  // come before this.
  rs[D3DRS_ZENABLE] = autoDepth_ ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = TRUE;
  rs[D3DRS_LASTPIXEL] = TRUE;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  // Float-valued states are stored as bit patterns, as a program would pass them; ApplyStates
  // turns the ones it needs back with BitsFloat. Storing a plain 1 would read back as a tiny
  // fraction.
  rs[D3DRS_FOGEND] = FloatBits(1.f);
  rs[D3DRS_FOGDENSITY] = FloatBits(1.f);
  rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  rs[D3DRS_CLIPPING] = TRUE;
  rs[D3DRS_LIGHTING] = TRUE;
  rs[D3DRS_COLORVERTEX] = TRUE;
  rs[D3DRS_LOCALVIEWER] = TRUE;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = 1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = 2;
  rs[D3DRS_POINTSIZE] = FloatBits(1.f);
  rs[D3DRS_POINTSIZE_MIN] = FloatBits(1.f);
  rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.f);
  rs[158] = FloatBits(1.f);  // D3DRS_POINTSCALE_A
  rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  rs[D3DRS_COLORWRITEENABLE] = 0xF;
  rs[190] = rs[191] = rs[192] = 0xF;  // D3DRS_COLORWRITEENABLE1 to 3
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  rs[D3DRS_CCW_STENCILFAIL] = rs[D3DRS_CCW_STENCILZFAIL] = rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
  rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

  for (DWORD s = 0; s < D3D_MAX_TEXTURE_STAGES; ++s) {
    auto& t = stageStates_[s];
    std::fill(t.begin(), t.end(), 0);
    // Only stage 0 starts active, multiplying the texture with the incoming colour. The disabled
    // stage 1 ends the loop in FixedFunctionProgram, so a default device gets a one-stage program.
    t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    // Each stage starts with the texture coordinate set of its own number.
    t[D3DTSS_TEXCOORDINDEX] = s;
  }
  for (auto& sm : samplerStates_) {
    std::fill(sm.begin(), sm.end(), 0);
    sm[D3DSAMP_ADDRESSU] = sm[D3DSAMP_ADDRESSV] = sm[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    sm[D3DSAMP_MAGFILTER] = sm[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    sm[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    sm[D3DSAMP_MAXANISOTROPY] = 1;
  }
  for (auto& m : transforms_) m = Identity();
  UnbindResources();
  fvf_ = 0;
  // The defaults replace transforms and states directly, without going through the setters, so the
  // uniforms must be marked stale here or programs would keep the old values.
  ++g_uniformSerial;
  stateValid_ = false;
}

// Gives back the binding counts taken by SetTexture, SetStreamSource and SetIndices, and clears
// the pointers so that they cannot be given back twice.
void GlDevice::UnbindResources() {
  for (auto& t : textures_) {
    if (t) AsGlTexture(t)->Unbind();
    t = nullptr;
  }
  if (stream_) stream_->Unbind();
  if (indices_) indices_->Unbind();
  stream_ = nullptr;
  indices_ = nullptr;
}

void GlDevice::DropTargets() {
  if (renderTarget_) renderTarget_->counts().Drop();
  if (depthStencil_) depthStencil_->counts().Drop();
  renderTarget_ = depthStencil_ = nullptr;
}

// The context must be current while OpenGL objects are deleted, so it is bound first and destroyed
// only after the last delete. The device's own holds go before the program's remaining objects are
// orphaned, and the Direct3D object is released last because config() reads through it.
GlDevice::~GlDevice() {
  MakeCurrent();
  // What only the device still holds goes now; nothing of the program's is
  // left, since each of its resources holds the device.
  UnbindResources();
  DropTargets();
  ReleaseSwapChain();
  // Objects the program still holds lose their OpenGL side now.
  std::vector<GlDeviceChild*> children(children_.begin(), children_.end());
  for (GlDeviceChild* c : children) c->Orphan();
  for (auto& [key, program] : ffPrograms_) {
    // The location entry goes with the program, since another device's program may later be given
    // the same name.
    Locations().erase(program);
    glDeleteProgram(program);
  }
  glDeleteSamplers(GLsizei(samplers_.size()), samplers_.data());
  for (StreamStore& store : streams_) {
    if (store.done) glDeleteSync(store.done);
    glDeleteBuffers(1, &store.buffer);
  }
  glDeleteBuffers(1, &streamIndexBuffer_);
  glDeleteFramebuffers(1, &drawFbo_);
  glDeleteFramebuffers(1, &scratchFbo_);
  glDeleteVertexArrays(1, &vao_);
  context_.reset();
  if (g_currentDevice == this) g_currentDevice = nullptr;
  if (shownFullScreen_) {
    // The desktop comes back when the device goes.
    if (WindowSurfaceProvider* provider = GetWindowSurfaceProvider()) provider->SetFullScreen(focus_, nullptr);
  }
  auto& live = LiveDevices();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  d3d_->Release();
}

// The count is kept in a local because the members no longer exist once the device has deleted
// itself.
ULONG GlDevice::Release() {
  ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}

HRESULT GlDevice::TestCooperativeLevel() { return coop_; }

// Computed in signed 64 bits so that use beyond the configured amount shows as negative and is
// reported as 0. With 64 MiB configured and 70 MiB in use, the difference of -6 MiB becomes 0.
// CreateTexture checks new textures against this figure.
UINT GlDevice::GetAvailableTextureMem() {
  long long free = (long long)config().textureMemory - gpuBytes_;
  return UINT(std::max(free, 0LL));
}

HRESULT GlDevice::GetDirect3D(IDirect3D9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = d3d_;
  d3d_->AddRef();
  return D3D_OK;
}

HRESULT GlDevice::GetDeviceCaps(D3DCAPS9* caps) { return d3d_->GetDeviceCaps(adapter_, D3DDEVTYPE_HAL, caps); }

// A windowed device reports the desktop's mode. A full-screen one reports its back buffer's size
// and format, since that is the mode it asked for.
HRESULT GlDevice::GetDisplayMode(UINT, D3DDISPLAYMODE* mode) {
  if (!mode) return D3DERR_INVALIDCALL;
  if (params_.Windowed) return d3d_->GetAdapterDisplayMode(adapter_, mode);
  *mode = D3DDISPLAYMODE{params_.BackBufferWidth, params_.BackBufferHeight, params_.FullScreen_RefreshRateInHz,
                         params_.BackBufferFormat};
  return D3D_OK;
}

// All refusals come before MakeCurrent, so a rejected call leaves targets and swap chain as they
// were. A lost device must first be marked as not reset. If the new swap chain cannot be made, the
// old one is already gone and the device stays in D3DERR_DEVICENOTRESET until a later Reset
// succeeds.
HRESULT GlDevice::Reset(D3DPRESENT_PARAMETERS* params) {
  if (!params) return D3DERR_INVALIDCALL;
  HRESULT injected = TakeInjectedFailure(GfxCall::Reset);
  if (FAILED(injected)) return injected;
  if (coop_ == D3DERR_DEVICELOST) return D3DERR_DEVICELOST;
  // Every video-memory resource must have been released first, as Direct3D
  // demands; the swap chain's own surfaces may only be held by the device.
  for (GlDeviceChild* c : children_) {
    // Children that are not surfaces, and surfaces outside the default pool, do not stand in the
    // way of a reset.
    auto* s = dynamic_cast<GlSurface*>(c);
    if (!s || s->pool() != D3DPOOL_DEFAULT) continue;
    // A surface that only the device holds (the swap chain's, or a target
    // the program has released) goes with the reset.
    if (s->refs() > 0) return D3DERR_INVALIDCALL;
  }
  D3DFORMAT depth = D3DFMT_UNKNOWN;
  // Tested here, before anything is torn down, so an unsupported depth format does not cost the
  // program its working swap chain.
  if (!AutoDepthFormat(config(), *params, depth)) return D3DERR_INVALIDCALL;
  MakeCurrent();
  DropTargets();
  ReleaseSwapChain();
  HRESULT hr = CreateSwapChain(params);
  if (FAILED(hr)) {
    coop_ = D3DERR_DEVICENOTRESET;
    return hr;
  }
  // Same order as in Initialize: the defaults look at the new depth buffer, then the targets are
  // set. A scene left open by the lost device is forgotten below, so that the program can call
  // BeginScene again.
  SetDefaultStates();
  ResetTargets();
  inScene_ = false;
  coop_ = D3D_OK;
  ShowWindowMode();
  return D3D_OK;
}

// There is one swap chain with one reachable buffer, whatever BackBufferCount said. backBuffer_
// can be null after a failed Reset. The caller receives a reference it must release.
HRESULT GlDevice::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** out) {
  if (!out || swapChain != 0 || index != 0 || !backBuffer_) return D3DERR_INVALIDCALL;
  *out = backBuffer_;
  backBuffer_->AddRef();
  return D3D_OK;
}

// Picks the configured list by usage. Depth-stencil wins over render target, and a usage with
// neither flag is checked against the texture formats.
bool GlDevice::FormatAllowed(D3DFORMAT format, DWORD usage) const {
  const auto& list = (usage & D3DUSAGE_DEPTHSTENCIL)   ? config().depthFormats
                     : (usage & D3DUSAGE_RENDERTARGET) ? config().renderTargetFormats
                                                       : config().textureFormats;
  return std::find(list.begin(), list.end(), format) != list.end();
}

// The level count is ignored. The checks run from cheap argument tests to the memory budget, and
// *out is nulled first, so a failing call does not leave an old pointer behind.
HRESULT GlDevice::CreateTexture(UINT width, UINT height, UINT, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** out, void*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  HRESULT injected = TakeInjectedFailure(pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH
                                             ? GfxCall::CreateSystemMemoryTexture
                                             : GfxCall::CreateTexture);
  if (FAILED(injected)) return injected;
  const D3DCAPS9& caps = config().caps;
  if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight)
    return D3DERR_INVALIDCALL;
  if ((caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && width != height) return D3DERR_INVALIDCALL;
  // A power of two shares no bits with the number below it: 256 & 255 is 0, while 96 & 95 is 64.
  // Both sides must pass.
  bool pow2 = (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
  // Other sizes are refused only if the device demands powers of two without the conditional
  // exception.
  if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) && !(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) && !pow2)
    return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && !(caps.Caps2 & D3DCAPS2_DYNAMICTEXTURES)) return D3DERR_INVALIDCALL;
  FormatInfo info = GetFormatInfo(format);
  if (!info.known || info.isDepth) return D3DERR_INVALIDCALL;
  // System-memory and scratch textures skip the format list and the memory budget, so a program
  // can hold formats there that the device cannot sample.
  bool systemMemory = pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH;
  if (!systemMemory && !FormatAllowed(format, usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) && !FormatAllowed(format, D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
  if (!systemMemory && UINT(SurfaceBytes(format, int(width), int(height))) > GetAvailableTextureMem())
    return D3DERR_OUTOFVIDEOMEMORY;
  auto* t = new GlTexture(this, width, height, format, pool, usage);
  if (!t->Create()) {
    // Releasing the new object destroys it through its own count, so the caller gets no half-made
    // texture.
    t->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *out = t;
  return D3D_OK;
}

HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                                     void*) {
  if (!out || length == 0) return D3DERR_INVALIDCALL;
  *out = nullptr;
  HRESULT injected = TakeInjectedFailure(GfxCall::CreateVertexBuffer);
  if (FAILED(injected)) return injected;
  *out = new GlVertexBuffer(this, length, usage, fvf, pool);
  return D3D_OK;
}

HRESULT GlDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** out, void*) {
  // Only the two index formats are accepted. The draw methods depend on it: they treat whatever is
  // not D3DFMT_INDEX16 as 32-bit.
  if (!out || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
  *out = nullptr;
  HRESULT injected = TakeInjectedFailure(GfxCall::CreateIndexBuffer);
  if (FAILED(injected)) return injected;
  *out = new GlIndexBuffer(this, length, usage, format, pool);
  return D3D_OK;
}

HRESULT GlDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD,
                                     BOOL lockable, IDirect3DSurface9** out, void*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  HRESULT injected = TakeInjectedFailure(GfxCall::CreateSurface);
  if (FAILED(injected)) return injected;
  // Multisample type and quality are accepted but ignored, so the surface has one sample per
  // pixel.
  if (width == 0 || height == 0 || !FormatAllowed(format, D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
  auto* s = new GlSurface(this, GlSurface::Role::RenderTarget, width, height, format, D3DPOOL_DEFAULT,
                          D3DUSAGE_RENDERTARGET, lockable != FALSE, nullptr);
  if (!s->Create()) {
    s->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *out = s;
  return D3D_OK;
}

HRESULT GlDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD,
                                            BOOL, IDirect3DSurface9** out, void*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  HRESULT injected = TakeInjectedFailure(GfxCall::CreateSurface);
  if (FAILED(injected)) return injected;
  if (width == 0 || height == 0 || !FormatAllowed(format, D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  // The lockable flag follows from the format alone, because this call has no argument for it.
  auto* s = new GlSurface(this, GlSurface::Role::DepthStencil, width, height, format, D3DPOOL_DEFAULT,
                          D3DUSAGE_DEPTHSTENCIL, format == D3DFMT_D16_LOCKABLE, nullptr);
  if (!s->Create()) {
    s->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *out = s;
  return D3D_OK;
}

HRESULT GlDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DSurface9** out, void*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  HRESULT injected = TakeInjectedFailure(GfxCall::CreateSurface);
  if (FAILED(injected)) return injected;
  FormatInfo info = GetFormatInfo(format);
  // Plain surfaces may use any known colour format, without the allowed-format lists, but not the
  // managed pool.
  if (width == 0 || height == 0 || !info.known || info.isDepth || pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  auto* s = new GlSurface(this, GlSurface::Role::Offscreen, width, height, format, pool, 0, false, nullptr);
  if (!s->Create()) {
    s->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *out = s;
  return D3D_OK;
}

// ---- copies

HRESULT GlDevice::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                const POINT* destPoint) {
  HRESULT injected = TakeInjectedFailure(GfxCall::UpdateSurface);
  if (FAILED(injected)) return injected;
  GlSurface* src = AsGlSurface(source);
  GlSurface* dst = AsGlSurface(dest);
  // Copies go one way, from system memory to the default pool, with equal formats on both sides,
  // so raw bytes can be moved without conversion.
  if (!src || !dst || src->pool() != D3DPOOL_SYSTEMMEM || dst->pool() != D3DPOOL_DEFAULT ||
      src->format() != dst->format())
    return D3DERR_INVALIDCALL;
  RECT sr = sourceRect ? *sourceRect : FullRect(src);
  POINT dp = destPoint ? *destPoint : POINT{0, 0};
  // The destination takes its size from the source, so nothing is scaled. A copy that would run
  // over the edge fails in ValidRect below and is not cut off.
  RECT dr{dp.x, dp.y, dp.x + (sr.right - sr.left), dp.y + (sr.bottom - sr.top)};
  if (!ValidRect(sr, src) || !ValidRect(dr, dst)) return D3DERR_INVALIDCALL;
  MakeCurrent();
  std::vector<uint8_t> bytes;
  if (!src->ReadBytes(bytes)) return D3DERR_INVALIDCALL;
  FormatInfo info = GetFormatInfo(src->format());
  size_t pitch = RowPitch(src->format(), int(src->width()));
  // ReadBytes returns the whole source, so the first byte of the rectangle has to be found. With
  // 32-bit pixels and a pitch of 400, left 10 and top 5 give 5 * 400 + 10 * 4 = 2040. Compressed
  // formats count in 4 by 4 blocks of 8 or 16 bytes: at 4 bits per pixel, left 8 and top 4 give
  // one pitch plus 2 * 8.
  size_t offset = info.blockCompressed ? size_t(sr.top / 4) * pitch + size_t(sr.left / 4) * (info.bitsPerPixel == 4 ? 8 : 16)
                                       : size_t(sr.top) * pitch + size_t(sr.left) * (info.bitsPerPixel / 8);
  if (!dst->WriteBytes(dr, bytes.data() + offset, pitch)) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

// Copies the single level whole to the destination's top left corner. UpdateSurface then checks
// pools and formats, and that the source fits.
HRESULT GlDevice::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) {
  GlTexture* s = AsGlTexture(source);
  GlTexture* d = AsGlTexture(dest);
  if (!s || !d) return D3DERR_INVALIDCALL;
  return UpdateSurface(s->level(), nullptr, d->level(), nullptr);
}

HRESULT GlDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) {
  HRESULT injected = TakeInjectedFailure(GfxCall::GetRenderTargetData);
  if (FAILED(injected)) return injected;
  GlSurface* src = AsGlSurface(renderTarget);
  GlSurface* dst = AsGlSurface(dest);
  // The reverse direction of UpdateSurface, for whole surfaces: a render target is read into a
  // system-memory surface of exactly the same size and format, so nothing is scaled or converted.
  if (!src || !dst || !(src->usage() & D3DUSAGE_RENDERTARGET) || dst->pool() != D3DPOOL_SYSTEMMEM ||
      src->width() != dst->width() || src->height() != dst->height() || src->format() != dst->format())
    return D3DERR_INVALIDCALL;
  MakeCurrent();
  std::vector<uint8_t> bytes;
  if (!src->ReadBytes(bytes)) return D3DERR_INVALIDCALL;
  if (!dst->WriteBytes(FullRect(dst), bytes.data(), RowPitch(dst->format(), int(dst->width()))))
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

GLuint GlDevice::ScratchFramebuffer() { return scratchFbo_; }

// Shared by StretchRect's cases and expects rectangles already checked. A blit on the GPU is used
// when both surfaces have a texture and the destination is neither depth nor compressed; otherwise
// the pixels pass through memory, where the linear flag has no effect.
HRESULT GlDevice::CopySurface(GlSurface* src, const RECT& sr, GlSurface* dst, const RECT& dr, bool linear) {
  MakeCurrent();
  // DXT destinations take the way through ARGB, which encodes only the blocks
  // the rectangle touches; reading back an OpenGL copy would encode them all.
  FormatInfo dstInfo = GetFormatInfo(dst->format());
  if (src->HasGpu() && dst->HasGpu() && !dstInfo.isDepth && !dstInfo.blockCompressed) {
    GLuint from = src->GpuTexture();
    GLuint to = dst->GpuTexture();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scratchFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, to, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    // drawFbo_ is the framebuffer normal draws use, and it now has dst attached. Recording that
    // lets BindTarget notice the difference and attach the real render target again; with stale
    // values it would skip the step and draws would land in dst.
    boundColor_ = to;
    boundDepth_ = 0;
    boundDepthHasStencil_ = false;
    // A blit obeys the scissor test, so one left on by an earlier draw would cut the copy.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom, GL_COLOR_BUFFER_BIT,
                      linear ? GL_LINEAR : GL_NEAREST);
    // Detached so that the scratch framebuffer does not keep referring to a texture that may be
    // deleted later.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    dst->MarkGpuChanged();
    stateValid_ = false;
    return D3D_OK;
  }
  // Through ARGB: read, scale by nearest pixels, write.
  std::vector<uint32_t> pixels;
  if (!src->ReadArgb(pixels)) return D3DERR_INVALIDCALL;
  int w = dr.right - dr.left, h = dr.bottom - dr.top;
  int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  std::vector<uint32_t> out(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Each target pixel picks the source pixel at the same proportion, with 64-bit products so
      // that large sizes do not overflow. Stretching 2 pixels to 4 reads source columns 0, 0, 1,
      // 1. The source index uses the full surface width, because ReadArgb returned the whole
      // surface.
      int sx = sr.left + int((long long)x * sw / w), sy = sr.top + int((long long)y * sh / h);
      out[size_t(y) * w + x] = pixels[size_t(sy) * src->width() + sx];
    }
  return dst->WriteArgb(dr, out.data(), size_t(w)) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT GlDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                              const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
  HRESULT injected = TakeInjectedFailure(GfxCall::StretchRect);
  if (FAILED(injected)) return injected;
  GlSurface* src = AsGlSurface(source);
  GlSurface* dst = AsGlSurface(dest);
  if (!src || !dst || src->pool() != D3DPOOL_DEFAULT || dst->pool() != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  // A destination must be a render target or a plain offscreen surface, so an ordinary texture's
  // surface is refused.
  if (!(dst->usage() & D3DUSAGE_RENDERTARGET) && dst->role() != GlSurface::Role::Offscreen) return D3DERR_INVALIDCALL;
  RECT sr = sourceRect ? *sourceRect : FullRect(src);
  RECT dr = destRect ? *destRect : FullRect(dst);
  if (!ValidRect(sr, src) || !ValidRect(dr, dst)) return D3DERR_INVALIDCALL;
  // Every filter other than linear copies the nearest pixel.
  return CopySurface(src, sr, dst, dr, filter == D3DTEXF_LINEAR);
}

HRESULT GlDevice::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
  GlSurface* s = AsGlSurface(surface);
  if (!s || s->pool() != D3DPOOL_DEFAULT || GetFormatInfo(s->format()).isDepth) return D3DERR_INVALIDCALL;
  RECT r = rect ? *rect : FullRect(s);
  if (!ValidRect(r, s)) return D3DERR_INVALIDCALL;
  int w = r.right - r.left, h = r.bottom - r.top;
  std::vector<uint32_t> pixels(size_t(w) * h, color);
  // Comes before the write so that gathered draws reach the surface first and the fill ends up on
  // top of them.
  MakeCurrent();
  return s->WriteArgb(r, pixels.data(), size_t(w)) ? D3D_OK : D3DERR_INVALIDCALL;
}

// ---- targets

HRESULT GlDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  HRESULT injected = TakeInjectedFailure(GfxCall::SetRenderTarget);
  if (FAILED(injected)) return injected;
  // Only target 0 exists, and it cannot be unset: a null surface is an error here, unlike in
  // SetDepthStencilSurface.
  if (index != 0 || !surface) return D3DERR_INVALIDCALL;
  GlSurface* s = AsGlSurface(surface);
  if (!(s->usage() & D3DUSAGE_RENDERTARGET) || !s->HasGpu()) return D3DERR_INVALIDCALL;
  // Held before the old target is dropped, so setting the same surface again does not let its
  // count touch zero.
  s->counts().Hold();
  if (renderTarget_) renderTarget_->counts().Drop();
  renderTarget_ = s;
  // As Direct3D does, a new target resets viewport and scissor to its full size, so a program must
  // set its own viewport after this call. The viewport feeds a uniform, hence the serial below.
  // OpenGL itself learns of the target later, in BindTarget.
  viewport_ = D3DVIEWPORT9{0, 0, s->width(), s->height(), 0.f, 1.f};
  scissor_ = RECT{0, 0, LONG(s->width()), LONG(s->height())};
  ++g_uniformSerial;
  stateValid_ = false;
  return D3D_OK;
}

HRESULT GlDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** out) {
  if (!out || index != 0) return D3DERR_INVALIDCALL;
  *out = renderTarget_;
  // *out has been set to null by now, so a caller that ignores the error still does not see an old
  // pointer.
  if (!renderTarget_) return D3DERR_NOTFOUND;
  renderTarget_->AddRef();
  return D3D_OK;
}

// Null is allowed and means drawing without depth and stencil; ApplyStates then turns both tests
// off. A surface of a colour format is refused.
HRESULT GlDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  GlSurface* s = AsGlSurface(surface);
  if (s && !GetFormatInfo(s->format()).isDepth) return D3DERR_INVALIDCALL;
  if (s) s->counts().Hold();
  if (depthStencil_) depthStencil_->counts().Drop();
  depthStencil_ = s;
  stateValid_ = false;
  return D3D_OK;
}

HRESULT GlDevice::GetDepthStencilSurface(IDirect3DSurface9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = depthStencil_;
  if (!depthStencil_) return D3DERR_NOTFOUND;
  depthStencil_->AddRef();
  return D3D_OK;
}

// Attaches the current targets to drawFbo_, touching only what differs from what was recorded.
// Code that changes these attachments elsewhere must update boundColor_ and boundDepth_ to match.
void GlDevice::BindTarget() {
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  GLuint color = renderTarget_ ? renderTarget_->GpuTexture() : 0;
  GLuint depth = depthStencil_ ? depthStencil_->RawGpuTexture() : 0;
  bool hasStencil = depthStencil_ && GetGlFormat(depthStencil_->format()).stencil;
  if (color != boundColor_) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    boundColor_ = color;
  }
  if (depth != boundDepth_ || hasStencil != boundDepthHasStencil_) {
    // The combined attachment point is emptied first. Going from a depth-stencil format to a plain
    // depth one would otherwise leave the old texture attached as stencil.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    if (depth)
      glFramebufferTexture2D(GL_FRAMEBUFFER, hasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                             GL_TEXTURE_2D, depth, 0);
    boundDepth_ = depth;
    boundDepthHasStencil_ = hasStencil;
  }
  // Done on every call, even when nothing was reattached, because the draw or clear that follows
  // will change the target's pixels.
  if (renderTarget_) renderTarget_->MarkGpuChanged();
}

// ---- scene, clear, present

HRESULT GlDevice::BeginScene() {
  HRESULT injected = TakeInjectedFailure(GfxCall::BeginScene);
  if (FAILED(injected)) return injected;
  // Scenes do not nest; a second BeginScene fails and leaves the first one open.
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  MakeCurrent();
  stateValid_ = false;  // the window layer may have drawn since the last frame
  return D3D_OK;
}

HRESULT GlDevice::EndScene() {
  HRESULT injected = TakeInjectedFailure(GfxCall::EndScene);
  if (FAILED(injected)) return injected;
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  // FlushBatch returns early without binding the context when nothing is gathered, so BindContext
  // is still needed before glFlush.
  FlushBatch();
  BindContext();
  glFlush();
  return D3D_OK;
}

// Argument errors are reported even while the device is lost; a valid clear on a lost device
// succeeds and does nothing. The OpenGL state changed here is not put back but marked stale for
// the next draw.
HRESULT GlDevice::Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  HRESULT injected = TakeInjectedFailure(GfxCall::Clear);
  if (FAILED(injected)) return injected;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil_) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && !GetGlFormat(depthStencil_->format()).stencil) return D3DERR_INVALIDCALL;
  if (count > 0 && !rects) return D3DERR_INVALIDCALL;
  if (IsLost()) return D3D_OK;
  MakeCurrent();
  BindTarget();
  stateValid_ = false;
  bool targetAlpha = renderTarget_ && GetFormatInfo(renderTarget_->format()).hasAlpha;
  float c[4];
  ColorToFloats(color, c);
  // A target format without alpha keeps 1 there, so blending with destination alpha sees an opaque
  // target. ApplyStates masks alpha writes on such targets for the same reason.
  if (!targetAlpha) c[3] = 1.f;
  glClearColor(c[0], c[1], c[2], c[3]);
  glClearDepth(z);
  glClearStencil(GLint(stencil & 0xFF));
  // OpenGL applies the colour, depth and stencil write masks to clears, while a Direct3D clear
  // ignores those render states. Masks left by an earlier draw would otherwise make the clear do
  // nothing or only part of its work.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  GLbitfield bits = 0;
  if (flags & D3DCLEAR_TARGET) bits |= GL_COLOR_BUFFER_BIT;
  if (flags & D3DCLEAR_ZBUFFER) bits |= GL_DEPTH_BUFFER_BIT;
  if (flags & D3DCLEAR_STENCIL) bits |= GL_STENCIL_BUFFER_BIT;
  // The viewport bounds the clear, and so does the scissor rectangle while the
  // scissor test is on.
  RECT area{LONG(viewport_.X), LONG(viewport_.Y), LONG(viewport_.X + viewport_.Width),
            LONG(viewport_.Y + viewport_.Height)};
  if (renderStates_[D3DRS_SCISSORTESTENABLE]) {
    area.left = std::max(area.left, scissor_.left);
    area.top = std::max(area.top, scissor_.top);
    area.right = std::min(area.right, scissor_.right);
    area.bottom = std::min(area.bottom, scissor_.bottom);
  }
  // glClear knows no rectangle or viewport and is limited only by the scissor, so the test is
  // switched on even if the program has it off.
  glEnable(GL_SCISSOR_TEST);
  // Cuts a rectangle to the allowed area and skips it when nothing remains. With a viewport of 640
  // by 480, a scissor of {100, 100, 200, 200} and the rectangle {150, 50, 300, 150}, the clear
  // covers {150, 100, 200, 150}, 50 by 50 pixels. No vertical flip is needed, since row 0 of a
  // target is its top row.
  auto clearRect = [&](RECT r) {
    r.left = std::max(r.left, area.left);
    r.top = std::max(r.top, area.top);
    r.right = std::min(r.right, area.right);
    r.bottom = std::min(r.bottom, area.bottom);
    if (r.right <= r.left || r.bottom <= r.top) return;
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    glClear(bits);
  };
  if (count == 0) {
    clearRect(area);
  } else {
    for (DWORD i = 0; i < count; ++i) clearRect(rects[i]);
  }
  return D3D_OK;
}

HRESULT GlDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND, const void*) {
  HRESULT injected = TakeInjectedFailure(GfxCall::Present);
  if (FAILED(injected)) return injected;
  // Both bad states, lost and not yet reset, are reported as lost; TestCooperativeLevel tells them
  // apart.
  if (coop_ != D3D_OK) return D3DERR_DEVICELOST;
  if (inScene_) return D3DERR_INVALIDCALL;
  MakeCurrent();
  // The destination is in the client area's coordinates, the whole client
  // area when not given; the client area may start below a menu bar.
  RECT client;
  int framebufferHeight = 0;
  context_->GetPresentArea(client, framebufferHeight);
  const LONG clientW = client.right - client.left, clientH = client.bottom - client.top;
  RECT sr = sourceRect ? *sourceRect : FullRect(backBuffer_);
  RECT dr = destRect ? *destRect : RECT{0, 0, clientW, clientH};
  dr.left += client.left;
  dr.right += client.left;
  dr.top += client.top;
  dr.bottom += client.top;
  GLuint target = context_->PresentFramebuffer();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, scratchFbo_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backBuffer_->GpuTexture(), 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Nothing lands outside the client area, whatever the destination.
  const bool bottomUp = context_->PresentIsBottomUp();
  // Client coordinates count down from the top, while a bottom-up framebuffer counts up from the
  // bottom. With a height of 600 and a client area from 20 to 600, the top maps to 580 and the
  // bottom to 0. The blit's first Y is then larger than its second, which turns the picture over
  // as needed.
  auto glY = [&](LONG y) { return bottomUp ? GLint(framebufferHeight - y) : GLint(y); };
  glEnable(GL_SCISSOR_TEST);
  // The scissor wants its lower edge in OpenGL's sense, which is the client area's bottom in a
  // bottom-up buffer and its top otherwise.
  glScissor(client.left, bottomUp ? glY(client.bottom) : glY(client.top), clientW, clientH);
  if (bottomUp) {
    // A window's buffer holds nothing defined after a swap: start from black.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // At equal size each pixel is copied exactly; linear filtering is used only when the picture is
  // scaled.
  bool sameSize = (sr.right - sr.left) == (dr.right - dr.left) && (sr.bottom - sr.top) == (dr.bottom - dr.top);
  glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, glY(dr.top), dr.right, glY(dr.bottom),
                    GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
  glDisable(GL_SCISSOR_TEST);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  context_->Swap();
  // The window layer draws its overlay in the swap with the same context.
  stateValid_ = false;
  // Matches the two detaching calls below. Both the record and the framebuffer then say that
  // nothing is attached, so the next BindTarget attaches the targets afresh.
  boundColor_ = boundDepth_ = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
  ++stats_.presents;
  return D3D_OK;
}

// Reads the client area as it stands in the framebuffer that Present draws to, and returns rows
// from top to bottom. The BGRA byte order makes each pixel a 0xAARRGGBB value on a little-endian
// machine.
bool GlDevice::ReadWindow(std::vector<uint32_t>& argb, int& width, int& height) {
  MakeCurrent();
  RECT client;
  int framebufferHeight = 0;
  context_->GetPresentArea(client, framebufferHeight);
  width = client.right - client.left;
  height = client.bottom - client.top;
  const bool bottomUp = context_->PresentIsBottomUp();
  GLuint fb = context_->PresentFramebuffer();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
  argb.assign(size_t(width) * height, 0);
  // Packing is set explicitly because values left by other code would add padding or change the
  // row length, and the rows would no longer match the tightly sized vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(client.left, bottomUp ? framebufferHeight - client.bottom : client.top, width, height, GL_BGRA,
               GL_UNSIGNED_BYTE, argb.data());
  // Bottom-up rows are swapped in pairs from the outside in. With 5 rows, 0 and 4 change places,
  // then 1 and 3, and row 2 stays.
  if (bottomUp)
    for (int y = 0; y < height / 2; ++y)
      std::swap_ranges(argb.begin() + ptrdiff_t(y) * width, argb.begin() + ptrdiff_t(y + 1) * width,
                       argb.begin() + ptrdiff_t(height - 1 - y) * width);
  stateValid_ = false;
  return true;
}

// MakeCurrent sends the gathered draws first, so the wait covers them too.
void GlDevice::Finish() {
  MakeCurrent();
  glFinish();
}

// ---- states

HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  int slot = TransformSlot(state);
  if (slot < 0 || !matrix) return D3DERR_INVALIDCALL;
  // The same matrix again changes nothing: the programs keep their uniforms.
  if (std::memcmp(&transforms_[size_t(slot)], matrix, sizeof *matrix) == 0) return D3D_OK;
  transforms_[size_t(slot)] = *matrix;
  // Matrices reach OpenGL only as uniforms, so the serial is raised and stateValid_ is left alone.
  ++g_uniformSerial;
  return D3D_OK;
}

HRESULT GlDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  int slot = TransformSlot(state);
  if (slot < 0 || !matrix) return D3DERR_INVALIDCALL;
  *matrix = transforms_[size_t(slot)];
  return D3D_OK;
}

// The viewport must not be empty and must lie inside the current render target, so the target has
// to be set first. It feeds both glViewport and a uniform, which is why both kinds of state are
// marked stale.
HRESULT GlDevice::SetViewport(const D3DVIEWPORT9* v) {
  if (!v || !renderTarget_) return D3DERR_INVALIDCALL;
  if (v->Width == 0 || v->Height == 0 || v->X + v->Width > renderTarget_->width() ||
      v->Y + v->Height > renderTarget_->height())
    return D3DERR_INVALIDCALL;
  if (std::memcmp(&viewport_, v, sizeof *v) == 0) return D3D_OK;
  viewport_ = *v;
  ++g_uniformSerial;
  stateValid_ = false;
  return D3D_OK;
}

HRESULT GlDevice::GetViewport(D3DVIEWPORT9* v) {
  if (!v) return D3DERR_INVALIDCALL;
  *v = viewport_;
  return D3D_OK;
}

// Setting the value a state already has changes nothing, which lets a gathered batch stay open. A
// new value marks both OpenGL state and uniforms stale, without sorting out which of them the
// state belongs to.
HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
  if (renderStates_[state] != value) {
    renderStates_[state] = value;
    stateValid_ = false;
    ++g_uniformSerial;
  }
  return D3D_OK;
}

HRESULT GlDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (state >= D3DRS_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = renderStates_[state];
  return D3D_OK;
}

HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  if (stage >= D3D_MAX_SAMPLERS) return D3DERR_INVALIDCALL;
  if (textures_[stage] == texture) return D3D_OK;
  // The new texture is bound before the old one is unbound. No uniform depends on which texture is
  // set, so only stateValid_ is cleared; FixedFunctionProgram looks at the textures again whenever
  // a draw is prepared.
  if (texture) AsGlTexture(texture)->Bind();
  if (textures_[stage]) AsGlTexture(textures_[stage])->Unbind();
  textures_[stage] = texture;
  stateValid_ = false;
  return D3D_OK;
}

// An empty stage is not an error: the call succeeds with null. A texture that is returned carries
// a new reference for the caller.
HRESULT GlDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** out) {
  if (stage >= D3D_MAX_SAMPLERS || !out) return D3DERR_INVALIDCALL;
  *out = textures_[stage];
  if (*out) (*out)->AddRef();
  return D3D_OK;
}

HRESULT GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= D3D_MAX_TEXTURE_STAGES || type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
  if (stageStates_[stage][type] != value) {
    stageStates_[stage][type] = value;
    stateValid_ = false;
    ++g_uniformSerial;
  }
  return D3D_OK;
}

HRESULT GlDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (stage >= D3D_MAX_TEXTURE_STAGES || type >= D3DTSS_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = stageStates_[stage][type];
  return D3D_OK;
}

HRESULT GlDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  if (sampler >= D3D_MAX_SAMPLERS || type >= D3DSAMP_COUNT) return D3DERR_INVALIDCALL;
  // Sampler settings live in sampler objects and in no uniform, so the uniform serial stays as it
  // is.
  if (samplerStates_[sampler][type] != value) {
    samplerStates_[sampler][type] = value;
    stateValid_ = false;
  }
  return D3D_OK;
}

HRESULT GlDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  if (sampler >= D3D_MAX_SAMPLERS || type >= D3DSAMP_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = samplerStates_[sampler][type];
  return D3D_OK;
}

// Expects 256 entries and stores them converted to ARGB. The serial moves only when the palette in
// use changes, so editing another palette does not make users of the current one convert again.
HRESULT GlDevice::SetPaletteEntries(UINT number, const PALETTEENTRY* entries) {
  if (!entries || number > 0xFFFF) return D3DERR_INVALIDCALL;
  auto& p = palettes_[number];
  for (int i = 0; i < 256; ++i) p[size_t(i)] = PaletteEntryToArgb(entries[i]);
  if (number == currentPalette_) ++paletteSerial_;
  return D3D_OK;
}

HRESULT GlDevice::GetPaletteEntries(UINT number, PALETTEENTRY* entries) {
  auto it = palettes_.find(number);
  if (!entries || it == palettes_.end()) return D3DERR_INVALIDCALL;
  for (int i = 0; i < 256; ++i) {
    uint32_t c = it->second[size_t(i)];
    // Unpacks ARGB into the red, green, blue, flags order of PALETTEENTRY, with alpha in the flags
    // byte.
    entries[i] = PALETTEENTRY{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), BYTE(c >> 24)};
  }
  return D3D_OK;
}

// A palette must have been filled by SetPaletteEntries before it can be chosen.
HRESULT GlDevice::SetCurrentTexturePalette(UINT number) {
  if (palettes_.find(number) == palettes_.end()) return D3DERR_INVALIDCALL;
  if (number != currentPalette_) {
    currentPalette_ = number;
    ++paletteSerial_;
  }
  return D3D_OK;
}

HRESULT GlDevice::GetCurrentTexturePalette(UINT* number) {
  if (!number) return D3DERR_INVALIDCALL;
  *number = currentPalette_;
  return D3D_OK;
}

// Hands out the current colours together with a serial, so a caller that keeps converted pixels
// can tell when they are out of date. Returns null if the current number was never filled; the
// serial is set even then.
const uint32_t* GlDevice::CurrentPalette(uint64_t& serial) const {
  serial = paletteSerial_;
  auto it = palettes_.find(currentPalette_);
  return it == palettes_.end() ? nullptr : it->second.data();
}

HRESULT GlDevice::SetScissorRect(const RECT* r) {
  // An empty rectangle is allowed and only an inverted one is refused.
  if (!r || r->left > r->right || r->top > r->bottom) return D3DERR_INVALIDCALL;
  if (std::memcmp(&scissor_, r, sizeof *r) == 0) return D3D_OK;
  scissor_ = *r;
  stateValid_ = false;
  return D3D_OK;
}

HRESULT GlDevice::GetScissorRect(RECT* r) {
  if (!r) return D3DERR_INVALIDCALL;
  *r = scissor_;
  return D3D_OK;
}

// Nothing is marked stale here. JoinsBatch and PointAtStream compare the format themselves, so a
// change closes the batch and sets the vertex pointers again at the next draw.
HRESULT GlDevice::SetFVF(DWORD fvf) {
  fvf_ = fvf;
  return D3D_OK;
}

HRESULT GlDevice::GetFVF(DWORD* fvf) {
  if (!fvf) return D3DERR_INVALIDCALL;
  *fvf = fvf_;
  return D3D_OK;
}

HRESULT GlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  // Only stream 0 exists. Clearing another stream is accepted as harmless, while setting a buffer
  // there is an error.
  if (stream != 0) return buffer ? D3DERR_INVALIDCALL : D3D_OK;
  auto* vb = static_cast<GlVertexBuffer*>(buffer);
  // Bound before the old buffer is unbound, which matters when both are the same. The open batch
  // is not disturbed, since it holds its own copies of its vertices.
  if (vb) vb->Bind();
  if (stream_) stream_->Unbind();
  stream_ = vb;
  streamOffset_ = offset;
  streamStride_ = stride;
  return D3D_OK;
}

HRESULT GlDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) {
  if (stream != 0 || !buffer || !offset || !stride) return D3DERR_INVALIDCALL;
  *buffer = stream_;
  if (stream_) stream_->AddRef();
  *offset = streamOffset_;
  *stride = streamStride_;
  return D3D_OK;
}

HRESULT GlDevice::SetIndices(IDirect3DIndexBuffer9* indices) {
  auto* ib = static_cast<GlIndexBuffer*>(indices);
  if (ib) ib->Bind();
  if (indices_) indices_->Unbind();
  indices_ = ib;
  return D3D_OK;
}

HRESULT GlDevice::GetIndices(IDirect3DIndexBuffer9** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = indices_;
  if (indices_) indices_->AddRef();
  return D3D_OK;
}

// ---- drawing

UINT GlDevice::VertexCount(D3DPRIMITIVETYPE type, UINT n) {
  // Strips and fans share vertices between neighbours: 4 triangles need 12 vertices as a list but
  // 6 as a strip or fan. For 0 primitives the strip formulas still give 1 or 2, which is why the
  // draw methods test primitiveCount and not this result.
  switch (type) {
    case D3DPT_POINTLIST: return n;
    case D3DPT_LINELIST: return 2 * n;
    case D3DPT_LINESTRIP: return n + 1;
    case D3DPT_TRIANGLELIST: return 3 * n;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return n + 2;
    default: return 0;
  }
}

// Describes the current stage setup as a key and returns the program for it, building each
// combination once. Stage values that reach the shader as uniforms, such as the constants, are not
// in the key, so changing them needs no new program.
GLuint GlDevice::FixedFunctionProgram(bool rhw, const VertexLayout&) {
  FixedFunctionKey key;
  key.rhw = rhw;
  key.flat = renderStates_[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  for (int s = 0; s < int(D3D_MAX_TEXTURE_STAGES); ++s) {
    const auto& t = stageStates_[size_t(s)];
    // Direct3D ends the cascade at the first disabled stage. Later stages keep their default key
    // values, so leftover settings in them do not lead to extra programs.
    if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
    FixedFunctionStage& st = key.stages[s];
    st.colorOp = t[D3DTSS_COLOROP];
    st.colorArg0 = t[D3DTSS_COLORARG0];
    st.colorArg1 = t[D3DTSS_COLORARG1];
    st.colorArg2 = t[D3DTSS_COLORARG2];
    st.alphaOp = t[D3DTSS_ALPHAOP];
    st.alphaArg0 = t[D3DTSS_ALPHAARG0];
    st.alphaArg1 = t[D3DTSS_ALPHAARG1];
    st.alphaArg2 = t[D3DTSS_ALPHAARG2];
    // The low bits hold the coordinate set, and the upper half of this state carries generation
    // flags that must not end up in the index.
    st.texCoordIndex = t[D3DTSS_TEXCOORDINDEX] & 7;
    st.resultArg = t[D3DTSS_RESULTARG];
    IDirect3DBaseTexture9* tex = textures_[size_t(s)];
    st.hasTexture = tex && AsGlTexture(tex)->level()->HasGpu();
    key.stageCount = s + 1;
  }
  auto it = ffPrograms_.find(key);
  if (it != ffPrograms_.end()) return it->second;
  std::string log;
  GLuint program = BuildFixedFunctionProgram(key, log);
  if (!program) std::fprintf(stderr, "gfx: fixed-function program failed:\n%s\n", log.c_str());
  ++stats_.programsCompiled;
  // A failed build is stored as 0 too. It is then reported once and not tried again at every draw,
  // and PrepareDraw fails for this key.
  ffPrograms_[key] = program;
  return program;
}

// Writes the whole of the stored state to OpenGL, without comparing it with what is there;
// PrepareDraw calls it only when something is stale. rhw says that the vertices are already in
// screen space.
void GlDevice::ApplyStates(bool rhw) {
  const DWORD* rs = renderStates_.data();
  GlSurface* rt = renderTarget_;
  // Viewport: pre-transformed vertices are placed by the program relative to it.
  glViewport(GLint(viewport_.X), GLint(viewport_.Y), GLsizei(viewport_.Width), GLsizei(viewport_.Height));
  // Pre-transformed vertices carry their final depth, so the viewport's range must not be applied
  // to them a second time.
  glDepthRange(rhw ? 0.0 : viewport_.MinZ, rhw ? 1.0 : viewport_.MaxZ);
  if (rs[D3DRS_SCISSORTESTENABLE]) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(scissor_.left, scissor_.top, std::max<LONG>(0, scissor_.right - scissor_.left),
              std::max<LONG>(0, scissor_.bottom - scissor_.top));
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  bool depthBuffer = depthStencil_ != nullptr;
  // Without a depth surface the test is turned off even if the program enabled it, and depth
  // writes below need ZENABLE as well as ZWRITEENABLE.
  if (depthBuffer && rs[D3DRS_ZENABLE] != D3DZB_FALSE) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(rs[D3DRS_ZWRITEENABLE] && rs[D3DRS_ZENABLE] != D3DZB_FALSE ? GL_TRUE : GL_FALSE);
  bool stencilBuffer = depthBuffer && GetGlFormat(depthStencil_->format()).stencil;
  if (stencilBuffer && rs[D3DRS_STENCILENABLE]) {
    glEnable(GL_STENCIL_TEST);
    GLint ref = GLint(rs[D3DRS_STENCILREF] & 0xFF);
    GLuint mask = rs[D3DRS_STENCILMASK];
    glStencilFuncSeparate(GL_FRONT, CompareFunc(rs[D3DRS_STENCILFUNC]), ref, mask);
    glStencilOpSeparate(GL_FRONT, StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                        StencilOp(rs[D3DRS_STENCILPASS]));
    // Without two-sided mode both faces get the same settings, since OpenGL keeps them apart and
    // the back face would otherwise hold values from an earlier two-sided draw.
    if (rs[D3DRS_TWOSIDEDSTENCILMODE]) {
      glStencilFuncSeparate(GL_BACK, CompareFunc(rs[D3DRS_CCW_STENCILFUNC]), ref, mask);
      glStencilOpSeparate(GL_BACK, StencilOp(rs[D3DRS_CCW_STENCILFAIL]), StencilOp(rs[D3DRS_CCW_STENCILZFAIL]),
                          StencilOp(rs[D3DRS_CCW_STENCILPASS]));
    } else {
      glStencilFuncSeparate(GL_BACK, CompareFunc(rs[D3DRS_STENCILFUNC]), ref, mask);
      glStencilOpSeparate(GL_BACK, StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                          StencilOp(rs[D3DRS_STENCILPASS]));
    }
    glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  if (rs[D3DRS_ALPHABLENDENABLE]) {
    glEnable(GL_BLEND);
    GLenum s, d, sa, da;
    BlendPair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], s, d);
    // Unless separate alpha blending is on, alpha uses the same factors as colour, and the
    // equation below follows the same rule.
    if (rs[D3DRS_SEPARATEALPHABLENDENABLE])
      BlendPair(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], sa, da);
    else {
      sa = s;
      da = d;
    }
    glBlendFuncSeparate(s, d, sa, da);
    glBlendEquationSeparate(BlendOp(rs[D3DRS_BLENDOP]),
                            BlendOp(rs[D3DRS_SEPARATEALPHABLENDENABLE] ? rs[D3DRS_BLENDOPALPHA] : rs[D3DRS_BLENDOP]));
    float f[4];
    ColorToFloats(rs[D3DRS_BLENDFACTOR], f);
    glBlendColor(f[0], f[1], f[2], f[3]);
  } else {
    glDisable(GL_BLEND);
  }
  DWORD mask = rs[D3DRS_COLORWRITEENABLE];
  bool targetAlpha = rt && GetFormatInfo(rt->format()).hasAlpha;
  // Bits 1, 2, 4 and 8 enable red, green, blue and alpha, so 0x7 leaves alpha alone. On a target
  // without alpha that channel is not written at all, which keeps the 1 that Clear put there.
  glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0 && targetAlpha);
  switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_NONE: glDisable(GL_CULL_FACE); break;
    case D3DCULL_CW:  // Direct3D's clockwise triangles are OpenGL's front faces here
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
      break;
    default:
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
      break;
  }
  switch (rs[D3DRS_FILLMODE]) {
    case D3DFILL_POINT: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
    case D3DFILL_WIREFRAME: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
    default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
  }
  float bias = BitsFloat(rs[D3DRS_DEPTHBIAS]), slope = BitsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
  if (bias != 0.f || slope != 0.f) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_OFFSET_LINE);
    // Direct3D's bias is a fraction of the depth range, while OpenGL counts in smallest depth
    // steps, about 1/16777215 in a 24-bit buffer. A bias of 0.0001 becomes roughly 1678 steps. The
    // slope factor means the same in both.
    glPolygonOffset(slope, bias * 16777215.f);
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
  }
  float pointSize = BitsFloat(rs[D3DRS_POINTSIZE]);
  // OpenGL rejects sizes of zero or less, so those become 1.
  glPointSize(pointSize > 0.f ? pointSize : 1.f);
  // Textures and samplers.
  for (DWORD s = 0; s < D3D_MAX_SAMPLERS; ++s) {
    IDirect3DBaseTexture9* t = textures_[s];
    GLuint tex = t ? AsGlTexture(t)->level()->GpuTexture() : 0;
    glActiveTexture(GL_TEXTURE0 + s);
    glBindTexture(GL_TEXTURE_2D, tex);
    const auto& sm = samplerStates_[s];
    GLuint sampler = samplers_[s];
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(AddressMode(sm[D3DSAMP_ADDRESSU])));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(AddressMode(sm[D3DSAMP_ADDRESSV])));
    // Values from D3DTEXF_LINEAR upward, anisotropic included, are all treated as linear. The
    // minifying filter names no mipmap mode, so sampling stays on the base level.
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, sm[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, sm[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    float border[4];
    ColorToFloats(sm[D3DSAMP_BORDERCOLOR], border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    // Wrap and filter settings sit in one sampler object per slot and not in the texture, so the
    // same texture can be used in two slots with different settings.
    glBindSampler(s, sampler);
  }
  stateValid_ = true;
}

// Gets everything but the vertices ready. MakeCurrent comes first, so gathered draws go out with
// the target, states and program they were prepared with, before any of these are replaced.
// Returns false when there is no target or no program, and the caller then refuses the draw.
bool GlDevice::PrepareDraw(const VertexLayout& layout) {
  if (!renderTarget_) return false;
  MakeCurrent();
  glBindVertexArray(vao_);
  BindTarget();
  // Besides stale states, a switch between transformed and pre-transformed vertices needs a full
  // pass, because the depth range depends on it.
  if (!stateValid_ || lastRhw_ != layout.rhw) {
    ApplyStates(layout.rhw);
    lastRhw_ = layout.rhw;
    stateValid_ = true;
  } else {
    // Textures may have changed their contents since they were bound.
    for (DWORD s = 0; s < D3D_MAX_SAMPLERS; ++s)
      if (textures_[s]) AsGlTexture(textures_[s])->level()->GpuTexture();
  }
  // A user program takes the place of the fixed-function one and gets its own values through Apply
  // at the end, after the standard uniforms.
  GLuint program = programUser_ ? programUser_->Program() : FixedFunctionProgram(layout.rhw, layout);
  if (!program) return false;
  if (program != currentProgram_) {
    glUseProgram(program);
    currentProgram_ = program;
  }
  // Looks the program up and adds an entry in one step; inserted tells whether the locations still
  // have to be asked for.
  auto [it, inserted] = Locations().try_emplace(program);
  StdLocations& loc = it->second;
  if (inserted) {
    loc.viewport = glGetUniformLocation(program, "gw_Viewport");
    loc.depthRange = glGetUniformLocation(program, "gw_DepthRange");
    loc.wvp = glGetUniformLocation(program, "gw_WorldViewProj");
    loc.tfactor = glGetUniformLocation(program, "gw_TFactor");
    loc.alphaFunc = glGetUniformLocation(program, "gw_AlphaFunc");
    loc.alphaRef = glGetUniformLocation(program, "gw_AlphaRef");
    loc.specular = glGetUniformLocation(program, "gw_SpecularEnable");
    loc.constants = glGetUniformLocation(program, "gw_Const");
    loc.bumpMat = glGetUniformLocation(program, "gw_BumpMat");
    for (int s = 0; s < 8; ++s) {
      std::string name = "gw_Tex" + std::to_string(s);
      loc.samplers[s] = glGetUniformLocation(program, name.c_str());
      // glUniform1i acts on the program in use, so this must come after glUseProgram. The unit
      // numbers stay in the program and need setting only once.
      if (loc.samplers[s] >= 0) glUniform1i(loc.samplers[s], s);
    }
  }
  // Uniform values live in the program, so they are sent again only if something changed since
  // this program last got them, even if other programs were used in between.
  if (loc.serial != g_uniformSerial) {
    const DWORD* rs = renderStates_.data();
    glUniform4f(loc.viewport, float(viewport_.X), float(viewport_.Y), float(viewport_.Width), float(viewport_.Height));
    // Sent as start and span: a range from 0.2 to 0.8 becomes 0.2 and 0.6.
    glUniform2f(loc.depthRange, viewport_.MinZ, viewport_.MaxZ - viewport_.MinZ);
    if (loc.wvp >= 0) {
      // The matrix goes up without transposing. OpenGL reads its rows as columns, so a
      // column-vector product in the shader gives the same result as Direct3D's row-vector
      // product.
      D3DMATRIX m = Multiply(Multiply(transforms_[0], transforms_[1]), transforms_[2]);
      glUniformMatrix4fv(loc.wvp, 1, GL_FALSE, &m.m[0][0]);
    }
    float f[4];
    ColorToFloats(rs[D3DRS_TEXTUREFACTOR], f);
    glUniform4fv(loc.tfactor, 1, f);
    DWORD func = rs[D3DRS_ALPHATESTENABLE] ? rs[D3DRS_ALPHAFUNC] : 0;
    // A function of 0 tells the program that there is no alpha test. A test that passes everything
    // is folded into it. The reference below stays on the 0 to 255 scale and is not brought to 0
    // to 1.
    if (func == D3DCMP_ALWAYS || func > D3DCMP_ALWAYS) func = 0;
    glUniform1i(loc.alphaFunc, GLint(func));
    glUniform1f(loc.alphaRef, float(rs[D3DRS_ALPHAREF] & 0xFF));
    glUniform1f(loc.specular, rs[D3DRS_SPECULARENABLE] ? 1.f : 0.f);
    if (loc.constants >= 0 || loc.bumpMat >= 0) {
      float c[32], b[32];
      for (int s = 0; s < 8; ++s) {
        ColorToFloats(stageStates_[size_t(s)][D3DTSS_CONSTANT], c + 4 * s);
        // The four bump matrix states have consecutive numbers, so adding k walks through them.
        // Eight stages of four floats fill the 32 entries.
        for (int k = 0; k < 4; ++k) b[4 * s + k] = BitsFloat(stageStates_[size_t(s)][D3DTSS_BUMPENVMAT00 + k]);
      }
      if (loc.constants >= 0) glUniform4fv(loc.constants, 8, c);
      if (loc.bumpMat >= 0) glUniform4fv(loc.bumpMat, 8, b);
    }
    loc.serial = g_uniformSerial;
  }
  if (programUser_) programUser_->Apply();
  return true;
}

// Copies vertices into the current ring buffer and returns their byte offset. It leaves that
// buffer bound to GL_ARRAY_BUFFER. Callers must read streamBuffer_ after the call, since it may
// have moved to the next buffer.
size_t GlDevice::StreamVertices(const void* data, size_t bytes, size_t alignment) {
  glBindBuffer(GL_ARRAY_BUFFER, streamBuffer_);
  // Rounds up to a multiple of the alignment. Callers pass the stride, so the offset divides
  // evenly into a vertex number: position 100 with stride 24 becomes 120, which is vertex 5.
  size_t pos = alignment ? (streamPos_ + alignment - 1) / alignment * alignment : streamPos_;
  if (pos + bytes > streamSize_) {
    // The buffer is full: on to the next of the ring, once the draws that
    // read that one are done. Only a draw larger than a buffer gives it new
    // storage.
    StreamStore& left = streams_[size_t(streamIndex_)];
    // The fence stands behind all draws issued so far that read the buffer being left. Coming
    // round the ring to it again, the wait below holds until those draws are done.
    left.done = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    streamIndex_ = (streamIndex_ + 1) % kStreamRing;
    StreamStore& next = streams_[size_t(streamIndex_)];
    if (next.done) {
      glClientWaitSync(next.done, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
      glDeleteSync(next.done);
      next.done = nullptr;
    }
    glBindBuffer(GL_ARRAY_BUFFER, next.buffer);
    if (bytes > next.size) {
      next.size = bytes * 2;
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(next.size), nullptr, GL_STREAM_DRAW);
    }
    streamBuffer_ = next.buffer;
    streamSize_ = next.size;
    pos = 0;
    // Forces PointAtStream to set the vertex pointers again, since they still name the buffer just
    // left.
    pointerBase_ = ~size_t(0);
  }
  // OpenGL is told not to wait for the GPU. That holds because positions only move forward within
  // a buffer, and a buffer is started over only after its fence has been passed. Writing behind
  // streamPos_ would change vertices of draws still under way.
  void* p = glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(pos), GLsizeiptr(bytes),
                             GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
  if (p) {
    std::memcpy(p, data, bytes);
    glUnmapBuffer(GL_ARRAY_BUFFER);
  } else {
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(pos), GLsizeiptr(bytes), data);
  }
  streamPos_ = pos + bytes;
  return pos;
}

// Describes one vertex format to OpenGL, with base as the byte offset of vertex 0. Attributes the
// format lacks are disabled and given a constant, because an array left enabled by an earlier
// format would read through an outdated pointer.
void GlDevice::SetVertexPointers(const VertexLayout& l, GLuint buffer, size_t base) {
  // glVertexAttribPointer takes the buffer from this binding, so it must be in place before the
  // first pointer is set.
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  auto ptr = [&](size_t off) { return reinterpret_cast<const void*>(base + off); };
  if (l.positionComponents > 0) {
    glEnableVertexAttribArray(kAttrPosition);
    glVertexAttribPointer(kAttrPosition, l.positionComponents, GL_FLOAT, GL_FALSE, l.stride, ptr(size_t(l.positionOffset)));
  } else {
    glDisableVertexAttribArray(kAttrPosition);
    glVertexAttrib4f(kAttrPosition, 0, 0, 0, 1);
  }
  auto color = [&](GLuint attr, int offset, float def) {
    if (offset >= 0) {
      glEnableVertexAttribArray(attr);
      // GL_BGRA matches the byte order of a D3DCOLOR in memory, and normalizing turns 255 into
      // 1.0. Missing colours default to white for diffuse and black for specular, which leave the
      // shading unchanged.
      glVertexAttribPointer(attr, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, l.stride, ptr(size_t(offset)));
    } else {
      glDisableVertexAttribArray(attr);
      glVertexAttrib4f(attr, def, def, def, def);
    }
  };
  color(kAttrDiffuse, l.diffuseOffset, 1.f);
  color(kAttrSpecular, l.specularOffset, 0.f);
  if (l.normalOffset >= 0) {
    glEnableVertexAttribArray(kAttrNormal);
    glVertexAttribPointer(kAttrNormal, 3, GL_FLOAT, GL_FALSE, l.stride, ptr(size_t(l.normalOffset)));
  } else {
    glDisableVertexAttribArray(kAttrNormal);
    glVertexAttrib4f(kAttrNormal, 0, 0, 1, 0);
  }
  if (l.psizeOffset >= 0) {
    glEnableVertexAttribArray(kAttrPointSize);
    glVertexAttribPointer(kAttrPointSize, 1, GL_FLOAT, GL_FALSE, l.stride, ptr(size_t(l.psizeOffset)));
  } else {
    glDisableVertexAttribArray(kAttrPointSize);
    glVertexAttrib4f(kAttrPointSize, 1, 0, 0, 1);
  }
  for (int i = 0; i < 8; ++i) {
    GLuint attr = kAttrTexCoord0 + GLuint(i);
    if (i < l.texCount) {
      glEnableVertexAttribArray(attr);
      glVertexAttribPointer(attr, l.texComponents[i], GL_FLOAT, GL_FALSE, l.stride, ptr(size_t(l.texOffset[i])));
    } else {
      glDisableVertexAttribArray(attr);
      glVertexAttrib4f(attr, 0, 0, 0, 1);
    }
  }
}

namespace {
// Whether each of count indices (16- or 32-bit), moved by base, names one of
// the first `vertices` vertices.
bool IndicesInside(const uint8_t* idx, size_t indexSize, UINT count, long long base, size_t vertices) {
  // Indices are put together byte by byte, lowest first, so the data needs no alignment: bytes
  // 0x34, 0x12 give 0x1234. Zero indices pass.
  for (UINT i = 0; i < count; ++i) {
    uint32_t v = indexSize == 2 ? uint32_t(idx[2 * i] | (idx[2 * i + 1] << 8))
                                : uint32_t(idx[4 * i]) | (uint32_t(idx[4 * i + 1]) << 8) |
                                      (uint32_t(idx[4 * i + 2]) << 16) | (uint32_t(idx[4 * i + 3]) << 24);
    // Signed 64-bit arithmetic keeps a negative base from wrapping: index 2 with base -3 gives -1
    // and is refused.
    long long at = (long long)v + base;
    if (at < 0 || size_t(at) >= vertices) return false;
  }
  return true;
}
}  // namespace

// Checks shared by the four draw methods. vertexCount is written only on success, so callers must
// test the result before using it.
HRESULT GlDevice::DrawCommon(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT& vertexCount) {
  HRESULT injected = TakeInjectedFailure(GfxCall::Draw);
  if (FAILED(injected)) return injected;
  if (!inScene_) return D3DERR_INVALIDCALL;
  if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDCALL;
  vertexCount = VertexCount(type, primitiveCount);
  return D3D_OK;
}

// Points the attributes at the start of the stream buffer and leaves the position to the draw's
// first vertex. Consecutive draws of one format then need no new pointers. A pointerBase_ of all
// ones means the pointers were aimed elsewhere and must be set again.
void GlDevice::PointAtStream(const VertexLayout& layout, DWORD fvf) {
  if (pointerBuffer_ != streamBuffer_ || pointerBase_ == ~size_t(0) || pointerFvf_ != fvf ||
      pointerStride_ != layout.stride) {
    SetVertexPointers(layout, streamBuffer_, 0);
    pointerBuffer_ = streamBuffer_;
    pointerBase_ = 0;
    pointerFvf_ = fvf;
    pointerStride_ = layout.stride;
  }
}

// Tells whether a draw can be added without PrepareDraw. Nothing may have changed since the batch
// was opened: states, uniforms, context, primitive mode, stride and vertex format. A changed
// texture or render target clears stateValid_, so it is caught by the first test.
bool GlDevice::JoinsBatch(GLenum mode, UINT stride) const {
  if (!batch_.open || !stateValid_ || g_currentDevice != this) return false;
  if (batch_.serial != g_uniformSerial || batch_.mode != mode || batch_.stride != stride || batch_.fvf != fvf_)
    return false;
  // A texture whose contents changed must be uploaded before this draw, and
  // after the draws gathered, which read the old contents.
  if (renderTarget_ && renderTarget_->NeedsUpload()) return false;
  for (IDirect3DBaseTexture9* t : textures_)
    if (t && AsGlTexture(t)->level()->NeedsUpload()) return false;
  return true;
}

// Each draw keeps its own first vertex and count, so strips and fans stay separate inside one
// batch. Three strips of 4 vertices give firsts 0, 4, 8 and counts 4, 4, 4. The caller has already
// made sure that the bytes fit.
void GlDevice::AppendToBatch(const void* data, UINT count, UINT stride) {
  const size_t start = batch_.bytes.size();
  batch_.bytes.resize(start + size_t(count) * stride);
  std::memcpy(batch_.bytes.data() + start, data, size_t(count) * stride);
  batch_.firsts.push_back(GLint(batch_.vertices));
  batch_.counts.push_back(GLsizei(count));
  batch_.vertices += count;
}

// Sends the gathered draws in one call, with the OpenGL state still as PrepareDraw left it. The
// batch is not closed here, so draws with the same state can go on joining it; closing is
// MakeCurrent's part.
void GlDevice::FlushBatch() {
  if (batch_.vertices == 0) return;
  BindContext();
  const UINT stride = batch_.stride;
  const GLint first = GLint(StreamVertices(batch_.bytes.data(), batch_.bytes.size(), stride) / stride);
  PointAtStream(batch_.layout, batch_.fvf);
  // The recorded firsts count from the batch's own start and are moved to where it landed in the
  // stream. Landing at byte 120 with stride 24 turns 0 and 4 into 5 and 9.
  if (first != 0)
    for (GLint& f : batch_.firsts) f += first;
  glMultiDrawArrays(batch_.mode, batch_.firsts.data(), batch_.counts.data(), GLsizei(batch_.counts.size()));
  // Clearing keeps the vectors' memory, so the next batch does not allocate again.
  batch_.bytes.clear();
  batch_.firsts.clear();
  batch_.counts.clear();
  batch_.vertices = 0;
}

HRESULT GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) {
  UINT count = 0;
  HRESULT hr = DrawCommon(type, primitiveCount, count);
  if (FAILED(hr)) return hr;
  if (!data || stride == 0) return D3DERR_INVALIDCALL;
  // A lost device accepts the draw and drops it, as the other draw methods do. Such draws are not
  // counted.
  if (IsLost() || primitiveCount == 0) return D3D_OK;
  const GLenum mode = PrimitiveMode(type);
  const size_t bytes = size_t(count) * stride;
  // A user program's Apply runs in PrepareDraw and so belongs to a single draw, which rules out
  // gathering. Draws above 1048576 bytes would not fit the batch.
  if (programUser_ || bytes > kBatchBytes) {
    // Drawn at once, after what was gathered.
    MakeCurrent();
    VertexLayout layout = LayoutOfFvf(fvf_);
    layout.stride = int(stride);
    if (!PrepareDraw(layout)) return D3DERR_INVALIDCALL;
    size_t offset = StreamVertices(data, bytes, stride);
    PointAtStream(layout, fvf_);
    glDrawArrays(mode, GLint(offset / stride), GLsizei(count));
  } else {
    if (!JoinsBatch(mode, stride)) {
      // PrepareDraw flushes the old batch before it applies anything new. What is recorded below
      // is what JoinsBatch compares later draws with, and the batch is marked open only after
      // PrepareDraw, whose MakeCurrent closes it.
      MakeCurrent();
      VertexLayout layout = LayoutOfFvf(fvf_);
      layout.stride = int(stride);
      if (!PrepareDraw(layout)) return D3DERR_INVALIDCALL;
      if (batch_.bytes.capacity() < kBatchBytes) batch_.bytes.reserve(kBatchBytes);
      batch_.open = true;
      batch_.mode = mode;
      batch_.stride = stride;
      batch_.fvf = fvf_;
      batch_.serial = g_uniformSerial;
      // Kept because the flush may come after SetFVF has changed the current format.
      batch_.layout = layout;
    } else if (batch_.bytes.size() + bytes > kBatchBytes) {
      // The draw fits the batch's state but not its space. The gathered part goes out, and this
      // draw starts filling the still open batch from zero.
      FlushBatch();
    }
    AppendToBatch(data, count, stride);
  }
  CountDraw(primitiveCount);
  return D3D_OK;
}

HRESULT GlDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                         UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                         const void* vertexData, UINT stride) {
  UINT count = 0;
  HRESULT hr = DrawCommon(type, primitiveCount, count);
  if (FAILED(hr)) return hr;
  if (!indexData || !vertexData || stride == 0 || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  if (IsLost() || primitiveCount == 0) return D3D_OK;
  VertexLayout layout = LayoutOfFvf(fvf_);
  layout.stride = int(stride);
  if (!PrepareDraw(layout)) return D3DERR_INVALIDCALL;
  size_t indexSize = indexFormat == D3DFMT_INDEX16 ? 2 : 4;
  // Only the vertices up to minVertexIndex + numVertices are given: every
  // index must name one of them.
  size_t vertices = size_t(minVertexIndex) + numVertices;
  if (!IndicesInside(static_cast<const uint8_t*>(indexData), indexSize, count, 0, vertices)) return D3DERR_INVALIDCALL;
  size_t vertexBytes = vertices * stride;
  size_t offset = StreamVertices(vertexData, vertexBytes, stride);
  // The pointers start at the copied vertices, so that index 0 finds the first of them. They no
  // longer fit PointAtStream's base of 0, hence the marker on the next line.
  SetVertexPointers(layout, streamBuffer_, offset);
  pointerBase_ = ~size_t(0);
  // The element buffer binding belongs to the vertex array object, which PrepareDraw has bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIndexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(count * indexSize), indexData, GL_STREAM_DRAW);
  glDrawElements(PrimitiveMode(type), GLsizei(count), indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, nullptr);
  CountDraw(primitiveCount);
  return D3D_OK;
}

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  UINT count = 0;
  HRESULT hr = DrawCommon(type, primitiveCount, count);
  if (FAILED(hr)) return hr;
  if (!stream_ || streamStride_ == 0) return D3DERR_INVALIDCALL;
  if (size_t(streamOffset_) + size_t(startVertex + count) * streamStride_ > stream_->size()) return D3DERR_INVALIDCALL;
  if (IsLost() || primitiveCount == 0) return D3D_OK;
  VertexLayout layout = LayoutOfFvf(fvf_);
  layout.stride = int(streamStride_);
  if (!PrepareDraw(layout)) return D3DERR_INVALIDCALL;
  GLuint buffer = stream_->Gpu(GL_ARRAY_BUFFER);
  // The stream offset goes into the pointers, which leaves startVertex to count whole vertices
  // from there.
  SetVertexPointers(layout, buffer, streamOffset_);
  pointerBase_ = ~size_t(0);
  glDrawArrays(PrimitiveMode(type), GLint(startVertex), GLsizei(count));
  CountDraw(primitiveCount);
  return D3D_OK;
}

HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT, UINT, UINT startIndex,
                                       UINT primitiveCount) {
  UINT count = 0;
  HRESULT hr = DrawCommon(type, primitiveCount, count);
  if (FAILED(hr)) return hr;
  if (!stream_ || !indices_ || streamStride_ == 0) return D3DERR_INVALIDCALL;
  size_t indexSize = indices_->format() == D3DFMT_INDEX16 ? 2 : 4;
  // Tested before the indices are read, so the scan below stays inside the index buffer.
  if ((size_t(startIndex) + count) * indexSize > indices_->size()) return D3DERR_INVALIDCALL;
  // Every index must name a vertex inside the buffer.
  const uint8_t* idx = indices_->data().data() + size_t(startIndex) * indexSize;
  // Whole vertices between the stream offset and the end of the buffer: 1000 bytes, offset 40 and
  // stride 32 give 960 / 32 = 30. Limiting the offset to the size gives 0 instead of a wrapped
  // difference when it lies beyond the end.
  size_t vertices = (stream_->size() - std::min<size_t>(stream_->size(), streamOffset_)) / streamStride_;
  if (!IndicesInside(idx, indexSize, count, baseVertexIndex, vertices)) return D3DERR_INVALIDCALL;
  if (IsLost() || primitiveCount == 0) return D3D_OK;
  VertexLayout layout = LayoutOfFvf(fvf_);
  layout.stride = int(streamStride_);
  if (!PrepareDraw(layout)) return D3DERR_INVALIDCALL;
  GLuint buffer = stream_->Gpu(GL_ARRAY_BUFFER);
  SetVertexPointers(layout, buffer, streamOffset_);
  pointerBase_ = ~size_t(0);
  // Called for its effect on the element buffer binding, which the draw below reads from; the
  // returned name is not needed.
  indices_->Gpu(GL_ELEMENT_ARRAY_BUFFER);
  // With an element buffer bound, the pointer argument is a byte offset: start index 6 with 16-bit
  // indices is 12. OpenGL adds baseVertexIndex to each index, as IndicesInside did when checking
  // them.
  glDrawElementsBaseVertex(PrimitiveMode(type), GLsizei(count), indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(size_t(startIndex) * indexSize), baseVertexIndex);
  CountDraw(primitiveCount);
  return D3D_OK;
}

}  // namespace plat::gfx

namespace plat::gfx {
// For programs made outside the fixed-function cache. Erasing the locations along with the program
// keeps a later program with the same name from being given them. Zero is ignored.
void DeleteProgram(GLuint program) {
  if (!program) return;
  Locations().erase(program);
  glDeleteProgram(program);
}
}  // namespace plat::gfx
