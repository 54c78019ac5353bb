// Runs that start runs inside built-ins: an action line's script event that
// runs its event again, two events that run each other, a type's DESTROY
// event that deletes a new sprite of its type and a BIRTH event that makes
// one. Each nests without end on the program's stack: past the bound of
// nested runs the next is refused with one line naming the event and the
// depth, and the run that asked goes on. Nested runs share the budget of the
// run they are nested in: the one that spends it stops with one line, and
// the runs around it stop at their next statement. Each row runs in a child
// process (a stack that overflows fails its row, not the test), in both
// editions.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/foundation/edition.h"
#include "engine/foundation/script_budget.h"
#include "engine/script/script.h"
#include "engine/world/sprite.h"
#include "engine/world/vid.h"
#include "tests/builtins/builtin_fixture.h"
#include "tests/builtins/hostile_checks.h"

namespace builtintest {
namespace {

constexpr unsigned kRowSeconds = 120;
constexpr int kDeepest = ScriptBudget::kRunDepthLimit - 1;  // the events' depth below main's

const char kExterns[] =
    "extern Action(int s, int c, int a, int b, int d) 80;\n"
    "extern CreateSprite(int v, int x, int y, int z, int d, int p) 65;\nextern DeleteSprite(int s) 84;\n"
    // How deep the events went, how many went on after the call that nested,
    // and whether main went on after its own.
    "int deepest = 0, after = 0, mainAfter = 0;\n";

struct Row {
  const char* shape;
  const char* script;
  int64_t steps;
  // What the row's run must have left: the deepest level (at least, at
  // most), the levels that went on, whether main went on, and the lines of
  // the log.
  int deepestLeast;
  int deepest;
  int after;
  int mainAfter;
  const char* line;  // the one line the log must hold once
};

// An event's level is its depth below main: main passes 1 to the first.
const std::string kRefused =
    "refused: it would run inside " + std::to_string(ScriptBudget::kRunDepthLimit) + " runs of scripts";

const Row kRows[] = {
    {"an action line's script event that runs itself",
     "ScriptEvent1(int s, int a, int b) { deepest = a; Action(s, 136, 1, a + 1, 0); after++; return 0; }\n"
     "main(int s) { Action(s, 136, 1, 1, 0); mainAfter = 1; return 7; }\n",
     SCRIPT::kDefaultStepLimit, kDeepest, kDeepest, kDeepest, 1, "ScriptEvent1() refused"},
    {"two events that run each other",
     "ScriptEvent1(int s, int a, int b) { deepest = a; Action(s, 136, 2, a + 1, 0); after++; return 0; }\n"
     "ScriptEvent2(int s, int a, int b) { deepest = a; Action(s, 136, 1, a + 1, 0); after++; return 0; }\n"
     "main(int s) { Action(s, 136, 1, 1, 0); mainAfter = 1; return 7; }\n",
     SCRIPT::kDefaultStepLimit, kDeepest, kDeepest, kDeepest, 1,
     kDeepest % 2 ? "ScriptEvent2() refused" : "ScriptEvent1() refused"},
    {"a DESTROY event that deletes a new sprite of its type",
     "F010_DESTROY(int s) { deepest++; DeleteSprite(CreateSprite(10, 700, 700, 0, 0, 0)); after++; }\n"
     "main(int s) { DeleteSprite(CreateSprite(10, 700, 700, 0, 0, 0)); mainAfter = 1; return 7; }\n",
     SCRIPT::kDefaultStepLimit, kDeepest, kDeepest, kDeepest, 1, "F010_DESTROY() refused"},
    {"a BIRTH event that makes a new sprite of its type",
     "F010_14(int s) { deepest++; CreateSprite(10, 700, 700, 0, 0, 0); after++; }\n"
     "main(int s) { CreateSprite(10, 700, 700, 0, 0, 0); mainAfter = 1; return 7; }\n",
     SCRIPT::kDefaultStepLimit, kDeepest, kDeepest, kDeepest, 1, "F010_14() refused"},
    // Each level spends a thousand passes of a loop before it nests: the
    // budget is spent within the first 20, and no level goes on after its
    // call, nor main.
    {"events that nest under a budget they share",
     "ScriptEvent1(int s, int a, int b) { int i; for (i = 0; i < 1000; i++) {} deepest = a; "
     "Action(s, 136, 1, a + 1, 0); after++; return 0; }\n"
     "main(int s) { Action(s, 136, 1, 1, 0); mainAfter = 1; return 7; }\n",
     20000, 5, 19, 0, 0, "ScriptEvent1(): the run passed its budget of 20000 steps"},
};

class NestedRunsTest : public BuiltinTest {};

TEST_F(NestedRunsTest, RunsNestedInBuiltinsStopAtTheirBoundAndTheRunThatAskedGoesOn) {
  for (const Edition edition : {Edition::First, Edition::Later}) {
    for (const Row& row : kRows) {
      SCOPED_TRACE(std::string(row.shape) + (edition == Edition::Later ? " (later edition)" : ""));
      const std::string problems = RowInChild(kRowSeconds, [&]() -> std::string {
        SetEdition(edition);
        BuiltinWorld& w = Rebuild();
        if (!w.Compile(std::string(kExterns) + row.script)) return "the script did not compile:\n" + log_.Text();
        w.BindScriptFunctions(w.GetScript());
        w.GetScript().SetStepLimit(row.steps);
        log_.Clear();
        const int result = w.Run("main", "p", w.tanks[0]->GetId());
        SCRIPT& script = w.GetScript();
        const std::string log = log_.Text();
        const int deepest = script.GetVariableInt("deepest", nullptr);
        const int after = script.GetVariableInt("after", nullptr);
        const int mainAfter = script.GetVariableInt("mainAfter", nullptr);
        const std::string problem =
            Expect(deepest >= row.deepestLeast && deepest <= row.deepest, "the deepest level: " + std::to_string(deepest)) +
            Expect(after == row.after, "levels that went on after their call: " + std::to_string(after)) +
            Expect(mainAfter == row.mainAfter && result == (row.mainAfter ? 7 : 0),
                   "main went on: " + std::to_string(mainAfter) + ", its result " + std::to_string(result)) +
            Expect(CountOf(log, row.line) == 1, std::string("one line \"") + row.line + "\"") +
            Expect(CountOf(log, "refused: it would run inside") + CountOf(log, "the run passed its") == 1,
                   "one line of the bound in all") +
            Expect(w.Run("main", "p", 0) == 7, "the script runs again");
        return problem.empty() ? problem : problem + "log:\n" + log.substr(0, 3000);
      });
      EXPECT_EQ(problems, "");
    }
  }
}

}  // namespace
}  // namespace builtintest
