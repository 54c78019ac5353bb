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
#include <memory>
#include <utility>

#include "engine/foundation/edition.h"
#include "engine/script/machine_code.h"
#include "engine/script/opcodes.h"
#include "engine/script/script.h"
#include "engine/script/script_arith.h"
#include "engine/script/script_log.h"

namespace {

// Values above a run's entry beyond which a run stops (runaway recursion).
constexpr int kRunStackLimit = 4000000;
// What a run's sprite argument is when no argument is a sprite.
constexpr int32_t kNoSpriteArgument = 0x7FFFFFFF;

// A built-in that reads a value of a sprite, run on the value in place: when
// its argument on top of the frame is a live sprite, the argument becomes the
// int result (as the host's pop and push of it would leave the slot) and the
// call is done; anything else is left to the host's call, which reports it.
__attribute__((always_inline)) inline bool ReadSpriteInPlace(const ScriptIns& ins, SCRIPTSTACK* s, int n, int base) {
  if (!ins.reader || n <= base) return false;
  SCRIPTSTACK& top = s[n - 1];
  int32_t value;
  if ((top.kind & (SK_SPRITE | SK_STRING)) != SK_SPRITE || !ins.reader(top.value, &value)) return false;
  top.kind = SK_INT;
  top.value = value;
  top.arraySize = 1;
  if (!top.name.empty()) top.name = SlotName();
  return true;
}

}  // namespace

int CallExternFunction(SCRIPT& script, int code) {
  if (ScriptHost* host = script.Host()) return host->ExternFunction(script, code);
  ScriptLog("!!!ERROR!!!LOGIC: Unknown extern Function %i", code);
  return 0;
}

void SCRIPT::StackError(const STRING& text, int position) {
  ScriptLog("!!!ERROR!!!SCRIPT: '%s' stack error %i", static_cast<const char*>(text), position);
}

// Per built-in code, the first name-table entry that declares it (-1 for
// none) with its parameter count.
void SCRIPT::MakeExternEntries() {
  externEntries_.assign(256, ExternDeclaration{-1, 0});
  for (int i = 0; i < names_.Count(); ++i) {
    const SCRIPTVAR& v = names_[i];
    if (v.kind == SV_EXTERN && v.value >= 0 && v.value < 256 && externEntries_[v.value].entry < 0)
      externEntries_[v.value] = ExternDeclaration{i, v.count};
  }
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
// Whether the test record's comparison of its variable with its chain holds
// (TEST_VE, STEP_TEST_VE); the variables are plain integers.
static __attribute__((noinline)) bool ChainTestHolds(const ScriptIns& ins, const SCRIPTSTACK* s) {
  const int32_t y1 = (ins.modes & 1) ? s[ins.b].value : ins.b;
  const int32_t y2 = (ins.modes & 2) ? s[ins.g].value : ins.g;
  int32_t y = ScriptIntOp(ins.op, y1, y2);
  if (ins.op2) y = ScriptIntOp(ins.op2, y, (ins.modes & 4) ? s[ins.h].value : ins.h);
  const int32_t x = s[ins.a].value;
  return (ins.modes >> (3 + (x > y) - (x < y) + 1)) & 1;
}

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
  // 0 for equal texts, 1 for different ones: what the string tests, which
  // are == and != only, compare with 0.
  static int TextsDiffer(const STRING& a, const STRING& b) { return a == b ? 0 : 1; }
  // A copy of a value. The text and the name of an integer value are never
  // read, so only a string value's are copied (its text is shared, not
  // copied).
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
  // Opcode 38 with an index on a string that is no array: writes the low
  // byte of the top into the text, when the index lies inside it.
  bool AssignCharacter(int32_t slot, int32_t index);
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
  const unsigned generation = generation_;
  ScriptMachine machine(*this, entry);
  const int result = machine.Execute(function, spriteArgument);
  // A built-in that loaded another script ended the run: the stack is the
  // new script's now.
  if (generation_ == generation && stack_.Count() > entry) stack_.SetCount(entry);
  return result;
}

// The function entries a translation calls: per name-table index, the code
// address of a script function with a body, -1 for anything else.
std::vector<int32_t> SCRIPT::FunctionEntries() const {
  std::vector<int32_t> entries(static_cast<size_t>(names_.Count()), -1);
  for (int i = 0; i < names_.Count(); ++i) {
    const SCRIPTVAR& v = names_[i];
    if (v.kind == SV_FUNCTION && v.value >= 0 && v.value < static_cast<int>(code_.size())) entries[i] = v.value;
  }
  return entries;
}

// The built-ins a translation runs in place: per code, the host's reader of
// it, where the script declares the built-in with the one parameter a reader
// takes (a call declared otherwise goes through the host, and the machine
// reports the count after it).
std::vector<ScriptHost::SpriteReader> SCRIPT::SpriteReaders() {
  std::vector<ScriptHost::SpriteReader> readers;
  if (!host_) return readers;
  readers.assign(256, nullptr);
  for (int code = 0; code < 256; ++code) {
    const ExternDeclaration& declared = ExternEntry(code);
    if (declared.entry < 0 || declared.parameters == 1) readers[static_cast<size_t>(code)] = host_->ReaderOf(code);
  }
  return readers;
}

// The machine runs the script's translation (machine_code.h): one record per
// code position that control reaches, each with a fast path for plain
// integers and the stack as the compiler leaves it. Whatever a fast path does
// not cover (strings, sprites, unassigned values, bad indexes, stack errors,
// built-ins, damaged code, the end of the step budget) falls back to the byte
// interpreter below, which runs the record's first opcode with every check and
// report and then goes on with the record of the next position. A record whose
// merged sequence keeps falling back is translated again as its first opcode
// alone.
int ScriptMachine::Execute(int function, int32_t spriteArgument) {
  static const void* const kHandlers[SI_COUNT] = {
#define GW_SCRIPT_INS(name) &&L_##name,
#include "engine/script/machine_kinds.h"
#undef GW_SCRIPT_INS
  };
  // How often a merged record may fall back before it is split up.
  constexpr int kMergedFailLimit = 8;
  // Kind bits a value read as a plain integer operand must not have.
  constexpr uint8_t kNotArith = SK_STRING | SK_ARRAY | SK_UNSET | SK_SPRITE;

  const unsigned generation = sc_.generation_;
  const SlotName& strConst = SlotName::StrConst();  // the name of every pushed text
  spriteArgument_ = spriteArgument;
  code_ = sc_.code_.data();
  writableCode_ = sc_.code_.data();
  size_ = static_cast<int>(sc_.code_.size());
  Load();
  base_ = n_;
  pc_ = blockStart_ = sc_.names_[function].value;
  int64_t budget = sc_.stepLimit_ > 0 ? sc_.stepLimit_ : INT64_MAX;
  bool plain = sc_.plainExecution_;
  ScriptTranslation* tr = nullptr;
  if (!plain) {
    // The slots below the first run's entry are the script's variables. A run
    // keeps its stack at or above its frame, which lies above its entry, so
    // records need not check such slots against the stack count; a run that
    // starts below them (the stack lost values) goes without the translation.
    if (!sc_.translation_)
      sc_.translation_ = std::make_unique<ScriptTranslation>(code_, size_, entry_, sc_.FunctionEntries(), kHandlers,
                                                             sc_.SpriteReaders());
    tr = sc_.translation_.get();
    if (entry_ < tr->Slots()) plain = true;
  }

  // The loop keeps the machine's state in locals: stores through the value
  // stack's byte-sized kinds would otherwise make the compiler reload every
  // member after each of them. The helpers work on the members, so the state
  // goes out before and comes back in after each helper.
  int pc = pc_, n = n_, base = base_, cap = cap_, bs = blockStart_;
  SCRIPTSTACK* s = s_;
  const uint8_t* const code = code_;
  const int size = size_;
  const int frameFloor = entry_ + 2;
  bool hasIndex = hasIndex_;
  // The record being run; before the first, a record of no code, so that the
  // dispatch's guess (the record after this one) is always an address.
  ScriptIns none;
  ScriptIns* ip = &none;
  ScriptIns* came = nullptr;  // the record before ip, a guess at where ip goes
  // A return's value.
  bool retValue = false;
  uint8_t retKind = 0;
  int32_t retInt = 0, retSize = 1;
#define GW_OUT() (pc_ = pc, n_ = n, base_ = base, cap_ = cap, s_ = s, hasIndex_ = hasIndex, blockStart_ = bs)
#define GW_IN()                                                                                        \
  (pc = pc_, n = n_, base = base_, cap = cap_, s = s_, hasIndex = hasIndex_, bs = blockStart_, \
   stopped_ ? (pc = size) : 0)
#define GW_HELPER(call) (GW_OUT(), (call), GW_IN())
// A built-in's call: Builtin reads the stack count and pointer and changes
// only the stack (count, capacity and pointer) of the machine's state, and
// nothing else looks at that state while the built-in runs, so only those go
// out and come back.
#define GW_BUILTIN(code) (n_ = n, s_ = s, Builtin(code), n = n_, cap = cap_, s = s_)
// The int operand at pc; code that ends within it stops the run.
#define GW_OPERAND(v)                                                                                       \
  do {                                                                                                      \
    if (pc + 4 > size) {                                                                                    \
      GW_HELPER(Stop("operand beyond the code"));                                                           \
      GW_NEXT();                                                                                            \
    }                                                                                                       \
    (v) = static_cast<int32_t>(static_cast<uint32_t>(code[pc]) | static_cast<uint32_t>(code[pc + 1]) << 8 | \
                               static_cast<uint32_t>(code[pc + 2]) << 16 |                                  \
                               static_cast<uint32_t>(code[pc + 3]) << 24);                                  \
  } while (0)
// The target of the jump operand v at pc; one outside the code stops the run.
#define GW_TARGET(v, target)                                  \
  do {                                                        \
    const int64_t t_ = static_cast<int64_t>(pc) + (v);        \
    if (t_ < 0 || t_ > size) {                                \
      GW_HELPER(Stop("jump outside the code"));               \
      GW_NEXT();                                              \
    }                                                         \
    (target) = static_cast<int>(t_);                          \
  } while (0)
// Room for one more value; a stack that cannot grow stops the run.
#define GW_ROOM()                    \
  do {                               \
    if (n >= cap) {                  \
      GW_HELPER(Grow());             \
      if (stopped_) GW_NEXT();       \
    }                                \
  } while (0)

  // The byte interpreter's dispatch: one handler per opcode.
  static void* table[256];
  static bool tableMade = false;
  if (!tableMade) {
    for (int i = 0; i < 256; ++i) table[i] = &&G_BUILTIN;
    table[OP_PUSH_INT] = &&G_PUSH_INT;
    table[OP_PUSH_STRING] = &&G_PUSH_STRING;
    for (int i = OP_NEG; i <= OP_NOT; ++i) table[i] = &&G_UNARY;
    for (int i = OP_DIV; i <= OP_SHL; ++i) table[i] = &&G_BINARY;
    table[OP_IF] = &&G_IF;
    table[OP_IFF] = &&G_IF;
    table[OP_LINE] = &&G_LINE;
    table[OP_DROP] = &&G_DROP;
    table[OP_JUMP] = &&G_JUMP;
    table[OP_CALL] = &&G_CALL;
    table[OP_RETURN] = &&G_RETURN;
    table[OP_POST_INC] = &&G_POST_STEP;
    table[OP_POST_DEC] = &&G_POST_STEP;
    table[OP_PRE_INC] = &&G_VARIABLE;
    table[OP_PRE_DEC] = &&G_VARIABLE;
    table[OP_PUSH_VAR] = &&G_PUSH_VAR;
    table[OP_ADDRESS] = &&G_VARIABLE;
    table[OP_ASSIGN] = &&G_ASSIGN;
    table[OP_ASSIGN_OP] = &&G_ASSIGN_OP;
    table[OP_INDEX] = &&G_INDEX;
    table[OP_TO_STRING] = &&G_TO_STRING;
    table[OP_TO_INT] = &&G_TO_INT;
    table[OP_TO_SPRITE] = &&G_TO_SPRITE;
    table[OP_AND_JUMP] = &&G_AND_OR;
    table[OP_OR_JUMP] = &&G_AND_OR;
    tableMade = true;
  }
  int op = 0;
  int32_t v;
  int target;

// Byte interpreter: on to the code position pc.
#define GW_NEXT() goto dispatch
// Translation: on to a record; the step budget is charged with all the
// opcodes it stands for, and when that is more than is left, the byte
// interpreter runs them one by one up to the limit.
//
// The next record is a load from the current one, and a run of records would
// wait for each of those loads in turn. Mostly the next record is the one
// after this in memory (a straight run of code), or the one control came from
// (a loop of two records): the dispatch compares with those, and when the
// guess holds the record is taken from the register, not from the load, so
// the processor can run ahead while the load is checked.
#define GW_GO(record)                                    \
  do {                                                   \
    ScriptIns* const to_ = (record);                     \
    ScriptIns* guess_;                                   \
    if (__builtin_expect(to_ == ip + 1, 1)) {            \
      guess_ = ip + 1;                                   \
      asm volatile("" : "+r"(guess_));                   \
    } else if (to_ == came) {                            \
      guess_ = came;                                     \
      asm volatile("" : "+r"(guess_));                   \
    } else {                                             \
      guess_ = to_;                                      \
    }                                                    \
    came = ip;                                           \
    ip = guess_;                                         \
    budget -= ip->steps;                                 \
    if (__builtin_expect(budget < 0, 0)) goto budgetOut; \
    goto* ip->handler;                                   \
  } while (0)
// A record's fast path does not apply: its opcodes run one by one.
#define GW_FAIL() goto fastFail
// A record that ends in a test: on true it goes on to the next record with
// the block start THEN_BS; on false it settles the steps of the other path
// and goes to its other record with ELSE_BS. When a jump folded in at ELSE_BS
// takes the last step, the byte interpreter runs it, and stops there.
#define GW_BRANCH(COND, THEN_BS, ELSE_BS)    \
  do {                                       \
    if (COND) {                              \
      bs = (THEN_BS);                        \
      GW_GO(ip->next);                       \
    }                                        \
    budget += ip->refund;                    \
    bs = (ELSE_BS);                          \
    if (__builtin_expect(budget < 0, 0)) {   \
      ++budget;                              \
      pc = bs;                               \
      goto generic;                          \
    }                                        \
    GW_GO(ip->alt);                          \
  } while (0)
// The same for a test that may be an iff: one that holds goes to the byte
// interpreter, which rewrites the code.
#define GW_TEST_BRANCH(COND, THEN_BS, ELSE_BS) \
  do {                                         \
    const bool holds_ = (COND);                \
    if (holds_ && ip->once) GW_FAIL();         \
    GW_BRANCH(holds_, THEN_BS, ELSE_BS);       \
  } while (0)
  GW_NEXT();

dispatch:
  if (pc >= size) goto finished;
  if (plain || n < base) goto generic;
  GW_GO(tr->At(pc));
budgetOut:
  budget += ip->steps;
  pc = ip->pos;
  goto generic;
fastFail:
  budget += ip->steps;
  pc = ip->pos;
  if (ip->kind >= SI_TEST1 && ++ip->fails >= kMergedFailLimit) tr->Translate(ip, false);
  goto generic;
generic:
  op_pos_ = pc;
  if (--budget < 0) goto outOfSteps;
  if (n < base) goto underflow;
  op = code[pc++];
  goto* table[op];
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

  // ---------------------------------------------------------------------
  // The byte interpreter: one opcode at pc, with every check and report.
  // ---------------------------------------------------------------------
  {
    G_PUSH_INT:
      GW_OPERAND(v);
      GW_ROOM();
      pc += 4;
      s[n].kind = SK_INT;
      s[n].value = v;
      s[n].arraySize = 1;
      ++n;
      GW_NEXT();
    G_PUSH_STRING: {
      const void* zero = std::memchr(code + pc, 0, size - pc);
      if (!zero) {
        GW_HELPER(Stop("text beyond the code"));
        GW_NEXT();
      }
      GW_HELPER(PushText(reinterpret_cast<const char*>(code + pc), SlotName::StrConst()));
      pc = static_cast<int>(static_cast<const uint8_t*>(zero) - code) + 1;
      GW_NEXT();
    }
    G_UNARY: {
      if (n <= 0) GW_NEXT();
      SCRIPTSTACK& t = s[n - 1];
      if (later_ && t.IsSprite() && op != OP_NOT_BITS)
        GW_HELPER((Store(), sc_.RuntimeError(op_pos_, op == OP_NEG ? "'neg' operation with sprite"
                                                                   : "'not' operation with sprite", 0)));
      t.SetInt(ScriptIntUnary(op, t.GetInt()));
      GW_NEXT();
    }
    G_BINARY: {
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
    G_IF: {
      GW_OPERAND(v);
      GW_TARGET(v, target);
      const int32_t test = n > 0 ? (--n, (s[n].kind & SK_STRING) ? s[n].GetInt() : s[n].value) : 0;
      if (test == 0) {
        pc = target;
      } else {
        pc += 4;
        if (op == OP_IFF && bs >= 0 && bs + 5 <= size) {
          // From now on control that reaches the block start jumps straight
          // to the false target: the test and its statement run once.
          const uint32_t to = static_cast<uint32_t>(target - (bs + 1));
          writableCode_[bs] = OP_JUMP;
          for (int i = 0; i < 4; ++i) writableCode_[bs + 1 + i] = static_cast<uint8_t>(to >> (8 * i));
          if (sc_.translation_) sc_.translation_->Invalidate(bs, bs + 5);
        }
      }
      if (n - base >= 2) GW_HELPER(StackCheck(op == OP_IF ? "if" : "iff", op == OP_IF ? 0 : target));
      bs = pc;
      n = base;
      GW_NEXT();
    }
    G_LINE:
      GW_OPERAND(v);
      pc += 4;
      if (n - base >= 2) GW_HELPER(StackCheck("';' ", v));
      bs = pc;
      n = base;
      GW_NEXT();
    G_DROP:
      if (n > 0) --n;
      GW_NEXT();
    G_JUMP:
      GW_OPERAND(v);
      GW_TARGET(v, target);
      pc = target;
      GW_NEXT();
    G_CALL:
      GW_OPERAND(v);
      pc += 4;
      GW_HELPER(Call(v));
      GW_NEXT();
    G_RETURN:
      GW_HELPER(Return());
      GW_NEXT();
    G_PUSH_VAR:
      GW_OPERAND(v);
      pc += 4;
      // A plain integer variable without an index: the common case.
      if (!hasIndex && static_cast<uint32_t>(v) < static_cast<uint32_t>(n) &&
          !(s[v].kind & (SK_STRING | SK_ARRAY | SK_UNSET))) {
        GW_ROOM();
        const SCRIPTSTACK& from = s[v];
        SCRIPTSTACK& to = s[n++];
        to.kind = static_cast<uint8_t>(from.kind & ~SK_DECLARED);
        to.value = from.value;
        to.arraySize = from.arraySize;
        GW_NEXT();
      }
      GW_HELPER(Variable(op, v));
      GW_NEXT();
    G_ASSIGN:
      GW_OPERAND(v);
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
    G_POST_STEP:
      GW_OPERAND(v);
      pc += 4;
      if (!hasIndex && static_cast<uint32_t>(v) < static_cast<uint32_t>(n) &&
          (s[v].kind & (SK_STRING | SK_ARRAY | SK_UNSET | SK_INT)) == SK_INT) {
        GW_ROOM();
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
    G_ASSIGN_OP:
      GW_OPERAND(v);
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
    G_VARIABLE:
      GW_OPERAND(v);
      pc += 4;
      GW_HELPER(Variable(op, v));
      GW_NEXT();
    G_INDEX:
      index_ = n > 0 ? (--n, (s[n].kind & SK_STRING) ? s[n].GetInt() : s[n].value) : 0;
      hasIndex = true;
      GW_NEXT();
    G_TO_STRING:
      if (n > 0) {
        SCRIPTSTACK& t = s[n - 1];
        if (t.kind & SK_INT) t.name = SlotName();  // an integer's name was never kept
        t.GetString();
        t.kind = SK_STRING;
      }
      GW_NEXT();
    G_TO_INT:
      if (n > 0) s[n - 1].SetInt(s[n - 1].GetInt());
      GW_NEXT();
    G_TO_SPRITE:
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
    G_AND_OR: {
      GW_OPERAND(v);
      GW_TARGET(v, target);
      const bool nonZero = n > 0 && s[n - 1].GetInt() != 0;
      pc = (nonZero == (op == OP_OR_JUMP)) ? target : pc + 4;
      GW_NEXT();
    }
    G_BUILTIN:
      GW_HELPER(Builtin(op));
      if (sc_.generation_ != generation) {
        ScriptLog("!!!ERROR!!!SCRIPT: the script was unloaded by built-in %i; the run stops", op);
        return 0;
      }
      GW_NEXT();
  }

  // ---------------------------------------------------------------------
  // The translation's records. Each checks that its opcodes would run
  // without a report, a string or a stack that needs to grow, and then does
  // what they do; otherwise GW_FAIL() runs them one by one. Their slot
  // operands lie below the translation's slots, so below the stack count.
  // ---------------------------------------------------------------------
#define GW_WRAP_ADD(x, d) ScriptWrap(static_cast<uint32_t>(x) + static_cast<uint32_t>(d))
// Operands of merged sequences: V a variable read as a plain integer, C a
// constant. The check comes first, the value is read when it is used.
#define GW_V_CHECK(slot) \
  if (s[slot].kind & kNotArith) GW_FAIL()
#define GW_C_CHECK(c)
#define GW_V_VALUE(slot) s[slot].value
#define GW_C_VALUE(c) (c)
// A plain copy of a value that is no string.
#define GW_COPY(to, from)                                        \
  ((to).kind = static_cast<uint8_t>((from).kind & ~SK_DECLARED), \
   (to).value = (from).value, (to).arraySize = (from).arraySize)
// The operator of a merged record: add, subtract or the record's own.
#define GW_OP_ADD(x, y) ScriptWrap(static_cast<uint32_t>(x) + static_cast<uint32_t>(y))
#define GW_OP_SUB(x, y) ScriptWrap(static_cast<uint32_t>(x) - static_cast<uint32_t>(y))
#define GW_OP_ANY(x, y) ScriptIntOp(ip->op, (x), (y))
#define GW_OPS(HANDLER, PREFIX, ...) \
  HANDLER(PREFIX##_ADD, ADD, __VA_ARGS__) HANDLER(PREFIX##_SUB, SUB, __VA_ARGS__) HANDLER(PREFIX##_ANY, ANY, __VA_ARGS__)
  {
    L_STUB:
      tr->Translate(ip, true);
      GW_GO(ip);
    L_END:
      goto finished;
    L_GENERIC:
      pc = ip->pos;
      goto generic;

    L_PUSH_INT: {
      if (n >= cap) GW_FAIL();
      SCRIPTSTACK& t = s[n++];
      t.kind = SK_INT;
      t.value = ip->a;
      t.arraySize = 1;
      GW_GO(ip->next);
    }
    L_PUSH_STR: {
      if (n >= cap) GW_FAIL();
      SCRIPTSTACK& t = s[n++];
      t.kind = SK_STRING;
      t.value = 0;
      t.text = *ip->text;
      t.arraySize = 1;
      t.name = strConst;
      GW_GO(ip->next);
    }
    L_PUSH_VAR: {
      const uint32_t slot = static_cast<uint32_t>(ip->a);
      if (n >= cap) GW_FAIL();
      if (!hasIndex) {
        const SCRIPTSTACK& from = s[slot];
        if (from.kind & (SK_ARRAY | SK_UNSET)) GW_FAIL();
        Copy(s[n], from);
        ++n;
        GW_GO(ip->next);
      }
      // An element of an array that is no reference (of integers or strings;
      // an index on a lone string is left to the byte interpreter).
      const SCRIPTSTACK& array = s[slot];
      if ((array.kind & SK_REFERENCE) || (array.kind & (SK_STRING | SK_ARRAY)) == SK_STRING || index_ < 0 ||
          index_ >= array.arraySize || index_ >= n - static_cast<int>(slot))
        GW_FAIL();
      const SCRIPTSTACK& from = s[slot + index_];
      if (from.kind & SK_UNSET) GW_FAIL();
      Copy(s[n], from);
      ++n;
      hasIndex = false;
      GW_GO(ip->next);
    }
// The assignment of the top to a variable or, with an index pending, to an
// element of an array that is no reference: an integer to an integer slot, a
// string to a string slot. MOVE: the top is dropped right after, so a string
// takes the top's text and leaves its old one there, without a copy.
#define GW_ASSIGN_TOP_AT(MOVE, INDEXED)                                                                       \
  do {                                                                                                        \
    /* A frame without a value (damaged code) is the byte interpreter's to report. */                         \
    if (n <= base) GW_FAIL();                                                                                 \
    const uint32_t slot = static_cast<uint32_t>(ip->a);                                                       \
    SCRIPTSTACK& top = s[n - 1];                                                                              \
    const uint8_t slotKind = s[slot].kind;                                                                    \
    int element = static_cast<int>(slot);                                                                     \
    if (INDEXED) {                                                                                            \
      if ((slotKind & SK_REFERENCE) || (slotKind & (SK_STRING | SK_ARRAY)) == SK_STRING || index_ < 0 ||      \
          index_ >= s[slot].arraySize)                                                                        \
        GW_FAIL();                                                                                            \
      element += index_;                                                                                      \
    }                                                                                                         \
    if (element >= n - 1 || element < 0) GW_FAIL();                                                           \
    SCRIPTSTACK& to = s[element];                                                                             \
    if (slotKind & SK_STRING) {                                                                               \
      if (!(top.kind & SK_STRING)) GW_FAIL();                                                                 \
      to.kind &= static_cast<uint8_t>(~SK_UNSET);                                                             \
      if (MOVE) std::swap(to.text, top.text);                                                                 \
      else to.text = top.text;                                                                                \
    } else {                                                                                                  \
      if (top.kind & SK_STRING) GW_FAIL();                                                                    \
      to.kind = static_cast<uint8_t>((to.kind & ~(SK_UNSET | SK_SPRITE)) | (top.kind & SK_SPRITE));           \
      to.value = top.value;                                                                                   \
    }                                                                                                         \
    hasIndex = false;                                                                                         \
  } while (0)
#define GW_ASSIGN_TOP(MOVE) GW_ASSIGN_TOP_AT(MOVE, hasIndex)
    L_ASSIGN:
      GW_ASSIGN_TOP(false);
      GW_GO(ip->next);
    L_SET_TOP_LINE:
      if (n - base >= 2) GW_FAIL();
      GW_ASSIGN_TOP(true);
      n = base;
      bs = ip->d;
      GW_GO(ip->next);
    L_SET_TOP_ELEM_LINE: {
      // [36 i][40] as INDEX_V runs them, then the statement above
      if (n - base >= 2 || hasIndex || n >= cap) GW_FAIL();
      const SCRIPTSTACK& index = s[ip->b];
      if (index.kind & (SK_STRING | SK_ARRAY | SK_UNSET)) GW_FAIL();
      index_ = index.value;
      GW_ASSIGN_TOP_AT(true, true);
      n = base;
      bs = ip->d;
      GW_GO(ip->next);
    }
    L_ASSIGN_OP: {
      const uint32_t slot = static_cast<uint32_t>(ip->a);
      if (hasIndex || n <= base) GW_FAIL();
      SCRIPTSTACK& el = s[slot];
      SCRIPTSTACK& top = s[n - 1];
      if ((el.kind | top.kind) & (SK_STRING | SK_UNSET)) GW_FAIL();
      int32_t r;
      ScriptIntBinary(ip->op, el.value, top.value, &r);
      el.value = r;
      el.kind = SK_INT;
      top.kind = SK_INT;
      top.value = r;
      top.arraySize = el.arraySize;
      GW_GO(ip->next);
    }
    L_STEP: {
      const uint32_t slot = static_cast<uint32_t>(ip->a);
      if (hasIndex || n >= cap) GW_FAIL();
      SCRIPTSTACK& el = s[slot];
      if ((el.kind & (SK_STRING | SK_ARRAY | SK_UNSET | SK_INT)) != SK_INT) GW_FAIL();
      SCRIPTSTACK& to = s[n++];
      if (ip->c) {
        GW_COPY(to, el);
        el.kind &= static_cast<uint8_t>(~SK_SPRITE);
        el.value = GW_WRAP_ADD(el.value, ip->b);
      } else {
        el.kind &= static_cast<uint8_t>(~SK_SPRITE);
        el.value = GW_WRAP_ADD(el.value, ip->b);
        GW_COPY(to, el);
      }
      GW_GO(ip->next);
    }
    L_BIN: {
      if (n - base < 2) GW_FAIL();
      SCRIPTSTACK& left = s[n - 2];
      const SCRIPTSTACK& right = s[n - 1];
      if ((left.kind | right.kind) & (SK_STRING | SK_SPRITE)) {
        // Two strings: joined or compared; anything else mixed with a string
        // is converted (and maybe reported) by the byte interpreter.
        if (!(left.kind & right.kind & SK_STRING) || ((left.kind | right.kind) & SK_SPRITE)) GW_FAIL();
        switch (ip->op) {
          case OP_ADD: left.text += right.text; break;
          case OP_EQ: left.SetInt(left.text == right.text ? 1 : 0); break;
          case OP_NE: left.SetInt(left.text != right.text ? 1 : 0); break;
          default: GW_FAIL();
        }
        --n;
        GW_GO(ip->next);
      }
      int32_t r;
      ScriptIntBinary(ip->op, left.value, right.value, &r);
      left.value = r;
      left.kind = SK_INT;
      --n;
      GW_GO(ip->next);
    }
    L_UNARY: {
      if (n <= base) GW_FAIL();
      SCRIPTSTACK& t = s[n - 1];
      if (t.kind & (SK_STRING | SK_SPRITE)) GW_FAIL();
      t.SetInt(ScriptIntUnary(ip->op, t.value));
      GW_GO(ip->next);
    }
    L_IF: {
      if (n - base != 1 || (s[n - 1].kind & SK_STRING)) GW_FAIL();
      n = base;
      GW_BRANCH(s[n].value, ip->a, ip->b);
    }
    L_IFF:
      // Only a test that fails: one that holds rewrites the code.
      if (n - base != 1 || (s[n - 1].kind & SK_STRING) || s[n - 1].value != 0) GW_FAIL();
      n = base;
      budget += ip->refund;
      bs = ip->b;
      GW_GO(ip->alt);
    L_LINE:
      if (n - base >= 2) GW_FAIL();
      n = base;
      bs = ip->a;
      GW_GO(ip->next);
    L_DROP:
      if (n <= base) GW_FAIL();
      --n;
      GW_GO(ip->next);
    L_JUMP:
      GW_GO(ip->next);
    L_CALL: {
      if (cap - n < 2) GW_FAIL();
      SCRIPTSTACK& frame = s[n];
      frame.kind = SK_INT;
      frame.value = base;
      frame.arraySize = 1;
      SCRIPTSTACK& back = s[n + 1];
      back.kind = SK_INT;
      back.value = ip->c;
      back.arraySize = 1;
      n += 2;
      base = n;
      bs = ip->b;
      GW_GO(ip->alt);
    }
    L_RETURN:
      if (n - base >= 2) GW_FAIL();
      retValue = n > base;
      if (retValue) {
        const SCRIPTSTACK& t = s[n - 1];
        if (t.kind & SK_STRING) GW_FAIL();
        retKind = static_cast<uint8_t>(t.kind & ~SK_DECLARED);
        retInt = t.value;
        retSize = t.arraySize;
      }
      goto fastReturn;
    L_RETURN_V: {
      const uint32_t slot = static_cast<uint32_t>(ip->a);
      if (n != base || hasIndex || n >= cap) GW_FAIL();
      const SCRIPTSTACK& t = s[slot];
      if (t.kind & (SK_STRING | SK_ARRAY | SK_UNSET)) GW_FAIL();
      retValue = true;
      retKind = static_cast<uint8_t>(t.kind & ~SK_DECLARED);
      retInt = t.value;
      retSize = t.arraySize;
      goto fastReturn;
    }
    fastReturn: {
      // Back into the calling function; the run's own function returns
      // through the byte interpreter, which takes its result.
      if (base < frameFloor) GW_FAIL();
      const int32_t position = s[base - 1].value;
      const int32_t callerBase = s[base - 2].value;
      if (position < 0 || position >= size || callerBase < frameFloor || callerBase > base - 2) GW_FAIL();
      n = base - 2;
      base = callerBase;
      bs = position;
      if (retValue) {
        SCRIPTSTACK& t = s[n++];
        t.kind = retKind;
        t.value = retInt;
        t.arraySize = retSize;
      }
      pc = position;
      GW_NEXT();
    }
    L_INDEX: {
      if (n <= base || (s[n - 1].kind & SK_STRING)) GW_FAIL();
      --n;
      index_ = s[n].value;
      hasIndex = true;
      GW_GO(ip->next);
    }
    L_AND_JUMP:
      if (n <= base || (s[n - 1].kind & SK_STRING)) GW_FAIL();
      if (s[n - 1].value != 0) GW_GO(ip->next);
      GW_GO(ip->alt);
    L_OR_JUMP:
      if (n <= base || (s[n - 1].kind & SK_STRING)) GW_FAIL();
      if (s[n - 1].value != 0) GW_GO(ip->alt);
      GW_GO(ip->next);
// The host checks and reports everything itself; the stack count it leaves
// may be below the frame, which the byte interpreter reports. A built-in
// that loads another script frees the records: the code is read before the
// call.
#define GW_CALL_BUILTIN()                                                                         \
  if (n < base) GW_FAIL();                                                                        \
  const int builtin = ip->a;                                                                      \
  pc = ip->pos + 1;                                                                               \
  op_pos_ = ip->pos;                                                                              \
  GW_BUILTIN(builtin);                                                                            \
  if (sc_.generation_ != generation) {                                                            \
    ScriptLog("!!!ERROR!!!SCRIPT: the script was unloaded by built-in %i; the run stops", builtin); \
    return 0;                                                                                     \
  }
    L_BUILTIN: {
      if (!ReadSpriteInPlace(*ip, s, n, base)) {
        GW_CALL_BUILTIN()
        if (stopped_ || n < base) GW_NEXT();
      }
      GW_GO(ip->next);
    }
    L_BUILTIN_LINE: {
      // Then the statement's end; when the built-in left the stack other
      // than the end expects, the byte interpreter runs the end (the steps of
      // all but the built-in given back) and reports.
      if (ReadSpriteInPlace(*ip, s, n, base)) {
        pc = ip->pos + 1;
      } else {
        GW_CALL_BUILTIN()
      }
      if (stopped_ || n < base || n - base >= 2) {
        budget += ip->steps - 1;
        GW_NEXT();
      }
      n = base;
      bs = ip->d;
      GW_GO(ip->next);
    }
#undef GW_CALL_BUILTIN
    L_TO_INT:
      if (n <= base || (s[n - 1].kind & SK_STRING)) GW_FAIL();
      s[n - 1].SetInt(s[n - 1].value);
      GW_GO(ip->next);

    // --- merged sequences ---
    L_TEST1: {
      const uint32_t slot = static_cast<uint32_t>(ip->a);
      if (n != base || hasIndex || n >= cap || (s[slot].kind & (SK_STRING | SK_ARRAY | SK_UNSET))) GW_FAIL();
      GW_TEST_BRANCH(s[slot].value, ip->c, ip->d);
    }
#define GW_TEST(NAME, M1, M2, CMP)                           \
  L_##NAME: {                                                \
    if (n != base || hasIndex || cap - n < 2) GW_FAIL();     \
    GW_##M1##_CHECK(ip->a);                                  \
    GW_##M2##_CHECK(ip->b);                                  \
    GW_TEST_BRANCH(GW_##M1##_VALUE(ip->a) CMP GW_##M2##_VALUE(ip->b), ip->c, ip->d); \
  }
// The stepped variable: its new value is compared without reading it back.
#define GW_S_CHECK(slot)
#define GW_S_VALUE(slot) stepped
#define GW_STEP_TEST(NAME, M1, M2, CMP)                                                                       \
  L_##NAME: {                                                                                                 \
    const uint32_t step = static_cast<uint32_t>(ip->e);                                                       \
    if (n != base || hasIndex || cap - n < 2 || (s[step].kind & (kNotArith | SK_INT)) != SK_INT) GW_FAIL();  \
    GW_##M1##_CHECK(ip->a);                                                                                   \
    GW_##M2##_CHECK(ip->b);                                                                                   \
    const int32_t stepped = GW_WRAP_ADD(s[step].value, ip->f);                                                \
    s[step].value = stepped;                                                                                  \
    GW_BRANCH(GW_##M1##_VALUE(ip->a) CMP GW_##M2##_VALUE(ip->b), ip->c, ip->d);                                \
  }
#define GW_TESTS(TEST, PREFIX, M1, M2) \
  TEST(PREFIX##_EQ, M1, M2, ==)        \
  TEST(PREFIX##_NE, M1, M2, !=)        \
  TEST(PREFIX##_GT, M1, M2, >)         \
  TEST(PREFIX##_LT, M1, M2, <)         \
  TEST(PREFIX##_GE, M1, M2, >=)        \
  TEST(PREFIX##_LE, M1, M2, <=)
    GW_TESTS(GW_TEST, TEST_VV, V, V)
    GW_TESTS(GW_TEST, TEST_VC, V, C)
    GW_TESTS(GW_TEST, TEST_CV, C, V)
    GW_TESTS(GW_STEP_TEST, STEP_TEST_VV, V, V)
    GW_TESTS(GW_STEP_TEST, STEP_TEST_VC, V, C)
    GW_TESTS(GW_STEP_TEST, STEP_TEST_CV, C, V)
    GW_TESTS(GW_STEP_TEST, STEP_TEST_SV, S, V)
    GW_TESTS(GW_STEP_TEST, STEP_TEST_SC, S, C)
// Tests of computed values: T the top, beside it a variable or a constant, or
// TT the two top values. The values stay as they are until the test is
// known to run here.
#define GW_T_CHECK(unused)                                    \
  if (s[n - 1].kind & (SK_STRING | SK_SPRITE)) GW_FAIL()
#define GW_T_VALUE(unused) s[n - 1].value
#define GW_TEST_T(NAME, M1, M2, CMP)                                                    \
  L_##NAME: {                                                                           \
    if (n - base != 1 || hasIndex || n >= cap) GW_FAIL();                               \
    GW_T_CHECK(0);                                                                      \
    GW_##M2##_CHECK(ip->a);                                                             \
    const bool holds = GW_T_VALUE(0) CMP GW_##M2##_VALUE(ip->a);                        \
    if (holds && ip->once) GW_FAIL();                                                   \
    n = base;                                                                           \
    GW_BRANCH(holds, ip->c, ip->d);                                                     \
  }
// Two strings are compared by their texts (== and != only: the symmetric
// comparisons, for which 1 CMP 0 equals -1 CMP 0).
#define GW_TEST_TT(NAME, M1, M2, CMP)                                                   \
  L_##NAME: {                                                                           \
    if (n - base != 2) GW_FAIL();                                                       \
    const SCRIPTSTACK& left = s[n - 2];                                                 \
    const SCRIPTSTACK& right = s[n - 1];                                                \
    bool holds;                                                                         \
    if ((left.kind | right.kind) & (SK_STRING | SK_SPRITE)) {                           \
      if ((1 CMP 0) != (-1 CMP 0) || !(left.kind & right.kind & SK_STRING) ||           \
          ((left.kind | right.kind) & SK_SPRITE))                                       \
        GW_FAIL();                                                                      \
      holds = TextsDiffer(left.text, right.text) CMP 0;                                 \
    } else {                                                                            \
      holds = left.value CMP right.value;                                               \
    }                                                                                   \
    if (holds && ip->once) GW_FAIL();                                                   \
    n = base;                                                                           \
    GW_BRANCH(holds, ip->c, ip->d);                                                     \
  }
// `x` the variable at ip->a (no array) or, with an index pending, the
// element of that array (no reference, no lone string) that the index names.
#define GW_VAR_OR_ELEMENT(x)                                                            \
  do {                                                                                  \
    (x) = &s[ip->a];                                                                    \
    if (hasIndex) {                                                                     \
      const uint8_t arrayKind = (x)->kind;                                              \
      if ((arrayKind & SK_REFERENCE) || (arrayKind & (SK_STRING | SK_ARRAY)) == SK_STRING || \
          index_ < 0 || index_ >= (x)->arraySize || index_ >= n - ip->a)                \
        GW_FAIL();                                                                      \
      (x) += index_;                                                                    \
    } else if ((x)->kind & SK_ARRAY) {                                                  \
      GW_FAIL();                                                                        \
    }                                                                                   \
  } while (0)
// The top against a variable or, with an index pending, an element of an
// array that is no reference, read where it lies; two strings by their texts
// as above, the names the push would leave made.
#define GW_TEST_TV(NAME, M1, M2, CMP)                                                   \
  L_##NAME: {                                                                           \
    if (n - base != 1 || n >= cap) GW_FAIL();                                           \
    const SCRIPTSTACK* x;                                                               \
    GW_VAR_OR_ELEMENT(x);                                                               \
    const SCRIPTSTACK& top = s[n - 1];                                                  \
    if (x->kind & SK_UNSET) GW_FAIL();                                                  \
    bool holds;                                                                         \
    if ((top.kind | x->kind) & (SK_STRING | SK_SPRITE)) {                               \
      if ((1 CMP 0) != (-1 CMP 0) || !(top.kind & x->kind & SK_STRING) ||               \
          ((top.kind | x->kind) & SK_SPRITE))                                           \
        GW_FAIL();                                                                      \
      holds = TextsDiffer(top.text, x->text) CMP 0;                                     \
      if (holds && ip->once) GW_FAIL();                                                 \
      s[n].name = x->name;                                                              \
    } else {                                                                            \
      holds = top.value CMP x->value;                                                   \
      if (holds && ip->once) GW_FAIL();                                                 \
    }                                                                                   \
    hasIndex = false;                                                                   \
    n = base;                                                                           \
    GW_BRANCH(holds, ip->c, ip->d);                                                     \
  }
// [x][op][compare][24 jump]: the top becomes top op x, and the value below it
// is compared with that; plain integers only.
#define GW_TEST_T_BIN(NAME, M1, M2, CMP)                                                \
  L_##NAME: {                                                                           \
    if (n - base != 2 || hasIndex || n >= cap) GW_FAIL();                               \
    const SCRIPTSTACK& left = s[n - 2];                                                 \
    const SCRIPTSTACK& right = s[n - 1];                                                \
    if ((left.kind | right.kind) & (SK_STRING | SK_SPRITE)) GW_FAIL();                  \
    GW_##M2##_CHECK(ip->a);                                                             \
    const bool holds = left.value CMP ScriptIntOp(ip->op, right.value, GW_##M2##_VALUE(ip->a)); \
    if (holds && ip->once) GW_FAIL();                                                   \
    n = base;                                                                           \
    GW_BRANCH(holds, ip->c, ip->d);                                                     \
  }
    GW_TESTS(GW_TEST_T_BIN, TEST_T_BIN_V, T, V)
    GW_TESTS(GW_TEST_T_BIN, TEST_T_BIN_C, T, C)
#undef GW_TEST_T_BIN
    GW_TESTS(GW_TEST_TT, TEST_TT, T, T)
    GW_TESTS(GW_TEST_TV, TEST_TV, T, V)
    GW_TESTS(GW_TEST_T, TEST_TC, T, C)
#undef GW_TEST_TT
#undef GW_TEST_TV
#undef GW_TEST_T
#undef GW_T_VALUE
#undef GW_T_CHECK
    // [36 v][2 text][13 or 20][24 jump]: a string variable compared with a
    // text. The names the pushes would leave are made (see GW_APPEND_C_BODY).
#define GW_TEST_TEXT(NAME, CMP)                                                         \
  L_##NAME: {                                                                           \
    if (n != base || hasIndex || cap - n < 2) GW_FAIL();                                \
    const SCRIPTSTACK& v = s[ip->a];                                                    \
    if ((v.kind & (SK_STRING | SK_ARRAY | SK_UNSET)) != SK_STRING) GW_FAIL();           \
    s[n].name = v.name;                                                                 \
    s[n + 1].name = strConst;                                                           \
    GW_BRANCH(TextsDiffer(v.text, *ip->text) CMP 0, ip->c, ip->d);                      \
  }
    GW_TEST_TEXT(TEST_TEXT_EQ, ==)
    GW_TEST_TEXT(TEST_TEXT_NE, !=)
#undef GW_TEST_TEXT
// [36 v][chain][compare]: whether the comparison of the variable at ip->a
// with the chain holds (see machine_kinds.h); out of line, so that the
// machine's loop keeps its registers.
#define GW_CHAIN_HOLDS() ChainTestHolds(*ip, s)
// A chain's variables must be plain integers.
#define GW_CHAIN_CHECK()                                                                                  \
  if (((ip->modes & 1) && (s[ip->b].kind & kNotArith)) || ((ip->modes & 2) && (s[ip->g].kind & kNotArith)) || \
      ((ip->modes & 4) && (s[ip->h].kind & kNotArith)))                                                   \
  GW_FAIL()
    L_TEST_VE: {
      // Its opcodes push up to three values.
      if (n != base || hasIndex || cap - n < 3 || (s[ip->a].kind & kNotArith)) GW_FAIL();
      GW_CHAIN_CHECK();
      GW_TEST_BRANCH(GW_CHAIN_HOLDS(), ip->c, ip->d);
    }
    L_STEP_TEST_VE: {
      // A loop's step, then its test of a chain, which reads the variables
      // after the step, as the opcodes do.
      const uint32_t step = static_cast<uint32_t>(ip->e);
      if (n != base || hasIndex || cap - n < 3 || (s[step].kind & (kNotArith | SK_INT)) != SK_INT ||
          (s[ip->a].kind & kNotArith))
        GW_FAIL();
      GW_CHAIN_CHECK();
      s[step].value = GW_WRAP_ADD(s[step].value, ip->f);
      GW_BRANCH(GW_CHAIN_HOLDS(), ip->c, ip->d);
    }
#undef GW_CHAIN_CHECK
#undef GW_CHAIN_HOLDS
#undef GW_TESTS
#undef GW_STEP_TEST
#undef GW_S_VALUE
#undef GW_S_CHECK
#undef GW_TEST

// The statements a record can merge, as bodies that both their own handler
// and a loop record (below) run: each checks what its fast path needs and
// leaves through GW_FAIL() (with ip at its record) when something does not
// hold; otherwise it does the work and falls through.
//
// [32-35 a][25 line]
#define GW_STEP_LINE_BODY()                                                       \
  {                                                                               \
    if (n != base || hasIndex || n >= cap) GW_FAIL();                             \
    SCRIPTSTACK& el = s[ip->a];                                                   \
    if ((el.kind & (SK_STRING | SK_ARRAY | SK_UNSET | SK_INT)) != SK_INT) GW_FAIL(); \
    el.kind &= static_cast<uint8_t>(~SK_SPRITE);                                  \
    el.value = GW_WRAP_ADD(el.value, ip->b);                                      \
    bs = ip->d;                                                                   \
  }
// [x][38 a] with [25 line] or [26]: x a variable read as it is (a sprite stays
// one) or a constant.
// The value `from` (a variable or an element, assigned) to the variable at
// ip->c: a string to a string (the push leaves its name), anything else to
// a variable that is no string.
#define GW_SET_FROM(from)                                                                             \
  {                                                                                                   \
    SCRIPTSTACK& to = s[ip->c];                                                                       \
    if (to.kind & SK_STRING) {                                                                        \
      if (((from).kind & (SK_STRING | SK_UNSET)) != SK_STRING) GW_FAIL();                             \
      s[n].name = (from).name;                                                                        \
      to.kind &= static_cast<uint8_t>(~SK_UNSET);                                                     \
      to.text = (from).text;                                                                          \
    } else {                                                                                          \
      if ((from).kind & (SK_STRING | SK_UNSET)) GW_FAIL();                                            \
      to.kind = static_cast<uint8_t>((to.kind & ~(SK_UNSET | SK_SPRITE)) | ((from).kind & SK_SPRITE)); \
      to.value = (from).value;                                                                        \
    }                                                                                                 \
  }
// [x][38 a] with [25 line] or [26]: x a variable read as it is (a sprite stays
// one), with an index pending an element of an array that is no reference,
// or a constant.
#define GW_SET_BODY(MODE, LINE)                                                                       \
  {                                                                                                   \
    if ((LINE && n != base) || n >= cap) GW_FAIL();                                                   \
    if (MODE) {                                                                                       \
      const SCRIPTSTACK* from;                                                                        \
      GW_VAR_OR_ELEMENT(from);                                                                        \
      GW_SET_FROM(*from)                                                                              \
      hasIndex = false;                                                                               \
    } else {                                                                                          \
      SCRIPTSTACK& to = s[ip->c];                                                                     \
      if (hasIndex || (to.kind & SK_STRING)) GW_FAIL();                                               \
      to.kind = static_cast<uint8_t>(to.kind & ~(SK_UNSET | SK_SPRITE));                              \
      to.value = ip->a;                                                                               \
    }                                                                                                 \
    if (LINE) bs = ip->d;                                                                             \
  }
// [x][y][op][38 a] with [25 line] or [26].
#define GW_SETBIN_BODY(OP, M1, M2, LINE)                                                     \
  {                                                                                          \
    if ((LINE && n != base) || hasIndex || cap - n < 2 || (s[ip->c].kind & SK_STRING)) GW_FAIL(); \
    GW_##M1##_CHECK(ip->a);                                                                  \
    GW_##M2##_CHECK(ip->b);                                                                  \
    SCRIPTSTACK& to = s[ip->c];                                                              \
    to.kind &= static_cast<uint8_t>(~(SK_UNSET | SK_SPRITE));                                \
    to.value = GW_OP_##OP(GW_##M1##_VALUE(ip->a), GW_##M2##_VALUE(ip->b));                   \
    if (LINE) bs = ip->d;                                                                    \
  }
// [36 a][2 text][8][38 c][25 line] on strings: c becomes a's text with the
// text appended (in place when c is a). The two values the opcodes would push
// are not made, but the names they would leave in those stack slots are: an
// integer pushed there later keeps the name, and reports on damaged code that
// read it show it.
#define GW_APPEND_C_BODY()                                                                                   \
  {                                                                                                          \
    if (n != base || hasIndex || cap - n < 2 || (s[ip->a].kind & (SK_STRING | SK_ARRAY | SK_UNSET)) != SK_STRING || \
        !(s[ip->c].kind & SK_STRING))                                                                        \
      GW_FAIL();                                                                                             \
    SCRIPTSTACK& to = s[ip->c];                                                                              \
    if (ip->c != ip->a) {                                                                                    \
      /* the joined text made in one pass */                                                                 \
      to.kind &= static_cast<uint8_t>(~SK_UNSET);                                                            \
      to.text = STRING(s[ip->a].text, *ip->text);                                                            \
    } else {                                                                                                 \
      to.text += *ip->text;                                                                                  \
    }                                                                                                        \
    s[n].name = s[ip->a].name;                                                                               \
    s[n + 1].name = strConst;                                                                                \
    bs = ip->d;                                                                                              \
  }
// [x][39 a op][25 line]
#define GW_OPSET_BODY(OP, MODE)                                                        \
  {                                                                                    \
    if (n != base || hasIndex || n >= cap || (s[ip->c].kind & (SK_STRING | SK_UNSET))) GW_FAIL(); \
    int32_t x = ip->a;                                                                 \
    if (MODE) {                                                                        \
      const SCRIPTSTACK& from = s[ip->a];                                              \
      if (from.kind & (SK_STRING | SK_ARRAY | SK_UNSET)) GW_FAIL();                    \
      x = from.value;                                                                  \
    }                                                                                  \
    SCRIPTSTACK& el = s[ip->c];                                                        \
    el.value = GW_OP_##OP(el.value, x);                                                \
    el.kind = SK_INT;                                                                  \
    bs = ip->d;                                                                        \
  }
// [x][y][op2][39 a op][25 line]: a op= x op2 y (op2 in ip->op, op in ip->e)
#define GW_OPSET_BIN_BODY(M1, M2)                                                      \
  {                                                                                    \
    if (n != base || hasIndex || cap - n < 2 || (s[ip->c].kind & (SK_STRING | SK_UNSET))) GW_FAIL(); \
    GW_##M1##_CHECK(ip->a);                                                            \
    GW_##M2##_CHECK(ip->b);                                                            \
    SCRIPTSTACK& el = s[ip->c];                                                        \
    el.value = ScriptIntOp(ip->e, el.value, GW_OP_ANY(GW_##M1##_VALUE(ip->a), GW_##M2##_VALUE(ip->b))); \
    el.kind = SK_INT;                                                                  \
    bs = ip->d;                                                                        \
  }
// [36 i][40] then an element of the array at `arraySlot` that is no reference
// and whose value is no string and assigned: its index into `element`.
#define GW_ELEMENT(indexSlot, arraySlot, element)                                                    \
  {                                                                                                  \
    const SCRIPTSTACK& index = s[indexSlot];                                                         \
    const SCRIPTSTACK& array = s[arraySlot];                                                         \
    if ((index.kind & (SK_STRING | SK_ARRAY | SK_UNSET)) || (array.kind & (SK_STRING | SK_REFERENCE))) \
      GW_FAIL();                                                                                     \
    const int32_t i = index.value;                                                                   \
    if (i < 0 || i >= array.arraySize || i >= n - (arraySlot)) GW_FAIL();                            \
    element = (arraySlot) + i;                                                                       \
    if (s[element].kind & (SK_STRING | SK_UNSET)) GW_FAIL();                                         \
  }
// [36 i][40][36 arr][39 a op][25 line]
#define GW_OPSET_ELEM_BODY(OP)                                                         \
  {                                                                                    \
    if (n != base || hasIndex || n >= cap || (s[ip->c].kind & (SK_STRING | SK_UNSET))) GW_FAIL(); \
    int element;                                                                       \
    GW_ELEMENT(ip->a, ip->b, element);                                                 \
    SCRIPTSTACK& el = s[ip->c];                                                        \
    el.value = GW_OP_##OP(el.value, s[element].value);                                 \
    el.kind = SK_INT;                                                                  \
    bs = ip->d;                                                                        \
  }
// [x][y][op][36 i][40][38 arr][25 line]: arr[i] = x op y;
#define GW_ELEMSET_BIN_BODY(OP, M1, M2)                                                               \
  {                                                                                                   \
    if (n != base || hasIndex || cap - n < 2) GW_FAIL();                                              \
    GW_##M1##_CHECK(ip->a);                                                                           \
    GW_##M2##_CHECK(ip->b);                                                                           \
    const SCRIPTSTACK& index = s[ip->c];                                                              \
    const SCRIPTSTACK& array = s[ip->d];                                                              \
    if ((index.kind & (SK_STRING | SK_ARRAY | SK_UNSET)) || (array.kind & (SK_STRING | SK_REFERENCE))) \
      GW_FAIL();                                                                                      \
    const int32_t i = index.value;                                                                    \
    if (i < 0 || i >= array.arraySize || i >= n - ip->d) GW_FAIL();                                  \
    SCRIPTSTACK& to = s[ip->d + i];                                                                   \
    to.kind &= static_cast<uint8_t>(~(SK_UNSET | SK_SPRITE));                                         \
    to.value = GW_OP_##OP(GW_##M1##_VALUE(ip->a), GW_##M2##_VALUE(ip->b));                            \
    bs = ip->e;                                                                                       \
  }

    L_STEP_LINE:
      GW_STEP_LINE_BODY()
      GW_GO(ip->next);
    L_SET_V_LINE:
      GW_SET_BODY(true, true)
      GW_GO(ip->next);
    L_SET_C_LINE:
      GW_SET_BODY(false, true)
      GW_GO(ip->next);
    L_SET_V_DROP:
      GW_SET_BODY(true, false)
      GW_GO(ip->next);
    L_SET_C_DROP:
      GW_SET_BODY(false, false)
      GW_GO(ip->next);
#define GW_SETBIN(NAME, OP, M1, M2, LINE) \
  L_##NAME:                               \
  GW_SETBIN_BODY(OP, M1, M2, LINE)        \
  GW_GO(ip->next);
    GW_OPS(GW_SETBIN, SETBIN_VV_LINE, V, V, true)
    GW_OPS(GW_SETBIN, SETBIN_VC_LINE, V, C, true)
    GW_OPS(GW_SETBIN, SETBIN_CV_LINE, C, V, true)
    GW_OPS(GW_SETBIN, SETBIN_VV_DROP, V, V, false)
    GW_OPS(GW_SETBIN, SETBIN_VC_DROP, V, C, false)
    GW_OPS(GW_SETBIN, SETBIN_CV_DROP, C, V, false)
#undef GW_SETBIN
    L_APPEND_V_LINE: {
      // s = s + t on two strings appends in place; on integers it is a sum.
      SCRIPTSTACK& to = s[ip->a];
      const SCRIPTSTACK& from = s[ip->b];
      if ((to.kind & (SK_STRING | SK_ARRAY | SK_UNSET)) != SK_STRING) goto L_SETBIN_VV_LINE_ADD;
      if (n != base || hasIndex || cap - n < 2 || (from.kind & (SK_STRING | SK_ARRAY | SK_UNSET)) != SK_STRING ||
          ip->a == ip->b)
        GW_FAIL();
      to.text += from.text;
      s[n].name = to.name;  // the names the pushes would leave (see GW_APPEND_C_BODY)
      s[n + 1].name = from.name;
      bs = ip->d;
      GW_GO(ip->next);
    }
    L_APPEND_C_LINE:
      GW_APPEND_C_BODY()
      GW_GO(ip->next);
#define GW_OPSET(NAME, OP, MODE) \
  L_##NAME:                      \
  GW_OPSET_BODY(OP, MODE)        \
  GW_GO(ip->next);
    GW_OPS(GW_OPSET, OPSET_V_LINE, true)
    GW_OPS(GW_OPSET, OPSET_C_LINE, false)
#undef GW_OPSET
#define GW_OPSET_ELEM(NAME, OP, unused) \
  L_##NAME:                             \
  GW_OPSET_ELEM_BODY(OP)                \
  GW_GO(ip->next);
    GW_OPS(GW_OPSET_ELEM, OPSET_ELEM_LINE, 0)
#undef GW_OPSET_ELEM
#define GW_ELEMSET_BIN(NAME, OP, M1, M2) \
  L_##NAME:                              \
  GW_ELEMSET_BIN_BODY(OP, M1, M2)        \
  GW_GO(ip->next);
    GW_OPS(GW_ELEMSET_BIN, ELEMSET_BIN_VV, V, V)
    GW_OPS(GW_ELEMSET_BIN, ELEMSET_BIN_VC, V, C)
    GW_OPS(GW_ELEMSET_BIN, ELEMSET_BIN_CV, C, V)
#undef GW_ELEMSET_BIN
// [36 i][40][36 arr] with i at ip->a and arr at ip->b: `from` the element
// of an array of integers or strings that is no reference.
#define GW_ANY_ELEMENT(from)                                                                      \
  const SCRIPTSTACK& index = s[ip->a];                                                            \
  const SCRIPTSTACK& array = s[ip->b];                                                            \
  if ((index.kind & (SK_STRING | SK_ARRAY | SK_UNSET)) || (array.kind & SK_REFERENCE) ||          \
      (array.kind & (SK_STRING | SK_ARRAY)) == SK_STRING)                                         \
    GW_FAIL();                                                                                    \
  const int32_t i = index.value;                                                                  \
  if (i < 0 || i >= array.arraySize || i >= n - ip->b) GW_FAIL();                                \
  const SCRIPTSTACK& from = s[ip->b + i];
    L_PUSH_ELEM: {
      if (hasIndex || n >= cap) GW_FAIL();
      GW_ANY_ELEMENT(from)
      if (from.kind & SK_UNSET) GW_FAIL();
      Copy(s[n], from);
      ++n;
      GW_GO(ip->next);
    }
    L_SET_ELEM_LINE: {
      // a = arr[i];
      if (n != base || hasIndex || n >= cap) GW_FAIL();
      GW_ANY_ELEMENT(from)
      GW_SET_FROM(from)
      bs = ip->d;
      GW_GO(ip->next);
    }
#undef GW_ANY_ELEMENT
#define GW_OPSET_BIN(M1, M2)     \
  L_OPSET_BIN_##M1##M2##_LINE:   \
  GW_OPSET_BIN_BODY(M1, M2)      \
  GW_GO(ip->next);
    GW_OPSET_BIN(V, V)
    GW_OPSET_BIN(V, C)
    GW_OPSET_BIN(C, V)
#undef GW_OPSET_BIN
    L_INDEX_V: {
      const SCRIPTSTACK& from = s[ip->a];
      if (hasIndex || n >= cap || (from.kind & (SK_STRING | SK_ARRAY | SK_UNSET))) GW_FAIL();
      index_ = from.value;
      hasIndex = true;
      GW_GO(ip->next);
    }
    L_INDEX_C:
      if (n >= cap) GW_FAIL();
      index_ = ip->a;
      hasIndex = true;
      GW_GO(ip->next);
    L_INDEX_STEP: {
      SCRIPTSTACK& el = s[ip->a];
      if (hasIndex || n >= cap || (el.kind & (SK_STRING | SK_ARRAY | SK_UNSET | SK_INT)) != SK_INT) GW_FAIL();
      el.kind &= static_cast<uint8_t>(~SK_SPRITE);
      const int32_t before = el.value;
      el.value = GW_WRAP_ADD(before, ip->b);
      index_ = ip->c ? before : el.value;
      hasIndex = true;
      GW_GO(ip->next);
    }
#define GW_INDEX_BIN(NAME, OP, M1, M2)                                   \
  L_##NAME: {                                                            \
    if (hasIndex || cap - n < 2) GW_FAIL();                              \
    GW_##M1##_CHECK(ip->a);                                              \
    GW_##M2##_CHECK(ip->b);                                              \
    index_ = GW_OP_##OP(GW_##M1##_VALUE(ip->a), GW_##M2##_VALUE(ip->b)); \
    hasIndex = true;                                                     \
    GW_GO(ip->next);                                                     \
  }
    GW_OPS(GW_INDEX_BIN, INDEX_BIN_VV, V, V)
    GW_OPS(GW_INDEX_BIN, INDEX_BIN_VC, V, C)
    GW_OPS(GW_INDEX_BIN, INDEX_BIN_CV, C, V)
#undef GW_INDEX_BIN
// [36 v][x][y][op][40][38 arr][25 line]: an integer v stored into an element
// of integers of an array that is no reference.
#define GW_ELEMSET_V_BIN(NAME, OP, M1, M2)                                                          \
  L_##NAME: {                                                                                       \
    if (n != base || hasIndex || cap - n < 3) GW_FAIL();                                            \
    const SCRIPTSTACK& from = s[ip->c];                                                             \
    if (from.kind & (SK_STRING | SK_ARRAY | SK_UNSET)) GW_FAIL();                                   \
    GW_##M1##_CHECK(ip->a);                                                                         \
    GW_##M2##_CHECK(ip->b);                                                                         \
    const int32_t i = GW_OP_##OP(GW_##M1##_VALUE(ip->a), GW_##M2##_VALUE(ip->b));                   \
    const SCRIPTSTACK& array = s[ip->e];                                                            \
    if ((array.kind & (SK_REFERENCE | SK_STRING)) || i < 0 || i >= array.arraySize || i >= n - ip->e) \
      GW_FAIL();                                                                                    \
    SCRIPTSTACK& to = s[ip->e + i];                                                                 \
    to.kind = static_cast<uint8_t>((to.kind & ~(SK_UNSET | SK_SPRITE)) | (from.kind & SK_SPRITE));  \
    to.value = from.value;                                                                          \
    bs = ip->d;                                                                                     \
    GW_GO(ip->next);                                                                                \
  }
    GW_OPS(GW_ELEMSET_V_BIN, ELEMSET_V_BIN_VV, V, V)
    GW_OPS(GW_ELEMSET_V_BIN, ELEMSET_V_BIN_VC, V, C)
    GW_OPS(GW_ELEMSET_V_BIN, ELEMSET_V_BIN_CV, C, V)
#undef GW_ELEMSET_V_BIN
// [x][y][op][40][36 arr]: the element as PUSH_VAR pushes it with an index.
#define GW_PUSH_ELEM_BIN(NAME, OP, M1, M2)                                                         \
  L_##NAME: {                                                                                      \
    if (hasIndex || cap - n < 2) GW_FAIL();                                                        \
    GW_##M1##_CHECK(ip->a);                                                                        \
    GW_##M2##_CHECK(ip->b);                                                                        \
    const int32_t i = GW_OP_##OP(GW_##M1##_VALUE(ip->a), GW_##M2##_VALUE(ip->b));                  \
    const SCRIPTSTACK& array = s[ip->c];                                                           \
    if ((array.kind & SK_REFERENCE) || (array.kind & (SK_STRING | SK_ARRAY)) == SK_STRING || i < 0 || \
        i >= array.arraySize || i >= n - ip->c)                                                    \
      GW_FAIL();                                                                                   \
    const SCRIPTSTACK& from = s[ip->c + i];                                                        \
    if (from.kind & SK_UNSET) GW_FAIL();                                                           \
    Copy(s[n], from);                                                                              \
    ++n;                                                                                           \
    GW_GO(ip->next);                                                                               \
  }
    GW_OPS(GW_PUSH_ELEM_BIN, PUSH_ELEM_BIN_VV, V, V)
    GW_OPS(GW_PUSH_ELEM_BIN, PUSH_ELEM_BIN_VC, V, C)
    GW_OPS(GW_PUSH_ELEM_BIN, PUSH_ELEM_BIN_CV, C, V)
#undef GW_PUSH_ELEM_BIN
// [x][y][op]: the result as the byte interpreter leaves it, in the slot the
// first value was pushed to (which keeps that value's array size).
#define GW_V_SIZE(slot) s[slot].arraySize
#define GW_C_SIZE(c) 1
#define GW_PUSHBIN(NAME, OP, M1, M2)                                                   \
  L_##NAME: {                                                                          \
    if (hasIndex || cap - n < 2) GW_FAIL();                                            \
    GW_##M1##_CHECK(ip->a);                                                            \
    GW_##M2##_CHECK(ip->b);                                                            \
    const int32_t r = GW_OP_##OP(GW_##M1##_VALUE(ip->a), GW_##M2##_VALUE(ip->b));      \
    SCRIPTSTACK& t = s[n++];                                                           \
    t.arraySize = GW_##M1##_SIZE(ip->a);                                               \
    t.kind = SK_INT;                                                                   \
    t.value = r;                                                                       \
    GW_GO(ip->next);                                                                   \
  }
    GW_OPS(GW_PUSHBIN, PUSHBIN_VV, V, V)
    GW_OPS(GW_PUSHBIN, PUSHBIN_VC, V, C)
    GW_OPS(GW_PUSHBIN, PUSHBIN_CV, C, V)
#undef GW_PUSHBIN
// [36 v][x][y][op]: v pushed as the byte interpreter pushes it (a string
// with its text and name), then x op y as above.
#define GW_PUSH_V_BIN(NAME, OP, M1, M2)                                               \
  L_##NAME: {                                                                         \
    if (hasIndex || cap - n < 3) GW_FAIL();                                           \
    const SCRIPTSTACK& from = s[ip->c];                                               \
    if (from.kind & (SK_ARRAY | SK_UNSET)) GW_FAIL();                                 \
    GW_##M1##_CHECK(ip->a);                                                           \
    GW_##M2##_CHECK(ip->b);                                                           \
    const int32_t r = GW_OP_##OP(GW_##M1##_VALUE(ip->a), GW_##M2##_VALUE(ip->b));     \
    Copy(s[n], from);                                                                 \
    SCRIPTSTACK& t = s[n + 1];                                                        \
    t.arraySize = GW_##M1##_SIZE(ip->a);                                              \
    t.kind = SK_INT;                                                                  \
    t.value = r;                                                                      \
    n += 2;                                                                           \
    GW_GO(ip->next);                                                                  \
  }
    GW_OPS(GW_PUSH_V_BIN, PUSH_V_BIN_VV, V, V)
    GW_OPS(GW_PUSH_V_BIN, PUSH_V_BIN_VC, V, C)
    GW_OPS(GW_PUSH_V_BIN, PUSH_V_BIN_CV, C, V)
#undef GW_PUSH_V_BIN
#undef GW_C_SIZE
#undef GW_V_SIZE
// [x][op]: the top becomes top op x.
#define GW_BIN_T(NAME, OP, M)                                 \
  L_##NAME: {                                                 \
    if (hasIndex || n <= base || n >= cap) GW_FAIL();         \
    SCRIPTSTACK& top = s[n - 1];                              \
    if (top.kind & (SK_STRING | SK_SPRITE)) GW_FAIL();        \
    GW_##M##_CHECK(ip->a);                                    \
    top.value = GW_OP_##OP(top.value, GW_##M##_VALUE(ip->a)); \
    top.kind = SK_INT;                                        \
    GW_GO(ip->next);                                          \
  }
    GW_OPS(GW_BIN_T, BIN_TV, V)
    GW_OPS(GW_BIN_T, BIN_TC, C)
#undef GW_BIN_T
// [x][y][op2][op]: the top becomes top op (x op2 y).
#define GW_BIN_T2(M1, M2)                                                                     \
  L_BIN_T_##M1##M2: {                                                                          \
    if (hasIndex || n <= base || cap - n < 2) GW_FAIL();                                       \
    SCRIPTSTACK& top = s[n - 1];                                                               \
    if (top.kind & (SK_STRING | SK_SPRITE)) GW_FAIL();                                         \
    GW_##M1##_CHECK(ip->a);                                                                    \
    GW_##M2##_CHECK(ip->b);                                                                    \
    top.value = ScriptIntOp(ip->e, top.value, GW_OP_ANY(GW_##M1##_VALUE(ip->a), GW_##M2##_VALUE(ip->b))); \
    top.kind = SK_INT;                                                                         \
    GW_GO(ip->next);                                                                           \
  }
    GW_BIN_T2(V, V)
    GW_BIN_T2(V, C)
    GW_BIN_T2(C, V)
#undef GW_BIN_T2
    L_OPSET_TOP_LINE: {
      // a op= top, the statement's one value
      if (hasIndex || n - base != 1) GW_FAIL();
      SCRIPTSTACK& el = s[ip->a];
      const SCRIPTSTACK& top = s[n - 1];
      if ((el.kind | top.kind) & (SK_STRING | SK_UNSET)) GW_FAIL();
      el.value = ScriptIntOp(ip->op, el.value, top.value);
      el.kind = SK_INT;
      n = base;
      bs = ip->d;
      GW_GO(ip->next);
    }
// [x][op2][39 a op][25 line]: a op= top op2 x, the statement's one value.
#define GW_OPSET_T(M)                                                                        \
  L_OPSET_T##M##_LINE: {                                                                      \
    if (hasIndex || n - base != 1 || n >= cap) GW_FAIL();                                     \
    const SCRIPTSTACK& top = s[n - 1];                                                        \
    SCRIPTSTACK& el = s[ip->c];                                                               \
    if ((top.kind & (SK_STRING | SK_SPRITE)) || (el.kind & (SK_STRING | SK_UNSET))) GW_FAIL(); \
    GW_##M##_CHECK(ip->a);                                                                    \
    el.value = ScriptIntOp(ip->e, el.value, GW_OP_ANY(top.value, GW_##M##_VALUE(ip->a)));     \
    el.kind = SK_INT;                                                                         \
    n = base;                                                                                 \
    bs = ip->d;                                                                               \
    GW_GO(ip->next);                                                                          \
  }
    GW_OPSET_T(V)
    GW_OPSET_T(C)
#undef GW_OPSET_T
// [x][op][38 a][25 line]: a = top op x, the statement's one value.
#define GW_SETBIN_T(NAME, OP, M)                                      \
  L_##NAME: {                                                         \
    if (hasIndex || n - base != 1 || n >= cap) GW_FAIL();             \
    const SCRIPTSTACK& top = s[n - 1];                                \
    SCRIPTSTACK& to = s[ip->c];                                       \
    if ((top.kind & (SK_STRING | SK_SPRITE)) || (to.kind & SK_STRING)) GW_FAIL(); \
    GW_##M##_CHECK(ip->a);                                            \
    to.kind &= static_cast<uint8_t>(~(SK_UNSET | SK_SPRITE));         \
    to.value = GW_OP_##OP(top.value, GW_##M##_VALUE(ip->a));          \
    n = base;                                                         \
    bs = ip->d;                                                       \
    GW_GO(ip->next);                                                  \
  }
    GW_OPS(GW_SETBIN_T, SETBIN_TV_LINE, V)
    GW_OPS(GW_SETBIN_T, SETBIN_TC_LINE, C)
#undef GW_SETBIN_T

    // --- loops of two records ---
    // The step and test of a for loop whose test compares the stepped
    // variable, and the loop's body: one merged statement that goes straight
    // back to the step. Both run here in turn, each with its own checks and
    // its own steps charged, until the test fails or a check does; then
    // control leaves as the records themselves would. When the body is not
    // (any more) what the record was made for, the record is made again.
#define GW_BODY_SETBIN_VV_LINE_ADD GW_SETBIN_BODY(ADD, V, V, true)
#define GW_BODY_SETBIN_VV_LINE_SUB GW_SETBIN_BODY(SUB, V, V, true)
#define GW_BODY_SETBIN_VV_LINE_ANY GW_SETBIN_BODY(ANY, V, V, true)
#define GW_BODY_SETBIN_VC_LINE_ADD GW_SETBIN_BODY(ADD, V, C, true)
#define GW_BODY_SETBIN_VC_LINE_SUB GW_SETBIN_BODY(SUB, V, C, true)
#define GW_BODY_SETBIN_VC_LINE_ANY GW_SETBIN_BODY(ANY, V, C, true)
#define GW_BODY_SETBIN_CV_LINE_ADD GW_SETBIN_BODY(ADD, C, V, true)
#define GW_BODY_SETBIN_CV_LINE_SUB GW_SETBIN_BODY(SUB, C, V, true)
#define GW_BODY_SETBIN_CV_LINE_ANY GW_SETBIN_BODY(ANY, C, V, true)
#define GW_BODY_OPSET_V_LINE_ADD GW_OPSET_BODY(ADD, true)
#define GW_BODY_OPSET_V_LINE_SUB GW_OPSET_BODY(SUB, true)
#define GW_BODY_OPSET_V_LINE_ANY GW_OPSET_BODY(ANY, true)
#define GW_BODY_OPSET_C_LINE_ADD GW_OPSET_BODY(ADD, false)
#define GW_BODY_OPSET_C_LINE_SUB GW_OPSET_BODY(SUB, false)
#define GW_BODY_OPSET_C_LINE_ANY GW_OPSET_BODY(ANY, false)
#define GW_BODY_OPSET_ELEM_LINE_ADD GW_OPSET_ELEM_BODY(ADD)
#define GW_BODY_OPSET_ELEM_LINE_SUB GW_OPSET_ELEM_BODY(SUB)
#define GW_BODY_OPSET_ELEM_LINE_ANY GW_OPSET_ELEM_BODY(ANY)
#define GW_BODY_ELEMSET_BIN_VV_ADD GW_ELEMSET_BIN_BODY(ADD, V, V)
#define GW_BODY_ELEMSET_BIN_VV_SUB GW_ELEMSET_BIN_BODY(SUB, V, V)
#define GW_BODY_ELEMSET_BIN_VV_ANY GW_ELEMSET_BIN_BODY(ANY, V, V)
#define GW_BODY_ELEMSET_BIN_VC_ADD GW_ELEMSET_BIN_BODY(ADD, V, C)
#define GW_BODY_ELEMSET_BIN_VC_SUB GW_ELEMSET_BIN_BODY(SUB, V, C)
#define GW_BODY_ELEMSET_BIN_VC_ANY GW_ELEMSET_BIN_BODY(ANY, V, C)
#define GW_BODY_ELEMSET_BIN_CV_ADD GW_ELEMSET_BIN_BODY(ADD, C, V)
#define GW_BODY_ELEMSET_BIN_CV_SUB GW_ELEMSET_BIN_BODY(SUB, C, V)
#define GW_BODY_ELEMSET_BIN_CV_ANY GW_ELEMSET_BIN_BODY(ANY, C, V)
#define GW_BODY_STEP_LINE GW_STEP_LINE_BODY()
#define GW_BODY_SET_V_LINE GW_SET_BODY(true, true)
#define GW_BODY_SET_C_LINE GW_SET_BODY(false, true)
#define GW_BODY_APPEND_C_LINE GW_APPEND_C_BODY()
#define GW_LOOP(BODY)                                                                                 \
  L_LOOP_##BODY: {                                                                                    \
    ScriptIns* const test = ip;                                                                       \
    ScriptIns* const body = test->next;                                                               \
    if (body->kind != SI_##BODY || body->next != test) {                                              \
      budget += test->steps;                                                                          \
      tr->Translate(test, true);                                                                      \
      GW_GO(test);                                                                                    \
    }                                                                                                 \
    /* Neither record changes the stack or leaves an index pending. */                                \
    if (n != base || hasIndex || cap - n < 2) GW_FAIL();                                              \
    const unsigned takes = test->op & 7u;                                                             \
    const bool constant = test->op & 8u;                                                              \
    SCRIPTSTACK& step = s[test->e];                                                                   \
    for (;;) {                                                                                        \
      if ((step.kind & (kNotArith | SK_INT)) != SK_INT || (!constant && (s[test->b].kind & kNotArith))) \
        GW_FAIL();                                                                                    \
      const int32_t stepped = GW_WRAP_ADD(step.value, test->f);                                       \
      step.value = stepped;                                                                           \
      const int32_t limit = constant ? test->b : s[test->b].value;                                    \
      if (!((takes >> ((stepped > limit) - (stepped < limit) + 1)) & 1u)) {                           \
        budget += test->refund;                                                                       \
        bs = test->d;                                                                                 \
        GW_GO(test->alt);                                                                             \
      }                                                                                               \
      bs = test->c;                                                                                   \
      came = test;                                                                                    \
      ip = body;                                                                                      \
      budget -= body->steps;                                                                          \
      if (__builtin_expect(budget < 0, 0)) goto budgetOut;                                            \
      GW_BODY_##BODY                                                                                  \
      came = body;                                                                                    \
      ip = test;                                                                                      \
      budget -= test->steps;                                                                          \
      if (__builtin_expect(budget < 0, 0)) goto budgetOut;                                            \
    }                                                                                                 \
  }
    GW_SCRIPT_LOOP_BODIES(GW_LOOP)
#undef GW_LOOP
#undef GW_BODY_SETBIN_VV_LINE_ADD
#undef GW_BODY_SETBIN_VV_LINE_SUB
#undef GW_BODY_SETBIN_VV_LINE_ANY
#undef GW_BODY_SETBIN_VC_LINE_ADD
#undef GW_BODY_SETBIN_VC_LINE_SUB
#undef GW_BODY_SETBIN_VC_LINE_ANY
#undef GW_BODY_SETBIN_CV_LINE_ADD
#undef GW_BODY_SETBIN_CV_LINE_SUB
#undef GW_BODY_SETBIN_CV_LINE_ANY
#undef GW_BODY_OPSET_V_LINE_ADD
#undef GW_BODY_OPSET_V_LINE_SUB
#undef GW_BODY_OPSET_V_LINE_ANY
#undef GW_BODY_OPSET_C_LINE_ADD
#undef GW_BODY_OPSET_C_LINE_SUB
#undef GW_BODY_OPSET_C_LINE_ANY
#undef GW_BODY_OPSET_ELEM_LINE_ADD
#undef GW_BODY_OPSET_ELEM_LINE_SUB
#undef GW_BODY_OPSET_ELEM_LINE_ANY
#undef GW_BODY_ELEMSET_BIN_VV_ADD
#undef GW_BODY_ELEMSET_BIN_VV_SUB
#undef GW_BODY_ELEMSET_BIN_VV_ANY
#undef GW_BODY_ELEMSET_BIN_VC_ADD
#undef GW_BODY_ELEMSET_BIN_VC_SUB
#undef GW_BODY_ELEMSET_BIN_VC_ANY
#undef GW_BODY_ELEMSET_BIN_CV_ADD
#undef GW_BODY_ELEMSET_BIN_CV_SUB
#undef GW_BODY_ELEMSET_BIN_CV_ANY
#undef GW_BODY_STEP_LINE
#undef GW_BODY_SET_V_LINE
#undef GW_BODY_SET_C_LINE
#undef GW_BODY_APPEND_C_LINE
#undef GW_ELEMSET_BIN_BODY
#undef GW_OPSET_ELEM_BODY
#undef GW_ELEMENT
#undef GW_OPSET_BODY
#undef GW_APPEND_C_BODY
#undef GW_SETBIN_BODY
#undef GW_SET_BODY
#undef GW_SET_FROM
#undef GW_VAR_OR_ELEMENT
#undef GW_OPSET_BIN_BODY
#undef GW_STEP_LINE_BODY
  }
#undef GW_OPS
#undef GW_OP_ANY
#undef GW_OP_SUB
#undef GW_OP_ADD
#undef GW_COPY
#undef GW_C_VALUE
#undef GW_V_VALUE
#undef GW_C_CHECK
#undef GW_V_CHECK
#undef GW_WRAP_ADD
#undef GW_ASSIGN_TOP
#undef GW_ASSIGN_TOP_AT
#undef GW_ROOM
#undef GW_TARGET
#undef GW_OPERAND
finished:
#undef GW_TEST_BRANCH
#undef GW_BRANCH
#undef GW_FAIL
#undef GW_GO
#undef GW_NEXT
#undef GW_HELPER
#undef GW_BUILTIN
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

bool ScriptMachine::AssignCharacter(int32_t slot, int32_t index) {
  STRING& text = s_[slot].text;
  if (n_ <= 0) return true;
  if (index < 0 || index >= static_cast<int32_t>(text.Length()))
    ScriptLog("!!!ERROR!!!SCRIPT: '%s' string index [%i] > string lentgh", s_[slot].name.c_str(), index);
  else
    text.SetAt(index, static_cast<char>(s_[n_ - 1].GetInt()));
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

  // The later edition reports any indexed use of a string that is no array,
  // a write of one character as well as a read.
  if (indexed && loneString) {
    if (later_) Store(), sc_.StackError(op_pos_, slot, "binar operator for string alone char", 0);
    else if (assignOp)
      ScriptLog("!!!ERROR!!!SCRIPT: '%s' binar operator for string array", s_[slot].name.c_str());
  }

  int element = slot;
  if (indexed) {
    const bool reference = slotKind & SK_REFERENCE;
    const int64_t first = reference ? s_[slot].value : slot;
    const int64_t e = first + index;
    const int32_t size = reference ? (first >= 0 && first < n_ ? s_[first].arraySize : 0) : s_[slot].arraySize;
    const bool pastStack = e < 0 || e >= n_;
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
    if (loneString && op == OP_ASSIGN) return AssignCharacter(slot, index);
    if (pastStack || pastArray) return notApplied(stringSlot);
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
  // The built-in may take values down to the run's entry, no further.
  const int floor = sc_.popFloor_;
  sc_.popFloor_ = entry_;
  const unsigned generation = sc_.generation_;
  if (ScriptHost* host = sc_.host_) host->ExternFunction(sc_, code);
  else CallExternFunction(sc_, code);
  sc_.popFloor_ = floor;
  if (sc_.generation_ != generation) return false;  // the script is gone: the run ends
  Load();
  const SCRIPT::ExternDeclaration& known = sc_.ExternEntry(code);
  const int entry = known.entry;
  if (entry < 0 || n_ == before - known.parameters + 1) return true;
  const SCRIPTVAR& declaration = sc_.names_[entry];
  const int parameters = declaration.count;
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
