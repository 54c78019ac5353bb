// Checks a weighted draw against the runtime generator: for each seed the
// generator's next value modulo the range is the draw the code under test
// will make, so the expected result follows from it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "lorewright/utils/random.h"

namespace lwtest {

// Runs `draw` once for each seed 1..seeds and expects want(r) from it, where
// r is the generator's next value modulo `range`; expects every r to occur.
inline void ExpectDrawsByGenerator(int range, uint32_t seeds, const std::function<int()>& draw,
                                   const std::function<int(int)>& want) {
  std::vector<int> seen(static_cast<size_t>(range), 0);
  for (uint32_t seed = 1; seed <= seeds; ++seed) {
    lw::SrandCrt(seed);
    const int r = lw::RandCrt() % range;
    ++seen[static_cast<size_t>(r)];
    lw::SrandCrt(seed);
    EXPECT_EQ(draw(), want(r)) << "draw " << r;
  }
  for (int r = 0; r < range; ++r) EXPECT_GT(seen[static_cast<size_t>(r)], 0) << r;
}

}  // namespace lwtest
