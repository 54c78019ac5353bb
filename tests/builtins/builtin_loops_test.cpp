// The charges of the built-ins, checked by running them: for every built-in of
// the dispatcher's table, the endless loop of its costliest calls
// (builtin_loops.h) must be stopped by a small step budget, and must not take
// more than 20 times as long for each step it was charged as the tightest
// loop, timed beside it in the same process, takes for each of its own. A
// built-in whose work is not charged at all runs past its row's time and
// fails it; one charged far below its work fails the ratio (the benchmark of
// these loops holds them to 5 in the release build). A built-in without a
// loop fails the test.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/foundation/edition.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/script/script.h"
#include "tests/builtins/builtin_fixture.h"
#include "tests/builtins/builtin_loops.h"
#include "tests/builtins/loop_timing.h"

namespace builtintest {
namespace {

class BuiltinLoopsTest : public BuiltinTest {
 protected:
  // Runs every row of the running edition whose code is in `codes`, each in
  // a child of its own, on the loops' world of that size.
  void RunLoops(const std::vector<const BUILTIN_ROW*>& rows, const LoopWorldSize& size) {
    BuiltinWorld& w = Rebuild();
    LoopSettings settings(w.Folder());
    std::string why;
    ASSERT_TRUE(SetUpLoopWorld(w, size, &why)) << why << "\n" << log_.Text().substr(0, 4000);
    for (const BUILTIN_ROW* row : rows) {
      SCOPED_TRACE(row->name);
      EXPECT_EQ(CheckLoopInChild(w, log_, LoopFunction(row)), "");
    }
  }
};

TEST_F(BuiltinLoopsTest, TheBudgetStopsAnEndlessLoopOfEveryBuiltinAtTheCostOfItsWork) {
  // The first edition's rows, then the later edition's rows that differ.
  std::vector<const BUILTIN_ROW*> first, later;
  SetEdition(Edition::First);
  std::set<const BUILTIN_ROW*> seen;
  for (int i = 0; i < BuiltinCount(); ++i) {
    first.push_back(BuiltinAt(i));
    seen.insert(BuiltinAt(i));
  }
  SetEdition(Edition::Later);
  for (int i = 0; i < BuiltinCount(); ++i)
    if (!seen.count(BuiltinAt(i))) later.push_back(BuiltinAt(i));
  for (const auto* rows : {&first, &later})
    for (const BUILTIN_ROW* row : *rows) EXPECT_NE(FindBuiltinLoop(row->name), nullptr) << row->name << " has no loop";
  // A world smaller than the benchmark's, so that it is made in seconds
  // under the sanitizers: the ratio is the same for a walk of any length.
  SetEdition(Edition::First);
  RunLoops(first, LoopWorldSize{.crowd = 10000, .menuItems = 10000, .settings = 10000, .stackLines = 1 << 18});
  // The later edition's own rows need no crowd.
  SetEdition(Edition::Later);
  RunLoops(later, LoopWorldSize{.crowd = 100, .menuItems = 100, .settings = 100, .stackLines = 1024});
}

}  // namespace
}  // namespace builtintest
