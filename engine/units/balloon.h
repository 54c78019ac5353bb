// BALLOON: a plane that transports. It picks up a unit whose sprite type
// names the balloon's type as its link type, carries it to its goal and
// drops it there, and can end an attack run by diving into its goal. While
// it carries, it hangs in its passenger's link chain.
#pragma once

#include <cstdint>

#include "engine/units/plane.h"

class BALLOON : public PLANE {
 public:
  // lift_state values.
  static constexpr uint8_t kCruising = 0;
  static constexpr uint8_t kRising = 1;
  static constexpr uint8_t kDescending = 2;
  // An attack run bursts this near its goal, in x and in y.
  static constexpr float kGoalReach = 10.0f;
  // A carrying balloon reloads once in every window of this many ms.
  static constexpr int32_t kReloadWindowMask = ~1023;
  // The command under which a set-down turns into an attack of the goal.
  static constexpr int kCmdDropAndAttack = 9;
  // Train commands under which a carried car keeps the balloon's goal as its
  // own: coupling to it and running into it.
  static constexpr int kCmdCouple = 26;
  static constexpr int kCmdRam = 27;

  BALLOON(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* parent);
  ~BALLOON() override = default;

  void MoveZ() override;
  void KeepAltitude() override;
  // The transport decisions of each flight step (balloon_behave.cpp):
  // carrying, it reloads, sets its load down near the goal or turns with it;
  // empty, it looks for a passenger and starts to descend onto it.
  void Behave() override;
  void GoalStep() override;

  // A unit of the balloon's side whose type's link type is the balloon's
  // type; pickable when no balloon hangs on it yet.
  bool CanCarry(const SPRITE* s) const;
  bool CanPick(const SPRITE* s) const;
  // The goal is less than 10 away in x and in y, or both arrival flags are set.
  bool IsAtGoal() const;
  // Moves the claimed mark from the current goal to the new unit and gives
  // the command; ends an attack run.
  void SetGoalUnit(int command, SPRITE* unit);
  // Makes the nearest pickable unclaimed unit the goal of command 1.
  void PickPassenger();
  // Hangs the balloon on its goal.
  void Board();
  // The distance to the goal within which the carried unit is set down: the
  // float at byte 28 of its type's weapon record; 0 without one.
  static float SetDownDistance(const SPRITE* carried);
  // The sprite type of the chain sprite deleted at set-down: the child type
  // of the carried type's ANI_OPEN animation (its hook); none when unset.
  static VID* HookVid(const SPRITE* carried);

  int32_t attack_run = 0;
  uint8_t lift_state = kCruising;

 private:
  // The unit part of a carriable sprite, or none.
  UNIT* Carriable(SPRITE* s) const;
  void CarryStep();
  void EmptyStep();
  // Sets the carried unit down at the goal and rises.
  void SetDown(SPRITE* carried);
  // A reload divisor of 0 or less is reported once per balloon.
  bool reloadErrorReported_ = false;
};
