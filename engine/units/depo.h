// DEPO: a depot that sells units from a production queue. Each order is
// paid at once and queued; the depot builds the first entry that is not
// paused, puts the finished unit out at its own place (clearing what stands
// there) and numbers the cars made in one production run as one train. The
// queue lives only while the map runs: it is not saved.
#pragma once

#include <cstdint>

#include "engine/units/unit.h"


class DEPO : public UNIT {
 public:
  static constexpr int kQueueSize = 100;
  static constexpr int kQueueLimit = 10;
  // The command of a depot at work; its timer counts the current entry's
  // remaining time.
  static constexpr int kCommandBuild = 16;
  static constexpr int ACT_KEEP_WORK = 70;
  static constexpr int ACT_SET_SIDE = 97;
  // The sound a new unit plays.
  static constexpr int kSfxUnitOut = 105;
  // What GetProgress answers for an entry without a progress.
  static constexpr int kNoProgress = 255;

  DEPO(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* parent);
  ~DEPO() override;

  int Action(int code, int var1, int var2, int var3) override;
  // The attacked mark and healing.
  void MoveZ() override;

  // The price of a unit type: its weapon record's build time / 1000.
  static int Cost(int type);

  // ---- The queue ----
  // Pays for and appends an entry; false when the queue is full or the
  // owner cannot pay.
  bool QueueUnit(int type);
  void StartNext();
  void ProduceUnit();
  void StopProduction();

  // ---- The production panel; entries count from 0 ----
  // The remaining share of an entry's time, 0 to 255; 255 without one.
  int GetProgress(int entry) const;
  void RemoveQueued(int entry);
  void ReplaceQueued(int entry, int type);
  // The entry's new pause state.
  int TogglePause(int entry);
  int IsPaused(int entry) const;
  void SwapQueue(int i, int j);
  void MoveUp(int entry);
  void MoveDown(int entry);

  // Fields, in their order.
  int32_t train_counter = 0;
  uint16_t queue_type[kQueueSize] = {};
  int32_t queue_time[kQueueSize] = {};
  int32_t queue_paused[kQueueSize] = {};
  int32_t current = 0;  // 1-based entry in production; 0 none
  int32_t queue_limit = kQueueLimit;
  int32_t queue_count = 0;

 private:
  bool IsEntry(int entry) const { return entry >= 0 && entry < queue_count; }
  // The money of the owning side; a change of it (nothing without a map).
  int OwnerMoney() const;
  void AddOwnerMoney(int amount) const;
  int BuildTime(int type) const;
  // The running entry keeps what is left of its time.
  void SaveRunningTime();
  // Production starts again from the first entry that is not paused.
  void Restart();
  void RemoveEntry(int entry);
  void Step();
  void ClearExit(VID* type);
  void OnDamage(int amount, int sourceId);
  void ChangeSide(int side);
  void OrderItemList();
};
