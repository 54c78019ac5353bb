// The later edition's drawing of surface sprite types: every sprite draws
// through the renderer's effect and its type's mesh (or the unit rectangle),
// after one shared preparation that picks the frame, places the sprite in
// the turned view and makes the mesh and the texture. Besides the main and
// the ground draw there are three passes: a plain one, the see-through pass
// of the player's unit behind buildings and the wireframe pass.
#include <algorithm>
#include <cmath>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/render/graph.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"
#include "engine/render/vertices.h"
#include "engine/world/sprite.h"
#include "engine/world/vid_surface.h"
#include "engine/world/world_host.h"

namespace {

constexpr float kMaxDistortionHalf = 128.0f;
// Draw kinds.
constexpr int kDrawByShape = -1, kDrawPlain = 0, kDrawFlat = 1, kDrawMesh = 3, kDrawDistortion = 6;
// Blend kinds.
constexpr int kBlendNormal = 0, kBlendMultiply = 1, kBlendAdd = 2, kBlendLight = 4, kBlendBrighten = 5,
              kBlendNoDepth = 6, kBlendOnTop = 7;
constexpr uint32_t kGroundTint = 0xFF78C0FFu;
constexpr uint32_t kSeeThroughAlpha = 0x40;

// The middle of the view that the world transform centres on: the
// viewport's middle, as the first edition's view transform has it, so that a
// map point is drawn where the map's screen point (the editor's pointer and
// overlay) puts it also when the viewport begins below a band of the window
// (the editor's toolbar). Half the sum of the viewport's corner and its size
// lies half that band above the middle, and everything was drawn that much
// lower. The y is in the world transform's units, which the screen's y
// compression divides.
VECTOR2 ViewCentre(const GRAPH& graph) {
  const VECTOR2 centre = (graph.GetViewportMin() + graph.GetViewportMax()) * 0.5f;
  return VECTOR2(centre.x, centre.y / kScreenYCompression);
}

bool IsNormalBlend(int blend) { return blend == kBlendNormal || blend == kBlendNoDepth; }

bool HasShaders(const GRAPH& graph) { return graph.GetVertexShaderVersion() >= 0x100; }

// The effect's technique for an index, or the shaderless one without shaders.
void SelectTechnique(GRAPH& graph, int technique) {
  ID3DXEffect* effect = graph.GetEffect();
  if (!effect) return;
  effect->SetTechnique(graph.GetEffectHandle(HasShaders(graph) ? technique : FX_DRAW_OBJECT_WITHOUT_SHADER));
}

void SetVector(GRAPH& graph, int handle, float x, float y, float z, float w) {
  if (ID3DXEffect* effect = graph.GetEffect()) {
    const D3DXVECTOR4 v{x, y, z, w};
    effect->SetVector(graph.GetEffectHandle(handle), &v);
  }
}

void SetAlphaTest(IDirect3DDevice9* device) {
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAREF, 0);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
}

// Each edge is clamped by itself, so a rectangle wholly outside collapses: -20 to -5 becomes 0 to
// 0. The caller must test for an empty result.
RECT ClipRect(const RECT& r, LONG width, LONG height) {
  return RECT{std::clamp<LONG>(r.left, 0, width), std::clamp<LONG>(r.top, 0, height), std::clamp<LONG>(r.right, 0, width),
              std::clamp<LONG>(r.bottom, 0, height)};
}

}  // namespace

// Called for every prepared sprite, but it does work only when there is no vertex buffer, so a
// mesh without its buffer is filled again in the same object. Afterwards Mesh is not null for a
// type that has frames.
void VID_SURFACE::BuildMesh() {
  if (!Frames || noCadr <= 0) return;
  if (Mesh && Mesh->GetVertexBuffer()) return;
  if (!Mesh) Mesh = new MESH;
  if (Frames[0].IndexCount != 0 && MeshMode == kDrawMesh)
    Mesh->CreateFromVid(this);
  else
    Mesh->CreateQuad();
}

// Clearing the pointers lets BuildMesh start afresh and a second call do nothing.
void VID_SURFACE::ReleaseMesh() {
  if (Mesh) Mesh->Release();
  Mesh = nullptr;
  delete ExtraTexture;
  ExtraTexture = nullptr;
}

// The place of the world transform of PrepareFrame, the view's scale and y
// compression and the projection about the viewport's centre.
bool VID_SURFACE::ScreenPointLater(const VECTOR3& point, int layer, VECTOR2& screen) {
  const GRAPH* graph = GlobalGraph;
  if (!graph) {
    screen = point.Project();
    return true;
  }
  // A turned view gets no answer here, and screen is left untouched.
  if (graph->GetViewDirection() != 0) return false;
  const VECTOR2 camera = GlobalWorld ? *GlobalWorld->GetViewOrigin() : VECTOR2();
  // Layer 9 is drawn with an unscaled view.
  const VECTOR3 scale = layer == 9 ? VECTOR3(1.0f, 1.0f, 1.0f) : graph->GetScale();
  const VECTOR2 centre = (graph->GetViewportMin() + graph->GetViewportMax()) * 0.5f;
  // With centre (512, 384), camera (100, 50) and scale 2, the point (700, 500, 20) comes out at x
  // = 512 + 2 * 88 = 688 and y = 384 + 2 * 46 = 476.
  screen = VECTOR2(centre.x + scale.x * (point.x - camera.x - centre.x),
                   centre.y + scale.y * (point.y - camera.y - centre.y - point.z));
  return true;
}

// The common start of the passes below. It returns null for anything not to be drawn; otherwise
// the mesh, texture, world transform and filters are set, and GlobalGraph and its device are known
// to exist, which the callers rely on without testing. The rectangle is written only for the
// distortion kind, so a caller that passes one should start it empty.
CADR_DATA* VID_SURFACE::PrepareFrame(SPRITE* sprite, RECT* distortion) {
  if (!sprite || !Frames) return nullptr;
  const int index = sprite->GetFrame();
  if (index < 0 || index >= noCadr) {
    sprite->Error(ERR_INVALID, "currentCadr >= noCadr", index);
    return nullptr;
  }
  CADR_DATA& frame = Frames[index];
  if (frame.Height == 0) return nullptr;
  PLACE place;
  if (!PlaceSprite(sprite, frame, true, kSurfaceCullMargin, place)) return nullptr;
  GRAPH* graph = GlobalGraph;
  IDirect3DDevice9* device = graph ? graph->GetDevice() : nullptr;
  if (!device) return nullptr;
  if (IsWind() && FxMode == kBlendLight) {
    const VECTOR2 half(FrameSize.x * kSurfaceCullMargin / 2 * place.scale.x, FrameSize.y * kSurfaceCullMargin / 2 * place.scale.y);
    graph->SetShadowScissor(place.position, half, VECTOR2());
  }
  DIRECTION dir = GetDrawDirection(sprite);
  if (MeshMode == kDrawPlain || (MeshMode == kDrawByShape && !IsFlatByShape())) dir = DIRECTION(0);

  BuildMesh();
  frame.GetTexture(this, 0);

  const VECTOR2 camera = GlobalWorld ? *GlobalWorld->GetViewOrigin() : VECTOR2();
  // The area is measured from the camera, with half sides capped at 128, so at most 256 by 256
  // pixels are copied later.
  if (distortion && MeshMode == kDrawDistortion) {
    const VECTOR2 at = place.position.Project() - camera;
    const float hw = std::min(kMaxDistortionHalf, std::fabs(float(FrameWidth) * place.scale.x * kSurfaceCullMargin / 2));
    const float hh = std::min(kMaxDistortionHalf, std::fabs(float(FrameHeight) * place.scale.y * kSurfaceCullMargin / 2));
    *distortion = MakeRect(at - VECTOR2(hw, hh), at + VECTOR2(hw, hh));
  }

  VECTOR3 position(place.position.x - camera.x, (place.position.y - camera.y) / kScreenYCompression, place.position.z);
  VECTOR3 scale = place.scale;
  const TEXTURE* target = graph->GetFrameTarget();
  const VECTOR2 screen = graph->GetScreenSize();
  // Light for a frame target of another size is resized to match: a target of 512 by 384 for a
  // screen of 1024 by 768 halves position and scale. Height follows the y ratio, because it shows
  // as a shift along y.
  if (FxMode == kBlendLight && target && screen.x > 0 && screen.y > 0 &&
      (float(target->GetWidth()) != screen.x || float(target->GetHeight()) != screen.y)) {
    const VECTOR3 ratio(float(target->GetWidth()) / screen.x, float(target->GetHeight()) / screen.y,
                        float(target->GetHeight()) / screen.y);
    position *= ratio;
    scale *= ratio;
  }
  const VECTOR2 middle = ViewCentre(*graph);
  const float c = dir.Cos(), s = dir.Sin();
  D3DMATRIX world{};
  // Height stays in z alone here. Unlike the first edition's matrix, this one neither moves y with
  // the height nor applies the y compression; both are left to the view.
  world.m[0][0] = scale.x * c;
  world.m[0][1] = scale.x * s;
  world.m[1][0] = -scale.y * s;
  world.m[1][1] = scale.y * c;
  world.m[2][2] = scale.z;
  world.m[3][0] = position.x - middle.x;
  world.m[3][1] = position.y - middle.y;
  world.m[3][2] = position.z;
  world.m[3][3] = 1.0f;
  graph->SetTransform(D3DTS_WORLD, &world, nullptr);

  const bool unscaled = scale.x == 1.0f && scale.y == 1.0f && scale.z == 1.0f;
  // This looks at the final scale, so a smear or a resized target also counts as scaled. Opaque
  // sprites stay on point sampling at any scale.
  const bool smooth = (IsFormat2() || !IsNormalBlend(FxMode)) && !unscaled;
  device->SetSamplerState(0, D3DSAMP_MINFILTER, smooth ? D3DTEXF_LINEAR : D3DTEXF_POINT);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, smooth ? D3DTEXF_LINEAR : D3DTEXF_POINT);
  return &frame;
}

// Needs a successful PrepareFrame first, as it uses the renderer and device unchecked. It also
// selects the technique, so a caller wanting another must set it afterwards. With shaders both
// colours go in as effect constants; without them only the multiplier is used, as the texture
// factor.
void VID_SURFACE::SetColours(const GAMMA& gamma, int technique) const {
  GRAPH& graph = *GlobalGraph;
  IDirect3DDevice9* device = graph.GetDevice();
  SelectTechnique(graph, technique);
  const uint32_t mul = gamma.GetMul().GetARGB(), add = gamma.GetAddWord();
  if (HasShaders(graph)) {
    const COLOR4F d(mul), a(add & 0x00FFFFFFu);
    SetVector(graph, FX_DIFFUSE, d.r, d.g, d.b, d.a);
    SetVector(graph, FX_SPECULAR, a.r, a.g, a.b, 0.0f);
    device->SetRenderState(D3DRS_SPECULARENABLE, (add & 0x00FFFFFFu) != 0);
  } else {
    device->SetRenderState(D3DRS_TEXTUREFACTOR, mul);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  }
}

// Moves positions measured from the frame's middle back to texels: FrameHeight 48 and Top 8 give
// 16 + 0.5. The half of an odd size is cut to a whole number, as it is for DrawLater's quad, so
// the two agree. extraY reads further down the texture.
void VID_SURFACE::SetTexturePlacement(const CADR_DATA& frame, float extraY) const {
  GRAPH& graph = *GlobalGraph;
  float x = float(FrameWidth / 2 - frame.Left) + 0.5f, y = float(FrameHeight / 2 - frame.Top) + 0.5f + extraY;
  if (SpriteClass == B_TEXT) {
    const int index = FrameIndex(&frame);
    x += float((frame.Width + 1) * (index % GLYPH_SHEET_SIDE));
    y += float((frame.Height + 1) * (index / GLYPH_SHEET_SIDE));
  }
  SetVector(graph, FX_TEX_SHIFT, x, y, 1, 1);
  const float w = frame.Texture ? float(frame.Texture->GetWidth()) : 1.0f;
  const float h = frame.Texture ? float(frame.Texture->GetHeight()) : 1.0f;
  SetVector(graph, FX_TEX_SIZE, w, h, 1, 1);
}

// Draws a sprite in its type's own blend. The order matters: PrepareFrame sets the transform, the
// depth and blend states follow, SetColours picks the normal technique, and only then may the
// distortion branch replace it. What the distortion and wind branches switch on is undone at the
// end.
void VID_SURFACE::DrawLater(SPRITE* sprite) {
  const int layer = Layer & 15;
  ++DrawRequests[layer];
  if (!Frames || noCadr <= 0 || IsHidden()) return;
  RECT behind{};
  CADR_DATA* frame = PrepareFrame(sprite, &behind);
  if (!frame) return;
  GRAPH& graph = *GlobalGraph;
  IDirect3DDevice9* device = graph.GetDevice();
  LastDrawTime = FrameRealTime();
  const bool distortion = MeshMode == kDrawDistortion;

  SetAlphaTest(device);
  const bool always = FxMode == kBlendLight || FxMode == kBlendOnTop || distortion;
  device->SetRenderState(D3DRS_ZFUNC, always ? D3DCMP_ALWAYS : D3DCMP_GREATEREQUAL);
  if (IsFormat2() || !IsNormalBlend(FxMode)) {
    switch (FxMode) {
      case kBlendNormal:
      case kBlendNoDepth:
      case kBlendOnTop: {
        // When there is a texture, its own format decides rather than the type's. One-bit alpha is
        // left to the alpha test.
        const D3DFORMAT format = frame->Texture ? frame->Texture->GetFormat() : D3DFORMAT(SurfaceFormat);
        if (format == D3DFMT_A1R5G5B5 || !IsFormat2())
          device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        else
          graph.SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        break;
      }
      case kBlendMultiply:
        graph.SetBlend(D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR);
        break;
      case kBlendAdd:
      case kBlendLight:
        graph.SetBlend(D3DBLEND_ONE, D3DBLEND_ONE);
        break;
      case kBlendBrighten:
        graph.SetBlend(D3DBLEND_DESTCOLOR, D3DBLEND_ONE);
        break;
      default:  // 3 keeps the blending as it is
        break;
    }
    // Of the blended kinds only the on-top one writes depth, and none writes the alpha channel,
    // which opaque sprites fill at high detail.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FxMode == kBlendOnTop);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, kColourWriteRGB);
  } else {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FxMode != kBlendNoDepth);
    device->SetRenderState(D3DRS_COLORWRITEENABLE,
                           graph.GetGraphDetail() >= DETAIL_HIGH ? kColourWriteAll : kColourWriteRGB);
  }
  SetColours(DrawGamma(sprite), FX_DRAW_OBJECT);
  SetTexturePlacement(*frame, 0.0f);

  TEXTURE* target = graph.GetFrameTarget();
  if (distortion && target) {
    // The picture behind the sprite goes to the target at its own place;
    // never while the scene itself is being drawn into the target.
    const VECTOR2 screen = graph.GetScreenSize();
    // One rectangle serves as both source and destination of the copy, so it must fit the screen
    // and the target alike.
    RECT r = ClipRect(behind, LONG(screen.x), LONG(screen.y));
    r = ClipRect(r, LONG(target->GetWidth()), LONG(target->GetHeight()));
    if (r.right > r.left && r.bottom > r.top && graph.GetCurrentTarget() != target->GetSurface()) {
      const HRESULT hr = device->StretchRect(graph.GetBackBuffer(), &r, target->GetSurface(), &r, D3DTEXF_NONE);
      if (FAILED(hr)) Error(ERR_GENERAL, "StretchRect", int(hr));
    }
    if (ID3DXEffect* effect = graph.GetEffect()) {
      if (HasShaders(graph)) effect->SetTechnique(effect->GetTechniqueByName("DrawDistortion"));
    }
    device->SetTexture(1, target->GetTexture());
    // Stage 0 reads the sprite's texture as offsets that bend the lookup of stage 1, which holds
    // the copied picture. Stage 1 then shows that texel alone.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  }

  // Only the mesh kind draws its own index range here; the others are a rectangle placed from the
  // frame's middle, so Left 10 in a FrameWidth of 64 begins at -22.
  if (MeshMode == kDrawMesh)
    Mesh->DrawEffectPasses(frame->VertexBase, frame->SampleCount, frame->IndexBase, frame->IndexCount);
  else
    DrawQuadEffectPasses(frame->Left - FrameWidth / 2, frame->Top - FrameHeight / 2, frame->Width, frame->Height);

  // Stage 0 goes back to multiplying texture by diffuse and stage 1 to being off, or the next
  // sprites would be drawn as distortion too.
  if (distortion && target) {
    device->SetTexture(1, nullptr);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  }
  if (SpriteClass == B_BUILDED_TERRAIN) ++BuiltTerrainDrawn;
  if (IsWind() && FxMode == kBlendLight) device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  ++DrawnTotal;
  ++DrawnPerLayer[layer];
}

// Lays down geometry for the ground pass. It leaves the blend and depth states to the caller and
// colours with a fixed tint in place of DrawGamma's.
void VID_SURFACE::DrawGroundLater(SPRITE* sprite) {
  if (!sprite || !Frames || noCadr <= 0 || IsHidden()) return;
  const bool flatKind = MeshMode == kDrawFlat || (MeshMode == kDrawByShape && IsFlatByShape());
  if (!HasAlpha() && flatKind && sprite->GetZ() == 0.0f) return;
  CADR_DATA* frame = PrepareFrame(sprite);
  if (!frame) return;
  GRAPH& graph = *GlobalGraph;
  IDirect3DDevice9* device = graph.GetDevice();
  LastDrawTime = FrameRealTime();
  const uint32_t tint = frame->IndexCount == 0 && flatKind && !HasAlpha() ? kGroundTint : 0xFFFFFFFFu;
  SetColours(GAMMA(COLOR(tint), COLOR(0u)), FX_DRAW_OBJECT);
  SetTexturePlacement(*frame, HasAlpha() ? float(frame->Height) : 0.0f);
  // Overrides the filter that PrepareFrame may have set to linear, so it has to come after it.
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  Mesh->DrawEffectPasses(frame->VertexBase, frame->SampleCount, frame->IndexBase, frame->IndexCount);
}

// A plain pass for opaque types of the layers up to 3. Beyond what PrepareFrame does it sets only
// the technique and the texture placement, so colour, blend and depth stay as they were before the
// call. It adds nothing to the request and draw counters.
void VID_SURFACE::DrawPass5(SPRITE* sprite) {
  if (!Frames || noCadr <= 0 || IsHidden()) return;
  if (IsFormat2() || Layer > 3 || FxMode != kBlendNormal) return;
  CADR_DATA* frame = PrepareFrame(sprite);
  if (!frame) return;
  GRAPH& graph = *GlobalGraph;
  LastDrawTime = FrameRealTime();
  const bool withZ = graph.GetGraphDetail() > 7 && !(GlobalWorld && (GlobalWorld->GetMapFlags() & 0x200));
  SelectTechnique(graph, withZ ? FX_DRAW_OBJECT_WITH_Z : FX_DRAW_OBJECT);
  SetTexturePlacement(*frame, 0.0f);
  Mesh->DrawEffectPasses(frame->VertexBase, frame->SampleCount, frame->IndexBase, frame->IndexCount);
}

// Shows an opaque sprite faintly where something higher covers it. SetColours runs first for the
// technique and the added colour; the see-through factor then replaces its multiplier, both in the
// texture factor and in the effect's constant.
void VID_SURFACE::DrawPass6(SPRITE* sprite) {
  ++DrawRequests[Layer & 15];
  if (!Frames || noCadr <= 0 || IsHidden()) return;
  if (!IsNormalBlend(FxMode) || IsFormat2()) return;
  CADR_DATA* frame = PrepareFrame(sprite);
  if (!frame) return;
  GRAPH& graph = *GlobalGraph;
  IDirect3DDevice9* device = graph.GetDevice();
  LastDrawTime = FrameRealTime();
  const GAMMA gamma = DrawGamma(sprite);
  SetColours(gamma, FX_DRAW_OBJECT);
  SetAlphaTest(device);
  graph.SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  // Greater depth is higher, so LESS passes only pixels standing lower than what is already drawn.
  // Without depth writes the covering object's depth stays in place.
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_COLORWRITEENABLE, kColourWriteRGB);
  // A quarter of the sprite's strength where it lies behind what is drawn.
  const uint32_t factor = (gamma.GetMul().GetARGB() & 0x00FFFFFFu) | kSeeThroughAlpha << 24;
  device->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
  if (HasShaders(graph)) {
    const COLOR4F d(factor);
    SetVector(graph, FX_DIFFUSE, d.r, d.g, d.b, d.a);
  }
  SetTexturePlacement(*frame, 0.0f);
  Mesh->DrawEffectPasses(frame->VertexBase, frame->SampleCount, frame->IndexBase, frame->IndexCount);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

// Draws the outlines of the sprite's triangles. Blended kinds are left out, but a Format2 type of
// normal blend is drawn, unlike in the see-through pass.
void VID_SURFACE::DrawPass7(SPRITE* sprite) {
  ++DrawRequests[Layer & 15];
  if (!Frames || noCadr <= 0 || IsHidden()) return;
  if (!IsNormalBlend(FxMode)) return;
  CADR_DATA* frame = PrepareFrame(sprite);
  if (!frame) return;
  GRAPH& graph = *GlobalGraph;
  IDirect3DDevice9* device = graph.GetDevice();
  LastDrawTime = FrameRealTime();
  SetColours(DrawGamma(sprite), FX_DRAW_OBJECT);
  device->SetRenderState(D3DRS_COLORWRITEENABLE, kColourWriteRGB);
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATEREQUAL);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  // White must be set after SetColours, which without shaders puts the sprite's multiplier into
  // the same factor. With the texture argument replaced as well, the lines then come out white
  // there.
  device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  SetTexturePlacement(*frame, 0.0f);
  Mesh->DrawEffectPasses(frame->VertexBase, frame->SampleCount, frame->IndexBase, frame->IndexCount);
  // The fill mode and the texture argument must go back, or the next draws would be outlined and
  // untextured.
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
}
