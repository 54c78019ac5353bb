// HEIGHT_GRID: the map's coarse model of the ground and of tall objects, a
// raster of 8 x 8 map-unit cells in two int16 layers. Layer 0 is the ground
// the map file stores and the editor paints; layer 1 is raised and cleared at
// run time by sprites whose types mark their own height. Every query clamps a
// point to the border cells; the writers act only on points inside the map.
// Each layer is stored in tiles of 8 x 4 cells, one 64-byte cache line each,
// so that the cells of a footprint and the two around it (a window of about
// 7 x 6 for a unit) lie in two to four lines however large the map is. Layer
// 1 stays 0 but where sprites mark it: a bit per tile tells whether it was
// ever written there, and its cells are read only in such tiles. The frame
// walk fetches the lines of a sprite's window a few sprites ahead of its
// step (Fetch). A small array holds the highest value of each tile, so that
// the test whether any cell of a footprint is above a height reads the cells
// only of tiles that reach it. The arrays are zeroed pages of the system, so
// that a new grid costs no writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/foundation/vectors.h"

class STREAM;
class VID;

// Map units per cell side.
constexpr int kGridZCell = 8;
// The most cells the grid has along a side.
constexpr int kMaxHeightGridCells = 65536;

class HEIGHT_GRID {
 public:
  // A rectangle of cells, both corners included.
  struct CELLS {
    int c0 = 0, r0 = 0, c1 = -1, r1 = -1;
  };

  // Frees both layers and makes them anew, all 0, for a map of the size.
  void Create(const VECTOR2& mapSize);
  // The cells Create makes along a side of the map of this length.
  static int CellsAlong(float mapSide);

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }
  // A cell of a layer (0 or 1); the cell must lie in the grid. A writable
  // cell is written before the grid is next read.
  int16_t At(int layer, int column, int row) const {
    const size_t tile = TileIndex(column, row);
    if (layer == 0) return ground_[tile].cells[InTile(column, row)];
    return IsMarked(tile) ? marks_[tile].cells[InTile(column, row)] : int16_t(0);
  }
  int16_t& At(int layer, int column, int row) {
    const size_t tile = TileIndex(column, row);
    tops_[tile] = kUnknownTop;
    if (layer == 0) {
      groundWritten_ = true;
      return ground_[tile].cells[InTile(column, row)];
    }
    marked_[tile / 64] |= uint64_t(1) << (tile % 64);
    return marks_[tile].cells[InTile(column, row)];
  }
  // The larger of the two layers in a cell of the grid.
  int Top(int column, int row) const;

  // The cell column and row of a point, clamped to the grid.
  int ColumnOf(float x) const;
  int RowOf(float y) const;

  // The larger of the two layers in the point's cell.
  float GetGridZ(const VECTOR2& point) const;
  // Layer 0 or layer 1 of the point's cell is above the point's z.
  bool IsBelowGridZ(const VECTOR3& point) const;
  // How high tall cells in front of a point (further down the screen, up to
  // 32 rows) reach, in steps of one cell: the first row, from the furthest,
  // whose cell is at least as high as its distance in map units.
  float GetCoverHeight(float x, float y) const;
  // The confirmed height under a type's footprint.
  float GetVidGroundZ(const VID* vid, const VECTOR2& position, DIRECTION direction) const;
  // 0 when the footprint fits at the position's height, 1 when the ground is
  // too high, 2 (P_ZeroZ types) when it is too low.
  int TestGridZ(const VID* vid, const VECTOR3& position, DIRECTION direction) const;
  // The neighbour directions the grid leaves open, one bit each.
  int GetFreeDirections(const VID* vid, const VECTOR3& position) const;
  // Fetches into the cache the cells the queries above read for a type at a
  // position: its footprint and the two cells around it.
  void Fetch(const VID* vid, const VECTOR2& position) const;

  // Layer 0 as the map file stores it: row by row, each cell a little-endian
  // int16. Reading fails (and leaves the grid as it was made, all 0) when the
  // stream holds less.
  bool ReadGround(STREAM& stream);
  bool WriteGround(STREAM& stream) const;
  // Whether some cell of layer 0 is not 0.
  bool HasGround() const;

  // Writers: raise a cell of layer 0 or 1 to the point's z (truncated) when
  // that is higher; clear a layer 1 cell that holds exactly that height.
  // Points outside the map are ignored. Layer 1 counts the marks that stand
  // in each cell, and those of them at the cell's height: Raise of layer 1
  // adds one; Clear1 takes one away, and the cell's height with it only
  // when no other mark stands at that height. It answers whether it took
  // the height while lower marks still stand in the cell: the cell is then
  // kept among the lost cells, and the marks standing there are to be
  // raised again (Remark1) before the lost cells are forgotten.
  void Raise(int layer, const VECTOR3& point);
  bool Clear1(const VECTOR3& point);
  // Raises a lost cell of layer 1 as Raise does, for a mark that is counted
  // already; other cells are left as they are.
  void Remark1(const VECTOR3& point);
  void ForgetLostCells();

  // The footprint rectangles of a type at a place: one, or two for P_Noise
  // types. Returns their number.
  int Footprint(const VID* vid, const VECTOR2& position, DIRECTION direction, CELLS out[2]) const;

 private:
  // The cells around a centre within a half extent, each component above 3
  // narrowed by 3.
  CELLS RectAround(const VECTOR2& centre, VECTOR2 half) const;
  bool Inside(const VECTOR3& point) const;
  // The cell of a point inside the map, for the writers; false outside.
  bool WriterPlace(const VECTOR3& point, int* column, int* row) const;
  int ConfirmedHeight(const CELLS* rects, int count) const;
  // The step test of a P_ZeroZ type against a height: 0, 1 (too high) or 2.
  static int StepTest(const VID* vid, float height, float z);
  // The highest value of both layers over the cells of a rectangle that lie
  // in the grid, -16383 when none does.
  int HighestIn(int c0, int r0, int c1, int r1) const;
  // Whether a cell of the rectangle (clipped to the grid) is above z.
  bool AnyAbove(int c0, int r0, int c1, int r1, float z) const;

  static constexpr int kTileShiftX = 3;
  static constexpr int kTileShiftY = 2;
  static constexpr int kTileWidth = 1 << kTileShiftX;
  static constexpr int kTileHeight = 1 << kTileShiftY;
  struct alignas(64) TILE {
    int16_t cells[kTileWidth * kTileHeight];
  };
  // The marks standing in each cell of layer 1, and those of them at the
  // cell's height, in one cache line a tile; a count stays at its largest
  // once it gets there (the cell's height then goes with a clear at it, and
  // the marks around are raised again).
  struct alignas(64) COUNT_TILE {
    uint8_t marks[kTileWidth * kTileHeight];
    uint8_t atTop[kTileWidth * kTileHeight];
  };
  static constexpr uint8_t kMostMarks = UINT8_MAX;
  static uint32_t CellId(size_t tile, int i) { return uint32_t(tile * kTileWidth * kTileHeight) + uint32_t(i); }
  // A layer 1 cell by its tile and its place in the tile: read, and written
  // as At hands it out for writing.
  int16_t MarkAt(size_t tile, int i) const { return IsMarked(tile) ? marks_[tile].cells[i] : int16_t(0); }
  void WriteMark(size_t tile, int i, int16_t z) {
    tops_[tile] = kUnknownTop;
    marked_[tile / 64] |= uint64_t(1) << (tile % 64);
    marks_[tile].cells[i] = z;
  }
  // Raises the layer 1 cell of a point to its height, counting the mark
  // when `counted`.
  void RaiseMark(const VECTOR3& point, bool counted);
  // A tile's highest value not yet known since a cell was handed out for
  // writing; a tile that holds it in truth is counted again at each read.
  static constexpr int16_t kUnknownTop = INT16_MAX;
  size_t TileIndex(int column, int row) const {
    return size_t(row >> kTileShiftY) * size_t(tileColumns_) + size_t(column >> kTileShiftX);
  }
  bool IsMarked(size_t tile) const { return (marked_[tile / 64] >> (tile % 64)) & 1; }
  // The highest value of both layers in the tile of a cell.
  int16_t TileTop(int column, int row) const;
  static int InTile(int column, int row) {
    return ((row & (kTileHeight - 1)) << kTileShiftX) | (column & (kTileWidth - 1));
  }

  // Zeroed pages of the system, page-aligned (so aligned for the tiles).
  class ZEROED_BLOCK {
   public:
    ZEROED_BLOCK() = default;
    ZEROED_BLOCK(ZEROED_BLOCK&& other) noexcept { *this = std::move(other); }
    ZEROED_BLOCK& operator=(ZEROED_BLOCK&& other) noexcept;
    ~ZEROED_BLOCK() { Make(0); }
    // Frees the pages held and takes new ones of the size; null for 0 bytes.
    unsigned char* Make(size_t bytes);

   private:
    unsigned char* pages_ = nullptr;
    size_t bytes_ = 0;
  };

  ZEROED_BLOCK groundBlock_;
  ZEROED_BLOCK markBlock_;
  ZEROED_BLOCK markedBlock_;
  ZEROED_BLOCK topBlock_;
  ZEROED_BLOCK countBlock_;
  TILE* ground_ = nullptr;  // layer 0
  TILE* marks_ = nullptr;   // layer 1, read only in the tiles marked
  uint64_t* marked_ = nullptr;
  int16_t* tops_ = nullptr;
  COUNT_TILE* counts_ = nullptr;  // the marks of layer 1 per cell
  // The cells of layer 1 whose height a clear took while lower marks stood
  // in them, until they are forgotten.
  std::vector<uint32_t> lost_;
  size_t tileCount_ = 0;
  int tileColumns_ = 0;
  int width_ = 0;
  int height_ = 0;
  VECTOR2 size_;
  // A cell of layer 0 was handed out for writing since the grid was made.
  bool groundWritten_ = false;
};
