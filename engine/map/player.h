// PLAYER: one of the map's eight players. The sprite world asks a player for
// its relation to a side: 1 hostile, 2 friendly, 0 neutral, from the
// player's relation table, which the map fills and saves with its players.
// It also names the unit the player controls, by the unit's sprite id, so
// that a deleted unit is no unit.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

class SPRITE;

constexpr int kRelationNeutral = 0;
constexpr int kRelationHostile = 1;
constexpr int kRelationFriendly = 2;

class PLAYER {
 public:
  virtual ~PLAYER() = default;

  int GetRelation(int side) const { return relation_[side & 7]; }
  void SetRelation(int side, int relation) { relation_[side & 7] = relation; }

  // The unit the player controls, null when none or when it was deleted.
  SPRITE* GetUnit() const;
  void SetUnit(SPRITE* unit);

  // The player's quest book, one state per quest and part: above 0 done, 0
  // not yet. A part the book does not hold is an unknown quest: its state
  // is -1 and setting it is refused (false).
  int GetQuestState(int quest, int part) const;
  bool SetQuestState(int quest, int part, int state);
  // Enters a part into the book (the map's quest list does this).
  void AddQuest(int quest, int part, int state) { quests_[{quest, part}] = state; }

 private:
  int32_t relation_[8] = {};
  int32_t unit_ = 0;
  std::map<std::pair<int, int>, int> quests_;
};
