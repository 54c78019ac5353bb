// PLAYER: one of the map's eight players. The sprite world asks a player for
// its relation to a side: 1 hostile, 2 friendly, 0 neutral, from the
// player's relation table, which the map fills and saves with its players.
#pragma once

#include <cstdint>

constexpr int kRelationNeutral = 0;
constexpr int kRelationHostile = 1;
constexpr int kRelationFriendly = 2;

class PLAYER {
 public:
  virtual ~PLAYER() = default;

  int GetRelation(int side) const { return relation_[side & 7]; }
  void SetRelation(int side, int relation) { relation_[side & 7] = relation; }

 private:
  int32_t relation_[8] = {};
};
