// PLANE: the unit kind for flying units. A plane holds its flight height
// above the ground, wanders with banking turns when it has nothing to do and
// picks random targets. Its flight step runs as the per-frame command code;
// its horizontal movement is the unit's. It adds eight virtual operations
// after the sprite's nine, which the balloon overrides in part.
#pragma once

#include "engine/units/unit.h"

class PLANE : public UNIT {
 public:
  // How far above or below its flight height a plane may drift before it
  // climbs or sinks.
  static constexpr float kAltitudeBand = 10.0f;
  // Where an ACT_MOVE sends a plane: this high above the ground there.
  static constexpr float kMoveHeight = 80.0f;
  // The look-ahead of the obstacle test and the turn that avoids it.
  static constexpr float kLookAhead = 128.0f;
  static constexpr int kAvoidTurn = 16;
  // The banking turn of the idle flight.
  static constexpr int kBankTurn = 32;

  PLANE(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* parent);
  ~PLANE() override = default;

  int Action(int code, int var1, int var2, int var3) override;

  // The flight step (slot 9) and its parts (slots 10 to 16).
  virtual void Fly();
  virtual void KeepAltitude();
  virtual void Behave() {}
  virtual bool IsBlockedAhead();
  virtual void Avoid();
  virtual void FlyToGoal();
  virtual void GoalStep() {}
  virtual void IdleStep();

 protected:
  // The ground height under the plane plus its type's flight height.
  float GetFlightZ() const;
  // The type's climb speed, used to rise and to sink.
  float GetClimbSpeed() const { return vid->MaxZSpeed[0]; }
  // The point straight ahead of the plane along a heading, at its own height.
  VECTOR3 PointAhead(DIRECTION heading) const;
};
