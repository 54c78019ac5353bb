// The lines a script's run causes in the log: a repeated line is written once
// and then as a count, once a second while it keeps coming and at the end of
// the run; past the bound of bytes only the first line of each kind is
// written; the lines outside runs are the program's own.
#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/error_log.h"
#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_log_budget.h"
#include "platform/base/clock.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

class ScriptLogBudgetTest : public ::testing::Test {
 protected:
  ScriptLogBudgetTest() {
    plat::UseManualClock(5000);
    ScriptLogBudget::Reset();
  }
  ~ScriptLogBudgetTest() override {
    ScriptLogBudget::SetLimit(ScriptLogBudget::kDefaultLimit);
    ScriptLogBudget::Reset();
    plat::UseRealClock();
  }
  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
};

TEST_F(ScriptLogBudgetTest, ARepeatedLineIsCountedOnceASecondAndAtTheEndOfTheRun) {
  {
    ScriptBudget::Run run;
    run.builtin = 171;
    for (int i = 0; i < 10; ++i) ErrorLog->Log("    again");
    ErrorLog->Error("MAP", ERR_OPEN, "missing.txt", 0);
    plat::AdvanceClock(999);
    ErrorLog->Error("MAP", ERR_OPEN, "missing.txt", 0);
    EXPECT_EQ(log_.Count("more times"), 0);
    plat::AdvanceClock(1);
    // The second's count comes with the next repeat.
    ErrorLog->Log("    again");
    EXPECT_EQ(log_.Count("!!!ERROR!!!SCRIPT: 10 more times:     again"), 1);
    ErrorLog->Log("    again");
    ErrorLog->Log("    again");
  }
  // The end of the run: what was left, and the error line told by its text
  // without the time.
  EXPECT_EQ(log_.Count("!!!ERROR!!!SCRIPT: 2 more times:     again"), 1);
  EXPECT_EQ(log_.Count("!!!ERROR!!!SCRIPT: 1 more times: !!!ERROR!!!MAP: 0x0 Couldn't open 'missing.txt'"), 1);
  EXPECT_EQ(log_.Count("Couldn't open 'missing.txt'"), 2);
  // Outside runs every line is written.
  ErrorLog->Log("    outside");
  ErrorLog->Log("    outside");
  EXPECT_EQ(log_.Count("    outside\r\n"), 2);
}

TEST_F(ScriptLogBudgetTest, PastTheBoundOnlyTheFirstLineOfEachKindIsWritten) {
  ScriptLogBudget::SetLimit(100);
  {
    ScriptBudget::Run run;
    run.builtin = 171;
    for (int i = 0; i < 20; ++i) ErrorLog->Log("    line %i", i);
    run.builtin = 204;
    ErrorLog->Log("    line %i", 20);
    ErrorLog->Log("    line %i", 21);
  }
  // Eight lines of 12 bytes within the bound, then the first of built-in
  // 204's kind.
  EXPECT_EQ(log_.Count("    line "), 9);
  EXPECT_EQ(log_.Count("    line 20\r\n"), 1);
  EXPECT_EQ(log_.Count("came to their bound of 100 bytes"), 1);
  ScriptLogBudget::Reset();
  EXPECT_EQ(log_.Count("13 lines the map's scripts caused were not written"), 1);
  EXPECT_EQ(ScriptLogBudget::Used(), 0);
}

TEST_F(ScriptLogBudgetTest, TheMachinesReportsStopTheRunAtTheirBound) {
  ScriptBudget::Run run;
  for (int i = 0; i + 1 < ScriptLogBudget::kMachineErrorLimit; ++i) ErrorLog->Log("!!!ERROR!!!SCRIPT: report %i", i);
  // A built-in's lines are its own.
  run.builtin = 171;
  ErrorLog->Log("    a built-in's line");
  EXPECT_FALSE(run.tooManyErrors);
  run.builtin = -1;
  ErrorLog->Log("!!!ERROR!!!SCRIPT: one more");
  EXPECT_TRUE(run.tooManyErrors);
  EXPECT_EQ(run.machineErrors, ScriptLogBudget::kMachineErrorLimit);
}

}  // namespace
