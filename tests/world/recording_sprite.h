// A sprite that keeps every action it is sent and carries none of them out,
// for tests that check what the world asks of a sprite.
#pragma once

#include <vector>

#include "engine/world/act.h"
#include "engine/world/sprite.h"

namespace gwtest {

class RecordingSprite : public SPRITE {
 public:
  using SPRITE::SPRITE;
  int Action(int code, int var1, int var2, int var3) override {
    acts.push_back({code, var1, var2, var3});
    return 0;
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const ACT& a : acts) codes.push_back(a.code);
    return codes;
  }
  int CountOf(int code) const {
    int n = 0;
    for (const ACT& a : acts) n += a.code == code;
    return n;
  }
  int DamageTaken() const {
    int total = 0;
    for (const ACT& a : acts)
      if (a.code == ACT_DAMAGE) total += a.var1;
    return total;
  }
  std::vector<ACT> acts;
};

}  // namespace gwtest
