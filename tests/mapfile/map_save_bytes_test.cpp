// A saved map is byte for byte what a writer that puts every field straight
// into the file makes: the file holds each element back until it ends and
// rewrites chunk headers late, and none of that may show in the bytes.
#include <string>

#include "engine/foundation/resource.h"
#include "engine/map/map.h"
#include "engine/world/act.h"
#include "engine/world/vid.h"
#include "tests/mapfile/mapfile_fixture.h"

namespace maptest {
namespace {

// Moves to where it stands before every write, which sends each field to
// the file at once, as the plain seeking writer did.
class SEEKING_RESOURCE : public RESOURCE {
 public:
  int Write(const void* buffer, int length) override {
    Seek(Tell());
    return RESOURCE::Write(buffer, length);
  }
};

class MapSaveBytes : public MapTest {
 protected:
  MapSaveBytes() {
    Plain(5);
    Plain(6);
    world_.ResetIndex(VECTOR2(2048.0f, 2048.0f));
  }
  std::string Plainly() {
    SEEKING_RESOURCE res;
    EXPECT_EQ(res.Create("plain.map", FourCC("MAP ")), 0);
    EXPECT_TRUE(world_.WriteMapFile(res));
    EXPECT_EQ(res.Close(), 0);
    return dir_.Read("plain.map");
  }
};

TEST_F(MapSaveBytes, MapsOfSeveralShapesAreWrittenAsByAPlainWriter) {
  // Empty; then sprites of two types with stacks, names (odd sizes) and a
  // raised grid; then players and groups on top; then after a reload.
  world_.Save("empty.map");
  EXPECT_EQ(dir_.Read("empty.map"), Plainly());

  VID* v = world_.GetVid(5);
  SPRITE* a = Make(v, VECTOR3(100.5f, 200.25f, 3.0f), DIRECTION(37));
  a->SetName("Odd");
  a->PushAct(0, ACT_PAUSE, 250, 0, 0);
  a->PushAct(1, ACT_ATTACK, 0, 0, 0);
  SPRITE* b = Make(world_.GetVid(6), VECTOR3(300.0f, 50.0f, 0.0f), DIRECTION(200));
  b->SetName("Even");
  for (int i = 0; i < 40; ++i) {
    SPRITE* s = Make(i % 2 ? v : world_.GetVid(6), VECTOR3(float(20 + 37 * i), float(900 - 11 * i), 0.0f));
    for (int k = 0; k < i % 4; ++k) s->PushAct(k % 2, ACT_MOVE, 10 * i, 5 * k, 0);
  }
  world_.RaiseGridZ0(VECTOR3(64.0f, 64.0f, 25.0f));
  world_.Save("sprites.map");
  EXPECT_EQ(dir_.Read("sprites.map"), Plainly());

  world_.GetPlayer(0)->SetUnit(a);
  GROUP* g = GROUP::Create(&world_.GetGroups(), b);
  g->AddSprite(a);
  GROUP::Create(&world_.GetGroups(), a);
  world_.Save("groups.map");
  EXPECT_EQ(dir_.Read("groups.map"), Plainly());

  world_.Load("groups.map");
  world_.Save("again.map");
  EXPECT_EQ(dir_.Read("again.map"), Plainly());
  EXPECT_GT(dir_.Read("again.map").size(), dir_.Read("empty.map").size());
}

}  // namespace
}  // namespace maptest
