// CANNON: projectiles and falling debris. A sprite (not a unit) that flies
// with a horizontal speed and a vertical speed under gravity, bounces or
// bursts on the ground, steers toward its goal when its type moves by
// itself, and bursts (animation ANI_DEATH) when it hits its goal.
#pragma once

#include <cstdint>

#include "engine/world/sprite.h"

class CANNON : public SPRITE {
 public:
  // cannon_flags: the climb phase of a self-moving cannon.
  static constexpr uint32_t kClimbing = 0x1;
  // Bounce rules: a landing faster than this bounces back up at half the
  // speed; a slower one with more horizontal speed than the second skids on.
  static constexpr float kBounceSpeed = -0.022f;
  static constexpr float kSkidSpeed = 0.005f;
  // Below this height a cannon has fallen off the world.
  static constexpr float kFallenZ = -100.0f;
  // A cannon without gravity this far outside the map bursts.
  static constexpr float kOutsideReach = 200.0f;
  // Steering of a self-moving cannon: the distance window and the turn that
  // start a new climb, and the descent divisor.
  static constexpr float kReclimbNear = 10.0f;
  static constexpr float kReclimbFar = 30.0f;
  static constexpr int kReclimbTurn = 70;
  static constexpr float kDescentDivisor = 10.0f;
  // Other kinds give up a goal farther than this that needs a sharp turn.
  static constexpr float kSteerDistance = 100.0f;
  static constexpr int kGiveUpTurn = 100;
  // The proximity burst of self-moving kinds, per axis.
  static constexpr float kNearX = 10.0f;
  static constexpr float kNearY = 10.0f;
  static constexpr float kNearZ = 20.0f;
  // Falling debris spins this much per turn.
  static constexpr int kDebrisSpin = 32;
  // Animation events fired on landing: a step up, and level ground.
  static constexpr int kEventStepUp = 11;
  static constexpr int kEventGround = 12;
  // The sprite's flag bits the hit test reads together.
  static constexpr uint32_t kHitFlags = SF_ARRIVEDX | SF_ARRIVEDY;

  CANNON(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* creator);
  ~CANNON() override = default;

  int Action(int code, int var1, int var2, int var3) override;
  void MoveZ() override;
  void OnSpriteDelete(SPRITE* s) override;

  bool IsClimbing() const { return cannon_flags & kClimbing; }

  uint32_t cannon_flags = 0;

 private:
  bool HasVerticalMotion() const;
  // Ends the flight: stop, no vertical speed, the burst.
  void Burst();
  // The landing step; false when the cannon did not land.
  bool Land(VECTOR3& p, float z0, float groundHere, float groundThere);
  void HoldCruiseHeight(VECTOR3& p, float z0, float top);
  void StepAcross(VECTOR3& p);
  void SteerToGoal(float z0, int elapsed);
};
