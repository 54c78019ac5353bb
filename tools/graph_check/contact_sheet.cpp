/*
 * Draws the frames of one sprite type as a grid. LoadType picks the loader by the file's
 * extension; DrawContactSheet then goes through the frames twice, first to fetch textures and find
 * a cell large enough for all of them, then to draw. GlobalGraph names the given renderer from
 * before the first texture fetch until the type is destroyed.
 */
#include "tools/graph_check/contact_sheet.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "engine/foundation/resource.h"
#include "engine/render/graph.h"
#include "engine/world/vid_surface.h"

namespace {

constexpr int kCellGap = 2;

bool IsImageName(const std::string& file) {
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = file.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* e : {"jpg", "tiff", "gif", "png", "tga", "bmp"})
    if (ext == e) return true;
  return false;
}

std::unique_ptr<VID_SURFACE> LoadType(const std::string& file, FILE* err) {
  if (IsImageName(file)) return std::unique_ptr<VID_SURFACE>(VID_SURFACE::CreateFromImage(nullptr, nullptr, file.c_str()));
  RESOURCE r;
  uint16_t format = 0, speed = 0;
  int16_t frames = 0, width = 0, height = 0;
  // The head's values are read in the order they are stored, and the chain stops at the first that
  // fails. A negative frame count is refused.
  if (r.OpenUserFile(file.c_str(), FourCC("VID ")) != 0 || r.FindFirst(FourCC("HEAD")) != RES_FOUND ||
      !r.ReadUInt16(format) || !r.ReadUInt16(speed) || !r.ReadInt16(frames) || !r.ReadInt16(width) ||
      !r.ReadInt16(height) || frames < 0) {
    std::fprintf(err, "graph-check: %s is not a sprite-type file\n", file.c_str());
    return nullptr;
  }
  if (!(format & 0x40)) {
    std::fprintf(err, "graph-check: %s is not a surface sprite type\n", file.c_str());
    return nullptr;
  }
  auto v = std::make_unique<VID_SURFACE>();
  v->Name = file.c_str();
  v->FileName = file.c_str();
  v->SetFileHead(format, speed, frames, width, height);
  v->Load(r);
  return v;
}

}  // namespace

bool DrawContactSheet(GRAPH& g, const std::string& file, FILE* out, FILE* err) {
  std::unique_ptr<VID_SURFACE> v = LoadType(file, err);
  if (!v) return false;
  GRAPH* oldGraph = GlobalGraph;
  GlobalGraph = &g;
  int cellW = v->FrameWidth, cellH = v->FrameHeight;
  // A frame may reach beyond the type's own size: Left 4 and Width 40 widen a 32-wide cell to 44.
  for (int f = 0; v->Frames && f < v->noCadr; ++f) {
    v->Frames[f].GetTexture(v.get(), 0);
    cellW = std::max<int>(cellW, v->Frames[f].Left + v->Frames[f].Width);
    cellH = std::max<int>(cellH, v->Frames[f].Top + v->Frames[f].Height);
  }
  cellW = std::max(cellW, 1) + kCellGap;
  cellH = std::max(cellH, 1) + kCellGap;
  // At least one column, since the frame number is divided by it below. A screen 640 wide with
  // cells of 46 has 13 columns, which puts frame 15 in column 2 of row 1, both counted from 0.
  const int columns = std::max(1, int(g.GetScreenX()) / cellW);
  g.Clear(COLOR(96, 96, 96));
  int drawn = 0;
  for (int f = 0; v->Frames && f < v->noCadr; ++f) {
    const CADR_DATA& frame = v->Frames[f];
    const int x = (f % columns) * cellW + kCellGap / 2, y = (f / columns) * cellH + kCellGap / 2;
    g.DrawRect(VECTOR2(float(x), float(y)), VECTOR2(float(x + cellW - kCellGap), float(y + cellH - kCellGap)),
               COLOR(64, 64, 64));
    // A frame without a texture keeps its empty cell, so later frames stay in place.
    if (!frame.Texture) continue;
    const RECT source{0, 0, frame.Width, frame.Height};
    const RECT dest{x + frame.Left, y + frame.Top, x + frame.Left + frame.Width, y + frame.Top + frame.Height};
    // Transparent pixels show the sheet behind them.
    g.SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    if (SUCCEEDED(frame.Texture->Draw(&dest, &source, nullptr))) ++drawn;
  }
  std::fprintf(out, "%s: %i frames, %i drawn in cells of %i x %i\n", file.c_str(), int(v->noCadr), drawn,
               cellW - kCellGap, cellH - kCellGap);
  // The type goes while GlobalGraph still names the renderer its textures were fetched under.
  v.reset();
  GlobalGraph = oldGraph;
  return true;
}
