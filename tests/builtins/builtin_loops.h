// The costliest endless loop of each built-in: what a map's script can make a
// run do with one built-in and the largest arguments it can give it (the
// longest texts, the most sprites on one spot, the largest action stack, the
// most menu items and settings, refused and failed calls). Each loop must be
// stopped by the step budget within a few times the time the tightest loop
// (`while (1) {}`) takes for the same steps: the test of the charges and the
// benchmark of endless built-in loops run them all, and a built-in of the
// dispatcher's table without a loop here fails the test.
//
// Uses nothing of GoogleTest, so that the benchmark builds it too.
#pragma once

#include <cstdint>
#include <string>

#include "engine/map/builtins/builtin_table.h"

class REGISTRY;

namespace builtintest {

class BuiltinWorld;

struct BuiltinLoop {
  const char* name;  // the built-in's name in the dispatcher's table
  // One pass of the loop: statements on the globals of LoopScript.
  const char* body;
  // The later edition's pass, where its row takes other arguments.
  const char* laterBody = nullptr;
};

// One loop per built-in name of either edition.
extern const BuiltinLoop kBuiltinLoops[];
const BuiltinLoop* FindBuiltinLoop(const char* name);

// How large the world of the loops is.
struct LoopWorldSize {
  int crowd = 100000;     // tanks on one spot
  int menuItems = 100000;  // menu items of one type
  int settings = 40000;
  int stackLines = 1 << 21;  // lines of the largest action stack (14 MiB of text)
};

// The script of the loops: every built-in of the running edition's table
// declared from its row, the globals the loops share, setup(car) that makes
// the world large, tightest() the tightest loop, and for each row of the
// table the function LoopFunction(row) that runs its built-in's loop.
std::string LoopScript(const LoopWorldSize& size);
std::string LoopFunction(const BUILTIN_ROW* row);

// A built-in's straight code: its loop's pass written out again and again,
// with no loop or call of a script function anywhere, so that only the
// charges where they land (a built-in returned, work on texts) can stop it.
// After each pass the passes done are counted in the global p:
//   straight(int last) { if (last <= 0) return 0;
//                        <pass> if (++p >= last) return p;  (repeated)
//                        return p; }
// The script is compiled in place of the loops' script (UseStraightScript),
// keeping the loops' world: the globals' texts and sprites carried over, the
// files opened again. Its code takes at most about kStraightCodeBytes.
constexpr int64_t kStraightCodeBytes = 200000;
// Passes enough for the cheapest to spend `steps`, as many as the code
// holds.
int StraightRepeats(const BUILTIN_ROW* row, int64_t steps);
std::string StraightScript(const BUILTIN_ROW* row, int repeats);
bool UseStraightScript(BuiltinWorld& world, const BUILTIN_ROW* row, int repeats, std::string* why);

// The settings store of the loops while it lives: the store's file in the
// folder, and the program's settings key in it.
class LoopSettings {
 public:
  explicit LoopSettings(const std::string& folder);
  ~LoopSettings();
  LoopSettings(const LoopSettings&) = delete;
  LoopSettings& operator=(const LoopSettings&) = delete;

 private:
  std::string oldFile_;
  REGISTRY* oldSettings_;
};

// One run of a loop's function under a step budget (with an int argument:
// the straight code's passes): its processor time and the steps it was
// charged (SCRIPT::LastRunSteps).
struct LoopRun {
  double seconds = -1;
  int64_t steps = 0;
};
LoopRun RunLoopTimed(BuiltinWorld& world, const std::string& function, int64_t steps, int argument = 0);

// Compiles the script of the loops on the map and makes its world (a
// settings store, the files the loops read, the globals), without a step
// budget; false (and why in *why) when that failed. Leaves the map's step
// budget off.
bool SetUpLoopWorld(BuiltinWorld& world, const LoopWorldSize& size, std::string* why);

}  // namespace builtintest
