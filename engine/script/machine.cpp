// The byte-code machine: a stack machine over the script's value stack.
// Variables are slots at fixed indexes at the bottom of the stack; values
// under computation and the two-integer call frames lie above them. Every
// byte that is not one of the machine's own opcodes calls a built-in through
// the script's host, on the same stack.
//
// Scripts and compiled images are outside input: every operand, jump target,
// function index, slot and index is checked before it is used, and a run that
// meets damaged code stops with a log line instead of reading or writing
// outside the code or the stack.
#include <cstring>

#include "engine/foundation/edition.h"
#include "engine/script/opcodes.h"
#include "engine/script/script.h"
#include "engine/script/script_arith.h"
#include "engine/script/script_log.h"

namespace {

// Values above a run's entry beyond which a run stops (runaway recursion).
constexpr int kRunStackLimit = 4000000;
// What a run's sprite argument is when no argument is a sprite.
constexpr int32_t kNoSpriteArgument = 0x7FFFFFFF;

}  // namespace

int CallExternFunction(SCRIPT& script, int code) {
  if (ScriptHost* host = script.Host()) return host->ExternFunction(script, code);
  ScriptLog("!!!ERROR!!!LOGIC: Unknown extern Function %i", code);
  return 0;
}

void SCRIPT::StackError(const STRING& text, int position) {
  ScriptLog("!!!ERROR!!!SCRIPT: '%s' stack error %i", static_cast<const char*>(text), position);
}

// The first name-table entry that declares built-in `code`, or -1.
int SCRIPT::ExternEntry(int code) {
  if (externEntries_.empty()) {
    externEntries_.assign(256, -1);
    for (int i = 0; i < names_.Count(); ++i) {
      const SCRIPTVAR& v = names_[i];
      if (v.kind == SV_EXTERN && v.value >= 0 && v.value < 256 && externEntries_[v.value] < 0)
        externEntries_[v.value] = i;
    }
  }
  return externEntries_[code & 0xFF];
}

// The names a run gives its arguments: the function's name followed by
// "(int const", "(..., int const" or "(..., ...,  int const" ("obj" for
// sprites).
const SlotName& SCRIPT::ArgumentName(int function, int argument, bool sprite) {
  if (static_cast<int>(argumentNames_.size()) <= function) {
    argumentNames_.resize(function + 1);
    argumentNamesMade_.resize(function + 1, false);
  }
  if (!argumentNamesMade_[function]) {
    static const char* const kPlaces[3] = {"(", "(..., ", "(..., ...,  "};
    const std::string name = static_cast<const char*>(names_.GetName(function));
    for (int i = 0; i < 3; ++i) {
      argumentNames_[function].names[2 * i] = SlotName(name + kPlaces[i] + "int const");
      argumentNames_[function].names[2 * i + 1] = SlotName(name + kPlaces[i] + "obj const");
    }
    argumentNamesMade_[function] = true;
  }
  return argumentNames_[function].names[2 * argument + (sprite ? 1 : 0)];
}

// One run of the machine. Keeps the stack count and item pointer in locals
// and hands them back to the list whenever anything else may look at it.
class ScriptMachine {
 public:
  ScriptMachine(SCRIPT& script, int entry) : sc_(script), entry_(entry), later_(IsLaterEdition()) {}

  int Execute(int function, int32_t spriteArgument);

 private:
  // Stack access.
  void Load() {
    n_ = sc_.stack_.Count();
    cap_ = sc_.stack_.GetCapacity();
    if (cap_ < n_ + 16) {
      cap_ = cap_ * 2 + 4 > n_ + 64 ? cap_ * 2 + 4 : n_ + 64;
      sc_.stack_.SetCapacity(cap_);
    }
    s_ = &sc_.stack_[0];
  }
  void Store() { sc_.stack_.SetCount(n_); }
  bool Grow() {
    if (n_ - entry_ >= kRunStackLimit) {
      Stop("stack overflow");
      return false;
    }
    if (n_ < cap_) return true;
    Store();
    sc_.stack_.CheckSize();
    cap_ = sc_.stack_.GetCapacity();
    s_ = &sc_.stack_[0];
    return true;
  }
  bool PushInt(int32_t v, const SlotName& name) {
    if (!Grow()) return false;
    SCRIPTSTACK& t = s_[n_++];
    t.kind = SK_INT;
    t.value = v;
    t.arraySize = 1;
    t.name = name;
    return true;
  }
  bool PushText(const char* text, const SlotName& name) {
    if (!Grow()) return false;
    SCRIPTSTACK& t = s_[n_++];
    t.kind = SK_STRING;
    t.value = 0;
    t.text = text;
    t.arraySize = 1;
    t.name = name;
    return true;
  }
  // A copy of a value; the text of an integer value is never read, so it is
  // not copied.
  static void Copy(SCRIPTSTACK& to, const SCRIPTSTACK& from) {
    to.kind = static_cast<uint8_t>(from.kind & ~SK_DECLARED);
    to.value = from.value;
    if (from.kind & SK_STRING) to.text = from.text;
    to.arraySize = from.arraySize;
    to.name = from.name;
  }
  bool PushCopy(int index) {
    if (!Grow()) return false;
    Copy(s_[n_], s_[index]);
    ++n_;
    return true;
  }
  int32_t PopInt() { return n_ > 0 ? s_[--n_].GetInt() : 0; }

  // Code access.
  bool Operand(int at, int32_t* v) {
    if (at < 0 || at + 4 > size_) return Stop("operand beyond the code");
    const uint8_t* p = code_ + at;
    *v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    return true;
  }
  bool JumpTarget(int operand, int32_t offset, int* target) {
    const int64_t t = static_cast<int64_t>(operand) + offset;
    if (t < 0 || t > size_) return Stop("jump outside the code");
    *target = static_cast<int>(t);
    return true;
  }
  bool Stop(const char* why) {
    ScriptLog("!!!ERROR!!!SCRIPT: %s at code %i; the run stops", why, op_pos_);
    stopped_ = true;
    return false;
  }

  // Reports.
  // Two or more values left above the frame at a statement boundary.
  void StackCheck(const char* text, int number) {
    if (n_ - base_ < 2) return;
    Store();
    if (later_) sc_.RuntimeError(op_pos_, text, number);
    else if (text[0] == '\'') sc_.StackError(Format("; in line %i", number), op_pos_);
    else sc_.StackError(text, op_pos_);
  }
  void VarReport(int stackIndex, const char* laterText, int number, const STRING& firstEditionLine) {
    Store();
    if (later_) sc_.StackError(op_pos_, stackIndex, laterText, number);
    else ScriptLog("%s", static_cast<const char*>(firstEditionLine));
  }

  bool Call(int32_t function);
  bool Return();
  bool Variable(int op, int32_t slot);
  bool Builtin(int code);

  SCRIPT& sc_;
  const int entry_;
  const bool later_;
  SCRIPTSTACK* s_ = nullptr;
  int n_ = 0;
  int cap_ = 0;
  const uint8_t* code_ = nullptr;
  uint8_t* writableCode_ = nullptr;
  int size_ = 0;
  int pc_ = 0;
  int op_pos_ = 0;
  int base_ = 0;
  int blockStart_ = 0;
  bool hasIndex_ = false;
  int32_t index_ = 0;
  int32_t spriteArgument_ = kNoSpriteArgument;
  int result_ = 0;
  bool stopped_ = false;
  SCRIPTSTACK returned_;
};

int SCRIPT::Run(int function, const char* pattern, int32_t a, int32_t b, int32_t c) {
  if (abort_ || code_.empty()) return 0;
  if (function < 0) function = mainIndex_;
  if (function < 0 || function >= names_.Count()) {
    ScriptLog("!!!ERROR!!! SCRIPT Call unexisted function %i", function);
    return 0;
  }
  const SCRIPTVAR f = names_[function];
  if (f.kind != SV_FUNCTION) {
    ScriptLog("!!!ERROR!!!SCRIPT: Call unexisted function %s()", static_cast<const char*>(names_.GetName(function)));
    return 0;
  }
  if (f.value < 0 || f.value >= static_cast<int>(code_.size())) {
    ScriptLog("!!!ERROR!!!SCRIPT: Undefined function %s()", static_cast<const char*>(names_.GetName(function)));
    return 0;
  }
  const int entry = stack_.Count();
  // The outermost frame: the count at entry and the code size as the return
  // position, so that returning from the run's function ends the loop.
  stack_.Push(SCRIPTSTACK(entry, SlotName()));
  stack_.Push(SCRIPTSTACK(static_cast<int32_t>(code_.size()), SlotName()));
  const int32_t args[3] = {a, b, c};
  int32_t spriteArgument = kNoSpriteArgument;
  for (int i = 0; i < 3; ++i) {
    const char kind = pattern && std::strlen(pattern) > static_cast<size_t>(i) ? pattern[i] : 'i';
    const bool sprite = kind == 'p' || kind == 's';
    if (kind == 'p' && spriteArgument == kNoSpriteArgument) spriteArgument = args[i];
    const int slot = f.firstParam + i;
    if (i >= f.count || slot < 0 || slot >= entry) continue;
    if (sprite) stack_[slot] = SCRIPTSTACK::Sprite(ValidSprite(args[i]) ? args[i] : 0, ArgumentName(function, i, true));
    else stack_[slot] = SCRIPTSTACK(args[i], ArgumentName(function, i, false));
  }
  ScriptMachine machine(*this, entry);
  const int result = machine.Execute(function, spriteArgument);
  if (stack_.Count() > entry) stack_.SetCount(entry);
  return result;
}

int ScriptMachine::Execute(int function, int32_t spriteArgument) {
  const unsigned generation = sc_.generation_;
  spriteArgument_ = spriteArgument;
  code_ = sc_.code_.data();
  writableCode_ = sc_.code_.data();
  size_ = static_cast<int>(sc_.code_.size());
  Load();
  base_ = n_;
  pc_ = blockStart_ = sc_.names_[function].value;
  int64_t budget = sc_.stepLimit_ > 0 ? sc_.stepLimit_ : INT64_MAX;

  while (pc_ < size_ && !stopped_) {
    op_pos_ = pc_;
    if (--budget < 0) {
      Stop("step limit reached");
      break;
    }
    if (n_ < base_) {
      Store();
      if (later_) sc_.RuntimeError(pc_, "pop, but not push", 0);
      else sc_.StackError("pop, but not push", pc_);
      if (n_ < entry_ + 2) {
        Stop("the stack lost the run's frame");
        break;
      }
    }
    const int op = code_[pc_++];
    int32_t v;
    int target;
    switch (op) {
      case OP_PUSH_INT:
        if (!Operand(pc_, &v)) break;
        pc_ += 4;
        PushInt(v, SlotName::IntConst());
        break;
      case OP_PUSH_STRING: {
        const void* zero = std::memchr(code_ + pc_, 0, size_ - pc_);
        if (!zero) {
          Stop("text beyond the code");
          break;
        }
        PushText(reinterpret_cast<const char*>(code_ + pc_), SlotName::StrConst());
        pc_ = static_cast<int>(static_cast<const uint8_t*>(zero) - code_) + 1;
        break;
      }
      case OP_NEG:
      case OP_NOT_BITS:
      case OP_NOT: {
        if (n_ <= 0) break;
        SCRIPTSTACK& t = s_[n_ - 1];
        if (later_ && t.IsSprite() && op != OP_NOT_BITS)
          Store(), sc_.RuntimeError(op_pos_, op == OP_NEG ? "'neg' operation with sprite" : "'not' operation with sprite", 0);
        t.SetInt(ScriptIntUnary(op, t.GetInt()));
        break;
      }
      case OP_DIV: case OP_MOD: case OP_ADD: case OP_SUB: case OP_XOR: case OP_OR: case OP_AND:
      case OP_EQ: case OP_LOGIC_OR: case OP_GT: case OP_LT: case OP_GE: case OP_LE: case OP_MUL:
      case OP_NE: case OP_LOGIC_AND: case OP_SHR: case OP_SHL: {
        if (n_ < 2) {
          Stop("binary operator without two values");
          break;
        }
        SCRIPTSTACK& left = s_[n_ - 2];
        const SCRIPTSTACK& right = s_[n_ - 1];
        if (later_ && op != OP_EQ && op != OP_NE && op != OP_LOGIC_OR && op != OP_LOGIC_AND) {
          if (left.IsSprite()) Store(), sc_.RuntimeError(op_pos_, "arithmetic operation with sprite", op);
          if (right.IsSprite()) Store(), sc_.RuntimeError(op_pos_, "arithmetic operation 2 with sprite", op);
        }
        if (!((left.kind | right.kind) & SK_STRING)) {
          // Both integers: the common case, without the string checks.
          int32_t r;
          ScriptIntBinary(op, left.value, right.value, &r);
          left.value = r;
          left.kind = SK_INT;
        } else {
          left.BinaryOp(op, right);
        }
        --n_;
        break;
      }
      case OP_IF:
      case OP_IFF: {
        if (!Operand(pc_, &v) || !JumpTarget(pc_, v, &target)) break;
        const int32_t test = PopInt();
        if (test == 0) {
          pc_ = target;
        } else {
          pc_ += 4;
          if (op == OP_IFF && blockStart_ >= 0 && blockStart_ + 5 <= size_) {
            // From now on control that reaches the block start jumps straight
            // to the false target: the test and its statement run once.
            const uint32_t jump = static_cast<uint32_t>(target - (blockStart_ + 1));
            writableCode_[blockStart_] = OP_JUMP;
            for (int i = 0; i < 4; ++i) writableCode_[blockStart_ + 1 + i] = static_cast<uint8_t>(jump >> (8 * i));
          }
        }
        if (op == OP_IF) StackCheck("if", 0);
        else StackCheck("iff", target);
        blockStart_ = pc_;
        n_ = base_;
        break;
      }
      case OP_LINE:
        if (!Operand(pc_, &v)) break;
        pc_ += 4;
        StackCheck("';' ", v);
        blockStart_ = pc_;
        n_ = base_;
        break;
      case OP_DROP:
        if (n_ > 0) --n_;
        break;
      case OP_JUMP:
        if (!Operand(pc_, &v) || !JumpTarget(pc_, v, &target)) break;
        pc_ = target;
        break;
      case OP_CALL:
        if (!Operand(pc_, &v)) break;
        pc_ += 4;
        Call(v);
        break;
      case OP_RETURN:
        Return();
        break;
      case OP_POST_INC: case OP_POST_DEC: case OP_PRE_INC: case OP_PRE_DEC: case OP_PUSH_VAR:
      case OP_ADDRESS: case OP_ASSIGN: case OP_ASSIGN_OP:
        if (!Operand(pc_, &v)) break;
        pc_ += 4;
        Variable(op, v);
        break;
      case OP_INDEX:
        index_ = PopInt();
        hasIndex_ = true;
        break;
      case OP_TO_STRING:
        if (n_ > 0) {
          SCRIPTSTACK& t = s_[n_ - 1];
          t.GetString();
          t.kind = SK_STRING;
        }
        break;
      case OP_TO_INT:
        if (n_ > 0) s_[n_ - 1].SetInt(s_[n_ - 1].GetInt());
        break;
      case OP_TO_SPRITE:
        if (n_ > 0) {
          SCRIPTSTACK& t = s_[n_ - 1];
          const int32_t handle = t.GetInt();
          if (handle != 0 && !sc_.ValidSprite(handle)) {
            ScriptLog("!!!ERROR!!!SCRIPT: (sprite) %i names no sprite", handle);
            t.SetInt(0);
          } else {
            t.SetSprite(handle);
          }
        }
        break;
      case OP_AND_JUMP:
      case OP_OR_JUMP: {
        if (!Operand(pc_, &v) || !JumpTarget(pc_, v, &target)) break;
        const bool nonZero = n_ > 0 && s_[n_ - 1].GetInt() != 0;
        pc_ = (nonZero == (op == OP_OR_JUMP)) ? target : pc_ + 4;
        break;
      }
      default:
        Builtin(op);
        if (sc_.generation_ != generation) {
          ScriptLog("!!!ERROR!!!SCRIPT: the script was unloaded by built-in %i; the run stops", op);
          return 0;
        }
        break;
    }
  }
  Store();
  return result_;
}

bool ScriptMachine::Call(int32_t function) {
  if (function < 0 || function >= sc_.names_.Count() || sc_.names_[function].kind != SV_FUNCTION)
    return Stop("call of no script function");
  const int32_t address = sc_.names_[function].value;
  if (address < 0 || address >= size_) {
    // A function that only has a prototype: reported, and the call gives 0.
    ScriptLog("!!!ERROR!!!SCRIPT: Undefined function %s()", static_cast<const char*>(sc_.names_.GetName(function)));
    return PushInt(0, SlotName());
  }
  if (!PushInt(base_, SlotName()) || !PushInt(pc_, SlotName())) return false;
  base_ = n_;
  pc_ = blockStart_ = address;
  return true;
}

bool ScriptMachine::Return() {
  StackCheck("return", 0);
  const bool value = n_ > base_;
  if (value) Copy(returned_, s_[n_ - 1]);
  n_ = base_;
  if (n_ < entry_ + 2) return Stop("return without a frame");
  const int32_t position = s_[n_ - 1].value;
  const int32_t callerBase = s_[n_ - 2].value;
  n_ -= 2;
  if (position < 0 || position > size_) return Stop("damaged call frame");
  if (position < size_ && (callerBase < entry_ + 2 || callerBase > n_)) return Stop("damaged call frame");
  if (position < size_) base_ = callerBase;
  pc_ = blockStart_ = position;
  if (value) {
    if (!Grow()) return false;
    Copy(s_[n_++], returned_);
  }
  if (position >= size_ && result_ == 0 && value && !returned_.IsString()) result_ = returned_.GetInt();
  return true;
}

bool ScriptMachine::Variable(int op, int32_t slot) {
  const bool indexed = hasIndex_;
  const int32_t index = index_;
  hasIndex_ = false;
  const bool assignOp = op == OP_ASSIGN_OP;
  uint8_t binary = 0;
  if (assignOp) {
    if (pc_ >= size_) return Stop("operand beyond the code");
    binary = code_[pc_++];
  }
  // What an operation that cannot be applied does: reads give 0 (or the empty
  // text), writes change nothing.
  auto notApplied = [&](bool stringSlot) {
    if (op == OP_ASSIGN) return true;
    if (assignOp && n_ > 0) --n_;
    return stringSlot ? PushText("", SlotName()) : PushInt(0, SlotName());
  };
  if (slot < 0 || slot >= n_) {
    VarReport(slot, "Invalid stack pointer number", slot, Format("!!!ERROR!!!SCRIPT: Invalid stack pointer number %i", slot));
    return notApplied(false);
  }
  const uint8_t slotKind = s_[slot].kind;
  const bool stringSlot = slotKind & SK_STRING;
  const bool loneString = stringSlot && !(slotKind & SK_ARRAY);

  if (indexed && loneString) {
    if (op == OP_ASSIGN) {
      // One character of the variable's own text.
      STRING& text = s_[slot].text;
      if (n_ <= 0) return true;
      if (index < 0 || index >= static_cast<int32_t>(text.Length())) {
        ScriptLog("!!!ERROR!!!SCRIPT: '%s' string index [%i] > string lentgh", s_[slot].name.c_str(), index);
      } else {
        text.SetAt(index, static_cast<char>(s_[n_ - 1].GetInt()));
      }
      return true;
    }
    if (later_) Store(), sc_.StackError(op_pos_, slot, "binar operator for string alone char", 0);
    else if (assignOp)
      ScriptLog("!!!ERROR!!!SCRIPT: '%s' binar operator for string array", s_[slot].name.c_str());
  }

  int element = slot;
  if (indexed) {
    const bool reference = slotKind & SK_REFERENCE;
    const int64_t first = reference ? s_[slot].value : slot;
    const int64_t e = first + index;
    if (e < 0 || e >= n_) {
      if (reference)
        VarReport(slot, "Invalid stack pointer number", static_cast<int>(first),
                  Format("!!!ERROR!!!SCRIPT: Invalid stack pointer to pointer number '%s'", s_[slot].name.c_str()));
      else
        VarReport(slot, "Invalid stack pointer number", slot,
                  Format("!!!ERROR!!!SCRIPT: Invalid stack pointer + array_index number %i+%i", slot, index));
      return notApplied(stringSlot);
    }
    const int32_t size = reference ? (first >= 0 && first < n_ ? s_[first].arraySize : 0) : s_[slot].arraySize;
    if (index < 0 || index >= size) {
      VarReport(slot, "Invalid array index", index,
                Format("!!!ERROR!!!SCRIPT: %s index [%i] error", s_[slot].name.c_str(), index));
      return notApplied(stringSlot);
    }
    element = static_cast<int>(e);
  }
  if (op != OP_ASSIGN && (s_[element].kind & SK_UNSET))
    VarReport(slot, "Variable not initialized", 0, Format("!!!ERROR!!!SCRIPT: %s not initialized", s_[slot].name.c_str()));

  switch (op) {
    case OP_POST_INC:
      if (!PushCopy(element)) return false;
      s_[element].Increment();
      return true;
    case OP_POST_DEC:
      if (!PushCopy(element)) return false;
      s_[element].Decrement();
      return true;
    case OP_PRE_INC:
      s_[element].Increment();
      return PushCopy(element);
    case OP_PRE_DEC:
      s_[element].Decrement();
      return PushCopy(element);
    case OP_PUSH_VAR:
      if (!indexed && (s_[element].kind & SK_ARRAY)) return PushInt(slot, SlotName());  // an array: its first slot
      return PushCopy(element);
    case OP_ADDRESS:
      return PushInt(SCRIPT::StorageHandle(element), SlotName());
    case OP_ASSIGN: {
      if (n_ <= 0) return true;
      SCRIPTSTACK& to = s_[element];
      SCRIPTSTACK& top = s_[n_ - 1];
      if (element == n_ - 1) return true;
      if (stringSlot) {
        to.kind &= static_cast<uint8_t>(~SK_UNSET);
        to.text = top.GetString();
      } else {
        to.kind &= static_cast<uint8_t>(~(SK_UNSET | SK_SPRITE));
        to.value = top.GetInt();
        if (top.IsSprite()) to.kind |= SK_SPRITE;
      }
      return true;
    }
    case OP_ASSIGN_OP: {
      if (n_ <= 0) return true;
      --n_;
      if (element == n_) return PushCopy(element);
      s_[element].BinaryOp(binary, s_[n_]);
      return PushCopy(element);
    }
  }
  return true;
}

bool ScriptMachine::Builtin(int code) {
  // The script deletes the sprite whose event is running.
  if (code == 84 && n_ > 0 && s_[n_ - 1].GetInt() == spriteArgument_) result_ = 1;
  const int before = n_;
  Store();
  CallExternFunction(sc_, code);
  Load();
  const int entry = sc_.ExternEntry(code);
  if (entry < 0) return true;
  const SCRIPTVAR& declaration = sc_.names_[entry];
  const int parameters = declaration.count;
  if (n_ == before - parameters + 1) return true;
  if (n_ == before - parameters) {
    if (declaration.flags & SV_VALUE_USED)
      ScriptLog("!!!ERROR!!!SCRIPT: %s() \xf4\xf3\xed\xea\xf6\xe8\xff \xed\xe5 \xe2\xe5\xf0\xed\xf3\xeb\xe0 "
                "\xe7\xed\xe0\xf7\xe5\xed\xe8\xe5",  // "%s() the function returned no value"
                static_cast<const char*>(sc_.names_.GetName(entry)));
    return true;
  }
  ScriptLog("!!!ERROR!!!SCRIPT: %s() pop \xed\xe5 \xf2\xee \xf7\xe8\xf1\xeb\xee "
            "\xef\xe0\xf0\xe0\xec\xe5\xf2\xf0\xee\xe2",  // "%s() popped the wrong number of parameters"
            static_cast<const char*>(sc_.names_.GetName(entry)));
  return true;
}
