// What the combat tests share: a test world that counts line-of-fire tests,
// makes the sprite classes the factory does not build yet as plain sprites
// and records what it creates; a gun type with its shell and a target type;
// a sprite with a magazine; a seeded runtime generator and a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/data/weapon.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/random.h"
#include "engine/map/player.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/world/test_world.h"

namespace gwtest {

class CombatWorld : public TestWorld {
 public:
  int IsNetworkGame() const override { return network; }
  int IsSegmentBlocked(const VECTOR3& from, const VECTOR3& to) override {
    ++lineTests;
    return blocked ? blocked(from, to) : 0;
  }
  SPRITE* CreateSprite(VID* v, const VECTOR3& c, DIRECTION d, SPRITE* parent) override {
    bool plain = v && (v->SpriteClass == B_UNIT || v->SpriteClass == B_CANNON);
    SPRITE* s = plain ? new SPRITE(v, c, d, parent) : MAP::CreateSprite(v, c, d, parent);
    if (s) made.push_back(s);
    return s;
  }
  int CallScriptEvent(int function, SPRITE* sprite, int32_t a, int32_t b) override {
    int result = TestWorld::CallScriptEvent(function, sprite, a, b);
    if (onScript) onScript(function, a);
    return result;
  }

  int network = 0;
  int lineTests = 0;
  // Non-zero when the segment runs into the ground; none blocks without it.
  std::function<int(const VECTOR3&, const VECTOR3&)> blocked;
  std::vector<SPRITE*> made;
  std::function<void(int, int32_t)> onScript;
};

// A sprite with a magazine: it answers the ammunition question (92) and
// takes rounds away (93), and keeps every action it is sent.
class Gunner : public SPRITE {
 public:
  using SPRITE::SPRITE;
  int Action(int code, int var1, int var2, int var3) override {
    acts.push_back({code, var1, var2, var3});
    if (code == 92) return ammo;
    if (code == 93) ammo += var1;
    return 0;
  }
  int ammo = 100;
  std::vector<ACT> acts;
};

class CombatTest : public ::testing::Test {
 protected:
  static constexpr int kGunWeapon = 1;
  static constexpr int kSpareWeapon = 2;
  static constexpr float kSearch = 600.0f;
  static constexpr float kFire = 400.0f;
  static constexpr float kMin = 50.0f;
  static constexpr int kReload = 3000;
  static constexpr int kPause = 200;

  CombatTest() {
    GameClock = PreviousGameClock = 1000;
    SeedCrtRandom(20261215);
    world_.AddWeapon(0, 0);  // number 0: the "no weapon" entry
    world_.AddWeapon(0, 0);  // kGunWeapon
    world_.AddWeapon(0, 0);  // kSpareWeapon
    shell_ = world_.AddVid(2, [](VID& v) {
      v.SpriteClass = B_CANNON;
      v.MoveMask = 1;
      v.Flags |= VF_SYNC;
    });
    gun_ = world_.AddVid(1, [this](VID& v) {
      v.SpriteType = U_UNIT;
      v.MaxHp = 100;
      v.NWeapon = kGunWeapon;
      v.ChildVidPtr[ANI_FIGHT] = shell_;
      v.ChildVid[ANI_FIGHT] = 2;
      v.NoChild[ANI_FIGHT] = 1;
      v.Flags |= VF_SYNC;
    });
    target_ = world_.AddVid(3, [](VID& v) {
      v.SpriteType = U_UNIT;
      v.MaxHp = 100;
    });
    WEAPON& w = Weapon();
    w.SetInt(0, int(U_UNIT));
    w.SetFloat(6, kSearch);
    w.SetFloat(7, kFire);
    w.SetFloat(22, kMin);
    w.SetInt(9, 4);
    w.SetInt(11, kReload);
    w.SetInt(12, kPause);
    world_.GetPlayer(0)->SetRelation(1, kRelationHostile);
  }

  WEAPON& Weapon() { return *world_.GetWeapon(kGunWeapon); }
  void SetWeaponFlags(uint32_t f) { Weapon().SetInt(1, int(f)); }

  // The gun stands at (500, 500) facing north (direction 0), on side 0.
  Gunner* MakeGun(VID* type = nullptr) {
    return new Gunner(type ? type : gun_, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);
  }
  // A target on side 1 at a distance due north of the gun, or due east.
  SPRITE* North(float d, VID* type = nullptr) { return Place(VECTOR3(500.0f, 500.0f - d, 0.0f), type); }
  SPRITE* East(float d, VID* type = nullptr) { return Place(VECTOR3(500.0f + d, 500.0f, 0.0f), type); }
  SPRITE* Place(const VECTOR3& at, VID* type) {
    SPRITE* s = new SPRITE(type ? type : target_, at, DIRECTION(0), nullptr);
    s->SetSide(1);
    return s;
  }
  // A hull (type 8) that carries the gun type as its armed part.
  VID* AddArmedHull(int maxHp = 100, float speed = 0.0f) {
    VID* turret = gun_;
    return world_.AddVid(8, [=](VID& v) {
      v.SpriteType = U_UNIT;
      v.MaxHp = maxHp;
      v.LinkVidPtr = turret;
      v.MaxSpeed[0] = speed;
    });
  }
  bool Reported(const char* text) const { return log_.Contains(text); }

  TempDir dir_;
  LogCapture log_{dir_};
  CombatWorld world_;
  VID* shell_ = nullptr;
  VID* gun_ = nullptr;
  VID* target_ = nullptr;
};

}  // namespace gwtest
