// The costliest endless loop of each operator and conversion of the script
// machine: its opcodes on the longest operands a script can give them (texts
// of 16 MiB: a number of 16 MiB of hexadecimal, decimal or zero digits, a
// text that is no number, a separator of 4 KiB that almost matches
// everywhere), and beside them the shapes whose cost must not grow with what
// the script or the world holds (sprites made and deleted beside a million
// variables, some of which hold them; the text ini of 32 MiB; a settings key
// 2,000 levels deep). Each loop must be stopped by the step budget within a
// few times the time the tightest loop (`while (1) {}`) takes for the same
// steps, as the built-ins' loops must (builtin_loops.h): the test of the
// charges and the benchmark of endless loops run them all. Every opcode of
// the machine has a loop here, or is listed as one whose work does not grow
// with its operands; an opcode that is neither fails the test.
//
// Uses nothing of GoogleTest, so that the benchmark builds it too.
#pragma once

#include <string>

class INI_FILE;

namespace builtintest {

class BuiltinWorld;

struct MachineLoop {
  const char* name;
  // The machine's opcode whose work the loop drives (opcodes.h); 0 for a
  // shape of the world rather than of one opcode.
  int opcode;
  // One pass of the loop: statements on the globals of MachineLoopScript.
  const char* body;
  // A pass of many plain statements: the byte interpreter alone must be
  // stopped as soon as the translated code (SCRIPT::SetPlainExecution).
  bool manyStatements = false;
};

// The loops, ended by a row with no name.
extern const MachineLoop kMachineLoops[];
// The opcodes whose work is the same whatever their operands hold: pushes of
// a constant or of a copy (a text's buffer is shared, not copied), the ends
// of statements, jumps, calls and returns, ++ and -- (which leave a text as
// it is) and the storage of a variable.
bool IsFixedCostOpcode(int opcode);
// Whether an opcode has a loop.
bool HasMachineLoop(int opcode);

// How large the world of the loops is.
struct MachineWorldSize {
  int variables = 1000000;  // ints of the script beside the loops' own
  int iniBytes = 32 << 20;  // the text ini
  int keyLevels = 2000;     // keys below the settings key of the loops
};

// The script of the loops: the built-ins it uses, the globals the loops
// share, setup() that makes the texts, tightest() the tightest loop, and for
// each row i of kMachineLoops the function MachineLoopFunction(i).
std::string MachineLoopScript(const MachineWorldSize& size);
std::string MachineLoopFunction(int row);

// The text ini of the loops while it lives: a file of the size in the
// world's data tree, which the map's text ini (TextIni) reads.
class MachineLoopIni {
 public:
  MachineLoopIni(const std::string& folder, int bytes);
  ~MachineLoopIni();
  MachineLoopIni(const MachineLoopIni&) = delete;
  MachineLoopIni& operator=(const MachineLoopIni&) = delete;

 private:
  INI_FILE* ini_;
  INI_FILE* old_;
};

// Compiles the script of the loops on the map and runs its setup, without a
// step budget; false (and why in *why) when that failed. The world's
// settings store (LoopSettings) and text ini (MachineLoopIni) are the
// caller's. Leaves the map's step budget off.
bool SetUpMachineLoopWorld(BuiltinWorld& world, const MachineWorldSize& size, std::string* why);

}  // namespace builtintest
