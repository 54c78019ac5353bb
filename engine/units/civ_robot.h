// CIV_ROBOT: a creature that walks within its region, its height limits and
// the map, and seeks a fixed set of object sprite types. Its decisions (its
// Action) are filled in by a later stage of the game; here it keeps its
// state, its target and the walking rules the decisions rely on.
#pragma once

#include <cstdint>

#include "engine/map/player.h"
#include "engine/units/creature.h"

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

  // The robot's decisions; until they are filled in, the creature's.
  int Action(int code, int var1, int var2, int var3) override { return CREATURE::Action(code, var1, var2, var3); }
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
  int32_t alarm[2] = {0, 0};

 private:
  // The robot may step onto the blocker's place.
  bool MayPass(SPRITE* b) const;
};
