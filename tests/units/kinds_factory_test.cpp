// The map's factory makes aircraft, shells, regions and the roaming kinds
// from their class numbers.
#include <gtest/gtest.h>

#include <functional>

#include "engine/units/balloon.h"
#include "engine/units/cannon.h"
#include "engine/units/civ_robot.h"
#include "engine/units/creature.h"
#include "engine/units/plane.h"
#include "engine/units/region.h"
#include "tests/units/units_fixture.h"

namespace gwtest {
namespace {

using KindsFactoryTest = UnitTest;

// Makes one sprite for each class number through the world's CreateSprite and checks its C++ type
// with dynamic_cast.
TEST_F(KindsFactoryTest, EachClassGetsItsKind) {
  struct Case {
    int spriteClass;
    // A dynamic_cast to a base class also succeeds for classes derived from it, so the tests for
    // PLANE and CREATURE rule out BALLOON and CIV_ROBOT as well; otherwise a balloon made for
    // B_AVIA would pass.
    std::function<bool(SPRITE*)> isKind;
  } cases[] = {
      {B_AVIA, [](SPRITE* s) { return dynamic_cast<PLANE*>(s) && !dynamic_cast<BALLOON*>(s); }},
      {B_CANNON, [](SPRITE* s) { return dynamic_cast<CANNON*>(s) != nullptr; }},
      {B_REGION, [](SPRITE* s) { return dynamic_cast<REGION*>(s) != nullptr; }},
      {B_CIV_ROBOT, [](SPRITE* s) { return dynamic_cast<CIV_ROBOT*>(s) != nullptr; }},
      {B_CREATURE, [](SPRITE* s) { return dynamic_cast<CREATURE*>(s) && !dynamic_cast<CIV_ROBOT*>(s); }},
      {B_BALLOON, [](SPRITE* s) { return dynamic_cast<BALLOON*>(s) != nullptr; }},
  };
  int number = 100;
  for (const Case& c : cases) {
    // Each case gets a type number of its own, from 100 up, and sets nothing but the class, so the
    // class alone decides the kind.
    VID* v = world_.AddVid(number++, [&](VID& t) { t.SpriteClass = c.spriteClass; });
    SPRITE* s = world_.CreateSprite(v, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);
    ASSERT_NE(s, nullptr) << "class " << c.spriteClass;
    EXPECT_TRUE(c.isKind(s)) << "class " << c.spriteClass;
  }
}

}  // namespace
}  // namespace gwtest
