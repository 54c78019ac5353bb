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
    if (n_ < cap_) return true;
    if (n_ - entry_ >= kRunStackLimit) {
      Stop("stack overflow");
      return false;
    }
    Store();
    sc_.stack_.CheckSize();
    cap_ = sc_.stack_.GetCapacity();
    s_ = &sc_.stack_[0];
    return true;
  }
  // An integer value. The name of an integer value is never shown (only
  // string values name themselves in messages), so it is not set.
  bool PushInt(int32_t v) {
    if (n_ >= cap_ && !Grow()) return false;
    SCRIPTSTACK& t = s_[n_++];
    t.kind = SK_INT;
    t.value = v;
    t.arraySize = 1;
    return true;
  }
  bool PushText(const char* text, const SlotName& name) {
    if (n_ >= cap_ && !Grow()) return false;
    SCRIPTSTACK& t = s_[n_++];
    t.kind = SK_STRING;
    t.value = 0;
    t.text = text;
    t.arraySize = 1;
    t.name = name;
    return true;
  }
  // A copy of a value. The text and the name of an integer value are never
  // read, so only a string value's are copied.
  static void Copy(SCRIPTSTACK& to, const SCRIPTSTACK& from) {
    to.kind = static_cast<uint8_t>(from.kind & ~SK_DECLARED);
    to.value = from.value;
    to.arraySize = from.arraySize;
    if (from.kind & SK_STRING) {
      to.text = from.text;
      to.name = from.name;
    }
  }
  bool PushCopy(int index) {
    if (n_ >= cap_ && !Grow()) return false;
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

// Superinstructions: sequences that statements compile to again and again
// (a loop's test, a statement's end followed by a jump, "i++;", "a += b;",
// "a = b;") run as one step when their values are plain integers. The table
// marks, per code position, which sequence starts there; the machine checks
// every condition when it runs one and otherwise runs the opcodes one by one.
enum : uint8_t {
  FUSE_NONE,
  FUSE_TEST,             // [36 a][1 c | 36 b][compare][24 jump]
  FUSE_LINE_JUMP,        // [25 line][28 jump]
  FUSE_STEP_LINE,        // [32 | 33 a][25 line]
  FUSE_ASSIGN_OP_LINE,   // [1 c | 36 b][39 a op][25 line]
  FUSE_ASSIGN_LINE,      // [1 c | 36 b][38 a][25 line]
};

void SCRIPT::BuildFusedOps() {
  const int size = static_cast<int>(code_.size());
  fused_.assign(size, FUSE_NONE);
  const uint8_t* c = code_.data();
  auto compare = [](uint8_t op) {
    return op == OP_EQ || op == OP_NE || op == OP_GT || op == OP_LT || op == OP_GE || op == OP_LE;
  };
  for (int p = 0; p < size; ++p) {
    const uint8_t op = c[p];
    const bool value = op == OP_PUSH_INT || op == OP_PUSH_VAR;
    if (op == OP_PUSH_VAR && p + 16 <= size && value && (c[p + 5] == OP_PUSH_INT || c[p + 5] == OP_PUSH_VAR) &&
        compare(c[p + 10]) && c[p + 11] == OP_IF)
      fused_[p] = FUSE_TEST;
    else if (op == OP_LINE && p + 10 <= size && c[p + 5] == OP_JUMP)
      fused_[p] = FUSE_LINE_JUMP;
    else if ((op == OP_POST_INC || op == OP_POST_DEC) && p + 10 <= size && c[p + 5] == OP_LINE)
      fused_[p] = FUSE_STEP_LINE;
    else if (value && p + 16 <= size && c[p + 5] == OP_ASSIGN_OP && c[p + 10] >= OP_DIV && c[p + 10] <= OP_SHL &&
             c[p + 11] == OP_LINE)
      fused_[p] = FUSE_ASSIGN_OP_LINE;
    else if (value && p + 15 <= size && c[p + 5] == OP_ASSIGN && c[p + 10] == OP_LINE)
      fused_[p] = FUSE_ASSIGN_LINE;
  }
}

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

  // The loop keeps the machine's state in locals: stores through the value
  // stack's byte-sized kinds would otherwise make the compiler reload every
  // member after each of them. The helpers work on the members, so the state
  // goes out before and comes back in after each helper.
  int pc = pc_, n = n_, base = base_, cap = cap_;
  SCRIPTSTACK* s = s_;
  const uint8_t* const code = code_;
  const int size = size_;
  if (sc_.fused_.size() != static_cast<size_t>(size)) sc_.BuildFusedOps();
  uint8_t* const fused = sc_.fused_.data();
  bool hasIndex = hasIndex_;
#define GW_OUT() (pc_ = pc, n_ = n, base_ = base, cap_ = cap, s_ = s, hasIndex_ = hasIndex)
#define GW_IN() (pc = pc_, n = n_, base = base_, cap = cap_, s = s_, hasIndex = hasIndex_, stopped_ ? (pc = size) : 0)
#define GW_HELPER(call) (GW_OUT(), (call), GW_IN())
  auto operand = [&](int32_t* v) {
    if (pc + 4 > size) {
      GW_HELPER(Stop("operand beyond the code"));
      return false;
    }
    const uint8_t* p = code + pc;
    *v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    return true;
  };
  auto jump = [&](int32_t offset, int* target) {
    const int64_t t = static_cast<int64_t>(pc) + offset;
    if (t < 0 || t > size) {
      GW_HELPER(Stop("jump outside the code"));
      return false;
    }
    *target = static_cast<int>(t);
    return true;
  };
  auto room = [&]() { return n < cap || (GW_HELPER(Grow()), !stopped_); };
  auto at = [&](int p) {
    return static_cast<int32_t>(static_cast<uint32_t>(code[p]) | static_cast<uint32_t>(code[p + 1]) << 8 |
                                static_cast<uint32_t>(code[p + 2]) << 16 | static_cast<uint32_t>(code[p + 3]) << 24);
  };
  auto plainInt = [&](int32_t slot) {
    return static_cast<uint32_t>(slot) < static_cast<uint32_t>(n) &&
           (s[slot].kind & (SK_STRING | SK_ARRAY | SK_UNSET | SK_SPRITE | SK_INT)) == SK_INT;
  };
  // The value of [1 c] or [36 b] at p when it is a plain integer.
  auto simpleValue = [&](int p, int32_t* value) {
    if (code[p] == OP_PUSH_INT) {
      *value = at(p + 1);
      return true;
    }
    const int32_t slot = at(p + 1);
    if (!plainInt(slot)) return false;
    *value = s[slot].value;
    return true;
  };

  // Threaded dispatch: every handler ends with its own jump to the next
  // opcode's handler, which predicts far better than one shared jump.
  static void* table[256];
  static bool tableMade = false;
  if (!tableMade) {
    for (int i = 0; i < 256; ++i) table[i] = &&L_default;
    table[OP_ADD] = &&L_OP_ADD;
    table[OP_ADDRESS] = &&L_OP_ADDRESS;
    table[OP_AND] = &&L_OP_AND;
    table[OP_AND_JUMP] = &&L_OP_AND_JUMP;
    table[OP_ASSIGN] = &&L_OP_ASSIGN;
    table[OP_ASSIGN_OP] = &&L_OP_ASSIGN_OP;
    table[OP_CALL] = &&L_OP_CALL;
    table[OP_DIV] = &&L_OP_DIV;
    table[OP_DROP] = &&L_OP_DROP;
    table[OP_EQ] = &&L_OP_EQ;
    table[OP_GE] = &&L_OP_GE;
    table[OP_GT] = &&L_OP_GT;
    table[OP_IF] = &&L_OP_IF;
    table[OP_IFF] = &&L_OP_IFF;
    table[OP_INDEX] = &&L_OP_INDEX;
    table[OP_JUMP] = &&L_OP_JUMP;
    table[OP_LE] = &&L_OP_LE;
    table[OP_LINE] = &&L_OP_LINE;
    table[OP_LOGIC_AND] = &&L_OP_LOGIC_AND;
    table[OP_LOGIC_OR] = &&L_OP_LOGIC_OR;
    table[OP_LT] = &&L_OP_LT;
    table[OP_MOD] = &&L_OP_MOD;
    table[OP_MUL] = &&L_OP_MUL;
    table[OP_NE] = &&L_OP_NE;
    table[OP_NEG] = &&L_OP_NEG;
    table[OP_NOT] = &&L_OP_NOT;
    table[OP_NOT_BITS] = &&L_OP_NOT_BITS;
    table[OP_OR] = &&L_OP_OR;
    table[OP_OR_JUMP] = &&L_OP_OR_JUMP;
    table[OP_POST_DEC] = &&L_OP_POST_DEC;
    table[OP_POST_INC] = &&L_OP_POST_INC;
    table[OP_PRE_DEC] = &&L_OP_PRE_DEC;
    table[OP_PRE_INC] = &&L_OP_PRE_INC;
    table[OP_PUSH_INT] = &&L_OP_PUSH_INT;
    table[OP_PUSH_STRING] = &&L_OP_PUSH_STRING;
    table[OP_PUSH_VAR] = &&L_OP_PUSH_VAR;
    table[OP_RETURN] = &&L_OP_RETURN;
    table[OP_SHL] = &&L_OP_SHL;
    table[OP_SHR] = &&L_OP_SHR;
    table[OP_SUB] = &&L_OP_SUB;
    table[OP_TO_INT] = &&L_OP_TO_INT;
    table[OP_TO_SPRITE] = &&L_OP_TO_SPRITE;
    table[OP_TO_STRING] = &&L_OP_TO_STRING;
    table[OP_XOR] = &&L_OP_XOR;
    tableMade = true;
  }
  int op = 0;
  int32_t v;
  int target;
#define GW_NEXT()                               \
  do {                                          \
    if (pc >= size) goto finished;              \
    op_pos_ = pc;                               \
    if (--budget < 0) goto outOfSteps;          \
    if (n < base) goto underflow;               \
    op = code[pc++];                            \
    goto* table[op];                            \
  } while (0)
  GW_NEXT();
underflow:
  GW_OUT();
  Store();
  if (later_) sc_.RuntimeError(pc, "pop, but not push", 0);
  else sc_.StackError("pop, but not push", pc);
  if (n < entry_ + 2) Stop("the stack lost the run's frame");
  GW_IN();
  if (stopped_) goto finished;
  op = code[pc++];
  goto* table[op];
outOfSteps:
  GW_HELPER(Stop("step limit reached"));
  goto finished;
fusedEntry:
  // The superinstruction at p (its first opcode is already counted), or the
  // opcode alone when the sequence's conditions do not hold.
  {
    const int p = pc - 1;
    int32_t a, b, r;
    if (hasIndex || n != base) goto fusedFailed;
    
    switch (fused[p]) {
      case FUSE_TEST: {
        if (budget < 3 || !simpleValue(p, &a) || !simpleValue(p + 5, &b)) goto fusedFailed;
        const int64_t target = static_cast<int64_t>(p) + 12 + at(p + 12);
        if (target < 0 || target > size) goto fusedFailed;
        ScriptIntBinary(code[p + 10], a, b, &r);
        pc = r ? p + 16 : static_cast<int>(target);
        budget -= 3;
        blockStart_ = pc;
        GW_NEXT();
      }
      case FUSE_LINE_JUMP: {
        if (budget < 1) goto fusedFailed;
        const int64_t target = static_cast<int64_t>(p) + 6 + at(p + 6);
        if (target < 0 || target > size) goto fusedFailed;
        blockStart_ = p + 5;
        pc = static_cast<int>(target);
        budget -= 1;
        GW_NEXT();
      }
      case FUSE_STEP_LINE: {
        const int32_t slot = at(p + 1);
        if (budget < 1 || !plainInt(slot)) goto fusedFailed;
        s[slot].value = ScriptWrap(static_cast<uint32_t>(s[slot].value) + (code[p] == OP_POST_INC ? 1u : ~0u));
        pc = blockStart_ = p + 10;
        budget -= 1;
        GW_NEXT();
      }
      case FUSE_ASSIGN_OP_LINE: {
        const int32_t slot = at(p + 6);
        if (budget < 2 || !plainInt(slot) || !simpleValue(p, &b)) goto fusedFailed;
        ScriptIntBinary(code[p + 10], s[slot].value, b, &r);
        s[slot].value = r;
        s[slot].kind = SK_INT;
        pc = blockStart_ = p + 16;
        budget -= 2;
        GW_NEXT();
      }
      case FUSE_ASSIGN_LINE: {
        const int32_t slot = at(p + 6);
        if (budget < 2 || static_cast<uint32_t>(slot) >= static_cast<uint32_t>(n) || (s[slot].kind & SK_STRING) ||
            !simpleValue(p, &b))
          goto fusedFailed;
        s[slot].kind &= static_cast<uint8_t>(~(SK_UNSET | SK_SPRITE));
        s[slot].value = b;
        pc = blockStart_ = p + 15;
        budget -= 2;
        GW_NEXT();
      }
      default:
        goto fusedFailed;
    }
  }
fusedFailed:
  switch (op) {
    case OP_PUSH_INT: goto L_OP_PUSH_INT_plain;
    case OP_PUSH_VAR: goto L_OP_PUSH_VAR_plain;
    case OP_LINE: goto L_OP_LINE_plain;
    default: goto L_OP_STEP_plain;
  }
  {
      L_OP_PUSH_INT:
        if (fused[pc - 1]) goto fusedEntry;
      L_OP_PUSH_INT_plain:
        if (!operand(&v) || !room()) GW_NEXT();
        pc += 4;
        s[n].kind = SK_INT;
        s[n].value = v;
        s[n].arraySize = 1;
        ++n;
        GW_NEXT();
      L_OP_PUSH_STRING:
{
        const void* zero = std::memchr(code + pc, 0, size - pc);
        if (!zero) {
          GW_HELPER(Stop("text beyond the code"));
          GW_NEXT();
        }
        GW_HELPER(PushText(reinterpret_cast<const char*>(code + pc), SlotName::StrConst()));
        pc = static_cast<int>(static_cast<const uint8_t*>(zero) - code) + 1;
        GW_NEXT();
      }
      L_OP_NEG:
      L_OP_NOT_BITS:
      L_OP_NOT:
{
        if (n <= 0) GW_NEXT();
        SCRIPTSTACK& t = s[n - 1];
        if (later_ && t.IsSprite() && op != OP_NOT_BITS)
          GW_HELPER((Store(), sc_.RuntimeError(op_pos_, op == OP_NEG ? "'neg' operation with sprite"
                                                                     : "'not' operation with sprite", 0)));
        t.SetInt(ScriptIntUnary(op, t.GetInt()));
        GW_NEXT();
      }
      L_OP_DIV:
      L_OP_MOD:
      L_OP_ADD:
      L_OP_SUB:
      L_OP_XOR:
      L_OP_OR:
      L_OP_AND:
      L_OP_EQ:
      L_OP_LOGIC_OR:
      L_OP_GT:
      L_OP_LT:
      L_OP_GE:
      L_OP_LE:
      L_OP_MUL:
      L_OP_NE:
      L_OP_LOGIC_AND:
      L_OP_SHR:
      L_OP_SHL:
{
        if (n < 2) {
          GW_HELPER(Stop("binary operator without two values"));
          GW_NEXT();
        }
        SCRIPTSTACK& left = s[n - 2];
        const SCRIPTSTACK& right = s[n - 1];
        if (later_ && op != OP_EQ && op != OP_NE && op != OP_LOGIC_OR && op != OP_LOGIC_AND) {
          if (left.IsSprite()) GW_HELPER((Store(), sc_.RuntimeError(op_pos_, "arithmetic operation with sprite", op)));
          if (right.IsSprite()) GW_HELPER((Store(), sc_.RuntimeError(op_pos_, "arithmetic operation 2 with sprite", op)));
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
        --n;
        GW_NEXT();
      }
      L_OP_IF:
      L_OP_IFF:
{
        if (!operand(&v) || !jump(v, &target)) GW_NEXT();
        const int32_t test = n > 0 ? (--n, (s[n].kind & SK_STRING) ? s[n].GetInt() : s[n].value) : 0;
        if (test == 0) {
          pc = target;
        } else {
          pc += 4;
          if (op == OP_IFF && blockStart_ >= 0 && blockStart_ + 5 <= size) {
            // From now on control that reaches the block start jumps straight
            // to the false target: the test and its statement run once.
            const uint32_t to = static_cast<uint32_t>(target - (blockStart_ + 1));
            // Superinstructions that overlap the rewritten bytes no longer hold.
            for (int i = blockStart_ > 16 ? blockStart_ - 16 : 0; i < blockStart_ + 5; ++i) fused[i] = FUSE_NONE;
            writableCode_[blockStart_] = OP_JUMP;
            for (int i = 0; i < 4; ++i) writableCode_[blockStart_ + 1 + i] = static_cast<uint8_t>(to >> (8 * i));
          }
        }
        if (n - base >= 2) GW_HELPER(StackCheck(op == OP_IF ? "if" : "iff", op == OP_IF ? 0 : target));
        blockStart_ = pc;
        n = base;
        GW_NEXT();
      }
      L_OP_LINE:
        if (fused[pc - 1]) goto fusedEntry;
      L_OP_LINE_plain:
        if (!operand(&v)) GW_NEXT();
        pc += 4;
        if (n - base >= 2) GW_HELPER(StackCheck("';' ", v));
        blockStart_ = pc;
        n = base;
        GW_NEXT();
      L_OP_DROP:
        if (n > 0) --n;
        GW_NEXT();
      L_OP_JUMP:
        if (!operand(&v) || !jump(v, &target)) GW_NEXT();
        pc = target;
        GW_NEXT();
      L_OP_CALL:
        if (!operand(&v)) GW_NEXT();
        pc += 4;
        GW_HELPER(Call(v));
        GW_NEXT();
      L_OP_RETURN:
        GW_HELPER(Return());
        GW_NEXT();
      L_OP_PUSH_VAR:
        if (fused[pc - 1]) goto fusedEntry;
      L_OP_PUSH_VAR_plain:
        if (!operand(&v)) GW_NEXT();
        pc += 4;
        // A plain integer variable without an index: the common case.
        if (!hasIndex && static_cast<uint32_t>(v) < static_cast<uint32_t>(n) &&
            !(s[v].kind & (SK_STRING | SK_ARRAY | SK_UNSET))) {
          if (!room()) GW_NEXT();
          const SCRIPTSTACK& from = s[v];
          SCRIPTSTACK& to = s[n++];
          to.kind = static_cast<uint8_t>(from.kind & ~SK_DECLARED);
          to.value = from.value;
          to.arraySize = from.arraySize;
          GW_NEXT();
        }
        GW_HELPER(Variable(op, v));
        GW_NEXT();
      L_OP_ASSIGN:
        if (!operand(&v)) GW_NEXT();
        pc += 4;
        if (!hasIndex && static_cast<uint32_t>(v) < static_cast<uint32_t>(n - 1) && !(s[v].kind & SK_STRING) &&
            !(s[n - 1].kind & SK_STRING)) {
          SCRIPTSTACK& to = s[v];
          const SCRIPTSTACK& top = s[n - 1];
          to.kind = static_cast<uint8_t>((to.kind & ~(SK_UNSET | SK_SPRITE)) | (top.kind & SK_SPRITE));
          to.value = top.value;
          GW_NEXT();
        }
        GW_HELPER(Variable(op, v));
        GW_NEXT();
      L_OP_POST_INC:
      L_OP_POST_DEC:
        if (fused[pc - 1]) goto fusedEntry;
      L_OP_STEP_plain:
        if (!operand(&v)) GW_NEXT();
        pc += 4;
        if (!hasIndex && static_cast<uint32_t>(v) < static_cast<uint32_t>(n) &&
            (s[v].kind & (SK_STRING | SK_ARRAY | SK_UNSET | SK_INT)) == SK_INT) {
          if (!room()) GW_NEXT();
          SCRIPTSTACK& el = s[v];
          SCRIPTSTACK& to = s[n++];
          to.kind = static_cast<uint8_t>(el.kind & ~SK_DECLARED);
          to.value = el.value;
          to.arraySize = el.arraySize;
          el.kind &= static_cast<uint8_t>(~SK_SPRITE);
          el.value = ScriptWrap(static_cast<uint32_t>(el.value) + (op == OP_POST_INC ? 1u : ~0u));
          GW_NEXT();
        }
        GW_HELPER(Variable(op, v));
        GW_NEXT();
      L_OP_ASSIGN_OP:
        if (!operand(&v)) GW_NEXT();
        if (!hasIndex && pc + 4 < size && n >= 1 && static_cast<uint32_t>(v) < static_cast<uint32_t>(n - 1) &&
            !((s[v].kind | s[n - 1].kind) & (SK_STRING | SK_UNSET)) && code[pc + 4] >= OP_DIV &&
            code[pc + 4] <= OP_SHL) {
          // Both integers: the element becomes a plain integer, and its copy
          // replaces the right operand on the stack.
          SCRIPTSTACK& el = s[v];
          int32_t r;
          ScriptIntBinary(code[pc + 4], el.value, s[n - 1].value, &r);
          pc += 5;
          el.value = r;
          el.kind = SK_INT;
          SCRIPTSTACK& to = s[n - 1];
          to.kind = SK_INT;
          to.value = r;
          to.arraySize = el.arraySize;
          GW_NEXT();
        }
        pc += 4;
        GW_HELPER(Variable(op, v));
        GW_NEXT();
      L_OP_PRE_INC:
      L_OP_PRE_DEC:
      L_OP_ADDRESS:
        if (!operand(&v)) GW_NEXT();
        pc += 4;
        GW_HELPER(Variable(op, v));
        GW_NEXT();
      L_OP_INDEX:
        index_ = n > 0 ? (--n, (s[n].kind & SK_STRING) ? s[n].GetInt() : s[n].value) : 0;
        hasIndex = true;
        GW_NEXT();
      L_OP_TO_STRING:
        if (n > 0) {
          SCRIPTSTACK& t = s[n - 1];
          if (t.kind & SK_INT) t.name = SlotName();  // an integer's name was never kept
          t.GetString();
          t.kind = SK_STRING;
        }
        GW_NEXT();
      L_OP_TO_INT:
        if (n > 0) s[n - 1].SetInt(s[n - 1].GetInt());
        GW_NEXT();
      L_OP_TO_SPRITE:
        if (n > 0) {
          SCRIPTSTACK& t = s[n - 1];
          const int32_t handle = t.GetInt();
          if (handle != 0 && !sc_.ValidSprite(handle)) {
            ScriptLog("!!!ERROR!!!SCRIPT: (sprite) %i names no sprite", handle);
            t.SetInt(0);
          } else {
            t.SetSprite(handle);
          }
        }
        GW_NEXT();
      L_OP_AND_JUMP:
      L_OP_OR_JUMP:
{
        if (!operand(&v) || !jump(v, &target)) GW_NEXT();
        const bool nonZero = n > 0 && s[n - 1].GetInt() != 0;
        pc = (nonZero == (op == OP_OR_JUMP)) ? target : pc + 4;
        GW_NEXT();
      }
      L_default:
        GW_HELPER(Builtin(op));
        if (sc_.generation_ != generation) {
          ScriptLog("!!!ERROR!!!SCRIPT: the script was unloaded by built-in %i; the run stops", op);
          return 0;
        }
        GW_NEXT();
  }
finished:
#undef GW_NEXT
#undef GW_HELPER
#undef GW_IN
#undef GW_OUT
  n_ = n;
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
    return PushInt(0);
  }
  if (!PushInt(base_) || !PushInt(pc_)) return false;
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
    return stringSlot ? PushText("", SlotName()) : PushInt(0);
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
      if (!indexed && (s_[element].kind & SK_ARRAY)) return PushInt(slot);  // an array: its first slot
      return PushCopy(element);
    case OP_ADDRESS:
      return PushInt(SCRIPT::StorageHandle(element));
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
