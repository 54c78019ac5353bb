// The ground cache of the spatial index: per cell a 256 x 256 texture into
// which the cell's builded sprites are baked once, kept as a copy in system
// memory (DXT1 after BuildAll) and uploaded into one of at most 130 video
// textures (slots) while the cell is in view.
#include <algorithm>
#include <cmath>

#include "engine/foundation/error_log.h"
#include "engine/foundation/file_utils.h"
#include "engine/foundation/int_arith.h"
#include "engine/render/format_names.h"
#include "engine/render/graph.h"
#include "engine/render/texture.h"
#include "engine/render/vertices.h"
#include "engine/world/ground_cache.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid_surface.h"
#include "engine/world/world_host.h"

// Slots claimed for visible cells in the last MakeViewResident, which resets it; the claim made by
// PrefetchNearestCell is not counted.
int GroundSlotMoves = 0;
int GroundCellsDrawn = 0;
// One counter shared by all cells. It counts checks, not frames: two waiting cells in slots
// advance it twice in one pass of BakeOneDueCell.
int GroundBakeWait = 0;

namespace {

constexpr int kCellPixels = 256;
constexpr int kBakeWaitChecks = 30;
// Compared with alphaBuilded alone, so 101 such sprites make a cell due at once, while builded
// sprites have to wait whatever their number.
constexpr int kCrowdedCell = 100;
constexpr float kFarAway = 1e8f;
constexpr float kCacheQuadDepth = 0.9999999f;
// Half of one texel of a 256-pixel texture. Direct3D 9 puts pixel centres on whole coordinates and
// texel centres on halves, so the pixel 10 to the right of the corner samples 10/256 + 1/512, the
// centre of texel 10.
constexpr float kHalfTexel = 1.0f / 512.0f;
constexpr unsigned kRenderTargetFlags = TEXTURE::KIND_RENDER_TARGET;
constexpr unsigned kVideoFlags = TEXTURE::KIND_RENDER_TARGET | TEXTURE::KIND_DYNAMIC;
constexpr unsigned kSystemFlags = TEXTURE::KIND_SYSTEM;
constexpr unsigned kMaxSlotDetail = 7;

D3DFORMAT RendererGroundFormat() { return GlobalGraph ? GlobalGraph->GetBuildedPixelFormat() : D3DFMT_R5G6B5; }

// Cells are stored by centre: centre (384, 128) gives corner (256, 0).
VECTOR2 CornerOf(const COLLECTOR_CELL& cell) {
  return cell.centre - VECTOR2(kCellPixels / 2.0f, kCellPixels / 2.0f);
}

// Returns a reference because the bakes move the view by assigning to it. Without a world the
// writes land in a local static that has no other use.
VECTOR2& MapViewOrigin() {
  static VECTOR2 none;
  return GlobalWorld ? *GlobalWorld->GetViewOrigin() : none;
}

// A texture that exists: a failed creation is deleted and gives null.
TEXTURE* MakeTexture(D3DFORMAT format, unsigned flags) {
  TEXTURE* t = new TEXTURE(kCellPixels, kCellPixels, format, flags);
  if (t->IsCreated()) return t;
  delete t;
  return nullptr;
}

// Uploads the cell's ground copy into its render target; S_OK without a copy.
HRESULT UploadCopy(COLLECTOR_CELL& cell) {
  // UpdateSurface copies from system to video memory without converting, so both textures must
  // share a format; CreateRenderTarget sees to that by taking the copy's format.
  if (!cell.groundCopy || !cell.groundTarget || !GlobalGraph || !GlobalGraph->GetDevice()) return S_OK;
  IDirect3DSurface9* from = cell.groundCopy->GetSurface();
  IDirect3DSurface9* to = cell.groundTarget->GetSurface();
  if (!from || !to) return E_FAIL;
  return GlobalGraph->GetDevice()->UpdateSurface(from, nullptr, to, nullptr);
}

void DrawListLive(SPRITE_LIST& list) {
  for (int i = 0; i < list.Count(); ++i)
    if (!list[i]->IsChainFlag()) list[i]->Draw();
}

bool HasBuilded(const COLLECTOR_CELL& cell) { return cell.builded.Count() > 0 || cell.alphaBuilded.Count() > 0; }

// The bake-wait rule: every check of a cell with builded sprites counts; a
// cell is due after 30 checks, or at once when it is crowded.
bool IsDueForBake(const COLLECTOR_CELL& cell) {
  // A cell with nothing to bake leaves before the counter is touched, so empty cells do not
  // shorten the wait of the others.
  if (!HasBuilded(cell)) return false;
  // The value before the increment is compared: counted from 0, the test first holds when it reads
  // 31. It stands on its own line so that a crowded cell advances the counter as well.
  const bool waited = GroundBakeWait++ > kBakeWaitChecks;
  return waited || cell.alphaBuilded.Count() > kCrowdedCell;
}

// The cell's square on the screen lies wholly inside the viewport.
bool IsCellOnScreen(const COLLECTOR_CELL& cell) {
  // Works with the current viewport and view origin, so the answer is about the screen only while
  // both are the screen's, not those of a bake.
  if (!GlobalGraph) return false;
  const VECTOR2 a = CornerOf(cell) - MapViewOrigin();
  const VECTOR2 b = a + VECTOR2(kCellPixels, kCellPixels);
  const VECTOR2& lo = GlobalGraph->GetViewportMin();
  const VECTOR2& hi = GlobalGraph->GetViewportMax();
  return a.x >= lo.x && a.y >= lo.y && b.x <= hi.x && b.y <= hi.y;
}

// The cell's texture as one screen quad from its corner to the opposite one.
void DrawCellQuad(TEXTURE& texture, const VECTOR2& a) {
  const VECTOR2 b = a + VECTOR2(kCellPixels, kCellPixels);
  const uint32_t white = 0xFFFFFFFFu;
  const LIGHT_VERTEX v[4] = {
      {a.x, a.y, kCacheQuadDepth, 1.0f, white, kHalfTexel, kHalfTexel},
      {b.x, a.y, kCacheQuadDepth, 1.0f, white, 1.0f + kHalfTexel, kHalfTexel},
      {b.x, b.y, kCacheQuadDepth, 1.0f, white, 1.0f + kHalfTexel, 1.0f + kHalfTexel},
      {a.x, b.y, kCacheQuadDepth, 1.0f, white, kHalfTexel, 1.0f + kHalfTexel},
  };
  texture.DrawQuad(LIGHT_VERTEX::FVF, v, sizeof(LIGHT_VERTEX));
}

// The states of the cached quads: the picture as it is, over whatever the
// ground pass left in the depth buffer.
void SetCacheQuadStates(IDirect3DDevice9* device) {
  // The ground pass leaves colour writes off, so without this line the quads would not show.
  // EndCacheQuadStates does not undo the render states set here, only the texture stage.
  device->SetRenderState(D3DRS_COLORWRITEENABLE, kColourWriteRGB | D3DCOLORWRITEENABLE_ALPHA);
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

// Back to the texture times the diffuse colour, with no texture, for the
// sprites drawn after the cached quads.
void EndCacheQuadStates(IDirect3DDevice9* device) {
  // Unbinding also drops the device's hold on the last quad's texture, which BakeOneDueCell
  // deletes right afterwards.
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

}  // namespace

// ---- Slots ----

void COLLECTOR_CELL::CreateRenderTarget() {
  // The copy decides the format, so a cell baked to DXT1 gets a DXT1 texture that can be uploaded
  // to but not rendered into. A target that already has the right format is kept with its
  // contents; after a failed creation groundTarget is null, which callers must check.
  const D3DFORMAT format = groundCopy ? groundCopy->GetFormat() : RendererGroundFormat();
  if (groundTarget && groundTarget->GetFormat() == format) return;
  delete groundTarget;
  groundTarget = MakeTexture(format, format == D3DFMT_R5G6B5 ? kRenderTargetFlags : kVideoFlags);
}

// The comparisons are strict, so a cell that only touches the view's edge is not visible: with
// centre.x 128 and viewMin.x 256, 128 + 128 > 256 fails.
bool SPRITE_COLLECTOR::IsCellVisible(const VECTOR2& centre, const VECTOR2& viewMin, const VECTOR2& viewMax) {
  const float h = kCellPixels / 2.0f;
  return centre.x + h > viewMin.x && centre.y + h > viewMin.y && centre.x < viewMax.x + h &&
         centre.y < viewMax.y + h;
}

// Picks the slot whose cell lies farthest from the middle of the view. Visible cells are never
// offered, so the result is -1 when every slot holds one; on equal distances the lower slot wins.
int SPRITE_COLLECTOR::ChooseCacheSlot(const VECTOR2& viewMin, const VECTOR2& viewMax) const {
  const VECTOR2 middle = (viewMin + viewMax) / 2.0f;
  int best = -1;
  float farthest = -1.0f;
  for (int i = 0; i < slotCount_; ++i) {
    const COLLECTOR_CELL* cell = slots_[i];
    if (!cell || IsCellVisible(cell->centre, viewMin, viewMax)) continue;
    const float d = cell->centre.ApproxDistance(middle);
    if (d > farthest) {
      farthest = d;
      best = i;
    }
  }
  return best;
}

void SPRITE_COLLECTOR::RestoreDeviceObjects() {
  if (!GlobalGraph) return;
  const VECTOR3& scale = GlobalGraph->GetScale();
  const VECTOR2 screen = GlobalGraph->GetScreenSize();
  // The division drops a partly covered cell and the view may begin inside a cell, hence the 2
  // extra. A 1024 x 768 screen at scale 1 gives (4 + 2) x (3 + 2) = 30 slots, if the map has that
  // many cells. The scale test avoids a division by zero.
  const int across = int(screen.x / (scale.x > 0.0f ? scale.x : 1.0f)) / kCellPixels + 2;
  const int down = int(screen.y / (scale.y > 0.0f ? scale.y : 1.0f)) / kCellPixels + 2;
  const int wanted = std::min({across * down, kGroundCacheSlots, GetCellCount()});
  // Surplus slots go from the end, which keeps the array without gaps. Their cells lose only the
  // video texture; the system copy stays for a later upload.
  while (slotCount_ > wanted) {
    COLLECTOR_CELL* cell = slots_[--slotCount_];
    delete cell->groundTarget;
    cell->groundTarget = nullptr;
    slots_[slotCount_] = nullptr;
  }
  // Free slots are filled in cell order, wherever the view is; MakeViewResident moves them to the
  // visible cells later. `next` is not advanced after a cell is taken, because the search then
  // finds that cell in slots_ and steps over it.
  int next = 0;
  while (slotCount_ < wanted) {
    while (next < GetCellCount() && std::find(slots_, slots_ + slotCount_, &cells_[next]) != slots_ + slotCount_)
      ++next;
    if (next >= GetCellCount()) break;
    COLLECTOR_CELL& cell = cells_[next];
    slots_[slotCount_++] = &cell;
    cell.CreateRenderTarget();
    if (!cell.groundTarget) {
      Error(ERR_MEMORY, "video memory for create renderTargetGround for restoredeviceobjects", 0);
    } else {
      const HRESULT hr = UploadCopy(cell);
      if (FAILED(hr)) Error(ERR_COPY, "updateTexture", int(hr));
    }
  }
}

// Video textures have to be gone before a device reset, while the copies in system memory survive
// it and refill the slots in RestoreDeviceObjects. Until that has run, DrawBuilded finds
// slotCount_ 0 and draws nothing.
void SPRITE_COLLECTOR::ReleaseCellTextures() {
  for (int i = 0; i < slotCount_; ++i) {
    delete slots_[i]->groundTarget;
    slots_[i]->groundTarget = nullptr;
    slots_[i] = nullptr;
  }
  slotCount_ = 0;
}

// ---- The bake of every cell ----

void SPRITE_COLLECTOR::BuildAll() {
  // Renders each cell that has builded sprites into one shared target, reads it back and
  // compresses it into the cell's own DXT1 copy. The detour is needed because a DXT1 surface
  // cannot be a render target and GetRenderTargetData does not convert formats.
  if (!GlobalGraph || !GlobalGraph->GetDevice()) return;
  GRAPH& g = *GlobalGraph;
  IDirect3DDevice9* device = g.GetDevice();
  // 1.
  const VECTOR2 savedMin = g.GetViewportMin(), savedMax = g.GetViewportMax();
  // Has to be a copy: MapViewOrigin gives a reference, and the loop below overwrites what it
  // refers to.
  const VECTOR2 savedOrigin = MapViewOrigin();
  const VECTOR3 savedScale = g.GetScale();
  // 2.
  TEXTURE* target = new TEXTURE(kCellPixels, kCellPixels, D3DFMT_A8R8G8B8, kRenderTargetFlags);
  TEXTURE* readback = new TEXTURE(kCellPixels, kCellPixels, D3DFMT_A8R8G8B8, kSystemFlags);
  IDirect3DSurface9* oldTarget = nullptr;
  IDirect3DSurface9* oldDepth = nullptr;
  // Both getters add a reference to the surface they return; the releases in step 7 balance them.
  device->GetRenderTarget(0, &oldTarget);
  device->GetDepthStencilSurface(&oldDepth);
  // 3.
  D3DFORMAT depthFormat = D3DFMT_UNKNOWN;
  for (D3DFORMAT f : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8})
    if (g.CheckDepthStencilMatch(target->GetFormat(), f)) {
      depthFormat = f;
      break;
    }
  // Stays null when no format matches or the creation fails. The bake then goes on with the depth
  // surface the device already has, and does not clear it.
  IDirect3DSurface9* depth = nullptr;
  if (depthFormat == D3DFMT_UNKNOWN ||
      FAILED(device->CreateDepthStencilSurface(kCellPixels, kCellPixels, depthFormat, D3DMULTISAMPLE_NONE, 0, TRUE,
                                               &depth, nullptr)))
    Error(ERR_CREATE, "depth256x256 for BuildAll()", 0);
  // 4.
  std::vector<bool> baked(size_t(GetCellCount()), false);
  const VECTOR2 square(kCellPixels, kCellPixels);
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c) {
      const int index = CellIndex(c, r);
      COLLECTOR_CELL& cell = cells_[index];
      if (!HasBuilded(cell)) continue;
      // 4.1
      g.SetScale(VECTOR3(1.0f, 1.0f, 1.0f));
      IDirect3DSurface9* surface = target->GetSurface();
      HRESULT hr = surface ? device->SetRenderTarget(0, surface) : E_FAIL;
      if (SUCCEEDED(hr) && depth) hr = device->SetDepthStencilSurface(depth);
      if (FAILED(hr)) {
        Error(ERR_SET, "rt and depth256x256 for BuildAll()", int(hr));
        // The cell keeps its sprites and its baked flag stays false, so step 5 spares its layer 2.
        continue;
      }
      // Must follow SetRenderTarget, which in Direct3D 9 resets the viewport to the whole target.
      g.SetViewPort(VECTOR2(0, 0), square);
      // 4.2
      const VECTOR2 corner = CornerOf(cell);
      // With the cell's corner as view origin, the cell's map square falls on pixels 0 to 255: for
      // corner (256, 0), map x 300 lands on pixel 44.
      MapViewOrigin() = corner;
      // Depth is cleared to 0 because the ground pass tests with GREATEREQUAL: larger values are
      // nearer, and 0 is the farthest.
      device->Clear(0, nullptr, D3DCLEAR_TARGET | (depth ? D3DCLEAR_ZBUFFER : 0), 0xFF000000u, 0.0f, 0);
      // 4.3
      DrawWindowMin = corner;
      DrawWindowMax = corner + square;
      // The bake runs between frames: it draws in a scene of its own.
      const bool ownScene = !g.IsSceneOpen() && SUCCEEDED(device->BeginScene());
      DrawListLive(cell.builded);
      DrawListLive(cell.alphaBuilded);
      if (ownScene) device->EndScene();
      // 4.4
      TEXTURE* copy = new TEXTURE(kCellPixels, kCellPixels, D3DFMT_DXT1, kSystemFlags);
      // The old copy is deleted only once the new texture exists; when the creation fails, the
      // cell keeps the picture it had.
      if (copy->IsCreated()) {
        delete cell.groundCopy;
        cell.groundCopy = copy;
        if (copy->GetFormat() != D3DFMT_DXT1) Error(ERR_CREATE, "system memory texture not DXT1", 0);
        hr = device->GetRenderTargetData(surface, readback->GetSurface());
        if (FAILED(hr)) {
          Error(ERR_COPY, "rendertargetdata for BuildAll", int(hr));
        } else {
          // D3DX converts from ARGB to the format of the copy, so a copy that did not become DXT1
          // is reported above but still filled.
          hr = D3DXLoadSurfaceFromSurface(copy->GetSurface(), nullptr, nullptr, readback->GetSurface(), nullptr,
                                          nullptr, D3DX_FILTER_NONE, 0);
          if (FAILED(hr)) {
            Error(ERR_COPY, "D3DXLoadSurfaceFromSurface for BuildAll", int(hr));
          } else {
            cell.builded.Clear();
            baked[size_t(index)] = true;
          }
        }
        device->SetRenderTarget(0, oldTarget);
        if (oldDepth) device->SetDepthStencilSurface(oldDepth);
        g.SetViewPort(savedMin, savedMax);
        g.SetScale(savedScale);
        LoadProgressHook(0);
      } else {
        delete copy;
        Error(ERR_CREATE, "system memory texture for BuildAll", 0);
      }
    }
  device->SetRenderTarget(0, oldTarget);
  if (oldDepth) device->SetDepthStencilSurface(oldDepth);
  g.SetViewPort(savedMin, savedMax);
  g.SetScale(savedScale);
  // 5. Only the cells whose bake was read back lose their layer-2 sprites:
  // the others still need them to show their ground.
  for (int i = GetCellCount() - 1; i >= 0; --i)
    if (baked[size_t(i)]) DestroyList(cells_[i].layers[2]);
  // 6.
  for (int i = GetCellCount() - 1; i >= 0; --i) {
    const COLLECTOR_CELL& cell = cells_[i];
    if (cell.builded.Count() > 0)
      Error(ERR_GENERAL, "exist builded sprite after delete", cell.builded[0]->GetVid()->Number);
    if (cell.alphaBuilded.Count() > 0)
      Error(ERR_GENERAL, "exist alpha builded sprite after delete", cell.alphaBuilded[0]->GetVid()->Number);
  }
  // 7.
  MapViewOrigin() = savedOrigin;
  // The names are taken now because both textures are deleted before the log line is written.
  const STRING targetName = FormatName(target->GetFormat());
  const STRING readbackName = FormatName(readback->GetFormat());
  // A Direct3D 9 device cannot be reset while video memory surfaces are still held, so these
  // references and textures go before g.Reset().
  if (oldTarget) oldTarget->Release();
  if (oldDepth) oldDepth->Release();
  if (depth) depth->Release();
  delete target;
  delete readback;
  g.Reset();
  g.CreateDeviceObjects();
  // 8.
  if (ErrorLog)
    ErrorLog->Log("Build all terrain %s %s %s free video memory = %i", targetName.c_str(), readbackName.c_str(),
                  FormatName(depthFormat).c_str(), int(device->GetAvailableTextureMem()));
}

// ---- The cached draw ----

void SPRITE_COLLECTOR::DrawGroundLayer(const VECTOR2& viewMin, const VECTOR2& viewMax) {
  // Draws the layer-1 sprites for their depth: with the states set here the pass writes depth but
  // no colour, so that sprites drawn later can be tested against the ground.
  if (!GlobalGraph || !GlobalGraph->GetDevice()) return;
  IDirect3DDevice9* device = GlobalGraph->GetDevice();
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  // Drops pixels with alpha 0, so the transparent parts of a ground sprite leave no depth behind.
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAREF, 0);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATEREQUAL);
  device->SetRenderState(D3DRS_COLORWRITEENABLE,
                         GlobalGraph->GetGraphDetail() > kMaxSlotDetail ? D3DCOLORWRITEENABLE_ALPHA : 0);
  // One more cell on each side, clamped to the grid, takes in sprites that are filed in a
  // neighbouring cell but reach into the view.
  const int c0 = std::max(CellX(viewMin.x) - 1, 0), c1 = std::min(CellX(viewMax.x) + 1, columns_ - 1);
  const int r0 = std::max(CellY(viewMin.y) - 1, 0), r1 = std::min(CellY(viewMax.y) + 1, rows_ - 1);
  // Rows go from the bottom of the range to the top. As equal depth passes GREATEREQUAL, the
  // sprite drawn later wins a tie.
  for (int r = r1; r >= r0; --r)
    for (int c = c0; c <= c1; ++c) {
      SPRITE_LIST& list = GetCell(c, r).layers[1];
      for (int i = 0; i < list.Count(); ++i)
        if (!list[i]->IsChainFlag()) list[i]->GetVid()->DrawGround(list[i]);
    }
}

// The order matters. Cells are first made resident, so that the bake finds them in slots; the bake
// off the screen comes next, as it takes over target, depth surface, view origin and draw window;
// only then is the screen drawn. The copy from the screen is last, because it needs the finished
// picture.
void SPRITE_COLLECTOR::DrawBuilded(const VECTOR2& viewMin, const VECTOR2& viewMax, IDirect3DSurface9* finalTarget) {
  // 1.
  if (slotCount_ == 0) {
    Error(ERR_GENERAL, "not created drawGroundCells for DrawBuilded", 0);
    return;
  }
  if (!GlobalGraph || !GlobalGraph->GetDevice()) return;
  GRAPH& g = *GlobalGraph;
  const VECTOR2 savedMin = g.GetViewportMin(), savedMax = g.GetViewportMax();
  const VECTOR2 savedOrigin = MapViewOrigin();
  IDirect3DSurface9* savedDepth = g.GetDepthSurface();
  MakeViewResident(viewMin, viewMax);
  PrefetchNearestCell(viewMin, viewMax);
  BakeOneDueCell(savedDepth);
  // 5. The view's ground pass on the final target.
  const HRESULT set = g.SetRenderTarget(finalTarget, savedMin, savedMax, savedDepth);
  if (FAILED(set)) Error(ERR_SET, "rendet target for DrawBuilded", int(set));
  MapViewOrigin() = savedOrigin;
  g.Clear(COLOR(0, 0, 0));
  DrawWindowMin = viewMin;
  DrawWindowMax = viewMax;
  DrawGroundLayer(viewMin, viewMax);
  DrawCachedCells(viewMin, viewMax, savedOrigin);
  CopyDueCellFromScreen(viewMin, viewMax, finalTarget, savedOrigin);
}

// Hands the slot's texture over to the cell and fills it from the cell's copy.
void SPRITE_COLLECTOR::ClaimCacheSlot(int slot, COLLECTOR_CELL& cell, const char* createText, const char* uploadText) {
  // The texture changes hands instead of being created anew; CreateRenderTarget replaces it only
  // when its format differs from that of the cell's copy. A cell without a copy still holds the
  // former cell's picture, which is never shown since DrawCachedCells skips cells that have no
  // copy.
  COLLECTOR_CELL* old = slots_[slot];
  cell.groundTarget = old->groundTarget;
  old->groundTarget = nullptr;
  slots_[slot] = &cell;
  cell.CreateRenderTarget();
  if (!cell.groundTarget) {
    Error(ERR_CREATE, createText, 0);
    return;
  }
  const HRESULT hr = UploadCopy(cell);
  if (FAILED(hr)) Error(ERR_COPY, uploadText, int(hr));
}

// Gives every visible cell without a video texture a slot. ChooseCacheSlot passes over visible
// cells, so a claim made earlier in this loop is not taken away by a later one.
void SPRITE_COLLECTOR::MakeViewResident(const VECTOR2& viewMin, const VECTOR2& viewMax) {
  const int c0 = CellX(viewMin.x), c1 = CellX(viewMax.x);
  const int r0 = CellY(viewMin.y), r1 = CellY(viewMax.y);
  // 2. Residency.
  GroundSlotMoves = 0;
  GroundCellsDrawn = 0;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      COLLECTOR_CELL& cell = GetCell(c, r);
      if (cell.groundTarget || !IsCellVisible(cell.centre, viewMin, viewMax)) continue;
      const int slot = ChooseCacheSlot(viewMin, viewMax);
      // Every slot holds a visible cell. This one goes without its picture for the frame, and the
      // loop continues with the others.
      if (slot < 0) {
        Error(ERR_GENERAL, "can't find cell for building for DrawBuilded()", 0);
        continue;
      }
      ++GroundSlotMoves;
      ClaimCacheSlot(slot, cell, "renderTargetGround0 for DrawBuilded()", "updateTexture0 for DrawBuilded()");
    }
}

void SPRITE_COLLECTOR::PrefetchNearestCell(const VECTOR2& viewMin, const VECTOR2& viewMax) {
  const VECTOR2 middle = (viewMin + viewMax) / 2.0f;
  const int c0 = CellX(viewMin.x), c1 = CellX(viewMax.x);
  const int r0 = CellY(viewMin.y), r1 = CellY(viewMax.y);
  // 3. Prefetch of the nearest cell just outside the view.
  const int slot = GroundSlotMoves < 2 ? ChooseCacheSlot(viewMin, viewMax) : -1;
  if (slot >= 0) {
    COLLECTOR_CELL* nearest = nullptr;
    float best = kFarAway;
    auto consider = [&](int c, int r) {
      // The ring around the view may lie off the map, for example column -1 when c0 is 0, so the
      // range is tested before GetCell.
      if (c < 0 || r < 0 || c >= columns_ || r >= rows_) return;
      COLLECTOR_CELL& cell = GetCell(c, r);
      if (cell.groundTarget) return;
      const float d = cell.centre.ApproxDistance(middle);
      if (d < best) {
        best = d;
        nearest = &cell;
      }
    };
    // The side columns run one row past the view at both ends and so include the corners; the loop
    // below needs only the columns of the view itself.
    for (int r = r0 - 1; r <= r1 + 1; ++r) {
      consider(c0 - 1, r);
      consider(c1 + 1, r);
    }
    for (int c = c0; c <= c1; ++c) {
      consider(c, r0 - 1);
      consider(c, r1 + 1);
    }
    // The new cell must be nearer to the middle than the one it displaces. Without this test two
    // cells outside the view could take the slot from each other frame after frame.
    if (nearest && best < slots_[slot]->centre.ApproxDistance(middle))
      ClaimCacheSlot(slot, *nearest, "renderTargetGround for drawbuilded", "updateTexture for drawbuilded");
  }
}

// Adds the waiting sprites of one slot's cell to its picture and reads the result back, one cell
// per call at most, because a readback makes the CPU wait for the GPU.
void SPRITE_COLLECTOR::BakeOneDueCell(IDirect3DSurface9* savedDepth) {
  GRAPH& g = *GlobalGraph;
  IDirect3DDevice9* device = g.GetDevice();
  // 4. The bake of one due cell off the screen (none while the editor's
  // switch stops the baking).
  for (int i = 0; i < slotCount_ && !g.IsNotBuildTerrain(); ++i) {
    COLLECTOR_CELL& cell = *slots_[i];
    if (!IsDueForBake(cell)) continue;
    // The counter is not reset here, so CopyDueCellFromScreen still finds the wait over later in
    // the same frame.
    if (!g.IsScaled() && g.IsFastReadback() && IsCellOnScreen(cell)) break;  // copied from the screen below
    const VECTOR3 savedScale = g.GetScale();
    g.SetScale(VECTOR3(1.0f, 1.0f, 1.0f));
    TEXTURE* aside = nullptr;
    // A DXT1 texture cannot be rendered into. It is set aside, a renderable one takes its place,
    // and the old picture is drawn into that as a quad further down.
    if (cell.groundTarget && cell.groundTarget->GetFormat() == D3DFMT_DXT1) {
      aside = cell.groundTarget;
      cell.groundTarget = MakeTexture(g.GetBuildedPixelFormat(), kRenderTargetFlags);
    }
    IDirect3DSurface9* surface = cell.groundTarget ? cell.groundTarget->GetSurface() : nullptr;
    const HRESULT set = surface ? g.SetRenderTarget(surface, VECTOR2(0, 0), VECTOR2(kCellPixels, kCellPixels),
                                                    savedDepth)
                                : E_FAIL;
    if (FAILED(set)) {
      Error(ERR_SET, "rendet target for DrawBuilded", int(set));
      delete aside;
      g.SetScale(savedScale);
      return;
    }
    device->Clear(0, nullptr, D3DCLEAR_TARGET | (cell.groundCopy ? 0 : D3DCLEAR_ZBUFFER), 0xFF000000u, 0.0f, 0);
    // GetRenderTargetData needs a destination of the target's own format, so a DXT1 copy is
    // replaced by an empty one. Its picture is not lost: `aside` still holds it.
    if (!cell.groundCopy || cell.groundCopy->GetFormat() == D3DFMT_DXT1) {
      delete cell.groundCopy;
      cell.groundCopy = MakeTexture(g.GetBuildedPixelFormat(), kSystemFlags);
    }
    if (aside) {
      // The old picture goes down first, at (0, 0) since the target is the cell itself, so that
      // the new sprites come out on top of it.
      SetCacheQuadStates(device);
      DrawCellQuad(*aside, VECTOR2(0, 0));
      EndCacheQuadStates(device);
      delete aside;
    }
    const VECTOR2 corner = CornerOf(cell);
    MapViewOrigin() = corner;
    DrawWindowMin = corner;
    DrawWindowMax = corner + VECTOR2(kCellPixels, kCellPixels);
    DrawGroundLayer(DrawWindowMin, DrawWindowMax);
    DrawListLive(cell.builded);
    DrawListLive(cell.alphaBuilded);
    const HRESULT hr = cell.groundCopy ? device->GetRenderTargetData(surface, cell.groundCopy->GetSurface()) : E_FAIL;
    // The lists are emptied only after the picture has reached system memory. On a failure the
    // sprites stay listed and DrawCachedCells goes on drawing them live.
    if (FAILED(hr)) {
      Error(ERR_COPY, "GetRenderTargetData0 for DrawBuilded", int(hr));
    } else {
      cell.builded.Clear();
      cell.alphaBuilded.Clear();
    }
    // Reset after a failed readback too, so the next try waits its turn again instead of repeating
    // every frame.
    GroundBakeWait = 0;
    g.SetScale(savedScale);
    return;
  }
}

void SPRITE_COLLECTOR::DrawCachedCells(const VECTOR2& viewMin, const VECTOR2& viewMax, const VECTOR2& savedOrigin) {
  IDirect3DDevice9* device = GlobalGraph->GetDevice();
  // 6. The cached cells, then what is not baked yet, live within each cell.
  SetCacheQuadStates(device);
  for (int i = 0; i < slotCount_; ++i) {
    COLLECTOR_CELL& cell = *slots_[i];
    // The copy is required as well as the texture: it shows that the cell has been baked, while a
    // target alone may hold another cell's picture.
    if (!cell.groundCopy || !cell.groundTarget || !IsCellVisible(cell.centre, viewMin, viewMax)) continue;
    DrawCellQuad(*cell.groundTarget, CornerOf(cell) - savedOrigin);
    ++GroundCellsDrawn;
  }
  EndCacheQuadStates(device);
  // A sprite may be larger than its cell. Clipping to the cell gives the same cut as the edge of
  // the bake's texture, so the look does not change when the cell is baked.
  device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
  for (int i = 0; i < slotCount_; ++i) {
    COLLECTOR_CELL& cell = *slots_[i];
    if (!HasBuilded(cell) || !IsCellVisible(cell.centre, viewMin, viewMax)) continue;
    const VECTOR2 a = CornerOf(cell);
    const VECTOR2 lo(std::max(a.x, viewMin.x), std::max(a.y, viewMin.y));
    const VECTOR2 hi(std::min(a.x + kCellPixels, viewMax.x), std::min(a.y + kCellPixels, viewMax.y));
    // Map to screen: for a cell with corner x 256 and a view from 200 to 1000 with origin 200, the
    // clip runs from 56 to 312.
    const RECT clip{TruncToInt(lo.x - savedOrigin.x), TruncToInt(lo.y - savedOrigin.y),
                    TruncToInt(hi.x - savedOrigin.x), TruncToInt(hi.y - savedOrigin.y)};
    device->SetScissorRect(&clip);
    DrawListLive(cell.builded);
    DrawListLive(cell.alphaBuilded);
  }
  // Left on, the last cell's rectangle would go on clipping whatever is drawn next.
  device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
}

void SPRITE_COLLECTOR::CopyDueCellFromScreen(const VECTOR2& viewMin, const VECTOR2& viewMax,
                                             IDirect3DSurface9* finalTarget, const VECTOR2& savedOrigin) {
  GRAPH& g = *GlobalGraph;
  IDirect3DDevice9* device = g.GetDevice();
  const int c0 = CellX(viewMin.x), c1 = CellX(viewMax.x);
  const int r0 = CellY(viewMin.y), r1 = CellY(viewMax.y);
  // 7. A due cell wholly on the screen is copied from the final target.
  if (g.IsScaled() || !g.IsFastReadback() || !finalTarget) return;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      COLLECTOR_CELL& cell = GetCell(c, r);
      // IsDueForBake advances the shared counter, so it is asked last and only cells wholly on the
      // screen count here.
      if (!IsCellOnScreen(cell) || !IsDueForBake(cell)) continue;
      // The copy is renewed before CreateRenderTarget, which takes its format from it; in the
      // other order a DXT1 target would be kept, and StretchRect could not write to it.
      if (!cell.groundCopy || cell.groundCopy->GetFormat() == D3DFMT_DXT1) {
        delete cell.groundCopy;
        cell.groundCopy = MakeTexture(g.GetBuildedPixelFormat(), kSystemFlags);
        if (!cell.groundCopy) {
          Error(ERR_CREATE, "system memory texture for DrawBuilded", 0);
          return;
        }
      }
      cell.CreateRenderTarget();
      if (!cell.groundTarget) {
        Error(ERR_CREATE, "renderTargetGround texture for DrawBuilded", 0);
        return;
      }
      const VECTOR2 a = CornerOf(cell) - savedOrigin;
      const LONG left = TruncToInt(a.x), top = TruncToInt(a.y);
      const RECT from{left, top, WrapAdd(left, kCellPixels), WrapAdd(top, kCellPixels)};
      // The screen already shows the cached quad with the live sprites over it, so one copy of 256
      // x 256 pixels holds old and new together.
      HRESULT hr = device->StretchRect(finalTarget, &from, cell.groundTarget->GetSurface(), nullptr, D3DTEXF_NONE);
      if (FAILED(hr)) {
        Error(ERR_COPY, "StretchRect for DrawBuilded", int(hr));
        return;
      }
      hr = device->GetRenderTargetData(cell.groundTarget->GetSurface(), cell.groundCopy->GetSurface());
      if (FAILED(hr)) {
        Error(ERR_COPY, "GetRenderTargetData for DrawBuilded", int(hr));
        return;
      }
      // Reached only when both copies succeeded; the error returns above leave the sprites listed,
      // to be drawn live. One cell per call is enough.
      cell.builded.Clear();
      cell.alphaBuilded.Clear();
      GroundBakeWait = 0;
      return;
    }
}

// A single move counts as normal scrolling and gives 0; from 2 on, the number itself is returned.
int SPRITE_COLLECTOR::GetBuildState() const { return GroundSlotMoves >= 2 ? GroundSlotMoves : 0; }

int SPRITE_COLLECTOR::DebugDrawCache() const {
  if (GlobalGraph) {
    const VECTOR2 viewMin = MapViewOrigin();
    const VECTOR2 viewMax = viewMin + GlobalGraph->GetScreenSize();
    for (int i = 0; i < slotCount_; ++i) {
      const COLLECTOR_CELL& cell = *slots_[i];
      // Each cell becomes a point on a small map at 3 pixels per cell, starting at (10, 10):
      // centre (384, 128) gives (14.5, 11.5). White marks cells in view, red the other slots.
      const VECTOR2 at = cell.centre / float(kCellPixels) * 3.0f + VECTOR2(10.0f, 10.0f);
      GlobalGraph->DrawBigPixel(at, IsCellVisible(cell.centre, viewMin, viewMax) ? COLOR_WHITE : COLOR_RED);
    }
  }
  return GroundCellsDrawn;
}

void GROUND_CACHE_OBJECTS::ReleaseDeviceObjects() {
  if (GlobalSpriteCollector) GlobalSpriteCollector->ReleaseCellTextures();
}

void GROUND_CACHE_OBJECTS::RestoreDeviceObjects() {
  if (GlobalSpriteCollector) GlobalSpriteCollector->RestoreDeviceObjects();
}
