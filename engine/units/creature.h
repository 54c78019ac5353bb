// CREATURE: a unit that lives inside a region. It roams there, idles with
// little turns and rests, bounces off obstacles and the region's edge, and
// alarms its kind when it is hurt. A creature made before its region (while
// a map loads) looks for the region once more in its first frame.
#pragma once

#include <cstdint>

#include "engine/units/unit.h"

class REGION;

class CREATURE : public UNIT {
 public:
  // creature_flags: the region search is still to be made.
  static constexpr uint32_t kRegionSearchPending = 0x1;
  // A hurt creature starts every creature this near moving.
  static constexpr float kAlarmRadius = 150.0f;
  // The turn made when a step is refused: frames, and the turn per step.
  static constexpr int kBounceFrames = 10;
  static constexpr int kBounceTurn = 64;
  // The idle turn, and the window in which the idle choices are made.
  static constexpr int kIdleTurn = 32;
  static constexpr int32_t kIdleWindowMask = ~2047;

  CREATURE(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* parent);
  ~CREATURE() override = default;

  int Action(int code, int var1, int var2, int var3) override;
  void MoveZ() override;
  void OnSpriteDelete(SPRITE* s) override;

  // The first region of the flagged list, walked from its end, that
  // contains the point.
  static REGION* FindRegion(const VECTOR2& point);
  // The region the creature lives in; none when it stands in no region or
  // its region was deleted.
  REGION* GetRegion() const;

  uint32_t creature_flags = 0;
  // The id of the region the creature lives in (0: none). An id names
  // nothing once its sprite is deleted, however that deletion runs.
  int32_t region = 0;

 protected:
  void SetRegion(REGION* r);
  // Searches once when the search is pending and the creature has no region.
  void RetryRegion();
  // The creature may live at the point: its region contains it, or the
  // point lies in another region of the same type, which becomes its region.
  bool AcceptsRegionAt(const VECTOR2& point);
  // The point's height is the ground height there for types that keep to
  // the ground.
  void KeepToGround(VECTOR3& p) const;
  // The frame step of the game clock.
  static int FrameStep();

 private:
  void Alarm();
  void IdleChoices();
  void TurnStep(int dt);
};
