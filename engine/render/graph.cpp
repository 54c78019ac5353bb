// The renderer's device: construction with the adapter list, device creation
// and its capability flags, reset of a lost device, the begin and end of a
// frame, the hand-over of the screen to GDI, the 3-D scale, the debug font
// and the release of everything at exit.
#include "engine/render/graph.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/int_arith.h"
#include "engine/foundation/registry.h"
#include "engine/render/format_names.h"
#include "engine/render/frame_texture_ring.h"
#include "engine/render/mesh.h"
#include "platform/base/clock.h"
#include "platform/win/gdi.h"
#include "platform/win/window.h"

// Owns the Direct3D 9 device from creation to release and decides when it may be drawn on. The
// constructor lists the adapters and keeps the requested settings; Init then makes the device, and
// a nonzero answer means it failed. A frame runs from PreTact to PostTact, with one bit of
// frameFlags_ telling whether a scene is open, and PreTact is also where a lost device is found
// and rebuilt. A rebuild is Reset followed by CreateDeviceObjects with the scene closed, as
// PreTact and SetScreenSize do it. present_ keeps the formats Init chose, while the separate
// format fields follow the mode in use.
GRAPH* GlobalGraph = nullptr;

namespace {

// Direct3DCreate9 answers null when the runtime does not accept this number, and the constructor
// then stops early.
constexpr UINT kSdkVersion = 31;
constexpr int kFlipTries = 8;
// With kFlipTries this bounds the waiting in FlipToGDI: one pause before the loop and at most
// eight in it, 9 x 150 = 1350 ms.
constexpr uint32_t kFlipPauseMs = 150;
constexpr COLORREF kWhite = 0xFFFFFF;
// DT_NOCLIP lets TextOut pass a rectangle of one pixel, and DT_NOPREFIX draws an ampersand as
// itself instead of underlining the next character.
constexpr DWORD kTextFormat = DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;  // 0x920

}  // namespace

// Without Direct3D the constructor returns early with adapterCount_ still 0, a state Init tests
// for. No device exists until Init has run.
GRAPH::GRAPH(GRAPH_PARAMS& params) {
  if (params.flags & GRAPH_PARAM_WINDOW_VIEWPORT) status_ |= STATUS_WINDOW_VIEWPORT;
  if (params.flags & GRAPH_PARAM_VSYNC) status_ |= STATUS_VSYNC;
  if (params.flags & GRAPH_PARAM_SOFTWARE_VERTEX) status_ |= STATUS_SOFTWARE_VERTEX;

  d3d_ = Direct3DCreate9(kSdkVersion);
  if (!d3d_) {
    if (ErrorLog) ErrorLog->Box("Can't create Direct3D9");
    return;
  }
  const int count = int(d3d_->GetAdapterCount());
  for (int i = 0; i < count; ++i) {
    // The array holds kMaxAdapters entries, so a ninth adapter ends the loop after one log line.
    if (adapterCount_ == kMaxAdapters) {
      if (ErrorLog) ErrorLog->Log("More than %i display adapters: the rest are left out", kMaxAdapters);
      break;
    }
    // Slots are filled without gaps, so an index into adapters_ equals Direct3D's own adapter
    // number. selectedAdapter_ relies on this, serving both as array index and as the adapter
    // argument of the Direct3D calls.
    adapters_[adapterCount_++].Fill(i, d3d_, params);
  }
  selectedAdapter_ = 0;
  screenSize_ = VECTOR2(params.screenWidth, params.screenHeight);
  if (params.bitsPerPixel == 32) status_ |= STATUS_COLOR32;
  if (params.fullScreen != 0) status_ |= STATUS_FULL_SCREEN;
}

void GRAPH::Error(unsigned kind, const char* text, int number) const {
  if (ErrorLog) ErrorLog->Error("GRAPH", kind, text, number);
}

// The pointers are borrowed: the destructor does not delete them. Either may be null, and Reset
// calls those that are set, so an owner that goes away first has to be replaced by null here.
void GRAPH::SetDeviceObjectOwners(DEVICE_OBJECT_OWNER* mapTypes, DEVICE_OBJECT_OWNER* groundCache) {
  mapTypes_ = mapTypes;
  groundCache_ = groundCache;
}

// Returns 0 on success and 1 on failure. A failure part of the way through leaves what was already
// made in the fields, where the destructor releases it.
int GRAPH::Init(HWND window) {
  windDirection_ = DIRECTION(220);
  windSpeed_ = 0.02f;
  // Without Direct3D or an adapter there is no device to make.
  if (!d3d_ || adapterCount_ == 0) {
    Error(ERR_CREATE, "Direct3D9 without a display adapter", 0);
    return 1;
  }

  // The sizes asked for, before the desktop clamps them.
  if (SettingsRegistry) {
    SettingsRegistry->SetInt("ScreenX", int(screenSize_.x));
    SettingsRegistry->SetInt("ScreenY", int(screenSize_.y));
    SettingsRegistry->SetInt("BPP", 8 * GetBytesPerPixel());
    SettingsRegistry->SetInt("Device", selectedAdapter_);
    SettingsRegistry->SetInt("FullScreen", IsFullScreen() ? 1 : 0);
  }

  status_ &= ~(1u << 3 | STATUS_TRIPLE_BUFFER);
  const ADAPTER_INFO& adapter = adapters_[selectedAdapter_];
  // An adapter that cannot draw in a window forces full screen. The settings were stored above, so
  // they keep the mode that was asked for.
  if (!(adapter.flags & ADAPTER_INFO::FLAG_WINDOWED)) status_ |= STATUS_FULL_SCREEN;
  if (!IsFullScreen()) {
    const float desktopX = float(plat::GetSystemMetrics(SM_CXSCREEN));
    const float desktopY = float(plat::GetSystemMetrics(SM_CYSCREEN));
    if (screenSize_.x > desktopX) screenSize_.x = desktopX;
    if (screenSize_.y > desktopY) screenSize_.y = desktopY;
    // A window shares the desktop's colour depth, so the requested depth gives way to it: a 32-bit
    // desktop sets the bit, a 16-bit one clears it.
    status_ = FormatBitsPerPixel(adapter.desktopFormat) == 32 ? status_ | STATUS_COLOR32 : status_ & ~STATUS_COLOR32;
  }

  window_ = window;
  present_ = D3DPRESENT_PARAMETERS{};
  if (IsFullScreen()) {
    displayFormat_ = D3DFMT_X8R8G8B8;
    backBufferFormat_ = D3DFMT_A8R8G8B8;
  } else {
    displayFormat_ = adapter.desktopFormat;
    // A window's back buffer takes the desktop's format, with alpha in place of the unused byte
    // when that format is X8R8G8B8.
    backBufferFormat_ = displayFormat_ == D3DFMT_X8R8G8B8 ? D3DFMT_A8R8G8B8 : displayFormat_;
  }
  depthFormat_ = D3DFMT_UNKNOWN;
  // The order is the preference, and the first format that fits the display and back buffer wins.
  // D24S8 leads because it alone of the three has the stencil bits the shadows use.
  for (D3DFORMAT d : {D3DFMT_D24S8, D3DFMT_D16, D3DFMT_D24X8})
    if (SUCCEEDED(d3d_->CheckDepthStencilMatch(UINT(selectedAdapter_), D3DDEVTYPE_HAL, displayFormat_,
                                               backBufferFormat_, d))) {
      depthFormat_ = d;
      break;
    }
  // Shadows are masked through the stencil, so without one the option goes off before anything is
  // drawn.
  if (depthFormat_ != D3DFMT_D24S8) options_ &= ~OPTION_SHADOWS;

  present_.BackBufferWidth = UINT(screenSize_.x);
  present_.BackBufferHeight = UINT(screenSize_.y);
  present_.BackBufferFormat = backBufferFormat_;
  present_.BackBufferCount = 1;
  present_.MultiSampleType = D3DMULTISAMPLE_NONE;
  // Direct3D 9 accepts source and destination rectangles in Present only with this swap effect,
  // and it allows just one back buffer. PostTact passes both rectangles.
  present_.SwapEffect = D3DSWAPEFFECT_COPY;
  present_.hDeviceWindow = window;
  present_.Windowed = IsFullScreen() ? FALSE : TRUE;
  present_.EnableAutoDepthStencil = TRUE;
  present_.AutoDepthStencilFormat = depthFormat_;
  present_.Flags = 0;
  present_.FullScreen_RefreshRateInHz = 0;
  present_.PresentationInterval = (status_ & STATUS_VSYNC) ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
  if (ErrorLog)
    ErrorLog->Log("Selected display mode %.0fx%.0f %s desktop %s zbuffer %s", double(screenSize_.x),
                  double(screenSize_.y), FormatName(backBufferFormat_).c_str(), FormatName(displayFormat_).c_str(),
                  FormatName(depthFormat_).c_str());

  DWORD behaviour =
      IsSoftwareVertexProcessing() ? D3DCREATE_SOFTWARE_VERTEXPROCESSING : D3DCREATE_HARDWARE_VERTEXPROCESSING;
  HRESULT hr = d3d_->CreateDevice(UINT(selectedAdapter_), D3DDEVTYPE_HAL, window, behaviour, &present_, &device_);
  if (FAILED(hr)) {
    // Second attempt, with vertices processed in software. The bit is set first so that
    // IsSoftwareVertexProcessing and the log line below report the device really made.
    status_ |= STATUS_SOFTWARE_VERTEX;
    hr = d3d_->CreateDevice(UINT(selectedAdapter_), D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                            &present_, &device_);
    if (FAILED(hr)) {
      device_ = nullptr;
      Error(ERR_CREATE, (STRING("3dDevice") + STRING(std::to_string(selectedAdapter_).c_str())).c_str(), hr);
      return 1;
    }
  }

  if (!LoadEffect()) return 1;

  D3DCAPS9 caps;
  hr = device_->GetDeviceCaps(&caps);
  if (FAILED(hr)) {
    Error(ERR_GET, "Caps", hr);
    return 1;
  }
  // Sets or clears the bit, so that status_ follows this device's capabilities whatever the bit
  // held before.
  auto flag = [this](bool on, uint32_t bit) { status_ = on ? status_ | bit : status_ & ~bit; };
  flag(caps.PrimitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE, STATUS_COLORWRITEENABLE);
  flag(caps.StencilCaps & D3DSTENCILCAPS_TWOSIDED, STATUS_STENCIL_TWO_SIDED);
  flag(caps.DevCaps & D3DDEVCAPS_TEXTURENONLOCALVIDMEM, STATUS_AGP);
  flag(caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3, STATUS_DOTPRODUCT3);
  flag(caps.TextureOpCaps & D3DTEXOPCAPS_MODULATE2X, STATUS_MODULATE2X);
  // The upper half of the version word is a fixed marker and the lower half holds major and minor
  // in one byte each: 0xFFFF0300 becomes 0x300, logged as 300.
  pixelShader_ = caps.PixelShaderVersion & 0xFFFF;
  vertexShader_ = caps.VertexShaderVersion & 0xFFFF;
  // Without stream offsets the device counts as having a single stream, however many it reports.
  maxStreams_ = (caps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET) ? int(caps.MaxStreams) : 1;
  maxLights_ = int(caps.MaxActiveLights);

  TEXTURE::InitCaps(device_);
  buildedFormat_ = D3DFMT_R5G6B5;
  if (ErrorLog) ErrorLog->Log("BuildedPixelFormat = %s", FormatName(buildedFormat_).c_str());

  CreateDeviceObjects();
  if (ErrorLog) ErrorLog->Log("%s", TextureStageText(device_).c_str());
  SetDefaultStates();
  if (ErrorLog) ErrorLog->Log("%s", TextureStageText(device_).c_str());

  // Made once here and freed by the destructor. ReleaseDeviceObjects leaves it alone, since a
  // managed texture survives a device reset.
  effectTexture_ = new TEXTURE(256, 256, D3DFMT_R5G6B5, TEXTURE::KIND_MANAGED);
  if (!effectTexture_->IsCreated()) {
    Error(ERR_CREATE, "hiBuffer", 0);
    return 1;
  }
  Clear(COLOR_BLACK);
  SetFont("Courier", 7, 8);
  // Asks the texture for its format instead of assuming the requested one, because creation may
  // have settled on another.
  SetColorFormat16(effectTexture_->GetFormat() == D3DFMT_R5G6B5);

  STRING words;
  words += IsSoftwareVertexProcessing() ? "SOFTWARE " : "HARDWARE ";
  if (status_ & STATUS_AGP) words += "AGP ";
  if (!IsFullScreen()) words += "WINDOWED ";
  words += "DOUBLEBUFFER ";
  if (status_ & STATUS_DOTPRODUCT3) words += "DOTPRODUCT3 ";
  if (!(status_ & STATUS_MODULATE2X)) words += "NOTMODULATE2X ";
  if (status_ & STATUS_COLOR32) words += "COLOR32 ";
  if (status_ & STATUS_VSYNC) words += "VSYNC ";
  if (status_ & STATUS_STENCIL_TWO_SIDED) words += "STENCILTWOSIDED ";
  if (status_ & STATUS_COLORWRITEENABLE) words += "COLORWRITEENABLE ";
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, "PIXELSHADER=%3x VERTEXSHADER=%3x MaxStreams=%i MaxLights=%i ", pixelShader_,
                vertexShader_, maxStreams_, maxLights_);
  words += numbers;
  if (IsLaterEdition()) {
    if (caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP) words += "BUMPMAP ";
    // Bytes to units of 2^20: 536870912 becomes 512.
    videoMemory_ = device_->GetAvailableTextureMem() >> 20;
    std::snprintf(numbers, sizeof numbers, "MaxMemory=%i ", int(videoMemory_));
    words += numbers;
  }
  if (ErrorLog) ErrorLog->Log("caps=%s", words.c_str());
  ReloadPalettes();
  return 0;
}

void GRAPH::ReloadPalettes() {
  if (ErrorLog) ErrorLog->Log("ReloadPalettes");
}

// The ring is emptied before the flag changes, so no frame loaded under the old colour setting
// stays cached. The loop relies on UnloadOldest taking its entry out of the ring; with no ring
// registered only the flag changes.
void GRAPH::FlushTextures(int fullColour) {
  if (FRAME_TEXTURE_RING* ring = GetFrameTextureRing())
    while (!ring->IsEmpty()) ring->UnloadOldest();
  status_ = fullColour ? status_ | STATUS_FULL_COLOUR_FRAMES : status_ & ~STATUS_FULL_COLOUR_FRAMES;
}

// The objects of the last CreateDeviceObjects, let go before a reset.
void GRAPH::ReleaseDeviceObjects() {
  delete frameTarget_;
  frameTarget_ = nullptr;
  delete lightSpot_;
  lightSpot_ = nullptr;
  ReleaseLaterObjects();
  for (IDirect3DSurface9** s : {&backBuffer_, &screenCopy_, &depthSurface_}) {
    if (*s) (*s)->Release();
    *s = nullptr;
  }
  // Cleared without a Release. A stale value could equal the address of a surface made later, and
  // SetRenderTarget returns at once for the current target.
  currentTarget_ = nullptr;
}

// Direct3D refuses a reset while resources of its default pool are alive, so the other owners, the
// renderer's objects, the bound textures, the font and the effect let go first. The scene must be
// closed before the call, and CreateDeviceObjects has to follow it.
void GRAPH::Reset() {
  if (!device_) return;
  if (mapTypes_) mapTypes_->ReleaseDeviceObjects();
  if (groundCache_) groundCache_->ReleaseDeviceObjects();
  ReleaseDeviceObjects();
  for (DWORD stage = 0; stage < 3; ++stage) device_->SetTexture(stage, nullptr);
  if (font_) font_->OnLostDevice();
  if (effect_) effect_->OnLostDevice();

  present_.BackBufferWidth = UINT(screenSize_.x);
  present_.BackBufferHeight = UINT(screenSize_.y);
  // The reduced formats below go into a copy, so present_ keeps those of Init. Going from detail 3
  // back to 5 at the next reset then restores the full formats from present_.
  D3DPRESENT_PARAMETERS copy = present_;
  if (IsFullScreen()) {
    // The renderer's own formats follow the mode, so that the objects made
    // after the reset (frame target, screen copy) match the back buffer.
    if (detail_ >= DETAIL_MEDIUM) {
      displayFormat_ = D3DFMT_X8R8G8B8;
      backBufferFormat_ = present_.BackBufferFormat;
      depthFormat_ = present_.AutoDepthStencilFormat;
    } else {
      // Below DETAIL_MEDIUM full screen runs in 16-bit colour with a 16-bit depth buffer.
      displayFormat_ = backBufferFormat_ = copy.BackBufferFormat = D3DFMT_R5G6B5;
      depthFormat_ = copy.AutoDepthStencilFormat = D3DFMT_D16;
    }
    // CheckDepthStencilMatch reads displayFormat_, so this test has to come after the formats are
    // chosen.
    if (IsShadowsOn() && CheckDepthStencilMatch(backBufferFormat_, D3DFMT_D24S8) == 0) options_ &= ~OPTION_SHADOWS;
    // Tested after the line above, which may just have switched shadows off. If D24S8 is refused
    // and D16 fits, the first test clears the option and this one selects D16.
    if (!IsShadowsOn() && CheckDepthStencilMatch(backBufferFormat_, D3DFMT_D16) != 0)
      depthFormat_ = copy.AutoDepthStencilFormat = D3DFMT_D16;
  }
  HRESULT hr = device_->Reset(&copy);
  if (ErrorLog)
    ErrorLog->Log("Selected display mode %.0fx%.0f %s desktop %s zbuffer %s", double(screenSize_.x),
                  double(screenSize_.y), FormatName(copy.BackBufferFormat).c_str(),
                  FormatName(displayFormat_).c_str(), FormatName(copy.AutoDepthStencilFormat).c_str());
  if (FAILED(hr)) Error(ERR_GENERAL, "can't reset device", hr);
}

// Answers 1 for a match and 0 otherwise, also without Direct3D. The test is made against the
// selected adapter and the current displayFormat_.
int GRAPH::CheckDepthStencilMatch(D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) {
  if (!d3d_) return 0;
  return SUCCEEDED(d3d_->CheckDepthStencilMatch(UINT(selectedAdapter_), D3DDEVTYPE_HAL, displayFormat_,
                                                renderTargetFormat, depthFormat))
             ? 1
             : 0;
}

// Opens the scene, or answers PRETACT_OK at once when one is open, so nested calls do no harm.
// After any other answer no scene is open and PostTact does nothing.
int GRAPH::PreTact() {
  if (IsSceneOpen()) return PRETACT_OK;
  if (!device_) return PRETACT_FAILED;
  HRESULT hr = device_->TestCooperativeLevel();
  // A lost device cannot be reset yet, so this frame is given up and a later call asks again.
  // D3DERR_DEVICENOTRESET below means the reset is now possible.
  if (hr == D3DERR_DEVICELOST) {
    ReloadPalettes();
    Error(ERR_GENERAL, "device lost", 0);
    return PRETACT_LOST;
  }
  if (hr == D3DERR_DEVICENOTRESET) {
    Error(ERR_INVALID, "device not reset", 0);
    Reset();
    CreateDeviceObjects();
  } else if (FAILED(hr)) {
    return PRETACT_FAILED;
  }
  hr = device_->BeginScene();
  if (FAILED(hr)) {
    Error(ERR_SET, "3dBeginScene for PreTact", hr);
    return PRETACT_NO_SCENE;
  }
  // Set only after BeginScene succeeded, so that PostTact never ends a scene that was not begun.
  frameFlags_ |= FRAME_SCENE_OPEN;
  return PRETACT_OK;
}

// Ends the scene PreTact opened; with present 0 the frame is finished but not shown.
void GRAPH::PostTact(int present) {
  if (!IsSceneOpen()) return;
  // The movie's video window lies over everything the frame drew.
  movie_.DrawPicture(*this);
  HRESULT hr = device_->EndScene();
  if (FAILED(hr)) Error(ERR_GENERAL, "3dEndScene for PostTact", hr);
  // While screen effects 6 and 7 run, frames are drawn but not shown.
  if (present && effectStart[6] == 0 && effectStart[7] == 0) {
    RECT source{LONG(viewportMin_.x), LONG(viewportMin_.y), LONG(viewportMax_.x), LONG(viewportMax_.y)};
    RECT dest = source;
    if (!IsFullScreen()) {
      // The back buffer lies over the whole window, the picture goes to its client area.
      RECT windowRect{};
      plat::GetWindowRect(window_, &windowRect);
      POINT origin{0, 0};
      plat::ClientToScreen(window_, &origin);
      const LONG dx = origin.x - windowRect.left, dy = origin.y - windowRect.top;
      // Present takes the destination in client coordinates. With the window at (100, 100) and its
      // client area at (108, 130), the shift is (8, 30): a source of (0, 0)-(800, 600) goes to
      // (-8, -30)-(792, 570), and back buffer pixel (8, 30) lands on the client area's first
      // pixel.
      dest = RECT{dest.left - dx, dest.top - dy, dest.right - dx, dest.bottom - dy};
    }
    hr = device_->Present(&source, &dest, nullptr, nullptr);
    if (FAILED(hr)) Error(ERR_INVALID, "Present", hr);
  }
  // Cleared even when EndScene or Present failed, so the next PreTact tests the device again
  // instead of taking the scene as open.
  frameFlags_ &= ~FRAME_SCENE_OPEN;
}

// Finds out whether presented frames reach the surface GDI draws on. A white pixel is set through
// GDI, and frames are presented until it is overwritten or the tries run out; a frame that is
// itself white there uses up all the tries. Returns with the scene closed, and does nothing in a
// window.
void GRAPH::FlipToGDI() {
  if (!IsFullScreen()) return;
  PostTact(1);
  HDC dc = plat::GetDC(window_);
  if (!dc) {
    Error(ERR_GET, "DC in FlipToGDI", 0);
    return;
  }
  if (plat::SetPixel(dc, 0, 0, kWhite) == COLORREF(-1)) Error(ERR_SET, "pixel in FlipToGDI", 0);
  plat::SleepMs(kFlipPauseMs);
  for (int i = 0; i < kFlipTries && plat::GetPixel(dc, 0, 0) == kWhite; ++i) {
    PreTact();
    PostTact(1);
    plat::SleepMs(kFlipPauseMs);
  }
  plat::ReleaseDC(window_, dc);
}

// Answers null without a back buffer or when GetDC fails. The caller must hand the context back
// through the surface's ReleaseDC, not the window's.
HDC GRAPH::GetBackBufferDC() {
  if (!backBuffer_) return nullptr;
  RECT r{0, 0, 1, 1};
  D3DLOCKED_RECT locked;
  // The result of this one-pixel lock is not used: GetDC is tried whether or not it succeeds. The
  // unlock matters, since a surface still locked gives no DC.
  if (SUCCEEDED(backBuffer_->LockRect(&locked, &r, 0))) backBuffer_->UnlockRect();
  HDC dc = nullptr;
  HRESULT hr = backBuffer_->GetDC(&dc);
  if (FAILED(hr)) {
    Error(ERR_GET, "dc", hr);
    return nullptr;
  }
  return dc;
}

void GRAPH::UpdateScaleOffset() {
  // The offset that keeps the screen's centre in place under the scale. For a width of 800 and a
  // scale of 2 it is 400 x (1 - 1/2) = 200; at scale 1 it is 0. Neither scale component may be
  // zero.
  scaleOffset_ = VECTOR2(screenSize_.x / 2 * (1 - 1 / scale_.x), screenSize_.y / 2 * (1 - 1 / scale_.y));
}

void GRAPH::SetScale(const VECTOR3& scale) {
  scale_ = scale;
  UpdateScaleOffset();
  const bool unscaled = scale.x == 1 && scale.y == 1 && scale.z == 1;
  frameFlags_ = unscaled ? frameFlags_ & ~FRAME_SCALED : frameFlags_ | FRAME_SCALED;
  // Applies the same bounds again, after the scale, offset and flag are stored, so that the
  // viewport is set up with the new values.
  SetViewPort(viewportMin_, viewportMax_);
}

namespace {
// The largest screen side of any device this program draws on, whatever the
// device says: the side of the largest render target of the devices it runs on.
constexpr int kMaxScreenSide = 16384;
}  // namespace

// Takes the smallest of three limits: the fixed side, the device's largest texture and the
// adapter's modes. A limit that is not known, for want of a device or a mode list, is left out.
bool GRAPH::IsScreenSizeAllowed(int width, int height) const {
  int maxWidth = kMaxScreenSide;
  int maxHeight = kMaxScreenSide;
  D3DCAPS9 caps;
  if (device_ && SUCCEEDED(device_->GetDeviceCaps(&caps)) && caps.MaxTextureWidth && caps.MaxTextureHeight) {
    // Clamped while still unsigned, so that a huge reported value cannot turn negative in the
    // conversion to int.
    maxWidth = std::min(maxWidth, int(std::min<DWORD>(caps.MaxTextureWidth, kMaxScreenSide)));
    maxHeight = std::min(maxHeight, int(std::min<DWORD>(caps.MaxTextureHeight, kMaxScreenSide)));
  }
  if (selectedAdapter_ >= 0 && selectedAdapter_ < adapterCount_ && adapters_[selectedAdapter_].modeCount > 0) {
    const ADAPTER_INFO& adapter = adapters_[selectedAdapter_];
    int widest = 0, tallest = 0;
    for (int i = 0; i < adapter.modeCount; ++i) {
      // Width and height are sought separately, so the limits may come from different modes: 1920
      // x 1080 and 1600 x 1200 together allow 1920 x 1200.
      widest = std::max(widest, adapter.modeWidth[i]);
      tallest = std::max(tallest, adapter.modeHeight[i]);
    }
    maxWidth = std::min(maxWidth, widest);
    maxHeight = std::min(maxHeight, tallest);
  }
  return width >= 1 && height >= 1 && width <= maxWidth && height <= maxHeight;
}

void GRAPH::SetScreenSize(int width, int height) {
  if (VECTOR2(width, height) == screenSize_) return;
  if (!IsScreenSizeAllowed(width, height)) {
    Error(ERR_INVALID, Format("screen size %i x %i", width, height).c_str(), 0);
    return;
  }
  const bool open = IsSceneOpen();
  // A scene cannot stay open across a reset. The frame in progress is shown, and a new scene is
  // begun once the device objects exist again.
  if (open) PostTact(1);
  screenSize_ = VECTOR2(width, height);
  UpdateScaleOffset();
  // The viewport goes back to the whole new screen, since the old bounds may lie outside it. Only
  // the fields change before the reset.
  viewportMin_ = VECTOR2(0, 0);
  viewportMax_ = screenSize_;
  Reset();
  CreateDeviceObjects();
  if (open) PreTact();
}

// Face and size are remembered even without a device. The old font goes first, so after a failure
// there is none and TextOut draws nothing.
void GRAPH::SetFont(const STRING& face, int width, int height) {
  fontFace_ = face;
  if (font_) font_->Release();
  font_ = nullptr;
  fontSize_ = VECTOR2(width, height);
  if (!device_) return;
  HDC screen = plat::GetDC(nullptr);
  LOGFONTA lf;
  // Points to pixels, 72 points to the inch: 8 points at 96 dots per inch give 10.67, rounded to
  // 11. The minus sign asks for character height instead of cell height.
  lf.lfHeight = -plat::MulDiv(height, plat::GetDeviceCaps(screen, LOGPIXELSY), 72);
  lf.lfWidth = -plat::MulDiv(width, plat::GetDeviceCaps(screen, LOGPIXELSX), 72);
  plat::ReleaseDC(nullptr, screen);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = ANTIALIASED_QUALITY;
  lf.lfPitchAndFamily = FIXED_PITCH;
  // Face names longer than the record holds are cut.
  std::memcpy(lf.lfFaceName, face.c_str(), strnlen(face.c_str(), LF_FACESIZE - 1));
  HRESULT hr = D3DXCreateFontIndirect(device_, &lf, &font_);
  if (FAILED(hr)) {
    font_ = nullptr;
    Error(ERR_CREATE, (STRING("SetFont( font ") + face).c_str(), hr);
  }
}

void GRAPH::TextOut(float x, float y, const char* text, COLOR colour) {
  if (!font_ || !text) return;
  if (x > screenSize_.x || y > screenSize_.y) return;
  // Skips text wholly left of or above the screen, its width estimated from the character count
  // plus a margin of 10. Twenty characters of width 7 make 150, so x = -151 is skipped and x =
  // -150 is still drawn.
  if (x + float(std::strlen(text)) * fontSize_.x + 10 < 0 || y + fontSize_.y + 10 < 0) return;
  const LONG left = TruncToInt(x), top = TruncToInt(y);
  RECT r{left, top, WrapAdd(left, 1), WrapAdd(top, 1)};
  font_->DrawTextA(text, -1, &r, kTextFormat, colour.GetARGB());
}

void GRAPH::DrawTextAt(float x, float y, const STRING& text, COLOR colour) { TextOut(x, y, text.c_str(), colour); }

GRAPH::~GRAPH() {
  // Nothing may reach a renderer that is gone through the global pointer.
  if (GlobalGraph == this) GlobalGraph = nullptr;
  // The movie stops first, while the device and the other objects still exist.
  movie_.Stop();
  if (effect_) effect_->Release();
  effect_ = nullptr;
  if (font_) font_->Release();
  font_ = nullptr;
  // A bound texture is referenced by the device, so stage 0 is emptied before the textures are
  // deleted.
  if (device_) device_->SetTexture(0, nullptr);
  if (screenCopy_) screenCopy_->Release();
  screenCopy_ = nullptr;
  delete lightSpot_;
  lightSpot_ = nullptr;
  delete effectTexture_;
  effectTexture_ = nullptr;
  if (depthSurface_) depthSurface_->Release();
  depthSurface_ = nullptr;
  delete frameTarget_;
  frameTarget_ = nullptr;
  ReleaseLaterObjects();
  if (sphereMesh_) sphereMesh_->Release();
  sphereMesh_ = nullptr;
  // Comes after the renderer's own textures are deleted and before the device is released.
  TEXTURE::ForgetDevice();
  // The back buffer pointer keeps its own reference, so the device's count
  // is logged first and the back buffer's after.
  if (device_) {
    ULONG count = device_->Release();
    if (ErrorLog) ErrorLog->Log("d3dDevice release %i", int(count));
  }
  device_ = nullptr;
  if (backBuffer_) {
    ULONG count = backBuffer_->Release();
    if (ErrorLog) ErrorLog->LogStatus("backBuffer release %i", int(count));
  }
  backBuffer_ = nullptr;
  if (d3d_) {
    ULONG count = d3d_->Release();
    if (ErrorLog) ErrorLog->Log("d3d release %i", int(count));
  }
  d3d_ = nullptr;
}
