// Placement: the one operation through which every tool of the editor puts a
// sprite on the map, the rectangle and diamond fills of the pointer's type on
// its cell grid, Fill (the whole map), and the undoable deletion near a point.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "editor/map_edit.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/int_arith.h"
#include "engine/foundation/random.h"
#include "engine/world/mouse.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"

namespace {

// The bits 0x01 to 0x20 of a type's format word: a type with any of them
// neither replaces the sprites it is placed on nor keeps others off its own
// place.
constexpr uint16_t kPlacementFormatBits = 0x3F;
// A font sprite is placed centred on its point vertically (its text's
// "middle" behave bit).
constexpr int kFontBehaveMiddle = 0x8;
// How far from the point a deletion looks outside the air brush.
constexpr float kDeleteReach = 100.0f;
// The highest direction the random direction draws.
constexpr int kRandomDirectionMax = 255;

bool HasPlacementFormatBits(const VID* vid) { return (vid->Format & kPlacementFormatBits) != 0; }

// A type's cell size as the cursor's grid takes it: whole map units, 0 for a
// size below one unit (or not a number).
int CellUnits(float size) {
  if (!(size >= 1.0f)) return 0;
  return size < 1.0e6f ? int(size) : 1000000;
}

// The sprite stands in the pointer's own chain (the preview), never on the
// map.
bool IsPointerChain(const SPRITE* s) {
  for (const SPRITE* p = s; p; p = p->GetParent())
    if (p == MouseCursorSprite) return true;
  return false;
}

// Every sprite of the index standing at exactly the point: a sprite stands in
// the layer list of the cell of its drawn point (x, y - z), so only those
// lists of that one cell can hold it; layer 9 is one list sorted by
// descending height, searched for the height.
void SpritesAt(SPRITE_COLLECTOR& index, const VECTOR3& at, std::vector<SPRITE*>& found) {
  auto take = [&](SPRITE* s) {
    if (s && s->GetCoor().x == at.x && s->GetCoor().y == at.y && s->GetCoor().z == at.z && !IsPointerChain(s))
      found.push_back(s);
  };
  COLLECTOR_CELL& cell = index.GetCell(index.CellX(at.x), index.CellY(at.y - at.z));
  for (int layer = 0; layer < kCellLayers; ++layer) {
    if (layer == kSortedLayer) continue;
    const SPRITE_LIST& list = cell.layers[layer];
    for (int i = 0; i < list.Count(); ++i) take(list[i]);
  }
  const SPRITE_LIST& sorted = index.GetLayer9List();
  int lo = 0, hi = sorted.Count();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (sorted[mid]->GetZ() > at.z)
      lo = mid + 1;
    else
      hi = mid;
  }
  for (int i = lo; i < sorted.Count() && sorted[i]->GetZ() == at.z; ++i) take(sorted[i]);
}

// The rail pieces standing at the point's x and y at another height that a
// piece laid there meets as it meets a piece at the very point (`meets`):
// any other is a track that the new one crosses over or under.
template <typename Meets>
void RailsAtOtherHeights(const SPRITE_COLLECTOR& index, const VECTOR3& at, Meets meets, std::vector<SPRITE*>& found) {
  std::vector<SPRITE*> near;
  if (!index.CollectNear(VECTOR2(at.x, at.y), 1.0f, near)) return;
  for (SPRITE* s : near)
    if (s && s->IsClass(B_RAIL) && s->GetCoor().x == at.x && s->GetCoor().y == at.y && s->GetCoor().z != at.z &&
        !IsPointerChain(s) && meets(s))
      found.push_back(s);
}

// A sprite of the type in the type's draw layer whose box and height range
// the new sprite at the point would overlap. Such a sprite stands less than
// the type's whole size from the point on the map and less than its height
// above or below it, so it is listed in the cells of its drawn point (x,
// y - z) within that reach, taken here with one cell to spare on each side;
// layer 9 is one list sorted by descending height, searched for the height
// range. Bounds that are not numbers fall back to the whole layer.
bool OverlapsSameType(SPRITE_COLLECTOR& index, VID* vid, const VECTOR3& at) {
  auto overlaps = [&](const SPRITE* s) { return s->GetVid() == vid && s->BoxOverlaps(vid, at) && s->ZOverlaps(vid, at.z); };
  const VECTOR2 reach = vid->HalfSize + vid->HalfSize;
  const float height = vid->SizeXYZ.z;
  if (vid->Layer == kSortedLayer) {
    const SPRITE_LIST& sorted = index.GetLayer9List();
    const float top = at.z + height;
    int lo = 0, hi = sorted.Count();
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (sorted[mid]->GetZ() > top)
        lo = mid + 1;
      else
        hi = mid;
    }
    // A sprite below the range ends below the point, and so do all lower ones.
    for (int i = lo; i < sorted.Count() && !(sorted[i]->GetZ() + height < at.z); ++i)
      if (overlaps(sorted[i])) return true;
    return false;
  }
  const float left = at.x - reach.x, right = at.x + reach.x;
  const float nearest = at.y - reach.y - at.z - height, farthest = at.y + reach.y - at.z + height;
  if (std::isnan(left) || std::isnan(right) || std::isnan(nearest) || std::isnan(farthest)) {
    int cursor = 0;
    for (SPRITE* s = index.FirstInLayer(&cursor, vid->Layer); s; s = index.NextInLayer(&cursor, vid->Layer))
      if (overlaps(s)) return true;
    return false;
  }
  if (vid->Layer < 0 || vid->Layer >= kCellLayers) return false;
  const int x0 = std::max(index.CellX(left) - 1, 0), x1 = std::min(index.CellX(right) + 1, index.GetColumns() - 1);
  const int y0 = std::max(index.CellY(nearest) - 1, 0), y1 = std::min(index.CellY(farthest) + 1, index.GetRows() - 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const SPRITE_LIST& list = index.GetCell(x, y).layers[vid->Layer];
      for (int i = 0; i < list.Count(); ++i)
        if (list[i] && overlaps(list[i])) return true;
    }
  return false;
}

void LogRefusedFill(const char* fill, const VID* vid) {
  if (ErrorLog)
    ErrorLog->Log("MAP_EDIT::%s: vid[%i] %s has no cell size: nothing filled", fill, vid->Number, vid->Name.c_str());
}

}  // namespace

VECTOR2 RandomOffset(float low, float high) {
  const float y = low + RandomCrtFloat(high - low);
  const float x = low + RandomCrtFloat(high - low);
  return VECTOR2(x, y);
}

bool MAP_EDIT::MayPlaceAmong(VID* vid, const VECTOR3& pos, int dir, std::vector<SPRITE*>& replaced) {
  if (!GlobalSpriteCollector) return true;
  std::vector<SPRITE*> here;
  SpritesAt(*GlobalSpriteCollector, pos, here);
  if (vid->SpriteClass == B_RAIL)
    RailsAtOtherHeights(*GlobalSpriteCollector, pos, [this](const SPRITE* s) { return StandsByAGroundChange(s); },
                        here);
  const DIRECTION direction(dir);
  const VECTOR3& size = vid->SizeXYZ;
  for (SPRITE* s : here) {
    const VID* other = s->GetVid();
    // One sprite of a type per place and direction; terrain once per place.
    if (other == vid && (s->GetDirection() == direction || vid->TestSpriteType(U_TERRAIN))) return false;
    const VECTOR3& otherSize = other->SizeXYZ;
    if (IsLaterEdition()) {
      if (!HasPlacementFormatBits(other) && otherSize.x >= size.x && otherSize.y >= size.y) return false;
    } else if (vid->Layer >= other->Layer) {
      // A new sprite in the same or a higher layer takes the place of one it
      // covers.
      if (!HasPlacementFormatBits(vid) && size.x >= otherSize.x && size.y >= otherSize.y) replaced.push_back(s);
    } else if (!HasPlacementFormatBits(other) && size.x <= otherSize.x && size.y <= otherSize.y) {
      // A sprite in a higher layer keeps smaller ones off its place.
      return false;
    }
  }
  return true;
}

SPRITE* MAP_EDIT::PlaceSprite(VID* vid, const VECTOR3& at, int dir) {
  // 1.
  if (!vid) return nullptr;
  VECTOR3 pos = at;
  // 2. The air brush scatters around the point and never stacks sprites of
  // one type.
  if (TestEditFlag(EDIT_AIR_BRUSH) && GetKind() < KIND_RAILWAY) {
    const float r = float(GetAirBrushRadius());
    const VECTOR2 offset = RandomOffset(-r / 2.0f, r / 2.0f);
    pos.x += offset.x;
    pos.y += offset.y;
    if (!IsInside(VECTOR2(pos.x, pos.y))) return nullptr;
    if (TestEditFlag(EDIT_GROUND0)) pos.z = GetVidGroundZ(vid, VECTOR2(pos.x, pos.y), DIRECTION(dir)) + GetZOffset();
    if (GlobalSpriteCollector && OverlapsSameType(*GlobalSpriteCollector, vid, pos)) return nullptr;
  }
  // 3.
  if (vid->SpriteClass == B_UNIT && GlobalSpriteCollector &&
      GlobalSpriteCollector->SpriteAt(vid, &pos, DIRECTION(dir)))
    return nullptr;
  // 4. Decided before anything changes, so that a refused placement leaves
  // nothing in the undo step.
  std::vector<SPRITE*> replaced;
  if (!MayPlaceAmong(vid, pos, dir, replaced)) return nullptr;
  // 5. Menu and frame sprites live in screen coordinates.
  VECTOR3 where = pos;
  if (vid->TestSpriteType(U_MENU) || vid->SpriteClass == B_FRAME)
    where = VECTOR3(ToScreenX(pos.x), ToScreenY(pos.y), pos.z);
  SPRITE* sprite = CreateSprite(vid, where, DIRECTION(dir), nullptr);
  if (!sprite) return nullptr;
  for (SPRITE* s : replaced) undo_.AddDeleted(s);
  // 6.
  if (vid->IsFont()) sprite->Action(ACT_SET_BEHAVE, sprite->GetBehave() | kFontBehaveMiddle, 0, 0);
  // 7.
  undo_.AddCreated(sprite);
  // 8.
  if (TestEditFlag(EDIT_RANDOM_DIR))
    if (MOUSE* mouse = dynamic_cast<MOUSE*>(MouseCursorSprite)) mouse->SetDirection(DIRECTION(Random(kRandomDirectionMax)));
  return sprite;
}

void MAP_EDIT::FillPoint(const VECTOR2& at) {
  if (TestEditFlag(EDIT_DELETE)) {
    DeleteAt(at, GetKind());
    return;
  }
  SPRITE* cursor = MouseCursorSprite;
  VID* vid = cursor->GetVid();
  const DIRECTION dir = cursor->GetDirection();
  const float ground = TestEditFlag(EDIT_GROUND0) ? GetVidGroundZ(vid, at, dir) : 0.0f;
  PlaceSprite(vid, VECTOR3(at.x, at.y, ground + GetZOffset()), dir.GetValue());
}

void MAP_EDIT::FillRect(float x1, float y1, float x2, float y2) {
  if (GetKind() >= KIND_RAILWAY || !MouseCursorSprite) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const VID* vid = MouseCursorSprite->GetVid();
  const int cw = CellUnits(vid->SizeXYZ.x), ch = CellUnits(vid->SizeXYZ.y);
  // Without a cell size the walk would never reach the far corner.
  if (cw == 0 || ch == 0) {
    LogRefusedFill("FillRect", vid);
    return;
  }
  // The points are counted from the near corner, so that a long row does not
  // gather the rounding of repeated sums.
  auto along = [](float from, int step, int i) { return from + float(step) * float(i); };
  if (TestEditFlag(EDIT_DELETE)) {
    for (int i = 0; along(x1, cw, i) < x2; ++i)
      for (int j = 0; along(y1, ch, j) < y2; ++j) FillPoint(VECTOR2(along(x1, cw, i), along(y1, ch, j)));
    return;
  }
  const bool oddRows = TestEditFlag(EDIT_ODD_ROWS);
  const float top = y1 + float(ch / 2);
  for (int row = 0; along(top, ch, row) < y2; ++row) {
    // With odd rows shifted, the odd rows start half a cell further left.
    const float left = oddRows && (row & 1) ? x1 : x1 + float(cw / 2);
    for (int i = 0; along(left, cw, i) < x2; ++i) FillPoint(VECTOR2(along(left, cw, i), along(top, ch, row)));
  }
}

void MAP_EDIT::FillDiamond(const VECTOR2& start, const VECTOR2& end) {
  if (GetKind() >= KIND_RAILWAY || !MouseCursorSprite) return;
  const VID* vid = MouseCursorSprite->GetVid();
  const int cw = CellUnits(vid->SizeXYZ.x), ch = CellUnits(vid->SizeXYZ.y);
  // The diagonal steps: half a cell across where odd rows are shifted.
  float sx = float(TestEditFlag(EDIT_ODD_ROWS) ? cw / 2 : cw), sy = float(ch);
  if (sx == 0.0f || sy == 0.0f) {
    LogRefusedFill("FillDiamond", vid);
    return;
  }
  const float across = std::fabs(end.x - start.x) / sx, down = std::fabs(end.y - start.y) / sy;
  const int n = TruncToInt(std::floor((down + across) / 2.0f + 1.0f));
  const int m = TruncToInt(std::floor(std::fabs(down - across) / 2.0f + 1.0f));
  if (start.x > end.x) sx = -sx;
  if (start.y > end.y) sy = -sy;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j)
      FillPoint(VECTOR2(start.x + float(i - j) * sx, start.y + float(i + j) * sy));
}

void MAP_EDIT::FillCommand() {
  undo_.BeginStep();
  FillRect(0.0f, 0.0f, GetSize().x, GetSize().y);
  undo_.EndStep();
}

int MAP_EDIT::DeleteAt(const VECTOR2& point, int kind) {
  SPRITE_COLLECTOR* index = GlobalSpriteCollector;
  if (!index) return 0;
  SPRITE* found = nullptr;
  if (TestEditFlag(EDIT_AIR_BRUSH)) {
    if (VID* vid = GetPointerVid()) found = index->FindInRadius(vid->Number, point, float(GetAirBrushRadius()), nullptr);
  } else {
    found = index->FindInRadius(KindSearchWord(kind), point, kDeleteReach, nullptr);
  }
  if (!found) return 0;
  undo_.AddDeleted(found);
  return 1;
}
