// The charges of the script machine's operators and conversions, checked by
// running them: every opcode of the machine has the endless loop of its
// costliest operands (machine_loops.h) or is one whose work does not grow
// with them, and each loop, with the shapes beside them, must be stopped by a
// small step budget and must not take more than 20 times as long for each
// step it was charged as the tightest loop takes for each of its own (the
// benchmark of these loops holds them to 5 in the release build).
#include <gtest/gtest.h>

#include <string>

#include "engine/script/opcodes.h"
#include "engine/script/script.h"
#include "tests/builtins/builtin_fixture.h"
#include "tests/builtins/builtin_loops.h"
#include "tests/builtins/loop_timing.h"
#include "tests/builtins/machine_loops.h"

namespace builtintest {
namespace {

TEST(MachineLoopsTable, EveryOpcodeOfTheMachineHasALoopOrDoesFixedWork) {
  for (int op = 0; op < 256; ++op) {
    if (!IsMachineOpcode(op)) continue;
    SCOPED_TRACE(OpcodeName(op) ? OpcodeName(op) : "no name");
    EXPECT_NE(OpcodeName(op), nullptr) << "opcode " << op << " has no name";
    EXPECT_TRUE(HasMachineLoop(op) != IsFixedCostOpcode(op))
        << "opcode " << op << " must have a loop of its costliest operands or be listed as one of fixed work";
  }
  for (const MachineLoop* loop = kMachineLoops; loop->name; ++loop)
    EXPECT_TRUE(loop->opcode == 0 || IsMachineOpcode(loop->opcode)) << loop->name;
}

using MachineLoopsTest = BuiltinTest;

TEST_F(MachineLoopsTest, TheBudgetStopsAnEndlessLoopOfEveryOperatorAtTheCostOfItsWork) {
  BuiltinWorld& w = Rebuild();
  LoopSettings settings(w.Folder());
  // A world smaller than the benchmark's, so that it is made in seconds
  // under the sanitizers: the ratio is the same for a text ini or a key of
  // any size.
  const MachineWorldSize size{.variables = 1000000, .iniBytes = 4 << 20, .keyLevels = 2000};
  MachineLoopIni ini(w.Folder(), size.iniBytes);
  std::string why;
  ASSERT_TRUE(SetUpMachineLoopWorld(w, size, &why)) << why << "\n" << log_.Text().substr(0, 4000);
  for (int i = 0; kMachineLoops[i].name; ++i) {
    SCOPED_TRACE(kMachineLoops[i].name);
    EXPECT_EQ(CheckLoopInChild(w, log_, MachineLoopFunction(i)), "");
  }
}

// Plain statements are charged alike by the byte interpreter alone: its
// passes of many statements are stopped as soon, against its own tightest
// loop.
TEST_F(MachineLoopsTest, TheByteInterpreterStopsLoopsOfManyStatementsAsSoon) {
  BuiltinWorld& w = Rebuild();
  LoopSettings settings(w.Folder());
  const MachineWorldSize size{.variables = 1000, .iniBytes = 4096, .keyLevels = 2};
  MachineLoopIni ini(w.Folder(), size.iniBytes);
  std::string why;
  ASSERT_TRUE(SetUpMachineLoopWorld(w, size, &why)) << why << "\n" << log_.Text().substr(0, 4000);
  w.GetScript().SetPlainExecution(true);
  for (int i = 0; kMachineLoops[i].name; ++i) {
    if (!kMachineLoops[i].manyStatements) continue;
    SCOPED_TRACE(kMachineLoops[i].name);
    EXPECT_EQ(CheckLoopInChild(w, log_, MachineLoopFunction(i)), "");
  }
  w.GetScript().SetPlainExecution(false);
}

}  // namespace
}  // namespace builtintest
