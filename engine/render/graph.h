// GRAPH: the engine's one renderer. A Direct3D-9-shaped device on one display
// adapter, in a window or full screen, with everything rebuilt at a device
// reset: the effect's handles, the render targets, the viewport and its
// projection, the default states. It begins, ends and presents frames, keeps
// the detail level, and draws the two-dimensional primitives and the debug
// text of the editor's overlay. Every module that draws reaches it through
// GlobalGraph.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "engine/foundation/text_string.h"
#include "engine/foundation/vectors.h"
#include "engine/render/color.h"
#include "engine/render/graph_params.h"
#include "engine/render/movie.h"
#include "engine/render/texture.h"
#include "platform/gfx/d3dx9.h"
#include "platform/base/wintypes.h"

class DLG_COMBO;
class DLG_CHECK;
class FRAME_LAYERS;
class SPHERE_MESH;
class STREAM;
class VID;
struct PLAIN_VERTEX;

// What owns device objects beside the renderer (the map's sprite types, the
// spatial index's ground cache): told to let them go before a device reset
// and to make them again after the renderer's own objects are made.
class DEVICE_OBJECT_OWNER {
 public:
  virtual ~DEVICE_OBJECT_OWNER() = default;
  virtual void ReleaseDeviceObjects() = 0;
  virtual void RestoreDeviceObjects() = 0;
};

// The named detail levels.
enum : unsigned { DETAIL_LOWEST = 0, DETAIL_LOW = 3, DETAIL_MEDIUM = 5, DETAIL_HIGH = 8, DETAIL_HIGHEST = 9 };

class GRAPH {
 public:
  // Status bits.
  static constexpr uint32_t STATUS_GDI = 1u << 0;
  static constexpr uint32_t STATUS_COLOR32 = 1u << 1;
  static constexpr uint32_t STATUS_AGP = 1u << 2;
  static constexpr uint32_t STATUS_SOFTWARE_VERTEX = 1u << 4;
  static constexpr uint32_t STATUS_TRIPLE_BUFFER = 1u << 5;
  static constexpr uint32_t STATUS_FULL_SCREEN = 1u << 6;
  static constexpr uint32_t STATUS_VSYNC = 1u << 7;
  static constexpr uint32_t STATUS_WINDOW_VIEWPORT = 1u << 8;
  static constexpr uint32_t STATUS_DOTPRODUCT3 = 1u << 9;
  static constexpr uint32_t STATUS_MODULATE2X = 1u << 10;
  static constexpr uint32_t STATUS_COLORWRITEENABLE = 1u << 11;
  static constexpr uint32_t STATUS_FAST_READBACK = 1u << 12;
  static constexpr uint32_t STATUS_STENCIL_TWO_SIDED = 1u << 13;
  static constexpr uint32_t STATUS_FULL_COLOUR_FRAMES = 1u << 14;
  static constexpr uint32_t STATUS_WIREFRAME = 1u << 15;
  // Render options and frame flags.
  static constexpr uint32_t OPTION_SHADOWS = 1u << 0;
  static constexpr uint32_t OPTION_LIGHTS = 1u << 1;
  static constexpr uint32_t FRAME_SCENE_OPEN = 1u << 0;
  static constexpr uint32_t FRAME_SCALED = 1u << 1;

  static constexpr int kMaxAdapters = 8;
  static constexpr int kEffectSlots = 16;

  // PreTact's answers.
  static constexpr int PRETACT_OK = 0;
  static constexpr int PRETACT_LOST = 1;
  static constexpr int PRETACT_FAILED = 3;
  static constexpr int PRETACT_NO_SCENE = 4;

  explicit GRAPH(GRAPH_PARAMS& params);
  virtual ~GRAPH();
  GRAPH(const GRAPH&) = delete;
  GRAPH& operator=(const GRAPH&) = delete;

  // ---- device ----
  int Init(HWND window);
  void Reset();
  int PreTact();
  void PostTact(int present);
  void FlipToGDI();
  HDC GetBackBufferDC();
  int CheckDepthStencilMatch(D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat);
  void SetScale(const VECTOR3& scale);
  // A size the device cannot draw (below one pixel, beyond its largest render
  // target or the largest display mode its adapter reports) is refused with
  // a logged error, and the screen keeps its size.
  void SetScreenSize(int width, int height);
  bool IsScreenSizeAllowed(int width, int height) const;
  void ReloadPalettes();
  void FlushTextures(int fullColour);
  void Error(unsigned kind, const char* text, int number) const;
  // The map's sprite types and the ground cache, when they exist.
  void SetDeviceObjectOwners(DEVICE_OBJECT_OWNER* mapTypes, DEVICE_OBJECT_OWNER* groundCache);

  // ---- start dialog ----
  void FillDisplayModes(DLG_COMBO* adapterCombo, DLG_COMBO* modeCombo, DLG_CHECK* fullScreenCheck);

  // ---- device objects, detail levels, viewport ----
  void CreateDeviceObjects();
  int SetGraphDetail(unsigned level);
  unsigned GetGraphDetail() const { return detail_; }
  void SetShadows(int on);
  void SetLights(int on);
  bool IsShadowsOn() const { return (options_ & OPTION_SHADOWS) != 0; }
  bool IsLightsOn() const { return (options_ & OPTION_LIGHTS) != 0; }
  void SetViewPort(const VECTOR2& min, const VECTOR2& max);
  // Makes the surface render target 0 (with the depth surface when one is
  // given) and sets the viewport; 0 at once for the current target, and the
  // device's error, the current target unchanged, when a call fails.
  HRESULT SetRenderTarget(IDirect3DSurface9* surface, const VECTOR2& min, const VECTOR2& max,
                          IDirect3DSurface9* depth);
  // The same with the renderer's 256 x 256 depth surface (the ground cache's targets).
  HRESULT SetRenderTargetWithDepth(IDirect3DSurface9* surface, const VECTOR2& min, const VECTOR2& max);
  IDirect3DSurface9* GetCurrentTarget() const { return currentTarget_; }
  const VECTOR2& GetViewportMin() const { return viewportMin_; }
  const VECTOR2& GetViewportMax() const { return viewportMax_; }
  float GetViewportLeft() const { return viewportMin_.x; }
  float GetViewportTop() const { return viewportMin_.y; }
  float GetViewportRight() const { return viewportMax_.x; }
  float GetViewportBottom() const { return viewportMax_.y; }
  int IsInViewport(const VECTOR2& p) const;
  int IsInViewportXY(float x, float y) const;
  float GetDepthAt(const VECTOR2& p) const;
  void SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix, const GAMMA* gamma);
  void Clear(COLOR colour);
  void SetDefaultStates();
  void SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices, unsigned stride, int vertexCount);
  D3DFORMAT GetBuildedPixelFormat() const { return buildedFormat_; }
  bool IsFastReadback() const { return (status_ & STATUS_FAST_READBACK) != 0; }
  ID3DXEffect* GetEffect() const { return effect_; }
  TEXTURE* GetFrameTarget() const { return frameTarget_; }
  TEXTURE* GetLightSpot() const { return lightSpot_; }
  TEXTURE* GetEffectTexture() const { return effectTexture_; }
  IDirect3DSurface9* GetBackBuffer() const { return backBuffer_; }
  IDirect3DSurface9* GetDepthSurface() const { return depthSurface_; }
  IDirect3DSurface9* GetScreenCopy() const { return screenCopy_; }
  D3DFORMAT GetDepthFormat() const { return depthFormat_; }
  D3DXHANDLE GetEffectHandle(int index) const { return handles_[index]; }

  // ---- debug font and text ----
  void SetFont(const STRING& face, int width, int height);
  void TextOut(float x, float y, const char* text, COLOR colour);
  void DrawTextAt(float x, float y, const STRING& text, COLOR colour);

  // ---- two-dimensional drawing ----
  HRESULT PutPixel(const VECTOR2& p, COLOR c);
  HRESULT PutPixelXY(int x, int y, COLOR c);
  HRESULT PutPixelAlpha(float x, float y, COLOR c, int alpha);
  HRESULT DrawBigPixel(const VECTOR2& p, COLOR c);
  HRESULT DrawLine(const VECTOR2& a, const VECTOR2& b, COLOR c);
  HRESULT DrawLineXY(float x1, float y1, float x2, float y2, COLOR c);
  HRESULT DarkenLine(float x1, float y1, float x2, float y2, uint32_t colour);
  HRESULT BrightenLine(float x1, float y1, float x2, float y2, uint32_t colour);
  void DrawRect(const VECTOR2& a, const VECTOR2& b, COLOR c);
  HRESULT FillRect(const VECTOR2& a, const VECTOR2& b, COLOR c);
  HRESULT DarkenRect(const VECTOR2& a, const VECTOR2& b, uint32_t colour);
  HRESULT BrightenRect(const VECTOR2& a, const VECTOR2& b, uint32_t colour);
  void DrawCircle(const VECTOR2& centre, float radius, COLOR c);
  void DrawLineAA(float x1, float y1, float x2, float y2, COLOR c);
  void DrawTextAtPoint(const VECTOR2& p, const char* text, COLOR c);
  void DrawStringAt(const VECTOR2& p, const STRING& s, COLOR c);
  void DrawChar(const VECTOR2& p, char ch, COLOR c);
  void Printf(const VECTOR2& p, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void PrintfXY(float x, float y, const char* format, ...) __attribute__((format(printf, 4, 5)));
  void SetBlend(DWORD src, DWORD dest);
  // The source rectangle of the texture over the destination rectangle,
  // opaque, stretched to fit (the movie's picture).
  HRESULT DrawPicture(TEXTURE& texture, const RECT& dest, const RECT& source);

  // ---- the frame ----
  // Draws one frame of the map: the layers through the layer drawer, the
  // lighting the detail level chooses, the weather, the always-on-top
  // cursor, then the screen effects. With drawWorld 0 only the wind gust,
  // the movie and the effects (undrawn) move on.
  void Draw(int drawWorld);
  // One light quad into the frame's light pass.
  void DrawLit(const VECTOR3& position, const VECTOR2& halfSize, COLOR colour);
  // Stencil set-up for one sprite's shadow, and the shadow casters drawn
  // into it; later drawing is masked where the stencil differs.
  void SetShadowScissor(const VECTOR3& position, const VECTOR2& halfSize, const VECTOR2& shift);
  // Copies the rectangle of the current target at (x, y) of dest's size into dest.
  HRESULT GetRenderTargetRect(int x, int y, TEXTURE* dest);
  // The regions' fog: nothing is drawn.
  void DrawFogQuad(const VECTOR2& topLeft, const VECTOR2& bottomRight, int value1, int value2, int zero1,
                   int zero2, int zero3, uint32_t flags);
  // Pixels covered by light quads in this frame.
  int GetLightFill() const { return lightFill_; }
  uint8_t GetStencilCounter() const { return stencilCounter_; }
  // What draws the layers and the shadow casters; null draws none.
  void SetFrameLayers(FRAME_LAYERS* layers) { frameLayers_ = layers; }
  FRAME_LAYERS* GetFrameLayers() const { return frameLayers_; }

  // ---- accessors ----
  IDirect3DDevice9* GetDevice() const { return device_; }
  IDirect3D9* GetDirect3D() const { return d3d_; }
  HWND GetWindow() const { return window_; }
  float GetScreenX() const { return screenSize_.x; }
  float GetScreenY() const { return screenSize_.y; }
  const VECTOR2& GetScreenSize() const { return screenSize_; }
  int GetBytesPerPixel() const { return (status_ & STATUS_COLOR32) ? 4 : 2; }
  bool IsFullScreen() const { return (status_ & STATUS_FULL_SCREEN) != 0; }
  bool IsGDIMode() const { return (status_ & STATUS_GDI) != 0; }
  bool IsWireframe() const { return (status_ & STATUS_WIREFRAME) != 0; }
  bool IsSoftwareVertexProcessing() const { return (status_ & STATUS_SOFTWARE_VERTEX) != 0; }
  bool IsFullColourFrames() const { return (status_ & STATUS_FULL_COLOUR_FRAMES) != 0; }
  uint32_t GetStatus() const { return status_; }
  uint32_t GetVertexShaderVersion() const { return vertexShader_; }
  uint32_t GetPixelShaderVersion() const { return pixelShader_; }
  const VECTOR3& GetScale() const { return scale_; }
  const VECTOR2& GetScaleOffset() const { return scaleOffset_; }
  bool IsScaled() const { return (frameFlags_ & FRAME_SCALED) != 0; }
  bool IsSceneOpen() const { return (frameFlags_ & FRAME_SCENE_OPEN) != 0; }
  GAMMA GetGamma() const { return gamma_; }
  uint32_t TestEnvironment(uint32_t mask) const { return environment_ & mask; }
  float GetWindSpeed() const { return windSpeed_; }
  DIRECTION GetWindDirection() const { return windDirection_; }
  const VECTOR2& GetWind() const { return wind_; }
  int IsMoviePlaying() { return movie_.IsPlaying(); }
  void StopMovie() { movie_.Stop(); }
  MOVIE& GetMovie() { return movie_; }
  int GetAdapterCount() const { return adapterCount_; }
  const ADAPTER_INFO& GetAdapter(int index) const { return adapters_[index]; }
  int GetSelectedAdapter() const { return selectedAdapter_; }
  const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return present_; }
  ID3DXFont* GetDebugFont() const { return font_; }
  const VECTOR2& GetFontSize() const { return fontSize_; }

  // The start times of the screen effects (0: not running); the frame's
  // effects set them.
  uint32_t effectStart[kEffectSlots] = {};

  // ---- screen effects, weather and environment (graph_effects.cpp, weather.cpp) ----
  // Environment flags.
  static constexpr uint32_t ENV_SHADOWS = 0x1;
  static constexpr uint32_t ENV_SHADOWS_ALT = 0x2;
  static constexpr uint32_t ENV_SHAKE = 0x4;
  static constexpr uint32_t ENV_GUST = 0x80;
  static constexpr uint32_t ENV_RAIN_MASK = 0xC00;
  static constexpr uint32_t ENV_SNOW_MASK = 0xC000;
  // The effect slots that have a meaning of their own.
  enum EffectSlot : int {
    EFF_STOP = 0,
    EFF_FLASH = 1,
    EFF_PAN = 2,
    EFF_DIP = 3,
    EFF_ALPHAAPPEAR = 5,
    EFF_HOLD1 = 6,
    EFF_HOLD2 = 7,
    EFF_FADE_OUT = 9,
    EFF_FADE_IN = 10,
    EFF_GAMMA = 11,
    EFF_ZOOM = 12,
  };
  // Slot outside 0 to 15: nothing happens; duration -1: the slot's default.
  void SetEffect(int slot, int value1, int value2, int duration);
  // (now - start) x 100 / duration for a running slot 1 to 15, else -1.
  int GetEffectProgress(int slot) const;
  void ShiftEffectTimes(uint32_t from, uint32_t to);
  // Advances the running effects and, with drawWorld, draws them.
  void DrawEffects(int drawWorld);
  // The loading screen: 0 before the redraw period passed, 1 after it, 2
  // while the remembered effect ends.
  int ShowTextScreen(const STRING& text, VID* picture, DIRECTION dir, int effect);
  void ShowLoadText(const STRING& text);
  const STRING& GetLoadText() const { return loadText_; }
  void SetEnvironment(int value);
  void SetWind(int speedThousandths, DIRECTION dir);
  void UpdateWindGust();
  void DrawRain();
  void DrawSnow();
  void SetGamma(GAMMA g) { gamma_ = g; }
  // The "GRPH" record of a map, and the record older maps keep in "HEAD";
  // the readers return false (state as before) when the stream runs short.
  bool Save(STREAM& s) const;
  bool Load(STREAM& s);
  bool LoadOldState(STREAM& s);
  // The running effects.
  bool SaveEffects(STREAM& s) const;
  bool LoadEffects(STREAM& s);
  void EnterGDI();
  void LeaveGDI();
  void PlayMovie(const STRING& fileName);
  void SetWireframe(int on);
  int GetEffectValue1(int slot) const { return effectValue1_[slot & 15]; }
  int GetEffectValue2(int slot) const { return effectValue2_[slot & 15]; }
  uint32_t GetEffectDuration(int slot) const { return effectDuration_[slot & 15]; }

  // ---- the later edition: sun light, view rotation, sphere, video memory (sun.cpp) ----
  // The environment flag of the sun light.
  static constexpr uint32_t ENV_SUN_LIGHT = 0x10000;
  // Bytes of the "GRPH" record the later edition writes; the first 20 are
  // the first edition's record.
  static constexpr int kGraphRecordBytes = 56;
  static constexpr int kFirstGraphRecordBytes = 20;
  // Stores the sun's colour, azimuth and elevation and rebuilds the 32 x 32
  // light texture: a grey picture of a sphere lit from the sun, the azimuth
  // measured against the view direction. The values stay when the texture
  // cannot be made.
  void BuildSunTexture(COLOR colour, uint8_t azimuth, uint8_t elevation);
  // The effect's view transform: the view turned by `direction` (256 steps
  // a turn) and scaled by (sx, sy), heights lifted up the screen.
  void SetViewMatrix(uint8_t direction, float sx, float sy);
  uint8_t GetViewDirection() const { return viewDirection_; }
  void SetViewDirection(uint8_t direction) { viewDirection_ = direction; }
  COLOR GetSunColour() const { return COLOR(sunColour_); }
  uint8_t GetSunAzimuth() const { return sunAzimuth_; }
  uint8_t GetSunElevation() const { return sunElevation_; }
  TEXTURE* GetSunTexture() const { return sunTexture_; }
  SPHERE_MESH* GetSphereMesh() const { return sphereMesh_; }
  // The device's available texture memory in units of 2^20 bytes, taken
  // each time the device objects are made.
  uint32_t GetVideoMemory() const { return videoMemory_; }

  // ---- the later edition's editor switches: the option word's ground-cache
  // and G-buffer bits (the editor's keys "B" and "G") ----
  static constexpr uint32_t OPTION_NOT_BUILD_TERRAIN = 1u << 2;
  static constexpr int OPTION_GBUFFER_SHIFT = 3;
  static constexpr uint32_t OPTION_GBUFFER_MASK = 3u << OPTION_GBUFFER_SHIFT;
  // The ground cache bakes no cell while set.
  bool IsNotBuildTerrain() const { return (options_ & OPTION_NOT_BUILD_TERRAIN) != 0; }
  void SetNotBuildTerrain(bool on) {
    options_ = on ? options_ | OPTION_NOT_BUILD_TERRAIN : options_ & ~OPTION_NOT_BUILD_TERRAIN;
  }
  // A value 0 to 3.
  int GetDrawGBuffer() const { return int((options_ & OPTION_GBUFFER_MASK) >> OPTION_GBUFFER_SHIFT); }
  void SetDrawGBuffer(int value) {
    options_ = (options_ & ~OPTION_GBUFFER_MASK) | ((uint32_t(value) << OPTION_GBUFFER_SHIFT) & OPTION_GBUFFER_MASK);
  }

 private:
  bool LoadEffect();
  bool LoadEffectFile(const char* file, bool last);
  bool LevelRequirementsHold(unsigned level) const;
  void ReleaseDeviceObjects();
  void SetTargetValues(const D3DVIEWPORT9& viewport);
  void UpdateScaleOffset();
  bool Prepare2D(DWORD srcBlend, DWORD destBlend);
  HRESULT DrawQuad2D(const VECTOR2& a, const VECTOR2& b, uint32_t diffuse, uint32_t specular);
  void PrintArgs(float x, float y, const char* format, va_list args);
  // The frame's lighting passes by detail band.
  void DrawLightingHigh(const VECTOR2& viewportMin, const VECTOR2& viewportMax);
  void DrawLightingMap(const VECTOR2& viewportMin, const VECTOR2& viewportMax, const VECTOR2& viewMin,
                       const VECTOR2& viewMax);
  void DrawLightingLow();
  void DrawAlwaysTopCursor();
  void DrawLightSpot(const struct LIGHT_VERTEX* v, DWORD src, DWORD dest);
  HRESULT DrawScreenQuad(const VECTOR2& texels, DWORD filter, uint32_t diffuse, uint32_t specular);

  D3DPRESENT_PARAMETERS present_{};
  uint32_t status_ = 0;
  uint32_t pixelShader_ = 0;
  uint32_t vertexShader_ = 0;
  int maxStreams_ = 0;
  int maxLights_ = 0;
  uint32_t options_ = OPTION_SHADOWS | OPTION_LIGHTS;
  unsigned detail_ = DETAIL_HIGH;
  uint32_t frameFlags_ = 0;
  VECTOR2 screenSize_;
  VECTOR2 viewportMin_;
  VECTOR2 viewportMax_;
  VECTOR3 scale_{1, 1, 1};
  VECTOR2 scaleOffset_;
  int adapterCount_ = 0;
  ADAPTER_INFO adapters_[kMaxAdapters];
  int selectedAdapter_ = 0;
  GAMMA gamma_;
  uint32_t environment_ = 0;
  MOVIE movie_;
  HWND window_ = nullptr;
  D3DFORMAT depthFormat_ = D3DFMT_UNKNOWN;
  D3DFORMAT backBufferFormat_ = D3DFMT_UNKNOWN;
  D3DFORMAT displayFormat_ = D3DFMT_UNKNOWN;
  D3DFORMAT buildedFormat_ = D3DFMT_UNKNOWN;
  TEXTURE* lightSpot_ = nullptr;
  TEXTURE* effectTexture_ = nullptr;
  TEXTURE* frameTarget_ = nullptr;
  IDirect3DSurface9* depthSurface_ = nullptr;
  IDirect3DSurface9* currentTarget_ = nullptr;
  IDirect3DSurface9* backBuffer_ = nullptr;
  IDirect3DSurface9* screenCopy_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
  ID3DXEffect* effect_ = nullptr;
  D3DXHANDLE handles_[16] = {};
  ID3DXFont* font_ = nullptr;
  STRING fontFace_;
  VECTOR2 fontSize_;
  uint8_t stencilCounter_ = 0;
  DIRECTION windDirection_;
  float windSpeed_ = 0;
  VECTOR2 wind_;
  int lightFill_ = 0;
  bool detailChecked_ = false;  // SetGraphDetail has tested the device once
  DEVICE_OBJECT_OWNER* mapTypes_ = nullptr;
  DEVICE_OBJECT_OWNER* groundCache_ = nullptr;
  FRAME_LAYERS* frameLayers_ = nullptr;

  // ---- screen effects (graph_effects.cpp) ----
  void DrawCrossFade(uint32_t t, uint32_t d, int drawWorld);
  void DrawParticles(const PLAIN_VERTEX* vertices, int count);
  void StopEffect(int slot);
  int32_t effectValue1_[kEffectSlots] = {};
  int32_t effectValue2_[kEffectSlots] = {};
  uint32_t effectDuration_[kEffectSlots] = {};
  VECTOR2 panStart_;
  VECTOR3 scaleAtStart_{1, 1, 1};
  GAMMA gammaAtStart_;
  STRING loadText_;
  float gustBase_ = -1;  // -1: no gust running
  uint32_t gustStart_ = 0;
  int textScreenFrame_ = 0;
  uint32_t textScreenLast_ = 0;
  int textScreenEffect_ = 0;

  // ---- the later edition (sun.cpp) ----
  void ReleaseLaterObjects();
  uint8_t viewDirection_ = 0;
  uint32_t sunColour_ = 0xFFFFFFFFu;
  uint8_t sunAzimuth_ = 32;
  uint8_t sunElevation_ = 40;
  TEXTURE* sunTexture_ = nullptr;
  SPHERE_MESH* sphereMesh_ = nullptr;
  uint32_t videoMemory_ = 0;
};

// A rectangle of the two corners, each coordinate truncated.
RECT MakeRect(const VECTOR2& a, const VECTOR2& b);

// Indices into the effect's handles, in the order they are looked up.
enum EffectHandle {
  FX_DRAW_LIGHT,
  FX_DRAW_BACK_WITH_Z,
  FX_DRAW_VOLUME_FOG,
  FX_DRAW_OBJECT_WITHOUT_SHADER,
  FX_DRAW_OBJECT,
  FX_DRAW_OBJECT_WITH_Z,
  FX_RENDER_TARGET_TEXTURE,
  FX_LIGHT_COLOR,
  FX_Z_COEFF,
  FX_TEX_SHIFT,
  FX_TEX_SIZE,
  FX_DIFFUSE,
  FX_SPECULAR,
  FX_WORLD_VIEW,
  FX_VIEW,
  FX_PROJECTION,
};

extern GRAPH* GlobalGraph;

// Writes the rectangle of the back buffer as a BMP file (through a temporary
// file renamed over the target) and logs the result; the device's result.
HRESULT SaveScreenShot(const STRING& fileName, int left, int top, int right, int bottom);
