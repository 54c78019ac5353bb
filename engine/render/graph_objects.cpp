// What lives on the renderer's device and is made again after every reset:
// the effect's handles, the light-spot texture, the frame target, the screen
// copy, the small depth surface, the viewport with its projection and the
// default states; the detail levels with their requirements; the two calls
// that all drawing passes through.
#include <cmath>
#include <cstring>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/render/format_names.h"
#include "engine/render/fx_file_resource.h"
#include "engine/render/graph.h"
#include "engine/render/mesh.h"
#include "platform/win/window.h"

namespace {

// LightSpotTexel has half this side, 32, written into its formula, so the two must change
// together.
constexpr int kLightSpotSide = 64;
// Serves both the small frame target and the depth surface: Direct3D 9 needs a depth surface at
// least as large as the target it is used with.
constexpr int kSmallTarget = 256;
// A z of 8192 comes out of the projection as depth 1, and 4096 as 0.5.
constexpr float kDepthDivisor = 8192.0f;
constexpr float kSinePerspective = 0.7070602f;  // the map's y foreshortening
// Marks detail_ as undecided while SetGraphDetail searches; its loop runs until some level
// replaces this value.
constexpr unsigned kDetailUnset = 255;

// The names the effect is asked for, in the order of EffectHandle.
const char* const kTechniqueNames[] = {nullptr /* DrawLight10 or DrawLight20 */, "DrawBackWithZ", "DrawVolumeFog",
                                       "DrawObjectWithoutShader", "DrawObject", "DrawObjectWithZ"};
// Looked up by position, counted from FX_RENDER_TARGET_TEXTURE, so a name added here needs its
// enumerator at the same place.
const char* const kParameterNames[] = {"RenderTargetTexture", "LightColor", "ZCoeff",   "TexShift",
                                       "TexSize",             "Diffuse",    "Specular", "mWorldView",
                                       "mView",               "mProjection"};

// The light fall-off of one texel of the light-spot texture.
uint32_t LightSpotTexel(int column, int row) {
  const float a = float(column - 32) / 32.0f;
  // Dividing by the foreshortening squeezes the spot into an ellipse: it fades out about 31
  // columns but only about 22 rows from the centre.
  const float b = float(row - 32) / kSinePerspective / 32.0f;
  // At the centre a and b are 0, giving (0.2 / 0.04 - 0.2) * 51.2 = 245.76, stored as 245. At
  // column 0 of the middle row a is -1, the bracket is slightly negative and the clamp below makes
  // it 0.
  float v = (0.2f / (a * a + b * b + 0.04f) - 0.2f) * 256.0f / 5.0f;
  // A negative float has no defined conversion to an unsigned integer, so this clamp has to come
  // before the cast.
  if (v < 0) v = 0;
  if (v > 255) v = 255;
  const uint32_t d = uint32_t(v);
  return d << 24 | d << 16 | d << 8 | d;
}

}  // namespace

// ---- the effect ------------------------------------------------------------------

// One try: the message is "Effect", or "Effect:\n" and the compiler's text.
bool GRAPH::LoadEffectFile(const char* file, bool last) {
  ID3DXBuffer* errors = nullptr;
  HRESULT hr;
  // A null file name selects the effect text built into the program.
  if (file)
    hr = D3DXCreateEffectFromFileA(device_, file, nullptr, nullptr, 0, nullptr, &effect_, &errors);
  else
    hr = D3DXCreateEffect(device_, FxFileResource().data(), UINT(FxFileResource().size()), nullptr, nullptr, 0,
                          nullptr, &effect_, &errors);
  STRING message("Effect");
  if (errors) {
    message += ":\n";
    message += STRING(static_cast<const char*>(errors->GetBufferPointer()), int(errors->GetBufferSize()));
    errors->Release();
  }
  if (FAILED(hr)) {
    // The other methods test effect_ before using it, so a failed try has to leave it null.
    effect_ = nullptr;
    Error(ERR_CREATE, message.c_str(), hr);
    return false;
  }
  if (!last && ErrorLog) ErrorLog->Log("%s", message.c_str());
  return true;
}

bool GRAPH::LoadEffect() {
  // The || stops at the first try that succeeds: a file on disk wins over the built-in text, which
  // is compiled only when the file fails.
  if (IsLaterEdition()) return LoadEffectFile("vid\\pseudo3dnew.fx", false) || LoadEffectFile(nullptr, true);
  return LoadEffectFile("vid\\pseudo3d.fx", false) || LoadEffectFile("pseudo3d.fx", true);
}

// ---- device objects ----------------------------------------------------------------

void GRAPH::CreateDeviceObjects() {
  // Runs after Reset(), and the order inside matters: the viewport step at the end needs the frame
  // target's size and the effect's handles. An object that cannot be made is logged and left null,
  // and the rest is still built.
  if (!device_) return;
  HRESULT hr = device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer_);
  if (FAILED(hr)) {
    backBuffer_ = nullptr;
    Error(ERR_GET, "BackBuffer", hr);
  }
  // SetRenderTarget compares against this, so asking for the back buffer right after a reset
  // returns at once.
  currentTarget_ = backBuffer_;

  if (detail_ <= DETAIL_MEDIUM) {
    lightSpot_ = new TEXTURE(kLightSpotSide, kLightSpotSide, D3DFMT_A8R8G8B8, TEXTURE::KIND_VIDEO);
    int pitch = 0;
    auto* bits = lightSpot_->IsCreated() ? static_cast<uint8_t*>(lightSpot_->Lock(pitch, nullptr)) : nullptr;
    if (bits) {
      // Rows are stepped by the pitch the lock returned, because a locked row can be longer than
      // 64 * 4 bytes.
      for (int i = 0; i < kLightSpotSide; ++i)
        for (int j = 0; j < kLightSpotSide; ++j)
          reinterpret_cast<uint32_t*>(bits + size_t(i) * size_t(pitch))[j] = LightSpotTexel(j, i);
      lightSpot_->Unlock();
    } else {
      Error(ERR_CREATE, "lightSample", 0);
    }
  }

  // Level 0 has no frame target. On a 1024x768 screen, DETAIL_HIGH and above get 1024x768 with
  // alpha; DETAIL_MEDIUM gets 1024x768 in the back buffer's format with shadows on, 256x256
  // without; lower levels get 256x256, in 16 bits if the depth format allows it.
  if (detail_ != 0) {
    D3DFORMAT format = backBufferFormat_;
    int width = kSmallTarget, height = kSmallTarget;
    if (detail_ >= DETAIL_HIGH) {
      format = D3DFMT_A8R8G8B8;
      width = int(screenSize_.x);
      height = int(screenSize_.y);
    } else {
      if (detail_ < DETAIL_MEDIUM && CheckDepthStencilMatch(D3DFMT_R5G6B5, depthFormat_)) format = D3DFMT_R5G6B5;
      if (IsShadowsOn() && detail_ >= DETAIL_MEDIUM) {
        width = int(screenSize_.x);
        height = int(screenSize_.y);
      }
    }
    frameTarget_ = new TEXTURE(width, height, format, TEXTURE::KIND_RENDER_TARGET);
    if (frameTarget_->IsCreated()) {
      if (ErrorLog)
        ErrorLog->Log("Create renderTarget (%i, %i, %s)", frameTarget_->GetWidth(), frameTarget_->GetHeight(),
                      FormatName(frameTarget_->GetFormat()).c_str());
    } else {
      Error(ERR_CREATE, "render target", 0);
      delete frameTarget_;
      // The null pointer tells SetGraphDetail to drop to the lowest level and SetTargetValues to
      // use the screen size instead.
      frameTarget_ = nullptr;
    }
  }

  if (font_) font_->OnResetDevice();
  if (effect_) {
    effect_->OnResetDevice();
    // The detail level can differ from the one before the reset, so the light technique is chosen
    // anew here.
    const char* light = detail_ == DETAIL_HIGHEST ? "DrawLight20" : "DrawLight10";
    handles_[FX_DRAW_LIGHT] = effect_->GetTechniqueByName(light);
    for (int i = FX_DRAW_BACK_WITH_Z; i <= FX_DRAW_OBJECT_WITH_Z; ++i)
      handles_[i] = effect_->GetTechniqueByName(kTechniqueNames[i]);
    for (int i = FX_RENDER_TARGET_TEXTURE; i <= FX_PROJECTION; ++i)
      handles_[i] = effect_->GetParameterByName(nullptr, kParameterNames[i - FX_RENDER_TARGET_TEXTURE]);
  }

  // GetRenderTargetData, which SetEffect calls for the cross-fade, copies only into a
  // system-memory surface of the same size and format as its source.
  hr = device_->CreateOffscreenPlainSurface(UINT(screenSize_.x), UINT(screenSize_.y), backBufferFormat_,
                                            D3DPOOL_SYSTEMMEM, &screenCopy_, nullptr);
  if (FAILED(hr)) {
    screenCopy_ = nullptr;
    Error(ERR_CREATE, "tempBuffer", hr);
  }

  // The counter and the stencil buffer start from 0 together; resetting one alone would leave old
  // stencil values that no longer fit the count.
  stencilCounter_ = 0;
  device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 0.0f, 0);

  hr = device_->CreateDepthStencilSurface(kSmallTarget, kSmallTarget, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE,
                                          &depthSurface_, nullptr);
  if (FAILED(hr)) {
    depthSurface_ = nullptr;
    Error(ERR_CREATE, "depthBuffer256x256", hr);
  }

  // Equal corners mean that no viewport has been chosen yet. In a window it becomes the client
  // area measured from the window's own corner: a window at (100,100) whose client area starts at
  // (108,146) gives a minimum of (8,46).
  if (viewportMin_ == viewportMax_) {
    if (!IsFullScreen() || (status_ & STATUS_WINDOW_VIEWPORT)) {
      RECT windowRect{}, client{};
      plat::GetWindowRect(window_, &windowRect);
      plat::GetClientRect(window_, &client);
      POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
      plat::ClientToScreen(window_, &topLeft);
      plat::ClientToScreen(window_, &bottomRight);
      SetViewPort(VECTOR2(int(topLeft.x - windowRect.left), int(topLeft.y - windowRect.top)),
                  VECTOR2(int(bottomRight.x - windowRect.left), int(bottomRight.y - windowRect.top)));
    } else {
      SetViewPort(VECTOR2(0, 0), screenSize_);
    }
  } else {
    // The corners stay the same, but the call is still needed: it sends the viewport, the
    // projection and the target values to the device and effect again.
    SetViewPort(viewportMin_, viewportMax_);
  }
  if (ErrorLog)
    ErrorLog->Log("SetViewPort (%.0f,%.0f) - (%.0f,%.0f)", double(viewportMin_.x), double(viewportMin_.y),
                  double(viewportMax_.x), double(viewportMax_.y));

  // The read-back asks adapter 0, whichever adapter draws.
  if (FAILED(d3d_->CheckDeviceFormatConversion(0, D3DDEVTYPE_HAL, backBufferFormat_, buildedFormat_))) {
    if (ErrorLog) ErrorLog->Log("Slow type for GetRenderTargetRect()");
    status_ &= ~STATUS_FAST_READBACK;
  } else {
    status_ |= STATUS_FAST_READBACK;
  }
  SetDefaultStates();
  if (IsLaterEdition()) {
    // Bytes to megabytes: 268435456 >> 20 is 256.
    videoMemory_ = device_->GetAvailableTextureMem() >> 20;
    // Meshes are made on the program's renderer's device.
    if (GlobalGraph == this) {
      // The mesh object is kept across resets; only its sphere is created again.
      if (!sphereMesh_) sphereMesh_ = new SPHERE_MESH;
      sphereMesh_->CreateSphere(10, 12);
    }
  }
  if (mapTypes_) mapTypes_->RestoreDeviceObjects();
  if (groundCache_) groundCache_->RestoreDeviceObjects();
}

void GRAPH::SetDefaultStates() {
  if (!device_) return;
  IDirect3DDevice9* d = device_;
  // Stage 0 multiplies texture by vertex colour, for colour and alpha alike, so a white opaque
  // vertex shows the texel unchanged.
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  for (DWORD sampler : {0u, 1u}) {
    if (sampler == 1) {
      // Stage 1 is switched off, so fixed-function drawing uses one texture; its sampler is still
      // set up like the first.
      d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
      d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    d->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    d->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  }
  for (D3DRENDERSTATETYPE s : {D3DRS_SPECULARENABLE, D3DRS_ALPHABLENDENABLE, D3DRS_FOGENABLE, D3DRS_DITHERENABLE,
                               D3DRS_LOCALVIEWER, D3DRS_LIGHTING, D3DRS_ALPHATESTENABLE, D3DRS_ZWRITEENABLE})
    d->SetRenderState(s, FALSE);
  // Depth grows towards the viewer: cleared to 0, a pixel passes at or above it.
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATEREQUAL);
  d->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
  d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
}

// ---- detail levels, shadows, lights ------------------------------------------------

bool GRAPH::LevelRequirementsHold(unsigned level) const {
  const bool depth = present_.AutoDepthStencilFormat == D3DFMT_D24S8;
  const bool nonPow2 = TEXTURE::GetCaps().condNonPow2;
  const bool colourWrite = (status_ & STATUS_COLORWRITEENABLE) != 0;
  switch (level) {
    case DETAIL_MEDIUM:
      return depth && nonPow2;
    case DETAIL_HIGH:
      // The shader versions hold the major number in the high byte: above 0xFF means 1.0 or later,
      // above 0x1FF means 2.0 or later.
      return vertexShader_ > 0xFF && pixelShader_ > 0xFF && colourWrite && depth && nonPow2;
    case DETAIL_HIGHEST:
      return vertexShader_ > 0xFF && pixelShader_ > 0x1FF && colourWrite && depth && nonPow2;
    default:
      // The low levels ask nothing of the device, which guarantees that SetGraphDetail finds one.
      return true;
  }
}

// The first call tests the device even for the level it already has, so
// that the start-up's level 8 does not stay on a device that cannot draw it.
int GRAPH::SetGraphDetail(unsigned level) {
  if (level == detail_ && detailChecked_) return 0;
  detailChecked_ = true;
  const bool open = IsSceneOpen();
  // The scene must be closed before the device is reset; PreTact() at the end opens it again only
  // if it was open on entry.
  if (open) PostTact(1);
  detail_ = kDetailUnset;
  auto take = [this](unsigned l, const char* name) {
    if (ErrorLog) ErrorLog->Log("GRAPH::SetGraphDetail: %s", name);
    detail_ = l;
  };
  // DETAIL_HIGH is taken only when asked for by name. The loop below has no branch for it, so a
  // refused DETAIL_HIGHEST goes on down to DETAIL_MEDIUM or less.
  if (level == DETAIL_HIGH && LevelRequirementsHold(DETAIL_HIGH)) take(DETAIL_HIGH, "HIGH");
  // Every level above the highest asks for the highest: start there, so
  // that a script's large level does not count down through them one by one.
  // A negative level (a script's int) asks for the lowest: start at 0, so
  // that the count below it cannot run past the smallest int.
  const int from = level <= unsigned(DETAIL_HIGHEST) ? int(level) : int(level) > 0 ? int(DETAIL_HIGHEST) : 0;
  for (int l = from; detail_ == kDetailUnset; --l) {
    if (l <= 0)
      take(DETAIL_LOWEST, "LOWEST");
    else if (l == int(DETAIL_LOW))
      take(DETAIL_LOW, "LOW");
    else if (l == int(DETAIL_MEDIUM) && LevelRequirementsHold(DETAIL_MEDIUM))
      take(DETAIL_MEDIUM, "MEDIUM");
    else if (l >= int(DETAIL_HIGHEST) && LevelRequirementsHold(DETAIL_HIGHEST))
      take(DETAIL_HIGHEST, "HIGHEST");
  }
  // detail_ must be settled by now, because CreateDeviceObjects picks sizes, formats and the light
  // technique from it.
  Reset();
  CreateDeviceObjects();
  if (detail_ != 0 && !frameTarget_) take(DETAIL_LOWEST, "LOWEST");
  if (open) PreTact();
  return 0;
}

void GRAPH::SetShadows(int on) {
  // Shadows are refused below DETAIL_MEDIUM, but switching them off is allowed at every level.
  if (on && detail_ < DETAIL_MEDIUM) return;
  if (IsShadowsOn() == (on != 0)) return;
  const bool open = IsSceneOpen();
  if (open) PostTact(1);
  // Changed before the rebuild, since the frame target's size at DETAIL_MEDIUM depends on
  // IsShadowsOn().
  options_ = on ? options_ | OPTION_SHADOWS : options_ & ~OPTION_SHADOWS;
  Reset();
  CreateDeviceObjects();
  if (open) PreTact();
}

void GRAPH::SetLights(int on) { options_ = on ? options_ | OPTION_LIGHTS : options_ & ~OPTION_LIGHTS; }

// ---- viewport and transforms ---------------------------------------------------------

void GRAPH::SetViewPort(const VECTOR2& min, const VECTOR2& max) {
  // The corners are stored even without a device; CreateDeviceObjects applies them once there is
  // one.
  viewportMin_ = min;
  viewportMax_ = max;
  if (!device_) return;
  D3DVIEWPORT9 vp;
  vp.X = DWORD(int(min.x));
  vp.Y = DWORD(int(min.y));
  vp.Width = DWORD(int(max.x - min.x));
  vp.Height = DWORD(int(max.y - min.y));
  vp.MinZ = 0;
  vp.MaxZ = 1;
  HRESULT hr = device_->SetViewport(&vp);
  if (FAILED(hr)) Error(ERR_SET, "viewport", hr);
  D3DMATRIX projection{};
  // The later edition's view transform carries the scale.
  const VECTOR3 zoom = IsLaterEdition() ? VECTOR3(1.0f, 1.0f, 1.0f) : scale_;
  // Puts the origin at the viewport's centre. With a width of 800 and zoom 1 the factor is 0.0025,
  // so x = 400 lands on 1, the right edge; zoom 2 reaches it at x = 200. The y factor is negative
  // because map y grows downwards and clip y upwards.
  projection.m[0][0] = 2 * zoom.x / float(vp.Width);
  projection.m[1][1] = -2 * zoom.y / float(vp.Height);
  projection.m[2][2] = 1 / (vp.MaxZ - vp.MinZ) / kDepthDivisor;
  projection.m[3][3] = 1;
  SetTransform(D3DTS_PROJECTION, &projection, nullptr);
  if (IsLaterEdition()) SetTargetValues(vp);
}

HRESULT GRAPH::SetRenderTarget(IDirect3DSurface9* surface, const VECTOR2& min, const VECTOR2& max,
                               IDirect3DSurface9* depth) {
  // For the target already set, the corners and depth surface passed in are ignored; a caller who
  // wants only a new viewport must use SetViewPort.
  if (surface == currentTarget_) return 0;
  if (!device_) return E_FAIL;
  HRESULT hr = device_->SetRenderTarget(0, surface);
  if (FAILED(hr)) return hr;
  // A null depth leaves the bound depth surface in place.
  if (depth) {
    hr = device_->SetDepthStencilSurface(depth);
    if (FAILED(hr)) return hr;
  }
  // Has to follow the device's SetRenderTarget, which resets the viewport to the whole new target.
  SetViewPort(min, max);
  currentTarget_ = surface;
  return hr;
}

HRESULT GRAPH::SetRenderTargetWithDepth(IDirect3DSurface9* surface, const VECTOR2& min, const VECTOR2& max) {
  // The depth surface is 256x256, so the target given here must not be larger in either direction.
  return SetRenderTarget(surface, min, max, depthSurface_);
}

// The later edition's effect reads back what is behind a sprite from the
// frame target, which holds the screen at its own place: these values turn
// a point's clip coordinates in the viewport into coordinates on the target.
void GRAPH::SetTargetValues(const D3DVIEWPORT9& vp) {
  if (!effect_ || vp.Width == 0 || vp.Height == 0) return;
  const float tw = frameTarget_ ? float(frameTarget_->GetWidth()) : screenSize_.x;
  const float th = frameTarget_ ? float(frameTarget_->GetHeight()) : screenSize_.y;
  if (tw <= 0 || th <= 0) return;
  const float vw = float(vp.Width), vh = float(vp.Height);
  const D3DXVECTOR4 size{tw, th, 1, 1};
  // A target 1024 wide with a viewport at X = 256, 512 wide, gives a factor of 0.25 and a shift of
  // 0.5: clip x from -1 to 1 becomes 0.25 to 0.75, which is pixel 256 to 768.
  const D3DXVECTOR4 mul{0.5f * vw / tw, 0.5f * vh / th, 1, 1};
  const D3DXVECTOR4 shift{(float(vp.X) + 0.5f * vw) / tw, (float(vp.Y) + 0.5f * vh) / th, 0, 0};
  effect_->SetVector(effect_->GetParameterByName(nullptr, "TargetSize"), &size);
  effect_->SetVector(effect_->GetParameterByName(nullptr, "TargetMul"), &mul);
  effect_->SetVector(effect_->GetParameterByName(nullptr, "TargetShift"), &shift);
}

int GRAPH::IsInViewport(const VECTOR2& p) const {
  // The minimum edge is inside and the maximum outside, so a point on the border of two adjoining
  // viewports belongs to one of them.
  return p.x >= viewportMin_.x && p.y >= viewportMin_.y && p.x < viewportMax_.x && p.y < viewportMax_.y;
}

int GRAPH::IsInViewportXY(float x, float y) const { return IsInViewport(VECTOR2(x, y)); }

float GRAPH::GetDepthAt(const VECTOR2&) const { return -999999.0f; }

void GRAPH::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix, const GAMMA* gamma) {
  if (!device_) return;
  // With vertex shaders the matrices go to the effect's parameters and the device's own transforms
  // stay untouched. The gamma is used only on this path, and only with the world matrix.
  if (vertexShader_ > 0xFF) {
    if (!effect_) return;
    switch (type) {
      case D3DTS_VIEW:
        effect_->SetMatrix(handles_[FX_VIEW], matrix);
        break;
      case D3DTS_PROJECTION:
        effect_->SetMatrix(handles_[FX_PROJECTION], matrix);
        break;
      case D3DTS_WORLD: {
        effect_->SetMatrix(handles_[FX_WORLD_VIEW], matrix);
        const GAMMA g = gamma ? *gamma : GAMMA();
        // The added colour's alpha is masked off, so the gamma can brighten a sprite without
        // making it more opaque.
        const COLOR4F mul(g.GetMul().GetARGB()), add(g.GetAdd().GetARGB() & 0x00FFFFFFu);
        const D3DXVECTOR4 diffuse{mul.r, mul.g, mul.b, mul.a}, specular{add.r, add.g, add.b, add.a};
        effect_->SetVector(handles_[FX_DIFFUSE], &diffuse);
        effect_->SetVector(handles_[FX_SPECULAR], &specular);
        break;
      }
      default:
        break;
    }
    return;
  }
  HRESULT hr = device_->SetTransform(type, matrix);
  if (FAILED(hr)) Error(ERR_SET, "Transform matrix", hr);
}

// ---- the drawing calls ---------------------------------------------------------------

void GRAPH::Clear(COLOR colour) {
  if (!device_) return;
  // Depth 0 is the farthest value under the GREATEREQUAL test. The stencil buffer is not cleared
  // here.
  HRESULT hr = device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour.GetARGB(), 0.0f, 0);
  if (FAILED(hr)) Error(ERR_GENERAL, "Can't clear screen", hr);
}

void GRAPH::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (device_) device_->SetRenderState(state, value);
}

HRESULT GRAPH::DrawPrimitiveUP(D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices, unsigned stride,
                               int vertexCount) {
  if (!device_) return E_FAIL;
  // Starts as one primitive per vertex, which the default case keeps for point lists. Seven
  // vertices make 2 triangles as a list and 5 as a strip or fan.
  int primitives = vertexCount;
  switch (type) {
    case D3DPT_LINELIST:
      primitives = vertexCount / 2;
      break;
    case D3DPT_LINESTRIP:
      primitives = vertexCount - 1;
      break;
    case D3DPT_TRIANGLELIST:
      primitives = vertexCount / 3;
      break;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
      primitives = vertexCount - 2;
      break;
    default:
      break;
  }
  // Too few vertices for one primitive draw nothing: the device reads as
  // many vertices as the primitives take, and a count below 0 would name
  // billions of them.
  if (primitives <= 0) return D3D_OK;
  device_->SetFVF(fvf);
  HRESULT hr = device_->DrawPrimitiveUP(type, UINT(primitives), vertices, stride);
  if (FAILED(hr)) Error(ERR_GENERAL, "DrawPrimitiveUP", hr);
  return hr;
}
