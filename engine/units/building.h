// BUILDING: a stationary structure that builds one unit at a time on order.
// An order (ACT_BUILD_UNIT from its action stack or a script) starts the
// new unit's build time; when it has run out the building places the unit
// at the chosen point, as soon as that point is free, and hands it the
// orders that its own action stack 0 holds below ACT_STOP_STACK. It also
// knows how to take over an enemy train car standing at it.
#pragma once

#include <cstdint>

#include "engine/units/unit.h"

class ENGINE;

class BUILDING : public UNIT {
 public:
  // The command of a building at work; its timer counts the build time.
  static constexpr int kCommandBuild = 16;
  // Placement: after this many blocked frames the point is tried every
  // kBlockedRetry ms.
  static constexpr int kBlockedFrames = 5;
  static constexpr int kBlockedRetry = 100;
  // Action codes of its own.
  static constexpr int ACT_KEEP_WORK = 70;

  BUILDING(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* parent);
  ~BUILDING() override;

  int Action(int code, int var1, int var2, int var3) override;
  // A building does not move.
  void MoveZ() override {}

  // Takes over the nearest enemy train car standing at the building and
  // services the cars of its own side that stand close by.
  void CaptureTrain();

  // Fields, in their order.
  VID* build_type = nullptr;
  int32_t target_x = 0;
  int32_t target_y = 0;
  int32_t blocked_tries = 0;
  int32_t service_flag = 0;
  int32_t serviced_car = 0;  // the last car serviced, by sprite id

 private:
  void StartBuild(int number, int x, int y);
  void Step();
  void Place();
  VECTOR3 PlacementPoint();
  ENGINE* FindNearestCar();
};
