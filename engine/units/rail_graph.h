// The rail network: dots (R_DOT) joined by links (R_LINK), the one graph
// RailMap (R_MAP) that makes, finds and indexes them, and R_POS, a place on
// the graph. Rails lay their end dots into it; trains ride it; the route
// searches over it live in route_search.h.
//
// Lengths along links are foreshortened: a step along y counts one and a
// half steps along x (ISqrt(dx^2 + dy^2 * 9 / 4)). Directions are DIRECTION
// bytes, 0 toward -y and 64 toward +x.
//
// Inside the graph dots point at each other; outside it (action lines,
// scripts, crossings kept across edits) a dot is named by a 32-bit handle
// that turns stale when the dot goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/foundation/block_pool.h"
#include "engine/foundation/list.h"
#include "engine/foundation/vectors.h"

class R_DOT;
class RAIL_CAR;
class SPRITE;
struct R_POS;
class STREAM;

// A handle of a dot; 0 names none.
using R_DOT_HANDLE = uint32_t;

constexpr int kRailMaxLinks = 6;
// The start value of the search arrays and of the nearest-dot queries.
constexpr int kRailUnreached = 268435455;

// The link of another segment that crosses a link: named by the handles of
// its two end dots and its index at the first, so that an edit that removes
// or moves links can never leave it naming something else.
struct R_CROSS {
  R_DOT_HANDLE dot = 0;
  R_DOT_HANDLE to = 0;
  int32_t link = -1;
  bool IsSet() const { return dot != 0; }
};

// One link of a dot to another dot.
struct R_LINK {
  R_DOT* to = nullptr;
  int32_t length = 0;   // foreshortened length
  int32_t reverse = 0;  // index of the link in `to` that leads back
  R_CROSS cross;        // set by R_MAP::BuildGrid
  DIRECTION dir;        // from this dot toward `to`
  // The rail pieces that lay the link (its own two ends, or an end and the
  // facing end of a neighbour), and those of them that are hidden (deleted,
  // kept for undo). Both directions of a link carry the same counts. A link
  // goes with the last piece that lays it.
  int32_t layers = 0;
  int32_t hidden_layers = 0;
  // A save writes a piece that lays the link, or the link was made by hand
  // (no piece lays it) and lives as long as its dots.
  bool IsLaidByWrittenPiece() const { return layers == 0 || layers > hidden_layers; }
};

// The foreshortened length of (dx, dy): ISqrt(dx^2 + dy^2 * 9 / 4).
int RailLength(int dx, int dy);

// The car standing on a dot. Setting it keeps the list of the dots that
// have one (OccupiedRailDots), so that a question about the trains standing
// in a part of the network looks at the trains instead of every dot.
class R_OCCUPANT {
 public:
  explicit R_OCCUPANT(R_DOT* dot) : dot_(dot) {}
  ~R_OCCUPANT() { Set(nullptr); }
  R_OCCUPANT(const R_OCCUPANT&) = delete;
  R_OCCUPANT& operator=(const R_OCCUPANT&) = delete;
  R_OCCUPANT& operator=(RAIL_CAR* car) {
    Set(car);
    return *this;
  }
  operator RAIL_CAR*() const { return car_; }
  RAIL_CAR* operator->() const { return car_; }
  RAIL_CAR* get() const { return car_; }
  // Asks for the lines that clearing the occupant will write: its entry in
  // the list of occupied dots, and the dot whose entry takes its place.
  void FetchForClear() const;

 private:
  void Set(RAIL_CAR* car);
  R_DOT* dot_;
  RAIL_CAR* car_ = nullptr;
  int32_t slot_ = -1;  // the dot's place in the list while it has a car
};

// The dots of every graph that have an occupant, in no particular order.
const std::vector<R_DOT*>& OccupiedRailDots();

class R_DOT {
 public:
  R_DOT() = default;
  // Dots come from the block pools as sprites do: the dots of a long track
  // lie side by side in a few large pages instead of an allocator block
  // each, and a car's change at a dot takes fewer address translations.
  static void* operator new(size_t size) { return block_pool::Allocate(size); }
  static void* operator new(size_t size, const std::nothrow_t&) noexcept { return block_pool::Allocate(size); }
  static void operator delete(void* block, size_t size) { block_pool::Free(block, size); }
  R_DOT(int px, int py, int pz) : x(px), y(py), z(pz) {}
  R_DOT(const R_DOT&) = delete;
  R_DOT& operator=(const R_DOT&) = delete;

  void AddRef() { ++ref_count; }
  // Drops one reference; at 0 the dot unlinks itself from its neighbours,
  // leaves RailMap and is deleted. Nothing at a count of 0 already.
  void Release();

  // Links both ways; nothing for none, itself, a dot already linked, or when
  // either side already has 6 links (reported).
  void Link(R_DOT* other);
  int FindLink(const R_DOT* other) const;
  // Removes the link to `other`: the last link moves into its slot, and the
  // moved link's neighbour learns its new back index.
  void RemoveLinkTo(const R_DOT* other);
  // Removes the link both ways.
  void Unlink(R_DOT* other);

  int DistanceTo(const R_DOT* other) const;
  int DistanceToXYZ(int px, int py, int pz) const;
  // max + 0.398 * min of the two differences.
  float ApproxDistance(float px, float py) const;
  // max + min / 2.
  int ApproxDistanceInt(int px, int py) const;
  // Position of the point along link j, in foreshortened units.
  int ProjectOnLink(int px, int py, int j) const;
  // Distance of the point from the segment of link j (from its midpoint
  // when the point lies beside the segment).
  int DistanceToLink(int px, int py, int pz, int j) const;
  // Puts the position on the nearest segment of the dots linked to this
  // one; a dot without links leaves it unchanged.
  void FindNearestPos(int px, int py, int pz, R_POS& pos) const;
  // The link whose direction differs least from dir (link 0 on ties and
  // for fewer than two links).
  int BestLinkByDir(DIRECTION d) const;
  // The crossing link of link j, or null when it has none or the crossing
  // no longer exists.
  const R_LINK* GetCross(int j) const;
  R_DOT* GetCrossDot(int j) const;

  void LogError(unsigned kind, const char* text, int n) const;
  void DebugText() const;

  // The search's entries into the dot (route_search.h). A caller that walks
  // again when no goal is found (PushPath's first walk) passes substitute
  // false: a walk that can find no goal then ends at once, with no nearest
  // substitute.
  int PushLine(int first, DIRECTION d, bool substitute = true);
  int CheckAhead(int n, R_DOT* skip1, R_DOT* skip2, RAIL_CAR* train, DIRECTION d);
  int IsLinkFree(int index, RAIL_CAR* train) const;
  int PushLineFindDot();

  // The search state per incoming link: the depth, steps and length with
  // which the search last arrived through link j (kRailUnreached since
  // R_MAP::StartPushLine). The depth of link 0 is also the dot's wave in the
  // wave search, which R_MAP::BuildGrid sets to 0. The values live in the
  // search's own arrays (route_search.cpp), not in the dot.
  int32_t ArrivalDepth(int j) const;
  int32_t ArrivalSteps(int j) const;
  int32_t ArrivalLength(int j) const;
  void SetArrival(int j, int32_t depth, int32_t steps, int32_t length);
  int32_t GetWave() const { return ArrivalDepth(0); }
  void SetWave(int32_t wave);

  R_DOT_HANDLE GetHandle() const { return handle; }

  // What a search reads of every dot it enters comes first.
  int32_t ref_count = 0;
  int32_t marked = 0;
  int32_t path_link = -1;
  int32_t path_owner = 0;  // the script's value, opaque here
  int32_t side_lock = 0;
  int32_t link_count = 0;
  R_OCCUPANT occupant{this};
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
  R_DOT_HANDLE handle = 0;
  R_LINK links[kRailMaxLinks];
  // The dot's place in the searches' copy of the graph (route_search.cpp);
  // -1 until the copy includes it.
  int32_t walk_index = -1;
  // The references of rail pieces that are hidden (deleted, kept for undo):
  // a save does not write them.
  int32_t hidden_holds = 0;
  // Held by a rail piece that a save writes.
  bool IsSaved() const { return ref_count > hidden_holds; }
  // The dot's place in RailMap's list of dots; -1 outside it.
  int32_t list_index = -1;
  // The cars whose place touches the dot (an end stands at it or its link
  // leads to it), as the cars list themselves: a car that goes or moves
  // takes itself out, and the dot's going takes every car out first.
  std::vector<RAIL_CAR*> listed_cars;
};

class R_MAP;

// A place on the graph as a file holds it: both end dots' x, y, z as 16-bit
// integers, then the distance along the link shifted left by 16.
struct R_POS_RECORD {
  int16_t first[3] = {0, 0, 0};
  int16_t second[3] = {0, 0, 0};
  int32_t packed = 0;
  // All zeros: the form of a position on no link, as a car off the rails
  // saves it.
  bool NamesNoPlace() const;
};
// Reads the 16 bytes of a saved place; false when the stream ends first.
bool ReadRailPosition(STREAM& stream, R_POS_RECORD& saved);

// A place on the graph: `dist` units (and `frac` 1/65536ths) along link
// `link` of `dot`.
struct R_POS {
  R_DOT* dot = nullptr;
  int32_t dist = 0;
  int32_t frac = 0;
  int32_t link = 0;

  void Set(R_DOT* d, int distance, int index) {
    dot = d;
    dist = distance;
    link = index;
    frac = 0;
  }
  // The current link; none without a dot or when the index names no link
  // of the dot.
  const R_LINK* Link() const;
  R_DOT* Dot2() const;
  DIRECTION GetDir() const;
  int GetLinkLength() const;
  // The same place seen from the far end of the link.
  R_POS Reversed() const;
  void Flip() { *this = Reversed(); }
  // On a link that a rail piece the save writes lays, between dots that
  // such pieces hold: the file makes the link again.
  bool IsWritten() const;
  // 16 bytes: both end dots' x, y, z as 16-bit integers, then dist << 16;
  // all zeros for a position that is not written (IsWritten).
  bool Save(STREAM& stream) const;
  // The saved form back; false, with the position cleared (no dot), when
  // the bytes run short or name no link of the graph.
  bool Load(STREAM& stream);
  // The place a saved form names on the graph; false, with no dot, when no
  // link of the graph joins its two dots.
  bool Resolve(const R_MAP& graph, const R_POS_RECORD& saved);
  // The first dot two links beyond Dot2 that has an occupant.
  R_DOT* FindOccupiedNear() const;

  // The train search from this head position (route_search.cpp).
  int PushPath(R_DOT* goalDot, SPRITE* goalSprite, RAIL_CAR* train);
  int EstimateRoute(R_DOT* goalDot, SPRITE* goalSprite, int command, RAIL_CAR* train) const;
  int FindRouteFrom(R_DOT* goalDot, SPRITE* goalSprite) const;
};

// The grid index: 100 x 100 cells of 75 map units; slot 0 of a cell counts
// its entries, slots 1 to 29 hold dot indices (positions in the dot list).
constexpr int kRailGridCells = 100;
constexpr int kRailGridCellSize = 75;
constexpr int ARR_SIZE = 30;
extern int DotGrid[kRailGridCells][kRailGridCells][ARR_SIZE];

class R_MAP {
 public:
  R_MAP() = default;
  ~R_MAP();
  R_MAP(const R_MAP&) = delete;
  R_MAP& operator=(const R_MAP&) = delete;

  // The dot at the truncated point (FindDot), or a new one there; one more
  // reference either way.
  R_DOT* CreateDot(float fx, float fy, float fz);
  // The first dot within 1 in x and y at exactly z.
  R_DOT* FindDot(int px, int py, int pz) const;
  // Nearest linked dot on screen: (x - px)^2 + (y - z - py)^2.
  R_DOT* FindNearestDot(int px, int py) const;
  R_DOT* FindNearestDot3(int px, int py, int pz) const;
  R_DOT* FindNearestDotXY(int px, int py) const;
  // Rebuilds the grid index and the crossings.
  void BuildGrid();
  void AddDotToArray(int cx, int cy, int across, int down, int index);
  void LockSegment(int px, int py, int value);
  // Releases every dot once, from the last to the first.
  void ReleaseAll();
  void Draw() const;
  void LogError(unsigned kind, const char* text, int n) const;

  // The script's route marking (route_search.cpp).
  void FindPath(int x1, int y1, int x2, int y2, int32_t owner);
  // Starts a search (route_search.cpp).
  void StartPushLine(R_DOT* goalDot, SPRITE* goalSprite, int command, RAIL_CAR* train);

  const LIST<R_DOT*>& GetDots() const { return dots; }
  int GetDotCount() const { return dots.Count(); }
  R_DOT* GetDot(int i) const { return i >= 0 && i < dots.Count() ? dots[i] : nullptr; }

  // Handles: a dot's name outside the graph. A stale or forged handle gives
  // null.
  R_DOT* DotFromHandle(R_DOT_HANDLE h) const;

  // Deletes every dot whatever its references and restarts the bounds: the
  // graph lives for the run, so tests start from an empty one.
  void ResetForTests();

  // Grows whenever dots, links or crossings change: the searches keep a
  // copy of the graph and make it afresh when this differs.
  uint32_t GetVersion() const { return version_; }

  int min_x = 10000;
  int min_y = 10000;
  int max_x = 0;
  int max_y = 0;
  LIST<R_DOT*> dots;

 private:
  friend class R_DOT;
  R_DOT_HANDLE NewHandle(R_DOT* dot);
  void FreeHandle(R_DOT_HANDLE h);
  void Forget(R_DOT* dot);
  // The dot list and the index of dots by their exact place, together.
  void AddToList(R_DOT* dot);
  void RemoveFromList(R_DOT* dot);

  // The dots by square cells of their place (and by height), so that
  // finding a dot near a point looks at the one cell around it (or the two
  // or four it touches) instead of every dot: each rail piece laid and each
  // car's saved place read asks for dots.
  static constexpr int kCellBits = 5;
  struct CELL {
    int32_t x, y, z;
    bool operator==(const CELL& o) const { return x == o.x && y == o.y && z == o.z; }
  };
  // The three coordinates mixed through every bit (the finaliser of
  // splitmix64), so that the cells of a grid spread over the buckets.
  struct CELL_HASH {
    size_t operator()(const CELL& c) const {
      uint64_t h = (uint64_t(uint32_t(c.x)) << 32 | uint32_t(c.y)) ^ uint64_t(uint32_t(c.z)) * 0x9E3779B97F4A7C15ull;
      h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
      h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
      return size_t(h ^ (h >> 31));
    }
  };
  static CELL CellOf(int64_t x, int64_t y, int32_t z) {
    return CELL{int32_t(x >> kCellBits), int32_t(y >> kCellBits), z};
  }
  std::unordered_map<CELL, std::vector<R_DOT*>, CELL_HASH> byCell_;
  void TestCrossing(R_DOT* p1, int i, R_DOT* q1, int j);

  struct HandleSlot {
    R_DOT* dot = nullptr;
    uint32_t generation = 0;
  };
  std::vector<HandleSlot> handles_;
  std::vector<uint32_t> freeHandles_;
  uint32_t version_ = 0;

  // The linked dots by a planar place in square cells, so that a
  // nearest-dot query looks at the cells around the point instead of every
  // dot: one grid by the place on screen (x, y - z), one by the ground place
  // (x, y). Each is made again on its first query after the graph changed.
  struct ScreenGrid {
    bool built = false;
    uint32_t version = 0;
    int count = 0;
    int64_t left = 0, top = 0, cell = 1;
    int across = 0, down = 0;
    std::vector<int> start;    // each cell's first entry, and the end
    std::vector<int> entries;  // places in the dot list, in list order per cell
  };
  const ScreenGrid& CurrentGrid(ScreenGrid& g, bool onScreen) const;
  // The linked dot with the smallest measure below kRailUnreached, the first
  // in list order on ties, as a walk over the list finds it; `measure` is
  // never below the square of the planar distance in the grid's terms.
  template <typename Measure>
  R_DOT* NearestInGrid(bool onScreen, int64_t px, int64_t py, Measure measure) const;
  mutable ScreenGrid screen_;
  mutable ScreenGrid ground_;
};

extern R_MAP RailMap;
