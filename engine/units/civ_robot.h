// CIV_ROBOT: a creature that walks within its region, its height limits and
// the map, and seeks a fixed set of object sprite types. It strolls, looks
// about with its head (the linked sprite of its type's link type), greets
// when clicked, flees when a robot near it is hurt and walks round the
// target objects it finds. Its moods are the states below; a decision picks
// the next one once in every 2048 ms of the clock, or at once when something
// asks for it (civ_robot_action.cpp).
#pragma once

#include <cstdint>

#include "engine/units/creature.h"
#include "engine/world/ptr_sprite.h"

class CIV_ROBOT : public CREATURE {
 public:
  // The sprite-type numbers of the objects a civil robot seeks.
  static constexpr int kTargetVids[] = {170, 803, 805, 806, 807, 809, 810, 813,
                                        846, 848, 861, 863, 864, 874, 875, 895};
  // States the walking rules read: passing the target faced, and passing
  // robots of the same type.
  static constexpr int kStatePassTarget = 14;
  static constexpr int kStatePassRobots = 15;
  // The search box around the robot: half width and half height.
  static constexpr float kSearchHalfX = 200.0f;
  static constexpr float kSearchHalfY = 133.333f;
  // The turn count a refused step starts, in frames.
  static constexpr int kTurnFrames = 10;
  // How close to a target's back a robot in the passing state may pass it.
  static constexpr int kPassCone = 30;

  CIV_ROBOT(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* parent);
  ~CIV_ROBOT() override;

  // States (moods). 1, 6, 8 and 13 are not used.
  static constexpr int kStateLook = 0;
  static constexpr int kStateLookLeft = 2;
  static constexpr int kStateLookRight = 3;
  static constexpr int kStateBored = 4;
  static constexpr int kStateWalk = 5;
  static constexpr int kStateFlee = 7;
  static constexpr int kStateStare = 9;
  static constexpr int kStateWave = 10;
  static constexpr int kStateWatch = 11;
  static constexpr int kStateScared = 12;
  // Decisions fall once in every window of this many ms of the clock.
  static constexpr int32_t kDecideWindowMask = ~2047;
  // What a decision looks for, within this distance: sprites of class 21
  // (train cars) whose type mask holds bit 0x200, in the home cells.
  static constexpr int32_t kLookWord = 0x30000015;
  static constexpr float kLookRadius = 350.0f;
  // A hurt robot alarms the robots nearer than this, found in a box of these
  // half sizes.
  static constexpr float kAlarmRadius = 150.0f;
  static constexpr float kAlarmBoxX = 150.0f;
  static constexpr float kAlarmBoxY = 300.0f;
  // A look or walk turn.
  static constexpr int kLookTurn = 32;
  // Where a seeking robot goes: this far behind the target, then this far in
  // front of it.
  static constexpr float kBehindTarget = 32.0f;
  static constexpr float kBeforeTarget = 4.0f;
  // A state-15 robot strolls off this far along +y.
  static constexpr float kStrollOff = 50.0f;
  // The sound of a robot that starts to look about.
  static constexpr int kLookSfx = 129;

  // Codes 9 (clicked), 34 (go before the sprite of the id in var1), 85
  // (damage; alarms the robots near) and 130 (the step); the rest are the
  // creature's.
  int Action(int code, int var1, int var2, int var3) override;
  void MoveZ() override;
  void OnSpriteDelete(SPRITE* s) override;

  static bool IsTargetVid(const SPRITE* s);
  // A target object near the robot, in a region of its own region's type.
  SPRITE* FindTarget();
  // Stops and starts a turn of 10 frames either way; now and then gives up
  // a walk to its goal.
  void RandomTurn();
  // The link child of the link type takes the animation once it finished
  // its current one.
  void SetLinkAnimation(int n);
  // The link child of the link type turns toward the direction once it
  // finished its animation.
  void TurnLink(DIRECTION d);

  int32_t state = 0;
  PTR_SPRITE target;
  // alarm[0]: a robot near it was hurt; alarm[1]: decide in the next step.
  int32_t alarm[2] = {0, 0};

 private:
  // The robot may step onto the blocker's place.
  bool MayPass(SPRITE* b) const;

  // The step of code 130, the decision and each state's step.
  void Step();
  void Decide();
  void StateStep();
  // Raises the alarm of every robot nearer than kAlarmRadius.
  void AlarmNeighbours();
  // Stops when it moves.
  void Halt();
  // The head's turn toward the target, or without one the robot's own
  // direction.
  void LookAtTarget();
  // Walks toward a point beside the sprite along its direction.
  void GoBeside(const SPRITE* s, float along);
};
