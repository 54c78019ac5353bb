// What the building and depot tests share: the train tests' world with a
// solid unit type that has a build time, an obstacle, a car type that a
// depot can sell, and helpers that save and run the command step.
#pragma once

#include <gtest/gtest.h>

#include "engine/units/building.h"
#include "engine/units/depo.h"
#include "engine/world/action_arg.h"
#include "tests/trains/train_fixture.h"

namespace buildtest {

class BuildTest : public traintest::TrainTest {
 protected:
  static constexpr int kTank = 52;         // a solid unit, built in 3000 ms
  static constexpr int kRock = 53;         // a solid obstacle
  static constexpr int kSoldCar = 54;      // a train car that passes through others, 2000 ms
  static constexpr int kQuickUnit = 55;    // built in under a second: costs nothing
  static constexpr int kUnmakeable = 56;   // a type of a class the map does not make
  static constexpr int kBuildingType = 60;
  static constexpr int kDepotType = 61;

  BuildTest() {
    const int tankWeapon = AddWeapon(0.0f, 1.0f, 0.0f);
    SetBuildTime(tankWeapon, 3000);
    const int carWeapon = AddWeapon(kCarLength, 1.0f, 0.0f);
    SetBuildTime(carWeapon, 2000);
    const int quickWeapon = AddWeapon(0.0f, 1.0f, 0.0f);
    SetBuildTime(quickWeapon, 900);
    Solid(kTank, tankWeapon, B_UNIT);
    Solid(kRock, 0, B_TERRAIN);
    Solid(kQuickUnit, quickWeapon, B_UNIT);
    Solid(kUnmakeable, tankWeapon, 99);
    AddCarType(kSoldCar, carWeapon);
    world_.AddVid(kBuildingType, [](VID& v) {
      v.SpriteClass = B_BUILDING;
      v.MaxHp = 500;
    });
    world_.AddVid(kDepotType, [](VID& v) {
      v.SpriteClass = B_DEPO;
      v.MaxHp = 500;
    });
    world_.RelinkWeapons();
  }

  void SetBuildTime(int weapon, int ms) {
    world_.GetWeapons()[size_t(weapon)].SetInt(13, ms);
    world_.RelinkWeapons();
  }
  // A type that blocks on MoveMask 1 and is found by the index.
  VID* Solid(int number, int weapon, int spriteClass) {
    return world_.AddVid(number, [=](VID& v) {
      v.SpriteClass = spriteClass;
      v.SpriteType = U_UNIT;
      v.MoveMask = 1;
      v.Property |= P_Hash;
      v.HalfSize = VECTOR2(10.0f, 10.0f);
      v.MaxHp = 100;
      v.NWeapon = weapon;
    });
  }
  SPRITE* Make(int type, float x, float y, int side = 0) {
    SpriteCreateRecord().side = side;
    SpriteCreateParams = &SpriteCreateRecord();
    SPRITE* s = world_.CreateSprite(world_.GetVid(type), VECTOR3(x, y, 0.0f), DIRECTION(0), nullptr);
    SpriteCreateRecord().side = 0;
    return s;
  }
  BUILDING* MakeBuilding(float x, float y, int side = 0) {
    return dynamic_cast<BUILDING*>(Make(kBuildingType, x, y, side));
  }
  DEPO* MakeDepot(float x, float y, int side = 0) { return dynamic_cast<DEPO*>(Make(kDepotType, x, y, side)); }
  static void CommandStep(SPRITE* s) { s->Action(UNIT::ACT_COMMAND_STEP, 0, 0, 0); }
  // The sprite's saved data, written through a lent stream.
  static gwtest::ByteStream Save(SPRITE* s) {
    gwtest::ByteStream out;
    ACTION_ARG arg(&out);
    s->Action(TERRAIN::ACT_SAVE_DATA, arg.Handle(), 0, 0);
    return out;
  }
  // The newest unit of a type on a side.
  SPRITE* Newest(int type, int side = 0) {
    SPRITE* newest = nullptr;
    const SPRITE_LIST& units = world_.Index().GetSideList(side);
    for (int i = 0; i < units.Count(); ++i)
      if (SPRITE* s = units[i]; s && s->GetVid()->Number == type && (!newest || s->GetId() > newest->GetId()))
        newest = s;
    return newest;
  }
  static int Count(int number, int side = 0) { return GlobalMap->GetVid(number)->GetPlayerCount(side); }
  int Money(int side = 0) { return world_.GetPlayer(side)->GetMoney(); }
};

}  // namespace buildtest
