// One run of the byte-code machine (SCRIPT::Run): the byte interpreter, which
// runs the code opcode by opcode with every check and report, and the
// translation's records (machine_code.h), which run the same code on plain
// values and hand over to the byte interpreter wherever a value needs more.
// Both run the opcodes through the operations declared here.
#pragma once

#include <cstdint>

#include "engine/script/machine_code.h"
#include "engine/script/script.h"

// The kind bits a value on the stack carries: an integer, a text or a sprite.
// What else a variable's slot holds (array, declaration, reference, unset)
// stays with the slot.
constexpr uint8_t kValueBits = SK_INT | SK_STRING | SK_SPRITE;

// A copy of a value pushed on the stack. The text and the name of an integer
// value are never read, so only a string value's are copied (its text is
// shared, not copied).
inline void CopyValue(SCRIPTSTACK& to, const SCRIPTSTACK& from) {
  to.kind = static_cast<uint8_t>(from.kind & kValueBits);
  to.value = from.value;
  if (from.kind & SK_STRING) {
    to.text = from.text;
    to.name = from.name;
  }
}

class ScriptMachine {
 public:
  ScriptMachine(SCRIPT& script, int function, int entry, int32_t spriteArgument);
  int Execute();

  // Each record kind's handler in the translated loop, for the translation.
  static const void* const* Handlers() { return RunTranslated(nullptr, nullptr); }

  // Values above a run's entry beyond which a call stops the run (runaway
  // recursion).
  static constexpr int kRunStackLimit = 4000000;
  // Room above the frame that the records may write without a check: the
  // translation makes no record that reaches deeper, and the machine keeps
  // the stack this much larger than a frame's base wherever a frame starts.
  static constexpr int kFrameRoom = 64;

 private:
  // --- the two interpreters ---
  // Runs records from `ins` until one hands the run to the byte interpreter,
  // the run ends or stops. With no machine, gives the handlers.
  static const void* const* RunTranslated(ScriptMachine* machine, ScriptIns* ins);
  // Runs opcodes from pc_ up to one after which the translation may take
  // over: a statement's end, a jump, a call or return, a built-in.
  void Interpret();
  // Runs the opcode at pc_; true when it was such an opcode.
  bool Step();

  // --- the opcodes' operations, on the machine's state ---
  // The stack's pointer and capacity after it may have moved.
  void Load() {
    s_ = sc_.stack_.Slots();
    cap_ = sc_.stack_.Capacity();
  }
  void Store() { sc_.stack_.SetCount(n_); }  // the count back into the stack
  // Room for this many more values; false: the run stopped.
  bool Room(int values) { return cap_ - n_ >= values || Grow(values); }
  bool Grow(int values);
  bool Stop(const char* why);
  bool Operand(int32_t* v);
  bool Target(int32_t offset, int* target);
  // A jump to `target` from the opcode at opPos_, charged to the step
  // budget: the statements of the stretch it ends (ScriptStatementCounts),
  // or for && and || (`andOr`) only what that stretch would leave uncharged,
  // and one step more backward. False when the budget is spent (the run
  // stopped).
  bool JumpTo(int target, bool andOr = false);
  // n steps charged (n may be below 0: statements given back, which looks
  // at no budget); false when the budget is spent (the run stopped).
  bool Charge(int64_t n);
  // The next slice of the run's budget after `budget` went below 0; below 0
  // still when none comes (the run stops). Rare (once a slice), and called
  // from many places of the translated loop: kept out of line.
  __attribute__((noinline, cold)) int64_t MoreSteps(int64_t budget);
  void BudgetSpent();
  void MemoryRefused();
  // The run's machine reported as many errors as a run may: it stops.
  void ErrorsRepeated(int64_t errors);
  // Notes work a slow path charged (RunTranslated); the ledger's word back.
  // The count it keeps never passes kChargedRoom.
  uint64_t NoteWork(uint64_t ledger, int32_t pos, int64_t work) {
    const uint32_t count = static_cast<uint32_t>(ledger >> 32);
    if (count < kChargedRoom) {
      charged_[count] = ChargedWork{pos, work};
      return ledger + (uint64_t(1) << 32);
    }
    // Full: the last entry takes it, from the lower of the two positions.
    ChargedWork& c = charged_[kChargedRoom - 1];
    c.pos = c.pos < pos ? c.pos : pos;
    c.work += work;
    return ledger;
  }
  int64_t WorkFrom(uint64_t ledger, int32_t pos) const;
  bool Underflow();
  void PushInt(int32_t v);
  void PushText(const char* text);
  void PushCopy(int element);
  void Unary(int op);
  void Binary(int op);
  void If(int op, int32_t offset);
  void Line(int32_t line);
  void Jump(int32_t offset);
  void Call(int32_t function);
  void Return();
  void Variable(int op, int32_t slot);
  bool VariableElement(int op, int32_t slot, bool indexed, int* element);
  void ApplyToElement(int op, int32_t slot, int element, bool indexed, uint8_t binary);
  void NotApplied(int op, bool stringSlot);
  void AssignCharacter(int32_t slot, int32_t index);
  void Index();
  void ToString();
  void ToInt();
  void ToSprite();
  void AndOr(int op, int32_t offset);
  // A built-in through the host, its call charged by the caller; false when
  // it unloaded the script (the run is over). The call, and the count of the
  // values after it checked against the built-in's declaration (`before`:
  // the count before the call), which is reported when it is wrong.
  bool Builtin(int code);
  bool CallBuiltin(int code);
  void CheckBuiltinCount(int code, int before);
  // The translated loop's built-ins: whether the values are of the kinds of
  // the record's plain built-in (texts where it takes texts, no text
  // elsewhere); the plain built-in run on them in place, charged to the
  // budget given (the budget after).
  static bool PlainKinds(const ScriptIns& ins, const SCRIPTSTACK* values) {
    uint64_t texts = 0;
    for (int i = 0; i < ins.op; ++i) texts |= static_cast<uint64_t>(values[i].kind & SK_STRING) << i;
    return texts == ins.textArguments;
  }
  // A plain built-in's call (in the loop's own file, which alone calls it).
  inline int64_t RunPlain(const ScriptIns& ins, SCRIPTSTACK* values, int64_t budget);
  // A script function's text result where the caller's frame was (`above`:
  // the value lies above the frame, where nothing reads it again). Apart
  // from the loop, whose calls return ints far more often.
  __attribute__((noinline)) static void ReturnText(SCRIPTSTACK& to, const SCRIPTSTACK* value, bool above);
  // Whether the variables a loop's checked-once copy relies on are as its
  // guard found them (the slots from 0 on).
  static bool GuardHolds(const ScriptTranslation::LoopGuard& guard, const SCRIPTSTACK* slots, int limit);
  // Two or more values left above the frame at a statement boundary.
  void StackCheck(const char* text, int number);

  // --- texts that grow in place ---
  // A variable's text gains `piece` in its own buffer, as s = s + t and
  // s += t do wherever they run: copies of the text that nothing reads again
  // let go of it first (the values from the value-stack place `from` on,
  // where the statement's operands were pushed, and the integers below it),
  // so that the byte interpreter and the translation, whose left-over copies
  // differ, copy and charge the same bytes. `piece` may be the text itself.
  void GrowText(STRING& text, const STRING& piece, int from);
  // Values above and below `from` looked at for copies to let go of: more
  // than any statement pushes, or a few calls' frames.
  static constexpr int kLeftoverValues = 256;
  // What a look over them all takes, in steps.
  static constexpr int64_t kLeftoverSteps = 2 * kLeftoverValues;
  // The variable whose text the + at code position `add`, a join of two
  // texts whose left value lies at value-stack place `leftPlace`, grows in
  // place: the code after the + computes later terms of the join without
  // reading or changing that variable, then assigns to it and ends the
  // statement ([38 v] then [25] with the value alone above the frame, or
  // [26]), and the left value is the variable's text. Nothing reads the
  // variable before the assignment gives it the join's value, so it may
  // hold that value from the + on. The byte interpreter and the
  // translation's records decide by it alike, however the records are made.
  // -1 for none.
  int JoinTarget(int add, const SCRIPTSTACK& left, int leftPlace);
  // The code from `at` up to the [38 v] that ends a run of terms (TermSize)
  // none of which reads or changes v (TermTouches): v, or -1 when the run
  // ends otherwise. *assign is set to the [38]'s position.
  int AssignAfterJoins(int at, int* assign);
  // The size of an opcode at `at` that computes a term of a join and reads
  // or changes only the variables it names (a push, an element read, a ++ or
  // -- of a variable or element, an operator, a conversion, a plain
  // built-in); 0 for any other.
  int TermSize(int at);
  // Whether such an opcode reads or changes the variable at slot v: names
  // it, or (`indexed`, after [40]) an element of an array that may hold it
  // (any, through a reference).
  bool TermTouches(int at, bool indexed, int32_t v) const;
  void VarReport(int stackIndex, const char* laterText, int number, const STRING& firstEditionLine);

  // --- what records do where a value is not a plain integer ---
  // Each does what the record's opcodes do when that needs no report, and
  // gives false (nothing changed) when it does: the byte interpreter then
  // runs them.
  bool PushSlow(const ScriptIns& ins);
  bool BinarySlow(const ScriptIns& ins);
  bool SetSlow(const ScriptIns& ins);
  bool OpSetSlow(const ScriptIns& ins);
  // The target op= the record's y (opcode 39), when that needs no report;
  // its value after also where the byte code keeps it, for a record whose
  // value is used.
  bool OpSetOn(SCRIPTSTACK& to, const ScriptIns& ins);
  bool StoreSlow(const ScriptIns& ins);
  bool QuietAssign(SCRIPTSTACK& to, bool stringSlot, SCRIPTSTACK& value);
  // The variable's element at `slot`, `to`, takes the sprite value v: it is
  // listed under the sprite unless it holds it already (SCRIPT::
  // ForgetSprite). Called before the write.
  void HoldSprite(int slot, const SCRIPTSTACK& to, int32_t v) {
    if (!((to.kind & SK_SPRITE) && to.value == v)) sc_.HoldSprite(slot, v);
  }
  void DropStatementText(const ScriptIns& ins, bool stringSlot);
  bool ToStringSlow(const ScriptIns& ins);
  bool AppendSlow(const ScriptIns& ins);
  bool AppendTakeSlow(const ScriptIns& ins);
  // A record that computes a term of a chain of joins leaves the run to the
  // byte interpreter: the chain's value where the byte code keeps it.
  void CarryChain(const ScriptIns& ins);
  // The byte interpreter takes over at the record as where its own checks
  // fail: a + of a chain into its variable (APPEND) first gives the chain's
  // value where the byte code keeps it, as AppendSlow does.
  void HandOver(const ScriptIns& ins) {
    if ((ins.kind == SI_APPEND_A || ins.kind == SI_APPEND_F) && ins.a) CopyValue(Operand(ins.x), Operand(ins.z));
  }
  bool TestSlow(const ScriptIns& ins, bool* holds);
  // The element that the index names in the array at `arraySlot` (a
  // variable's first slot), when the byte interpreter would reach it without
  // a report; -1 otherwise.
  int ElementOf(int arraySlot, const SCRIPTSTACK& index) const {
    if (index.kind & (SK_STRING | SK_ARRAY | SK_UNSET)) return -1;
    const SCRIPTSTACK& array = s_[arraySlot];
    // A string that is no array is one slot: an index selects a character.
    if ((array.kind & (SK_STRING | SK_ARRAY)) == SK_STRING) return -1;
    int first = arraySlot;
    if (array.kind & SK_REFERENCE) {
      first = array.value;
      if (static_cast<uint32_t>(first) >= static_cast<uint32_t>(limit_)) return -1;
    }
    const int32_t i = index.value;
    if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(s_[first].arraySize) || i >= limit_ - first) return -1;
    return first + i;
  }
  // The index an element record names: its operand `o`, or the index it
  // computes from the variable at `o` and its constant (in *temp); null when
  // that is no plain integer.
  const SCRIPTSTACK* IndexOperand(const ScriptIns& ins, const ScriptOperand& o, SCRIPTSTACK* temp);
  bool ElementSlow(const ScriptIns& ins, bool set);
  bool ElementStoreSlow(const ScriptIns& ins);
  bool ElementOpSetSlow(const ScriptIns& ins);
  bool ElementStepSlow(const ScriptIns& ins);
  // The value-stack place where the byte code has the operand: a value
  // above the frame where it lies, a variable or constant where the record's
  // opcodes would push it.
  int PlaceOf(const ScriptIns& ins, const ScriptOperand& o) const {
    return base_ + (o.frame ? o.offset / kScriptValueBytes : ins.depth);
  }
  SCRIPTSTACK& Operand(const ScriptOperand& o) {
    const intptr_t frame = static_cast<intptr_t>(base_) * kScriptValueBytes;
    return *reinterpret_cast<SCRIPTSTACK*>(reinterpret_cast<char*>(s_) + o.offset + (frame & o.frame));
  }

  SCRIPT& sc_;
  const int function_;
  const int entry_;
  const int limit_;     // slots below it are the variables that operations may name
  const bool later_;
  ScriptTranslation* tr_ = nullptr;
  SCRIPTSTACK* s_ = nullptr;
  int n_ = 0;
  const uint8_t* code_ = nullptr;
  int size_ = 0;
  // Not beside the count: the two, copied from the stack where they lie
  // side by side, would be read in one load, which after a built-in's store
  // of the count alone waits until that store has reached the cache.
  int cap_ = 0;
  int pc_ = 0;
  int opPos_ = 0;
  // The statements charged at each jump, call and return, and the opcode
  // the byte interpreter ran last went elsewhere than the next (a jump
  // taken, a call or return): control that falls through into a label is
  // charged the stretch before it.
  const ScriptStatementCounts* counts_ = nullptr;
  bool jumped_ = false;
  // The last run of joins AssignAfterJoins read (from its first + on): the
  // +s inside it need not read it again.
  int joinsFrom_ = -1;
  int joinsAssign_ = -1;
  int joinsTarget_ = -1;
  int base_ = 0;
  int blockStart_ = 0;
  bool hasIndex_ = false;
  int32_t index_ = 0;
  int32_t spriteArgument_;
  int result_ = 0;
  bool stopped_ = false;
  bool unloaded_ = false;
  int64_t budget_ = 0;
  unsigned generation_ = 0;
  // Work on texts the current statement's slow paths charged (RunTranslated).
  struct ChargedWork {
    int32_t pos;
    int64_t work;
  };
  static constexpr uint32_t kChargedRoom = 8;
  ChargedWork charged_[kChargedRoom];
  SCRIPTSTACK returned_;
};
