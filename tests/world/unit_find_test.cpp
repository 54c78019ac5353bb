// Find over units: it looks only at the units of the unit grid's cells near
// the point, and still gives exactly the unit that the walk of the side
// lists gives - for units of several sizes, on several sides, raised high
// above their home point, moved and lifted after they were made.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "tests/world/test_world.h"

namespace {

constexpr float kMapSide = 8000.0f;
constexpr int32_t kUnitsWord = int32_t(uint32_t(U_UNIT) << 20);

// The side lists' walk that Find gave before the grid: side by side from 0,
// each list from its last entry; a later unit wins unless it is at least as
// large in both axes as the one found.
SPRITE* WalkFind(SPRITE_COLLECTOR& index, int32_t word, const VECTOR2& p, SPRITE* excluded) {
  const uint32_t sides = (uint32_t(word) >> 12) & 0xFF;
  SPRITE* best = nullptr;
  for (int side = 0; side < 8; ++side) {
    if (sides && !(sides & (1u << side))) continue;
    const SPRITE_LIST& list = index.GetSideList(side);
    for (int i = list.Count() - 1; i >= 0; --i) {
      SPRITE* s = list[i];
      if (s == excluded || !MatchSearchFlags(s, word) || !s->IsPointInside(p)) continue;
      const VECTOR3& a = s->GetVid()->SizeXYZ;
      if (!best || !(a.x >= best->GetVid()->SizeXYZ.x && a.y >= best->GetVid()->SizeXYZ.y)) best = s;
    }
  }
  return best;
}

TEST(UnitFindTest, FindNearThePointGivesWhatTheWalkOfTheSideListsGives) {
  gwtest::TestWorld world(VECTOR2(kMapSide, kMapSide));
  std::vector<VID*> types;
  const float sizes[][3] = {{20, 14, 12}, {60, 40, 30}, {8, 8, 200}, {300, 10, 5}};
  for (int n = 0; n < 4; ++n)
    types.push_back(world.AddVid(n + 1, [&](VID& t) {
      t.SpriteType = U_UNIT;
      t.Layer = 3;
      t.SizeXYZ = VECTOR3(sizes[n][0], sizes[n][1], sizes[n][2]);
      t.HalfSize = VECTOR2(sizes[n][0] / 2, sizes[n][1] / 2);
    }));
  std::mt19937 rng(4049);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  std::vector<SPRITE*> units;
  for (int i = 0; i < 600; ++i) {
    SPRITE_CREATE_PARAMS& record = SpriteCreateRecord();
    record.side = i % 3;
    SpriteCreateParams = &record;
    // Most stand on the ground in clusters; some fly high.
    const float z = i % 17 == 0 ? uniform(100.0f, 900.0f) : 0.0f;
    units.push_back(new SPRITE(types[size_t(i) % types.size()],
                               VECTOR3(uniform(0.0f, kMapSide), uniform(0.0f, kMapSide), z), 0, nullptr));
    record = SPRITE_CREATE_PARAMS();
  }
  auto compare = [&](int round) {
    for (int k = 0; k < 400; ++k) {
      // Points next to units (where the answers are) and anywhere.
      const SPRITE* near = units[size_t(k) % units.size()];
      const VECTOR2 p = k % 2 ? VECTOR2(near->GetX() + uniform(-40, 40), near->GetY() - near->GetZ() + uniform(-40, 40))
                              : VECTOR2(uniform(0.0f, kMapSide), uniform(0.0f, kMapSide));
      for (int32_t word : {kUnitsWord, kUnitsWord | 0x1000, kUnitsWord | 0x6000}) {
        SPRITE* excluded = k % 5 == 0 ? units[size_t(k)] : nullptr;
        ASSERT_EQ(world.Index().Find(word, p, excluded), WalkFind(world.Index(), word, p, excluded))
            << "round " << round << " point " << p.x << "," << p.y << " word " << word;
      }
    }
  };
  compare(0);
  // Moved across the map, and lifted far above their home points.
  for (size_t i = 0; i < units.size(); i += 7)
    units[i]->SetCoor(VECTOR3(uniform(0.0f, kMapSide), uniform(0.0f, kMapSide), uniform(1400.0f, 1600.0f)));
  compare(1);
}

}  // namespace
