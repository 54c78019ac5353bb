#include "engine/world/sprite_collector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/foundation/error_log.h"
#include "engine/foundation/fetch_lines.h"
#include "engine/foundation/script_work.h"
#include "engine/render/texture.h"
#include "engine/world/sprite.h"
#include "engine/world/world_host.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"

SPRITE_COLLECTOR* GlobalSpriteCollector = nullptr;
SPRITE* MouseCursorSprite = nullptr;

namespace {

// Bits of Remove's result: the lists that did not hold the sprite.
constexpr int kMissingHome = 0x1;
constexpr int kMissingSide = 0x2;
constexpr int kMissingLayer = 0x4;
constexpr int kMissingActive = 0x8;
constexpr int kMissingWind = 0x10;

// Sprite-type mask bit 0x1: sprites whose unfinished stack commands are
// reported when the whole map is emptied.
constexpr uint32_t kReportStackOnDelete = 0x1;

// Unit walk state: bit 31 all sides, bits 24-28 the side, bits 0-23 cursor.
constexpr uint32_t kAllSides = 0x80000000u;
constexpr int kSideShift = 24;
constexpr uint32_t kCursorMask = 0xFFFFFF;

// The global walks and the layer walk keep their state here, shared by every
// index.
GLOBAL_WALK Walk1;
GLOBAL_WALK Walk2;
struct LayerWalk {
  int cell = 0;
  int cursor = 0;
};
LayerWalk InLayer;

// The texts are the program's own, in code page 1251.
const char kUnfinishedQuest[] =
    "\xC2 \xF1\xF2\xE5\xEA\xE5 \xEE\xF1\xF2\xE0\xEB\xE0\xF1\xFC \xED\xE5\xE2\xFB\xEF\xEE\xEB\xED\xE5\xED\xED\xEE\xE9 "
    "\xEA\xEE\xEC\xE0\xED\xE4\xE0 ACT_WHILE_NOT_QUEST";
const char kUnfinishedScriptVar[] =
    "\xC2 \xF1\xF2\xE5\xEA\xE5 \xEE\xF1\xF2\xE0\xEB\xE0\xF1\xFC \xED\xE5\xE2\xFB\xEF\xEE\xEB\xED\xE5\xED\xED\xEE\xE9 "
    "\xEA\xEE\xEC\xE0\xED\xE4\xE0 ACT_WHILE_NOT_SCRIPT_VAR";
const char kUnfinishedBuild[] =
    "\xC2 \xF1\xF2\xE5\xEA\xE5 \xEE\xF1\xF2\xE0\xEB\xE0\xF1\xFC \xED\xE5\xE2\xFB\xEF\xEE\xEB\xED\xE5\xED\xED\xEE\xE9 "
    "\xEA\xEE\xEC\xE0\xED\xE4\xE0 ACT_BUILD_UNIT";

int ClampCell(float v, float scale, int n) {
  float f = v * scale;
  if (!(f >= 1.0f)) return 0;  // below the map, and NaN
  if (f >= float(n - 1)) return n - 1;
  return int(f);
}

bool IsWindType(const VID* v) { return v->IsWind() && v->IsSurface() && !v->IsLight(); }
bool IsUnitType(const VID* v) { return v->SpriteType & (U_UNIT | U_AVIA); }

// How many sprites ahead the frame walk fetches the next ones, and how many
// bytes of each: a unit's step reads its whole object (the unit classes
// take 248 to 288 bytes).
constexpr int kStepFetchAhead = 8;
constexpr int kStepFetchBytes = 288;
// The sprites of a home cell fetched for a step, at most.
constexpr int kStepFetchNeighbours = 16;

}  // namespace

COLLECTOR_CELL::~COLLECTOR_CELL() {
  delete groundTarget;
  delete groundCopy;
  sprites.Clear();
  builded.Clear();
  alphaBuilded.Clear();
  for (SPRITE_LIST& l : layers) l.Clear();
}

SPRITE_COLLECTOR::SPRITE_COLLECTOR(const VECTOR2& size)
    : unitCells_(&SPRITE::unitCell, &SPRITE::unitCellSlot), placeCells_(&SPRITE::placeCell, &SPRITE::placeSlot) {
  float rows = (size.y - 1.0f) / kCellSize + 3.0f;
  rows_ = rows >= 1.0f && rows < 65536.0f ? int(rows) : 3;
  float needed = (size.x - 1.0f) / kCellSize + 1.0f;
  columnShift_ = 0;
  while (float(1 << columnShift_) < needed && columnShift_ < 16) ++columnShift_;
  columns_ = 1 << columnShift_;
  cells_ = new COLLECTOR_CELL[size_t(rows_) * size_t(columns_)];
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c)
      GetCell(c, r).centre = VECTOR2(float(c) * kCellSize + kCellSize / 2, float(r) * kCellSize + kCellSize / 2);
  unitCells_.Resize(GetCellCount());
  placeCells_.Resize(GetCellCount());
}

SPRITE_COLLECTOR::~SPRITE_COLLECTOR() {
  deferDepth_ = 0;
  EndDeferral();
  DeleteAll();
  EndDeferral();
  delete[] cells_;
  cells_ = nullptr;
  // The active list holds no references.
  active_.LIST<SPRITE*>::Clear();
  layer9_.Clear();
  hidden_.clear();
  hiddenAt_.clear();
  for (SPRITE_LIST& l : sides_) l.Clear();
}

void SPRITE_COLLECTOR::Error(unsigned kind, const char* text, int number) const {
  if (ErrorLog) ErrorLog->Error("SPRITE_COLLECTOR", kind, text, number);
}

int SPRITE_COLLECTOR::CellX(float x) const { return ClampCell(x, xScale_, columns_); }
int SPRITE_COLLECTOR::CellY(float y) const { return ClampCell(y, yScale_, rows_); }

int SPRITE_COLLECTOR::DrawCellOf(const SPRITE* s) const {
  return CellIndex(CellX(s->coor.x), CellY(s->coor.y - s->coor.z));
}

int SPRITE_COLLECTOR::HomeCellOf(const SPRITE* s) const { return CellIndex(CellX(s->coor.x), CellY(s->coor.y)); }

SPRITE_LIST* SPRITE_COLLECTOR::LayerListOf(const SPRITE* s, const VECTOR3& at) {
  int layer = s->vid->Layer;
  if (!IsCellLayer(layer)) return nullptr;
  return &GetCell(CellX(at.x), CellY(at.y - at.z)).layers[layer];
}

SPRITE_LIST* SPRITE_COLLECTOR::WindListOf(const SPRITE* s, const VECTOR3& at) {
  if (!IsWindType(s->vid)) return nullptr;
  return &GetCell(CellX(at.x), CellY(at.y - at.z)).layers[kWindList];
}

void SPRITE_COLLECTOR::Insert(SPRITE* s) {
  if (!s) return;
  // 1.
  if (s->exData && !s->exData->name.IsEmpty()) AddToNamed(s);
  if (!placeCells_.Holds(s)) placeCells_.Put(s, PointCellOf(s->coor));
  // 2.
  if (s->vid->Layer == kSortedLayer)
    layer9_.AddSortedByHeight(s);
  else if (SPRITE_LIST* l = LayerListOf(s, s->coor))
    l->Add(s, &SPRITE::layerSlot);
  // 3.
  if (SPRITE_LIST* wind = WindListOf(s, s->coor)) wind->Add(s, &SPRITE::windSlot);
  // 4. The active list holds no reference of its own.
  if (s->vid->Flags & optActive) {
    active_.Add(s);
    s->activeSlot = active_.Count() - 1;
    s->Release();
  }
  // 5.
  if (s->IsHashed()) {
    NoteHashedHalf(s);
    if (GetCell(HomeCellOf(s)).sprites.AddUnique(s, &SPRITE::homeSlot))
      s->Error(ERR_GENERAL, "hash second insert", 0);
  }
  // 6.
  if (IsUnitType(s->vid)) {
    if (IsInSide(s, s->GetSide()))
      s->Error(ERR_GENERAL, "hash second unit insert", 0);
    else
      AddToSide(s, s->GetSide());
  }
}

int SPRITE_COLLECTOR::Remove(SPRITE* s) {
  if (!s) return 0;
  int missing = 0;
  placeCells_.Take(s);
  // 1.
  if (s->exData && !s->exData->name.IsEmpty()) RemoveNamed(s);
  // 2.
  if (s->vid->Layer == kSortedLayer) {
    if (layer9_.RemoveKeepOrder(s)) missing |= kMissingLayer;
  } else {
    SPRITE_LIST* l = LayerListOf(s, s->coor);
    if (!l || l->Remove(s, &SPRITE::layerSlot)) missing |= kMissingLayer;
  }
  // 3.
  if (SPRITE_LIST* wind = WindListOf(s, s->coor))
    if (wind->Remove(s, &SPRITE::windSlot)) missing |= kMissingWind;
  // 4.
  if ((s->vid->Flags & optActive) && RemoveFlagged(s)) missing |= kMissingActive;
  // 5.
  if (cells_ && s->IsHashed() && RemoveFromHome(s)) missing |= kMissingHome;
  // 6.
  if (IsUnitType(s->vid) && RemoveFromSide(s, s->GetSide())) missing |= kMissingSide;
  // 7.
  bool cursor = s == MouseCursorSprite || (MouseCursorSprite && s == MouseCursorSprite->link);
  if (missing && !cursor && !s->IsDying()) s->Error(ERR_GENERAL, "hash can't delete", missing);
  return missing;
}

void SPRITE_COLLECTOR::Move(SPRITE* s, const VECTOR3& to) {
  if (!s) return;
  // 1. Layer 9 moves only with its height.
  if (s->vid->Layer == kSortedLayer) {
    if (to.z != s->coor.z && layer9_.RemoveKeepOrder(s) == 0) layer9_.InsertByHeight(s, to.z);
  } else {
    // 2.
    SPRITE_LIST* from = LayerListOf(s, s->coor);
    SPRITE_LIST* into = LayerListOf(s, to);
    if (from != into && from && from->Remove(s, &SPRITE::layerSlot) == 0) into->Add(s, &SPRITE::layerSlot);
  }
  SPRITE_LIST* windFrom = WindListOf(s, s->coor);
  SPRITE_LIST* windInto = WindListOf(s, to);
  if (windFrom != windInto && windFrom->Remove(s, &SPRITE::windSlot) == 0) windInto->Add(s, &SPRITE::windSlot);
  // 3.
  if (s->IsHashed()) {
    NoteHashedHalf(s);
    int from = HomeCellOf(s);
    int into = CellIndex(CellX(to.x), CellY(to.y));
    if (from != into && GetCell(from).sprites.Remove(s, &SPRITE::homeSlot) == 0)
      GetCell(into).sprites.Add(s, &SPRITE::homeSlot);
  }
  // 4. Marks that a sprite brought from another index are dropped.
  const int into = PointCellOf(to);
  if (s->placeCell >= 0 && into != s->placeCell && placeCells_.Take(s)) placeCells_.Put(s, into);
  if (s->unitCell >= 0 && !unitGridLost_) {
    NoteUnitReach(s, to);
    if (into != s->unitCell) {
      if (unitCells_.Take(s))
        unitCells_.Put(s, into);
      else if (s->unitList >= 0 && s->unitList < 8 && IsInSide(s, s->unitList))
        LoseUnitGrid();
    }
  }
}

void SPRITE_COLLECTOR::ChangeSide(SPRITE* s, int side) {
  if (!s || !IsUnitType(s->vid)) return;
  RemoveFromSide(s, s->GetSide());
  AddToSide(s, side & 7);
}

// ---- The side lists and the unit grid ----
//
// While the grid holds, every unit of a side list stands in it exactly once,
// and its unitList and unitSlot name its place in the side list; a unit that
// comes to stand in two side lists (a side changed around the index) gives
// the grid up for good, and the searches walk the side lists as before.

bool SPRITE_COLLECTOR::IsInSide(const SPRITE* s, int side) const {
  if (unitGridLost_) return sides_[side].Find(const_cast<SPRITE*>(s)) >= 0;
  return s->unitList == side && s->unitSlot >= 0 && s->unitSlot < sides_[side].Count() &&
         sides_[side][s->unitSlot] == s;
}

void SPRITE_COLLECTOR::AddToSide(SPRITE* s, int side) {
  SPRITE_LIST& list = sides_[side];
  list.Add(s);
  if (unitGridLost_) return;
  const int other = s->unitList;
  if (other >= 0 && other < 8 && IsInSide(s, other)) {
    LoseUnitGrid();
    return;
  }
  s->unitList = side;
  s->unitSlot = list.Count() - 1;
  unitCells_.Put(s, PointCellOf(s->coor));
  NoteUnitReach(s, s->coor);
}

void SPRITE_COLLECTOR::NoteUnitReach(const SPRITE* s, const VECTOR3& at) {
  const VID& t = *s->vid;
  const float across = std::fabs(t.HalfSize.x);
  const float up = std::fabs(at.z) + std::fabs(t.SizeXYZ.z) + std::fabs(t.HalfSize.y);
  // A height that is not finite makes the reach so too: the searches then
  // walk the side lists.
  const float reach = std::isfinite(up) ? std::max(across, up) : up;
  if (!(reach <= unitCoverReach_)) unitCoverReach_ = reach;
}

void SPRITE_COLLECTOR::NoteHashedHalf(const SPRITE* s) {
  // A half size that is not a number never passes the box test.
  const VECTOR2& half = s->vid->HalfSize;
  if (half.x > hashedHalf_.x) hashedHalf_.x = half.x;
  if (half.y > hashedHalf_.y) hashedHalf_.y = half.y;
}

// As SPRITE_LIST::Remove: the last entry of the list takes the place of the
// sprite's, and the list's reference is given back.
int SPRITE_COLLECTOR::RemoveFromSide(SPRITE* s, int side) {
  SPRITE_LIST& list = sides_[side];
  if (!unitGridLost_ && s->unitList == side && !IsInSide(s, side)) LoseUnitGrid();
  int i = unitGridLost_ ? list.Find(s) : (s->unitList == side ? s->unitSlot : -1);
  if (i < 0) return 1;
  list.DeleteFast(i);
  if (!unitGridLost_) {
    if (i < list.Count()) list[i]->unitSlot = i;
    s->unitList = s->unitSlot = -1;
    if (!unitCells_.Take(s)) LoseUnitGrid();
  }
  s->Release();
  return 0;
}

int SPRITE_COLLECTOR::PointCellOf(const VECTOR3& p) const {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return GetCellCount();
  return CellIndex(CellX(p.x), CellY(p.y));
}

void SPRITE_BUCKETS::Put(SPRITE* s, int cell) {
  std::vector<SPRITE*>& bucket = buckets_[size_t(cell)];
  s->*cell_ = cell;
  s->*slot_ = int32_t(bucket.size());
  bucket.push_back(s);
}

bool SPRITE_BUCKETS::Holds(const SPRITE* s) const {
  const int32_t cell = s->*cell_, slot = s->*slot_;
  if (cell < 0 || size_t(cell) >= buckets_.size()) return false;
  const std::vector<SPRITE*>& bucket = buckets_[size_t(cell)];
  return slot >= 0 && size_t(slot) < bucket.size() && bucket[size_t(slot)] == s;
}

bool SPRITE_BUCKETS::Take(SPRITE* s) {
  const bool held = Holds(s);
  const int32_t cell = s->*cell_, slot = s->*slot_;
  s->*cell_ = s->*slot_ = -1;
  if (!held) return false;
  std::vector<SPRITE*>& bucket = buckets_[size_t(cell)];
  SPRITE* last = bucket.back();
  bucket.pop_back();
  if (last != s) {
    bucket[size_t(slot)] = last;
    last->*slot_ = slot;
  }
  return true;
}

void SPRITE_BUCKETS::FetchBucket(const SPRITE* s) const {
  const int32_t cell = s->*cell_;
  if (cell >= 0 && size_t(cell) < buckets_.size()) FetchLines(&buckets_[size_t(cell)], sizeof(buckets_[0]));
}

void SPRITE_BUCKETS::FetchEntries(const SPRITE* s) const {
  const int32_t cell = s->*cell_, slot = s->*slot_;
  if (cell < 0 || size_t(cell) >= buckets_.size()) return;
  const std::vector<SPRITE*>& bucket = buckets_[size_t(cell)];
  if (slot < 0 || size_t(slot) >= bucket.size()) return;
  FetchLines(&bucket[size_t(slot)], sizeof(SPRITE*));
  FetchLines(&bucket.back(), sizeof(SPRITE*));
}

void SPRITE_BUCKETS::FetchMoved(const SPRITE* s) const {
  const int32_t cell = s->*cell_;
  if (cell < 0 || size_t(cell) >= buckets_.size() || buckets_[size_t(cell)].empty()) return;
  if (const SPRITE* last = buckets_[size_t(cell)].back()) FetchLines(&(last->*slot_), sizeof(int32_t));
}

void SPRITE_BUCKETS::Clear() {
  for (std::vector<SPRITE*>& bucket : buckets_) {
    for (SPRITE* s : bucket) s->*cell_ = s->*slot_ = -1;
    bucket.clear();
  }
}

void SPRITE_COLLECTOR::LoseUnitGrid() {
  unitCells_.ForEach([](SPRITE* s) { s->unitList = s->unitSlot = -1; });
  unitCells_.Clear();
  unitGridLost_ = true;
}

// The box walk keeps its place when the sprite it just gave leaves its home
// cell, so that the entry moved into the gap is still visited.
int SPRITE_COLLECTOR::RemoveFromHome(SPRITE* s) {
  int home = HomeCellOf(s);
  SPRITE_LIST& list = GetCell(home).sprites;
  bool walking = boxRow_ <= boxLastRow_ && boxColumn_ <= boxLastColumn_;
  if (walking && home == CellIndex(boxColumn_, boxRow_) && boxIndex_ > 0 && boxIndex_ < list.Count() &&
      list[boxIndex_ - 1] == s)
    --boxIndex_;
  return list.Remove(s, &SPRITE::homeSlot);
}

int SPRITE_COLLECTOR::RemoveFromCell(SPRITE* s) {
  if (!cells_ || !s || !s->IsHashed()) return 0;
  return RemoveFromHome(s);
}

void SPRITE_COLLECTOR::InsertIntoCell(SPRITE* s) {
  if (!cells_ || !s || !s->IsHashed()) return;
  NoteHashedHalf(s);
  GetCell(HomeCellOf(s)).sprites.Add(s, &SPRITE::homeSlot);
}

int SPRITE_COLLECTOR::RemoveFlagged(SPRITE* s) {
  if (!s || !(s->vid->Flags & optActive)) return 0;
  int hint = s->activeSlot;
  int i = hint >= 0 && hint < active_.Count() && active_[hint] == s ? hint : active_.Find(s);
  if (i < 0) return 1;
  active_[i] = nullptr;
  s->activeSlot = -1;
  return 0;
}

void SPRITE_COLLECTOR::FetchForRemoval(const SPRITE* s, int step) const {
  if (!s || !s->vid) return;
  const int layer = s->vid->Layer;
  const SPRITE_LIST* layerList =
      cells_ && IsCellLayer(layer)
          ? &cells_[CellIndex(CellX(s->coor.x), CellY(s->coor.y - s->coor.z))].layers[layer]
          : nullptr;
  const SPRITE_LIST* home = cells_ && s->IsHashed() ? &HomeListOf(s) : nullptr;
  const bool unit = IsUnitType(s->vid) && !unitGridLost_ && s->unitList >= 0 && s->unitList < 8;
  const SPRITE_LIST* side = unit ? &sides_[s->unitList] : nullptr;
  auto entries = [](const SPRITE_LIST* list, int32_t slot) {
    if (!list || list->Count() == 0) return;
    if (slot >= 0 && slot < list->Count()) FetchLines(list->GetItems() + slot, sizeof(SPRITE*));
    FetchLines(list->GetItems() + list->Count() - 1, sizeof(SPRITE*));
  };
  auto moved = [](const SPRITE_LIST* list, int32_t SPRITE::*field) {
    if (list && list->Count() > 0)
      if (const SPRITE* last = (*list)[list->Count() - 1]) FetchLines(&(last->*field), sizeof(int32_t));
  };
  // 1. The heads that lie in the cells and buckets; the entries of the
  // lists whose heads the index holds.
  if (step == 0) {
    placeCells_.FetchBucket(s);
    if (unit) unitCells_.FetchBucket(s);
    FetchLines(home, sizeof(SPRITE_LIST));
    FetchLines(layerList, sizeof(SPRITE_LIST));
    if ((s->vid->Flags & optActive) && s->activeSlot >= 0 && s->activeSlot < active_.Count())
      FetchLines(active_.GetItems() + s->activeSlot, sizeof(SPRITE*));
    entries(side, s->unitSlot);
    return;
  }
  // 2. The entries, and the last entries that take their places.
  if (step == 1) {
    placeCells_.FetchEntries(s);
    if (unit) unitCells_.FetchEntries(s);
    entries(home, s->homeSlot);
    entries(layerList, s->layerSlot);
    return;
  }
  // 3. The fields of those last entries' sprites that learn their new places.
  placeCells_.FetchMoved(s);
  if (unit) unitCells_.FetchMoved(s);
  moved(home, &SPRITE::homeSlot);
  moved(layerList, &SPRITE::layerSlot);
  moved(side, &SPRITE::unitSlot);
}

void SPRITE_COLLECTOR::CompactFlag80List() {
  int nulls = 0;
  for (int i = 0; i < active_.Count(); ++i) {
    if (!active_[i]) {
      ++nulls;
    } else if (nulls) {
      active_[i - nulls] = active_[i];
      active_[i - nulls]->activeSlot = i - nulls;
    }
  }
  active_.SetCount(active_.Count() - nulls);
}

void SPRITE_COLLECTOR::AddNamed(SPRITE* s) {
  if (s && s->exData && !s->exData->name.IsEmpty()) AddToNamed(s);
}

void SPRITE_COLLECTOR::AddToNamed(SPRITE* s) {
  named_.Add(s);
  s->namedSlot = named_.Count() - 1;
}

void SPRITE_COLLECTOR::RemoveNamed(SPRITE* s) {
  // The sprite's slot when it still holds it, else the list is searched; the
  // last entry takes the freed slot.
  int slot = s->namedSlot;
  if (!(slot >= 0 && slot < named_.Count() && named_[slot] == s)) slot = named_.Find(s);
  if (named_.DeleteFast(slot) == 0 && slot < named_.Count() && named_[slot]) named_[slot]->namedSlot = slot;
}

void SPRITE_COLLECTOR::SortLayers() {
  // Largest draw order first. The keys are taken once, NaN counted as the
  // lowest, so that the comparison is a strict order.
  std::vector<std::pair<float, SPRITE*>> keyed;
  for (int layer = 0; layer <= 12; ++layer)
    for (int c = GetCellCount() - 1; c >= 0; --c) {
      SPRITE_LIST& list = cells_[c].layers[layer];
      if (list.Count() < 2) continue;
      keyed.clear();
      for (int i = 0; i < list.Count(); ++i) {
        float key = list[i]->GetDrawOrder();
        keyed.emplace_back(std::isnan(key) ? -std::numeric_limits<float>::infinity() : key, list[i]);
      }
      std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      for (int i = 0; i < list.Count(); ++i) {
        list[i] = keyed[size_t(i)].second;
        list[i]->layerSlot = i;
      }
    }
}

void SPRITE_COLLECTOR::ReportUnfinishedCommand(SPRITE* s) const {
  if (!(s->vid->SpriteType & kReportStackOnDelete)) return;
  const LIST<ACT>& stack = s->GetStack(0);
  auto holds = [&](int code) {
    for (int i = 0; i < stack.Count(); ++i)
      if (stack[i].code == code) return true;
    return false;
  };
  if (holds(ACT_WHILE_NOT_QUEST))
    s->Error(ERR_GENERAL, kUnfinishedQuest, 0);
  else if (holds(ACT_WHILE_NOT_SCRIPT_VAR))
    s->Error(ERR_GENERAL, kUnfinishedScriptVar, 0);
  else if (holds(ACT_BUILD_UNIT))
    s->Error(ERR_GENERAL, kUnfinishedBuild, 0);
}

void SPRITE_COLLECTOR::DestroyList(SPRITE_LIST& list) {
  // Destroying a chain head destroys its chain, which may take entries of
  // this list with it: the walk keeps within the list as it shrinks.
  for (int n = list.Count() - 1; n >= 0; n = std::min(n - 1, list.Count() - 1)) {
    SPRITE* s = list[n];
    if (!s) continue;
    ReportUnfinishedCommand(s);
    delete s;
    // A sprite whose destruction did not take it out of the list is dropped.
    if (n < list.Count() && list[n] == s) list.DeleteFast(n);
  }
}

void SPRITE_COLLECTOR::DestroyHidden() {
  // Sprites the map's script hid stand in no list, and nothing else frees
  // them: left, they would outlive their map with its types, their goals
  // and their ids (the editor's undo history has freed the ones it hid).
  // Each is shown first, so that its deletion takes it and its chain out of
  // the index as any sprite's does. The pointer is the program's, not the
  // map's. A copy: a deletion may take other hidden sprites with it.
  const std::vector<SPRITE*> hidden = hidden_;
  for (SPRITE* s : hidden) {
    if (!s || !IsHidden(s)) continue;
    bool pointer = false;
    for (SPRITE* p = MouseCursorSprite; p && !pointer; p = p->link) pointer = p == s;
    if (pointer) continue;
    if (GlobalSpriteCollector == this) s->ShowChain(true);
    NoteHidden(s, false);
    delete s;
  }
}

namespace {

uint32_t g_deletionPasses = 0;

}  // namespace

uint32_t SPRITE_COLLECTOR::DeletionPass() { return g_deletionPasses; }

void SPRITE_COLLECTOR::DeleteAll() {
  if (!cells_) return;
  deleting_ = 1;
  ++g_deletionPasses;
  // The ground cache's lists of sprites still to bake let go of them first.
  for (int c = GetCellCount() - 1; c >= 0; --c) {
    cells_[c].builded.Clear();
    cells_[c].alphaBuilded.Clear();
  }
  for (int c = GetCellCount() - 1; c >= 0; --c)
    for (int layer = 0; layer < kCellLayers; ++layer) DestroyList(cells_[c].layers[layer]);
  // Layer 9 (menu frames, texts) belongs to the map as much as the rest.
  DestroyList(layer9_);
  DestroyHidden();
  deleting_ = 0;
  for (int c = 0; c < GetCellCount(); ++c)
    for (int layer = 0; layer < kCellLayers; ++layer) {
      SPRITE_LIST& list = cells_[c].layers[layer];
      if (list.Count() && list.Last()) list.Last()->Error(ERR_GENERAL, "Sprite exist after delete", c);
    }
}

// ---- Deferred deletion and the frame walk ----

void SPRITE_COLLECTOR::FreeGraveyard() {
  // Freeing runs destructors of derived kinds, which may delete more.
  while (!graveyard_.empty()) {
    std::vector<SPRITE*> dead;
    dead.swap(graveyard_);
    for (SPRITE* s : dead) delete s;
  }
}

void SPRITE_COLLECTOR::FetchForStep(int i) const {
  // On a large map the sprites of the walk are rarely in the cache, nor is
  // what their steps read: each is fetched ahead in stages, every stage from
  // what the one before brought in. First the sprite; then its extra data
  // (the lines of its previous place and its speed, which the motion step
  // reads), its goal (which steering reads), for a type that moves the
  // ground under it and around it, and the list of hashed sprites of its
  // home cell (which the blocker test walks); then that list's array; then
  // the lines of the sprites in it that the box test reads (their place and
  // type).
  const int count = active_.Count();
  auto at = [&](int ahead) { return i + ahead < count ? active_[i + ahead] : nullptr; };
  if (const char* s = reinterpret_cast<const char*>(at(kStepFetchAhead))) {
    // Every line the first kStepFetchBytes bytes touch: a sprite is aligned
    // to 16 bytes only, so they may reach into one line more.
    for (int b = 0; b < kStepFetchBytes; b += 64) __builtin_prefetch(s + b);
    __builtin_prefetch(s + kStepFetchBytes - 1);
  }
  if (const SPRITE* s = at(kStepFetchAhead / 2)) {
    if (s->exData) {
      __builtin_prefetch(s->exData);
      __builtin_prefetch(&s->exData->speed);
    }
    if (s->goal) __builtin_prefetch(s->goal);
    if (s->vid->MoveMask) {
      if (GlobalWorld) GlobalWorld->FetchGround(s->vid, s->GetCoor2());
      __builtin_prefetch(&HomeListOf(s));
    }
  }
  if (const SPRITE* s = at(kStepFetchAhead / 4); s && s->vid->MoveMask) __builtin_prefetch(HomeListOf(s).GetItems());
  if (const SPRITE* s = at(kStepFetchAhead / 8); s && s->vid->MoveMask) {
    const SPRITE_LIST& home = HomeListOf(s);
    const int n = std::min(home.Count(), kStepFetchNeighbours);
    for (int k = 0; k < n; ++k)
      if (const SPRITE* q = home[k]) {
        __builtin_prefetch(&q->coor);
        __builtin_prefetch(&q->vid);
      }
  }
}

const SPRITE_LIST& SPRITE_COLLECTOR::HomeListOf(const SPRITE* s) const {
  return cells_[CellIndex(CellX(s->coor.x), CellY(s->coor.y))].sprites;
}

void SPRITE_COLLECTOR::StepActiveSprites(bool running) {
  BeginDeferral();
  // By index: a sprite that leaves the list leaves a null in its slot, and
  // sprites born during the walk are appended and take their first step
  // (which their birth frame gate cuts short) in the same walk.
  for (int i = 0; i < active_.Count(); ++i) {
    FetchForStep(i);
    SPRITE* s = active_[i];
    if (!s || s->IsDead()) continue;
    if (running)
      s->DoCommand();
    else
      s->AdvanceFrame();
  }
  EndDeferral();
}

void SPRITE_COLLECTOR::TellByWalks(SPRITE* s, bool units, bool held) {
  if (units) {
    int state = 0;
    for (SPRITE* u = FirstUnit(&state, -1); u; u = NextUnit(&state)) u->OnSpriteDelete(s);
  }
  if (held) {
    int cursor = 0;
    for (SPRITE* a = FirstFlagged(&cursor); a; a = NextFlagged(&cursor)) a->OnSpriteDelete(s);
  }
  if (s->refCount > 1) TellAllOfDeletion(s);
}

namespace {

// Chains are short (turrets, riders, wrecks); a walk up one ends at this
// many sprites whatever the links say.
constexpr int kLongestChain = 4096;

// A sprite the walks would tell, by id (an answer may delete it before its
// turn), with the place where they would.
struct TOLD {
  std::tuple<int, int, int, int> place;
  int32_t id;
  bool operator<(const TOLD& o) const { return place < o.place; }
};

void TellEach(const std::vector<TOLD>& told, SPRITE* s, bool whileHeld) {
  for (size_t i = 0; i < told.size() && !(whileHeld && s->refCount <= 1); ++i)
    if (SPRITE* q = SpriteFromId(told[i].id)) q->OnSpriteDelete(s);
}

}  // namespace

void SPRITE_COLLECTOR::TellReferrers(SPRITE* s, const std::vector<int32_t>& referrers, bool units, bool held) {
  if (tellByWalks_ || (units && unitGridLost_)) {
    TellByWalks(s, units, held);
    return;
  }
  // A walk tells a sprite and, through its link, the chain below it: a
  // referrer hears from a walk that meets it or a sprite above it.
  std::vector<SPRITE*> chains;
  for (int32_t id : referrers) {
    int n = 0;
    for (SPRITE* q = SpriteFromId(id); q && n < kLongestChain; q = q->parent, ++n) chains.push_back(q);
  }
  std::sort(chains.begin(), chains.end());
  chains.erase(std::unique(chains.begin(), chains.end()), chains.end());
  // The unit walk: sides from 0, each list from its last entry; then the
  // active list from its last entry. A sprite met by both hears twice, as
  // in the walks.
  std::vector<TOLD> told;
  for (SPRITE* q : chains) {
    if (units && q->unitList >= 0 && q->unitList < 8 && IsInSide(q, q->unitList))
      told.push_back({{0, q->unitList, -q->unitSlot, 0}, q->id});
    if (held)
      if (int rank = ActiveRank(q); rank >= 0) told.push_back({{1, -rank, 0, 0}, q->id});
  }
  std::sort(told.begin(), told.end());
  TellEach(told, s, false);
  if (s->refCount <= 1) return;
  // The walk of the whole index, while anything but the map holds it.
  told.clear();
  for (SPRITE* q : chains) {
    if (q == s) continue;
    std::tuple<int, int, int, int> place;
    switch (TellAllPlace(q, &place)) {
      case WalkPlace::Met:
        told.push_back({place, q->id});
        break;
      case WalkPlace::NotMet:
        break;
      case WalkPlace::Unknown:
        TellAllOfDeletion(s);
        return;
    }
  }
  std::sort(told.begin(), told.end());
  TellEach(told, s, true);
}

SPRITE_COLLECTOR::WalkPlace SPRITE_COLLECTOR::TellAllPlace(const SPRITE* q, std::tuple<int, int, int, int>* place) {
  const int cells = GetCellCount();
  auto hidden = hiddenAt_.find(q);
  if (hidden != hiddenAt_.end()) {
    *place = {cells + 1, 0, 0, int(hidden->second)};
    return WalkPlace::Met;
  }
  // Out of the index (hidden below a head, gone, or never in it), or of a
  // layer no walk goes through.
  const int layer = q->vid->Layer;
  if (!placeCells_.Holds(q) || !IsWalkedLayer(layer)) return WalkPlace::NotMet;
  const int cell = layer == kSortedLayer ? cells : DrawCellOf(q);
  const SPRITE_LIST& list = layer == kSortedLayer ? layer9_ : cells_[cell].layers[layer];
  const int at = list.Find(const_cast<SPRITE*>(q));
  if (at < 0) return WalkPlace::Unknown;
  *place = {cell, layer == kSortedLayer ? 0 : layer, at, 0};
  return WalkPlace::Met;
}

void SPRITE_COLLECTOR::TellAllOfDeletion(SPRITE* s) {
  auto tell = [&](SPRITE_LIST& list) {
    script_work::Looked(1 + list.Count());
    for (int i = 0; i < list.Count() && s->refCount > 1; ++i)
      if (SPRITE* o = list[i]; o && o != s) o->OnSpriteDelete(s);
  };
  for (int c = 0; c < GetCellCount() && s->refCount > 1; ++c)
    for (int layer = 0; layer < kCellLayers; ++layer)
      if (layer != kSortedLayer) tell(cells_[c].layers[layer]);
  tell(layer9_);
  if (hiddenAt_.empty() || s->refCount <= 1) return;
  // A copy: a holder's answer may hide or show sprites.
  const std::vector<SPRITE*> hidden = hidden_;
  for (size_t i = 0; i < hidden.size() && s->refCount > 1; ++i)
    if (hidden[i] && hidden[i] != s && IsHidden(hidden[i])) hidden[i]->OnSpriteDelete(s);
}

void SPRITE_COLLECTOR::NoteHidden(SPRITE* s, bool hidden) {
  auto at = hiddenAt_.find(s);
  if (at != hiddenAt_.end()) {
    hidden_[at->second] = nullptr;
    hiddenAt_.erase(at);
  }
  if (hidden) {
    hiddenAt_[s] = hidden_.size();
    hidden_.push_back(s);
  }
  if (hidden_.size() >= 64 && hiddenAt_.size() * 2 < hidden_.size()) {
    size_t kept = 0;
    for (SPRITE* h : hidden_)
      if (h) {
        hiddenAt_[h] = kept;
        hidden_[kept++] = h;
      }
    hidden_.resize(kept);
  }
}

// ---- Walks ----

void SPRITE_COLLECTOR::StartBox(float x0, float y0, float x1, float y1) {
  boxFirstColumn_ = CellX(x0 - kCellSize);
  boxRow_ = CellY(y0 - kCellSize);
  boxLastColumn_ = CellX(x1 + kCellSize);
  boxLastRow_ = CellY(y1 + kCellSize);
  boxColumn_ = boxFirstColumn_;
  boxIndex_ = 0;
}

SPRITE* SPRITE_COLLECTOR::FirstInBox(float x0, float y0, float x1, float y1) {
  StartBox(x0, y0, x1, y1);
  return NextInBox();
}

// A script's run is charged for the sprite and each cell the step looks at.
SPRITE* SPRITE_COLLECTOR::NextInBox() {
  int64_t looked = 1;
  while (boxRow_ <= boxLastRow_) {
    while (boxColumn_ <= boxLastColumn_) {
      SPRITE_LIST& list = GetCell(boxColumn_, boxRow_).sprites;
      if (boxIndex_ < list.Count()) {
        script_work::Looked(looked);
        return list[boxIndex_++];
      }
      ++boxColumn_;
      ++looked;
      boxIndex_ = 0;
    }
    ++boxRow_;
    boxColumn_ = boxFirstColumn_;
    boxIndex_ = 0;
  }
  script_work::Looked(looked);
  return nullptr;
}

SPRITE* SPRITE_COLLECTOR::FirstInRect(float cx, float cy, float hw, float hh) {
  return FirstInBox(cx - hw, cy - hh, cx + hw, cy + hh);
}

SPRITE* SPRITE_COLLECTOR::FirstAround(const VECTOR2& c, const VECTOR2& half) {
  return FirstInBox(c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y);
}

SPRITE* SPRITE_COLLECTOR::FirstTouching(const VECTOR2& c, const VECTOR2& half) {
  StartBox(c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y);
  // A sprite passes the box test only within the sum of the half sizes of
  // its centre; the margin covers the rounding of the test's differences.
  const VECTOR2 reach = half + hashedHalf_;
  const float mx = 1.0f + (std::fabs(c.x) + std::fabs(reach.x)) * (1.0f / 65536.0f);
  const float my = 1.0f + (std::fabs(c.y) + std::fabs(reach.y)) * (1.0f / 65536.0f);
  // The box only narrows: a reach of a cell or more, or one that is not a
  // number, leaves FirstAround's box as it is.
  if (reach.x + mx < half.x + kCellSize) {
    boxFirstColumn_ = std::max(boxFirstColumn_, CellX(c.x - reach.x - mx));
    boxLastColumn_ = std::min(boxLastColumn_, CellX(c.x + reach.x + mx));
  }
  if (reach.y + my < half.y + kCellSize) {
    boxRow_ = std::max(boxRow_, CellY(c.y - reach.y - my));
    boxLastRow_ = std::min(boxLastRow_, CellY(c.y + reach.y + my));
  }
  boxColumn_ = boxFirstColumn_;
  boxIndex_ = 0;
  return NextInBox();
}

namespace {

int PackUnitState(uint32_t all, int side, int cursor) {
  return int(all | (uint32_t(side) << kSideShift) | (uint32_t(std::max(cursor, 0)) & kCursorMask));
}

}  // namespace

SPRITE* SPRITE_COLLECTOR::FirstUnit(int* state, int side) {
  uint32_t all = side == -1 ? kAllSides : 0;
  side = side == -1 ? 0 : side & 7;
  int cursor = 0;
  SPRITE* s = sides_[side].GetLast(&cursor);
  script_work::Looked(1);
  while (!s && all && side < 7) {
    ++side;
    s = sides_[side].GetLast(&cursor);
  }
  *state = PackUnitState(all, side, s ? cursor : 0);
  return s;
}

SPRITE* SPRITE_COLLECTOR::NextUnit(int* state) {
  uint32_t packed = uint32_t(*state);
  uint32_t all = packed & kAllSides;
  int side = int((packed >> kSideShift) & 0x1F);
  if (side > 7) side = 0;
  int cursor = int(packed & kCursorMask);
  SPRITE* s = sides_[side].GetPrev(&cursor);
  script_work::Looked(1);
  while (!s && all && side < 7) {
    ++side;
    s = sides_[side].GetLast(&cursor);
  }
  *state = PackUnitState(all, side, s ? cursor : 0);
  return s;
}

SPRITE* SPRITE_COLLECTOR::FirstUnitAll() { return FirstUnit(&unitCursor_, -1); }
SPRITE* SPRITE_COLLECTOR::NextUnitAll() { return NextUnit(&unitCursor_); }

SPRITE* SPRITE_COLLECTOR::FirstFlagged(int* cursor) {
  *cursor = active_.Count();
  return NextFlagged(cursor);
}

// The places of the active list the step passes, those that sprites left
// and all, are charged to a script's run.
SPRITE* SPRITE_COLLECTOR::NextFlagged(int* cursor) {
  const int from = *cursor;
  SPRITE* s = active_.GetPrevNonNull(cursor);
  script_work::Looked(from > *cursor ? int64_t{from} - *cursor : 1);
  return s;
}

SPRITE* SPRITE_COLLECTOR::FirstInLayer(int* cursor, int layer) {
  script_work::Looked(1);
  if (layer == kSortedLayer) return layer9_.GetLast(cursor);
  if (!IsCellLayer(layer)) return nullptr;
  for (InLayer.cell = GetCellCount() - 1; InLayer.cell >= 0; --InLayer.cell) {
    script_work::Looked(1);
    if (SPRITE* s = cells_[InLayer.cell].layers[layer].GetLast(&InLayer.cursor)) return s;
  }
  return nullptr;
}

SPRITE* SPRITE_COLLECTOR::NextInLayer(int* cursor, int layer) {
  script_work::Looked(1);
  if (layer == kSortedLayer) return layer9_.GetPrev(cursor);
  if (!IsCellLayer(layer) || InLayer.cell < 0 || InLayer.cell >= GetCellCount()) return nullptr;
  if (SPRITE* s = cells_[InLayer.cell].layers[layer].GetPrev(&InLayer.cursor)) return s;
  for (--InLayer.cell; InLayer.cell >= 0; --InLayer.cell) {
    script_work::Looked(1);
    if (SPRITE* s = cells_[InLayer.cell].layers[layer].GetLast(&InLayer.cursor)) return s;
  }
  return nullptr;
}

// The global walks: layers 0-14 in ascending order, cells from the last to
// the first, then the layer-9 list. The first walks each list from its last
// entry, the second from its first.
SPRITE_LIST& SPRITE_COLLECTOR::WalkList(int layer, int cell) {
  return layer == kCellLayers ? layer9_ : cells_[cell].layers[layer];
}

SPRITE* SPRITE_COLLECTOR::StepGlobalWalk(GLOBAL_WALK& w, bool forward) {
  while (w.layer <= kCellLayers) {
    // The sprite, and each list passed on the way, charged to a script's run.
    script_work::Looked(1);
    SPRITE_LIST& list = WalkList(w.layer, w.cell);
    if (SPRITE* s = forward ? list.Next(&w.cursor) : list.GetPrev(&w.cursor)) return s;
    if (w.layer < kCellLayers && w.cell > 0) {
      --w.cell;
    } else {
      ++w.layer;
      w.cell = GetCellCount() - 1;
    }
    if (w.layer <= kCellLayers) w.cursor = forward ? -1 : WalkList(w.layer, w.cell).Count();
  }
  return nullptr;
}

SPRITE* SPRITE_COLLECTOR::FirstSprite() {
  Walk1 = {0, GetCellCount() - 1, cells_[GetCellCount() - 1].layers[0].Count()};
  return NextSprite();
}

SPRITE* SPRITE_COLLECTOR::NextSprite() { return StepGlobalWalk(Walk1, false); }

SPRITE* SPRITE_COLLECTOR::FirstSprite2() {
  Walk2 = {0, GetCellCount() - 1, -1};
  return NextSprite2();
}

SPRITE* SPRITE_COLLECTOR::NextSprite2() { return StepGlobalWalk(Walk2, true); }

size_t SPRITE_COLLECTOR::CountForWalk2(size_t layerStarts[kCellLayers + 1]) const {
  // The walk goes layer by layer, each from the last cell to the first, and
  // ends with the layer-9 list.
  size_t counts[kCellLayers] = {};
  const int cellCount = GetCellCount();
  for (int cell = 0; cell < cellCount; ++cell)
    for (int layer = 0; layer < kCellLayers; ++layer) counts[layer] += size_t(cells_[cell].layers[layer].Count());
  size_t total = 0;
  for (int layer = 0; layer < kCellLayers; ++layer) {
    layerStarts[layer] = total;
    total += counts[layer];
  }
  layerStarts[kCellLayers] = total;
  return total + size_t(layer9_.Count());
}

void SPRITE_COLLECTOR::CopyForWalk2(SPRITE** out, const size_t layerStarts[kCellLayers + 1]) const {
  size_t next[kCellLayers];
  std::copy(layerStarts, layerStarts + kCellLayers, next);
  for (int cell = GetCellCount() - 1; cell >= 0; --cell)
    for (int layer = 0; layer < kCellLayers; ++layer) {
      const SPRITE_LIST& list = cells_[cell].layers[layer];
      if (list.Count() == 0) continue;
      std::copy(list.GetItems(), list.GetItems() + list.Count(), out + next[layer]);
      next[layer] += size_t(list.Count());
    }
  std::copy(layer9_.GetItems(), layer9_.GetItems() + layer9_.Count(), out + layerStarts[kCellLayers]);
}
