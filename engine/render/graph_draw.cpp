// The frame: the sprite layers in their order, the lighting of the scene in
// the way the detail level chooses (a gamma quad, a light map multiplied over
// the screen, or the scene copied from the frame target with shader lights),
// the weather, the always-on-top cursor and the screen effects; the light
// quad of one light sprite; the stencil set-up of one sprite's shadow; the
// read-back of a rectangle of the current target.
#include <algorithm>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/random.h"
#include "engine/render/draw_statistics.h"
#include "engine/render/frame_layers.h"
#include "engine/render/graph.h"
#include "engine/render/render_view.h"
#include "engine/render/vertices.h"

namespace {

constexpr uint32_t kEnvironmentShake = 0x4;
// The share of white light the light map starts from; DrawLightingMap shows what remains of it on
// the screen.
constexpr float kAmbientLight = 0.3f;
// The bound in both directions, in map units, for the random shift of the view centre during a
// shake.
constexpr float kShakeReach = 4.0f;
constexpr int kShadowLayer = 15;  // the wind lists of the sprite layers
// Light quads into the light map: the depth base and the rise of their upper edge.
constexpr float kLightMapRise = 65.0f / 4096.0f;

const char* const kTextBuilding = "rendet target for building";
const char* const kTextLight = "rendet target for draw light";
const char* const kTextLight2 = "rendet target for draw light2";

TEXTURED_TINT_VERTEX Textured(float x, float y, uint32_t diffuse, uint32_t specular, float u, float v) {
  return TEXTURED_TINT_VERTEX{x, y, kQuadZ, 1.0f, diffuse, specular, u, v};
}

// The screen place of a map point through the map's zoomed view.
VECTOR2 ToScreen(const VECTOR2& p) { return RenderView().MapToScreenScaled(p); }

// Works on x and y separately, as Max2 does. Together they clip a box to the viewport: Max2 of
// (-5, 20) and (0, 0) gives (0, 20).
VECTOR2 Min2(const VECTOR2& a, const VECTOR2& b) { return VECTOR2(std::min(a.x, b.x), std::min(a.y, b.y)); }
VECTOR2 Max2(const VECTOR2& a, const VECTOR2& b) { return VECTOR2(std::max(a.x, b.x), std::max(a.y, b.y)); }

}  // namespace

// Counters of one frame. GRAPH::Draw zeroes them all through ResetDrawStatistics before anything
// else is drawn, even in a frame that does not draw the world.
int DrawRequests[16];
int DrawnPerLayer[16];
int DrawnTotal = 0;
int VerticesDrawn = 0;
int TrianglesDrawn = 0;
int BuiltTerrainDrawn = 0;
int ShadowsDrawn = 0;

void ResetDrawStatistics() {
  std::fill(std::begin(DrawRequests), std::end(DrawRequests), 0);
  std::fill(std::begin(DrawnPerLayer), std::end(DrawnPerLayer), 0);
  DrawnTotal = VerticesDrawn = TrianglesDrawn = BuiltTerrainDrawn = ShadowsDrawn = 0;
}

// The corners are not sorted, so a must be the upper left one and b the lower right one.
RECT MakeRect(const VECTOR2& a, const VECTOR2& b) {
  return RECT{LONG(TruncToInt(a.x)), LONG(TruncToInt(a.y)), LONG(TruncToInt(b.x)), LONG(TruncToInt(b.y))};
}

// A full-screen quad of textured tint vertices that maps the first `texels`
// texels of the frame target onto the screen, with the blending the caller
// set: no alpha test, no depth test or writes, specular only for a colour.
HRESULT GRAPH::DrawScreenQuad(const VECTOR2& texels, DWORD filter, uint32_t diffuse, uint32_t specular) {
  // Neither device_ nor frameTarget_ is tested here; both callers make sure of them first.
  device_->SetTexture(0, frameTarget_->GetTexture());
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  // Only the red, green and blue bits decide, so an added colour of 0xFF000000 leaves specular
  // off.
  SetRenderState(D3DRS_SPECULARENABLE, (specular & 0x00FFFFFFu) != 0);
  SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  const VECTOR2 size = frameTarget_->GetSize();
  const VECTOR2 a(0, 0), b = screenSize_;
  // Direct3D 9 puts pixel centres on whole coordinates but texel centres on halves, so both edges
  // shift by half a texel. With 800 texels on an 800-pixel screen and a target 1024 wide, u runs
  // from 0.5/1024 to 800.5/1024, and pixel x reads exactly the centre of texel x.
  const float u0 = 0.5f / size.x, v0 = 0.5f / size.y;
  const float u1 = (texels.x + 0.5f) / size.x, v1 = (texels.y + 0.5f) / size.y;
  TEXTURED_TINT_VERTEX v[4] = {Textured(a.x, a.y, diffuse, specular, u0, v0),
                               Textured(b.x, a.y, diffuse, specular, u1, v0),
                               Textured(b.x, b.y, diffuse, specular, u1, v1),
                               Textured(a.x, b.y, diffuse, specular, u0, v1)};
  return DrawPrimitiveUP(D3DPT_TRIANGLEFAN, TEXTURED_TINT_VERTEX::FVF, v, sizeof v[0], 4);
}

// Without drawWorld or a device the layers are skipped, but the wind, the movie and the screen
// effects still go on. The detail level decides where the scene is drawn and when the lights of
// layer 7 come: after the scene copy at high detail, into the light map in the middle range, or
// after the gamma quad at low detail.
void GRAPH::Draw(int drawWorld) {
  lightFill_ = 0;
  ResetDrawStatistics();
  if (drawWorld && device_) {
    static VECTOR2 shakeOrigin;
    RENDER_VIEW& view = RenderView();
    const bool shake = TestEnvironment(kEnvironmentShake) && view.HasMap() && !view.IsTimePaused();
    if (shake) {
      // The undisturbed origin is kept so that the view can be put back before layer 9. LookAt is
      // given a centre, hence the half screen added here and again at the restore.
      shakeOrigin = view.ViewOrigin();
      view.LookAt(shakeOrigin + screenSize_ * 0.5f + RandomVector2(-kShakeReach, kShakeReach), true);
    }
    // Read after the shake, so the layers up to 8 are all drawn with the shifted view.
    const VECTOR2 origin = view.ViewOrigin();
    // The offset narrows the visible map range on both sides: a screen 800 wide with an offset of
    // 100 covers 600 map units.
    const VECTOR2 viewMin = origin + scaleOffset_, viewMax = origin + screenSize_ - scaleOffset_;
    const VECTOR2 viewportMin = viewportMin_, viewportMax = viewportMax_;
    auto layer = [&](int n, const VECTOR2& a, const VECTOR2& b) {
      if (frameLayers_) frameLayers_->DrawLayer(n, a, b);
    };

    // At high detail the scene goes into the frame target first, because the light shader reads it
    // as a texture; DrawLightingHigh later copies it to the back buffer.
    if (detail_ >= DETAIL_HIGH && frameTarget_) {
      const HRESULT hr = SetRenderTarget(frameTarget_->GetSurface(), viewportMin, viewportMax, nullptr);
      if (FAILED(hr)) Error(ERR_SET, kTextBuilding, hr);
    }
    Clear(COLOR(0xFF000000u));
    // The later edition turns and scales the world through the view; menus
    // and the cursor of layer 9 are drawn unturned.
    if (IsLaterEdition()) SetViewMatrix(viewDirection_, scale_.x, scale_.y);
    layer(IsLaterEdition() ? 0 : 1, viewMin, viewMax);
    layer(2, viewMin, viewMax);
    SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    for (int n : {3, 4, 5}) layer(n, viewMin, viewMax);
    // The lighting step and layer 7 run with flat shading; Gouraud shading is set again before
    // layer 8.
    SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);

    // The light sprites of layer 7 draw themselves through DrawLit.
    if (detail_ >= DETAIL_HIGH) {
      DrawLightingHigh(viewportMin, viewportMax);
      // The scene copy must come first: it replaces the back buffer without blending and would
      // wipe out lights added earlier.
      if (IsLightsOn()) layer(7, viewMin, viewMax);
    } else if (detail_ >= DETAIL_LOW) {
      DrawLightingMap(viewportMin, viewportMax, viewMin, viewMax);
    } else {
      DrawLightingLow();
      layer(7, viewMin, viewMax);
    }

    SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    layer(8, viewMin, viewMax);
    DrawSnow();
    DrawRain();
    // Putting the view back here keeps layer 9 and the cursor steady while the world shakes.
    if (shake) view.LookAt(shakeOrigin + screenSize_ * 0.5f, true);
    const VECTOR2 top = view.ViewOrigin();
    if (IsLaterEdition()) SetViewMatrix(0, 1.0f, 1.0f);
    // Takes the full screen from the restored origin, without the zoom offset used for the world
    // layers.
    layer(9, top, top + screenSize_);
    DrawAlwaysTopCursor();
    SetRenderState(D3DRS_COLORWRITEENABLE, kColourWriteRGB);
  }
  UpdateWindGust();
  if (movie_.IsPlaying() && movie_.Update() == 1) movie_.Stop();
  SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  // Last, so the effects lie over the world, its cursor and the weather.
  DrawEffects(drawWorld);
}

// Detail 8 and 9: the scene lies in the frame target; it is copied onto the
// back buffer through the screen gamma, and the lights add to it there.
void GRAPH::DrawLightingHigh(const VECTOR2& viewportMin, const VECTOR2& viewportMax) {
  // The target changes even when there is no frame target, so what follows is drawn to the back
  // buffer in either case.
  HRESULT hr = SetRenderTarget(backBuffer_, viewportMin, viewportMax, nullptr);
  if (FAILED(hr)) Error(ERR_SET, kTextLight, hr);
  if (!frameTarget_) return;
  SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  // Multiplies by the gamma's GetMul colour as the diffuse and adds its GetAdd colour as the
  // specular. Point filtering suffices because one texel falls on one pixel.
  DrawScreenQuad(screenSize_, D3DTEXF_POINT, gamma_.GetMul().GetARGB(), gamma_.GetAdd().GetARGB());
}

// Detail 3 to 7: the lights are drawn into a light map in the frame target,
// cleared to the ambient light; the screen is then multiplied by twice the
// light map and doubled once more.
void GRAPH::DrawLightingMap(const VECTOR2& viewportMin, const VECTOR2& viewportMax, const VECTOR2& viewMin,
                            const VECTOR2& viewMax) {
  if (!frameTarget_) return;
  // This size is both the viewport the lights are drawn into and the range of texels stretched
  // over the screen below, so the two uses have to stay the same.
  const VECTOR2 mapSize = IsShadowsOn() && detail_ >= DETAIL_MEDIUM ? screenSize_ : frameTarget_->GetSize();
  HRESULT hr = SetRenderTarget(frameTarget_->GetSurface(), VECTOR2(0, 0), mapSize, nullptr);
  if (FAILED(hr)) Error(ERR_SET, kTextLight, hr);
  // The ambient light is multiplied by four in the end. If the gamma leaves white unchanged, the
  // map holds 0.3, and a screen value of 0.5 becomes 2 * 0.3 * 0.5 = 0.3 in the first pass and 0.6
  // in the second.
  const COLOR ambient = gamma_.Apply(COLOR_WHITE).Scale(kAmbientLight);
  // Clears the colour alone; depth and stencil keep their contents.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, ambient.GetARGB(), 0.0f, 0);
  if (IsLightsOn() && frameLayers_) frameLayers_->DrawLayer(7, viewMin, viewMax);
  hr = SetRenderTarget(backBuffer_, viewportMin, viewportMax, nullptr);
  if (FAILED(hr)) Error(ERR_SET, kTextLight2, hr);

  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // Source times screen plus screen times source gives twice their product. The specular colour is
  // added to the light map before this blending, so it raises the factor and not the screen
  // itself.
  SetBlend(D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR);
  DrawScreenQuad(mapSize, D3DTEXF_LINEAR, 0xFFFFFFFFu, gamma_.GetAdd().GetARGB());

  device_->SetTexture(0, nullptr);
  // With a white source this adds the screen to itself. A second pass is needed because the blend
  // above can reach a factor of two at most.
  SetBlend(D3DBLEND_DESTCOLOR, D3DBLEND_ONE);
  SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  PLAIN_VERTEX v[4] = {{0, 0, kQuadZ, 1.0f, 0xFFFFFFFFu},
                       {screenSize_.x, 0, kQuadZ, 1.0f, 0xFFFFFFFFu},
                       {screenSize_.x, screenSize_.y, kQuadZ, 1.0f, 0xFFFFFFFFu},
                       {0, screenSize_.y, kQuadZ, 1.0f, 0xFFFFFFFFu}};
  DrawPrimitiveUP(D3DPT_TRIANGLEFAN, PLAIN_VERTEX::FVF, v, sizeof v[0], 4);
}

// Detail 0 to 2: the screen multiplied by the gamma colour over the viewport.
void GRAPH::DrawLightingLow() {
  const uint32_t add = gamma_.GetAdd().GetARGB();
  device_->SetTexture(0, nullptr);
  // The screen is multiplied by the quad's colour. The added gamma colour joins that factor before
  // the blending: 0.5 and 0.25 give a factor of 0.75, and a black pixel stays black.
  SetBlend(D3DBLEND_ZERO, D3DBLEND_SRCCOLOR);
  SetRenderState(D3DRS_SPECULARENABLE, (add & 0x00FFFFFFu) != 0);
  SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  DrawQuad2D(viewportMin_, viewportMax_, gamma_.GetMul().GetARGB(), add);
}

// The cursor sprite and the sprites linked behind it, over everything, when
// its type stays on top.
void GRAPH::DrawAlwaysTopCursor() {
  // With the system cursor in use, drawing the sprite as well would show two cursors.
  if (frameLayers_ && frameLayers_->UsesSystemCursor()) return;
  RenderView().DrawTopCursor();
}

// The light-spot texture over a quad of light vertices, blended as asked,
// never hidden by depth, modulated by the vertex colour.
void GRAPH::DrawLightSpot(const LIGHT_VERTEX* v, DWORD src, DWORD dest) {
  SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  SetBlend(src, dest);
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  if (lightSpot_) lightSpot_->Select(0);
  DrawPrimitiveUP(D3DPT_TRIANGLEFAN, LIGHT_VERTEX::FVF, v, sizeof v[0], 4);
}

// ---- one light --------------------------------------------------------------------------

void GRAPH::DrawLit(const VECTOR3& position, const VECTOR2& halfSize, COLOR colour) {
  // Sums the area of the light quads in map units, before any zoom: half sizes of 50 and 20 add
  // 4000. Draw sets the sum back to 0 at the start of a frame.
  lightFill_ += 4 * TruncToInt(halfSize.x * halfSize.y);
  // SetShadowScissor leaves colour writes off after marking the stencil; without this line the
  // light would be invisible.
  SetRenderState(D3DRS_COLORWRITEENABLE, kColourWriteRGB);
  if (!device_) return;
  const VECTOR2 centre = position.Project();
  VECTOR2 a = ToScreen(centre - halfSize), b = ToScreen(centre + halfSize);

  if (detail_ == 0) {
    const uint32_t c = colour.GetARGB();
    LIGHT_VERTEX v[4] = {{a.x, a.y, kQuadZ, 1.0f, c, 0, 0},
                         {b.x, a.y, kQuadZ, 1.0f, c, 1, 0},
                         {b.x, b.y, kQuadZ, 1.0f, c, 1, 1},
                         {a.x, b.y, kQuadZ, 1.0f, c, 0, 1}};
    // Screen plus screen times light: the light brightens what is already there, and black stays
    // black.
    DrawLightSpot(v, D3DBLEND_DESTCOLOR, D3DBLEND_ONE);
  } else if (detail_ <= DETAIL_MEDIUM) {
    // Into the light map, whose size may differ from the screen's.
    const VECTOR2 shifted = centre + VECTOR2(0, 10);
    a = ToScreen(shifted - halfSize);
    b = ToScreen(shifted + halfSize);
    if (frameTarget_) {
      // Converts screen pixels into light map pixels: a map 512 wide for a screen 1024 wide halves
      // every x.
      const VECTOR2 k(float(frameTarget_->GetWidth()) / screenSize_.x,
                      float(frameTarget_->GetHeight()) / screenSize_.y);
      a = a * k;
      b = b * k;
    }
    // Small lights are dimmed more. A half height of 50 gives fall 0.2 and a factor of 0.2 / 0.24,
    // about 0.83; a half height of 10 gives fall 1 and about 0.17. A height of 0 avoids the
    // division and keeps the full colour.
    const float fall = halfSize.y != 0.0f ? 10.0f / halfSize.y : 0.0f;
    COLOR c = colour.Scale(0.2f / (fall * fall + 0.2f));
    // The strongest channel becomes the alpha, so that the alpha test below can drop pixels where
    // the light is too weak to matter.
    c = c.WithAlpha(std::max({c.GetR(), c.GetG(), c.GetB()}));
    const float d = (128.0f + position.z + 50.0f) * kDepthPerUnit;
    // The shift by half a texel uses the width for both directions, which presumes a square light
    // texture.
    const float half = lightSpot_ ? 0.5f / float(lightSpot_->GetWidth()) : 0.0f;
    const uint32_t argb = c.GetARGB();
    LIGHT_VERTEX v[4] = {{a.x, a.y, d + kLightMapRise, 1.0f, argb, half, half},
                         {b.x, a.y, d + kLightMapRise, 1.0f, argb, 1 + half, half},
                         {b.x, b.y, d, 1.0f, argb, 1 + half, 1 + half},
                         {a.x, b.y, d, 1.0f, argb, half, 1 + half}};
    SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // The test passes only values above the reference, so below medium detail an alpha of 4 is the
    // lowest one drawn, and at medium detail 3.
    SetRenderState(D3DRS_ALPHAREF, detail_ < DETAIL_MEDIUM ? 3 : 2);
    SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    DrawLightSpot(v, D3DBLEND_ONE, D3DBLEND_ONE);
  } else if (detail_ >= DETAIL_HIGH && effect_ && frameTarget_ && halfSize.y != 0.0f) {
    const bool highest = detail_ >= DETAIL_HIGHEST;
    effect_->SetTechnique(handles_[FX_DRAW_LIGHT]);
    effect_->SetTexture(handles_[FX_RENDER_TARGET_TEXTURE], frameTarget_->GetTexture());
    const COLOR4F lc = COLOR4F::Scale(0.2f, COLOR4F(colour.GetR() / 255.0f, colour.GetG() / 255.0f,
                                                    colour.GetB() / 255.0f, 1.0f));
    const D3DXVECTOR4 lightColour{lc.r, lc.g, lc.b, lc.a};
    const D3DXVECTOR4 zCoeff{0.0f, 512.0f / halfSize.y, -512.0f / halfSize.y, 0.0f};
    effect_->SetVector(handles_[FX_LIGHT_COLOR], &lightColour);
    effect_->SetVector(handles_[FX_Z_COEFF], &zCoeff);
    // This depth matters only at the highest detail, where the comparison below lets the light
    // through where it is at least the stored depth; otherwise the test always passes.
    const float z = (128.0f + position.z + (highest ? 150.0f : 200.0f)) * kDepthPerUnit;
    const float o = position.z / halfSize.y;
    const float tw = float(frameTarget_->GetWidth()), th = float(frameTarget_->GetHeight());
    auto vertex = [&](float x, float y, float side, float edge) {
      // The first texture coordinates point at the scene texel under the pixel, with the same
      // half-texel shift as in DrawScreenQuad: x of 255.5 in a target 1024 wide gives 0.25.
      SHADER_LIGHT_VERTEX v{x, y, z, 1.0f, (x + 0.5f) / tw, (y + 0.5f) / th, 0, 0, 0, 0.2f};
      if (highest) {
        // The two techniques of scaling differ: here the quad spans -1 to 1 around the light,
        // below it spans 0 to 1. In the lower case a z of 25 and a half height of 50 give o 0.5,
        // so t runs from -0.5 to 0.5 and r is 1.
        v.s = side < 0.5f ? -1.0f : 1.0f;
        v.t = (edge < 0.5f ? -1.0f : 1.0f) / kScreenYCompression - o;
        v.r = o;
      } else {
        v.s = side;
        v.t = edge - o;
        v.r = o + 0.5f;
      }
      return v;
    };
    SHADER_LIGHT_VERTEX v[4] = {vertex(a.x, a.y, 0, 0), vertex(b.x, a.y, 1, 0), vertex(b.x, b.y, 1, 1),
                                vertex(a.x, b.y, 0, 1)};
    SetRenderState(D3DRS_ZFUNC, highest ? D3DCMP_GREATEREQUAL : D3DCMP_ALWAYS);
    SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    SetBlend(D3DBLEND_ONE, D3DBLEND_ONE);
    SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    UINT passes = 0;
    // The pass count is known only after Begin succeeds, and End may only follow a successful
    // Begin.
    if (SUCCEEDED(effect_->Begin(&passes, 0))) {
      for (UINT i = 0; i < passes; ++i) {
        effect_->BeginPass(i);
        DrawPrimitiveUP(D3DPT_TRIANGLEFAN, SHADER_LIGHT_VERTEX::FVF, v, sizeof v[0], 4);
        effect_->EndPass();
      }
      effect_->End();
    }
  }
  // Detail 6 and 7 have no light pass for it.
  SetRenderState(D3DRS_STENCILENABLE, FALSE);
}

// ---- shadows ----------------------------------------------------------------------------

void GRAPH::SetShadowScissor(const VECTOR3& position, const VECTOR2& halfSize, const VECTOR2& shift) {
  if (!IsShadowsOn() || detail_ < DETAIL_MEDIUM || !device_) return;
  // Each call marks with its own number, so old marks do not match the new one and the buffer
  // needs clearing only when the numbers 1 to 255 are used up.
  if (stencilCounter_ == 0) {
    device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 0.0f, 0);
    stencilCounter_ = 1;
  }
  const VECTOR2 centre = position.Project();
  // Clipped to the viewport, so the scissor does not reach beyond the area being drawn.
  const VECTOR2 upperLeft = Max2(ToScreen(centre - halfSize), viewportMin_);
  const VECTOR2 lowerRight = Min2(ToScreen(centre + halfSize), viewportMax_);
  const RECT scissor = MakeRect(upperLeft, lowerRight);
  const HRESULT hr = device_->SetScissorRect(&scissor);
  if (FAILED(hr)) Error(ERR_SET, "scissor rect for shadow", hr);

  SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
  SetRenderState(D3DRS_STENCILENABLE, TRUE);
  SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  // The same number is written by the shadows and compared by the light, so it must not change
  // between the two.
  SetRenderState(D3DRS_STENCILREF, stencilCounter_);
  ++stencilCounter_;  // wraps to 0 after 255: the next shadow clears again
  SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFFu);
  SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
  SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  // The shadows shall leave their number in the stencil and no colour on the screen; DrawLit turns
  // colour writes on again.
  SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  // Fully transparent texels fail this test and so leave no mark; otherwise the whole quad of a
  // shadow would count as shadow.
  SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  SetRenderState(D3DRS_ALPHAREF, 0);
  SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATEREQUAL);
  SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);

  if (frameLayers_) frameLayers_->DrawShadows(kShadowLayer, position, halfSize, shift);

  SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  // From marking to testing: drawing now passes only where the stencil does not hold this light's
  // number, and the marks themselves stay unchanged.
  SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
  SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
}

// ---- read-back --------------------------------------------------------------------------

HRESULT GRAPH::GetRenderTargetRect(int x, int y, TEXTURE* dest) {
  if (!device_ || !dest || !currentTarget_) return E_FAIL;
  const bool fromFrameTarget = frameTarget_ && currentTarget_ == frameTarget_->GetSurface();
  D3DFORMAT format = fromFrameTarget ? frameTarget_->GetFormat() : backBufferFormat_;
  // The 16-bit format is preferred where the device can convert to it, which halves the data read
  // back from a 32-bit target. Otherwise A8R8G8B8 gives up its alpha channel and other formats
  // stay as they are.
  if (SUCCEEDED(d3d_->CheckDeviceFormatConversion(0, D3DDEVTYPE_HAL, format, D3DFMT_R5G6B5)))
    format = D3DFMT_R5G6B5;
  else if (format == D3DFMT_A8R8G8B8)
    format = D3DFMT_X8R8G8B8;
  const int w = dest->GetWidth(), h = dest->GetHeight();
  TEXTURE video(w, h, format, TEXTURE::KIND_RENDER_TARGET);
  if (!video.IsCreated() || !video.GetSurface()) {
    Error(ERR_CREATE, "texture in video memory for GetRenderTargetRect", 0);
    return E_FAIL;
  }
  // GetRenderTargetData neither converts nor scales, so this texture must have the same size and
  // format as the one in video memory.
  TEXTURE system(w, h, format, TEXTURE::KIND_SYSTEM);
  const RECT source{LONG(x), LONG(y), LONG(x + w), LONG(y + h)};
  // Source and destination have the same size, so nothing is stretched and no filter is needed;
  // the step serves to cut out the rectangle and convert its format.
  HRESULT hr = device_->StretchRect(currentTarget_, &source, video.GetSurface(), nullptr, D3DTEXF_NONE);
  if (FAILED(hr)) {
    Error(ERR_COPY, "StretchRect for GetRenderTargetRect", hr);
    return hr;
  }
  hr = system.GetSurface() ? device_->GetRenderTargetData(video.GetSurface(), system.GetSurface()) : E_FAIL;
  if (FAILED(hr)) {
    Error(ERR_COPY, "rendertargetdata for GetRenderTargetRect", hr);
    return hr;
  }
  IDirect3DSurface9* target = dest->GetSurface();
  if (!target) return E_FAIL;
  // D3DX converts to the format of dest here, so dest may have a different one; the last argument
  // of 0 turns colour keying off.
  return D3DXLoadSurfaceFromSurface(target, nullptr, nullptr, system.GetSurface(), nullptr, nullptr, D3DX_FILTER_NONE,
                                    0);
}

void GRAPH::DrawFogQuad(const VECTOR2&, const VECTOR2&, int, int, int, int, int, uint32_t) {}
