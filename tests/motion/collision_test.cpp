// Collision and placement: the shape test with P_Noise, blockers at a point,
// the collision response (momentum, bumpers, crushing), sliding and escaping,
// swerving, free neighbours, tracing a path, the line of fire and the
// placement probe of the index.
#include <cmath>

#include "engine/map/weapon.h"
#include "engine/render/vid_surface.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "tests/motion/motion_fixture.h"

namespace gwtest {
namespace {

// Puts solid sprites and boxes of raised ground into a small world, asks one sprite about a point
// or a step, and checks the answer together with its side effects. GetMoveBlocker also settles the
// collision, with damage, pushes and the script call. FindMoveBlocker works on the caller's point,
// which it may slide, set back or move clear of the ground, while the sprite stays where it was
// made. The ground boxes in world_.walls are given as left, top, right, bottom and height, and
// GroundMarker() is the answer when the ground blocks.
class CollisionTest : public MotionTest {
 protected:
  // A weapon record with flags, mass and push threshold.
  int Weapon(uint32_t flags, float mass, float threshold = 0.0f) {
    // The record is filled by field index, so 1, 3 and 4 must keep matching the weapon table: an
    // integer for the flags, floats for the mass and the threshold. Tests store the returned index
    // in a type's NWeapon.
    int w = world_.AddWeapon(0, 0);
    world_.GetWeapons()[w].SetInt(1, int32_t(flags));
    world_.GetWeapons()[w].SetFloat(3, mass);
    world_.GetWeapons()[w].SetFloat(4, threshold);
    return w;
  }
  // A solid type: blocks on MoveMask 1, found by the index (hashed).
  VID* Solid(int number, const std::function<void(VID&)>& more = {}) {
    // The lambda holds more by reference, so it must not be kept beyond this call.
    return world_.AddVid(number, [&more](VID& t) {
      t.MoveMask = 1;
      t.Property |= P_Hash;
      t.HalfSize = VECTOR2(10.0f, 10.0f);
      // Runs last, so that a test can override the defaults above, for example clear P_Hash again
      // or choose uneven half-sizes.
      if (more) more(t);
    });
  }
};

TEST_F(CollisionTest, NoiseShapesInEveryCombination) {
  VID* plain = world_.AddVid(1, [](VID& t) { t.HalfSize = VECTOR2(5.0f, 5.0f); });
  // The half-sizes of 30 are deliberately larger than the shape. A plain type with half-size 5
  // would still overlap them at 24.7 (30 + 5 = 35), so the misses below show that the two boxes
  // decide and not HalfSize.
  VID* longOne = world_.AddVid(2, [](VID& t) {
    t.Property |= P_Noise;
    t.LoadedSize = VECTOR3(20.0f, 40.0f, 20.0f);
    t.HalfSize = VECTOR2(30.0f, 30.0f);
  });
  VID* shortOne = world_.AddVid(3, [](VID& t) {
    t.Property |= P_Noise;
    t.LoadedSize = VECTOR3(20.0f, 10.0f, 20.0f);
    t.HalfSize = VECTOR2(30.0f, 30.0f);
  });
  const VECTOR3 o(500.0f, 500.0f, 0.0f);
  SPRITE* p = Make(plain, o);
  SPRITE* l = Make(longOne, o);
  SPRITE* s = Make(shortOne, o);
  auto at = [&](float dy) { return VECTOR3(500.0f, 500.0f + dy, 0.0f); };
  // Centres 0.27 * 40 along y, squashed for the screen (7.64); boxes 12 x 12.
  float c = 0.27f * 40.0f * 0.7070602f;
  // The plain half-size 5 and the box's 12 reach 17 around a centre 7.64 off, so the limit lies
  // near 24.64: 24.54 hits and 24.74 is clear. With no P_Noise on either side Collide answers 1
  // even at 1000, so a caller has to do the plain box test first.
  struct Case {
    const char* name;
    SPRITE* sprite;
    VID* placed;
    float dy;
    int want;
  } cases[] = {
      {"neither: the box decided", p, plain, 1000.0f, 1},
      {"the sprite's two boxes", l, plain, c + 16.9f, 1},
      {"the sprite's two boxes, just clear", l, plain, c + 17.1f, 0},
      {"the placed type's two boxes", p, longOne, c + 16.9f, 1},
      {"the placed type's two boxes, just clear", p, longOne, c + 17.1f, 0},
      // Both: the placed type's centres lie 0.7070602 of its length off.
      {"long sprite, short placed", l, shortOne, 30.0f, 0},
      {"short sprite, long placed", s, longOne, 30.0f, 1},
      {"short sprite, long placed, far", s, longOne, 40.0f, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.sprite->Collide(k.placed, at(k.dy), 0), k.want);
  }
  // The placed type's turn matters: turned across, its boxes lie beside.
  EXPECT_EQ(s->Collide(longOne, at(10.0f), 0), 1);
  EXPECT_EQ(s->Collide(longOne, at(10.0f), 64), 0);
}

TEST_F(CollisionTest, BoxAndHeight) {
  // Sprite and placed type are the same, so the half-sizes add up to 10 + 10 = 20 along x.
  VID* v = Solid(1, [](VID& t) { t.SizeXYZ = VECTOR3(20.0f, 20.0f, 10.0f); });
  SPRITE* s = Make(v, VECTOR3(500.0f, 500.0f, 0.0f));
  EXPECT_TRUE(s->CollidesAt(v, VECTOR3(519.9f, 500.0f, 0.0f), 0));
  EXPECT_FALSE(s->CollidesAt(v, VECTOR3(520.0f, 500.0f, 0.0f), 0));  // strictly below the half-sizes
  // Height counts touching as a hit, unlike the plane: at exactly 10, the height of the type, it
  // still collides, and at 10.5 it does not. The second pair checks the same limit downwards.
  EXPECT_TRUE(s->CollidesAt(v, VECTOR3(500.0f, 500.0f, 10.0f), 0));
  EXPECT_FALSE(s->CollidesAt(v, VECTOR3(500.0f, 500.0f, 10.5f), 0));
  EXPECT_TRUE(s->CollidesAt(v, VECTOR3(500.0f, 500.0f, -10.0f), 0));
  EXPECT_FALSE(s->CollidesAt(v, VECTOR3(500.0f, 500.0f, -10.5f), 0));
}

TEST_F(CollisionTest, MenOfOneSidePassUnlessHashedAndLayersSeparate) {
  VID* man = Solid(1, [](VID& t) { t.SpriteClass = B_MAN; });
  // Clearing P_Hash on the mover is what lets it pass the man. The man keeps the flag, because the
  // index must still find him.
  VID* walker = Solid(2, [](VID& t) { t.Property &= ~P_Hash; });
  VID* hashedWalker = Solid(3);
  SPRITE* standing = Make(man, VECTOR3(500.0f, 500.0f, 0.0f));
  SPRITE* mover = Make(walker, VECTOR3(100.0f, 100.0f, 0.0f));
  SPRITE* hashedMover = Make(hashedWalker, VECTOR3(100.0f, 300.0f, 0.0f));
  const VECTOR3 onTop(505.0f, 500.0f, 0.0f);
  // The two are only 5 apart where 20 is needed, and their MoveMasks match, so nothing but the
  // rule for men of one side can give a null here.
  EXPECT_EQ(mover->GetBlockerAt(onTop), nullptr);
  EXPECT_EQ(mover->GetMoveBlocker(onTop), nullptr);
  EXPECT_EQ(hashedMover->GetBlockerAt(onTop), standing);
  // A different side ends the exemption, so the same unhashed mover is now blocked.
  standing->SetSide(2);
  EXPECT_EQ(mover->GetBlockerAt(onTop), standing);

  standing->SetBehave(0x20);  // the other collision layer
  EXPECT_EQ(mover->GetBlockerAt(onTop), nullptr);
  EXPECT_EQ(mover->GetSpriteBlockerAt(onTop), nullptr);
  // With the bit on both sprites they share a layer again and block each other. Two equal bits
  // matter here, not the absence of the bit.
  mover->SetBehave(0x20);
  EXPECT_EQ(mover->GetBlockerAt(onTop), standing);
  EXPECT_EQ(mover->GetSpriteBlockerAt(onTop), nullptr);  // skips bit 0x20 whatever the mover's
}

TEST_F(CollisionTest, BumperDamageAndMomentum) {
  int bumper = Weapon(0x100, 100.0f);
  int light = Weapon(0, 50.0f);
  VID* ram = Solid(1, [bumper](VID& t) { t.NWeapon = bumper; });
  VID* target = Solid(2, [light](VID& t) { t.NWeapon = light; });
  // The mover stands still, so the damage rests on the constant 10 that is added to its speed.
  SPRITE* mover = Make(ram, VECTOR3(480.0f, 500.0f, 0.0f), 64);
  auto* hit = MakeRecorder(target, VECTOR3(500.0f, 500.0f, 0.0f));
  // This speed does not enter the damage. It is set so that the last check can tell a kept speed
  // from one that was changed.
  hit->speed = 4.0f;
  EXPECT_EQ(mover->GetMoveBlocker(VECTOR3(490.0f, 500.0f, 0.0f)), hit);
  EXPECT_EQ(hit->DamageTaken(), 2001);  // (0 + 10) * 100 * 100 / 50 + 1
  EXPECT_EQ(hit->speed, 4.0f);          // lighter: its speed is kept
}

TEST_F(CollisionTest, PushBeyondThirtyBecomesFive) {
  int unit = Weapon(0, 1.0f);
  VID* v = Solid(1, [unit](VID& t) { t.NWeapon = unit; });
  SPRITE* mover = Make(v, VECTOR3(480.0f, 500.0f, 0.0f), 0);
  SPRITE* hit = Make(v, VECTOR3(500.0f, 500.0f, 0.0f), 64);
  // A share of 40 exceeds the limit of 30 and is replaced by 5. The result is positive although
  // the share was negative, and here that points away from the mover.
  hit->speed = 160.0f;  // its share comes out at -40 along x
  EXPECT_EQ(mover->GetMoveBlocker(VECTOR3(490.0f, 500.0f, 0.0f)), hit);
  EXPECT_EQ(hit->push.x, 5.0f);
  EXPECT_NEAR(hit->push.y, 0.0f, 1e-4);
  EXPECT_EQ(mover->push, VECTOR3());  // a mover without push keeps none

  int wall = Weapon(0, 999999.0f);
  VID* fixed = Solid(2, [wall](VID& t) { t.NWeapon = wall; });
  // Stands 200 further along y, out of reach of the first pair, so the second collision involves
  // this sprite alone.
  Make(fixed, VECTOR3(500.0f, 700.0f, 0.0f));
  // The push must be non-zero beforehand, otherwise the check for a stopped drift would pass
  // without any effect.
  mover->push = VECTOR3(1.0f, 1.0f, 0.0f);
  EXPECT_NE(mover->GetMoveBlocker(VECTOR3(495.0f, 700.0f, 0.0f)), nullptr);
  EXPECT_EQ(mover->push, VECTOR3());  // an immovable sprite stops the drift
}

TEST_F(CollisionTest, ZeroMassesGiveFinitePushes) {
  // Both sprites use this record, so every division by a mass in the collision meets a zero.
  // Unguarded, 0 / 0 would give NaN, and that would spread from the push into the coordinates.
  int none = Weapon(0x100, 0.0f);
  VID* v = Solid(1, [none](VID& t) { t.NWeapon = none; });
  SPRITE* mover = Make(v, VECTOR3(480.0f, 500.0f, 0.0f), 64);
  auto* hit = MakeRecorder(v, VECTOR3(500.0f, 500.0f, 0.0f));
  mover->speed = 3.0f;
  mover->push = VECTOR3(1.0f, 2.0f, 0.0f);
  hit->push = VECTOR3(-1.0f, 0.5f, 0.0f);
  mover->GetMoveBlocker(VECTOR3(490.0f, 500.0f, 0.0f));
  for (float f : {mover->push.x, mover->push.y, hit->push.x, hit->push.y}) EXPECT_TRUE(std::isfinite(f));
  EXPECT_EQ(hit->push, VECTOR3(-1.0f, 0.5f, 0.0f));  // no exchange without mass
  EXPECT_EQ(hit->DamageTaken(), 1);                   // 13 * 100 * 0 / 1 + 1
  // The push becomes a change of position only when time has passed, so the clock has to advance
  // before Move can reveal a value that is not finite.
  Tick(16);
  VECTOR3 out;
  hit->Move(out);
  EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.y));
}

TEST_F(CollisionTest, CrushingAcrossLayers) {
  int crusher = Weapon(0x20000, 10.0f);
  // Differs from the plain record only in the threshold of 5, so the threshold alone explains why
  // one mover damages the grass and the other does not.
  int pusher = Weapon(0, 10.0f, 5.0f);
  int plain = Weapon(0, 10.0f);
  VID* heavy = Solid(1, [crusher](VID& t) { t.NWeapon = crusher; });
  VID* shove = Solid(2, [pusher](VID& t) { t.NWeapon = pusher; });
  VID* soft = Solid(3, [plain](VID& t) { t.NWeapon = plain; });
  VID* crushable = Solid(4, [plain](VID& t) {
    t.NWeapon = plain;
    t.Property |= P_Crush;
    // Shares no bit with the movers' MoveMask of 1, so the flower never blocks them and the damage
    // must come from a path that does not depend on blocking.
    t.MoveMask = 2;
  });
  auto* flower = MakeRecorder(crushable, VECTOR3(500.0f, 500.0f, 0.0f));
  auto* grass = MakeRecorder(soft, VECTOR3(500.0f, 800.0f, 0.0f));
  grass->SetBehave(0x20);
  SPRITE* a = Make(heavy, VECTOR3(100.0f, 100.0f, 0.0f));
  SPRITE* b = Make(shove, VECTOR3(100.0f, 300.0f, 0.0f));
  SPRITE* c = Make(soft, VECTOR3(100.0f, 500.0f, 0.0f));
  // GetMoveBlocker can do damage and still answer null. A null therefore means that the way is
  // free, not that nothing happened.
  EXPECT_EQ(c->GetMoveBlocker(VECTOR3(505.0f, 500.0f, 0.0f)), nullptr);  // no shared MoveMask bit
  EXPECT_EQ(flower->DamageTaken(), 5);                                    // its own P_Crush
  EXPECT_EQ(c->GetMoveBlocker(VECTOR3(505.0f, 800.0f, 0.0f)), nullptr);
  EXPECT_EQ(grass->DamageTaken(), 0);
  // DamageTaken is a running total, so the grass goes from 0 to 5 here and to 10 with the next
  // mover. The order of these calls matters to the expected values.
  a->GetMoveBlocker(VECTOR3(505.0f, 800.0f, 0.0f));
  EXPECT_EQ(grass->DamageTaken(), 5);  // the mover crushes the other layer
  b->GetMoveBlocker(VECTOR3(505.0f, 800.0f, 0.0f));
  EXPECT_EQ(grass->DamageTaken(), 10);  // bit 0x20 and a push threshold
}

TEST_F(CollisionTest, CollisionScriptDecides) {
  VID* v = Solid(1);
  // Set on the type that both sprites share, yet one collision yields a single call, which carries
  // the id of the sprite that was hit.
  v->ScriptFunction[SCRIPT_COLLISION] = 90;
  SPRITE* mover = Make(v, VECTOR3(480.0f, 500.0f, 0.0f));
  SPRITE* hit = Make(v, VECTOR3(500.0f, 500.0f, 0.0f));
  EXPECT_EQ(mover->GetMoveBlocker(VECTOR3(490.0f, 500.0f, 0.0f)), hit);
  ASSERT_EQ(world_.scriptCalls.size(), 1u);
  EXPECT_EQ(world_.scriptCalls[0].a, hit->GetId());
  world_.scriptResult = 1;  // the script cancels the step
  VECTOR3 p(490.0f, 500.0f, 0.0f);
  // A null answer does not promise that the step was made: the script has cancelled it and the
  // point is back at the sprite's own position. Callers have to use the point as it comes back.
  EXPECT_EQ(mover->FindMoveBlocker(p), nullptr);
  EXPECT_EQ(p, mover->GetCoor());
}

TEST_F(CollisionTest, SlidesAlongYFirstThenX) {
  VID* v = Solid(1, [](VID& t) { t.HalfSize = VECTOR2(12.0f, 8.0f); });
  SPRITE* s = Make(v, VECTOR3(500.0f, 500.0f, 0.0f));
  // At (510, 510) the box covers x 498 to 522 and y 502 to 518 and cuts into this corner. With y
  // alone it ends at x 512, and with x alone at y 508, so either slide would be free.
  world_.walls.push_back({516.0f, 512.0f, 600.0f, 600.0f, 50.0f});
  VECTOR3 p(510.0f, 510.0f, 0.0f);
  s->push = VECTOR3(2.0f, 2.0f, 0.0f);
  EXPECT_EQ(s->FindMoveBlocker(p), nullptr);
  EXPECT_EQ(p, VECTOR3(500.0f, 510.0f, 0.0f));  // both were free: y goes first
  EXPECT_EQ(s->push, VECTOR3(1.0f, 1.0f, 0.0f));

  // Closes the y slide, since at y 510 the box reaches 518 and this ground begins at 515. The x
  // slide ends at y 508 and stays open.
  world_.walls.push_back({400.0f, 515.0f, 600.0f, 600.0f, 50.0f});
  // The point was changed by the previous call while the sprite was not, so it is set again and
  // the step starts from (500, 500) once more.
  p = VECTOR3(510.0f, 510.0f, 0.0f);
  EXPECT_EQ(s->FindMoveBlocker(p), nullptr);
  EXPECT_EQ(p, VECTOR3(510.0f, 500.0f, 0.0f));

  world_.walls.push_back({400.0f, 400.0f, 600.0f, 490.0f, 50.0f});
  // A step straight along y has no x part to slide along. It counts as blocked, the point returns
  // to the sprite, and both the rise and the drift stop.
  p = VECTOR3(500.0f, 520.0f, 0.0f);
  s->speedZ = 1.0f;
  EXPECT_EQ(s->FindMoveBlocker(p), GroundMarker());
  EXPECT_EQ(p, s->GetCoor());
  EXPECT_EQ(s->GetSpeedZ(), 0.0f);
  EXPECT_EQ(s->push, VECTOR3());
}

TEST_F(CollisionTest, EscapesFromTheGroundWithin32Units) {
  VID* v = Solid(1, [](VID& t) {
    t.HalfSize = VECTOR2(12.0f, 8.0f);
    t.SpriteClass = B_UNIT;
  });
  // Changes the global constants. The fixture puts the saved ones back in its destructor, so the
  // setting does not reach other tests.
  GameConstants.debugMode = 1;
  SPRITE* s = Make(v, VECTOR3(500.0f, 500.0f, 0.0f));
  world_.walls.push_back({480.0f, 480.0f, 515.0f, 520.0f, 10.0f});
  VECTOR3 p(501.0f, 500.0f, 0.0f);
  EXPECT_EQ(s->FindMoveBlocker(p), nullptr);
  // The point lies 32 from where the sprite stands. The box's left edge is then 532 - 12 = 520,
  // clear of the ground that ends at 515.
  EXPECT_EQ(p, VECTOR3(532.0f, 500.0f, 0.0f));
  EXPECT_EQ(s->GetGamma(), GAMMA(-255, -255, 255));  // tinted while stuck in debug mode

  // The ground now extends beyond the search: at 532 the box is still inside it. The call reports
  // the ground but does not set the point back, so the point must not be used as a position after
  // such an answer.
  world_.walls.push_back({480.0f, 480.0f, 700.0f, 520.0f, 10.0f});
  p = VECTOR3(501.0f, 500.0f, 0.0f);
  EXPECT_EQ(s->FindMoveBlocker(p), GroundMarker());
  EXPECT_EQ(p, VECTOR3(532.0f, 500.0f, 0.0f));  // left at the point it gave up at
  EXPECT_EQ(s->GetCoor(), VECTOR3(500.0f, 500.0f, 0.0f));
}

// A unit stuck where it stands is tinted by what holds it: blue for the
// ground, red for another sprite; units between heights 6 and 84 in each band
// of 90 also show green.
TEST_F(CollisionTest, AStuckUnitIsTintedBlueByTheGroundAndRedByASprite) {
  // Repeats the settings of Solid because that helper cannot supply a VID_SURFACE, which is needed
  // to call DrawGamma. The cast below relies on this object being one.
  VID* unit = world_.AddVid(1, new VID_SURFACE(), [](VID& t) {
    t.MoveMask = 1;
    t.Property |= P_Hash;
    t.HalfSize = VECTOR2(10.0f, 10.0f);
    t.SpriteClass = B_UNIT;
  });
  auto* surface = static_cast<VID_SURFACE*>(unit);
  SPRITE* free = Make(unit, VECTOR3(100.0f, 100.0f, 0.0f));
  EXPECT_EQ(surface->DrawGamma(free), GAMMA()) << "nothing in the way: no tint";

  world_.walls.push_back({280.0f, 280.0f, 320.0f, 320.0f, 50.0f});
  SPRITE* inGround = Make(unit, VECTOR3(300.0f, 300.0f, 0.0f));
  // Confirms that the sprite is stuck before the tint is checked, so a wrong placement is not
  // mistaken for a wrong colour.
  ASSERT_EQ(inGround->GetBlockerAt(inGround->GetCoor()), GroundMarker());
  EXPECT_EQ(surface->DrawGamma(inGround), GAMMA(-190, -190, 255));

  SPRITE* a = Make(unit, VECTOR3(600.0f, 600.0f, 0.0f));
  SPRITE* b = Make(unit, VECTOR3(605.0f, 600.0f, 0.0f));
  ASSERT_EQ(a->GetBlockerAt(a->GetCoor()), b);
  EXPECT_EQ(surface->DrawGamma(a), GAMMA(255, -190, -190));
  // Both are raised by the same amount, so they still overlap and only the height band changes. At
  // height 0 they were below 6 and showed no green.
  a->SetCoor(VECTOR3(600.0f, 600.0f, 20.0f));
  b->SetCoor(VECTOR3(605.0f, 600.0f, 20.0f));
  EXPECT_EQ(surface->DrawGamma(a), GAMMA(255, 255, -190)) << "height 20 lies in the green band";
}

TEST_F(CollisionTest, ZeroZSpritesAreSetDownOnTheGround) {
  world_.groundZ = 12.0f;
  VID* v = Solid(1, [](VID& t) { t.Property |= P_ZeroZ; });
  VID* falling = Solid(2, [](VID& t) { t.Property |= P_ZeroZ | P_Gravity; });
  SPRITE* s = Make(v, VECTOR3(500.0f, 500.0f, 0.0f));
  // Making the sprite already sets it down: it was given height 0 and stands at 12.
  ASSERT_EQ(s->GetZ(), 12.0f);
  VECTOR3 p(500.0f, 510.0f, 30.0f);
  EXPECT_EQ(s->FindMoveBlocker(p), nullptr);
  EXPECT_EQ(p.z, 12.0f);
  // P_Gravity is the only difference from the first type, so it alone decides whether a point at
  // height 30 is pulled down to the ground.
  SPRITE* f = Make(falling, VECTOR3(700.0f, 500.0f, 0.0f));
  p = VECTOR3(700.0f, 510.0f, 30.0f);
  EXPECT_EQ(f->FindMoveBlocker(p), nullptr);
  EXPECT_EQ(p.z, 30.0f);  // above the ground and falling: left alone
}

TEST_F(CollisionTest, MoveMaskZeroIsNeverBlocked) {
  // Left without a MoveMask, which the test relies on being 0.
  VID* ghost = world_.AddVid(1, [](VID& t) { t.HalfSize = VECTOR2(10.0f, 10.0f); });
  VID* wall = Solid(2);
  // Covers every point the test asks about and, with the solid sprite at the target, offers both
  // kinds of blocker. Each query must ignore the two.
  world_.walls.push_back({0.0f, 0.0f, 4000.0f, 4000.0f, 100.0f});
  SPRITE* s = Make(ghost, VECTOR3(500.0f, 500.0f, 0.0f));
  Make(wall, VECTOR3(510.0f, 500.0f, 0.0f));
  VECTOR3 p(510.0f, 500.0f, 0.0f);
  EXPECT_EQ(s->GetBlockerAt(p), nullptr);
  EXPECT_EQ(s->GetSpriteBlockerAt(p), nullptr);
  EXPECT_EQ(s->GetMoveBlocker(p), nullptr);
  EXPECT_EQ(s->FindMoveBlocker(p), nullptr);
  EXPECT_EQ(p, VECTOR3(510.0f, 500.0f, 0.0f));
  VECTOR3 far(900.0f, 500.0f, 0.0f);
  EXPECT_EQ(s->TracePath(far), nullptr);
  EXPECT_EQ(far, VECTOR3(900.0f, 500.0f, 0.0f));
  EXPECT_EQ(world_.Index().SpriteAt(ghost, &p, 0), nullptr);
  // A set bit means a free neighbour, so 255 says that all eight places are free.
  EXPECT_EQ(s->GetFreeNeighbourMask(VECTOR2(500.0f, 500.0f), VECTOR2(16.0f, 16.0f)), 255);
}

TEST_F(CollisionTest, TracePathStopsAtTheFirstBlock) {
  VID* v = Solid(1);
  SPRITE* s = Make(v, VECTOR3(100.0f, 100.0f, 0.0f));
  SPRITE* wall = Make(v, VECTOR3(200.0f, 100.0f, 0.0f));
  VECTOR3 p(400.0f, 100.0f, 0.0f);
  EXPECT_EQ(s->TracePath(p), wall);
  // Half-sizes of 10 and 10 meet 20 before the wall's centre, at x 180. The loose bounds avoid
  // fixing the exact stopping point.
  EXPECT_LT(p.x, 200.0f);
  EXPECT_GT(p.x, 175.0f);
  EXPECT_EQ(p.y, 100.0f);

  world_.walls.push_back({300.0f, 0.0f, 320.0f, 1000.0f, 50.0f});
  // A separate row at y 500 keeps the two sprites of the first trace out of the way.
  SPRITE* t = Make(v, VECTOR3(100.0f, 500.0f, 0.0f));
  p = VECTOR3(400.0f, 500.0f, 0.0f);
  EXPECT_EQ(t->TracePath(p), GroundMarker());
  // Against the ground the traced point itself ends inside the box. It does not stop at 290, where
  // the sprite's edge would first touch.
  EXPECT_GE(p.x, 300.0f);
  EXPECT_LE(p.x, 320.0f);
}

TEST_F(CollisionTest, LineOfFire) {
  // The MoveMask of the shot decides whether ground can stop it, not that of the shooter. The
  // other shot type keeps 0 and passes through.
  VID* shell = world_.AddVid(9, [](VID& t) { t.MoveMask = 1; });
  VID* ghostShell = world_.AddVid(10);
  VID* gun = world_.AddVid(1, [shell](VID& t) { t.ChildVidPtr[ANI_FIGHT] = shell; t.ChildZ[ANI_FIGHT] = 5.0f; });
  VID* unarmed = world_.AddVid(2);
  VID* lobber = world_.AddVid(3, [ghostShell](VID& t) { t.ChildVidPtr[ANI_FIGHT] = ghostShell; });
  // Has the same shot as the lobber, and the line still counts as blocked. Only the type number
  // 1830 sets the two apart.
  VID* special = world_.AddVid(1830, [ghostShell](VID& t) { t.ChildVidPtr[ANI_FIGHT] = ghostShell; });
  world_.walls.push_back({300.0f, 0.0f, 320.0f, 1000.0f, 50.0f});
  const VECTOR3 target(500.0f, 100.0f, 0.0f);
  EXPECT_GT(Make(gun, VECTOR3(100.0f, 100.0f, 0.0f))->IsLineOfFireBlocked(target), 0);
  // The target at x 250 lies before the ground that begins at 300, so the same gun has a clear
  // line.
  EXPECT_EQ(Make(gun, VECTOR3(100.0f, 100.0f, 0.0f))->IsLineOfFireBlocked(VECTOR3(250.0f, 100.0f, 2.0f)), 0);
  // Without a shot type the line is reported as blocked, so a caller cannot take the answer as
  // proof of an obstacle.
  EXPECT_EQ(Make(unarmed, VECTOR3(100.0f, 100.0f, 0.0f))->IsLineOfFireBlocked(target), 1);
  EXPECT_EQ(Make(lobber, VECTOR3(100.0f, 100.0f, 0.0f))->IsLineOfFireBlocked(target), 0);
  EXPECT_GT(Make(special, VECTOR3(100.0f, 100.0f, 0.0f))->IsLineOfFireBlocked(target), 0);
}

TEST_F(CollisionTest, SteerAroundPicksTheFreeSide) {
  VID* v = Solid(1, [](VID& t) {
    // Large enough for a turn to finish within one call, so the directions below are final and not
    // partway values.
    t.RotationPeriod = 999999.0f;
    t.MoveUpZ = 3.0f;
  });
  SPRITE* s = Make(v, VECTOR3(500.0f, 500.0f, 0.0f), 128);
  world_.walls.push_back({470.0f, 505.0f, 480.0f, 520.0f, 50.0f});  // ahead on the left (-x)
  EXPECT_EQ(s->SteerAround(128, 16).GetValue(), 1);
  // From 128, facing +y, the sprite turns by 40 towards 64, which is +x and away from the
  // obstacle.
  EXPECT_EQ(s->GetDirection().GetValue(), 88);
  // The field belongs to the type, so a value left changed would affect every sprite of that type.
  EXPECT_EQ(v->MoveUpZ, 3.0f);  // restored

  world_.walls.clear();
  s->SetDirection(0);
  s->SteerAround(128, 16);  // nothing ahead: straight on
  EXPECT_EQ(s->GetDirection().GetValue(), 128);
}

TEST_F(CollisionTest, FreeNeighboursAndPlacement) {
  VID* v = Solid(1);
  SPRITE* s = Make(v, VECTOR3(500.0f, 500.0f, 0.0f));
  SPRITE* right = Make(v, VECTOR3(530.0f, 500.0f, 0.0f));
  // (525, 500) is 5 from the other sprite and taken. (525, 525) is 25 away along y, beyond the
  // reach of 20, and so free.
  uint8_t mask = s->GetFreeNeighbourMask(VECTOR2(500.0f, 500.0f), VECTOR2(25.0f, 25.0f));
  EXPECT_EQ(mask, 0xFF & ~0x8);  // only (x + dx, y) is taken
  // The right column is now at y 480, 490 and 500. The first is exactly 20 away and still free,
  // the other two are taken. The place at (500, 500) is where the asking sprite stands, and it
  // does not block itself.
  mask = s->GetFreeNeighbourMask(VECTOR2(500.0f, 490.0f), VECTOR2(25.0f, 10.0f));
  EXPECT_EQ(mask, 0xFF & ~(0x8 | 0x80));  // and (x + dx, y + dy)

  // Only 5 off the right sprite on both axes but 25 off the left one along x, so the answer can
  // only be the right one.
  VECTOR3 place(525.0f, 505.0f, 0.0f);
  EXPECT_EQ(world_.Index().SpriteAt(v, &place, 0), right);
  right->SetBehave(0x20);
  EXPECT_EQ(world_.Index().SpriteAtPoint(v, 525.0f, 505.0f, 0.0f, 0), nullptr);
  // The right sprite is on the other layer by now, so the ground is the only thing left to report.
  world_.walls.push_back({520.0f, 500.0f, 530.0f, 510.0f, 20.0f});
  EXPECT_EQ(world_.Index().SpriteAt(v, &place, 0), GroundMarker());
  EXPECT_EQ(GroundMarker()->GetId(), 0);  // never one of the map's sprites
}

}  // namespace
}  // namespace gwtest
