// The byte-code machine: SCRIPT::Run, and the loop that runs the translation's
// records (machine_code.h). Each record kind has a handler of a few lines: it
// checks that its operands are plain values, does what its opcodes do and goes
// on to its successor; anything else goes to a slow path beside it
// (machine_ops.cpp) or to the byte interpreter, which runs the same opcodes
// with every check and report.
//
// Scripts and compiled images are outside input: the translation checks every
// operand, jump target and function once, and the byte interpreter checks
// every opcode it runs; a run that meets damaged code stops with a log line
// instead of reading or writing outside the code or the stack.
#include "engine/script/machine.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "engine/foundation/edition.h"
#include "engine/script/opcodes.h"
#include "engine/script/script_arith.h"
#include "engine/script/script_log.h"

namespace {

// What a run's sprite argument is when no argument is a sprite.
constexpr int32_t kNoSpriteArgument = 0x7FFFFFFF;

// Kind bits a value read as a plain integer operand must not have: a text, an
// array (whose push gives its slot), an unassigned variable (reported) or a
// sprite (whose arithmetic the later edition reports).
constexpr uint8_t kNotPlain = SK_STRING | SK_ARRAY | SK_UNSET | SK_SPRITE;
// Kind bits of a variable that an assignment of a plain integer changes (or
// that make it take a text): with none of them its kind stays as it is.
constexpr uint8_t kNotPlainTarget = SK_STRING | SK_UNSET | SK_SPRITE;

}  // namespace

int CallExternFunction(SCRIPT& script, int code) {
  if (ScriptHost* host = script.Host()) return host->ExternFunction(script, code);
  ScriptLog("!!!ERROR!!!LOGIC: Unknown extern Function %i", code);
  return 0;
}

int SCRIPT::Run(int function, const char* pattern, int32_t a, int32_t b, int32_t c) {
  if (abort_ || code_.empty()) return 0;
  if (function < 0) function = mainIndex_;
  if (function < 0 || function >= names_.Count()) {
    ScriptLog("!!!ERROR!!! SCRIPT Call unexisted function %i", function);
    return 0;
  }
  const SCRIPTVAR& f = names_[function];
  if (f.kind != SV_FUNCTION) {
    ScriptLog("!!!ERROR!!!SCRIPT: Call unexisted function %s()", static_cast<const char*>(names_.GetName(function)));
    return 0;
  }
  if (f.value < 0 || f.value >= static_cast<int>(code_.size())) {
    ScriptLog("!!!ERROR!!!SCRIPT: Undefined function %s()", static_cast<const char*>(names_.GetName(function)));
    return 0;
  }
  MakeSlots();
  const int entry = stack_.Count();
  // The outermost frame: the count at entry and the code size as the return
  // position, so that returning from the run's function ends the run.
  stack_.Reserve(entry + 2 + ScriptMachine::kFrameRoom);
  stack_.SetCount(entry + 2);
  stack_[entry].SetInt(entry);
  stack_[entry + 1].SetInt(static_cast<int32_t>(code_.size()));
  const int32_t args[3] = {a, b, c};
  int32_t spriteArgument = kNoSpriteArgument;
  for (int i = 0; i < 3 && pattern && pattern[i]; ++i) {
    const bool sprite = pattern[i] == 'p' || pattern[i] == 's';
    if (pattern[i] == 'p' && spriteArgument == kNoSpriteArgument) spriteArgument = args[i];
    const int slot = f.firstParam + i;
    if (i >= f.count || slot < 0 || slot >= entry) continue;
    if (sprite) stack_[slot] = SCRIPTSTACK::Sprite(ValidSprite(args[i]) ? args[i] : 0, ArgumentName(function, i, true));
    else stack_[slot] = SCRIPTSTACK(args[i], ArgumentName(function, i, false));
  }
  // An argument the pattern leaves out is an integer.
  for (int i = pattern ? static_cast<int>(strnlen(pattern, 3)) : 0; i < 3 && i < f.count; ++i) {
    const int slot = f.firstParam + i;
    if (slot >= 0 && slot < entry) stack_[slot] = SCRIPTSTACK(args[i], ArgumentName(function, i, false));
  }
  const unsigned generation = generation_;
  ScriptMachine machine(*this, function, entry, spriteArgument);
  const int result = machine.Execute();
  // A built-in that loaded another script ended the run: the stack is the
  // new script's now.
  if (generation_ == generation && stack_.Count() > entry) stack_.SetCount(entry);
  return result;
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

// The functions the translation calls, the built-ins' declarations and the
// built-ins the host runs in place: a reader is taken where the script
// declares the built-in with the one parameter a reader takes (a call
// declared otherwise goes through the host, and the machine reports the
// count after it).
ScriptTranslationInput SCRIPT::TranslationInput() {
  ScriptTranslationInput in;
  in.code = code_.data();
  in.size = static_cast<int>(code_.size());
  in.slots = slotCount_;
  in.functionEntries.assign(static_cast<size_t>(names_.Count()), -1);
  for (int i = 0; i < names_.Count(); ++i) {
    const SCRIPTVAR& v = names_[i];
    if (v.kind == SV_FUNCTION && v.value >= 0 && v.value < in.size) in.functionEntries[static_cast<size_t>(i)] = v.value;
  }
  in.builtinParameters.assign(256, -1);
  in.builtinValue.assign(256, 0);
  if (host_) in.readers.assign(256, nullptr);
  for (int code = 0; code < 256; ++code) {
    if (IsMachineOpcode(code)) continue;
    const ExternDeclaration& declared = ExternEntry(code);
    if (declared.entry >= 0) {
      in.builtinParameters[static_cast<size_t>(code)] = static_cast<int16_t>(std::min(declared.parameters, 255));
      in.builtinValue[static_cast<size_t>(code)] = names_[declared.entry].flags & SV_VALUE_USED ? 1 : 0;
    }
    if (host_ && (declared.entry < 0 || declared.parameters == 1)) in.readers[static_cast<size_t>(code)] = host_->ReaderOf(code);
  }
  return in;
}

ScriptMachine::ScriptMachine(SCRIPT& script, int function, int entry, int32_t spriteArgument)
    : sc_(script),
      function_(function),
      entry_(entry),
      limit_(entry < script.slotCount_ ? entry : script.slotCount_),
      later_(IsLaterEdition()),
      spriteArgument_(spriteArgument) {}

// The run: records where the translation may run, the byte interpreter where
// it may not, until the run's function returns or the run stops.
int ScriptMachine::Execute() {
  generation_ = sc_.generation_;
  code_ = sc_.code_.data();
  size_ = static_cast<int>(sc_.code_.size());
  budget_ = sc_.stepLimit_ > 0 ? sc_.stepLimit_ : INT64_MAX;
  Load();
  n_ = sc_.stack_.Count();
  base_ = n_;
  pc_ = blockStart_ = sc_.names_[function_].value;
  if (!sc_.plainExecution_) {
    // The slots below the first run's entry are the script's variables. A
    // run that starts below them (the stack lost values) runs without the
    // translation.
    if (!sc_.translation_) sc_.translation_ = std::make_unique<ScriptTranslation>(sc_.TranslationInput(), sc_.stack_, Handlers());
    if (entry_ >= sc_.translation_->Slots()) tr_ = sc_.translation_.get();
  }
  while (!stopped_ && pc_ < size_) {
    // The records run until one hands over; the byte interpreter then runs
    // at least up to the next point where records may take over again.
    ScriptIns* ins = tr_ && !hasIndex_ && n_ >= base_ ? tr_->Entry(pc_, n_ - base_) : nullptr;
    if (ins) RunTranslated(this, ins);
    if (!unloaded_ && !stopped_ && pc_ < size_) Interpret();
    if (unloaded_) return 0;
  }
  Store();
  return result_;
}

// The translated loop. The machine's state lives in locals here: the value
// stack (s), the frame's base, the block start and the step budget; they go
// back to the machine whenever control leaves the loop.
const void* const* ScriptMachine::RunTranslated(ScriptMachine* m, ScriptIns* ip) {
  static const void* const kHandlers[SI_COUNT] = {
#define GW_SCRIPT_INS(name) &&L_##name,
#include "engine/script/machine_kinds.h"
#undef GW_SCRIPT_INS
  };
  if (!m) return kHandlers;

  if (!m->Room(kFrameRoom)) return nullptr;
  // The values from slot 0 (vs), the frame's base (base, and fs the values
  // from there), the capacity, the block start and the step budget.
  char* vs = reinterpret_cast<char*>(m->s_);
  int base = m->base_;
  intptr_t fo = static_cast<intptr_t>(base) * kScriptValueBytes;
  char* fs = vs + fo;
  int cap = m->cap_;
  int bs = m->blockStart_;
  int64_t budget = m->budget_;
  const int frameFloor = m->entry_ + 2;
  const int size = m->size_;
  ScriptTranslation* const tr = m->tr_;
  const int limit = m->limit_;
  const SCRIPTSTACK* value;  // a return's value

// The value an operand names: _A a variable or constant, _F a value above the
// frame, _G either.
#define GW_A(o) (*reinterpret_cast<SCRIPTSTACK*>(vs + ip->o.offset))
#define GW_F(o) (*reinterpret_cast<SCRIPTSTACK*>(fs + ip->o.offset))
#define GW_G(o) (*reinterpret_cast<SCRIPTSTACK*>(vs + ip->o.offset + (fo & ip->o.frame)))
#define GW_SLOT(i) (*reinterpret_cast<SCRIPTSTACK*>(vs + static_cast<intptr_t>(i) * kScriptValueBytes))
// On to a record: most often the one after this in memory, which needs no
// load of the successor (the records of a trace lie in the order they run).
#define GW_GO(record)         \
  do {                        \
    ip = (record);            \
    goto* ip->handler;        \
  } while (0)
#define GW_NEXT() GW_GO(ip + 1)
// The state back into the machine, with `count` values in use, and out of it.
#define GW_OUT(count)                                                                                \
  (m->s_ = reinterpret_cast<SCRIPTSTACK*>(vs), m->base_ = base, m->blockStart_ = bs, m->budget_ = budget, \
   m->n_ = (count))
#define GW_IN() (vs = reinterpret_cast<char*>(m->s_), fs = vs + fo, cap = m->cap_)
#define GW_FRAME(b) (base = (b), fo = static_cast<intptr_t>(base) * kScriptValueBytes, fs = vs + fo)
// Backward jumps on the way: the step budget.
#define GW_CHARGE(n)                                    \
  do {                                                  \
    if ((budget -= (n)) < 0) goto spent;                \
  } while (0)
// A statement's end, or a stored argument: the block start (unless the
// record keeps it).
#define GW_END()                                        \
  do {                                                  \
    bs = (bs & ip->bsKeep) | ip->bs;                    \
    GW_NEXT();                                          \
  } while (0)
// A test's branches: the one that holds goes on at the next record. A test
// that may be an iff (IFF) leaves one that holds to the byte interpreter,
// which rewrites the code.
#define GW_BRANCH(holds, IFF)                           \
  do {                                                  \
    if (holds) {                                        \
      if (IFF && ip->once) goto fallback;               \
      bs = ip->bs;                                      \
      GW_NEXT();                                        \
    }                                                   \
    bs = ip->bsAlt;                                     \
    GW_CHARGE(ip->chargeAlt);                           \
    GW_GO(ip->alt);                                     \
  } while (0)
// A loop's step and test: the one that holds goes back into the loop. The
// budget was checked before the step.
#define GW_LOOP(holds)                                  \
  do {                                                  \
    if (holds) {                                        \
      bs = ip->bs;                                      \
      budget -= ip->charge;                             \
      GW_GO(ip->next);                                  \
    }                                                   \
    bs = ip->bsAlt;                                     \
    budget -= ip->chargeAlt;                            \
    GW_GO(ip->alt);                                     \
  } while (0)
// A slow path beside the loop: it does the record's work, or leaves it to
// the byte interpreter.
#define GW_SLOW(call, then)                  \
  do {                                       \
    GW_OUT(base + ip->depth);                \
    const bool done_ = m->call;              \
    GW_IN();                                 \
    if (!done_) goto fallback;               \
    then;                                    \
  } while (0)
#define GW_SLOW_NEXT(call) GW_SLOW(call, GW_NEXT())
#define GW_SLOW_END(call) GW_SLOW(call, GW_END())
  // An integer value above the frame: its kind and value in one store.
  auto setInt = [](SCRIPTSTACK& v, int32_t value) {
    static_assert(offsetof(SCRIPTSTACK, kind) == 0 && offsetof(SCRIPTSTACK, value) == 4);
    const uint64_t packed = static_cast<uint64_t>(static_cast<uint32_t>(value)) << 32 | SK_INT;
    std::memcpy(static_cast<void*>(&v), &packed, sizeof packed);
  };

  goto* ip->handler;

L_STUB:
  tr->Translate(ip);
  m->Load();  // the translation's constants may have moved the stack
  GW_IN();
  goto* ip->handler;
L_END:
  GW_OUT(base + ip->depth);
  m->pc_ = size;
  return nullptr;
L_FALLBACK:
fallback:
  GW_OUT(base + ip->depth);
  m->pc_ = ip->pos;
  m->hasIndex_ = false;
  return nullptr;
spent:
  GW_OUT(base);
  m->BudgetSpent();
  return nullptr;
loopFallback:
  // A loop's step and test that does not run here (or that the budget may
  // not cover): the jumps before the step are charged, and the byte
  // interpreter takes over at the step, where it charges and stops as it
  // goes.
  GW_CHARGE(ip->chargeBefore);
  goto fallback;

L_PUSH: {
  const SCRIPTSTACK& x = GW_G(x);
  if (x.kind & kNotPlain) GW_SLOW_NEXT(PushSlow(*ip));
  setInt(GW_F(z), x.value);
  GW_NEXT();
}
L_UNARY: {
  const SCRIPTSTACK& x = GW_G(x);
  if (x.kind & kNotPlain) goto fallback;
  setInt(GW_F(z), ScriptIntUnary(ip->op, x.value));
  GW_NEXT();
}
L_TO_INT: {
  const SCRIPTSTACK& x = GW_G(x);
  if (x.kind & kNotPlain) goto fallback;
  setInt(GW_F(z), x.value);
  GW_NEXT();
}
L_STEP: {
  // ++ or -- before (34, 35) or after (32, 33) the value is taken
  SCRIPTSTACK& v = GW_SLOT(ip->a);
  if ((v.kind & (kNotPlain | SK_INT)) != SK_INT) goto fallback;
  const int32_t old = v.value;
  v.value = ScriptWrap(static_cast<uint32_t>(old) + (ip->op == OP_POST_INC || ip->op == OP_PRE_INC ? 1u : ~0u));
  setInt(GW_F(z), ip->op <= OP_POST_DEC ? old : v.value);
  GW_NEXT();
}
// The element that the index names in the array whose first slot is ip->a,
// when that is a plain array (no reference, no texts) and the index lies
// inside it; -1 for anything else.
#define GW_ELEMENT(index)                                                                            \
  ((((index).kind & (SK_STRING | SK_ARRAY | SK_UNSET)) | (GW_SLOT(ip->a).kind & (SK_REFERENCE | SK_STRING))) == 0 && \
           static_cast<uint32_t>((index).value) < static_cast<uint32_t>(GW_SLOT(ip->a).arraySize) &&      \
           ip->a + (index).value < limit                                                             \
       ? ip->a + (index).value                                                                       \
       : -1)
#define GW_ELEM(M)                                                                                   \
  L_ELEM_##M : {                                                                                     \
    const int e = GW_ELEMENT(GW_##M(x));                                                             \
    if (e < 0 || (GW_SLOT(e).kind & (SK_STRING | SK_UNSET))) GW_SLOW_NEXT(ElementSlow(*ip, false));  \
    SCRIPTSTACK& z = GW_F(z);                                                                        \
    z.kind = static_cast<uint8_t>(SK_INT | (GW_SLOT(e).kind & SK_SPRITE));                           \
    z.value = GW_SLOT(e).value;                                                                      \
    GW_NEXT();                                                                                       \
  }
  GW_ELEM(A)
  GW_ELEM(F)
#undef GW_ELEM
#define GW_BIN(op, MX, MY)                                                  \
  L_BIN_##op##_##MX##MY : {                                                 \
    const SCRIPTSTACK& x = GW_##MX(x);                                      \
    const SCRIPTSTACK& y = GW_##MY(y);                                      \
    if ((x.kind | y.kind) & kNotPlain) GW_SLOW_NEXT(BinarySlow(*ip));       \
    setInt(GW_F(z), ScriptIntOp(OP_##op, x.value, y.value));                \
    GW_NEXT();                                                               \
  }
#define GW_MODES(X, op) X(op, A, A) X(op, A, F) X(op, F, A) X(op, F, F)
#define GW_BINS(op) GW_MODES(GW_BIN, op)
  GW_SCRIPT_BINARY_OPS(GW_BINS)
#undef GW_BINS
#undef GW_BIN
#define GW_SET(op, MX, MY)                                                  \
  L_SET_##op##_##MX##MY : {                                                 \
    const SCRIPTSTACK& x = GW_##MX(x);                                      \
    const SCRIPTSTACK& y = GW_##MY(y);                                      \
    SCRIPTSTACK& z = GW_A(z);                                               \
    if (((x.kind | y.kind) & kNotPlain) | (z.kind & kNotPlainTarget)) GW_SLOW_END(SetSlow(*ip)); \
    z.value = ScriptIntOp(OP_##op, x.value, y.value);                       \
    GW_END();                                                               \
  }
#define GW_SETS(op) GW_MODES(GW_SET, op)
  GW_SCRIPT_BINARY_OPS(GW_SETS)
#undef GW_SETS
#undef GW_SET
// op=: the variable becomes the plain result.
#define GW_OPSET(op, M)                                                     \
  L_OPSET_##op##_##M : {                                                    \
    SCRIPTSTACK& z = GW_A(z);                                               \
    const SCRIPTSTACK& y = GW_##M(y);                                       \
    if ((z.kind | y.kind) & kNotPlain) GW_SLOW_END(OpSetSlow(*ip));         \
    z.value = ScriptIntOp(OP_##op, z.value, y.value);                       \
    if (z.kind != SK_INT) z.kind = SK_INT;                                  \
    GW_END();                                                               \
  }
#define GW_OPSETS(op) GW_OPSET(op, A) GW_OPSET(op, F)
  GW_SCRIPT_BINARY_OPS(GW_OPSETS)
#undef GW_OPSETS
#undef GW_OPSET
// z = z op y (and ++ or -- as a statement): a plain integer's kind stays.
#define GW_SELF(op, M)                                                      \
  L_SELF_##op##_##M : {                                                     \
    SCRIPTSTACK& z = GW_A(z);                                               \
    const SCRIPTSTACK& y = GW_##M(y);                                       \
    if ((z.kind | y.kind) & kNotPlain) GW_SLOW_END(SetSlow(*ip));           \
    z.value = ScriptIntOp(OP_##op, z.value, y.value);                       \
    GW_END();                                                               \
  }
#define GW_SELFS(op) GW_SELF(op, A) GW_SELF(op, F)
  GW_SCRIPT_BINARY_OPS(GW_SELFS)
#undef GW_SELFS
#undef GW_SELF
#define GW_STORE(M)                                                                                  \
  L_STORE_##M : {                                                                                    \
    const SCRIPTSTACK& x = GW_##M(x);                                                                \
    SCRIPTSTACK& z = GW_A(z);                                                                        \
    if ((x.kind & (SK_STRING | SK_ARRAY | SK_UNSET)) | (z.kind & SK_STRING)) GW_SLOW_END(StoreSlow(*ip)); \
    z.kind = static_cast<uint8_t>((z.kind & ~(SK_UNSET | SK_SPRITE)) | (x.kind & SK_SPRITE));          \
    z.value = x.value;                                                                               \
    GW_END();                                                                                        \
  }
  GW_STORE(A)
  GW_STORE(F)
#undef GW_STORE
#define GW_ELEM_SET(M)                                                                               \
  L_ELEM_SET_##M : {                                                                                 \
    const int e = GW_ELEMENT(GW_##M(x));                                                             \
    SCRIPTSTACK& z = GW_A(z);                                                                        \
    if (e < 0 || (GW_SLOT(e).kind & (SK_STRING | SK_UNSET)) || (z.kind & SK_STRING))                 \
      GW_SLOW_END(ElementSlow(*ip, true));                                                           \
    z.kind = static_cast<uint8_t>((z.kind & ~(SK_UNSET | SK_SPRITE)) | (GW_SLOT(e).kind & SK_SPRITE)); \
    z.value = GW_SLOT(e).value;                                                                      \
    GW_END();                                                                                        \
  }
  GW_ELEM_SET(A)
  GW_ELEM_SET(F)
#undef GW_ELEM_SET
// The kind of the array's slot says whether its elements take texts.
#define GW_ELEM_STORE(unused, MX, MY)                                                                      \
  L_ELEM_STORE_##MX##MY : {                                                                          \
    const SCRIPTSTACK& x = GW_##MX(x);                                                               \
    const int e = GW_ELEMENT(GW_##MY(y));                                                            \
    if (e < 0 || (x.kind & (SK_STRING | SK_ARRAY | SK_UNSET))) GW_SLOW_END(ElementStoreSlow(*ip));   \
    SCRIPTSTACK& to = GW_SLOT(e);                                                                    \
    to.kind = static_cast<uint8_t>((to.kind & ~(SK_UNSET | SK_SPRITE)) | (x.kind & SK_SPRITE));      \
    to.value = x.value;                                                                              \
    GW_END();                                                                                        \
  }
  GW_MODES(GW_ELEM_STORE, )
#undef GW_ELEM_STORE
#undef GW_ELEMENT
L_LINE:
  GW_END();
L_JUMP:
  GW_CHARGE(ip->charge);
  GW_GO(ip->next);
L_CHARGE:
  GW_CHARGE(ip->charge);
  GW_NEXT();

#define GW_TEST(op, MX, MY)                                                 \
  L_TEST_##op##_##MX##MY : {                                                \
    const SCRIPTSTACK& x = GW_##MX(x);                                      \
    const SCRIPTSTACK& y = GW_##MY(y);                                      \
    bool holds;                                                             \
    if ((x.kind | y.kind) & kNotPlain) {                                    \
      GW_OUT(base + ip->depth);                                             \
      if (!m->TestSlow(*ip, &holds)) goto fallback;                         \
    } else {                                                                \
      holds = ScriptIntOp(OP_##op, x.value, y.value);                       \
    }                                                                       \
    GW_BRANCH(holds, true);                                                 \
  }
#define GW_TESTS(op) GW_MODES(GW_TEST, op)
  GW_SCRIPT_COMPARISONS(GW_TESTS)
#undef GW_TESTS
#undef GW_TEST
#undef GW_MODES
#define GW_STEP_TEST(op)                                                    \
  L_STEP_TEST_##op : {                                                      \
    SCRIPTSTACK& z = GW_A(z);                                               \
    const SCRIPTSTACK& y = GW_A(y);                                         \
    const SCRIPTSTACK& w = GW_A(w);                                         \
    if (((z.kind | y.kind | w.kind) & kNotPlain) || budget < ip->charge || budget < ip->chargeAlt) \
      goto loopFallback;                                                    \
    const int32_t v = ScriptWrap(static_cast<uint32_t>(z.value) + static_cast<uint32_t>(y.value)); \
    z.value = v;                                                            \
    if (ip->plain) z.kind = SK_INT;                                         \
    GW_LOOP(ScriptIntOp(OP_##op, v, w.value));                              \
  }
  GW_SCRIPT_COMPARISONS(GW_STEP_TEST)
#undef GW_STEP_TEST
#define GW_TEST1(M)                                                         \
  L_TEST_##M : {                                                            \
    const SCRIPTSTACK& x = GW_##M(x);                                       \
    if (x.kind & (SK_STRING | SK_ARRAY | SK_UNSET)) goto fallback;          \
    GW_BRANCH(x.value != 0, true);                                          \
  }
  GW_TEST1(A)
  GW_TEST1(F)
#undef GW_TEST1
L_AND_JUMP:
L_OR_JUMP: {
  // The left operand of && or ||: when it decides, it stays as the value.
  const SCRIPTSTACK& x = GW_G(x);
  if (x.kind & (SK_STRING | SK_ARRAY | SK_UNSET)) goto fallback;
  if ((x.value != 0) == (ip->kind == SI_AND_JUMP)) GW_NEXT();
  SCRIPTSTACK& z = GW_F(z);
  z.kind = static_cast<uint8_t>(SK_INT | (x.kind & SK_SPRITE));
  z.value = x.value;
  GW_GO(ip->alt);
}

L_CALL: {
  // The arguments are in the callee's slots: a frame of the caller's base
  // and the return position, and on to the callee's entry.
  const int n = base + ip->depth;
  if (n - m->entry_ > kRunStackLimit) goto fallback;
  if (--budget < 0) goto spent;
  if (cap - n < 2 + kFrameRoom) {
    GW_OUT(n);
    if (!m->Room(2 + kFrameRoom)) return nullptr;
    GW_IN();
  }
  setInt(GW_SLOT(n), base);
  setInt(GW_SLOT(n + 1), ip->a);
  GW_FRAME(n + 2);
  bs = ip->bs;
  GW_GO(ip->alt);
}
L_RETURN:
  // A function that gives no value.
  if (GW_SLOT(base - 1).value >= size) {
    if (base != frameFloor || GW_SLOT(base - 1).value != size) goto fallback;
    GW_OUT(base - 2);
    m->pc_ = size;
    return nullptr;
  }
  value = nullptr;
  goto back;
L_RETURN_VALUE_A:
  value = &GW_A(x);
  goto returnValue;
L_RETURN_VALUE_F:
  value = &GW_F(x);
returnValue:
  if (value->kind & (SK_STRING | SK_ARRAY | SK_UNSET)) goto fallback;
  if (GW_SLOT(base - 1).value >= size) {
    // The run's own function: its integer value is the run's result.
    if (base != frameFloor || GW_SLOT(base - 1).value != size) goto fallback;
    if (m->result_ == 0) m->result_ = value->value;
    GW_OUT(base - 2);
    m->pc_ = size;
    return nullptr;
  }
back: {
  // Back to the caller, the value (if any) where the frame was.
  const int32_t position = GW_SLOT(base - 1).value;
  const int32_t caller = GW_SLOT(base - 2).value;
  if (position < 0 || caller < frameFloor || caller > base - 2) goto fallback;
  int n = base - 2;
  if (value) {
    const uint8_t kind = static_cast<uint8_t>(SK_INT | (value->kind & SK_SPRITE));
    const int32_t v = value->value;
    GW_SLOT(n).kind = kind;
    GW_SLOT(n).value = v;
    ++n;
  }
  GW_FRAME(caller);
  bs = position;
  ScriptIns* const to = tr->Entry(position, n - base);
  if (!to) {
    GW_OUT(n);
    m->pc_ = position;
    return nullptr;
  }
  GW_GO(to);
}
L_BUILTIN: {
  // The host pops the arguments and pushes at most one value; the record's
  // successor expects the count its declaration gives. A built-in may run
  // the script again, which may make the records again: what the record
  // needs afterwards is read before the call.
  int n = base + ip->depth;
  ScriptIns* const next = ip + 1;
  const int after = ip->after;
  const bool line = ip->line;
  const int32_t lineEnd = ip->bs;
  const int position = ip->pos;
  SCRIPTSTACK& top = GW_SLOT(n - 1);
  int32_t read;
  if (ip->reader && n > base && (top.kind & (SK_SPRITE | SK_STRING)) == SK_SPRITE && ip->reader(top.value, &read)) {
    // A built-in that reads a sprite's int, in place.
    setInt(top, read);
  } else {
    GW_OUT(n);
    m->pc_ = position + 1;
    m->opPos_ = position;
    if (!m->Builtin(ip->a) || m->stopped_ || !m->Room(kFrameRoom)) return nullptr;
    GW_IN();
    n = m->n_;
  }
  const int values = n - base;
  if (line ? (values < 0 || values > 1) : values != after) {
    // Not what the code goes on with: the byte interpreter goes on.
    GW_OUT(n);
    m->pc_ = position + 1;
    return nullptr;
  }
  if (line) bs = lineEnd;
  GW_GO(next);
}

#undef GW_SLOW_END
#undef GW_SLOW_NEXT
#undef GW_SLOW
#undef GW_LOOP
#undef GW_BRANCH
#undef GW_END
#undef GW_CHARGE
#undef GW_FRAME
#undef GW_IN
#undef GW_OUT
#undef GW_NEXT
#undef GW_GO
#undef GW_SLOT
#undef GW_G
#undef GW_F
#undef GW_A
}
