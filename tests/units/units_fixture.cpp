/*
 * Sets up the world the unit tests run in. The constructor seeds the random generators, resets the
 * global game constants, writes a weapon file into the temp directory and loads it back through
 * the world's loader, then adds the shell type and makes players 0 and 1 hostile. Tests then
 * register types with the Add methods and place sprites of them with the Make methods, so a type
 * must be added before a sprite of it is made.
 */
#include "tests/units/units_fixture.h"

#include <cstring>

#include "engine/data/game_constants.h"
#include "engine/foundation/random.h"
#include "engine/foundation/resource.h"
#include "engine/map/player.h"
#include "engine/world/sprite_kinds.h"

namespace gwtest {

WeaponElement& WeaponElement::Int(int offset, int32_t v) {
  // Shifting the unsigned value puts the low byte first on any host: 400 (0x190) is stored as 90
  // 01 00 00. The index is not checked, so offset may be at most 636.
  for (int i = 0; i < 4; ++i) bytes_[size_t(offset + i)] = uint8_t(uint32_t(v) >> (8 * i));
  return *this;
}

WeaponElement& WeaponElement::Float(int offset, float v) { return Int(offset, int32_t(FloatBits(v))); }

uint32_t FloatBits(float f) {
  uint32_t bits = 0;
  // Copying the bytes keeps the bit pattern, where a cast would convert the number: 1.0f gives
  // 0x3F800000.
  std::memcpy(&bits, &f, 4);
  return bits;
}

std::vector<uint8_t> ConstantsElement(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (8 * i)));
  return bytes;
}

bool ObjectsFile::Write(const std::string& path) const {
  RESOURCE res;
  if (res.Create(path.c_str(), FourCC("DATA")) != 0) return false;
  for (const WeaponElement& w : weapons) {
    if (res.BeginElement(FourCC("WEAP")) != 0) return false;
    if (res.Write(w.Bytes().data(), int(w.Bytes().size())) != 0) return false;
    res.EndElement();
  }
  if (hasConstants) {
    if (res.BeginElement(FourCC("CNST")) != 0) return false;
    // An empty constants vector still makes an element, one with no data.
    if (!constants.empty() && res.Write(constants.data(), int(constants.size())) != 0) return false;
    res.EndElement();
  }
  return res.Close() == 0;
}

UnitTest::UnitTest() {
  InitSinCosTables();
  SetRandomState(20261215);
  SeedCrtRandom(1215);
  // The constants are global, so they are reset here and in the destructor to keep one test's
  // values out of the next.
  GameConstants = GAME_CONSTANTS();
  LoadObjectsFile(MakeObjectsFile());
  shell_ = world_.AddVid(kShellType, [](VID& v) { v.SpriteClass = B_PRIMITIVE; });
  world_.GetPlayer(0)->SetRelation(1, kRelationHostile);
  world_.GetPlayer(1)->SetRelation(0, kRelationHostile);
}

UnitTest::~UnitTest() { GameConstants = GAME_CONSTANTS(); }

ObjectsFile UnitTest::MakeObjectsFile() const {
  ObjectsFile f;
  // The index is the weapon number. Entry 0 stays all zero bytes and stands for kNoWeapon.
  f.weapons.resize(6);
  f.weapons[kGun].AttackMask(U_UNIT).SearchRange(kRange).FireRange(kRange).MaxAmmo(10);
  f.weapons[kUnlimited].AttackMask(U_UNIT).SearchRange(kRange).FireRange(kRange).MaxAmmo(UNIT::kUnlimitedAmmo);
  f.weapons[kRifle].AttackMask(U_UNIT).SearchRange(kRange).FireRange(kRange).MaxAmmo(30).Flags(0x800);
  f.weapons[kPistol].AttackMask(U_UNIT).SearchRange(kRange).FireRange(kRange).MaxAmmo(12).Flags(0x800);
  f.weapons[kTurretGun].AttackMask(U_UNIT).SearchRange(kRange).FireRange(kRange).MaxAmmo(50).Flags(0x800 | 0x2000);
  return f;
}

void UnitTest::LoadObjectsFile(const ObjectsFile& file) {
  const std::string path = dir_.path() + "/objects.res";
  ASSERT_TRUE(file.Write(path));
  RESOURCE res;
  ASSERT_EQ(res.OpenRead(path.c_str(), FourCC("DATA")), 0);
  world_.LoadWeapon(res);
  // Equal counts show that every element written was read back.
  ASSERT_EQ(world_.GetWeaponCount(), int(file.weapons.size()));
  world_.RelinkWeapons();
}

VID* UnitTest::AddUnitType(int number, int weapon, int spriteClass, VID* linkType) {
  // The lambda copies this local pointer; naming the member there would capture the fixture
  // instead.
  VID* shell = shell_;
  return world_.AddVid(number, [=](VID& v) {
    v.SpriteClass = spriteClass;
    v.SpriteType = U_UNIT;
    v.MaxHp = 100;
    v.MoveMask = 1;
    v.MaxSpeed[0] = 0.1f;
    v.Acceleration[0] = v.Acceleration[1] = 999999.0f;
    v.RotationPeriod = 1.0f;
    v.NoDir = 8;
    v.NWeapon = weapon;
    if (weapon != kNoWeapon) {
      v.ChildVidPtr[ANI_FIGHT] = shell;
      v.ChildVid[ANI_FIGHT] = kShellType;
      v.NoChild[ANI_FIGHT] = 1;
    }
    if (linkType) {
      v.LinkVidPtr = linkType;
      v.LinkVid = linkType->Number;
    }
  });
}

UNIT* UnitTest::MakeUnit(int type, VECTOR3 at, DIRECTION d, int side) {
  SPRITE* s = world_.CreateSprite(world_.GetVid(type), at, d, nullptr);
  // Gives null when creation fails or the type's class does not make a UNIT, so callers can test
  // the result.
  auto* u = dynamic_cast<UNIT*>(s);
  if (u && side != 0) u->SetSide(side);
  return u;
}

MAN* UnitTest::MakeMan(int type, VECTOR3 at, DIRECTION d) {
  return dynamic_cast<MAN*>(world_.CreateSprite(world_.GetVid(type), at, d, nullptr));
}

void UnitTest::SetFlying(VID& v, int spriteClass, float flight, float climb) {
  v.SpriteClass = spriteClass;
  v.SpriteType = U_AVIA;
  v.MaxHp = 50;
  v.MaxSpeed[0] = 0.1f;
  v.MaxZSpeed[0] = climb;
  v.Acceleration[0] = v.Acceleration[1] = 999999.0f;
  v.TopZ = flight;
  v.RotationPeriod = 999999.0f;
  v.MoveMask = 2;
}

VID* UnitTest::AddRegionType(int number) {
  return world_.AddVid(number, [](VID& v) {
    v.SpriteClass = B_REGION;
    v.SpriteType = U_REGION;
    v.Flags = optActive;
    v.Layer = REGION::kRegionLayer;
  });
}

REGION* UnitTest::MakeRegion(int type, VECTOR3 at, VECTOR2 size) {
  auto* r = dynamic_cast<REGION*>(world_.CreateSprite(world_.GetVid(type), at, DIRECTION(0), nullptr));
  // CreateSprite takes no size, so the region gets it afterwards.
  if (r) r->SetSize(size.x, size.y);
  return r;
}

}  // namespace gwtest
