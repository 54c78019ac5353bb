// The machine's working form of a script's byte code. The byte code stays what
// the compiler made (images store it, `iff` rewrites it); the machine runs a
// translation of it: per code position that control reaches, one instruction
// record with its operands decoded and checked once, its successors resolved
// to records (unconditional jumps after it folded in), and common sequences of
// opcodes (a loop's test, "i++" followed by the test, "a = b + c;", "s += a[i];")
// merged into one step that runs on plain integers.
//
// Every record stands for the opcodes it was made from and nothing else: when
// a value is not what its fast path expects (a string, a sprite, an unassigned
// variable, an index outside its array, a stack that is not as the compiler
// leaves it), the machine runs those opcodes one by one instead, with all their
// checks and reports. Records are made lazily, the first time control reaches a
// position, so damaged code is translated only where it is run.
//
// Records never move: successors are pointers. Records made one after the
// other lie one after the other, which the machine's dispatch uses. When the code changes (an `iff`
// test rewrites five bytes), every record made from those bytes is turned back
// into an untranslated one in place, and is translated again from the new
// bytes when control next reaches it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/foundation/text_string.h"
#include "engine/script/script_host.h"

// The merged statements that a loop record runs as its body; a loop record
// has a kind of its own for each (LOOP_<body>).
#define GW_SCRIPT_LOOP_BODIES(X) \
  X(SETBIN_VV_LINE_ADD) \
  X(SETBIN_VV_LINE_SUB) \
  X(SETBIN_VV_LINE_ANY) \
  X(SETBIN_VC_LINE_ADD) \
  X(SETBIN_VC_LINE_SUB) \
  X(SETBIN_VC_LINE_ANY) \
  X(SETBIN_CV_LINE_ADD) \
  X(SETBIN_CV_LINE_SUB) \
  X(SETBIN_CV_LINE_ANY) \
  X(OPSET_V_LINE_ADD) \
  X(OPSET_V_LINE_SUB) \
  X(OPSET_V_LINE_ANY) \
  X(OPSET_C_LINE_ADD) \
  X(OPSET_C_LINE_SUB) \
  X(OPSET_C_LINE_ANY) \
  X(OPSET_ELEM_LINE_ADD) \
  X(OPSET_ELEM_LINE_SUB) \
  X(OPSET_ELEM_LINE_ANY) \
  X(ELEMSET_BIN_VV_ADD) \
  X(ELEMSET_BIN_VV_SUB) \
  X(ELEMSET_BIN_VV_ANY) \
  X(ELEMSET_BIN_VC_ADD) \
  X(ELEMSET_BIN_VC_SUB) \
  X(ELEMSET_BIN_VC_ANY) \
  X(ELEMSET_BIN_CV_ADD) \
  X(ELEMSET_BIN_CV_SUB) \
  X(ELEMSET_BIN_CV_ANY) \
  X(STEP_LINE) \
  X(SET_V_LINE) \
  X(SET_C_LINE) \
  X(APPEND_C_LINE)

// What a record does; each has its own handler in the machine.
enum ScriptInsKind : uint16_t {
#define GW_SCRIPT_INS(name) SI_##name,
#include "engine/script/machine_kinds.h"
#undef GW_SCRIPT_INS
  SI_COUNT
};

struct ScriptIns {
  const void* handler = nullptr;  // the machine's handler of the kind
  ScriptIns* next = nullptr;      // the successor (the true branch of a test)
  ScriptIns* alt = nullptr;       // the branch target, a call's entry
  const STRING* text = nullptr;   // a text operand
  int32_t pos = 0;                // code position of the first opcode
  int32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;  // operands (slots, constants, block starts)
  int32_t g = 0, h = 0;           // a chain's second and third operands (b its first)
  int32_t hi = 0;                 // made from the bytes [pos, hi)
  int32_t lo2 = 0, hi2 = 0;       // and from [lo2, hi2) (a merged loop test)
  uint16_t kind = SI_STUB;
  uint8_t steps = 0;              // opcodes it stands for (the step limit counts them)
  // Of those, the ones its other branch does not run (on a branch both ways
  // take), less one when that branch runs a jump folded in at its target.
  int8_t refund = 0;
  uint8_t op = 0;                 // a binary opcode
  uint8_t fails = 0;              // how often its fast path did not apply
  uint8_t once = 0;               // an iff test: when it holds, the byte interpreter runs it
  uint8_t op2 = 0;                // a chain's second operator, 0 for none
  uint8_t modes = 0;              // a chain's variables (bits 0-2 for b, g, h), its test's outcomes (3-5)
  // A built-in's call: the built-in as a sprite reader, null when it is not one.
  ScriptHost::SpriteReader reader = nullptr;
};

class ScriptTranslation {
 public:
  // Translates `code` (which must stay in place while the translation lives).
  // `slots` is the value-stack count below every run that uses the
  // translation: records take the slots below it as checked, and the machine
  // runs any run that starts lower without the translation. `functionEntries`
  // gives per name-table index the code address of a script function with a
  // body, -1 for anything else; `handlers` each kind's handler; `readers`
  // per built-in code the built-in as a sprite reader (null for none; empty
  // for no readers at all).
  ScriptTranslation(const uint8_t* code, int size, int slots, std::vector<int32_t> functionEntries,
                    const void* const* handlers, std::vector<ScriptHost::SpriteReader> readers = {});
  ScriptTranslation(const ScriptTranslation&) = delete;
  ScriptTranslation& operator=(const ScriptTranslation&) = delete;

  // The record of a code position (0 to the code size, which ends the run);
  // an untranslated one when control has not been there yet.
  ScriptIns* At(int pos) {
    ScriptIns* ins = at_[static_cast<size_t>(pos)];
    return ins ? ins : Make(pos);
  }
  // Fills an untranslated record from the code at its position; with `merge`
  // clear, only from its first opcode.
  void Translate(ScriptIns* ins, bool merge);
  int Slots() const { return slots_; }
  // The bytes [from, to) changed: the records made from them are translated
  // again when next reached.
  void Invalidate(int from, int to);

 private:
  ScriptIns* Make(int pos);
  void Reset(ScriptIns* ins) {
    Set(ins, SI_STUB);
    ins->steps = 0;
    ins->refund = 0;
    ins->once = 0;
    ins->hi = ins->pos;
    ins->lo2 = ins->hi2 = 0;
  }
  void Set(ScriptIns* ins, int kind);
  void Place(ScriptIns* ins, ScriptIns made);
  const STRING* Text(const char* text) {
    texts_.emplace_back(text);
    return &texts_.back();
  }
  int32_t Int(int p) const;
  // Whether the int operand at p is a slot below the translation's slots.
  bool SlotAt(int p) const;
  bool Is(int p, int op, int length) const;
  bool Target(int operand, int* target) const;
  bool Value(int p, bool* isVar, int32_t* v) const;
  ScriptIns* Follow(ScriptIns* ins, int q, bool branch);
  ScriptIns* FollowOther(ScriptIns* ins, int target);
  void Single(ScriptIns* ins);
  bool Merge(ScriptIns* ins);
  bool PushThenBinary(ScriptIns* ins);
  // With `foldJump`, a jump at the test's target is folded into the record.
  bool MatchTest(int t, ScriptIns* test, bool foldJump);
  bool MatchChainTest(int t, ScriptIns* test, bool foldJump);
  void Test(ScriptIns* ins, int after, int target, int steps, bool foldJump = true);
  // A merged statement that ends at `end` (its line opcode's end): the block
  // start after it in d, its successor there.
  void Statement(ScriptIns* ins, int end, int steps, int kind);

  const uint8_t* code_;
  int size_;
  int slots_;
  std::vector<int32_t> entries_;
  std::vector<ScriptIns*> at_;
  // Records in blocks, so that records made one after the other (a
  // straight run of code) lie one after the other.
  static constexpr int kBlock = 256;
  std::vector<std::unique_ptr<ScriptIns[]>> blocks_;
  int used_ = kBlock;
  std::deque<STRING> texts_;
  const void* const* handlers_;
  std::vector<ScriptHost::SpriteReader> readers_;
  // The reader of built-in `code`, null for none.
  ScriptHost::SpriteReader ReaderOf(int code) const {
    return static_cast<size_t>(code) < readers_.size() ? readers_[static_cast<size_t>(code)] : nullptr;
  }
};
