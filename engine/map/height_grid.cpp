/*
 * Holds the heights of the ground and of sprite marks in two layers of cells and answers what lies
 * under, beside or between points of the map. Queries turn a place into cells clamped to the grid
 * and read both layers; a cached highest value per tile lets some of them pass over low tiles, and
 * every write drops that value. Layer 1 writers also count the marks in a cell, so that clearing
 * one keeps the height another still holds. When a clear does uncover lower marks, they must be
 * raised again before the lost cells are forgotten. The MAP methods at the end work on the map's
 * own grid.
 */
#include "engine/map/height_grid.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/foundation/error_log.h"
#include "engine/foundation/int_arith.h"
#include "engine/foundation/script_work.h"
#include "engine/foundation/stream.h"
#include "engine/map/map.h"
#include "engine/world/vid.h"
#include "platform/base/memory.h"

namespace {

// Start values of the searches: lower than any cell can hold.
constexpr int kNoHeight = -999999;
constexpr int kNoRegionHeight = -16383;
// A new highest value counts once another lies within this many units.
constexpr int kConfirmSpan = 7;
// Half extents above this are narrowed by it, so that neighbours touching
// at their edges do not stand on each other's cells.
constexpr float kFootprintInset = 3.0f;
// Rows in front of a point that can hide it.
constexpr int kCoverRows = 32;
// One sample of a segment per this many units along its longer axis.
constexpr float kSegmentStep = 12.0f;
// The largest grid side in cells (kMaxHeightGridCells): a map of more than
// 2^19 units a side is not a map this grid stands for.
int CellCount(float size) {
  // Rounds a part cell of whole units up: 100 units give 107 / 8, so 13 cells. A side of 0 gives 7
  // / 8, which floors to no cells, and the negated test below sends NaN to 0 as well.
  double cells = std::floor((double(size) + 7.0)) / kGridZCell;
  if (!(cells > 0.0)) return 0;
  return int(std::min(std::floor(cells), double(kMaxHeightGridCells)));
}

// The running pair of the confirmed-height walk.
struct CONFIRMED {
  int highest = kNoHeight;
  int confirmed = kNoHeight;
  bool changed = false;

  // A height counts only when two values lie within 7 of each other, so a lone spike is passed
  // over. The values 0, 0, 40, 0 give 0; with 36 after the 40 the result is 40. The outcome
  // depends on the order of the values, since each is compared only with the highest so far.
  void Add(int v) {
    if (v > highest) {
      const int rise = v - highest;
      highest = v;
      if (rise < kConfirmSpan) Confirm(v);
    } else if (highest - v < kConfirmSpan) {
      Confirm(highest);
    }
  }
  void Confirm(int v) {
    confirmed = v;
    changed = true;
  }
  // When no two values came close enough, the plain highest stands in.
  int Result() const { return changed ? confirmed : highest; }
};

}  // namespace

HEIGHT_GRID::ZEROED_BLOCK& HEIGHT_GRID::ZEROED_BLOCK::operator=(ZEROED_BLOCK&& other) noexcept {
  if (this != &other) {
    // The pages held must go before the pointer is overwritten, and the other block is left with
    // null and 0 so that its destructor does not free the same pages.
    Make(0);
    pages_ = std::exchange(other.pages_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

unsigned char* HEIGHT_GRID::ZEROED_BLOCK::Make(size_t bytes) {
  // Freed with the byte count they were taken with, which is why bytes_ must keep step with
  // pages_. The old contents are gone before the new pages are taken.
  plat::FreeZeroedPages(pages_, bytes_);
  pages_ = static_cast<unsigned char*>(plat::AllocateZeroedPages(bytes));
  bytes_ = pages_ ? bytes : 0;
  if (bytes > 0 && !pages_) FatalStop("!!!ERROR!!! GridZ: not enough memory for %zu bytes", bytes);
  return pages_;
}

int HEIGHT_GRID::CellsAlong(float mapSide) { return CellCount(mapSide); }

void HEIGHT_GRID::Create(const VECTOR2& mapSize) {
  size_ = mapSize;
  width_ = CellCount(mapSize.x);
  height_ = CellCount(mapSize.y);
  // Tile counts round up, so border tiles may hold cells beyond the grid: 13 x 13 cells take 2 x 4
  // tiles. Those spare cells stay 0.
  tileColumns_ = (width_ + kTileWidth - 1) >> kTileShiftX;
  const size_t tileRows = size_t((height_ + kTileHeight - 1) >> kTileShiftY);
  tileCount_ = size_t(tileColumns_) * tileRows;
  // All 0, cells, marks and tops alike: the system's zeroed memory is the grid.
  ground_ = reinterpret_cast<TILE*>(groundBlock_.Make(tileCount_ * sizeof(TILE)));
  marks_ = reinterpret_cast<TILE*>(markBlock_.Make(tileCount_ * sizeof(TILE)));
  marked_ = reinterpret_cast<uint64_t*>(markedBlock_.Make((tileCount_ + 63) / 64 * sizeof(uint64_t)));
  tops_ = reinterpret_cast<int16_t*>(topBlock_.Make(tileCount_ * sizeof(int16_t)));
  counts_ = reinterpret_cast<COUNT_TILE*>(countBlock_.Make(tileCount_ * sizeof(COUNT_TILE)));
  // The ids name cells of the former tile layout and would point at the wrong cells in the new
  // one.
  lost_.clear();
  groundWritten_ = false;
}

bool HEIGHT_GRID::ReadGround(STREAM& stream) {
  std::vector<unsigned char> row(size_t(width_) * 2);
  for (int r = 0; r < height_; ++r) {
    if (stream.Read(row.data(), int(row.size())) != 0) {
      // Rows read before the failure are already in the cells, so the whole grid is made anew,
      // layer 1 and its counts included.
      Create(size_);
      return false;
    }
    for (int c = 0; c < width_; ++c)
      ground_[TileIndex(c, r)].cells[InTile(c, r)] = int16_t(uint16_t(row[size_t(c) * 2] | row[size_t(c) * 2 + 1] << 8));
  }
  // The rows went straight into ground_ without passing through the writable At, so the cached
  // tile tops are still those of the old ground.
  std::fill(tops_, tops_ + tileCount_, kUnknownTop);
  groundWritten_ = true;
  return true;
}

bool HEIGHT_GRID::WriteGround(STREAM& stream) const {
  std::vector<unsigned char> row(size_t(width_) * 2);
  bool ok = true;
  for (int r = 0; r < height_; ++r) {
    for (int c = 0; c < width_; ++c) {
      const uint16_t v = uint16_t(At(0, c, r));
      row[size_t(c) * 2] = uint8_t(v);
      row[size_t(c) * 2 + 1] = uint8_t(v >> 8);
    }
    // The write stands before the && so that later rows are still written after a failure; ok
    // keeps the failure.
    ok = stream.Write(row.data(), int(row.size())) == 0 && ok;
  }
  return ok;
}

bool HEIGHT_GRID::HasGround() const {
  // Ground is only ever written through a writable cell.
  if (!groundWritten_) return false;
  // A written cell may hold 0 again, so the flag alone does not prove that there is ground.
  for (size_t t = 0; t < tileCount_; ++t)
    for (const int16_t cell : ground_[t].cells)
      if (cell != 0) return true;
  return false;
}

int HEIGHT_GRID::Top(int column, int row) const { return std::max(At(0, column, row), At(1, column, row)); }

int HEIGHT_GRID::ColumnOf(float x) const {
  // The negated comparison also sends NaN to column 0. On an empty grid the result would be -1 or
  // 0, neither of them a cell, so callers test IsEmpty first.
  if (!(x >= 0.0f)) return 0;
  if (x >= size_.x) return width_ - 1;
  // The minimum matters for sides with a fraction: 8.5 units make one cell, yet x = 8.2 would fall
  // in column 1.
  return std::min(int(x) / kGridZCell, width_ - 1);
}

int HEIGHT_GRID::RowOf(float y) const {
  if (!(y >= 0.0f)) return 0;
  if (y >= size_.y) return height_ - 1;
  return std::min(int(y) / kGridZCell, height_ - 1);
}

float HEIGHT_GRID::GetGridZ(const VECTOR2& point) const {
  if (IsEmpty()) return 0.0f;
  return float(Top(ColumnOf(point.x), RowOf(point.y)));
}

bool HEIGHT_GRID::IsBelowGridZ(const VECTOR3& point) const {
  if (IsEmpty()) return false;
  const int c = ColumnOf(point.x), r = RowOf(point.y);
  return float(At(0, c, r)) > point.z || float(At(1, c, r)) > point.z;
}

float HEIGHT_GRID::GetCoverHeight(float x, float y) const {
  if (IsEmpty()) return 0.0f;
  auto position = [](float v, float size) {
    if (!(v >= 0.0f)) return 0.0f;
    if (v >= size) return (size - 1.0f) / kGridZCell;
    return v / kGridZCell;
  };
  const int column = std::clamp(int(position(x, size_.x)), 0, width_ - 1);
  const int r0 = std::clamp(int(position(y, size_.y)), 0, height_ - 1);
  // Going from the furthest row inward, the first hit is the greatest reach. A cell 5 rows in
  // front covers the point up to 40 when it is at least 40 high; at 39 it does not count.
  for (int r = std::min(r0 + kCoverRows, height_ - 1); r >= r0; --r) {
    const int t = (r - r0) * kGridZCell;
    if (At(0, column, r) >= t || At(1, column, r) >= t) return float(t);
  }
  return 0.0f;
}

// A type 16 wide at x = 16 has its half of 8 narrowed to 5 and covers 11 to 21, columns 1 and 2.
// Its full edge at 24 would touch column 3, where a neighbour at x = 32 has its first cell.
HEIGHT_GRID::CELLS HEIGHT_GRID::RectAround(const VECTOR2& centre, VECTOR2 half) const {
  if (half.x > kFootprintInset) half.x -= kFootprintInset;
  if (half.y > kFootprintInset) half.y -= kFootprintInset;
  CELLS c;
  c.c0 = ColumnOf(centre.x - half.x);
  c.r0 = RowOf(centre.y - half.y);
  c.c1 = ColumnOf(centre.x + half.x);
  c.r1 = RowOf(centre.y + half.y);
  return c;
}

int HEIGHT_GRID::Footprint(const VID* vid, const VECTOR2& p, DIRECTION d, CELLS out[2]) const {
  if (!vid->IsNoise()) {
    out[0] = RectAround(p, VECTOR2(vid->SizeXYZ.x / 2.0f, vid->SizeXYZ.y / 2.0f));
    return 1;
  }
  // The two rectangles lie on opposite sides of the position, moved apart along the turned
  // direction; their own sides stay parallel to the grid. The direction has no effect on other
  // types.
  const VECTOR2 offset = d.RotateScreen(VECTOR2(0.0f, 0.27f * vid->LoadedSize.y));
  const VECTOR2 half(0.6f * vid->LoadedSize.x, 0.3f * vid->LoadedSize.y);
  out[0] = RectAround(p + offset, half);
  out[1] = RectAround(p - offset, half);
  return 2;
}

int HEIGHT_GRID::ConfirmedHeight(const CELLS* rects, int count) const {
  CONFIRMED walk;
  for (int i = 0; i < count; ++i)
    for (int r = rects[i].r0; r <= rects[i].r1; ++r)
      for (int c = rects[i].c0; c <= rects[i].c1; ++c) {
        walk.Add(At(0, c, r));
        walk.Add(At(1, c, r));
      }
  return walk.Result();
}

float HEIGHT_GRID::GetVidGroundZ(const VID* vid, const VECTOR2& position, DIRECTION direction) const {
  if (IsEmpty() || !vid) return 0.0f;
  CELLS rects[2];
  // Both rectangles go through one confirming walk here, while TestGridZ judges each by itself.
  const int count = Footprint(vid, position, direction, rects);
  return float(ConfirmedHeight(rects, count));
}

int HEIGHT_GRID::StepTest(const VID* vid, float height, float z) {
  // Both limits are inclusive: with MoveUpZ at 10 and z at 2, a height of 12 still passes and 13
  // gives 1.
  if (height - z > vid->MoveUpZ) return 1;
  if (z - height > vid->MoveDownZ) return 2;
  return 0;
}

int16_t HEIGHT_GRID::TileTop(int column, int row) const {
  const size_t tile = TileIndex(column, row);
  int16_t& top = tops_[tile];
  if (top == kUnknownTop) {
    // Reckoned on the first read after a write and then kept, although the method is const. In a
    // tile never marked, layer 1 reads as 0, so the top is at least 0 there even over negative
    // ground.
    top = INT16_MIN;
    for (const int16_t cell : ground_[tile].cells) top = std::max(top, cell);
    if (IsMarked(tile)) {
      for (const int16_t cell : marks_[tile].cells) top = std::max(top, cell);
    } else {
      top = std::max(top, int16_t(0));
    }
  }
  return top;
}

bool HEIGHT_GRID::AnyAbove(int c0, int r0, int c1, int r1, float z) const {
  c0 = std::max(c0, 0);
  r0 = std::max(r0, 0);
  c1 = std::min(c1, width_ - 1);
  r1 = std::min(r1, height_ - 1);
  // Tile by tile: only a tile whose highest value is above z has its cells
  // of the rectangle read.
  for (int tr = r0 & ~(kTileHeight - 1); tr <= r1; tr += kTileHeight)
    for (int tc = c0 & ~(kTileWidth - 1); tc <= c1; tc += kTileWidth) {
      // A high top only makes the tile worth reading, because the cell that holds it may lie
      // outside the rectangle.
      if (!(float(TileTop(tc, tr)) > z)) continue;
      for (int r = std::max(r0, tr); r <= std::min(r1, tr + kTileHeight - 1); ++r)
        for (int c = std::max(c0, tc); c <= std::min(c1, tc + kTileWidth - 1); ++c)
          if (float(At(0, c, r)) > z || float(At(1, c, r)) > z) return true;
    }
  return false;
}

int HEIGHT_GRID::TestGridZ(const VID* vid, const VECTOR3& position, DIRECTION direction) const {
  if (!vid || vid->MoveMask == 0 || IsEmpty()) return 0;
  CELLS rects[2];
  const int count = Footprint(vid, VECTOR2(position.x, position.y), direction, rects);
  for (int i = 0; i < count; ++i) {
    // P_ZeroZ types follow the ground, so they are tested for steps up and down against the
    // confirmed height. For the others a single cell above z is enough to block, and low ground
    // does not.
    if (vid->IsZeroZ()) {
      const int result = StepTest(vid, float(ConfirmedHeight(&rects[i], 1)), position.z);
      if (result) return result;
    } else if (AnyAbove(rects[i].c0, rects[i].r0, rects[i].c1, rects[i].r1, position.z)) {
      return 1;
    }
  }
  return 0;
}

int HEIGHT_GRID::HighestIn(int c0, int r0, int c1, int r1) const {
  int highest = kNoRegionHeight;
  for (int r = std::max(r0, 0); r <= std::min(r1, height_ - 1); ++r)
    for (int c = std::max(c0, 0); c <= std::min(c1, width_ - 1); ++c) highest = std::max(highest, Top(c, r));
  return highest;
}

// Starts with all eight directions open and takes away the bit of each blocked one. The bits are
// 0x1 up the screen, 0x2 down, 0x4 left, 0x8 right, and for the corners 0x10 upper left, 0x20
// lower left, 0x40 upper right, 0x80 lower right.
int HEIGHT_GRID::GetFreeDirections(const VID* vid, const VECTOR3& position) const {
  int mask = 255;
  if (!vid || vid->MoveMask == 0 || IsEmpty()) return mask;
  // The plain footprint, whatever the type's properties.
  const CELLS f =
      RectAround(VECTOR2(position.x, position.y), VECTOR2(vid->SizeXYZ.x / 2.0f, vid->SizeXYZ.y / 2.0f));
  const float z = position.z;
  struct REGION {
    int c0, r0, c1, r1, bit;
  };
  if (!vid->IsZeroZ()) {
    // Only the four sides are tested, one cell deep, so the corner bits stay set. A strip beyond
    // the map has no cell above z and leaves its direction open.
    const REGION strips[] = {{f.c0, f.r0 - 1, f.c1, f.r0 - 1, 0x1},
                             {f.c0, f.r1 + 1, f.c1, f.r1 + 1, 0x2},
                             {f.c0 - 1, f.r0, f.c0 - 1, f.r1, 0x4},
                             {f.c1 + 1, f.r0, f.c1 + 1, f.r1, 0x8}};
    for (const REGION& s : strips)
      if (AnyAbove(s.c0, s.r0, s.c1, s.r1, z)) mask &= ~s.bit;
    return mask;
  }
  // Two cells deep, and judged by the plain highest value, not the confirmed one. A region wholly
  // outside the grid yields -16383, which the step test takes for a drop, so the map's edge closes
  // unless MoveDownZ is huge.
  const REGION regions[] = {{f.c0, f.r0 - 2, f.c1, f.r0 - 1, 0x1},
                            {f.c0, f.r1 + 1, f.c1, f.r1 + 2, 0x2},
                            {f.c0 - 2, f.r0, f.c0 - 1, f.r1, 0x4},
                            {f.c1 + 1, f.r0, f.c1 + 2, f.r1, 0x8},
                            {f.c1 + 1, f.r0 - 2, f.c1 + 2, f.r0 - 1, 0x40},
                            {f.c0 - 2, f.r0 - 2, f.c0 - 1, f.r0 - 1, 0x10},
                            {f.c1 + 1, f.r1 + 1, f.c1 + 2, f.r1 + 2, 0x80},
                            {f.c0 - 2, f.r1 + 1, f.c0 - 1, f.r1 + 2, 0x20}};
  for (const REGION& g : regions)
    if (StepTest(vid, float(HighestIn(g.c0, g.r0, g.c1, g.r1)), z)) mask &= ~g.bit;
  return mask;
}

void HEIGHT_GRID::Fetch(const VID* vid, const VECTOR2& position) const {
  if (!vid || IsEmpty()) return;
  // The plain footprint with the margin GetFreeDirections reads; a P_Noise
  // type's two rectangles lie within its size about the position.
  constexpr int kMargin = 2;
  const CELLS f = RectAround(position, VECTOR2(vid->SizeXYZ.x / 2.0f, vid->SizeXYZ.y / 2.0f));
  const int c0 = std::max(f.c0 - kMargin, 0), c1 = std::min(f.c1 + kMargin, width_ - 1);
  const int r0 = std::max(f.r0 - kMargin, 0), r1 = std::min(f.r1 + kMargin, height_ - 1);
  for (int tr = r0 & ~(kTileHeight - 1); tr <= r1; tr += kTileHeight)
    for (int tc = c0 & ~(kTileWidth - 1); tc <= c1; tc += kTileWidth) {
      const size_t tile = TileIndex(tc, tr);
      __builtin_prefetch(&ground_[tile]);
      // Queries do not read mark cells of unmarked tiles, so fetching those would only waste
      // cache.
      if (IsMarked(tile)) __builtin_prefetch(&marks_[tile]);
    }
}

bool HEIGHT_GRID::Inside(const VECTOR3& p) const {
  return p.x >= 0.0f && p.y >= 0.0f && p.x < size_.x && p.y < size_.y;
}

// Unlike the queries, writers do not clamp: a point outside must not change a border cell.
bool HEIGHT_GRID::WriterPlace(const VECTOR3& p, int* column, int* row) const {
  if (!Inside(p)) return false;
  *column = TruncToInt(p.x) / kGridZCell;
  *row = TruncToInt(p.y) / kGridZCell;
  // A point inside the map can still lie past the last cell when a side has a fraction or exceeds
  // the largest grid.
  return *column < width_ && *row < height_;
}

// Heights are held in 16 bits: a point beyond them marks the nearest one.
static int16_t HeightOf(float z) {
  // NaN ends here too. Below, the fraction is cut toward zero, so 40.9 and 40.2 are the same
  // height; raising and clearing must share this rounding for Clear1 to recognise its mark.
  if (!(z > -32768.0f)) return INT16_MIN;
  if (z >= 32767.0f) return INT16_MAX;
  return int16_t(int(z));
}

// A cell is handed out for writing only when it changes, so that a tile of
// layer 1 that nothing raised stays unread.
void HEIGHT_GRID::Raise(int layer, const VECTOR3& point) {
  if (layer == 1) {
    RaiseMark(point, true);
    return;
  }
  int c = 0, r = 0;
  if (!WriterPlace(point, &c, &r)) return;
  const int16_t z = HeightOf(point.z);
  // The const view matters: the writable At would drop the tile's cached top and set
  // groundWritten_ even when nothing is raised.
  if (z > std::as_const(*this).At(layer, c, r)) At(layer, c, r) = z;
}

// Marks at 40, 40 and 25 leave the cell at 40 with marks 3 and atTop 2. The first clear at 40 only
// lowers the counts to 2 and 1; the second sets the cell to 0 and reports it lost with one mark
// left. Remarking the 25 then restores that height and sets atTop to 1, while marks stays 1.
void HEIGHT_GRID::RaiseMark(const VECTOR3& point, bool counted) {
  int c = 0, r = 0;
  if (!WriterPlace(point, &c, &r)) return;
  const size_t tile = TileIndex(c, r);
  const int i = InTile(c, r);
  COUNT_TILE& counts = counts_[tile];
  if (counted) {
    if (counts.marks[i] < kMostMarks) ++counts.marks[i];
  } else if (std::find(lost_.begin(), lost_.end(), CellId(tile, i)) == lost_.end()) {
    // A mark raised again counts only where a clear took the cell's height:
    // elsewhere it stands in the cell's counts already.
    return;
  }
  const int16_t z = HeightOf(point.z);
  const int16_t cell = MarkAt(tile, i);
  if (z > cell) {
    WriteMark(tile, i, z);
    counts.atTop[i] = 1;
  } else if (z == cell && z != 0 && counts.atTop[i] < kMostMarks) {
    ++counts.atTop[i];
  }
}

void HEIGHT_GRID::Remark1(const VECTOR3& point) { RaiseMark(point, false); }

bool HEIGHT_GRID::Clear1(const VECTOR3& point) {
  int c = 0, r = 0;
  if (!WriterPlace(point, &c, &r)) return false;
  const size_t tile = TileIndex(c, r);
  const int i = InTile(c, r);
  COUNT_TILE& counts = counts_[tile];
  // Taken off before the height is looked at, because a mark lower than the cell leaves it too. A
  // count that reached 255 has lost the true number and is not lowered any more.
  if (counts.marks[i] > 0 && counts.marks[i] < kMostMarks) --counts.marks[i];
  const int16_t cell = MarkAt(tile, i);
  // A mark below the cell's height did not set it, so its going leaves the cell alone.
  if (cell == 0 || cell != HeightOf(point.z)) return false;
  // Another mark at the same height keeps the cell as it is.
  if (counts.atTop[i] > 1 && counts.atTop[i] < kMostMarks) {
    --counts.atTop[i];
    return false;
  }
  WriteMark(tile, i, 0);
  counts.atTop[i] = 0;
  if (counts.marks[i] == 0) return false;
  // Lower marks stand in the cell: theirs is the height now.
  lost_.push_back(CellId(tile, i));
  return true;
}

// To be called once the marks around are raised again; after it Remark1 changes nothing until
// another clear loses a height. RaiseMark searches this list from the start, so a long one slows
// every remark.
void HEIGHT_GRID::ForgetLostCells() { lost_.clear(); }

// ---- The map's ground, answered from its grid ----

void MAP::CreateGridZ() { gridZ_.Create(GetSize()); }


float MAP::GetGridZ(const VECTOR2& point) { return gridZ_.GetGridZ(point); }

float MAP::GetVidGroundZ(VID* vid, const VECTOR2& point, DIRECTION dir) {
  return gridZ_.GetVidGroundZ(vid, point, dir);
}

int MAP::TestGridZ(VID* vid, const VECTOR3& point, DIRECTION dir) { return gridZ_.TestGridZ(vid, point, dir); }

// Gives the same answer as TestGridZ and writes nothing to the grid.
int MAP::MarkSpriteGridZ(VID* vid, const VECTOR3& point, DIRECTION dir) { return TestGridZ(vid, point, dir); }

bool MAP::IsBelowGridZ(const VECTOR3& point) { return gridZ_.IsBelowGridZ(point); }

// Returns 0 for a free segment, else the approximate distance from the start to the first sample
// below the ground, at least 1 so that a hit is never 0. Segments under 12 units along both axes
// test the start alone.
int MAP::IsSegmentBlocked(const VECTOR3& from, const VECTOR3& to) {
  VECTOR3 d = to - from;
  const float n = std::max(std::fabs(d.x), std::fabs(d.y)) / kSegmentStep;
  // NaN or a segment too long to walk counts as one sample at the start.
  const int steps = n >= 1.0f && n < 1.0e6f ? int(n) : 0;
  if (steps == 0) return IsBelowGridZ(from) ? 1 : 0;
  // Dividing by n, not by steps, keeps the stride at 12 units on the longer axis. From (0, 0) to
  // (60, 24) n is 5 and the samples move by (12, 4.8) up to the end; at 66 units five samples stop
  // at 60 and the end itself is not tested. The start is not sampled either.
  d = d * (1.0f / n);
  VECTOR3 p = from;
  bool blocked = false;
  int k = 0;
  for (; k < steps && !blocked; ++k) {
    p = p + d;
    blocked = IsBelowGridZ(p);
  }
  // Each sample of the grid is charged to a script's run going on.
  script_work::Looked(k);
  if (!blocked) return 0;
  return std::max(1, TruncToInt((p - from).ApproxLength()));
}

float MAP::GetCoverHeight(float x, float y) const { return gridZ_.GetCoverHeight(x, y); }

int MAP::GetFreeDirections(VID* vid, const VECTOR3& point) { return gridZ_.GetFreeDirections(vid, point); }

// The mask never exceeds 255, so the narrowing loses nothing.
uint8_t MAP::BuildVidGridZ(VID* vid, const VECTOR3& point) { return uint8_t(GetFreeDirections(vid, point)); }

void MAP::FetchGround(const VID* vid, const VECTOR2& point) { gridZ_.Fetch(vid, point); }

void MAP::RaiseGridZ0(const VECTOR3& point) { gridZ_.Raise(0, point); }
void MAP::RaiseGridZ1(const VECTOR3& point) { gridZ_.Raise(1, point); }
void MAP::ClearGridZ1(const VECTOR3& point) {
  // Until the lower marks are raised again through RemarkGridZ1, the cell's layer 1 reads 0
  // although they still stand there.
  if (gridZ_.Clear1(point)) lostMarks_.Add(point);
}
void MAP::RemarkGridZ1(const VECTOR3& point) { gridZ_.Remark1(point); }
