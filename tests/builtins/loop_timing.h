// The check the tests of the charges make of an endless loop (the built-ins'
// loops, builtin_loops.h, and the machine's, machine_loops.h): the loop runs
// under a small step budget in a child process of its own, beside the
// tightest loop (`while (1) {}`), and must be stopped by the budget (or the
// memory budget) and take no more than a few times as long for each step it
// was charged as the tightest loop takes for each of its own.
#pragma once

#include <cstdint>
#include <string>

namespace builtintest {

class BuiltinLog;
class BuiltinWorld;

struct LoopLimits {
  int64_t steps = 1000000;   // the budget of the loop
  unsigned seconds = 60;     // a loop that runs this long never stops
  double mostRatio = 20.0;   // a step that takes more is charged far below its work
  // A ratio over mostRatio is measured again (both loops anew, each time in
  // a child of its own), up to this many measures in all, and the lowest
  // counts: another process of a busy machine may slow either loop for a
  // while, where a loop charged far below its work is over it every time.
  int measures = 3;
};

// Runs the function of the world's script; what is wrong with it, with the
// log of the run, or "" when nothing is. The script has a function
// "tightest".
std::string CheckLoopInChild(BuiltinWorld& world, BuiltinLog& log, const std::string& function,
                             const LoopLimits& limits = LoopLimits{});

// Whether the log of a run says that its step budget of `steps` (or the
// memory budget) stopped it.
bool StoppedByBudget(const std::string& log, int64_t steps);

}  // namespace builtintest
