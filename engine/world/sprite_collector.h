// SPRITE_COLLECTOR: the one spatial index of every sprite of the loaded map.
// The map is cut into square cells of 256 x 256 map units. A sprite stands in
// the layer list of its draw cell (x, y - z) or in the height-sorted list of
// layer 9, in the wind list of its draw cell, in the sprite list of its home
// cell (x, y) when it is hashed, in the list of its side when it is a unit,
// in the active list and in the named list, as its type and state decide.
// Beside the side lists, every unit they hold stands in the unit grid's bucket
// of its home cell, and every sprite of the index stands in the place grid's,
// so that a search with a reach looks at the sprites near the point instead
// of every sprite of the map.
// Every module that creates, moves, hides, finds, draws or deletes sprites
// goes through it; the searches driven by a packed search word are in
// sprite_search.cpp.
//
// The walks keep their state in the index (box walk, unit cursor) or in
// module-level state shared by all indexes (global and layer walks): one walk
// of each kind at a time.
#pragma once

#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/foundation/list.h"
#include "engine/foundation/vectors.h"
#include "engine/world/sprite_list.h"

class SPRITE;
class TEXTURE;
class VID;
class POLYGON;
class STRING;
class IDirect3DSurface9;

constexpr float kCellSize = 256.0f;
constexpr int kCellLayers = 15;     // draw layers 0 to 14
constexpr int kWindList = 15;       // the cell's list of shadow casters
constexpr int kSortedLayer = 9;     // the layer kept in one height-sorted list
constexpr int kGroundCacheSlots = 130;

// A draw layer kept in the cells' layer lists (every layer but 9).
inline bool IsCellLayer(int layer) { return layer >= 0 && layer < kCellLayers && layer != kSortedLayer; }
// A draw layer the global walks go through: the cells' layers and layer 9.
inline bool IsWalkedLayer(int layer) { return IsCellLayer(layer) || layer == kSortedLayer; }

struct COLLECTOR_CELL {
  COLLECTOR_CELL() = default;
  ~COLLECTOR_CELL();
  COLLECTOR_CELL(const COLLECTOR_CELL&) = delete;
  COLLECTOR_CELL& operator=(const COLLECTOR_CELL&) = delete;

  VECTOR2 centre;
  SPRITE_LIST sprites;        // hashed sprites whose home cell this is
  SPRITE_LIST builded;        // baked into the ground texture
  SPRITE_LIST alphaBuilded;   // the second list baked into the ground texture
  SPRITE_LIST layers[kCellLayers + 1];  // layers 0-14, then the wind list
  TEXTURE* groundTarget = nullptr;
  TEXTURE* groundCopy = nullptr;

  // (Re)makes the cell's 256 x 256 ground render target in the copy's
  // format, else the renderer's; the cell keeps none when creation fails.
  void CreateRenderTarget();
};

// The decoded search word.
struct SEARCH_WORD {
  int32_t word = 0;       // with bit 28 added for a named hashed type
  uint32_t typeMask = 0;  // sprite-type mask bits
  uint32_t sideMask = 0;  // bits 12-19, every side when none was given
  VID* vid = nullptr;     // the named sprite type, null when none
  bool none = false;      // the search finds nothing
};

// Sprites by the cell of their map point (x, y): one bucket per cell of an
// index and one after the last for points that are not finite. A sprite
// keeps its bucket and its slot there in two of its own fields, named by the
// member pointers given, so that taking it out costs no search; the last
// entry of a bucket takes the place of the one taken out.
class SPRITE_BUCKETS {
 public:
  SPRITE_BUCKETS(int32_t SPRITE::*cell, int32_t SPRITE::*slot) : cell_(cell), slot_(slot) {}
  SPRITE_BUCKETS(const SPRITE_BUCKETS&) = delete;
  SPRITE_BUCKETS& operator=(const SPRITE_BUCKETS&) = delete;

  void Resize(int cells) { buckets_.resize(size_t(cells) + 1); }
  void Put(SPRITE* s, int cell);
  // False, with the sprite's marks cleared, when they name no entry of it
  // here (marks an earlier index left, or none).
  bool Take(SPRITE* s);
  bool Holds(const SPRITE* s) const;
  // Take's lines, in three steps, each reading what the one before asked
  // for: the sprite's bucket; its entry and the last entry; the sprite there,
  // which would take its place.
  void FetchBucket(const SPRITE* s) const;
  void FetchEntries(const SPRITE* s) const;
  void FetchMoved(const SPRITE* s) const;
  const std::vector<SPRITE*>& Bucket(int cell) const { return buckets_[size_t(cell)]; }
  int NotFiniteCell() const { return int(buckets_.size()) - 1; }
  // Empties every bucket and clears the marks of the sprites it held.
  void Clear();
  template <class F>
  void ForEach(F f) const {
    for (const std::vector<SPRITE*>& bucket : buckets_)
      for (SPRITE* s : bucket) f(s);
  }

 private:
  int32_t SPRITE::*cell_;
  int32_t SPRITE::*slot_;
  std::vector<std::vector<SPRITE*>> buckets_;
};

// The state of a global walk: the layer (kCellLayers for the layer-9 list),
// the cell and the list cursor.
struct GLOBAL_WALK {
  int layer = 0;
  int cell = 0;
  int cursor = 0;
};

class SPRITE_COLLECTOR {
 public:
  explicit SPRITE_COLLECTOR(const VECTOR2& mapSize);
  ~SPRITE_COLLECTOR();
  SPRITE_COLLECTOR(const SPRITE_COLLECTOR&) = delete;
  SPRITE_COLLECTOR& operator=(const SPRITE_COLLECTOR&) = delete;

  // Destroys every sprite of the index, the hidden ones included.
  void DeleteAll();
  int IsDeleting() const { return deleting_; }
  // Counts the DeleteAll passes of every index since the start: what one
  // pass does once for all its sprites it does on the first it meets.
  static uint32_t DeletionPass();

  // Deferred deletion. While a deferral is open (the frame walk, a sprite's
  // step or action), a deleted sprite is taken out of everything at once and
  // handed here; it is freed when the outermost deferral closes.
  void BeginDeferral() { ++deferDepth_; }
  void EndDeferral() {
    if (deferDepth_ > 0 && --deferDepth_ > 0) return;
    if (!graveyard_.empty()) FreeGraveyard();
  }
  bool IsDeferring() const { return deferDepth_ > 0; }
  void DeferFree(SPRITE* s) { graveyard_.push_back(s); }
  // The frame walk of the active list: while the map runs each sprite takes
  // its step (DoCommand), otherwise it only advances its animation frame.
  // Sprites deleted during the walk are freed after it.
  void StepActiveSprites(bool running);
  // Tells the sprites that name a sprite being deleted, in the order of the
  // walks that would tell them: the units (when `units`, side by side from 0,
  // each side list from its last entry), the active list (when `held`, from
  // its last entry), then, while anything but the map still holds it, every
  // sprite of the index (cell by cell, layer by layer, each list from its
  // first entry; then layer 9 and the hidden chain heads). A walk tells a
  // sprite and, through it, the rest of its chain; only the sprites whose
  // chains hold one of the referrers (the ids of the sprites that have named
  // it) are told, since telling any other changes nothing. Walks all the
  // lists instead when a referrer's place cannot be told.
  void TellReferrers(SPRITE* s, const std::vector<int32_t>& referrers, bool units, bool held);
  // The same by walking the lists whole.
  void TellByWalks(SPRITE* s, bool units, bool held);
  // Makes TellReferrers walk the lists whole: tests compare the two.
  void SetTellByWalks(bool on) { tellByWalks_ = on; }
  // Tells every sprite of the index (each layer list and layer 9) and every
  // hidden chain head that the sprite is being deleted, until nothing but the
  // map holds it.
  void TellAllOfDeletion(SPRITE* s);
  // A chain head taken out of the index by hiding (or put back by showing,
  // or retired while hidden): it may still hold goals, so it is told of
  // deletions as the indexed sprites are.
  void NoteHidden(SPRITE* s, bool hidden);

  // Keeping the index current.
  void Insert(SPRITE* s);
  // Whether the sprite stands in the index (inserted and not removed since).
  bool Indexes(const SPRITE* s) const { return placeCells_.Holds(s); }
  // 0 when every list that should hold the sprite did; else one bit per list
  // that did not (0x1 home cell, 0x2 side, 0x4 layer, 0x8 active, 0x10 wind).
  int Remove(SPRITE* s);
  // Called before the sprite's coordinates change.
  void Move(SPRITE* s, const VECTOR3& to);
  void ChangeSide(SPRITE* s, int side);
  int RemoveFromCell(SPRITE* s);
  void InsertIntoCell(SPRITE* s);
  int RemoveFlagged(SPRITE* s);
  void CompactFlag80List();
  void AddNamed(SPRITE* s);
  void RemoveNamed(SPRITE* s);
  void SortLayers();

  // Walks; each gives null at its end.
  SPRITE* FirstInBox(float x0, float y0, float x1, float y1);
  SPRITE* NextInBox();
  SPRITE* FirstInRect(float cx, float cy, float halfWidth, float halfHeight);
  SPRITE* FirstAround(const VECTOR2& centre, const VECTOR2& half);
  // The collision walk: of FirstAround's cells only those that can hold a
  // hashed sprite whose box overlaps the box of the half extents about the
  // centre, walked in the same order (continued with NextInBox).
  SPRITE* FirstTouching(const VECTOR2& centre, const VECTOR2& half);
  SPRITE* FirstUnit(int* state, int side);
  SPRITE* NextUnit(int* state);
  SPRITE* FirstUnitAll();
  SPRITE* NextUnitAll();
  SPRITE* FirstFlagged(int* cursor);
  SPRITE* NextFlagged(int* cursor);
  SPRITE* FirstInLayer(int* cursor, int layer);
  SPRITE* NextInLayer(int* cursor, int layer);
  SPRITE* FirstSprite();
  SPRITE* NextSprite();
  SPRITE* FirstSprite2();
  SPRITE* NextSprite2();
  // The vector (of any allocator) becomes every sprite, in the order
  // FirstSprite2 and NextSprite2 give them; its elements are written in
  // place, so that a vector of the same size as before is not filled twice.
  // The cells are read twice, to count each layer's sprites and to copy them
  // to their places, where a walk reads every cell once per layer: for a
  // whole map's worth of sprites, as a save takes.
  template <typename VECTOR>
  void AllSprites2(VECTOR& out) const {
    size_t layerStarts[kCellLayers + 1];
    out.resize(CountForWalk2(layerStarts));
    CopyForWalk2(out.data(), layerStarts);
  }

  // Searches.
  SPRITE* Find(int32_t word, const VECTOR2& point, SPRITE* excluded);
  SPRITE* FindInRadius(int32_t word, const VECTOR2& point, float radius, SPRITE* reference);
  SPRITE* FindNearestSprite(int32_t word, float x, float y, SPRITE* reference);
  void FindAll(int32_t word, POLYGON* polygon, SPRITE_LIST* result);
  SPRITE* FindNamed(const STRING& name);
  void CollectInBox(LIST<SPRITE*>& result, float x0, float y0, float x1, float y1);
  void CollectInCircle(int layer, const VECTOR2& point, LIST<SPRITE*>& result);
  // The units of the side lists of the sides in the mask (bit s for side s)
  // that may stand within reach of the point along both axes, in the order of
  // the unit walk: side by side from 0, each side's list from its last entry.
  // Units whose coordinates are not finite are always among them. False, with
  // the result empty, when the walk of the side lists is to be used instead:
  // a point or reach that is not finite, a reach over half the map, or a grid
  // that cannot tell the walk's order (a unit listed twice).
  bool CollectUnitsNear(const VECTOR2& point, float reach, uint32_t sideMask, std::vector<SPRITE*>& result) const;
  // Every sprite of the index that may stand within reach of the point along
  // both axes, in no order; those whose coordinates are not finite are always
  // among them. False, with the result empty, for a point or reach that is
  // not finite or a reach over half the map: the caller walks its list.
  bool CollectNear(const VECTOR2& point, float reach, std::vector<SPRITE*>& result) const;
  // The sprite's place in the active list, -1 when it is not there.
  int ActiveRank(const SPRITE* s) const;
  // The first sprite that a sprite of the type placed there would collide
  // with; GroundMarker() when the ground blocks it.
  SPRITE* SpriteAt(VID* vid, const VECTOR3* position, DIRECTION dir);
  SPRITE* SpriteAtPoint(VID* vid, float x, float y, float z, DIRECTION dir);
  // The search word taken apart; lookups of a named type ask the map.
  static SEARCH_WORD DecodeSearchWord(int32_t word);

  void Error(unsigned kind, const char* text, int number) const;

  // Geometry.
  int CellX(float x) const;
  int CellY(float y) const;
  int GetColumns() const { return columns_; }
  int GetRows() const { return rows_; }
  int GetColumnShift() const { return columnShift_; }
  int CellIndex(int column, int row) const { return column + (row << columnShift_); }
  COLLECTOR_CELL& GetCell(int index) { return cells_[index]; }
  COLLECTOR_CELL& GetCell(int column, int row) { return cells_[CellIndex(column, row)]; }
  int GetCellCount() const { return rows_ * columns_; }
  int DrawCellOf(const SPRITE* s) const;
  int HomeCellOf(const SPRITE* s) const;

  // ---- Drawing (sprite_draw.cpp) and the ground cache (ground_cache.cpp) ----
  // Draws every sprite of a draw layer (0 to 14) in or near the view; layer
  // 9 whole, from its lowest sprite up.
  void DrawLayer(int layer, const VECTOR2& viewMin, const VECTOR2& viewMax);
  // The shadows of one layer list (15: the wind lists) around the projected
  // centre, cast away from the centre moved by shift.
  void DrawShadows(int layer, const VECTOR3& centre, const VECTOR2& halfSize, const VECTOR2& shift);
  // The editor's overlay of sprite names.
  void DrawNames();
  // Sizes the slot set of the ground cache for the screen and makes the
  // slot textures; ReleaseCellTextures deletes them before a device reset.
  void RestoreDeviceObjects();
  void ReleaseCellTextures();
  // The slot to hand to another cell (the farthest cell out of view), -1
  // when every slotted cell is in view.
  int ChooseCacheSlot(const VECTOR2& viewMin, const VECTOR2& viewMax) const;
  static bool IsCellVisible(const VECTOR2& centre, const VECTOR2& viewMin, const VECTOR2& viewMax);
  // Bakes the builded lists of every cell into compressed ground copies.
  void BuildAll();
  // The ground of the view from the cache, baking at most one cell.
  void DrawBuilded(const VECTOR2& viewMin, const VECTOR2& viewMax, IDirect3DSurface9* finalTarget);
  void DrawGroundLayer(const VECTOR2& viewMin, const VECTOR2& viewMax);
  // The slot moves of this frame when two or more, else 0.
  int GetBuildState() const;
  // Draws the slot map; the number of cells drawn from the cache this frame.
  int DebugDrawCache() const;
  int GetSlotCount() const { return slotCount_; }
  COLLECTOR_CELL* GetSlot(int i) const { return i >= 0 && i < slotCount_ ? slots_[i] : nullptr; }

  // Lists.
  SPRITE_LIST& GetLayer9List() { return layer9_; }
  SPRITE_LIST& GetActiveList() { return active_; }
  // Read only: the index keeps the unit grid beside the side lists.
  const SPRITE_LIST& GetSideList(int side) const { return sides_[side & 7]; }
  LIST<SPRITE*>& GetNamedList() { return named_; }
  // Asks for the lines that Remove will read and write for the sprite
  // (SPRITE::FetchForDeletion): at step 0 the heads of the lists and
  // buckets its marks name; at step 1 its entries and the last entries; at
  // step 2 the sprites there, which would take its places.
  void FetchForRemoval(const SPRITE* s, int step) const;

 private:
  // DrawBuilded's steps: the cells in view get cache slots, the nearest cell
  // just outside it one more when few moved, one due cell off the screen is
  // baked, the cached cells and the live builded sprites drawn over the view's
  // ground, and a due cell wholly on the screen copied from the final target.
  void ClaimCacheSlot(int slot, COLLECTOR_CELL& cell, const char* createText, const char* uploadText);
  void MakeViewResident(const VECTOR2& viewMin, const VECTOR2& viewMax);
  void PrefetchNearestCell(const VECTOR2& viewMin, const VECTOR2& viewMax);
  void BakeOneDueCell(IDirect3DSurface9* savedDepth);
  void DrawCachedCells(const VECTOR2& viewMin, const VECTOR2& viewMax, const VECTOR2& savedOrigin);
  void CopyDueCellFromScreen(const VECTOR2& viewMin, const VECTOR2& viewMax, IDirect3DSurface9* finalTarget,
                             const VECTOR2& savedOrigin);
  SPRITE_LIST* LayerListOf(const SPRITE* s, const VECTOR3& at);
  SPRITE_LIST* WindListOf(const SPRITE* s, const VECTOR3& at);
  bool IsCandidate(const SPRITE* s, const SEARCH_WORD& w) const;
  SPRITE* FindInList(const SPRITE_LIST& list, const SEARCH_WORD& w, const VECTOR2& point, SPRITE* excluded,
                     SPRITE* best) const;
  // FindInRadius over the sprites near the point instead of a walk of the
  // active list (`active`) or of the whole index; false when the walk is to
  // be used (the sprites near the point cannot be told, or a tie cannot be
  // settled by the walk's order).
  bool FindInRadiusNear(const SEARCH_WORD& w, const VECTOR2& point, float radius, float floor, bool active,
                        SPRITE** found);
  // Where the global walk meets the sprite: its layer (kCellLayers for layer
  // 9), cell and place in the list; false when it is in none of the lists.
  bool GlobalWalkPlace(const SPRITE* s, int* layer, int* cell, int* place);
  // Where TellAllOfDeletion meets the sprite, as a key that grows along the
  // walk: met there, met nowhere (it stands in no list that walk goes
  // through), or unknown (it is not where the index would keep it, and only
  // the walk itself tells).
  enum class WalkPlace { Met, NotMet, Unknown };
  WalkPlace TellAllPlace(const SPRITE* s, std::tuple<int, int, int, int>* place);
  void AddToNamed(SPRITE* s);
  void ReportUnfinishedCommand(SPRITE* s) const;
  void DestroyList(SPRITE_LIST& list);
  // Deletes the hidden sprites (DeleteAll's last part).
  void DestroyHidden();
  int RemoveFromHome(SPRITE* s);
  SPRITE_LIST& WalkList(int layer, int cell);
  SPRITE* StepGlobalWalk(GLOBAL_WALK& w, bool forward);
  // The side lists and the unit grid beside them.
  void AddToSide(SPRITE* s, int side);
  bool IsInSide(const SPRITE* s, int side) const;
  int RemoveFromSide(SPRITE* s, int side);
  // The bucket of a point: its home cell, or the one after the last cells for
  // coordinates that are not finite.
  int PointCellOf(const VECTOR3& p) const;
  // The cells of the box around the point that reaches `reach` along both
  // axes, with a margin for the rounding of a distance test's differences;
  // false when the box is not to be used (see CollectNear).
  bool NearCells(const VECTOR2& point, float reach, int* c0, int* r0, int* c1, int* r1) const;
  // Sets the box walk on the cells of a box widened by one cell.
  void StartBox(float x0, float y0, float x1, float y1);
  void LoseUnitGrid();

  int slotCount_ = 0;
  COLLECTOR_CELL* slots_[kGroundCacheSlots] = {};
  // What the frame walk fetches into the cache ahead of the step of the
  // sprite at place i of the active list; the hashed sprites of a sprite's
  // home cell.
  void FetchForStep(int i) const;
  const SPRITE_LIST& HomeListOf(const SPRITE* s) const;
  // Frees the sprites deleted while a deferral was open.
  void FreeGraveyard();
  // AllSprites2's two steps: where each layer's sprites begin in the
  // whole (the layer-9 list last) and how many there are; then the copy.
  size_t CountForWalk2(size_t layerStarts[kCellLayers + 1]) const;
  void CopyForWalk2(SPRITE** out, const size_t layerStarts[kCellLayers + 1]) const;

  COLLECTOR_CELL* cells_ = nullptr;
  SPRITE_LIST layer9_;
  // Hidden chain heads, no references held (see NoteHidden), in the order
  // they were hidden; one that is shown again leaves an empty slot, and the
  // slots close up once they are half of the list. Each hidden sprite's
  // slot is kept beside, so that hiding, showing and asking cost the same
  // however many sprites are hidden (the editor hides every sprite it
  // deletes).
  std::vector<SPRITE*> hidden_;
  std::unordered_map<const SPRITE*, size_t> hiddenAt_;
  bool IsHidden(const SPRITE* s) const { return hiddenAt_.count(s) != 0; }
  SPRITE_LIST active_;
  SPRITE_LIST sides_[8];
  LIST<SPRITE*> named_;
  int columns_ = 1;
  int rows_ = 1;
  int columnShift_ = 0;
  float xScale_ = 1.0f / kCellSize;
  float yScale_ = 1.0f / kCellSize;
  // The box walk.
  int boxFirstColumn_ = 0;
  int boxRow_ = 0;
  int boxLastColumn_ = -1;
  int boxLastRow_ = -1;
  int boxColumn_ = 0;
  int boxIndex_ = 0;
  int unitCursor_ = 0;
  int deleting_ = 0;
  int deferDepth_ = 0;
  std::vector<SPRITE*> graveyard_;
  // The units of the side lists by home cell.
  SPRITE_BUCKETS unitCells_;
  // Every sprite of the index by home cell.
  SPRITE_BUCKETS placeCells_;
  bool tellByWalks_ = false;
  // Set for good when a unit came to stand in two side lists: the grid is
  // given up and searches walk the side lists.
  bool unitGridLost_ = false;

  // ---- How far from its home point a unit can cover a point ----
  // Find's test of a unit under a point reaches half the type's width across
  // and, up the screen, the unit's height plus the type's height and half
  // its depth: the largest such reach of any unit the index has held (it
  // never shrinks), so that Find looks only at the units of the unit grid's
  // cells within it.
  void NoteUnitReach(const SPRITE* s, const VECTOR3& at);
  float unitCoverReach_ = 0.0f;

  // ---- How far from its home point a hashed sprite's box reaches ----
  // The largest half size of any sprite that has stood in a home cell (it
  // never shrinks): a box test against a point passes only for sprites whose
  // home cells lie within it, so that the collision walk looks at no others.
  void NoteHashedHalf(const SPRITE* s);
  VECTOR2 hashedHalf_;
};

// The index of the loaded map; null while there is none.
extern SPRITE_COLLECTOR* GlobalSpriteCollector;
// The mouse-cursor sprite, which never stands on the map (null while there is
// none); the blocker searches answer with it when the ground blocks.
extern SPRITE* MouseCursorSprite;

// The per-sprite test of a search word.
bool MatchSearchFlags(const SPRITE* s, int32_t word);

// Keeps deletions deferred for the life of the scope (see BeginDeferral);
// nothing while there is no index.
class DEFERRED_DELETION {
 public:
  DEFERRED_DELETION() : index_(GlobalSpriteCollector) {
    if (index_) index_->BeginDeferral();
  }
  ~DEFERRED_DELETION() {
    // An index replaced meanwhile freed what it held when it was destroyed.
    if (index_ && index_ == GlobalSpriteCollector) index_->EndDeferral();
  }
  DEFERRED_DELETION(const DEFERRED_DELETION&) = delete;
  DEFERRED_DELETION& operator=(const DEFERRED_DELETION&) = delete;

 private:
  SPRITE_COLLECTOR* index_;
};
