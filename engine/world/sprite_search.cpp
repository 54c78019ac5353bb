// The searches of the spatial index. One packed integer, the search word,
// says which sprites count:
//   bits 0-11   a sprite-type number, or with bit 29 a sprite class; 0 any
//   bits 12-19  side mask, bit 12 + s for side s; none set admits all sides
//   bits 20-27  sprite-type mask bits 0x1 to 0x80
//   bit 28      search the home cells' lists of hashed sprites
//   bit 29      bits 0-11 are a class; stands in the type mask as 0x200
//   bit 30      type mask bit 0x400
//   bit 31      only sprites whose command is 0
// From the word the search picks the smallest list that can hold the wanted
// sprites: the home cells around the point, the side lists, the map's menu,
// the active list, or else the whole index. Every list, cell and sprite a
// search looks at is charged to a script's run going on (script_work.h).
#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "engine/foundation/polygon.h"
#include "engine/foundation/script_work.h"
#include "engine/world/menu.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "engine/world/world_host.h"

namespace {

constexpr uint32_t kTypeNumberBits = 0xFFF;
constexpr uint32_t kSideBits = 0xFF000;
constexpr uint32_t kTypeMaskBits = 0x6FF00000;
constexpr int kTypeMaskShift = 20;
constexpr uint32_t kEveryType = 0x6FF;
constexpr int32_t kHashedBit = 0x10000000;
constexpr int32_t kClassBit = 0x20000000;
constexpr uint32_t kUnitTypes = U_UNIT | U_AVIA;
constexpr uint32_t kNotUnitTypes = 0x6E7;
constexpr uint32_t kSideBit0 = 0x1000;

// How far around the point Find looks, in map units.
constexpr float kHashedReach = 300.0f;
constexpr float kCellReach = 512.0f;
constexpr float kNearestRadius = 300.0f;
constexpr float kCircleReach = 50.0f;
constexpr int kLastRegionLayer = 13;

bool IsUnitsOnly(uint32_t typeMask) { return (typeMask & kUnitTypes) && !(typeMask & kNotUnitTypes); }

bool IsNamedActive(const SEARCH_WORD& w) { return w.vid && (w.vid->Flags & optActive); }

// A later sprite replaces the one found so far unless it is at least as
// large in both axes: the smallest sprite under the point wins.
bool IsSmaller(const SPRITE* s, const SPRITE* best) {
  if (!best) return true;
  const VECTOR3& a = s->vid->SizeXYZ;
  const VECTOR3& b = best->vid->SizeXYZ;
  return !(a.x >= b.x && a.y >= b.y);
}

bool Covers(const SPRITE* s, const VECTOR2& p) {
  return s->IsClass(B_REGION) ? s->IsPointInFootprint(p) : s->IsPointInside(p);
}

}  // namespace

bool MatchSearchFlags(const SPRITE* s, int32_t word) {
  if (s->IsNoSave()) return false;
  if (word < 0 && s->GetCommand() != 0) return false;
  int number = int(uint32_t(word) & kTypeNumberBits);
  if (word & kClassBit) return s->vid->SpriteClass == number;
  return number == 0 || number == s->vid->Number;
}

SEARCH_WORD SPRITE_COLLECTOR::DecodeSearchWord(int32_t word) {
  SEARCH_WORD w;
  w.word = word;
  if (word == 0) {
    w.none = true;
    return w;
  }
  uint32_t sides = uint32_t(word) & kSideBits;
  w.sideMask = sides ? sides : kSideBits;
  int number = int(uint32_t(word) & kTypeNumberBits);
  if (number == 0 || (word & kClassBit)) {
    w.typeMask = (uint32_t(word) & kTypeMaskBits) >> kTypeMaskShift;
    if (w.typeMask == 0) w.typeMask = kEveryType;
    return w;
  }
  w.vid = GlobalWorld ? GlobalWorld->GetVid(number) : &EmptyVid;
  if (w.vid->IsHash()) w.word |= kHashedBit;
  w.typeMask = w.vid->SpriteType;
  return w;
}

bool SPRITE_COLLECTOR::IsCandidate(const SPRITE* s, const SEARCH_WORD& w) const {
  return !s->parent && (s->vid->SpriteType & w.typeMask) && (w.sideMask & (kSideBit0 << s->GetSide())) &&
         MatchSearchFlags(s, w.word);
}

SPRITE* SPRITE_COLLECTOR::FindInList(const SPRITE_LIST& list, const SEARCH_WORD& w, const VECTOR2& point,
                                     SPRITE* excluded, SPRITE* best) const {
  script_work::Looked(1 + list.Count());
  for (int i = list.Count() - 1; i >= 0; --i) {
    SPRITE* s = list[i];
    if (s && s != excluded && IsCandidate(s, w) && Covers(s, point) && IsSmaller(s, best)) best = s;
  }
  return best;
}

SPRITE* SPRITE_COLLECTOR::Find(int32_t word, const VECTOR2& point, SPRITE* excluded) {
  SEARCH_WORD w = DecodeSearchWord(word);
  if (w.none || (w.vid && w.vid->GetSpriteCount() == 0)) return nullptr;
  SPRITE* best = nullptr;
  auto consider = [&](SPRITE* s) {
    if (s && s != excluded && IsCandidate(s, w) && Covers(s, point) && IsSmaller(s, best)) best = s;
  };
  if (w.word & kHashedBit) {
    float g = GlobalWorld ? GlobalWorld->GetGridZ(point) : 0.0f;
    for (SPRITE* s = FirstInBox(point.x - kHashedReach, point.y - kHashedReach, point.x + kHashedReach,
                                point.y + kHashedReach + g);
         s; s = NextInBox())
      consider(s);
    return best;
  }
  if (IsUnitsOnly(w.typeMask)) {
    // The side lists hold only sides the mask may admit; the chain and side
    // tests are left out here.
    auto considerUnit = [&](SPRITE* s) {
      if (s != excluded && (s->vid->SpriteType & w.typeMask) && MatchSearchFlags(s, w.word) && Covers(s, point) &&
          IsSmaller(s, best))
        best = s;
    };
    // Only units within the reach of any unit can cover the point; they are
    // met in the order of the side lists' walk, so that the same unit wins a
    // tie.
    std::vector<SPRITE*> near;
    if (CollectUnitsNear(point, unitCoverReach_, w.sideMask >> 12, near)) {
      for (SPRITE* s : near) considerUnit(s);
      return best;
    }
    for (int side = 0; side < 8; ++side) {
      if (!(w.sideMask & (kSideBit0 << side))) continue;
      const SPRITE_LIST& list = sides_[side];
      script_work::Looked(list.Count());
      for (int i = list.Count() - 1; i >= 0; --i) considerUnit(list[i]);
    }
    return best;
  }
  if (w.typeMask == U_MENU) {
    SPRITE_LIST* menu = GlobalWorld ? GlobalWorld->GetMenu() : nullptr;
    return menu ? FindInList(*menu, w, point, excluded, nullptr) : nullptr;
  }
  if (w.typeMask & U_REGION) {
    int from = w.vid ? w.vid->Layer : 0;
    int to = w.vid ? w.vid->Layer : kLastRegionLayer;
    for (int layer = from; layer <= to; ++layer) {
      int cursor = 0;
      for (SPRITE* s = FirstInLayer(&cursor, layer); s; s = NextInLayer(&cursor, layer)) consider(s);
    }
    return best;
  }
  if (IsNamedActive(w)) {
    int cursor = 0;
    for (SPRITE* s = FirstFlagged(&cursor); s; s = NextFlagged(&cursor)) consider(s);
    return best;
  }
  int c0 = CellX(point.x - kCellReach), c1 = CellX(point.x + kCellReach);
  int r0 = CellY(point.y - kCellReach), r1 = CellY(point.y + kCellReach);
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c)
      for (int layer = 0; layer < kCellLayers; ++layer)
        best = FindInList(GetCell(c, r).layers[layer], w, point, excluded, best);
  return best;
}

SPRITE* SPRITE_COLLECTOR::FindInRadius(int32_t word, const VECTOR2& point, float radius, SPRITE* reference) {
  SEARCH_WORD w = DecodeSearchWord(word);
  if (w.none || (w.vid && w.vid->GetSpriteCount() == 0)) return nullptr;
  float floor = reference ? point.ApproxDistance(reference->GetCoor2()) : -1.0f;
  float bestDistance = radius;
  SPRITE* best = nullptr;
  auto consider = [&](SPRITE* s) {
    if (!s || !IsCandidate(s, w)) return;
    float d = point.ApproxDistance(s->GetCoor2());
    if (d < bestDistance && d > floor) {
      bestDistance = d;
      best = s;
    }
  };
  auto walkList = [&](const SPRITE_LIST& list) {
    script_work::Looked(1 + list.Count());
    for (int i = list.Count() - 1; i >= 0; --i) consider(list[i]);
  };
  if (w.word & kHashedBit) {
    for (SPRITE* s = FirstAround(point, VECTOR2(radius, radius)); s; s = NextInBox()) consider(s);
  } else if (IsUnitsOnly(w.typeMask)) {
    // The units near the point, met in the order of the side lists' walk:
    // the same sprite wins a tie as in the walk.
    std::vector<SPRITE*> near;
    if (CollectUnitsNear(point, radius, w.sideMask >> 12, near)) {
      for (SPRITE* s : near) consider(s);
    } else {
      for (int side = 0; side < 8; ++side)
        if (w.sideMask & (kSideBit0 << side)) walkList(sides_[side]);
    }
  } else if (w.typeMask == U_MENU) {
    if (SPRITE_LIST* menu = GlobalWorld ? GlobalWorld->GetMenu() : nullptr) walkList(*menu);
  } else if (IsNamedActive(w)) {
    if (FindInRadiusNear(w, point, radius, floor, true, &best)) return best;
    int cursor = 0;
    for (SPRITE* s = FirstFlagged(&cursor); s; s = NextFlagged(&cursor)) consider(s);
  } else {
    if (FindInRadiusNear(w, point, radius, floor, false, &best)) return best;
    for (SPRITE* s = FirstSprite(); s; s = NextSprite()) consider(s);
  }
  return best;
}

// The walks take the nearest sprite, and of equally near ones the first they
// meet: the active list's walk the one latest in the list, the global walk
// the one of the lowest layer, then of the highest cell, then latest in its
// list. Only sprites within the radius along both axes can be nearer than
// the radius, so those near the point are looked at, and a tie is settled by
// where the walk would meet each.
bool SPRITE_COLLECTOR::FindInRadiusNear(const SEARCH_WORD& w, const VECTOR2& point, float radius, float floor,
                                        bool active, SPRITE** found) {
  static std::vector<SPRITE*> near;
  if (!CollectNear(point, radius, near)) return false;
  float bestDistance = radius;
  SPRITE* best = nullptr;
  for (SPRITE* s : near) {
    if (!IsCandidate(s, w)) continue;
    if (active ? ActiveRank(s) < 0 : !IsWalkedLayer(s->vid->Layer)) continue;
    const float d = point.ApproxDistance(s->GetCoor2());
    if (!(d > floor) || !(d < radius) || (best && d > bestDistance)) continue;
    if (!best || d < bestDistance) {
      bestDistance = d;
      best = s;
    } else if (active) {
      // As near as the best so far: the walk's order decides.
      if (ActiveRank(s) > ActiveRank(best)) best = s;
    } else {
      int la = 0, ca = 0, pa = 0, lb = 0, cb = 0, pb = 0;
      if (!GlobalWalkPlace(s, &la, &ca, &pa) || !GlobalWalkPlace(best, &lb, &cb, &pb)) return false;
      if (std::make_tuple(la, -ca, -pa) < std::make_tuple(lb, -cb, -pb)) best = s;
    }
  }
  *found = best;
  return true;
}

bool SPRITE_COLLECTOR::GlobalWalkPlace(const SPRITE* s, int* layer, int* cell, int* place) {
  const int l = s->vid->Layer;
  SPRITE_LIST* list = nullptr;
  if (l == kSortedLayer) {
    *layer = kCellLayers;
    *cell = 0;
    list = &layer9_;
  } else if (IsCellLayer(l)) {
    *layer = l;
    *cell = DrawCellOf(s);
    list = &cells_[*cell].layers[l];
  } else {
    return false;
  }
  script_work::Looked(list->Count());
  *place = list->Find(const_cast<SPRITE*>(s));
  return *place >= 0;
}

SPRITE* SPRITE_COLLECTOR::FindNearestSprite(int32_t word, float x, float y, SPRITE* reference) {
  if (word == 0) return nullptr;
  SPRITE* s = FindInRadius(word, VECTOR2(x, y), kNearestRadius, reference);
  if (!s || !IsPointInBox(VECTOR2(x, y), s->GetCoor2(), s->vid->HalfSize)) return nullptr;
  return s;
}

void SPRITE_COLLECTOR::FindAll(int32_t word, POLYGON* polygon, SPRITE_LIST* result) {
  SEARCH_WORD w = DecodeSearchWord(word);
  if (w.none || !polygon || !result) return;
  auto consider = [&](SPRITE* s) {
    if (s && IsCandidate(s, w) && polygon->IsInside(s->coor.Project())) result->AddUnique(s);
  };
  auto walkList = [&](const SPRITE_LIST& list) {
    script_work::Looked(1 + list.Count());
    for (int i = list.Count() - 1; i >= 0; --i) consider(list[i]);
  };
  if (w.word & kHashedBit) {
    for (int c = GetCellCount() - 1; c >= 0; --c) walkList(cells_[c].sprites);
  } else if (IsUnitsOnly(w.typeMask)) {
    for (int side = 0; side < 8; ++side)
      if (w.sideMask & (kSideBit0 << side)) walkList(sides_[side]);
  } else if (IsNamedActive(w)) {
    int cursor = 0;
    for (SPRITE* s = FirstFlagged(&cursor); s; s = NextFlagged(&cursor)) consider(s);
  } else {
    for (SPRITE* s = FirstSprite(); s; s = NextSprite()) consider(s);
  }
}

SPRITE* SPRITE_COLLECTOR::FindNamed(const STRING& name) {
  script_work::Looked(named_.Count());
  for (int i = 0; i < named_.Count(); ++i)
    if (named_[i] && named_[i]->GetName() == name.c_str()) return named_[i];
  return nullptr;
}

void SPRITE_COLLECTOR::CollectInBox(LIST<SPRITE*>& result, float x0, float y0, float x1, float y1) {
  result.Clear();
  int c0 = CellX(x0 - kCellSize), c1 = CellX(x1 + kCellSize);
  int r0 = CellY(y0 - kCellSize), r1 = CellY(y1 + kCellSize);
  script_work::Looked(int64_t{r1 - r0 + 1} * (c1 - c0 + 1));
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      SPRITE_LIST& list = GetCell(c, r).sprites;
      if (list.Count()) result.Add(list[0]);
    }
}

bool SPRITE_COLLECTOR::NearCells(const VECTOR2& point, float reach, int* c0, int* r0, int* c1, int* r1) const {
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(reach) || reach < 0.0f) return false;
  // The margin covers the rounding of the distance test's differences, so
  // that every sprite the test can admit lies in the box of cells.
  const float margin = 4.0f + (std::fabs(point.x) + std::fabs(point.y) + reach) * (1.0f / 4096.0f);
  const float r = reach + margin;
  *c0 = CellX(point.x - r);
  *c1 = CellX(point.x + r);
  *r0 = CellY(point.y - r);
  *r1 = CellY(point.y + r);
  // Over half the map the walk of the list costs no more.
  return 2 * (*c1 - *c0 + 1) * (*r1 - *r0 + 1) <= GetCellCount();
}

bool SPRITE_COLLECTOR::CollectNear(const VECTOR2& point, float reach, std::vector<SPRITE*>& result) const {
  result.clear();
  int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
  if (!NearCells(point, reach, &c0, &r0, &c1, &r1)) return false;
  auto take = [&](const std::vector<SPRITE*>& bucket) { result.insert(result.end(), bucket.begin(), bucket.end()); };
  for (int row = r0; row <= r1; ++row)
    for (int column = c0; column <= c1; ++column) take(placeCells_.Bucket(CellIndex(column, row)));
  take(placeCells_.Bucket(placeCells_.NotFiniteCell()));
  script_work::Looked(int64_t{r1 - r0 + 1} * (c1 - c0 + 1) + int64_t(result.size()));
  return true;
}

int SPRITE_COLLECTOR::ActiveRank(const SPRITE* s) const {
  const int slot = s->activeSlot;
  return slot >= 0 && slot < active_.Count() && active_[slot] == s ? slot : -1;
}

bool SPRITE_COLLECTOR::CollectUnitsNear(const VECTOR2& point, float reach, uint32_t sideMask,
                                        std::vector<SPRITE*>& result) const {
  result.clear();
  int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
  if (unitGridLost_ || !NearCells(point, reach, &c0, &r0, &c1, &r1)) return false;
  int64_t looked = int64_t{r1 - r0 + 1} * (c1 - c0 + 1);
  auto take = [&](const std::vector<SPRITE*>& bucket) {
    looked += int64_t(bucket.size());
    for (SPRITE* s : bucket)
      if (sideMask & (1u << s->unitList)) result.push_back(s);
  };
  for (int row = r0; row <= r1; ++row)
    for (int column = c0; column <= c1; ++column) take(unitCells_.Bucket(CellIndex(column, row)));
  take(unitCells_.Bucket(unitCells_.NotFiniteCell()));
  // The cells and their units, and the units taken once more for sorting.
  script_work::Looked(looked + int64_t(result.size()));
  std::sort(result.begin(), result.end(), [](const SPRITE* a, const SPRITE* b) {
    return a->unitList != b->unitList ? a->unitList < b->unitList : a->unitSlot > b->unitSlot;
  });
  return true;
}

void SPRITE_COLLECTOR::CollectInCircle(int layer, const VECTOR2& point, LIST<SPRITE*>& result) {
  if (layer < 0 || layer > kWindList) return;
  int c0 = CellX(point.x - kCircleReach), c1 = CellX(point.x + kCircleReach);
  int r0 = CellY(point.y - kCircleReach), r1 = CellY(point.y + kCircleReach);
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      SPRITE_LIST& list = GetCell(c, r).layers[layer];
      script_work::Looked(1 + list.Count());
      for (int i = 0; i < list.Count(); ++i) {
        SPRITE* s = list[i];
        if (s && !s->parent && !(s->flags & SF_INVISIBLE) && s->IsPointInside(point)) result.Add(s);
      }
    }
}
