// Sprite types read from their head records: the conversions and checks of
// the head, the frame tables, links, synchronisation, directions and the
// per-side counters.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/data/game_constants.h"
#include "tests/vid/vid_fixture.h"

namespace gwtest {
namespace {

// Gives animation 0 a single frame and leaves every other field at the record's default. That
// agrees with the one frame of a default FileHead, so a test can change only the fields it is
// about and pass the record to Read or Add, which run LoadHead on it.
VID_HEAD_RECORD OneFrame() {
  VID_HEAD_RECORD r;
  r.noFrame[0] = 1;
  return r;
}

TEST_F(VidTest, HeadConversions) {
  // 999999 is a marker, not a quantity: speeds and accelerations keep it undivided, and a rotation
  // of 0 and one of 999999 swap places. Other values are scaled: speed 500 / 1000 = 0.5,
  // acceleration 2000 / 1000000 = 0.002, rotation 256 / 1024 = 0.25.
  struct Case {
    float rotation, speed, accel;
    float wantRotation, wantSpeed, wantAccel;
  } cases[] = {
      {0.0f, 999999.0f, 999999.0f, 999999.0f, 999999.0f, 999999.0f},
      {999999.0f, 500.0f, 2000.0f, 0.0f, 0.5f, 0.002f},
      {1024.0f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    VID_HEAD_RECORD r = OneFrame();
    r.rotationPeriod = c.rotation;
    // One input goes to two different slots, so the check covers both the shared divisor of 1000
    // and that each array keeps its index.
    r.maxSpeed[0] = r.maxZSpeed[1] = c.speed;
    r.acceleration[0] = c.accel;
    r.deathPush = 100.0f;
    r.link[1] = 5.0f;
    r.gammaRGBA[0] = 10;
    r.gammaRGBA[3] = -20;
    auto v = Read(r);
    ASSERT_TRUE(v);
    EXPECT_FLOAT_EQ(v->RotationPeriod, c.wantRotation);
    EXPECT_FLOAT_EQ(v->MaxSpeed[0], c.wantSpeed);
    EXPECT_FLOAT_EQ(v->MaxZSpeed[1], c.wantSpeed);
    EXPECT_FLOAT_EQ(v->Acceleration[0], c.wantAccel);
    EXPECT_EQ(v->Moves, c.speed != 0.0f ? 1 : 0);
    // The push is divided by 50, so 100 gives 2, and the link's y changes sign on loading.
    EXPECT_FLOAT_EQ(v->DeathPush, 2.0f);
    EXPECT_FLOAT_EQ(v->LinkXYZ.y, -5.0f);
    EXPECT_EQ(v->Gamma.GetR(), 10);
    EXPECT_EQ(v->Gamma.GetA(), -20);
    EXPECT_EQ(v->PlayerGamma[7], v->Gamma);
    EXPECT_EQ(v->Layer, 0);
  }
}

// A maximum below the minimum does not refuse the record: 50 to 10 loads as 50 to 50, with a
// single log line.
TEST_F(VidTest, DeathDamageMaximumRaisedOnceReported) {
  VID_HEAD_RECORD r = OneFrame();
  r.deathDamage[0] = 50;
  r.deathDamage[1] = 10;
  auto v = Read(r);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->DeathDamageMinMax[1], 50);
  EXPECT_EQ(log_.Count("deathDamageMax < deathDamageMin"), 1);
}

TEST_F(VidTest, TypeZeroPlaysOnePhase) {
  // The record does not ask for one phase; number 0 alone brings it. Read therefore has to set
  // Number before it calls LoadHead.
  VID_HEAD_RECORD r = OneFrame();
  EXPECT_TRUE(Read(r, {}, 0)->IsOnePhase());
  EXPECT_FALSE(Read(r, {}, 1)->IsOnePhase());
}

TEST_F(VidTest, RefusesCountsThatCannotStand) {
  struct Case {
    int noDir, frames, noFrame0;
    const char* report;
  } cases[] = {{0, 1, 1, "NoDir == 0"}, {-8, 1, 1, "NoDir"}, {257, 1, 1, "NoDir"},
               {1, -3, 1, "noCadr"}, {1, 1, -2, "NoFrame"}};
  // Each row breaks one count and keeps the other two valid. The frame total travels in the file
  // head, the other two in the record, and Read returns null when LoadHead refuses either.
  for (const Case& c : cases) {
    VID_HEAD_RECORD r;
    r.noDir = c.noDir;
    r.noFrame[0] = c.noFrame0;
    FileHead head;
    head.frames = int16_t(c.frames);
    EXPECT_FALSE(Read(r, head)) << c.report;
    EXPECT_TRUE(log_.Contains(c.report));
  }
}

TEST_F(VidTest, CutRecordIsRefused) {
  VID_HEAD_RECORD r = OneFrame();
  STRING_STREAM s;
  ASSERT_TRUE(r.Write(s));
  STRING_STREAM cut;
  std::vector<uint8_t> bytes(VID_HEAD_RECORD_SIZE);
  ASSERT_EQ(s.Read(bytes.data(), VID_HEAD_RECORD_SIZE), 0);
  // The third scale value begins at byte 700, so this cut leaves every earlier field whole and
  // still has to be refused.
  cut.Write(bytes.data(), 700);
  VID v;
  EXPECT_FALSE(v.LoadHead(cut));
  EXPECT_TRUE(log_.Contains("head record cut short"));
}

// Eight views of two frames take 16 of the 20 frames. Animation 1 needs 8 more but only 4 are
// left, so its table entry falls back to animation 0, as do those of all later animations.
// NoFrame[1] still reads 1, so NoFrame and the frame tables can disagree after a cut.
TEST_F(VidTest, CuttingAnimationsToTheFrameCount) {
  VID_HEAD_RECORD r;
  r.noDir = 8;
  r.noFrame[0] = 2;
  r.noFrame[1] = 1;
  r.noFrame[2] = 1;
  FileHead head;
  head.frames = 20;
  auto v = Read(r, head);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->NoFrame[0], 2);
  EXPECT_EQ(v->NoFrame[1], 1);
  EXPECT_EQ(v->NoFrame[2], 0);
  EXPECT_EQ(log_.Count("noCadr for noAnimCadr and noDir"), 1);
  EXPECT_EQ(log_.Count("noCadr and noAnimCadr and noDir"), 16);
  EXPECT_EQ(v->AnimFirstFrame[0], 0);
  EXPECT_EQ(v->AnimFrameCount[0], 2);
  for (int i = 1; i < ANI_COUNT; ++i) {
    EXPECT_EQ(v->AnimFirstFrame[i], 0) << i;
    EXPECT_EQ(v->AnimFrameCount[i], 2) << i;
  }
}

// Animation 3 is the first with frames, so it starts at 0 and takes 3 frames x 2 views = 6;
// animation 5 follows at 6 and fills the last 2 of the 8. Animations without frames borrow the
// range of animation 3, not of animation 0.
TEST_F(VidTest, FrameTablesFollowTheFirstAnimation) {
  VID_HEAD_RECORD r;
  r.noDir = 2;
  r.noFrame[3] = 3;
  r.noFrame[5] = 1;
  r.frameSpeed[5] = 40;
  FileHead head;
  head.frames = 8;
  head.defaultFrameSpeed = 90;
  auto v = Read(r, head);
  ASSERT_TRUE(v);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(v->AnimFrameCount[i], 3) << i;
  EXPECT_EQ(v->AnimFirstFrame[3], 0);
  EXPECT_EQ(v->AnimFirstFrame[5], 6);
  EXPECT_EQ(v->AnimFrameCount[5], 1);
  EXPECT_EQ(v->AnimFrameCount[4], 3);
  // A frame speed of 0 in the record takes the file head's default; a speed of its own wins over
  // it.
  EXPECT_EQ(v->FrameSpeed[0], 90);
  EXPECT_EQ(v->FrameSpeed[5], 40);
  // Half of one view on a circle of 256 steps: 256 / 2 / 2 = 64.
  EXPECT_EQ(v->DirOffset, 64);
  EXPECT_TRUE(v->Flags & optActive);
}

TEST_F(VidTest, MenuFrameAnimations) {
  VID_HEAD_RECORD r;
  r.spriteClass = B_FRAME;
  r.spriteType = U_MENU;
  r.noFrame[0] = 1;
  r.noFrame[1] = 1;
  FileHead head;
  head.frames = 2;
  auto v = Read(r, head);
  ASSERT_TRUE(v);
  // In a menu frame type an empty animation falls back by parity: odd ones show animation 1, which
  // is frame 1, and even ones animation 0. In other types they all take the first animation that
  // has frames.
  for (int i : {3, 5, 7}) {
    EXPECT_EQ(v->AnimFirstFrame[i], 1) << i;
    EXPECT_EQ(v->AnimFrameCount[i], 1) << i;
  }
  for (int i : {2, 4, 6}) EXPECT_EQ(v->AnimFirstFrame[i], 0) << i;
  EXPECT_FALSE(v->Flags & optActive);
}

TEST_F(VidTest, FewerFramesThanViews) {
  VID_HEAD_RECORD r;
  r.noDir = 8;
  r.noFrame[0] = 1;
  FileHead head;
  head.frames = 4;
  auto v = Read(r, head);
  ASSERT_TRUE(v);
  // With fewer frames than views the type still loads, and NoDir drops to the 4 frames there are.
  // DirOffset keeps to the 8 views of the record: 256 / 8 / 2 = 16.
  EXPECT_EQ(v->NoDir, 4);
  EXPECT_EQ(v->DirOffset, 16);
  EXPECT_TRUE(log_.Contains("noCadr < noDir"));
}

TEST_F(VidTest, DirectionViews) {
  VID_HEAD_RECORD r;
  r.noDir = 32;
  r.noFrame[0] = 1;
  FileHead head;
  head.frames = 32;
  auto v = Read(r, head);
  ASSERT_TRUE(v);
  v->Flags |= VF_EIGHT_VIEWS;
  // Each of the 32 views spans 8 steps, and half a view is added before dividing: (100 + 4) / 8 =
  // 13. Direction 100 lies exactly between views 12 and 13, so it shows that a tie goes up.
  EXPECT_EQ(v->GetDirectionIndex(DIRECTION(100)), 13);
  // Eight views out of 32 means every fourth one, so 13 becomes 12. A second argument of 5 keeps
  // the full 13, but only while the third is 0.
  EXPECT_EQ(v->GetDirectionFrame(DIRECTION(100), 3, 0), 12);
  EXPECT_EQ(v->GetDirectionFrame(DIRECTION(100), 5, 0), 13);
  EXPECT_EQ(v->GetDirectionFrame(DIRECTION(100), 5, 1), 12);
  // 254 + 4 passes 256 and wraps to 2, so the last steps of the circle belong to view 0 rather
  // than to a view 32 that has no frames.
  EXPECT_EQ(v->GetDirectionIndex(DIRECTION(254)), 0);
  // The direction snaps to that of its view, 13 * 8 = 104. With P_HardwareDirect, or on a default
  // type, it comes back unchanged.
  EXPECT_EQ(v->GetFrameForDirection(DIRECTION(100)).GetValue(), 104);
  v->Property |= P_HardwareDirect;
  EXPECT_EQ(v->GetFrameForDirection(DIRECTION(100)).GetValue(), 100);
  VID one;
  EXPECT_EQ(one.GetFrameForDirection(DIRECTION(77)).GetValue(), 77);
}

// A noise type keeps y / x at 0.7070602 by enlarging the side that is too small. First x grows
// from 10 to 14.14121 / 0.7070602, about 20; then, with x at 100, y grows to 70.70602. LoadedSize
// keeps the size as read, while HalfSize follows the enlarged one.
TEST_F(VidTest, NoiseFootprint) {
  VID_HEAD_RECORD r = OneFrame();
  r.property = P_Noise;
  r.size[0] = 10.0f;
  r.size[1] = 14.141210f;
  auto v = Read(r);
  ASSERT_TRUE(v);
  EXPECT_FLOAT_EQ(v->LoadedSize.x, 10.0f);
  EXPECT_NEAR(v->SizeXYZ.x, 14.14121f / 0.7070602f, 1e-3);
  EXPECT_FLOAT_EQ(v->HalfSize.x, v->SizeXYZ.x / 2);
  r.size[0] = 100.0f;
  v = Read(r);
  EXPECT_NEAR(v->SizeXYZ.y, 70.70602f, 1e-3);
  EXPECT_FLOAT_EQ(v->SizeXYZ.x, 100.0f);
}

TEST_F(VidTest, FootprintGridPoints) {
  VID_HEAD_RECORD r = OneFrame();
  r.property = P_BuildSizeToGridZ;
  r.size[0] = 16.0f;
  r.size[1] = 10.0f;
  r.size[2] = 7.0f;
  auto v = Read(r);
  ASSERT_TRUE(v);
  // Points step by 8 from the low edge, and the high edge is added where the step misses it: y
  // runs -5, 3, 5, while x meets its edge exactly with -8, 0, 8.
  const float want[][2] = {{-8, -5}, {0, -5}, {8, -5}, {-8, 3}, {0, 3}, {8, 3}, {-8, 5}, {0, 5}, {8, 5}};
  ASSERT_EQ(v->GridPointCount, 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_FLOAT_EQ(v->GridPoints[i].x, want[i][0]) << i;
    EXPECT_FLOAT_EQ(v->GridPoints[i].y, want[i][1]) << i;
    EXPECT_FLOAT_EQ(v->GridPoints[i].z, 7.0f);
  }
  EXPECT_EQ(v->GridFrameStart, nullptr);
  EXPECT_FLOAT_EQ(v->GridMinX, -8);
  EXPECT_FLOAT_EQ(v->GridMaxX, 8);
  EXPECT_FLOAT_EQ(v->GridMinY, -5);
  EXPECT_FLOAT_EQ(v->GridMaxY, 5);
  r.size[0] = r.size[1] = 2.0f;
  v = Read(r);
  EXPECT_FLOAT_EQ(v->GridMinX, -1);
  EXPECT_FLOAT_EQ(v->GridMaxY, 1);
  // A side this large cannot be sampled, so the type loads with no grid points at all.
  r.size[0] = 1e30f;
  EXPECT_EQ(Read(r)->GridPointCount, 0);
}

TEST_F(VidTest, LinksChildrenAndSync) {
  VID_HEAD_RECORD self = OneFrame();
  self.linkVid = 5;
  VID* a = Add(5, self);
  VID_HEAD_RECORD missing = OneFrame();
  missing.linkVid = 77;
  missing.childVid[3] = -78;
  missing.childVid[4] = INT32_MIN;  // no magnitude in 32 bits
  VID* b = Add(6, missing);
  VID_HEAD_RECORD unit = OneFrame();
  unit.spriteClass = B_UNIT;
  VID* u = Add(7, unit);
  VID_HEAD_RECORD carrier = OneFrame();
  // A negative child number names the type of its magnitude, here type 7.
  carrier.childVid[ANI_DEATH] = -7;
  carrier.noChild[ANI_DEATH] = 2;
  VID* c = Add(8, carrier);
  ASSERT_TRUE(a && b && u && c);
  // Linking waits until every type is in the table, since a number may name a type added later,
  // and CalcSync runs only after all the links are set.
  LinkAll();
  EXPECT_EQ(a->LinkVidPtr, a);
  EXPECT_EQ(a->CalcSync(), 0);
  EXPECT_FALSE(a->Flags & VF_SYNC_IN_WORK);
  EXPECT_EQ(b->LinkVidPtr, nullptr);
  EXPECT_TRUE(log_.Contains("LinkVid"));
  EXPECT_TRUE(log_.Contains("child"));
  EXPECT_EQ(c->ChildVidPtr[ANI_DEATH], u);
  EXPECT_EQ(c->CalcSync(), 1);
  EXPECT_TRUE(c->Flags & VF_SYNC);
  u->DeathDamageMinMax[0] = 3;
  u->DeathDamageMinMax[1] = 4;
  c->DeathDamageMinMax[0] = 1;
  // Own minimum 1 plus 2 children x 3 = 7; the maximum is 0 + 2 x 4 = 8. A type linked to itself
  // adds nothing, so a stays at 0.
  EXPECT_EQ(c->GetDeathDamageMinTotal(), 7);
  EXPECT_EQ(c->GetDeathDamageMaxTotal(), 8);
  EXPECT_EQ(a->GetDeathDamageMinTotal(), 0);
}

// Types that carry each other: the walks down links and children end.
TEST_F(VidTest, LinkCyclesEnd) {
  VID_HEAD_RECORD r = OneFrame();
  r.linkVid = 11;
  r.childVid[ANI_FIGHT] = 10;
  r.childVid[ANI_DEATH] = 11;
  r.noChild[ANI_FIGHT] = r.noChild[ANI_DEATH] = 3;
  r.deathDamage[0] = r.deathDamage[1] = 2;
  r.maxHp = 100;
  VID* a = Add(10, r);
  // Only the link changes, so b's fight child is a and its death child is b itself: links and
  // children both lead back to where they began.
  r.linkVid = 10;
  VID* b = Add(11, r);
  ASSERT_TRUE(a && b);
  LinkAll();
  // a: its own 2, its link b (2 + b's death child a, already on the way: 0),
  // b again as its death child (2) times 3; its fight child is itself.
  EXPECT_EQ(a->GetDeathDamageMinTotal(), 2 + 2 + 2 * 3);
  // Hit points and hiding set on one type reach the type it links to, and the walk stops when it
  // comes round again.
  a->SetPlayerMaxHpPercent(1, 50);
  EXPECT_EQ(a->GetPlayerMaxHp(1), 50);
  EXPECT_EQ(b->GetPlayerMaxHp(1), 50);
  b->SetPlayerMaxHp(2, 7);
  EXPECT_EQ(a->GetPlayerMaxHp(2), 7);
  a->SetHide(1);
  EXPECT_TRUE(a->IsHidden() && b->IsHidden());
  // Totals wrap at 32 bits instead of overflowing.
  a->DeathDamageMinMax[0] = INT32_MAX;
  b->DeathDamageMinMax[0] = INT32_MAX;
  // The sum would be five times INT32_MAX: a's own, b's through the link and b's again times 3.
  // Only the call matters here, so its result is not read.
  a->GetDeathDamageMinTotal();
}

TEST_F(VidTest, WeaponBitsAndAssignment) {
  WEAPON w;
  std::vector<uint8_t> element(WEAPON::kElementSize, 0);
  float one = 1.0f, speed = 2000.0f, mass = 999999.0f;
  for (int i = 0; i < 8; ++i) {
    std::memcpy(&element[256 + 4 * i], &one, 4);
    std::memcpy(&element[288 + 4 * i], &one, 4);
    std::memcpy(&element[320 + 4 * i], &one, 4);
  }
  std::memcpy(&element[12], &mass, 4);
  std::memcpy(&element[576 + 4 * 2], &speed, 4);
  // Directions lie in rows of 32 bytes with 4 bytes to an entry, so this is the low byte of
  // direction[2][1].
  element[448 + 32 * 2 + 4] = 9;
  element[40 * 4] = 1;
  element[10 * 4] = 30;
  w.Init(element.data());
  EXPECT_FLOAT_EQ(w.speed[2], 2.0f);
  EXPECT_EQ(w.direction[2][1].GetValue(), 9);
  // Halfway between speed[1] = 0 and speed[2] = 2000 / 1000 = 2.
  EXPECT_FLOAT_EQ(WEAPON::Interpolate(w.speed, 1.5f), 1.0f);
  EXPECT_FLOAT_EQ(WEAPON::Interpolate(w.speed, 9.0f), 0.0f);
  // The weapon table has to be filled before Add, which assigns the weapon at once. With two
  // entries, number 4 is past the end and falls back to weapon 0 with a log line.
  map_.GetWeapons() = {WEAPON(), w};
  VID_HEAD_RECORD r = OneFrame();
  r.nWeapon = 1;
  r.childVid[ANI_FIGHT] = 10;
  VID* armed = Add(9, r);
  Add(10, OneFrame());
  r.nWeapon = 4;
  VID* past = Add(11, r);
  ASSERT_TRUE(armed && past);
  EXPECT_EQ(armed->Weapon, map_.GetWeapon(1));
  EXPECT_EQ(past->Weapon, map_.GetWeapon(0));
  EXPECT_TRUE(log_.Contains("nWeapon > noWeapon"));
  LinkAll();
  EXPECT_EQ(armed->Flags & 0x11F, VF_WEAPON_INTEGERS | VF_WEAPON_CURVE | VF_WEAPON_DIRECTIONS | VF_HAS_WEAPON);
  EXPECT_EQ(armed->NeedsStep, 1);
  EXPECT_EQ(armed->GetWeaponValue(), 30);
}

TEST_F(VidTest, LaunchSpeed) {
  GameConstants.gravity = 0.001f;
  VID v;
  v.MaxSpeed[0] = 0.5f;
  v.MaxZSpeed[0] = 10.0f;
  v.Property = P_Gravity;
  // 100 * 0.5 / 200 = 0.25 plus 200 * 0.001 / 0.5 / 2 = 0.2 makes 0.45, and a tenth more gives
  // 0.495. That is under the MaxZSpeed of 10; the next case lowers the limit to 0.1 and gets the
  // limit back.
  EXPECT_FLOAT_EQ(v.SpeedFromAcceleration(100.0f, 200.0f), (100.0f * 0.5f / 200.0f + 200.0f * 0.001f / 0.5f / 2) * 1.1f);
  v.MaxZSpeed[0] = 0.1f;
  EXPECT_FLOAT_EQ(v.SpeedFromAcceleration(100.0f, 200.0f), 0.1f);
  v.Property = 0;
  v.TopZ = 5.0f;
  EXPECT_FLOAT_EQ(v.SpeedFromAcceleration(100.0f, 200.0f), 0.0f);
  v.TopZ = 0.0f;
  v.MaxZSpeed[0] = 10.0f;
  v.Acceleration[0] = 0.001f;
  // Without gravity the distance needed to reach full speed counts too: 0.25 / 2 / 0.001 = 125, so
  // the result is 50 / 325.
  EXPECT_FLOAT_EQ(v.SpeedFromAcceleration(100.0f, 200.0f), 100.0f * 0.5f / (0.25f / 2 / 0.001f + 200.0f));
  v.MaxSpeed[0] = 999999.0f;
  EXPECT_FLOAT_EQ(v.SpeedFromAcceleration(100.0f, 200.0f), 0.0f);
  // The constants are global, so the gravity set above would otherwise carry over into later
  // tests.
  GameConstants = GAME_CONSTANTS();
}

TEST_F(VidTest, PerSideCounters) {
  VID v;
  v.MaxHp = 200;
  v.ResetMapData();
  map_.SetFrameTime(1234);
  // Side numbers wrap at eight: 9 counts for side 1, and 10 below sets side 2.
  v.AddSprite(9);
  EXPECT_EQ(v.GetPlayerCount(1), 1);
  EXPECT_EQ(v.LastBirthTime, 1234u);
  // The second removal finds the count at 0 and leaves it there, and side -1 changes nothing.
  v.RemoveSprite(1);
  v.RemoveSprite(1);
  v.RemoveSprite(-1);
  EXPECT_EQ(v.GetPlayerCount(1), 0);
  EXPECT_EQ(v.GetSpriteCount(), 0);
  v.SetPlayerMaxHpPercent(10, 50);
  EXPECT_EQ(v.GetPlayerMaxHp(2), 100);
  // Zero percent still leaves 1 hit point, and a negative maximum is ignored, so side 4 keeps its
  // 7.
  v.SetPlayerMaxHpPercent(3, 0);
  EXPECT_EQ(v.GetPlayerMaxHp(3), 1);
  v.SetPlayerMaxHp(4, 7);
  v.SetPlayerMaxHp(4, -1);
  EXPECT_EQ(v.GetPlayerMaxHp(4), 7);
  v.SetGamma(GAMMA(1, 2, 3), 8);
  EXPECT_TRUE(log_.Contains("n_gamma in VID::SetGamma"));
  // This sprite is left in place on purpose, as the destructor reports a type that still has
  // sprites.
  v.AddSprite(0);
  v.Number = 12;
  v.Name = "tank";
  v.~VID();
  // A new object has to stand in the same storage, because v is destroyed once more at the end of
  // the scope.
  new (&v) VID();
  EXPECT_TRUE(log_.Contains("Not all sprites with this VID deleted"));
}

TEST_F(VidTest, TreeNames) {
  VID v;
  v.Number = 42;
  v.Name = "units:heavy:tank";
  STRING out;
  // Level 0 is the last part of the name with the number in four digits; negative levels climb
  // towards the root, and one past it gives an empty string.
  v.GetTreeName(out, 0);
  EXPECT_STREQ(out.c_str(), "0042 tank");
  v.GetTreeName(out, -1);
  EXPECT_STREQ(out.c_str(), "heavy");
  v.GetTreeName(out, -2);
  EXPECT_STREQ(out.c_str(), "units");
  v.GetTreeName(out, -3);
  EXPECT_STREQ(out.c_str(), "");
  EXPECT_EQ(v.GetTreeDepth(), 3);
  v.GetListName(out);
  EXPECT_STREQ(out.c_str(), "0042 units:heavy:tank");
  v.Name = "";
  EXPECT_EQ(v.GetTreeDepth(), 0);
}

TEST_F(VidTest, SharingRing) {
  VID* a = new VID;
  VID* b = new VID(*a);
  VID* c = new VID(*a);
  // A copy joins the ring right after its source, so c lands between a and b. Deleting any member
  // closes the ring around it, even a, the one the others were copied from.
  EXPECT_EQ(a->NextSharer, c);
  EXPECT_EQ(c->NextSharer, b);
  EXPECT_EQ(b->NextSharer, a);
  EXPECT_FALSE(b->LoadFlags & VLF_OWNER);
  delete c;
  EXPECT_EQ(a->NextSharer, b);
  delete a;
  EXPECT_TRUE(b->IsAloneInRing());
  delete b;
}

// A head record and a file head written byte by byte, without the writer.
TEST_F(VidTest, HandWrittenRecord) {
  std::vector<uint8_t> rec(VID_HEAD_RECORD_SIZE, 0);
  // Values go in low byte first by shifting, so the bytes do not depend on the machine's own
  // order.
  auto put32 = [&rec](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) rec[at + i] = uint8_t(v >> (8 * i));
  };
  auto putF = [&put32](int at, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put32(at, bits);
  };
  put32(0, U_UNIT);
  put32(4, B_MAN);
  put32(28, 150);
  putF(32, 500.0f);
  putF(56, 1024.0f);
  put32(92, 0);
  put32(108, 999999);
  put32(128, 8);
  put32(132, 2);
  put32(200 + 4, 0);
  put32(676, uint32_t(-30));
  putF(692, 1.0f);
  putF(696, 2.0f);
  putF(700, 3.0f);
  STRING_STREAM s;
  s.Write(rec.data(), int(rec.size()));
  uint8_t fileHead[VID_FILE_HEAD_SIZE] = {0x09, 0x00, 0x64, 0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00};
  STRING_STREAM hs;
  hs.Write(fileHead, sizeof fileHead);
  uint16_t f[5];
  for (uint16_t& x : f) ASSERT_TRUE(hs.ReadUInt16(x));
  VID v;
  // The file head comes before LoadHead, which needs its frame count and default speed: 8 views x
  // 2 frames use exactly the 16 frames, and the record's zero frame speed becomes 100.
  v.SetFileHead(f[0], f[1], int16_t(f[2]), int16_t(f[3]), int16_t(f[4]));
  ASSERT_TRUE(v.LoadHead(s));
  EXPECT_EQ(v.Format, 9);
  EXPECT_EQ(v.DefaultFrameSpeed, 100);
  EXPECT_EQ(v.noCadr, 16);
  EXPECT_FLOAT_EQ(v.FrameSize.y, 48.0f);
  EXPECT_TRUE(v.IsPaletted() && v.IsFormat1());
  EXPECT_EQ(v.SpriteClass, B_MAN);
  EXPECT_EQ(v.MaxHp, 150);
  EXPECT_FLOAT_EQ(v.MaxSpeed[0], 0.5f);
  EXPECT_FLOAT_EQ(v.RotationPeriod, 0.25f);
  EXPECT_EQ(v.AnimFrameCount[0], 2);
  EXPECT_EQ(v.FrameSpeed[0], 100);
  EXPECT_EQ(v.Gamma.GetR(), -30);
  EXPECT_FLOAT_EQ(v.ScaleXYZ.z, 3.0f);

  VID_HEAD_RECORD same;
  same.spriteType = U_UNIT;
  same.spriteClass = B_MAN;
  // The size has to be cleared because its default is not zero. Fields left alone here, such as
  // scale[0] = 1 and the 999999 at byte 108, must match through their defaults.
  same.size[0] = same.size[1] = same.size[2] = 0.0f;
  same.maxHp = 150;
  same.maxSpeed[0] = 500.0f;
  same.rotationPeriod = 1024.0f;
  same.noDir = 8;
  same.noFrame[0] = 2;
  same.gammaRGBA[0] = -30;
  same.scale[1] = 2.0f;
  same.scale[2] = 3.0f;
  STRING_STREAM written;
  ASSERT_TRUE(same.Write(written));
  std::vector<uint8_t> bytes(VID_HEAD_RECORD_SIZE);
  ASSERT_EQ(written.Read(bytes.data(), VID_HEAD_RECORD_SIZE), 0);
  EXPECT_EQ(written.Remaining(), 0);
  EXPECT_EQ(bytes, rec);
}

}  // namespace
}  // namespace gwtest
