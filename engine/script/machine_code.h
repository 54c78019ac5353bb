// The machine's working form of a script's byte code. The byte code stays
// what the compiler made (images store it, `iff` rewrites it); the machine
// runs a translation of it into register-style instruction records. The stack
// code's pushes of variables and constants become operands that name those
// values where they lie, each computed value is written once, straight into
// the place of the value stack where the byte code would have pushed it, and
// a statement's last value goes straight into its variable. Jumps are folded
// into the records that reach them.
//
// Every record stands for a run of opcodes and runs it on plain values (ints,
// and texts where that needs no report). Whatever else a value is (a string
// that must be converted, a sprite, an unassigned variable, an index outside
// its array, a stack that is not as the compiler leaves it), the byte
// interpreter runs those opcodes instead, with all their checks and reports,
// from the record's `pos`: the first opcode whose value the record has not
// written yet. The opcodes from there to the record are pure (pushes,
// arithmetic), so running them again changes nothing; nothing a record does
// has an effect before its fast path has checked everything.
//
// Records are made lazily, a straight run of code (a trace) at a time, the
// first time control reaches its start, so damaged code is translated only
// where it runs. Records never move: successors are pointers. When the code
// changes (an `iff` rewrites five bytes), every record is turned back into an
// untranslated one in place, and is made again when next reached.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/text_string.h"
#include "engine/script/script_host.h"
#include "engine/script/script_stack.h"
#include "engine/script/text_constants.h"

// What a record does; each has its own handler in the machine.
enum ScriptInsKind : uint16_t {
#define GW_SCRIPT_INS(name) SI_##name,
#include "engine/script/machine_kinds.h"
#undef GW_SCRIPT_INS
  SI_COUNT
};

// A value a record reads or writes, by its place in the value stack in bytes
// from slot 0: a variable's slot or below 0 a constant, or with `frame` -1 a
// value above the running function's frame (the offset then counts from the
// frame's base).
struct ScriptOperand {
  int32_t offset = 0;
  int32_t frame = 0;
};
constexpr int32_t kScriptValueBytes = static_cast<int32_t>(sizeof(SCRIPTSTACK));

// The fields the handlers read on every run lie in the record's first cache
// line.
struct alignas(64) ScriptIns {
  const void* handler = nullptr;  // the machine's handler of the kind
  ScriptIns* next = nullptr;      // the successor (a test's true branch)
  ScriptOperand x, y, z, w;
  int32_t bs = 0;                 // the block start on the way to next
  int32_t bsKeep = -1;            //   -1: the block start stays as it is (then bs is 0)
  int64_t charge = 0;             // backward jumps on the way to next (the step budget counts them)

  ScriptIns* alt = nullptr;       // a test's false branch, a jump's target, a call's entry
  int32_t bsAlt = 0;              // the block start on the way to alt
  int32_t pos = 0;                // where the byte interpreter takes over
  int32_t depth = 0;              //   with this many values above the frame
  // Call: the return position; built-in: its code; element: the array's
  // slot; a + (BIN, SET, SELF): its code position.
  int32_t a = 0;
  int64_t chargeAlt = 0;          // backward jumps on the way to alt
  union {
    // A loop's step and test: the backward jumps before its step, which
    // charge and chargeAlt count too.
    int64_t chargeBefore = 0;
    // A division or remainder by a constant: the reciprocal of the constant
    // (ScriptReciprocal), 0 for none.
    uint64_t reciprocal;
    // A plain built-in's call: bit i set where its argument i is a text.
    uint64_t textArguments;
  };
  union {
    // Built-in: the values above the frame after it, -1 unknown; before a
    // statement's end (line), 1 where a caller uses its value, else 0.
    int32_t after = 0;
    int32_t bsIn;                 // a loop copy's record: the block start where its loop's record begins
  };
  uint16_t kind = SI_STUB;
  uint8_t op = 0;                 // an opcode the record runs (a unary or step opcode, a return's value)
  uint8_t once = 0;               // an iff test: when it holds, the byte interpreter runs it
  // A loop's step and test: the stepped variable becomes a plain integer
  // (op=), else its kind stays.
  uint8_t plain = 0;
  uint8_t step = 0;               // a variable's ++ or -- as a statement
  uint8_t line = 0;               // a built-in: a statement's end follows it
  // A record that computes a later term of a chain of joins into its own
  // variable (APPEND): where it leaves the run to the byte interpreter, the
  // chain's value goes from the variable to where the byte code keeps it
  // (ScriptTranslation::CarryOf).
  uint8_t carry = 0;
  // A store whose value goes on where it lies for what follows (a = b = c,
  // a join, an argument, a test): its text stays there too.
  uint8_t kept = 0;
  union {
    // A built-in's call: the built-in as a sprite reader, null when it is not one.
    ScriptHost::SpriteReader reader = nullptr;
    // A plain built-in's call: the built-in.
    const ScriptHost::PlainBuiltin* plainBuiltin;
    // A loop copy's record: the loop's record it copies, which runs where
    // the copy's checks fail; the guard: the loop's step.
    ScriptIns* twin;
  };
};

// The statements a run is charged for, one step each, as compile-time counts
// of the code: the statement ends ([25 line]), the tests ([24] and [29]) and
// the returns ([31]) of a straight stretch of code are charged where control
// leaves the stretch: at a jump, forward or backward, a test that jumps, a
// call and a return, and where the stretch falls through into a label where
// another stretch begins (a target of a jump back). A jump forward is charged
// its stretch less what the stretch at its target counts before it: a test
// that jumps over statements is given them back (they are charged where the
// stretch they lie in ends), and most jumps forward cost nothing. So every
// way through the code is charged what it runs, and at the same places
// whether the byte interpreter or the translation's records run it: both
// read the counts here, which are made once per loaded code (an `iff` that
// rewrites the code leaves them: every jump is charged by its own counts).
//
// Positions that a walk of the code from its start does not reach as opcodes
// (damaged code, jumps into operands) count nothing; every jump back is
// charged at least a step and every call a step beside what these count, so
// no loop runs free.
class ScriptStatementCounts {
 public:
  void Build(const uint8_t* code, int size);
  void Clear() { counts_.clear(); }
  bool Empty() const { return counts_.empty(); }
  // Statements of the stretch before the opcode at `pos` not charged yet.
  int32_t Before(int pos) const { return In(pos) ? counts_[static_cast<size_t>(pos)].before : 0; }
  // The same after the opcode: one more when it ends a statement.
  int32_t After(int pos) const { return In(pos) ? counts_[static_cast<size_t>(pos)].after : 0; }
  // What control that falls through into `pos` is charged there: the
  // statements of the stretch before a label where a stretch begins (below
  // 0 where a jump forward to the stretch was charged them).
  int32_t Fall(int pos) const { return In(pos) ? counts_[static_cast<size_t>(pos)].fall : 0; }
  // A jump from the opcode at `from` to `to` (a test's, or [28]): the
  // statements of the stretch it ends, less those the stretch at `to`
  // counts before it; a jump back at least one step.
  int64_t Jump(int from, int to) const { return Least(int64_t{After(from)} - Before(to), from, to); }
  // A jump of && or || (from `from` to `to`): nothing, unless the stretch
  // at `to` would leave statements uncharged; a jump back at least one step.
  int64_t AndOr(int from, int to) const {
    const int64_t left = int64_t{After(from)} - Before(to);
    return Least(left > 0 ? left : 0, from, to);
  }
  // A call at `at`: the stretch before it and the call's own step; a
  // return at `at`: the stretch it ends.
  int64_t Call(int at) const { return std::max<int64_t>(int64_t{After(at)} + 1, 1); }
  int64_t Return(int at) const { return After(at); }

 private:
  struct Count {
    int32_t before = 0;
    int32_t after = 0;
    int32_t fall = 0;
  };
  bool In(int pos) const { return pos >= 0 && static_cast<size_t>(pos) < counts_.size(); }
  // A jump back costs at least a step, so that no loop runs free: the
  // tightest loop, `while (1) {}`, one a pass (its test).
  static int64_t Least(int64_t charge, int from, int to) { return to <= from && charge < 1 ? 1 : charge; }
  std::vector<Count> counts_;
};

// What the translation knows of the script beyond its code.
struct ScriptTranslationInput {
  const uint8_t* code = nullptr;  // must stay in place while the translation lives
  int size = 0;
  // The value stack count below every run that uses the translation: the
  // script's variables. Operands name slots below it only.
  int slots = 0;
  // Per name-table index: the code address of a script function with a
  // body, -1 for anything else.
  std::vector<int32_t> functionEntries;
  // Per built-in code (256): the values its declaration takes and whether a
  // caller uses its value; -1 values for a code no declaration names.
  std::vector<int16_t> builtinParameters;
  std::vector<uint8_t> builtinValue;
  // Per built-in code: the built-in as a sprite reader (null for none; empty
  // for no readers at all).
  std::vector<ScriptHost::SpriteReader> readers;
  // Per built-in code: its plain form where the declaration takes the
  // arguments the plain form reads (null for none; empty for none at all).
  std::vector<const ScriptHost::PlainBuiltin*> plains;
  // The texts of the code's text constants (must outlive the translation).
  ScriptTextConstants* texts = nullptr;
  // The statements charged (must outlive the translation).
  const ScriptStatementCounts* statements = nullptr;
};

class ScriptTranslation {
 public:
  // `values` keeps the constants the records name; `handlers` each kind's
  // handler.
  ScriptTranslation(ScriptTranslationInput input, ScriptValues& values, const void* const* handlers);
  ScriptTranslation(const ScriptTranslation&) = delete;
  ScriptTranslation& operator=(const ScriptTranslation&) = delete;

  // The record that runs the code from `pos` with `depth` values above the
  // frame; null when control at pos is the byte interpreter's (another depth
  // was met there first).
  ScriptIns* Entry(int pos, int depth) {
    ScriptIns* ins = at_[static_cast<size_t>(pos)];
    if (!ins) return MakeEntry(pos, depth);
    return ins->depth == depth ? ins : nullptr;
  }
  // Fills an untranslated record: the trace from its position.
  void Translate(ScriptIns* ins);
  int Slots() const { return in_.slots; }
  int CodeSize() const { return in_.size; }
  // The code changed: every record is made again when next reached.
  void Reset();
  // Counts the resets, so that a record that called out (a built-in, which
  // may run the script again) knows whether its successors still stand.
  unsigned Epoch() const { return epoch_; }
  // The records made so far, one a line (for tools and tests).
  std::string Listing() const;

  // What a loop's guard checks: the variables that must hold plain
  // integers, those of them that op= keeps plain integers of no other kind
  // (as the loop's own records leave them after a pass), and the arrays that
  // must hold integers by value.
  struct LoopGuard {
    std::vector<int32_t> scalars;
    std::vector<int32_t> exact;
    std::vector<int32_t> arrays;
    int failures = 0;  // guards that did not hold; past a few the loop stops asking
  };
  LoopGuard& Guard(int i) { return *guards_[static_cast<size_t>(i)]; }
  // For a record with `carry`: the variable that holds the chain's value,
  // and where the byte code keeps it.
  struct Carry {
    int32_t slot;
    ScriptOperand value;
  };
  const Carry& CarryOf(const ScriptIns* ins) const { return carries_.at(ins); }
  // Guards that fail this often leave the loop to its checked records.
  static constexpr int kGuardFailures = 16;

 private:
  class Trace;
  friend class Trace;
  ScriptIns* MakeEntry(int pos, int depth);
  ScriptIns* NewRecord(bool entry);
  ScriptIns* TraceRecord(bool first, ScriptIns** bridge);
  void Set(ScriptIns* ins, int kind) {
    ins->kind = static_cast<uint16_t>(kind);
    ins->handler = handlers_[kind];
  }
  // A constant as a value index.
  int32_t IntConstant(int32_t v);
  int32_t TextConstant(int32_t at, const char* text);
  // The loops a trace closed among its records from first to last, each
  // also as a copy without the checks its guard makes once, when it is a
  // run of integer records (machine_kinds.h).
  void CheckLoops(ScriptIns* first, ScriptIns* last);
  // The loop of the records from head to back, which goes on at head by
  // its field `edge`.
  void CheckLoopOnce(ScriptIns* head, ScriptIns* back, ScriptIns** edge);
  // n records one after the other, in a block of the traces.
  ScriptIns* NewRun(int n);

  ScriptTranslationInput in_;
  ScriptValues& values_;
  const void* const* handlers_;
  std::vector<ScriptIns*> at_;  // per code position (and the end): its entry record
  // Records in blocks, so that the records of a trace lie one after the other.
  static constexpr int kBlock = 256;
  std::vector<std::unique_ptr<ScriptIns[]>> blocks_;
  int used_ = kBlock;
  std::vector<std::unique_ptr<ScriptIns[]>> entryBlocks_;
  int entriesUsed_ = kBlock;
  // Per untranslated record, the fields of records that go on at it.
  std::unordered_map<ScriptIns*, std::vector<ScriptIns**>> waiting_;
  std::unordered_map<int32_t, int32_t> intConstants_;
  std::unordered_map<std::string, int32_t> textConstants_;
  std::vector<std::unique_ptr<LoopGuard>> guards_;
  std::unordered_map<const ScriptIns*, Carry> carries_;
  unsigned epoch_ = 0;
};
