// The map's debug overlay: the frame rate, the numbers of the sprite groups
// (in the editor, or in debug mode), and with the game constants' debug mode
// the renderer's counters, the height grid's lines, the boxes of the flagged
// sprites and the rail graph. The editor draws it after its own overlay.
#include <algorithm>

#include "engine/foundation/edition.h"
#include "engine/map/game_constants.h"
#include "engine/map/map.h"
#include "engine/media/sound.h"
#include "engine/render/cadr_data.h"
#include "engine/render/graph.h"
#include "engine/render/texture.h"
#include "engine/render/vid_surface.h"
#include "engine/world/ground_cache.h"
#include "engine/world/sprite_collector.h"

namespace {

// The grid's cells are 8 map units; a line runs across each cell's middle.
constexpr int kCell = 8;
// Half a cell, so that 8 * c + 4 is the middle of column c: 4 for column 0, 12 for column 1.
constexpr int kHalfCell = 4;
const COLOR kGridGrey(128, 128, 128);

// The world's hooks are function pointers that may be unset; a null one gives 0, so the printed
// row keeps its place and its number of values.
int CallOrZero(int (*f)()) { return f ? f() : 0; }

}  // namespace

// Each step joins the middle of cell c - 1 to the middle of cell c in the same row, which is why c
// starts at 1: for c = 1 the line runs from x 4 to x 12. The height is subtracted from y, so
// higher ground appears further up the screen. The view origin turns map units into screen
// positions.
void MAP::DrawGridLines() {
  const HEIGHT_GRID& grid = gridZ_;
  const VECTOR2 origin = *GetViewOrigin();
  // The higher of layers 0 and 1 counts, so one line per row serves both.
  auto height = [&grid](int c, int r) { return int(std::max(grid.At(0, c, r), grid.At(1, c, r))); };
  for (int r = 1; r < grid.GetHeight(); ++r) {
    for (int c = 1; c < grid.GetWidth(); ++c) {
      const float x1 = float(kCell * c - kHalfCell) - origin.x;
      const float y1 = float(kCell * r + kHalfCell - height(c - 1, r)) - origin.y;
      const float x2 = float(kCell * c + kHalfCell) - origin.x;
      const float y2 = float(kCell * r + kHalfCell - height(c, r)) - origin.y;
      // One end in the viewport is enough, so lines crossing its edge are still drawn while the
      // rest of the map costs no draw call.
      if (GlobalGraph->IsInViewportXY(x1, y1) || GlobalGraph->IsInViewportXY(x2, y2))
        GlobalGraph->DrawLineXY(x1, y1, x2, y2, kGridGrey);
    }
  }
}

// Gathers counters kept by several modules into one value. Byte totals become whole millions
// (1,000,000, not 2^20) by integer division, so anything below a million shows as 0.
MAP_DEBUG_STATS MAP::ReadDebugStats() const {
  constexpr int64_t kMillion = 1000000;
  MAP_DEBUG_STATS st;
  st.frameCounter = drawnFrames_;
  st.vertexBuffers = int(MeshVertexBytes / kMillion);
  st.frameTextureMillions = int(FrameTextureBytes / kMillion);
  // What the division above dropped: 2,345,678 bytes give 2 millions and a rest of 345678.
  st.frameTextureRest = int(FrameTextureBytes % kMillion);
  st.textureMillions = int(TEXTURE::GetTotalBytes() / kMillion);
  st.objects = uint32_t(DrawnTotal);
  st.vertices = uint32_t(VerticesDrawn);
  st.triangles = uint32_t(TrianglesDrawn);
  for (int layer = 0; layer < 5; ++layer) {
    st.draw[layer][0] = DrawnPerLayer[layer];
    st.draw[layer][1] = DrawRequests[layer];
  }
  st.lights[0] = ShadowsDrawn;
  // Tested here although DrawDebugInfo has already returned without a renderer, because this
  // method can also be called on its own.
  st.lights[1] = GlobalGraph ? GlobalGraph->GetLightFill() : 0;
  st.cacheDraw01[0] = GroundCellsDrawn;
  st.cacheDraw01[1] = BuiltTerrainDrawn;
  return st;
}

// Works from the least restricted part to the most: the frame rate needs only its flag, the group
// numbers the editor or debug mode, and everything after the second return needs debug mode plus a
// flag of its own.
void MAP::DrawDebugInfo() {
  if (!GlobalGraph) return;
  GRAPH& g = *GlobalGraph;
  const float left = g.GetViewportLeft();
  const float top = g.GetViewportTop();
  const float right = g.GetViewportRight();
  if (TestFlag(MAP_DRAW_FPS)) g.PrintfXY(left, top + 1, "%i", fps_);
  // Each group's members show the group's place in the ring.
  if (IsEditor() || GameConstants.debugMode) groups_.DrawNumbers();
  if (!GameConstants.debugMode) return;

  if (TestFlag(MAP_DEBUG_INFO)) {
    const MAP_DEBUG_STATS st = ReadDebugStats();
    g.PrintfXY(right - 20, top + 1, "%2i", GlobalSound ? GlobalSound->GetPlayingCount() : 0);
    g.PrintfXY(left, top + 20, "%i ver/tex %i/%i,%i(%i) obj/ver/tri %u/%u/%u", st.frameCounter, st.vertexBuffers,
               st.frameTextureMillions, st.frameTextureRest, st.textureMillions, st.objects, st.vertices,
               st.triangles);
    // Both hooks are called once, ahead of the branch, since either edition prints their results.
    const int cache = CallOrZero(MapWorld.DebugDrawCache);
    const int build = CallOrZero(MapWorld.GetBuildState);
    // The formats differ in their number of values, 12 here for the first row and 10 in the other
    // branch, which leaves out draw[0]. A change to a format needs the same change in its
    // arguments.
    if (IsLaterEdition()) {
      g.PrintfXY(left, top + 30,
                 "draw[0] %i/%i draw[1] %i/%i draw[2] %i/%i  draw[3] %i/%i  draw[4] %i/%i sLight %i,%i",
                 st.draw[0][0], st.draw[0][1], st.draw[1][0], st.draw[1][1], st.draw[2][0], st.draw[2][1],
                 st.draw[3][0], st.draw[3][1], st.draw[4][0], st.draw[4][1], st.lights[0], st.lights[1]);
      g.PrintfXY(left, top + 50, "%i %i   draw[0,1] %i, %i", cache, build, st.cacheDraw01[0], st.cacheDraw01[1]);
    } else {
      g.PrintfXY(left, top + 30, "draw[1] %i/%i draw[2] %i/%i  draw[3] %i/%i  draw[4] %i/%i sLight %i,%i",
                 st.draw[1][0], st.draw[1][1], st.draw[2][0], st.draw[2][1], st.draw[3][0], st.draw[3][1],
                 st.draw[4][0], st.draw[4][1], st.lights[0], st.lights[1]);
      g.PrintfXY(left, top + 50, "%i %i", cache, build);
    }
  }

  if (TestFlag(MAP_DEBUG_GRID) && gridZ_.GetWidth() > 0 && gridZ_.GetHeight() > 0) DrawGridLines();

  if (TestFlag(MAP_DEBUG_BOXES) && GlobalSpriteCollector && MapWorld.DrawEditorBox) {
    // The walk's position lives in this local, which FirstFlagged and NextFlagged both take; a
    // null sprite ends the walk.
    int cursor = 0;
    for (SPRITE* s = GlobalSpriteCollector->FirstFlagged(&cursor); s; s = GlobalSpriteCollector->NextFlagged(&cursor))
      MapWorld.DrawEditorBox(s);
  }

  if (TestFlag(MAP_DEBUG_RAILS) && MapWorld.DrawRailGraph) MapWorld.DrawRailGraph();
}
