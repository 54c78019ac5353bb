// A map saved, loaded and saved again without edits: the two files agree
// byte for byte but for the fields a load renews (sprite ids, the header's
// clock, the order of the groups; see map_fields.h), whatever the sprites
// hold.
#include <string>

#include "engine/map/map.h"
#include "engine/world/act.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "tests/mapfile/map_fields.h"
#include "tests/mapfile/mapfile_fixture.h"

namespace maptest {
namespace {

class MapResave : public MapTest {
 protected:
  MapResave() { world_.ResetIndex(VECTOR2(4096.0f, 4096.0f)); }

  // Saves the running map, loads the file, saves again: the differences
  // that are not named.
  std::vector<std::string> Resave() {
    world_.Save("first.map");
    world_.Load("first.map");
    world_.Save("second.map");
    return ResaveDifferences(dir_.Read("first.map"), dir_.Read("second.map"));
  }
};

TEST_F(MapResave, EveryFieldButTheNamedOnesSurvivesALoad) {
  VID* plain = Plain(5);
  // Types whose sprites carry extra data from birth, stand on the ground,
  // drift as they are born, and carry a child of another type.
  VID* stepped = world_.AddVid(6, [](VID& v) { v.NeedsStep = 1; });
  VID* grounded = world_.AddVid(7, [](VID& v) { v.Property = P_ZeroZ; });
  VID* drifting = world_.AddVid(8, [](VID& v) { v.Property = P_MoveWithAnyDirection; });
  VID* child = Plain(9);
  VID* carrier = world_.AddVid(10, [&](VID& v) {
    v.Property = P_DblLight;
    v.LinkVid = 9;
    v.LinkVidPtr = child;
    v.ScaleXYZ = VECTOR3(0.5f, 0.5f, 0.5f);
  });
  world_.walls.push_back(gwtest::Wall{1000.0f, 1000.0f, 1200.0f, 1200.0f, 18.0f});
  world_.RaiseGridZ0(VECTOR3(64.0f, 64.0f, 25.0f));

  SPRITE* target = Make(plain, VECTOR3(100.5f, 200.25f, 3.0f), DIRECTION(37));
  target->SetSide(2);
  target->SetGamma(GAMMA(-20, 30, 0));
  target->SetScale(VECTOR3(2.0f, 1.0f, 0.5f));
  target->SetName("Odd");
  target->SetBehave(0x21);
  target->AppendInt(7);
  target->AppendInt(-3);
  SPRITE* hunter = Make(stepped, VECTOR3(300.0f, 50.0f, 0.0f), DIRECTION(200));
  hunter->SetName("Even");
  hunter->PushAct(0, ACT_ATTACK, target->GetId(), 0, 0);
  hunter->PushAct(0, ACT_PAUSE, 250, 0, 0);
  hunter->PushAct(2, ACT_MOVE, 10, 20, 30);
  SPRITE* standing = Make(grounded, VECTOR3(1100.0f, 1100.0f, 0.0f), DIRECTION(64));
  SPRITE* drifter = Make(drifting, VECTOR3(1500.25f, 700.75f, 4.0f), DIRECTION(9));
  SPRITE* carried = Make(carrier, VECTOR3(2000.0f, 2000.0f, 0.0f), DIRECTION(128));
  carried->SetScale(VECTOR3(1.5f, 1.5f, 1.5f));
  // A goal that is not saved itself (a linked child): after the load it names
  // no sprite.
  standing->PushAct(1, ACT_FOLLOW, carried->GetLink()->GetId(), 0, 0);
  drifter->PushAct(3, ACT_MOVE_TO, hunter->GetId(), 1, 2);
  for (int i = 0; i < 40; ++i) {
    SPRITE* s = Make(i % 3 ? plain : stepped, VECTOR3(20.0f + 37.5f * float(i), 900.0f - 11.25f * float(i), 0.0f),
                     DIRECTION(i * 7));
    for (int k = 0; k < i % 4; ++k) s->PushAct(k % 2, ACT_MOVE, 10 * i, 5 * k, 0);
  }
  world_.GetPlayer(0)->SetUnit(hunter);
  world_.GetPlayer(5)->SetUnit(standing);
  GROUP& head = world_.GetGroups();
  GROUP::Create(&head, standing)->AddSprite(drifter);
  GROUP::Create(&head, hunter);
  GROUP::Create(&head, target)->AddSprite(carried);
  GameClock += 12345;

  const std::vector<std::string> differences = Resave();
  EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
  // The ids, the clock and the groups' order did change.
  EXPECT_NE(dir_.Read("first.map"), dir_.Read("second.map"));
}

TEST_F(MapResave, AFieldThatChangesIsFoundAndNamed) {
  // The comparison itself: a record's position, a stack's goal that names
  // another sprite, and a group's member are each reported.
  VID* plain = Plain(5);
  SPRITE* a = Make(plain, VECTOR3(10.0f, 10.0f, 0.0f));
  SPRITE* b = Make(plain, VECTOR3(20.0f, 20.0f, 0.0f));
  a->PushAct(0, ACT_ATTACK, b->GetId(), 0, 0);
  GROUP::Create(&world_.GetGroups(), a)->AddSprite(b);
  world_.Save("first.map");
  a->SetCoor(VECTOR3(11.0f, 10.0f, 0.0f));
  a->ClearStack(0);
  a->PushAct(0, ACT_ATTACK, a->GetId(), 0, 0);
  world_.GetGroups().DeleteRing();
  GROUP::Create(&world_.GetGroups(), b)->AddSprite(a);
  world_.Save("second.map");
  const std::vector<std::string> found = ResaveDifferences(dir_.Read("first.map"), dir_.Read("second.map"));
  const std::string all = ::testing::PrintToString(found);
  EXPECT_EQ(found.size(), 4u) << all;
  EXPECT_NE(all.find("x:"), std::string::npos) << all;
  EXPECT_NE(all.find("line 0 goal"), std::string::npos) << all;
  EXPECT_NE(all.find("GROU group 0 member 0"), std::string::npos) << all;
  EXPECT_NE(all.find("GROU group 0 member 1"), std::string::npos) << all;
}

}  // namespace
}  // namespace maptest
