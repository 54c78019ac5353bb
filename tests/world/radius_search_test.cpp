// FindInRadius for types that are not hashed: it looks only at the sprites of
// the cells near the point, and still gives exactly the sprite that the walk
// of the active list (a named active type) or of the whole index (any other
// word) gives - with sprites standing at the same spot and at equal
// distances from the point, raised, in layer 9, moved, taken out and put back.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/world/vid.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "tests/world/test_world.h"

namespace radius_search {

constexpr float kMapSide = 6000.0f;
constexpr int kActive = 1, kResting = 2, kFrame = 3, kOther = 4;
constexpr int32_t kObjects = int32_t(uint32_t(U_OBJECT) << 20);
constexpr int32_t kClassWord = 0x20000000 | B_SPRITE;

// The walks FindInRadius made before it looked near the point: the nearest
// candidate farther than the reference and nearer than the radius, the first
// met among equals.
SPRITE* WalkFindInRadius(SPRITE_COLLECTOR& index, int32_t word, const VECTOR2& p, float radius, SPRITE* reference) {
  const SEARCH_WORD w = SPRITE_COLLECTOR::DecodeSearchWord(word);
  if (w.none || (w.vid && w.vid->GetSpriteCount() == 0)) return nullptr;
  const float floor = reference ? p.ApproxDistance(reference->GetCoor2()) : -1.0f;
  float bestDistance = radius;
  SPRITE* best = nullptr;
  auto consider = [&](SPRITE* s) {
    if (s->GetParent() || !(s->GetVid()->SpriteType & w.typeMask) || !(w.sideMask & (0x1000u << s->GetSide())) ||
        !MatchSearchFlags(s, w.word))
      return;
    const float d = p.ApproxDistance(s->GetCoor2());
    if (d < bestDistance && d > floor) {
      bestDistance = d;
      best = s;
    }
  };
  if (w.vid && (w.vid->Flags & optActive)) {
    int cursor = 0;
    for (SPRITE* s = index.FirstFlagged(&cursor); s; s = index.NextFlagged(&cursor)) consider(s);
  } else {
    for (SPRITE* s = index.FirstSprite(); s; s = index.NextSprite()) consider(s);
  }
  return best;
}

TEST(RadiusSearchTest, FindInRadiusNearThePointGivesWhatTheWalksGive) {
  gwtest::TestWorld world(VECTOR2(kMapSide, kMapSide));
  auto type = [&](int number, uint32_t mask, int layer, uint32_t flags) {
    return world.AddVid(number, [=](VID& t) {
      t.SpriteType = mask;
      t.Layer = layer;
      t.Flags = flags;
    });
  };
  std::vector<VID*> types = {type(kActive, U_OBJECT, 3, optActive), type(kResting, U_OBJECT, 5, 0),
                             type(kFrame, U_OBJECT, 9, 0), type(kOther, U_TERRAIN, 1, optActive)};
  std::mt19937 rng(7919);
  auto below = [&](int n) { return int(rng() % uint32_t(n)); };
  std::vector<SPRITE*> sprites;
  auto make = [&](VID* t, VECTOR3 at) {
    SPRITE_CREATE_PARAMS& record = SpriteCreateRecord();
    record.side = below(3);
    SpriteCreateParams = &record;
    sprites.push_back(new SPRITE(t, at, 0, nullptr));
    record = SPRITE_CREATE_PARAMS();
  };
  // Clusters on a coarse lattice, so that many sprites stand at the same
  // spot or at the same distance from a lattice point; some raised high.
  for (int i = 0; i < 1500; ++i) {
    const float x = float(below(60) * 100), y = float(below(60) * 100);
    const float z = below(10) == 0 ? float(below(800)) : 0.0f;
    make(types[size_t(below(4))], VECTOR3(x + float(below(3) * 25), y + float(below(3) * 25), z));
  }
  const int32_t words[] = {kActive, kResting, kFrame, kObjects, kClassWord, kObjects | 0x3000, kActive | 0x2000};
  auto compare = [&](int round) {
    for (int k = 0; k < 600; ++k) {
      const VECTOR2 p(float(below(60) * 100 + below(2) * 25), float(below(60) * 100 + below(2) * 25));
      const float radius = float(20 + below(6) * 60);
      for (int32_t word : words) {
        SPRITE* reference = nullptr;
        // Stepping outward from the nearest, as a caller does.
        for (int step = 0; step < 4; ++step) {
          SPRITE* walked = WalkFindInRadius(world.Index(), word, p, radius, reference);
          SPRITE* found = world.Index().FindInRadius(word, p, radius, reference);
          ASSERT_EQ(found, walked) << "round " << round << " point " << p.x << "," << p.y << " radius " << radius
                                   << " word " << word << " step " << step;
          if (!found) break;
          reference = found;
        }
      }
    }
  };
  compare(0);
  // Moved, some off the map; taken out and put back, which reorders the
  // lists the walks go through.
  for (size_t i = 0; i < sprites.size(); i += 5) {
    SPRITE* s = sprites[i];
    if (i % 3 == 0) {
      s->SetCoor(VECTOR3(float(below(62) * 100 - 100), float(below(62) * 100 - 100), s->GetZ()));
    } else {
      world.Index().Remove(s);
      world.Index().Insert(s);
    }
  }
  world.Index().CompactFlag80List();
  compare(1);
}

}  // namespace radius_search
