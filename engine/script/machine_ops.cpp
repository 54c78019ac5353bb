// The byte interpreter and the operations of the machine's opcodes: each
// opcode is one operation here, with every check and report, and the
// translation's records come here where a value is not a plain integer.
#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/foundation/edition.h"
#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_work.h"
#include "engine/script/machine.h"
#include "engine/script/opcodes.h"
#include "engine/script/script_arith.h"
#include "engine/script/script_log.h"

namespace {

// Kind bits of an operand of a computed index that leave the element to the
// byte interpreter (which computes the index and reports what it reports).
constexpr uint8_t kNotPlainIndex = SK_STRING | SK_ARRAY | SK_UNSET | SK_SPRITE;

bool IsComparisonOrLogic(int op) { return op == OP_EQ || op == OP_NE || op == OP_LOGIC_OR || op == OP_LOGIC_AND; }

int32_t CodeInt(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

void SCRIPT::StackError(const STRING& text, int position) {
  ScriptLog("!!!ERROR!!!SCRIPT: '%s' stack error %i", static_cast<const char*>(text), position);
}

// --- the byte interpreter ---

// Runs up to the next opcode after which the translation may take over (a
// statement's end, a test, a jump, a call or return, a built-in), and looks
// at the budget there: work that spent it (a built-in's, a text's) stops the
// run before its next statement, whatever the code (no loop or call may come
// again).
void ScriptMachine::Interpret() {
  Load();
  int64_t steps = 1;
  for (;;) {
    jumped_ = false;
    const bool boundary = Step();
    if (stopped_ || unloaded_ || pc_ >= size_) break;
    // Control that fell through into a label where a stretch begins: the
    // stretch before it is charged there, as at a jump.
    if (!jumped_) {
      const int32_t fall = counts_->Fall(pc_);
      if (fall != 0 && !Charge(fall)) break;
    }
    if (boundary) break;
    ++steps;
  }
  sc_.interpretedOpcodes_ += steps;
  if (budget_ < 0 && !stopped_ && !unloaded_ && pc_ < size_ && (budget_ = MoreSteps(budget_)) < 0) BudgetSpent();
}

bool ScriptMachine::Step() {
  opPos_ = pc_;
  if (n_ < base_ && !Underflow()) return true;
  const int op = code_[pc_++];
  int32_t v;
  switch (op) {
    case OP_PUSH_INT:
      if (Operand(&v)) PushInt(v);
      return false;
    case OP_PUSH_STRING:
      PushText(reinterpret_cast<const char*>(code_ + pc_));
      return false;
    case OP_NEG: case OP_NOT_BITS: case OP_NOT:
      Unary(op);
      return false;
    case OP_DIV: case OP_MOD: case OP_ADD: case OP_SUB: case OP_XOR: case OP_OR: case OP_AND: case OP_EQ:
    case OP_LOGIC_OR: case OP_GT: case OP_LT: case OP_GE: case OP_LE: case OP_MUL: case OP_NE: case OP_LOGIC_AND:
    case OP_SHR: case OP_SHL:
      Binary(op);
      return false;
    case OP_IF: case OP_IFF:
      if (Operand(&v)) If(op, v);
      return true;
    case OP_LINE:
      if (Operand(&v)) Line(v);
      return true;
    case OP_DROP:
      if (n_ > 0) --n_;
      return false;
    case OP_JUMP:
      if (Operand(&v)) Jump(v);
      return true;
    case OP_CALL:
      if (Operand(&v)) Call(v);
      return true;
    case OP_RETURN:
      Return();
      return true;
    case OP_POST_INC: case OP_POST_DEC: case OP_PRE_INC: case OP_PRE_DEC: case OP_PUSH_VAR: case OP_ADDRESS:
    case OP_ASSIGN: case OP_ASSIGN_OP:
      if (Operand(&v)) Variable(op, v);
      return false;
    case OP_INDEX:
      Index();
      return false;
    case OP_TO_STRING:
      ToString();
      return false;
    case OP_TO_INT:
      ToInt();
      return false;
    case OP_TO_SPRITE:
      ToSprite();
      return false;
    case OP_AND_JUMP: case OP_OR_JUMP:
      if (Operand(&v)) AndOr(op, v);
      return true;
    default:
      // Every call of a built-in is charged, whichever way it runs (the
      // translated loop charges those it runs alike).
      budget_ -= script_work::kCallSteps;
      Builtin(op);
      return true;
  }
}

// --- state, code and reports ---

// A stack that the script's memory budget does not let grow stops the run
// (reported once at its end).
bool ScriptMachine::Grow(int values) {
  Store();
  const bool grown = sc_.stack_.Reserve(n_ + values);
  Load();
  if (!grown) stopped_ = true;
  return grown;
}

bool ScriptMachine::Stop(const char* why) {
  ScriptLog("!!!ERROR!!!SCRIPT: %s at code %i; the run stops", why, opPos_);
  stopped_ = true;
  return false;
}

bool ScriptMachine::Operand(int32_t* v) {
  if (pc_ + 4 > size_) return Stop("operand beyond the code");
  *v = CodeInt(code_ + pc_);
  pc_ += 4;
  return true;
}

// The target of the jump operand just read: its own position plus the offset.
bool ScriptMachine::Target(int32_t offset, int* target) {
  const int64_t t = static_cast<int64_t>(pc_ - 4) + offset;
  if (t < 0 || t > size_) return Stop("jump outside the code");
  *target = static_cast<int>(t);
  return true;
}

// A backward jump is charged to the step budget; and code that pushes values
// in a loop (no statement of a script does; damaged code may) stops at the
// frame's stack limit instead of taking memory until the budget runs out. The
// translation's records never reach that depth above their frame, so only the
// byte interpreter can meet the limit here.
bool ScriptMachine::JumpTo(int target, bool andOr) {
  pc_ = target;
  jumped_ = true;
  if (target <= opPos_ && n_ - base_ > kRunStackLimit) return Stop("stack overflow");
  const int64_t charge = andOr ? counts_->AndOr(opPos_, target) : counts_->Jump(opPos_, target);
  return charge == 0 || Charge(charge);
}

bool ScriptMachine::Charge(int64_t n) {
  if ((budget_ -= n) >= 0 || n <= 0 || (budget_ = MoreSteps(budget_)) >= 0) return true;
  BudgetSpent();
  return false;
}

// The budget is handed on in slices; at the end of each the processor clock
// is looked at. A run whose steps are spent, whose time is up, or that was
// stopped (its memory refused, its errors too many) gets no more.
int64_t ScriptMachine::MoreSteps(int64_t budget) {
  ScriptBudget::Run* const account = ScriptBudget::Current();
  if (!account || account->refused || account->tooManyErrors || ScriptBudget::OutOfTime(ScriptBudget::kSliceSteps))
    return budget;
  const int64_t left = budget + account->reserve;
  if (left < 0) {
    account->reserve = 0;
    return left;
  }
  const int64_t slice = std::min(left, ScriptBudget::kSliceSteps);
  account->reserve = left - slice;
  return slice;
}

// A run whose memory was refused has its steps taken away too: it stops at
// its next step, and its end reports the refusal instead.
void ScriptMachine::BudgetSpent() {
  stopped_ = true;
  const ScriptBudget::Run* account = ScriptBudget::Current();
  if (account && (account->refused || account->tooManyErrors)) return;
  if (ScriptBudget::TimeUp()) {
    if (ScriptBudget::TellTimeUp())
      ScriptLog("!!!ERROR!!!SCRIPT: '%s' %s(): the run passed its processor time of %lld ms (what its budget of %lld "
                "steps stands for, many times over) and stops",
                static_cast<const char*>(sc_.fileName_), static_cast<const char*>(sc_.names_.GetName(function_)),
                static_cast<long long>(ScriptBudget::TimeLimitMs()),
                static_cast<long long>(sc_.stepLimit_ > 0 ? sc_.stepLimit_ : 0));
    return;
  }
  if (!ScriptBudget::TellSpent()) return;
  ScriptLog("!!!ERROR!!!SCRIPT: '%s' %s(): the run passed its budget of %lld steps (statements, calls and work "
            "on texts) and stops",
            static_cast<const char*>(sc_.fileName_), static_cast<const char*>(sc_.names_.GetName(function_)),
            static_cast<long long>(sc_.stepLimit_ > 0 ? sc_.stepLimit_ : 0));
}

void ScriptMachine::ErrorsRepeated(int64_t errors) {
  ScriptLog("!!!ERROR!!!SCRIPT: '%s' %s(): the run reported %lld errors of the script machine and stops",
            static_cast<const char*>(sc_.fileName_), static_cast<const char*>(sc_.names_.GetName(function_)),
            static_cast<long long>(errors));
  stopped_ = true;
}

void ScriptMachine::MemoryRefused() {
  ScriptLog("!!!ERROR!!!SCRIPT: '%s' %s(): the script's texts and arrays would hold more than its memory budget of "
            "%lld bytes; the text or array was refused and the run stops",
            static_cast<const char*>(sc_.fileName_), static_cast<const char*>(sc_.names_.GetName(function_)),
            static_cast<long long>(ScriptBudget::MemoryLimit()));
  stopped_ = true;
}

// A value-stack count below the frame before an opcode: reported, and the run
// stops when even the run's frame is gone.
bool ScriptMachine::Underflow() {
  Store();
  if (later_) sc_.RuntimeError(opPos_, "pop, but not push", 0);
  else sc_.StackError("pop, but not push", opPos_);
  return n_ >= entry_ + 2 || Stop("the stack lost the run's frame");
}

void ScriptMachine::StackCheck(const char* text, int number) {
  if (n_ - base_ < 2) return;
  Store();
  if (later_) sc_.RuntimeError(opPos_, text, number);
  else if (text[0] == '\'') sc_.StackError(Format("; in line %i", number), opPos_);
  else sc_.StackError(text, opPos_);
}

void ScriptMachine::VarReport(int stackIndex, const char* laterText, int number, const STRING& firstEditionLine) {
  Store();
  if (later_) sc_.StackError(opPos_, stackIndex, laterText, number);
  else ScriptLog("%s", static_cast<const char*>(firstEditionLine));
}

// --- values ---

void ScriptMachine::PushInt(int32_t v) {
  if (!Room(1)) return;
  s_[n_++].SetInt(v);
}

void ScriptMachine::PushText(const char* text) {
  const void* zero = std::memchr(text, 0, static_cast<size_t>(size_ - pc_));
  if (!zero) {
    Stop("text beyond the code");
    return;
  }
  const int at = static_cast<int>(text - reinterpret_cast<const char*>(code_));
  pc_ = static_cast<int>(static_cast<const char*>(zero) - reinterpret_cast<const char*>(code_)) + 1;
  if (!Room(1)) return;
  SCRIPTSTACK& t = s_[n_++];
  t.kind = SK_STRING;
  t.value = 0;
  t.text = sc_.textConstants_.At(at, text);
  t.name = SlotName::StrConst();
}

void ScriptMachine::PushCopy(int element) {
  if (!Room(1)) return;
  CopyValue(s_[n_], s_[element]);
  ++n_;
}

void ScriptMachine::Unary(int op) {
  if (n_ <= 0) return;
  SCRIPTSTACK& t = s_[n_ - 1];
  if (later_ && t.IsSprite() && op != OP_NOT_BITS)
    Store(), sc_.RuntimeError(opPos_, op == OP_NEG ? "'neg' operation with sprite" : "'not' operation with sprite", 0);
  t.SetInt(ScriptIntUnary(op, t.GetInt()));
}

void ScriptMachine::Binary(int op) {
  if (n_ < 2) {
    Stop("binary operator without two values");
    return;
  }
  SCRIPTSTACK& left = s_[n_ - 2];
  const SCRIPTSTACK& right = s_[n_ - 1];
  if (later_ && !IsComparisonOrLogic(op)) {
    if (left.IsSprite()) Store(), sc_.RuntimeError(opPos_, "arithmetic operation with sprite", op);
    if (right.IsSprite()) Store(), sc_.RuntimeError(opPos_, "arithmetic operation 2 with sprite", op);
  }
  if (op == OP_ADD && left.BothStrings(right) && !hasIndex_) {
    const int target = JoinTarget(opPos_, left, n_ - 2);
    if (target >= 0) {
      // s = s + t: s grows in place, and the left value is its text again.
      GrowText(s_[target].text, right.text, n_ - 2);
      left.text = s_[target].text;
      --n_;
      return;
    }
  }
  left.BinaryOp(op, right);
  --n_;
}

// --- texts that grow in place ---

void ScriptMachine::GrowText(STRING& text, const STRING& piece, int from) {
  const bool self = piece.c_str() == text.c_str();
  if (text.Shared()) {
    // Left-over copies: in the values from `from` on, and in the integers
    // below it (a frame's words, a comparison's result), whose texts are
    // never read again.
    const char* const buffer = text.c_str();
    const int first = from - entry_ > kLeftoverValues ? from - kLeftoverValues : entry_;
    const int end = cap_ - from > kLeftoverValues ? from + kLeftoverValues : cap_;
    for (int i = first; i < end && text.Shared(); ++i)
      if (s_[i].text.c_str() == buffer && (i >= from || !(s_[i].kind & SK_STRING)) && &s_[i].text != &text)
        s_[i].text = STRING();
    // Shared by more than left-over copies (a variable, a constant of the
    // code): the look went over all the values for nothing, and the text is
    // copied. Both ways of running find the same owners beyond the left-over
    // copies, so both charge this alike.
    if (text.Shared()) script_work::Steps(kLeftoverSteps);
  }
  ScriptAppendText(text, self ? text : piece);
}

int ScriptMachine::TermSize(int at) {
  if (at < 0 || at >= size_) return 0;
  const int op = code_[at];
  switch (op) {
    case OP_PUSH_INT: case OP_PUSH_VAR: case OP_POST_INC: case OP_POST_DEC: case OP_PRE_INC: case OP_PRE_DEC:
      return at + 5 <= size_ ? 5 : 0;
    case OP_PUSH_STRING: {
      const void* zero = std::memchr(code_ + at + 1, 0, static_cast<size_t>(size_ - at - 1));
      return zero ? static_cast<int>(static_cast<const uint8_t*>(zero) - (code_ + at)) + 1 : 0;
    }
    case OP_INDEX: {
      // An element read or stepped: the index goes to the opcode after it.
      const int next = at + 1 < size_ ? code_[at + 1] : 0;
      return next == OP_PUSH_VAR || (next >= OP_POST_INC && next <= OP_PRE_DEC) ? 1 : 0;
    }
    case OP_NEG: case OP_NOT_BITS: case OP_NOT: case OP_TO_STRING: case OP_TO_INT:
      return 1;
    default:
      if (op >= OP_DIV && op <= OP_SHL) return 1;
      return !IsMachineOpcode(op) && sc_.PlainBuiltinOf(op) ? 1 : 0;
  }
}

bool ScriptMachine::TermTouches(int at, bool indexed, int32_t v) const {
  const int op = code_[at];
  if (op != OP_PUSH_VAR && (op < OP_POST_INC || op > OP_PRE_DEC)) return false;
  const int32_t w = CodeInt(code_ + at + 1);
  if (!indexed || w < 0 || w >= limit_) return w == v;
  // An element: of the array it refers to (any), or of its own.
  const SCRIPTSTACK& array = s_[w];
  return (array.kind & SK_REFERENCE) || (v >= w && v - w < std::max(array.arraySize, 1));
}

int ScriptMachine::AssignAfterJoins(int at, int* assign) {
  int p = at;
  for (;;) {
    *assign = p;
    if (p + 6 > size_) return -1;
    if (code_[p] == OP_ASSIGN) break;
    const int term = TermSize(p);
    if (term == 0) return -1;
    p += term;
  }
  const int32_t v = CodeInt(code_ + p + 1);
  const int after = code_[p + 5];
  if (v < 0 || v >= limit_ || (after == OP_LINE ? p + 10 > size_ : after != OP_DROP)) return -1;
  for (int q = at, indexed = 0; q < p; indexed = code_[q] == OP_INDEX, q += TermSize(q))
    if (TermTouches(q, indexed, v)) return -1;
  return v;
}

int ScriptMachine::JoinTarget(int add, const SCRIPTSTACK& left, int leftPlace) {
  if (add < 0 || add >= size_ || code_[add] != OP_ADD) return -1;
  // The +s of one run of joins read it once.
  const int at = add + 1;
  if (joinsFrom_ < 0 || at < joinsFrom_ || at > joinsAssign_) {
    joinsFrom_ = at;
    joinsTarget_ = AssignAfterJoins(at, &joinsAssign_);
  }
  const int target = joinsTarget_;
  if (target < 0) return -1;
  const SCRIPTSTACK& v = s_[target];
  if ((v.kind & (SK_STRING | SK_UNSET | SK_ARRAY)) != SK_STRING || v.text.c_str() != left.text.c_str()) return -1;
  if (code_[joinsAssign_ + 5] == OP_LINE && leftPlace != base_) return -1;
  return target;
}

void ScriptMachine::If(int op, int32_t offset) {
  int target;
  if (!Target(offset, &target)) return;
  const int32_t test = n_ > 0 ? s_[--n_].GetInt() : 0;
  if (test != 0 && op == OP_IFF && blockStart_ >= 0 && blockStart_ + 5 <= size_) {
    // From now on control that reaches the block start jumps straight to
    // the false target: the test and its statement run once.
    // The code as compiled or loaded is kept aside for SaveCompiled first.
    if (sc_.compiledCode_.empty()) sc_.compiledCode_ = sc_.code_;
    uint8_t* code = sc_.code_.data();
    const uint32_t to = static_cast<uint32_t>(target - (blockStart_ + 1));
    code[blockStart_] = OP_JUMP;
    for (int i = 0; i < 4; ++i) code[blockStart_ + 1 + i] = static_cast<uint8_t>(to >> (8 * i));
    if (sc_.translation_) sc_.translation_->Reset();
    joinsFrom_ = -1;
  }
  StackCheck(op == OP_IF ? "if" : "iff", op == OP_IF ? 0 : target);
  n_ = base_;
  if (test == 0 && !JumpTo(target)) return;
  blockStart_ = pc_;
}

void ScriptMachine::Line(int32_t line) {
  StackCheck("';' ", line);
  blockStart_ = pc_;
  n_ = base_;
}

void ScriptMachine::Jump(int32_t offset) {
  int target;
  if (Target(offset, &target)) JumpTo(target);
}

void ScriptMachine::AndOr(int op, int32_t offset) {
  int target;
  if (!Target(offset, &target)) return;
  const bool nonZero = n_ > 0 && s_[n_ - 1].GetInt() != 0;
  if (nonZero == (op == OP_OR_JUMP)) JumpTo(target, true);
}

void ScriptMachine::Call(int32_t function) {
  if (!Charge(counts_->Call(opPos_))) return;
  if (function < 0 || function >= sc_.names_.Count() || sc_.names_[function].kind != SV_FUNCTION) {
    Stop("call of no script function");
    return;
  }
  const int32_t address = sc_.names_[function].value;
  if (address < 0 || address >= size_) {
    // A function that only has a prototype: reported, and the call gives 0.
    ScriptLog("!!!ERROR!!!SCRIPT: Undefined function %s()", static_cast<const char*>(sc_.names_.GetName(function)));
    PushInt(0);
    return;
  }
  if (n_ - entry_ > kRunStackLimit) {
    Stop("stack overflow");
    return;
  }
  if (!Room(2)) return;
  s_[n_++].SetInt(base_);
  s_[n_++].SetInt(pc_);
  base_ = n_;
  pc_ = blockStart_ = address;
  jumped_ = true;
}

void ScriptMachine::Return() {
  StackCheck("return", 0);
  const bool value = n_ > base_;
  if (value) CopyValue(returned_, s_[n_ - 1]);
  n_ = base_;
  if (n_ < entry_ + 2) {
    Stop("return without a frame");
    return;
  }
  const int32_t position = s_[n_ - 1].value;
  const int32_t callerBase = s_[n_ - 2].value;
  n_ -= 2;
  if (position < 0 || position > size_ || (position < size_ && (callerBase < entry_ + 2 || callerBase > n_))) {
    Stop("damaged call frame");
    return;
  }
  if (position < size_) base_ = callerBase;
  pc_ = blockStart_ = position;
  jumped_ = true;
  // The stretch the return ends; a budget it spent stops the run after the
  // return (Interpret), unless the run is over.
  budget_ -= counts_->Return(opPos_);
  if (value) {
    if (!Room(1)) return;
    CopyValue(s_[n_++], returned_);
    // The copy holds no text once given on: a text the caller grows is then
    // its own, as where the translation returns it.
    returned_.text = STRING();
  }
  if (position >= size_ && result_ == 0 && value && !returned_.IsString()) result_ = returned_.GetInt();
}

void ScriptMachine::Index() {
  index_ = n_ > 0 ? s_[--n_].GetInt() : 0;
  hasIndex_ = true;
}

void ScriptMachine::ToString() {
  if (n_ <= 0) return;
  SCRIPTSTACK& t = s_[n_ - 1];
  if (t.kind & SK_INT) t.name = SlotName();  // an integer's name was never kept
  // A text is charged as it is taken, a number as its text is made
  // (ScriptNumberText).
  if (!(t.kind & SK_INT)) script_work::Steps(script_work::kTextSteps);
  t.GetString();
  t.kind = SK_STRING;
}

void ScriptMachine::ToInt() {
  if (n_ > 0) s_[n_ - 1].SetInt(s_[n_ - 1].GetInt());
}

void ScriptMachine::ToSprite() {
  if (n_ <= 0) return;
  SCRIPTSTACK& t = s_[n_ - 1];
  const int32_t handle = t.GetInt();
  if (handle != 0 && !sc_.ValidSprite(handle)) {
    ScriptLog("!!!ERROR!!!SCRIPT: (sprite) %i names no sprite", handle);
    t.SetInt(0);
  } else {
    t.SetSprite(handle);
  }
}

// --- variables ---

void ScriptMachine::AssignCharacter(int32_t slot, int32_t index) {
  STRING& text = s_[slot].text;
  if (n_ <= 0) return;
  if (index < 0 || index >= static_cast<int32_t>(text.Length()))
    ScriptLog("!!!ERROR!!!SCRIPT: '%s' string index [%i] > string lentgh", s_[slot].name.c_str(), index);
  else
    text.SetAt(index, static_cast<char>(s_[n_ - 1].GetInt()));
}

// Opcodes 32-39 on the variable whose first slot is `slot`. Operations name
// the script's variables only (the slots below limit_): the values above
// them belong to the machine. The element is found and checked first, then
// the operation applied to it.
void ScriptMachine::Variable(int op, int32_t slot) {
  const bool indexed = hasIndex_;
  hasIndex_ = false;
  uint8_t binary = 0;
  if (op == OP_ASSIGN_OP) {
    if (pc_ >= size_) {
      Stop("operand beyond the code");
      return;
    }
    binary = code_[pc_++];
  }
  int element = slot;
  if (VariableElement(op, slot, indexed, &element)) ApplyToElement(op, slot, element, indexed, binary);
}

// What an operation that cannot be applied does: reads give 0 (or the empty
// text), writes change nothing.
void ScriptMachine::NotApplied(int op, bool stringSlot) {
  if (op == OP_ASSIGN) return;
  if (op == OP_ASSIGN_OP && n_ > 0) --n_;
  if (!stringSlot) return PushInt(0);
  if (!Room(1)) return;
  SCRIPTSTACK& t = s_[n_++];
  t.kind = SK_STRING;
  t.value = 0;
  t.text = "";
  t.name = SlotName();
}

// The element a variable opcode works on (the slot itself, or with an index
// the element of its array or of the array it refers to), with the reports
// of a bad slot, a bad index and an element never assigned. False when the
// operation is done already: not applied, or one character of a text set.
bool ScriptMachine::VariableElement(int op, int32_t slot, bool indexed, int* element) {
  if (slot < 0 || slot >= limit_) {
    VarReport(slot, "Invalid stack pointer number", slot, Format("!!!ERROR!!!SCRIPT: Invalid stack pointer number %i", slot));
    NotApplied(op, false);
    return false;
  }
  const uint8_t slotKind = s_[slot].kind;
  const bool stringSlot = slotKind & SK_STRING;
  const bool loneString = stringSlot && !(slotKind & SK_ARRAY);
  // The later edition reports any indexed use of a string that is no array,
  // a write of one character as well as a read.
  if (indexed && loneString) {
    if (later_) Store(), sc_.StackError(opPos_, slot, "binar operator for string alone char", 0);
    else if (op == OP_ASSIGN_OP)
      ScriptLog("!!!ERROR!!!SCRIPT: '%s' binar operator for string array", s_[slot].name.c_str());
  }
  if (indexed) {
    const int32_t index = index_;
    const bool reference = slotKind & SK_REFERENCE;
    const int64_t first = reference ? s_[slot].value : slot;
    const int64_t e = first + index;
    const int32_t size = reference ? (first >= 0 && first < limit_ ? s_[first].arraySize : 0) : s_[slot].arraySize;
    const bool pastStack = e < 0 || e >= limit_;
    const bool pastArray = index < 0 || index >= size;
    // The first edition logs both checks; the later one reports a bad index
    // as such, even when its element would also lie past the stack.
    if (pastStack && !(later_ && pastArray)) {
      if (reference)
        VarReport(slot, "Invalid stack pointer number", static_cast<int>(first),
                  Format("!!!ERROR!!!SCRIPT: Invalid stack pointer to pointer number '%s'", s_[slot].name.c_str()));
      else
        VarReport(slot, "Invalid stack pointer number", slot,
                  Format("!!!ERROR!!!SCRIPT: Invalid stack pointer + array_index number %i+%i", slot, index));
    }
    if (pastArray)
      VarReport(slot, "Invalid array index", index,
                Format("!!!ERROR!!!SCRIPT: %s index [%i] error", s_[slot].name.c_str(), index));
    // One character of the variable's own text: checked against the text
    // alone, so the checks above only log.
    if (loneString && op == OP_ASSIGN) {
      AssignCharacter(slot, index);
      return false;
    }
    if (pastStack || pastArray) {
      NotApplied(op, stringSlot);
      return false;
    }
    *element = static_cast<int>(e);
  }
  if (op != OP_ASSIGN && (s_[*element].kind & SK_UNSET))
    VarReport(slot, "Variable not initialized", 0, Format("!!!ERROR!!!SCRIPT: %s not initialized", s_[slot].name.c_str()));
  return true;
}

// A variable opcode's operation on the element it found.
void ScriptMachine::ApplyToElement(int op, int32_t slot, int element, bool indexed, uint8_t binary) {
  switch (op) {
    case OP_POST_INC:
    case OP_POST_DEC:
      PushCopy(element);
      if (op == OP_POST_INC) s_[element].Increment();
      else s_[element].Decrement();
      return;
    case OP_PRE_INC:
      s_[element].Increment();
      return PushCopy(element);
    case OP_PRE_DEC:
      s_[element].Decrement();
      return PushCopy(element);
    case OP_PUSH_VAR:
      if (!indexed && (s_[element].kind & SK_ARRAY)) return PushInt(slot);  // an array: its first slot
      return PushCopy(element);
    case OP_ADDRESS:
      return PushInt(SCRIPT::StorageHandle(element));
    case OP_ASSIGN: {
      if (n_ <= 0) return;
      SCRIPTSTACK& to = s_[element];
      SCRIPTSTACK& top = s_[n_ - 1];
      // The slot's own kind decides (an element takes its array's).
      if (s_[slot].kind & SK_STRING) {
        to.kind &= static_cast<uint8_t>(~SK_UNSET);
        to.text = top.GetString();
        // A statement's value, dropped after it, lets go of the text (as the
        // translation's records leave none).
        if (pc_ < size_ && (code_[pc_] == OP_LINE || code_[pc_] == OP_DROP)) top.text = STRING();
      } else {
        const int32_t v = top.GetInt();
        if (top.IsSprite()) HoldSprite(element, to, v);
        to.kind &= static_cast<uint8_t>(~(SK_UNSET | SK_SPRITE));
        to.value = v;
        if (top.IsSprite()) to.kind |= SK_SPRITE;
      }
      return;
    }
    case OP_ASSIGN_OP:
      if (n_ <= 0) return;
      --n_;
      if (binary == OP_ADD && s_[element].BothStrings(s_[n_]))
        GrowText(s_[element].text, s_[n_].text, n_);
      else
        s_[element].BinaryOp(binary, s_[n_]);
      return PushCopy(element);
  }
}

bool ScriptMachine::Builtin(int code) {
  const int before = n_;
  if (!CallBuiltin(code)) return false;
  CheckBuiltinCount(code, before);
  return true;
}

bool ScriptMachine::CallBuiltin(int code) {
  // Every call through the host counts toward a look at the processor time
  // (ScriptBudget's backstop), whatever it is charged.
  ScriptBudget::BuiltinCalled();
  // The script deletes the sprite whose event is running.
  if (code == 84 && n_ > 0 && s_[n_ - 1].GetInt() == spriteArgument_) result_ = 1;
  Store();
  // The built-in may take values down to the run's entry, no further. What
  // it logs is its own, not the machine's.
  const int floor = sc_.popFloor_;
  sc_.popFloor_ = entry_;
  ScriptBudget::Run* const account = ScriptBudget::Current();
  if (account) account->builtin = code;
  CallExternFunction(sc_, code);
  if (account) account->builtin = -1;
  sc_.popFloor_ = floor;
  if (sc_.generation_ != generation_) {
    ScriptLog("!!!ERROR!!!SCRIPT: the script was unloaded by built-in %i; the run stops", code);
    unloaded_ = true;
    return false;
  }
  Load();
  n_ = sc_.stack_.Count();
  return true;
}

void ScriptMachine::CheckBuiltinCount(int code, int before) {
  const SCRIPT::ExternDeclaration& known = sc_.ExternEntry(code);
  const int entry = known.entry;
  if (entry < 0 || n_ == before - known.parameters + 1) return;
  const SCRIPTVAR& declaration = sc_.names_[entry];
  const int parameters = declaration.count;
  if (n_ == before - parameters) {
    if (declaration.flags & SV_VALUE_USED)
      ScriptLog("!!!ERROR!!!SCRIPT: %s() \xf4\xf3\xed\xea\xf6\xe8\xff \xed\xe5 \xe2\xe5\xf0\xed\xf3\xeb\xe0 "
                "\xe7\xed\xe0\xf7\xe5\xed\xe8\xe5",  // "%s() the function returned no value"
                static_cast<const char*>(sc_.names_.GetName(entry)));
    return;
  }
  ScriptLog("!!!ERROR!!!SCRIPT: %s() pop \xed\xe5 \xf2\xee \xf7\xe8\xf1\xeb\xee "
            "\xef\xe0\xf0\xe0\xec\xe5\xf2\xf0\xee\xe2",  // "%s() popped the wrong number of parameters"
            static_cast<const char*>(sc_.names_.GetName(entry)));
}

// --- the records' slow paths ---
// Each does what the byte interpreter does with the record's opcodes when
// that needs no report, on the values where they lie, or gives false.

namespace {

// A value as an operand of the byte interpreter reads it, when that needs no
// report: the pushed copy of a variable or constant, or a value above the
// frame. An array variable pushes its first slot; an unassigned one is
// reported.
bool ReadValue(const SCRIPTSTACK& v, const ScriptOperand& o, SCRIPTSTACK* out) {
  if (o.frame == 0 && (v.kind & SK_UNSET)) return false;
  if (o.frame == 0 && (v.kind & SK_ARRAY)) {
    out->kind = SK_INT;
    out->value = o.offset / kScriptValueBytes;
    return true;
  }
  CopyValue(*out, v);
  return true;
}

// A value as an integer (SCRIPTSTACK::GetInt) when that needs no report.
bool QuietInt(const SCRIPTSTACK& v, int32_t* out) {
  if ((v.kind & SK_STRING) && !v.text.IsNumber()) return false;
  *out = v.GetInt();
  return true;
}

// Whether left op right (SCRIPTSTACK::BinaryOp) goes without a report: a
// text that is no number taken as an integer, the later edition's sprite
// checks, a byte that is no binary opcode.
bool BinaryIsQuiet(const SCRIPTSTACK& left, int op, const SCRIPTSTACK& right, bool later) {
  if (later && !IsComparisonOrLogic(op) && ((left.kind | right.kind) & SK_SPRITE)) return false;
  const bool texts = left.BothStrings(right) && (op == OP_ADD || op == OP_SUB || op == OP_EQ || op == OP_NE);
  if (!texts && (right.kind & SK_STRING) && !right.text.IsNumber()) return false;
  return op >= OP_DIV && op <= OP_SHL;
}

// left op right as the byte interpreter leaves it in `left`, when that needs
// no report.
bool QuietBinary(SCRIPTSTACK& left, int op, const SCRIPTSTACK& right, bool later) {
  if (!BinaryIsQuiet(left, op, right, later)) return false;
  left.BinaryOp(op, right);
  return true;
}

}  // namespace

// The assignment (opcode 38) of a value to a variable's element, when that
// needs no report; a string slot takes the value's text.
bool ScriptMachine::QuietAssign(SCRIPTSTACK& to, bool stringSlot, SCRIPTSTACK& value) {
  if (stringSlot) {
    to.kind &= static_cast<uint8_t>(~SK_UNSET);
    to.text = value.GetString();
    return true;
  }
  int32_t v;
  if (!QuietInt(value, &v)) return false;
  if (value.kind & SK_SPRITE) HoldSprite(static_cast<int>(&to - s_), to, v);
  to.kind = static_cast<uint8_t>((to.kind & ~(SK_UNSET | SK_SPRITE)) | (value.kind & SK_SPRITE));
  to.value = v;
  return true;
}

bool ScriptMachine::PushSlow(const ScriptIns& ins) {
  const SCRIPTSTACK& x = Operand(ins.x);
  SCRIPTSTACK& to = Operand(ins.z);
  if (ins.x.frame == 0 && (x.kind & (SK_UNSET | SK_ARRAY))) {
    if (x.kind & SK_UNSET) return false;
    to.SetInt(ins.x.offset / kScriptValueBytes);  // an array: its first slot
    return true;
  }
  CopyValue(to, x);
  return true;
}

bool ScriptMachine::BinarySlow(const ScriptIns& ins) {
  const SCRIPTSTACK& x = Operand(ins.x);
  const SCRIPTSTACK& y = Operand(ins.y);
  const uint8_t bad = SK_UNSET | SK_ARRAY;
  if (ins.op == OP_ADD && (x.kind & y.kind & SK_STRING) && !(((x.kind & ~ins.x.frame) | (y.kind & ~ins.y.frame)) & bad)) {
    SCRIPTSTACK& to = Operand(ins.z);
    const int place = PlaceOf(ins, ins.z);
    if (const int target = JoinTarget(ins.a, x, place); target >= 0) {
      // The statement gives the join to the variable whose text the left
      // value is: that text grows in place, and is the left value again.
      if (&to != &x) to.name = x.name;
      GrowText(s_[target].text, y.text, place);
      to.text = s_[target].text;
    } else if (&to == &x) {
      // A text computed before (a chain's value so far) grows in place.
      ScriptAppendText(to.text, y.text);
    } else {
      // Two texts joined: made in one pass where the left one was pushed.
      ScriptJoinTexts(to.text, x.text, y.text);
      to.name = x.name;
    }
    to.kind = SK_STRING;
    return true;
  }
  if ((ins.op == OP_EQ || ins.op == OP_NE) && (x.kind & y.kind & SK_STRING) &&
      !(((x.kind & ~ins.x.frame) | (y.kind & ~ins.y.frame)) & bad)) {
    // Two texts compared: the integer 1 or 0.
    const bool equal = x.text == y.text;
    SCRIPTSTACK& to = Operand(ins.z);
    to.kind = SK_INT;
    to.value = equal == (ins.op == OP_EQ) ? 1 : 0;
    return true;
  }
  SCRIPTSTACK left, right;
  if (!ReadValue(x, ins.x, &left) || !ReadValue(y, ins.y, &right)) return false;
  if (!QuietBinary(left, ins.op, right, later_)) return false;
  CopyValue(Operand(ins.z), left);
  return true;
}

// A statement x op y stored into a variable (opcode 38). A text that the
// variable joins with another grows in place.
bool ScriptMachine::SetSlow(const ScriptIns& ins) {
  if (ins.step) return false;  // ++ or -- of a value that is no plain integer
  SCRIPTSTACK& to = Operand(ins.z);
  const SCRIPTSTACK& x = Operand(ins.x);
  const SCRIPTSTACK& y = Operand(ins.y);
  if (ins.op == OP_ADD && (x.kind & y.kind & SK_STRING) &&
      !(((x.kind & ~ins.x.frame) | (y.kind & ~ins.y.frame)) & (SK_UNSET | SK_ARRAY))) {
    const int place = PlaceOf(ins, ins.w);
    if (JoinTarget(ins.a, x, place) == ins.z.offset / kScriptValueBytes && !ins.z.frame) {
      // s = s + t on s's text (s itself, or s pushed before a call for t
      // while nothing changed it): s grows in place.
      GrowText(to.text, y.text, place);
      return true;
    }
    if (ins.x.frame && (to.kind & SK_STRING)) {
      // A text the statement computed (a chain's value so far) grows in
      // place, as the byte interpreter grows it, and becomes the variable's.
      SCRIPTSTACK& left = Operand(ins.x);
      ScriptAppendText(left.text, y.text);
      to.kind &= static_cast<uint8_t>(~SK_UNSET);
      to.text = left.text;
      DropStatementText(ins, true);
      return true;
    }
    // Such a text joined for an integer variable is the byte interpreter's,
    // which joins it where it lies as well.
    if (ins.x.frame) return false;
  }
  SCRIPTSTACK left, right;
  if (!ReadValue(x, ins.x, &left) || !ReadValue(y, ins.y, &right)) return false;
  if (!QuietBinary(left, ins.op, right, later_)) return false;
  return QuietAssign(to, to.kind & SK_STRING, left);
}

// Where the record says its value is used, a copy of the target goes where
// the byte code keeps it.
bool ScriptMachine::OpSetOn(SCRIPTSTACK& to, const ScriptIns& ins) {
  SCRIPTSTACK right;
  if (!ReadValue(Operand(ins.y), ins.y, &right) || !BinaryIsQuiet(to, ins.op, right, later_)) return false;
  if (ins.op == OP_ADD && to.BothStrings(right)) {
    // A text joined on itself (s += s): the copy read for the right side
    // lets go of it first, as the byte interpreter's pushed copy does, so
    // that both grow the text alike.
    const bool self = !to.text.IsEmpty() && right.text.c_str() == to.text.c_str();
    if (self) right.text = STRING();
    GrowText(to.text, self ? to.text : right.text, PlaceOf(ins, ins.y));
  } else {
    to.BinaryOp(ins.op, right);
  }
  if (ins.kind == SI_OPSET_VALUE || ins.kind == SI_ELEM_OPSET_VALUE) CopyValue(Operand(ins.z), to);
  return true;
}

// op= (opcode 39): the variable is the left operand; a text grows in place.
bool ScriptMachine::OpSetSlow(const ScriptIns& ins) {
  SCRIPTSTACK& to = Operand(ins.kind == SI_OPSET_VALUE ? ins.x : ins.z);
  return !(to.kind & (SK_UNSET | SK_ARRAY)) && OpSetOn(to, ins);
}

// (string) of a text: the text itself, pushed.
bool ScriptMachine::ToStringSlow(const ScriptIns& ins) {
  const SCRIPTSTACK& x = Operand(ins.x);
  if (!(x.kind & SK_STRING) || ((x.kind & ~ins.x.frame) & (SK_UNSET | SK_ARRAY))) return false;
  SCRIPTSTACK& to = Operand(ins.z);
  if (&to != &x) CopyValue(to, x);
  to.kind = SK_STRING;
  script_work::Steps(script_work::kTextSteps);
  return true;
}

// A + of a chain that ends in the variable z, which holds the chain's value
// so far: a text adds to it in place. Anything else is the byte
// interpreter's, and the chain's value goes where the byte code keeps it.
bool ScriptMachine::AppendSlow(const ScriptIns& ins) {
  SCRIPTSTACK& to = Operand(ins.z);
  const SCRIPTSTACK& y = Operand(ins.y);
  if ((to.kind & (SK_STRING | SK_ARRAY | SK_UNSET)) == SK_STRING && (y.kind & SK_STRING) &&
      !((y.kind & ~ins.y.frame) & (SK_UNSET | SK_ARRAY))) {
    GrowText(to.text, y.text, PlaceOf(ins, ins.x));
    return true;
  }
  if (ins.a) CopyValue(Operand(ins.x), to);
  return false;
}

// The first + of such a chain whose variable was pushed before a call: the
// variable takes the pushed text (its own while the call left it, else what
// it was when pushed) and adds to it in place.
bool ScriptMachine::AppendTakeSlow(const ScriptIns& ins) {
  SCRIPTSTACK& to = Operand(ins.z);
  SCRIPTSTACK& x = Operand(ins.x);
  const SCRIPTSTACK& y = Operand(ins.y);
  if ((to.kind & (SK_STRING | SK_ARRAY | SK_UNSET)) != SK_STRING || !(x.kind & y.kind & SK_STRING) ||
      ((y.kind & ~ins.y.frame) & (SK_UNSET | SK_ARRAY)))
    return false;
  to.text = std::move(x.text);
  ScriptAppendText(to.text, y.text);
  return true;
}

void ScriptMachine::CarryChain(const ScriptIns& ins) {
  const ScriptTranslation::Carry& carry = tr_->CarryOf(&ins);
  CopyValue(Operand(carry.value), s_[carry.slot]);
}

// The statement's value, which the byte interpreter lets go of after the
// assignment of a text when the statement ends there (ApplyToElement), lets
// go of it here too; a value that goes on keeps it.
void ScriptMachine::DropStatementText(const ScriptIns& ins, bool stringSlot) {
  if (stringSlot && ins.x.frame && !ins.kept) Operand(ins.x).text = STRING();
}

bool ScriptMachine::StoreSlow(const ScriptIns& ins) {
  SCRIPTSTACK value;
  if (!ReadValue(Operand(ins.x), ins.x, &value)) return false;
  SCRIPTSTACK& to = Operand(ins.z);
  const bool stringSlot = to.kind & SK_STRING;
  if (!QuietAssign(to, stringSlot, value)) return false;
  DropStatementText(ins, stringSlot);
  return true;
}

bool ScriptMachine::TestSlow(const ScriptIns& ins, bool* holds) {
  const SCRIPTSTACK& x = Operand(ins.x);
  const SCRIPTSTACK& y = Operand(ins.y);
  const uint8_t bad = SK_UNSET | SK_ARRAY;
  if ((ins.op == OP_EQ || ins.op == OP_NE) && (x.kind & y.kind & SK_STRING) &&
      !(((x.kind & ~ins.x.frame) | (y.kind & ~ins.y.frame)) & bad)) {
    // Two texts compared.
    *holds = (x.text == y.text) == (ins.op == OP_EQ);
    return true;
  }
  SCRIPTSTACK left, right;
  if (!ReadValue(x, ins.x, &left) || !ReadValue(y, ins.y, &right)) return false;
  if (!QuietBinary(left, ins.op, right, later_)) return false;
  *holds = left.value != 0;
  return true;
}

// An element read into a value above the frame (ELEM) or into a variable
// (ELEM_SET).
const SCRIPTSTACK* ScriptMachine::IndexOperand(const ScriptIns& ins, const ScriptOperand& o, SCRIPTSTACK* temp) {
  const bool computed = ins.kind == SI_ELEM_K || ins.kind == SI_ELEM_SET_K || ins.kind == SI_ELEM_STORE_K_A ||
                        ins.kind == SI_ELEM_STORE_K_F;
  if (!computed) return &Operand(o);
  const SCRIPTSTACK& v = Operand(o);
  const SCRIPTSTACK& c = Operand(ins.w);
  if ((v.kind | c.kind) & kNotPlainIndex) return nullptr;
  temp->kind = SK_INT;
  temp->value = KIndexValue(v.value, c.value);
  return temp;
}

bool ScriptMachine::ElementSlow(const ScriptIns& ins, bool set) {
  SCRIPTSTACK temp;
  const SCRIPTSTACK* index = IndexOperand(ins, ins.x, &temp);
  if (!index) return false;
  const int e = ElementOf(ins.a, *index);
  if (e < 0 || (s_[e].kind & SK_UNSET)) return false;
  if (!set) {
    CopyValue(Operand(ins.z), s_[e]);
    return true;
  }
  SCRIPTSTACK& to = Operand(ins.z);
  if ((to.kind & s_[e].kind & SK_STRING)) {
    to.kind &= static_cast<uint8_t>(~SK_UNSET);
    to.text = s_[e].text;
    return true;
  }
  SCRIPTSTACK value;
  CopyValue(value, s_[e]);
  return QuietAssign(to, to.kind & SK_STRING, value);
}

// op= on an element (opcode 39 with an index).
bool ScriptMachine::ElementOpSetSlow(const ScriptIns& ins) {
  const int e = ElementOf(ins.a, Operand(ins.x));
  return e >= 0 && !(s_[e].kind & SK_UNSET) && OpSetOn(s_[e], ins);
}

// ++ or -- of an element (opcodes 32-35 with an index): its value before or
// after where the byte code keeps it, unless it is a statement.
bool ScriptMachine::ElementStepSlow(const ScriptIns& ins) {
  const int e = ElementOf(ins.a, Operand(ins.x));
  if (e < 0 || (s_[e].kind & SK_UNSET)) return false;
  const bool kept = ins.kind == SI_ELEM_STEP;
  const bool up = Operand(ins.y).value > 0;
  if (kept && ins.op <= OP_POST_DEC) CopyValue(Operand(ins.z), s_[e]);
  if (up) s_[e].Increment();
  else s_[e].Decrement();
  if (kept && ins.op > OP_POST_DEC) CopyValue(Operand(ins.z), s_[e]);
  return true;
}

bool ScriptMachine::ElementStoreSlow(const ScriptIns& ins) {
  SCRIPTSTACK temp;
  const SCRIPTSTACK* index = IndexOperand(ins, ins.y, &temp);
  if (!index) return false;
  const SCRIPTSTACK& variable = s_[ins.a];
  if ((variable.kind & (SK_STRING | SK_ARRAY)) == SK_STRING) {
    // One character of a text that is no array: set without a report (in
    // the first edition) where the index lies inside the variable and its
    // text.
    const int32_t i = index->value;
    SCRIPTSTACK value;
    int32_t c;
    if (later_ || (index->kind & (SK_STRING | SK_ARRAY | SK_UNSET)) || i < 0 || i >= variable.arraySize ||
        i >= limit_ - ins.a || i >= variable.text.Length() || !ReadValue(Operand(ins.x), ins.x, &value) ||
        !QuietInt(value, &c))
      return false;
    s_[ins.a].text.SetAt(i, static_cast<char>(c));
    return true;
  }
  const int e = ElementOf(ins.a, *index);
  SCRIPTSTACK value;
  if (e < 0 || !ReadValue(Operand(ins.x), ins.x, &value)) return false;
  const bool stringSlot = s_[ins.a].kind & SK_STRING;
  if (!QuietAssign(s_[e], stringSlot, value)) return false;
  DropStatementText(ins, stringSlot);
  return true;
}
