// Drawing of surface sprite types: the draw pass with its blend and depth
// states, the ground pass that only puts geometry down, and the shadow pass
// that lays the frame on the ground away from a light. A frame with a height
// mesh draws through the renderer's effect and leaves a per-pixel depth; a
// frame without one is a tent or a quad of pre-transformed vertices.
#include <algorithm>
#include <cmath>

#include "engine/data/weapon.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/render/graph.h"
#include "engine/render/texture.h"
#include "engine/render/vertices.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid_surface.h"
#include "engine/world/world_host.h"

VECTOR2 DrawWindowMin(0.0f, 1024.0f);
VECTOR2 DrawWindowMax(0.0f, 1024.0f);
// While this is nonzero, the mesh path of DrawGeometry overrides each pass's states to draw a
// faint copy where something higher already stands. The quad path ignores it.
int PlayerUnitPass = 0;

namespace {

// Depth grows with height above the ground: the draw, the shadows and the
// lights all measure it from this base, so that each pass's depth test
// compares heights and never the sprite's row on the screen.
constexpr float kDepthBase = 128.0f;
constexpr float kVertDirStretch = 1.4142f;
constexpr uint32_t kWeaponTintFlag = 0x40;
// FxMode is compared with these. The value 3 has no name here and falls through Draw's switch, so
// it blends with whatever was set before it.
constexpr int kFxOpaque = 0, kFxDouble = 1, kFxAdd = 2, kFxLight = 4, kFxLightAdd = 5, kFxOpaque6 = 6,
              kFxGround = 7;
constexpr int kMeshTent = 2, kMeshUpright = 0, kMeshByShape = -1, kMeshFactor = 3;

// Pre-transformed vertices of the quad path: one texture coordinate pair,
// or two on the distortion path; the shadow pass has no colours.
struct DISTORT_VERTEX {
  static constexpr DWORD FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v, u2, v2;
};
struct SHADOW_VERTEX {
  static constexpr DWORD FVF = D3DFVF_XYZRHW | D3DFVF_TEX1;
  float x, y, z, rhw;
  float u, v;
};
// The draw calls use sizeof as the vertex stride, so padding or an added field would shift each
// vertex after the first. The shadow layout is position (0x004) with one coordinate pair (0x100),
// which gives 0x104.
static_assert(sizeof(DISTORT_VERTEX) == 40 && sizeof(SHADOW_VERTEX) == 24 && SHADOW_VERTEX::FVF == 0x104);

struct CORNER {
  float px, py, h;
};

bool IsOpaqueFx(int fx) { return fx == kFxOpaque || fx == kFxOpaque6; }

int GetDetail() { return GlobalGraph ? int(GlobalGraph->GetGraphDetail()) : 0; }

VECTOR2 LayerToScreen(const VECTOR2& p, int layer) {
  if (!GlobalWorld) return p;
  return layer == 9 ? GlobalWorld->MapToScreen(p) : GlobalWorld->MapToScreenScaled(p);
}

// The table index moves one step for each 8 units of GameClock and wraps at 256, so a full swing
// takes 2048 units. Nothing of the sprite enters it: waving sprites rise and fall in step.
float WavePhase() { return SinTable[uint32_t(GameClock / 8) & 0xFF]; }

}  // namespace

bool VID_SURFACE::ScreenPoint(const VECTOR3& point, int layer, VECTOR2& screen) {
  if (IsLaterEdition()) return ScreenPointLater(point, layer, screen);
  screen = LayerToScreen(point.Project(), layer);
  return true;
}

// Works out the scale and position for the draw, ground and shadow passes, then culls. The order
// counts: the smear comes first, since it replaces the position and the y scale, and the lift,
// wave and weapon curves build on its result. margin widens only the culling box, and place is
// filled in even when the answer is false.
bool VID_SURFACE::PlaceSprite(SPRITE* sprite, const CADR_DATA& frame, bool blur, float margin, PLACE& place) const {
  (void)frame;
  place.scale = ScaleXYZ * sprite->GetScale();
  place.position = sprite->GetCoor();
  SPRITE_EXDATA* ex = sprite->GetExData();
  if (blur && IsBlur() && ex) {
    // The smear stretches the frame over the way it moved since the last
    // step, measured in heights of the window's record; without a height
    // there is nothing to measure it in.
    const int record = sprite->GetFrame() - sprite->GetFirstFrame();
    if (record >= 0 && record < noCadr && Frames[record].Height != 0) {
      const VECTOR3& previous = ex->prevCoor;
      // Moving about 60 with a Height of 20 gives q = 3: the frame is drawn three times as long,
      // centred halfway between the old and new positions so that it spans both. The earlier y
      // scale is replaced, not multiplied.
      const float q =
          place.position.Project().ApproxDistance(previous.Project()) / float(Frames[record].Height);
      if (q > 1.0f) {
        place.scale.y = q;
        place.position = (place.position + previous) * 0.5f;
      }
    }
  }
  // Where the projection takes the height off y, as in ScreenPointLater, the two shifts cancel on
  // the screen. What remains is 1000 more depth, which helps to win the greater-or-equal test.
  if (IsAlwaysTop()) place.position = place.position + VECTOR3(0.0f, 1000.0f, 1000.0f);
  if (IsWave()) place.position.z += TopZ * WavePhase();
  // A sprite without extra data reads both weapon curves at phase 0.
  const float phase = ex ? ex->phase : 0.0f;
  if (Weapon && (Flags & VF_WEAPON_SCALE)) place.scale = place.scale * WEAPON::InterpolatePoint(Weapon->scale, phase);
  if (Weapon && (Flags & VF_WEAPON_OFFSET))
    place.position = place.position + WEAPON::InterpolatePoint(Weapon->offset, phase);

  const VECTOR2 half(FrameSize.x * margin / 2 * place.scale.x, FrameSize.y * margin / 2 * place.scale.y);
  const VECTOR2 p = place.position.Project();
  const VECTOR2 low = p - half, high = p + half;
  if (low.x > DrawWindowMax.x && low.y > DrawWindowMax.y) return false;
  if (high.x < DrawWindowMin.x && high.y < DrawWindowMin.y) return false;
  return true;
}

// Gives the turn still to be applied to the picture. Types without hardware direction get zero. A
// type with vertical direction follows its last movement, then its speeds, then its own heading;
// the others get what their chosen frame does not already show.
DIRECTION VID_SURFACE::GetDrawDirection(SPRITE* sprite) const {
  if (!IsHardwareDirect()) return DIRECTION(0);
  const DIRECTION dir = sprite->GetDirection();
  if (IsVertDir()) {
    SPRITE_EXDATA* ex = sprite->GetExData();
    VECTOR2 moved = ex ? sprite->GetCoor().Project() - ex->prevCoor.Project() : VECTOR2();
    moved = VECTOR2(moved.x, moved.y * kVertDirStretch);
    if (moved.x != 0.0f || moved.y != 0.0f) return DIRECTION(moved);
    if (sprite->GetSpeedZ() == 0.0f) return dir;
    const float speed = sprite->GetSpeedXY();
    return DIRECTION(VECTOR2(dir.Sin() * speed, -(dir.Cos() * speed + sprite->GetSpeedZ()) / kScreenYCompression));
  }
  if (IsSkipGridw()) return dir;
  // A turn has 256 steps. With NoDir 8 and frame direction 3 the frame already shows 96 of them,
  // so a sprite heading 100 is turned by only 4 more. The max keeps a NoDir of 0 from dividing by
  // zero.
  return dir - DIRECTION(sprite->GetFrameDirection() * 256 / std::max(NoDir, 1));
}

// Draws one placed frame with the blend and depth states the caller has set. A mesh with both
// buffers goes through the effect; anything else becomes pre-transformed vertices. It returns
// false only when Direct3D reports a failure; a missing device or effect returns true, as there
// was nothing to draw with.
bool VID_SURFACE::DrawGeometry(SPRITE* sprite, CADR_DATA& frame, int frameIndex, const PLACE& place, DIRECTION dir,
                               const GAMMA& gamma, bool heightInAlpha) {
  GRAPH* graph = GlobalGraph;
  IDirect3DDevice9* device = graph ? graph->GetDevice() : nullptr;
  if (!device) return true;
  LastDrawTime = FrameRealTime();
  frame.GetTexture(this, 0);
  frame.LoadMesh(this);
  const TEXTURE* texture = frame.Texture;
  // These sizes divide the texture coordinates later, so without a texture they fall back to the
  // frame's own size, at least 1.
  const float tw = texture ? float(texture->GetWidth()) : float(std::max<int16_t>(frame.Width, 1));
  const float th = texture ? float(texture->GetHeight()) : float(std::max<int16_t>(frame.Height, 1));
  const COLOR mul = gamma.GetMul(), add = gamma.GetAdd();
  const VECTOR2 projected = place.position.Project();

  if (frame.IndexCount != 0 && frame.VertexBuffer && frame.IndexBuffer) {
    ID3DXEffect* effect = graph->GetEffect();
    if (!effect) return true;
    const bool shaders = graph->GetVertexShaderVersion() >= 0x100;
    const bool opaque = !IsFormat2() && IsOpaqueFx(FxMode);
    // For opaque types the same conditions switch on heightInAlpha in Draw; change one alone and
    // meshes and quads no longer agree.
    const bool withZ = opaque && graph->GetGraphDetail() > 7 && !(GlobalWorld && GlobalWorld->IsFlag100());
    const int technique = !shaders ? FX_DRAW_OBJECT_WITHOUT_SHADER : withZ ? FX_DRAW_OBJECT_WITH_Z : FX_DRAW_OBJECT;
    // World: turned by the drawing direction with the screen's y
    // compression, raised by the height, placed at the sprite relative to
    // the viewport's centre; the view takes the height as the depth.
    const VECTOR2 screen = LayerToScreen(projected, Layer);
    const VECTOR2 centre = (graph->GetViewportMin() + graph->GetViewportMax()) * 0.5f;
    const float c = dir.Cos(), s = dir.Sin();
    D3DMATRIX world{};
    world.m[0][0] = c * place.scale.x;
    world.m[0][1] = kScreenYCompression * s * place.scale.x;
    world.m[1][0] = -s * place.scale.y;
    world.m[1][1] = kScreenYCompression * c * place.scale.y;
    // Height enters twice: at scale 1, a point 10 up is drawn 10 higher on the screen and also
    // gains 10 in depth, which the view then raises by kDepthBase.
    world.m[2][1] = -place.scale.z;
    world.m[2][2] = place.scale.z;
    world.m[3][0] = screen.x - centre.x;
    world.m[3][1] = screen.y - centre.y;
    world.m[3][2] = place.position.z;
    world.m[3][3] = 1.0f;
    D3DMATRIX view{};
    view.m[0][0] = 1.0f;
    view.m[1][1] = 1.0f;
    view.m[2][2] = 1.0f;
    view.m[3][2] = kDepthBase;
    view.m[3][3] = 1.0f;
    graph->SetTransform(D3DTS_VIEW, &view, nullptr);
    graph->SetTransform(D3DTS_WORLD, &world, &gamma);
    effect->SetTechnique(graph->GetEffectHandle(technique));
    // This undoes the quad path's offset of pixel - FrameWidth / 2 + Left. With FrameWidth 64 and
    // Left 10, column 0 lies at -22, and the shift of 22.5 brings it back to 0.5, the middle of
    // the first texel.
    const D3DXVECTOR4 shift{FrameWidth / 2.0f - frame.Left + 0.5f, FrameHeight / 2.0f - frame.Top + 0.5f, 1, 1};
    const D3DXVECTOR4 size{tw, th, 1, 1};
    effect->SetVector(graph->GetEffectHandle(FX_TEX_SHIFT), &shift);
    effect->SetVector(graph->GetEffectHandle(FX_TEX_SIZE), &size);
    device->SetFVF(MeshVertexFvf());
    UINT passes = 0;
    HRESULT result = effect->Begin(&passes, 0);
    for (UINT i = 0; SUCCEEDED(result) && i < passes; ++i) {
      effect->BeginPass(i);
      // These overrides must follow BeginPass, which applies the pass's own states. LESS keeps
      // only pixels lower than what already stands there, and without depth writes they leave that
      // depth alone. The alpha of 0x40 is about a quarter of full strength.
      if (PlayerUnitPass) {
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        graph->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_TEXTUREFACTOR, (mul.GetARGB() & 0x00FFFFFFu) | 0x40000000u);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
      }
      result = device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, frame.SampleCount, 0, frame.IndexCount / 3);
      effect->EndPass();
    }
    // A pass that was begun is ended even if its draw failed, and End runs whenever Begin reported
    // passes. The result is looked at only afterwards, so that a failure does not leave the effect
    // open.
    if (passes) effect->End();
    if (FAILED(result)) {
      Error(ERR_GENERAL, "Draw", int(result));
      return false;
    }
    VerticesDrawn += frame.SampleCount;
    TrianglesDrawn += frame.IndexCount / 3;
    return true;
  }

  // Without a mesh: the tent, the upright or the flat quad.
  const float w = frame.Width, t = frame.Height;
  int mode = MeshMode;
  // A type with z size 60 and y size 40 stands upright; with 40 and 40 it lies flat.
  if (mode == kMeshByShape) mode = SizeXYZ.z <= SizeXYZ.y ? 1 : kMeshUpright;
  static const CORNER kFlat[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  CORNER corners[8];
  int count = 4;
  if (mode == kMeshTent) {
    // The first point is the raised hub of a triangle fan, and the other seven walk round the rim.
    // The last repeats the corner (0, 0) to close it, which makes 6 triangles.
    const CORNER tent[8] = {{w / 2, t / 6, t / 2}, {0, 0, 0}, {w / 2, 0, t / 6}, {w, 0, 0},
                            {w, t, 0},             {w / 2, t, t / 6}, {0, t, 0}, {0, 0, 0}};
    std::copy(tent, tent + 8, corners);
    count = 8;
  } else if (mode == kMeshUpright) {
    // The top edge has height t and the bottom edge 0. On this path height goes only into the
    // depth and the alpha, so the picture covers the same pixels as the flat quad.
    const CORNER upright[4] = {{0, 0, t}, {w, 0, t}, {0, t, 0}, {w, t, 0}};
    std::copy(upright, upright + 4, corners);
  } else {
    for (int i = 0; i < 4; ++i) corners[i] = CORNER{kFlat[i].px * w, kFlat[i].py * t, 0};
  }
  float glyphU = 0, glyphV = 0;
  if (SpriteClass == B_TEXT) {
    // Glyphs sit on one sheet in cells a pixel wider and taller than the frame. With w 7, a glyph
    // in column 3 starts at texel 24.
    glyphU = (w + 1) * float(frameIndex % GLYPH_SHEET_SIDE) / tw;
    glyphV = (t + 1) * float(frameIndex / GLYPH_SHEET_SIDE) / th;
  }
  VECTOR2 layerScale(1, 1);
  const VECTOR2 screenSize = graph->GetScreenSize();
  // Layer 7 is scaled from the screen's size to the frame target's: a target 512 wide for a screen
  // 1024 wide halves x.
  if (Layer == 7 && graph->GetFrameTarget() && screenSize.x > 0 && screenSize.y > 0)
    layerScale = VECTOR2(graph->GetFrameTarget()->GetWidth() / screenSize.x,
                         graph->GetFrameTarget()->GetHeight() / screenSize.y);
  const bool distort = FxMode == kFxLight && graph->GetGraphDetail() > 7 && graph->GetFrameTarget();

  DISTORT_VERTEX v[8];
  for (int i = 0; i < count; ++i) {
    const CORNER& k = corners[i];
    VECTOR2 local(k.px - FrameWidth / 2.0f + frame.Left, (k.py - FrameHeight / 2.0f + frame.Top) / kScreenYCompression);
    local = VECTOR2(local.x * place.scale.x, local.y * place.scale.y);
    const float h = k.h * place.scale.z;
    local = dir.RotateScreen(local);
    VECTOR2 p = LayerToScreen(projected + local, Layer);
    p = VECTOR2(p.x * layerScale.x, p.y * layerScale.y);
    uint32_t diffuse = mul.GetARGB();
    if (heightInAlpha) {
      // Half the height is stored, so 100 becomes 50 and anything from 510 up becomes 255. The
      // floor of 1 matters: a zero would fail Draw's alpha test and drop the pixel.
      const int a = std::clamp(TruncToInt(place.position.z + h) / 2, 1, 255);
      diffuse = (diffuse & 0x00FFFFFFu) | uint32_t(a) << 24;
    }
    v[i] = DISTORT_VERTEX{p.x,
                          p.y,
                          (kDepthBase + place.position.z + h) * kDepthPerUnit,
                          1.0f,
                          diffuse,
                          add.GetARGB(),
                          (k.px + 0.5f) / tw + glyphU,
                          (k.py + 0.5f) / th + glyphV,
                          (p.x + 0.5f) / screenSize.x,
                          (p.y + 0.5f) / screenSize.y};
  }
  device->SetRenderState(D3DRS_SPECULARENABLE, (add.GetARGB() & 0x00FFFFFFu) != 0);
  const D3DPRIMITIVETYPE type = count == 8 ? D3DPT_TRIANGLEFAN : D3DPT_TRIANGLESTRIP;
  const UINT primitives = count == 8 ? 6 : 2;
  HRESULT result;
  if (distort) {
    device->SetTexture(1, graph->GetFrameTarget()->GetTexture());
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE4X);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    device->SetFVF(DISTORT_VERTEX::FVF);
    result = device->DrawPrimitiveUP(type, primitives, v, sizeof v[0]);
    // Stage 1 is switched off and its texture taken away even if the draw failed, or later
    // single-texture draws would still be multiplied by the frame target.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetTexture(1, nullptr);
  } else {
    TEXTURED_TINT_VERTEX plain[8];
    for (int i = 0; i < count; ++i)
      plain[i] = TEXTURED_TINT_VERTEX{v[i].x, v[i].y, v[i].z, v[i].rhw, v[i].diffuse, v[i].specular, v[i].u, v[i].v};
    device->SetFVF(TEXTURED_TINT_VERTEX::FVF);
    result = device->DrawPrimitiveUP(type, primitives, plain, sizeof plain[0]);
  }
  if (FAILED(result)) {
    Error(ERR_GENERAL, "Draw", int(result));
    return false;
  }
  (void)sprite;
  VerticesDrawn += 4;
  TrianglesDrawn += 2;
  return true;
}

GAMMA VID_SURFACE::DrawGamma(SPRITE* sprite) const {
  // Colour shift: the type's and the sprite's, the screen's above layer 6,
  // and a tint while something blocks the sprite where it stands.
  GRAPH* graph = GlobalGraph;
  GAMMA gamma = GAMMA::AddSaturate(Gamma, sprite->GetGamma());
  if (Layer > 6 && !IsGamma() && graph) gamma = GAMMA::AddSaturate(gamma, graph->GetGamma());
  const bool tinted = SpriteClass == B_UNIT || (Weapon && (Weapon->GetFlags() & kWeaponTintFlag));
  if (tinted && GlobalSpriteCollector) {
    if (SPRITE* blocker = sprite->GetBlockerAt(sprite->GetCoor())) {
      // Blue where the ground (or the cursor sprite) stands in the way, red
      // where another sprite does.
      const bool ground = blocker == GroundMarker() || blocker == MouseCursorSprite;
      GAMMA tint = ground ? GAMMA(-190, -190, 255) : GAMMA(255, -190, -190);
      // Heights are taken within bands of 90. A unit at z 100 has band 10 and gets its tint's
      // green set to full; at z 93 the band is 3 and the tint stays. Below zero the remainder is
      // never above 6.
      const int band = TruncToInt(sprite->GetZ()) % 90;
      if (SpriteClass == B_UNIT && band > 6 && band < 84) tint.SetG(255);
      gamma = GAMMA::AddSaturate(gamma, tint);
    }
  }
  return gamma;
}

// Draws one sprite in its type's blend: it checks and places the sprite, sets the states
// DrawGeometry relies on, draws, and puts back the wireframe and stencil states. The blend, depth
// and filter states stay as set, so the next draw must choose its own.
void VID_SURFACE::Draw(SPRITE* sprite) {
  if (IsLaterEdition()) {
    DrawLater(sprite);
    return;
  }
  const int layer = Layer & 15;
  // Requests count even the sprites rejected below, while the counters at the end leave those out.
  // DrawLater keeps its own count, so this has to stay after the branch.
  ++DrawRequests[layer];
  if (!sprite || !Frames || noCadr <= 0 || IsHidden()) return;
  const int frameIndex = sprite->GetFrame();
  if (frameIndex < 0 || frameIndex >= noCadr) return;
  CADR_DATA& frame = Frames[frameIndex];
  if (frame.Height == 0) return;
  PLACE place;
  if (!PlaceSprite(sprite, frame, true, kSurfaceCullMargin, place)) return;
  const DIRECTION dir = GetDrawDirection(sprite);
  GRAPH* graph = GlobalGraph;
  // The same condition switches the stencil test off after the draw; the two must change together.
  if (IsWind() && FxMode == kFxLight && graph)
    graph->SetShadowScissor(place.position, FrameSize * 0.5f, VECTOR2());

  const GAMMA gamma = DrawGamma(sprite);

  const bool opaque = !IsFormat2() && IsOpaqueFx(FxMode);
  const int detail = GetDetail();
  const bool heightInAlpha = opaque && detail > 7 && !(GlobalWorld && GlobalWorld->IsFlag100());
  if (IDirect3DDevice9* device = graph ? graph->GetDevice() : nullptr) {
    const VECTOR3 scale = ScaleXYZ * sprite->GetScale();
    const bool unscaled = scale.x == 1.0f && scale.y == 1.0f && scale.z == 1.0f;
    const DWORD filter = opaque || unscaled ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 0);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    switch (FxMode) {
      case kFxOpaque:
      case kFxOpaque6:
      case kFxGround:
        // A1R5G5B5 has a single alpha bit, which the alpha test already settles, so it needs no
        // blending.
        if (IsFormat2() && SurfaceFormat != D3DFMT_A1R5G5B5)
          graph->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        else
          device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        break;
      case kFxDouble:
        // Adds source times target twice: a source of 0.5 leaves the picture as it is, 1.0 doubles
        // it.
        graph->SetBlend(D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR);
        break;
      case kFxAdd:
      case kFxLight:
        graph->SetBlend(D3DBLEND_ONE, D3DBLEND_ONE);
        break;
      case kFxLightAdd:
        // Gives target times (1 + source): 0.25 brightens by a quarter, and a black target stays
        // black.
        graph->SetBlend(D3DBLEND_DESTCOLOR, D3DBLEND_ONE);
        break;
      default:
        break;
    }
    const bool depthAlways = FxMode == kFxLight || FxMode == kFxGround;
    device->SetRenderState(D3DRS_ZFUNC, depthAlways ? D3DCMP_ALWAYS : D3DCMP_GREATEREQUAL);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FxMode == kFxGround || opaque);
    // Alpha is written only by opaque sprites at high detail, where it can hold the height;
    // blended ones must not overwrite it.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, opaque && detail >= 8 ? kColourWriteAll : kColourWriteRGB);
    const bool factor = graph->GetVertexShaderVersion() < 0x100 && MeshMode == kMeshFactor;
    if (factor) device->SetRenderState(D3DRS_TEXTUREFACTOR, gamma.GetMul().GetARGB());
    device->SetTextureStageState(0, D3DTSS_COLORARG2, factor ? D3DTA_TFACTOR : D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, factor ? D3DTA_TFACTOR : D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // This comes last because it overrides the colour write, blend, alpha test and factor set
    // above.
    if (graph->IsWireframe()) {
      device->SetRenderState(D3DRS_COLORWRITEENABLE, kColourWriteRGB);
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
      device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
      device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
      device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    }
  }
  DrawGeometry(sprite, frame, frameIndex, place, dir, gamma, heightInAlpha);
  // Only sprites are outlined: the frame's own quads stay filled.
  if (graph && graph->IsWireframe() && graph->GetDevice()) {
    graph->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    graph->GetDevice()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  }
  if (IsWind() && FxMode == kFxLight && graph) graph->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  if (SpriteClass == B_BUILDED_TERRAIN) ++BuiltTerrainDrawn;
  ++DrawnTotal;
  ++DrawnPerLayer[layer];
}

// Lays down opaque types of the layers below 4. It sets no blend or depth state itself, so the
// caller's apply. The colour is the type's plain Gamma, without the sprite's shift or the blocked
// tint, and there is no smear.
void VID_SURFACE::DrawGround(SPRITE* sprite) {
  if (IsLaterEdition()) {
    DrawGroundLater(sprite);
    return;
  }
  if (!sprite || !Frames || noCadr <= 0 || IsHidden() || IsFormat2() || Layer >= 4 || FxMode != kFxOpaque) return;
  const int frameIndex = sprite->GetFrame();
  if (frameIndex < 0 || frameIndex >= noCadr) return;
  CADR_DATA& frame = Frames[frameIndex];
  if (frame.Height == 0) return;
  PLACE place;
  if (!PlaceSprite(sprite, frame, false, kSurfaceCullMargin, place)) return;
  const int detail = GetDetail();
  const bool heightInAlpha = detail > 7 && !(GlobalWorld && GlobalWorld->IsFlag100());
  DrawGeometry(sprite, frame, frameIndex, place, GetDrawDirection(sprite), Gamma, heightInAlpha);
  if (SpriteClass == B_BUILDED_TERRAIN) ++BuiltTerrainDrawn;
  ++DrawnTotal;
  ++DrawnPerLayer[Layer & 15];
}

// Draws a frame's quad as a shadow pointing away from the light. Apart from the vertex format it
// sets no render state here, so blend, depth and colour must be ready before the call.
void VID_SURFACE::DrawShadow(SPRITE* sprite, const VECTOR3& light) {
  if (!sprite || !Frames || noCadr <= 0 || IsHidden()) return;
  const VECTOR3& at = sprite->GetCoor();
  const DIRECTION away(VECTOR2(at.x - light.x, at.y - light.y));
  int frameIndex = sprite->GetFrame();
  int view = 0;
  if (IsHardwareDirect()) {
    const int ani = std::clamp(sprite->GetAnimation(), 0, ANI_COUNT - 1);
    view = GetDirectionFrame(sprite->GetDirection() - away);
    // The light's view picks the frame, not the camera's. With an animation starting at frame 10,
    // 4 frames to a direction, view 2 and the sprite one frame into its run, the index is 1 + 10 +
    // 2 * 4 = 19.
    frameIndex = sprite->GetFrame() - sprite->GetFirstFrame() + AnimFirstFrame[ani] + view * AnimFrameCount[ani];
  }
  if (frameIndex < 0 || frameIndex >= noCadr) return;
  CADR_DATA& frame = Frames[frameIndex];
  const CADR_DATA& shapeFrame = IsHardwareDirect() ? Frames[0] : frame;
  // At a HeightMax of 20, a frame 64 wide is flat, since 36 is less than 64; one of 30 by 30 is
  // not. With hardware direction frame 0 decides, so the answer does not change from view to view.
  const bool flat = shapeFrame.HeightMax * 1.8f < float(std::max(shapeFrame.Width, shapeFrame.Height));
  if (frame.Height == 0) return;

  PLACE place;
  if (!PlaceSprite(sprite, frame, false, 1.0f, place)) return;
  DIRECTION turn = away;
  if (flat && IsHardwareDirect())
    turn = IsSkipGridw() ? sprite->GetDirection()
                         : sprite->GetDirection() - DIRECTION(sprite->GetFrameDirection() * 256 / std::max(NoDir, 1));

  GRAPH* graph = GlobalGraph;
  IDirect3DDevice9* device = graph ? graph->GetDevice() : nullptr;
  LastDrawTime = FrameRealTime();
  frame.GetTexture(this, 0);
  frame.CalcZRange(this);
  if (!(frame.HeightMax > 0.0f) || !device) return;
  const float tw = frame.Texture ? float(frame.Texture->GetWidth()) : float(std::max<int16_t>(frame.Width, 1));
  const float th = frame.Texture ? float(frame.Texture->GetHeight()) : float(std::max<int16_t>(frame.Height, 1));

  const float ground = GlobalWorld ? GlobalWorld->GetGridZ(VECTOR2(at.x, at.y)) : 0.0f;
  const float g = std::max(0.0f, at.z - ground);
  // The wave's lift moves the shadow up the screen with the projection.
  const VECTOR2 projected = place.position.Project();
  const float w = frame.Width, t = frame.Height;
  const CORNER corners[4] = {{0, 0, frame.HeightMax * 0.3f}, {w, 0, frame.HeightMax * 0.3f}, {0, t, frame.HeightMin},
                             {w, t, frame.HeightMin}};
  SHADOW_VERTEX v[4];
  for (int i = 0; i < 4; ++i) {
    const CORNER& k = corners[i];
    // The sprite's lift above the ground is taken off here, before the turn, and added to the
    // screen row after it. With no turn and unit scales the two cancel; turned away from the
    // light, they push a higher sprite's shadow farther out.
    VECTOR3 local(k.px - FrameWidth / 2.0f + frame.Left, k.py - g - FrameHeight / 2.0f + frame.Top, k.h);
    local = local * place.scale;
    const float depth = (at.z + kDepthBase + local.z) * kDepthPerUnit;
    VECTOR2 xy(local.x, local.y);
    if (!flat || IsHardwareDirect()) xy = turn.RotateVector(local);
    // A flat shape is slid away from the light by 0.6 of its height: 12 for a HeightMax of 20.
    if (flat) xy = xy + away.RotateScreen(VECTOR2(0.0f, -frame.HeightMax * 0.6f));
    VECTOR2 p = LayerToScreen(projected + xy, Layer);
    p.y += g;
    v[i] = SHADOW_VERTEX{p.x, p.y, depth, 1.0f, k.px / tw, k.py / th};
  }
  device->SetFVF(SHADOW_VERTEX::FVF);
  const HRESULT result = device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
  if (FAILED(result)) {
    Error(ERR_GENERAL, "Draw", int(result));
    return;
  }
  ++ShadowsDrawn;
}
