// The charges of the built-ins, checked by running them: for every built-in of
// the dispatcher's table, the endless loop of its costliest calls
// (builtin_loops.h) must be stopped by a small step budget, and must not take
// more than 20 times as long for each step it was charged as the tightest
// loop, timed beside it in the same process, takes for each of its own. A
// built-in whose work is not charged at all runs past its row's time and
// fails it; one charged far below its work fails the ratio (the benchmark of
// these loops holds them to 5 in the release build). A built-in without a
// loop fails the test. The same pass written out without a loop (straight
// code) must stop at the statement after the charge that spent the budget,
// with its line: no loop's step or call looks at the budget there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/edition.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/script/script.h"
#include "tests/builtins/builtin_fixture.h"
#include "tests/builtins/builtin_loops.h"
#include "tests/builtins/loop_timing.h"
#include "tests/support/child_process.h"

namespace builtintest {
namespace {

// The budget of each straight code: small, so that a few hundred passes of
// the cheapest built-in spend it.
constexpr int64_t kStraightSteps = 16000;
// Straight code that runs this long in its child never stops.
constexpr unsigned kStraightSeconds = 60;
// The parts the rows are run in.
constexpr int kParts = 6;

class BuiltinLoopsTest : public BuiltinTest {
 protected:
  // The rows of the first edition, and the later edition's rows that differ.
  void Rows(std::vector<const BUILTIN_ROW*>* first, std::vector<const BUILTIN_ROW*>* later) {
    SetEdition(Edition::First);
    std::set<const BUILTIN_ROW*> seen;
    for (int i = 0; i < BuiltinCount(); ++i) {
      first->push_back(BuiltinAt(i));
      seen.insert(BuiltinAt(i));
    }
    SetEdition(Edition::Later);
    for (int i = 0; i < BuiltinCount(); ++i)
      if (!seen.count(BuiltinAt(i))) later->push_back(BuiltinAt(i));
  }

  // Runs `check` for every row of the part (the rows whose place in their
  // edition's list leaves `part` divided by kParts), each in children of its
  // own forked from the loops' world of that size, in the first edition
  // (with a world smaller than the benchmark's, so that it is made in
  // seconds under the sanitizers: a charge per sprite or byte stops alike on
  // a walk of any length) and then the later edition's own rows (which need
  // no crowd).
  void ForEachRow(int part, const std::function<std::string(const BUILTIN_ROW*)>& check) {
    std::vector<const BUILTIN_ROW*> first, later;
    Rows(&first, &later);
    const LoopWorldSize sizes[2] = {{.crowd = 10000, .menuItems = 10000, .settings = 10000, .stackLines = 1 << 18},
                                    {.crowd = 100, .menuItems = 100, .settings = 100, .stackLines = 1024}};
    for (const int edition : {0, 1}) {
      const std::vector<const BUILTIN_ROW*>& rows = edition ? later : first;
      SetEdition(edition ? Edition::Later : Edition::First);
      BuiltinWorld& w = Rebuild();
      LoopSettings settings(w.Folder());
      std::string why;
      ASSERT_TRUE(SetUpLoopWorld(w, sizes[edition], &why)) << why << "\n" << log_.Text().substr(0, 4000);
      for (size_t i = size_t(part); i < rows.size(); i += kParts) {
        SCOPED_TRACE(rows[i]->name);
        EXPECT_EQ(check(rows[i]), "");
      }
    }
  }

  // The row's straight code (StraightScript) under a budget its passes spend
  // long before their end: the run stops with its line, and at the first
  // statement after the charge that spent the budget. Run again from the
  // same world with the same budget, the passes done before that charge
  // (stopping after the last of them on their own) stay within the budget:
  // no statement ran after the budget was spent, wherever the run stopped.
  std::string StraightHolds(const BUILTIN_ROW* row) {
    const int repeats = StraightRepeats(row, kStraightSteps);
    int done = -1;
    std::string problem = gwtest::TextOfChild([&]() -> std::string {
      alarm(kStraightSeconds);
      std::string why;
      if (!UseStraightScript(world(), row, repeats, &why)) return why + "\n" + log_.Text().substr(0, 1500);
      world().GetScript().SetStepLimit(kStraightSteps);
      log_.Clear();
      world().Run("straight", "i", repeats + 1);
      const int passes = world().GetScript().GetVariableInt("p", nullptr);
      const std::string log = log_.Text();
      if (!StoppedByBudget(log, kStraightSteps))
        return "the budget did not stop the straight code (" + std::to_string(passes) + " of " +
               std::to_string(repeats) + " passes ran)\nlog:\n" + log.substr(0, 1500);
      return "passes " + std::to_string(passes);
    });
    if (std::sscanf(problem.c_str(), "passes %d", &done) != 1) return problem;
    problem = gwtest::TextOfChild([&]() -> std::string {
      alarm(kStraightSeconds);
      std::string why;
      if (!UseStraightScript(world(), row, repeats, &why)) return why;
      world().GetScript().SetStepLimit(kStraightSteps);
      log_.Clear();
      world().Run("straight", "i", done);
      const int passes = world().GetScript().GetVariableInt("p", nullptr);
      const std::string log = log_.Text();
      if (passes == done && !StoppedByBudget(log, kStraightSteps)) return std::string();
      return "the run stopped " + std::to_string(done) +
             " passes in, past the first statement after the charge that spent its budget: those passes alone "
             "stop at pass " + std::to_string(passes) + "\nlog:\n" + log.substr(0, 1500);
    });
    return problem;
  }
};

TEST_F(BuiltinLoopsTest, EveryBuiltinHasALoop) {
  std::vector<const BUILTIN_ROW*> first, later;
  Rows(&first, &later);
  for (const auto* rows : {&first, &later})
    for (const BUILTIN_ROW* row : *rows) EXPECT_NE(FindBuiltinLoop(row->name), nullptr) << row->name << " has no loop";
}

// The rows run in parts, each a case of its own, so that the test program's
// shards share them out.
class BuiltinLoopsPartTest : public BuiltinLoopsTest, public ::testing::WithParamInterface<int> {};

TEST_P(BuiltinLoopsPartTest, TheBudgetStopsAnEndlessLoopOfEveryBuiltinAtTheCostOfItsWork) {
  ForEachRow(GetParam(), [&](const BUILTIN_ROW* row) { return CheckLoopInChild(world(), log_, LoopFunction(row)); });
}

TEST_P(BuiltinLoopsPartTest, TheBudgetStopsStraightCodeOfEveryBuiltinAtTheStatementAfterItWasSpent) {
  ForEachRow(GetParam(), [&](const BUILTIN_ROW* row) { return StraightHolds(row); });
}

INSTANTIATE_TEST_SUITE_P(Rows, BuiltinLoopsPartTest, ::testing::Range(0, kParts));

}  // namespace
}  // namespace builtintest
