/*
 * Times an endless loop per charged step against the tightest loop, both in a child process that
 * hands its verdict back as text. Empty text means nothing is wrong, and a first line starting
 * with kOver means only the ratio was too high. The parent measures again in that case alone; any
 * other text is returned at once.
 */
#include "tests/builtins/loop_timing.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/builtins/builtin_fixture.h"
#include "tests/builtins/builtin_loops.h"
#include "tests/support/child_process.h"

namespace builtintest {

namespace {

// What a measure whose only fault is its ratio says on its first line,
// before the ratio, so that the next measure can be weighed against it.
constexpr char kOver[] = "over ";

}  // namespace

bool StoppedByBudget(const std::string& log, int64_t steps) {
  return log.find("the run passed its budget of " + std::to_string(steps) + " steps") != std::string::npos ||
         log.find("memory budget") != std::string::npos;
}

std::string CheckLoopInChild(BuiltinWorld& world, BuiltinLog& log, const std::string& function,
                             const LoopLimits& limits) {
  std::string lowest;
  double lowestRatio = 0;
  for (int measure = 0; measure < limits.measures; ++measure) {
    const std::string problem = gwtest::TextOfChild([&]() -> std::string {
      alarm(limits.seconds);
      const LoopRun tightest = RunLoopTimed(world, "tightest", limits.steps);
      // The tightest loop runs under the same budget, so its message left in the log would pass
      // for this loop's.
      log.Clear();
      const LoopRun loop = RunLoopTimed(world, function, limits.steps);
      const std::string text = log.Text();
      std::string problem;
      if (!StoppedByBudget(text, limits.steps)) problem += "the budget did not stop the loop\n";
      if (tightest.steps <= 0 || loop.steps <= 0 || tightest.seconds <= 0) return problem + "no steps were run\n";
      // Per step, since the memory budget may stop the loop early: 0.004 s for 1000 steps against
      // 0.1 s for 1000000 gives 40.
      const double ratio = (loop.seconds / double(loop.steps)) / (tightest.seconds / double(tightest.steps));
      if (ratio > limits.mostRatio) {
        char line[160];
        std::snprintf(line, sizeof line, "a step of the loop takes %.1f times the tightest loop's (%.3f s for %lld steps)\n",
                      ratio, loop.seconds, static_cast<long long>(loop.steps));
        // Left out after another fault, so that the parent does not measure again.
        if (problem.empty()) problem = kOver + std::to_string(ratio) + "\n";
        problem += line;
      }
      return problem.empty() ? problem : problem + "log:\n" + text.substr(0, 1500);
    });
    // An empty text, the passing case, returns here too.
    if (problem.compare(0, sizeof kOver - 1, kOver) != 0) return problem;
    // Only the ratio was over: measured again, the lowest counts.
    const size_t end = problem.find('\n');
    // "over 23.500000" gives 23.5; strtod stops at the line's end.
    const double ratio = std::strtod(problem.c_str() + sizeof kOver - 1, nullptr);
    if (lowest.empty() || ratio < lowestRatio) {
      lowestRatio = ratio;
      lowest = problem.substr(end + 1);
    }
  }
  return "the lowest of " + std::to_string(limits.measures) + " measures: " + lowest;
}

}  // namespace builtintest
