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
#include <utility>

#include "engine/foundation/edition.h"
#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_work.h"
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

// An index that an element record computes (machine_kinds.h: ELEM_K).
struct KIndex {
  uint8_t kind;
  int32_t value;
};

}  // namespace

int CallExternFunction(SCRIPT& script, int code) {
  if (ScriptHost* host = script.Host()) {
    const int result = host->ExternFunction(script, code);
    script.SettleForgottenSprites();
    return result;
  }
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
  // Runs that start runs inside built-ins (events, callbacks) nest on the
  // program's stack: past the bound the next one is refused (its line is
  // the run's that asked for it), and that run goes on.
  const ScriptBudget::Run* const outer = ScriptBudget::Current();
  if (outer && outer->depth >= ScriptBudget::kRunDepthLimit - 1) {
    RefuseNesting(function, outer->depth + 1);
    return 0;
  }
  // From here on the texts and values the run makes are charged to the
  // script's budget, the variables made now as well.
  ScriptBudget::Run account;
  MakeSlots();
  const int entry = stack_.Count();
  // The outermost frame: the count at entry and the code size as the return
  // position, so that returning from the run's function ends the run.
  if (plannedCount_ || account.refused || !stack_.Reserve(entry + 2 + ScriptMachine::kFrameRoom)) {
    // The variables do not fit the budget: no run of this script can start.
    ScriptLog("!!!ERROR!!!SCRIPT: '%s' %s(): the script's variables need more than its memory budget of %lld "
              "bytes; it does not run until it is loaded again",
              static_cast<const char*>(fileName_), static_cast<const char*>(names_.GetName(function)),
              static_cast<long long>(ScriptBudget::MemoryLimit()));
    abort_ = 1;
    return 0;
  }
  stack_.SetCount(entry + 2);
  stack_[entry].SetInt(entry);
  stack_[entry + 1].SetInt(static_cast<int32_t>(code_.size()));
  const int32_t args[3] = {a, b, c};
  // The arguments the pattern gives as sprites (bit i for argument i), and
  // the first it gives with 'p'. An argument the pattern leaves out is an
  // integer.
  int32_t spriteArgument = kNoSpriteArgument;
  unsigned sprites = 0;
  for (int i = 0; pattern && i < 3 && pattern[i]; ++i) {
    if (pattern[i] == 'p' || pattern[i] == 's') sprites |= 1u << i;
    if (pattern[i] == 'p' && spriteArgument == kNoSpriteArgument) spriteArgument = args[i];
  }
  for (int i = 0; i < 3 && i < f.count; ++i) {
    const int slot = f.firstParam + i;
    if (slot < 0 || slot >= entry) continue;
    // The slot takes the value as an assignment gives it (SCRIPTSTACK's),
    // a sprite listed under its sprite as a variable that takes one is.
    const bool sprite = (sprites >> i) & 1;
    SCRIPTSTACK& to = stack_[slot];
    const int32_t v = sprite && !ValidSprite(args[i]) ? 0 : args[i];
    if (sprite && v != 0 && !((to.kind & SK_SPRITE) && to.value == v)) HoldSprite(slot, v);
    to.kind = sprite && v != 0 ? SK_INT | SK_SPRITE : SK_INT;
    to.value = v;
    if (to.text.c_str() != EmptyStringBuffer) to.text = STRING();
    to.arraySize = 1;
    to.name = ArgumentName(function, i, sprite);
  }
  const unsigned generation = generation_;
  const int outerFloor = runFloor_;
  runFloor_ = std::min(runFloor_, entry);
  ScriptMachine machine(*this, function, entry, spriteArgument);
  const int result = machine.Execute();
  runFloor_ = outerFloor;
  // A built-in that loaded another script ended the run: the stack is the
  // new script's now.
  if (generation_ == generation && stack_.Count() > entry) stack_.SetCount(entry);
  return result;
}

void SCRIPT::RefuseNesting(int function, int depth) const {
  ScriptLog("!!!ERROR!!!SCRIPT: '%s' %s() refused: it would run inside %i runs of scripts, and runs nest at most %i "
            "deep",
            static_cast<const char*>(fileName_), static_cast<const char*>(names_.GetName(function)), depth,
            ScriptBudget::kRunDepthLimit);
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
void SCRIPT::MakeArgumentNames(int function) {
  if (static_cast<int>(argumentNames_.size()) <= function) argumentNames_.resize(function + 1);
  static const char* const kPlaces[3] = {"(", "(..., ", "(..., ...,  "};
  const std::string name = static_cast<const char*>(names_.GetName(function));
  for (int i = 0; i < 3; ++i) {
    argumentNames_[function].names[2 * i] = SlotName(name + kPlaces[i] + "int const");
    argumentNames_[function].names[2 * i + 1] = SlotName(name + kPlaces[i] + "obj const");
  }
}

// The functions the translation calls, the built-ins' declarations and the
// built-ins the host runs in place: a reader is taken where the script
// declares the built-in with the one parameter a reader takes, a plain
// built-in where it declares the parameters the plain form reads (a call
// declared otherwise goes through the host, and the machine reports the
// count after it).
const ScriptHost::PlainBuiltin* SCRIPT::PlainBuiltinOf(int code) {
  const ExternDeclaration& declared = ExternEntry(code);
  const ScriptHost::PlainBuiltin* plain = host_ && declared.entry >= 0 ? host_->PlainOf(code) : nullptr;
  return plain && static_cast<int>(std::strlen(plain->arguments)) == declared.parameters ? plain : nullptr;
}

ScriptTranslationInput SCRIPT::TranslationInput() {
  ScriptTranslationInput in;
  in.code = code_.data();
  in.size = static_cast<int>(code_.size());
  in.texts = &textConstants_;
  in.statements = statementCounts_.get();
  in.slots = slotCount_;
  in.functionEntries.assign(static_cast<size_t>(names_.Count()), -1);
  for (int i = 0; i < names_.Count(); ++i) {
    const SCRIPTVAR& v = names_[i];
    if (v.kind == SV_FUNCTION && v.value >= 0 && v.value < in.size) in.functionEntries[static_cast<size_t>(i)] = v.value;
  }
  in.builtinParameters.assign(256, -1);
  in.builtinValue.assign(256, 0);
  if (host_) {
    in.readers.assign(256, nullptr);
    in.plains.assign(256, nullptr);
  }
  for (int code = 0; code < 256; ++code) {
    if (IsMachineOpcode(code)) continue;
    const ExternDeclaration& declared = ExternEntry(code);
    if (declared.entry >= 0) {
      in.builtinParameters[static_cast<size_t>(code)] = static_cast<int16_t>(std::min(declared.parameters, 255));
      in.builtinValue[static_cast<size_t>(code)] = names_[declared.entry].flags & SV_VALUE_USED ? 1 : 0;
    }
    if (host_ && (declared.entry < 0 || declared.parameters == 1)) in.readers[static_cast<size_t>(code)] = host_->ReaderOf(code);
    if (host_) in.plains[static_cast<size_t>(code)] = PlainBuiltinOf(code);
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
  // The run's work is charged to its steps. A run started by a built-in of
  // another run takes its steps out of that run's (what it holds and what
  // it has yet to hand on).
  ScriptBudget::Run* const account = ScriptBudget::Current();
  int64_t* const outerSteps = account && account->outer ? account->outer->steps : nullptr;
  if (outerSteps) {
    const int64_t outerLeft = *outerSteps + account->outer->reserve;
    // That run spent them in the built-in: it stops when the built-in
    // returns, and none of this run's statements comes after its budget.
    if (outerLeft < 0) return 0;
    if (outerLeft < budget_) budget_ = outerLeft;
  }
  const int64_t startBudget = budget_;
  // The steps go to the loops in slices: at the end of each the processor
  // clock is looked at (MoreSteps).
  const bool outermost = account && !account->outer;
  if (outermost) ScriptBudget::StartTime(sc_.stepLimit_);
  if (account) {
    account->reserve = budget_ > ScriptBudget::kSliceSteps ? budget_ - ScriptBudget::kSliceSteps : 0;
    budget_ -= account->reserve;
    account->SetSteps(&budget_);
  }
  if (!sc_.statementCounts_) {
    sc_.statementCounts_ = std::make_unique<ScriptStatementCounts>();
    sc_.statementCounts_->Build(code_, size_);
  }
  counts_ = sc_.statementCounts_.get();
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
    if (unloaded_) break;
  }
  if (account) {
    if (account->tooManyErrors && !unloaded_) ErrorsRepeated(account->machineErrors);
    else if (account->refused && !unloaded_) MemoryRefused();
    account->SetSteps(nullptr);
    const int64_t left =
        (account->tooManyErrors ? std::max<int64_t>(account->stepsLeftAtErrors, 0) : budget_) + account->reserve;
    account->reserve = 0;
    if (outerSteps) *outerSteps -= startBudget - left;
    if (startBudget != INT64_MAX && !unloaded_) sc_.lastRunSteps_ = startBudget - left;
    // A run stopped by its time stops the runs around it at their next step.
    if (outerSteps && ScriptBudget::TimeUp()) {
      *outerSteps = std::min<int64_t>(*outerSteps, -1);
      account->outer->reserve = 0;
    }
  }
  if (unloaded_) return 0;
  Store();
  return result_;
}

// The translated loop. The machine's state lives in locals here: the value
// stack (s), the frame's base, the block start and the step budget; they go
// back to the machine whenever control leaves the loop.
// Work on texts that the current statement's slow paths charged, by the
// position the byte interpreter would run their opcodes again from. A
// fallback runs the opcodes from its record's position again (they are
// pure), and the byte interpreter charges their work itself: what was
// charged from that position on is given back first, so that a run charges
// each piece of work once, as a run of the byte interpreter alone does. The
// entries live in the machine; their count rides in the upper half of the
// translated loop's block start (the ledger's word), so that every new block
// start, which a statement's end makes, empties the ledger at no cost.
int64_t ScriptMachine::WorkFrom(uint64_t ledger, int32_t pos) const {
  const uint32_t count = static_cast<uint32_t>(ledger >> 32);
  int64_t work = 0;
  for (uint32_t i = 0; i < count; ++i)
    if (charged_[i].pos >= pos) work += charged_[i].work;
  return work;
}

// A plain built-in's call, in the translated loop itself: a loop of them
// (a text read a character at a time) pays no call around it.
[[gnu::always_inline]] inline int64_t ScriptMachine::RunPlain(const ScriptIns& ins, SCRIPTSTACK* values,
                                                              int64_t budget) {
  // Its call is charged as the dispatcher charges it, its work on texts to
  // the budget it finds in the machine.
  budget_ = budget - script_work::kCallSteps;
  // What it logs is its own, not the machine's (ScriptMachine::Builtin).
  ScriptBudget::Run* const account = ScriptBudget::Current();
  if (account) account->builtin = ins.a;
  ins.plainBuiltin->run(values);
  if (account) account->builtin = -1;
  return budget_;
}

// --- the translated loop's slow paths, named out of it ---

void ScriptMachine::ReturnText(SCRIPTSTACK& to, const SCRIPTSTACK* value, bool above) {
  // A value above the frame, which nothing reads again, gives its text over;
  // a variable or constant shares its own.
  to.kind = SK_STRING;
  to.value = value->value;
  if (above)
    to.text = std::move(const_cast<SCRIPTSTACK*>(value)->text);
  else
    to.text = value->text;
  to.name = value->name;
}

bool ScriptMachine::GuardHolds(const ScriptTranslation::LoopGuard& guard, const SCRIPTSTACK* slots, int limit) {
  bool holds = true;
  for (const int32_t slot : guard.scalars) holds &= (slots[slot].kind & (kNotPlain | SK_INT)) == SK_INT;
  for (const int32_t slot : guard.exact) holds &= slots[slot].kind == SK_INT;
  for (const int32_t slot : guard.arrays) {
    const SCRIPTSTACK& array = slots[slot];
    holds &= (array.kind & (SK_REFERENCE | SK_STRING)) == 0 &&
             static_cast<int64_t>(slot) + static_cast<uint32_t>(array.arraySize) <= limit;
  }
  return holds;
}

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
  // The block start in the lower half, the ledger's count in the upper one.
  uint64_t bs = static_cast<uint32_t>(m->blockStart_);
  int64_t budget = m->budget_;
  const int frameFloor = m->entry_ + 2;
  const int size = m->size_;
  ScriptTranslation* const tr = m->tr_;
  const int limit = m->limit_;
  const SCRIPTSTACK* value;  // a return's value

// Binary opcode op on two integers; a division or remainder whose divisor is
// a constant multiplies by the reciprocal its record carries.
#define GW_ARITH(op, a, b)                                                                            \
  ((OP_##op == OP_DIV || OP_##op == OP_MOD) && ip->reciprocal                                         \
       ? ScriptDivideByConstant(OP_##op, (a), (b), ip->reciprocal)                                    \
       : ScriptIntOp(OP_##op, (a), (b)))
// Binary opcode ip->op on two integers, for records that carry their operator.
#define GW_ARITH_OP(a, b) \
  (ip->reciprocal ? ScriptDivideByConstant(ip->op, (a), (b), ip->reciprocal) : ScriptIntOp(ip->op, (a), (b)))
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
#define GW_OUT(count)                                                                        \
  (m->s_ = reinterpret_cast<SCRIPTSTACK*>(vs), m->base_ = base, m->blockStart_ = static_cast<int32_t>(bs), \
   m->budget_ = budget, m->n_ = (count))
#define GW_IN() (vs = reinterpret_cast<char*>(m->s_), fs = vs + fo, cap = m->cap_)
// The step budget back from the machine after a slow path (after GW_OUT
// only), noting what it charged for work on texts; and after a built-in.
#define GW_BUDGET_IN()                                   \
  do {                                                   \
    const int64_t work_ = budget - m->budget_;           \
    budget = m->budget_;                                 \
    if (work_ > 0) bs = m->NoteWork(bs, ip->pos, work_); \
  } while (0)
#define GW_BUILTIN_BUDGET_IN() (budget = m->budget_)
// A new block start: a new statement, of which nothing of the last one runs
// again, so that the ledger is empty (its count goes with the upper half).
#define GW_BS(v) (bs = static_cast<uint32_t>(v))
#define GW_FRAME(b) (base = (b), fo = static_cast<intptr_t>(base) * kScriptValueBytes, fs = vs + fo)
// Backward jumps on the way: the step budget.
// Only a charge tests it: work on texts may have taken the budget below 0
// since, and the run stops at its next charge, as the byte interpreter does.
// A slice of the budget that runs out is followed by the next (MoreSteps).
// Only a charge above 0 looks at the budget (one that gives statements back
// stops no run, as in the byte interpreter). The charge is taken first and
// its sign looked at only when the budget is below 0: a jump that costs
// nothing or gives statements back costs the loop a subtraction and a branch.
#define GW_CHARGE(n)                                                                       \
  do {                                                                                     \
    const int64_t charge_ = (n);                                                           \
    if ((budget -= charge_) < 0 && charge_ > 0 && (budget = m->MoreSteps(budget)) < 0) goto spent; \
  } while (0)
// A statement's end, or a stored argument: the block start (unless the
// record keeps it).
#define GW_END()                                                                   \
  do {                                                                             \
    GW_BS((bs & static_cast<uint32_t>(ip->bsKeep)) | static_cast<uint32_t>(ip->bs)); \
    GW_NEXT();                                                                     \
  } while (0)
// A test's branches: the one that holds goes on at the next record. A test
// that may be an iff (IFF) leaves one that holds to the byte interpreter,
// which rewrites the code.
#define GW_BRANCH(holds, IFF)                           \
  do {                                                  \
    if (holds) {                                        \
      if (IFF && ip->once) goto fallback;               \
      GW_BS(ip->bs);                                    \
      GW_NEXT();                                        \
    }                                                   \
    GW_BS(ip->bsAlt);                                   \
    GW_CHARGE(ip->chargeAlt);                           \
    GW_GO(ip->alt);                                     \
  } while (0)
// A loop's step and test: the one that holds goes back into the loop. The
// budget was checked before the step.
#define GW_LOOP(holds)                                  \
  do {                                                  \
    if (holds) {                                        \
      GW_BS(ip->bs);                                    \
      budget -= ip->charge;                             \
      GW_GO(ip->next);                                  \
    }                                                   \
    GW_BS(ip->bsAlt);                                   \
    budget -= ip->chargeAlt;                            \
    GW_GO(ip->alt);                                     \
  } while (0)
// Where a charge lands (a built-in returned, work on texts was charged): a
// budget it spent stops the run at its next statement. Here, where the
// statement ended or no statement goes on (after a built-in, which the byte
// interpreter runs as the last opcode before it looks at the budget).
#define GW_SPENT_STOPS() \
  if (budget < 0 && (budget = m->MoreSteps(budget)) < 0) goto spent
// A slow path beside the loop: it does the record's work, or leaves it to
// the byte interpreter. Its record may end a statement (END: a statement's
// end or a stored argument, as GW_END). Work that spent the budget stops the
// run at the statement's end: here when the record ends it, else the byte
// interpreter runs on from the record after this up to it (as where that
// record's own checks fail), where it looks at the budget as a run of its
// own does.
#define GW_SLOW(call, END)                                                                     \
  do {                                                                                         \
    GW_OUT(base + ip->depth);                                                                  \
    const bool done_ = m->call;                                                                \
    GW_IN();                                                                                   \
    if (!done_) goto fallback;                                                                 \
    GW_BUDGET_IN();                                                                            \
    if (END) GW_BS((bs & static_cast<uint32_t>(ip->bsKeep)) | static_cast<uint32_t>(ip->bs)); \
    if (budget < 0) {                                                                          \
      if (END) goto slowSpentEnds;                                                             \
      goto slowSpent;                                                                          \
    }                                                                                          \
    GW_NEXT();                                                                                 \
  } while (0)
#define GW_SLOW_NEXT(call) GW_SLOW(call, false)
#define GW_SLOW_END(call) GW_SLOW(call, true)
// A variable (at `slot`, `to`) that takes a sprite value is listed under
// the sprite, its charges to the machine's budget, which the loop keeps
// meanwhile. One that holds that sprite already (an argument passed again,
// most often) is listed: that needs no call.
#define GW_HOLD_SPRITE(slot, to, v)                          \
  do {                                                       \
    if (!(((to).kind & SK_SPRITE) && (to).value == (v))) {   \
      m->budget_ = budget;                                   \
      m->HoldSprite((slot), (to), (v));                      \
      GW_BUDGET_IN();                                        \
    }                                                        \
  } while (0)
  // An integer value above the frame. Its kind and value are stored apart,
  // as the records after it read them: on some processors a read of the
  // value alone from a single wider store of both is not served from that
  // store and waits until it has reached the cache (a third slower on
  // chained arithmetic here).
  auto setInt = [](SCRIPTSTACK& v, int32_t value) {
    v.kind = SK_INT;
    v.value = value;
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
  budget += m->WorkFrom(bs, ip->pos);
  GW_OUT(base + ip->depth);
  if (ip->carry) m->CarryChain(*ip);
  m->pc_ = ip->pos;
  m->hasIndex_ = false;
  return nullptr;
spent:
  GW_OUT(base);
  m->BudgetSpent();
  return nullptr;
slowSpentEnds:
  // A slow path's work spent the slice (GW_SLOW): the next, or the run
  // stops at the statement's end (here when the record ended one).
  if ((budget = m->MoreSteps(budget)) >= 0) GW_NEXT();
  if (ip->bsKeep == 0) goto spent;
  goto handOver;
slowSpent:
  if ((budget = m->MoreSteps(budget)) >= 0) GW_NEXT();
handOver:
  ++ip;
  // The record that charges the stretch before a label, which the byte
  // interpreter falls through into: charged here, as there, where a budget
  // still spent stops the run.
  if (ip->kind == SI_CHARGE && ip->charge != 0) {
    if ((budget -= ip->charge) < 0 && ip->charge > 0 && (budget = m->MoreSteps(budget)) < 0) goto spent;
    ++ip;
  }
  GW_OUT(base + ip->depth);
  m->HandOver(*ip);
  goto fallback;
loopFallback:
  // A loop's step and test that does not run here (or that the budget may
  // not cover): the jumps before the step are charged, and the byte
  // interpreter takes over at the step, where it charges and stops as it
  // goes.
  GW_CHARGE(ip->chargeBefore);
  goto fallback;

L_PUSH: {
  const SCRIPTSTACK& x = GW_G(x);
  if (x.kind & kNotPlain) {
    // A text (of an assigned variable, or computed) is copied here; the rest
    // goes to the slow path.
    if ((x.kind & (SK_STRING | ((SK_UNSET | SK_ARRAY) & ~ip->x.frame))) != SK_STRING) GW_SLOW_NEXT(PushSlow(*ip));
    CopyValue(GW_F(z), x);
    GW_NEXT();
  }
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
L_TO_STRING: {
  // (string) of an integer: its decimal text, written into the text the
  // value's place holds (its buffer kept when no other text shares it).
  const SCRIPTSTACK& x = GW_G(x);
  if (x.kind & kNotPlain) GW_SLOW_NEXT(ToStringSlow(*ip));
  SCRIPTSTACK& z = GW_F(z);
  const int32_t v = x.value;
  z.value = v;
  // The text made is charged to the machine's budget, which the loop keeps
  // meanwhile.
  m->budget_ = budget;
  ScriptNumberText(z.text, v);
  GW_BUDGET_IN();
  z.kind = SK_STRING;
  if (!z.name.empty()) z.name = SlotName();  // an integer's name was never kept
  GW_NEXT();
}
// A plain integer (v) stepped by `delta`, its value before (32, 33) or after
// (34, 35) the step into z.
#define GW_STEP_KEPT(v, delta)                                                       \
  do {                                                                               \
    SCRIPTSTACK& v_ = (v);                                                           \
    const int32_t old_ = v_.value;                                                   \
    v_.value = ScriptWrap(static_cast<uint32_t>(old_) + static_cast<uint32_t>(delta)); \
    setInt(GW_F(z), ip->op <= OP_POST_DEC ? old_ : v_.value);                        \
    GW_NEXT();                                                                       \
  } while (0)
// A plain integer (v) op= y, its value after into z: it becomes a plain
// integer.
#define GW_OPSET_KEPT(v, y)                                \
  do {                                                     \
    SCRIPTSTACK& v_ = (v);                                 \
    const int32_t r_ = GW_ARITH_OP(v_.value, (y).value);   \
    v_.value = r_;                                         \
    v_.kind = SK_INT;                                      \
    setInt(GW_F(z), r_);                                   \
    GW_NEXT();                                             \
  } while (0)
L_STEP: {
  // ++ or -- before (34, 35) or after (32, 33) the value is taken
  SCRIPTSTACK& v = GW_SLOT(ip->a);
  if ((v.kind & (kNotPlain | SK_INT)) != SK_INT) goto fallback;
  GW_STEP_KEPT(v, ip->op == OP_POST_INC || ip->op == OP_PRE_INC ? 1u : ~0u);
}
L_TO_SPRITE: {
  // (sprite) of an integer: a sprite value when it names a live sprite, 0
  // for 0; any other handle is reported.
  const SCRIPTSTACK& x = GW_G(x);
  if (x.kind & (SK_STRING | SK_ARRAY | SK_UNSET)) goto fallback;
  const int32_t handle = x.value;
  if (handle != 0 && !m->sc_.ValidSprite(handle)) goto fallback;
  SCRIPTSTACK& z = GW_F(z);
  z.kind = handle != 0 ? SK_INT | SK_SPRITE : SK_INT;
  z.value = handle;
  GW_NEXT();
}
L_OPSET_VALUE: {
  // x op= y with the variable's value kept: a plain integer here.
  SCRIPTSTACK& v = GW_A(x);
  const SCRIPTSTACK& y = GW_G(y);
  if ((v.kind | y.kind) & kNotPlain) GW_SLOW_NEXT(OpSetSlow(*ip));
  GW_OPSET_KEPT(v, y);
}
// The element that the index names in the array whose first slot is ip->a,
// when that is a plain array (no reference, no texts) and the index lies
// inside it; -1 for anything else.
#define GW_ELEMENT(index)                                                                            \
  (((index).kind & (SK_STRING | SK_ARRAY | SK_UNSET)) == 0 && !(GW_SLOT(ip->a).kind & SK_REFERENCE) &&   \
           (GW_SLOT(ip->a).kind & (SK_STRING | SK_ARRAY)) != SK_STRING &&                                 \
           static_cast<uint32_t>((index).value) < static_cast<uint32_t>(GW_SLOT(ip->a).arraySize) &&      \
           ip->a + (index).value < limit                                                             \
       ? ip->a + (index).value                                                                       \
       : -1)
// An element (e) read into a value above the frame: an integer here, a text
// copied; else the slow path.
#define GW_ELEMENT_VALUE(e)                                                                          \
  do {                                                                                               \
    const SCRIPTSTACK& element = GW_SLOT(e);                                                         \
    SCRIPTSTACK& z = GW_F(z);                                                                        \
    if (element.kind & (SK_STRING | SK_UNSET)) {                                                     \
      if ((element.kind & (SK_STRING | SK_UNSET)) != SK_STRING) GW_SLOW_NEXT(ElementSlow(*ip, false)); \
      CopyValue(z, element);                                                                         \
      GW_NEXT();                                                                                     \
    }                                                                                                \
    z.kind = static_cast<uint8_t>(SK_INT | (element.kind & SK_SPRITE));                              \
    z.value = element.value;                                                                         \
    GW_NEXT();                                                                                       \
  } while (0)
// The index x + w that an element record computes from a variable
// and a constant, as an index GW_ELEMENT takes: no plain integer unless both
// are.
#define GW_K_INDEX(v)                                                                                \
  (KIndex{static_cast<uint8_t>(((GW_A(v).kind | GW_A(w).kind) & kNotPlain) ? SK_UNSET : SK_INT),     \
          KIndexValue(GW_A(v).value, GW_A(w).value)})
#define GW_ELEM(label, index)                                                                        \
  L_ELEM_##label : {                                                                                 \
    const int e = GW_ELEMENT(index);                                                                 \
    if (e < 0) GW_SLOW_NEXT(ElementSlow(*ip, false));                                                \
    GW_ELEMENT_VALUE(e);                                                                             \
  }
  GW_ELEM(A, GW_A(x))
  GW_ELEM(F, GW_F(x))
  GW_ELEM(K, GW_K_INDEX(x))
#undef GW_ELEM
// An element that holds a plain integer (its kind keeps the array's bits).
#define GW_PLAIN_ELEMENT(e) ((e) >= 0 && (GW_SLOT(e).kind & (SK_STRING | SK_UNSET | SK_SPRITE | SK_INT)) == SK_INT)
L_ELEM_STEP: {
  // ++ or -- of an element, its value before (32, 33) or after (34, 35).
  const int e = GW_ELEMENT(GW_G(x));
  if (!GW_PLAIN_ELEMENT(e)) GW_SLOW_NEXT(ElementStepSlow(*ip));
  GW_STEP_KEPT(GW_SLOT(e), GW_A(y).value);
}
L_ELEM_OPSET_VALUE: {
  // Element op= y with the element's value kept: it becomes a plain integer.
  const int e = GW_ELEMENT(GW_G(x));
  const SCRIPTSTACK& y = GW_G(y);
  if (!GW_PLAIN_ELEMENT(e) || (y.kind & kNotPlain)) GW_SLOW_NEXT(ElementOpSetSlow(*ip));
  GW_OPSET_KEPT(GW_SLOT(e), y);
}
L_ADDRESS: {
  // The storage of a variable or of its element that is assigned.
  int e = ip->a;
  if (ip->op) e = GW_ELEMENT(GW_G(x));
  if (e < 0 || (GW_SLOT(e).kind & SK_UNSET)) goto fallback;
  setInt(GW_F(z), SCRIPT::StorageHandle(e));
  GW_NEXT();
}
#define GW_BIN(op, MX, MY)                                                  \
  L_BIN_##op##_##MX##MY : {                                                 \
    const SCRIPTSTACK& x = GW_##MX(x);                                      \
    const SCRIPTSTACK& y = GW_##MY(y);                                      \
    if ((x.kind | y.kind) & kNotPlain) GW_SLOW_NEXT(BinarySlow(*ip));       \
    setInt(GW_F(z), GW_ARITH(op, x.value, y.value));                \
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
    z.value = GW_ARITH(op, x.value, y.value);                       \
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
    z.value = GW_ARITH(op, z.value, y.value);                       \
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
    z.value = GW_ARITH(op, z.value, y.value);                       \
    GW_END();                                                               \
  }
#define GW_SELFS(op) GW_SELF(op, A) GW_SELF(op, F)
  GW_SCRIPT_BINARY_OPS(GW_SELFS)
#undef GW_SELFS
#undef GW_SELF
// A + of a chain that ends in its first operand's variable: integers add
// here, texts grow in place in the slow path.
#define GW_APPEND(M)                                                        \
  L_APPEND_##M : {                                                          \
    SCRIPTSTACK& z = GW_A(z);                                               \
    const SCRIPTSTACK& y = GW_##M(y);                                       \
    if ((z.kind | y.kind) & kNotPlain) GW_SLOW_END(AppendSlow(*ip));        \
    z.value = ScriptWrap(static_cast<uint32_t>(z.value) + static_cast<uint32_t>(y.value)); \
    GW_END();                                                               \
  }
  GW_APPEND(A)
  GW_APPEND(F)
#undef GW_APPEND
L_APPEND_TAKE: {
  const SCRIPTSTACK& x = GW_F(x);
  const SCRIPTSTACK& y = GW_G(y);
  SCRIPTSTACK& z = GW_A(z);
  if (((x.kind | y.kind) & kNotPlain) | (z.kind & kNotPlainTarget)) GW_SLOW_END(AppendTakeSlow(*ip));
  z.value = ScriptWrap(static_cast<uint32_t>(x.value) + static_cast<uint32_t>(y.value));
  GW_END();
}
// A text x (the record's x) into a variable or element of texts: shared,
// or given over by a value above the frame that the statement drops after
// it (as the slow paths leave them); the statement ends.
#define GW_TAKE_TEXT(to, x)                        \
  do {                                             \
    (to).kind &= static_cast<uint8_t>(~SK_UNSET);  \
    if (ip->x.frame && !ip->kept)                  \
      (to).text = std::move((x).text);             \
    else                                           \
      (to).text = (x).text;                        \
    GW_END();                                      \
  } while (0)
#define GW_STORE(M)                                                                                  \
  L_STORE_##M : {                                                                                    \
    SCRIPTSTACK& x = GW_##M(x);                                                                      \
    SCRIPTSTACK& z = GW_A(z);                                                                        \
    if ((x.kind & (SK_STRING | SK_ARRAY | SK_UNSET)) | (z.kind & SK_STRING)) {                       \
      if ((x.kind & (SK_STRING | SK_INT | SK_ARRAY | SK_UNSET)) != SK_STRING || !(z.kind & SK_STRING)) \
        GW_SLOW_END(StoreSlow(*ip));                                                                 \
      GW_TAKE_TEXT(z, x);                                                                            \
    }                                                                                                \
    if (x.kind & SK_SPRITE) GW_HOLD_SPRITE(ip->z.offset / kScriptValueBytes, z, x.value);             \
    z.kind = static_cast<uint8_t>((z.kind & ~(SK_UNSET | SK_SPRITE)) | (x.kind & SK_SPRITE));          \
    z.value = x.value;                                                                               \
    GW_END();                                                                                        \
  }
  GW_STORE(A)
  GW_STORE(F)
#undef GW_STORE
#define GW_ELEM_SET(label, index)                                                                    \
  L_ELEM_SET_##label : {                                                                             \
    const int e = GW_ELEMENT(index);                                                                 \
    SCRIPTSTACK& z = GW_A(z);                                                                        \
    if (e < 0 || (GW_SLOT(e).kind & (SK_STRING | SK_UNSET)) || (z.kind & SK_STRING)) {               \
      /* A text into a variable of texts: shared. */                                                 \
      if (e < 0 || (GW_SLOT(e).kind & (SK_STRING | SK_UNSET)) != SK_STRING || !(z.kind & SK_STRING)) \
        GW_SLOW_END(ElementSlow(*ip, true));                                                         \
      z.kind &= static_cast<uint8_t>(~SK_UNSET);                                                     \
      z.text = GW_SLOT(e).text;                                                                      \
      GW_END();                                                                                      \
    }                                                                                                \
    if (GW_SLOT(e).kind & SK_SPRITE) GW_HOLD_SPRITE(ip->z.offset / kScriptValueBytes, z, GW_SLOT(e).value); \
    z.kind = static_cast<uint8_t>((z.kind & ~(SK_UNSET | SK_SPRITE)) | (GW_SLOT(e).kind & SK_SPRITE)); \
    z.value = GW_SLOT(e).value;                                                                      \
    GW_END();                                                                                        \
  }
  GW_ELEM_SET(A, GW_A(x))
  GW_ELEM_SET(F, GW_F(x))
  GW_ELEM_SET(K, GW_K_INDEX(x))
#undef GW_ELEM_SET
// The kind of the array's slot says whether its elements take texts. An
// element of an array of texts takes a text as a variable of texts does
// (GW_STORE): shared, or given over by a value above the frame that the
// statement drops; any other value in the slow path.
#define GW_ELEM_STORE(label, MX, index)                                                              \
  L_ELEM_STORE_##label : {                                                                           \
    SCRIPTSTACK& x = GW_##MX(x);                                                                     \
    const int e = GW_ELEMENT(index);                                                                 \
    if (GW_SLOT(ip->a).kind & SK_STRING) {                                                           \
      if (e < 0 || (x.kind & (SK_STRING | SK_INT | SK_ARRAY | SK_UNSET)) != SK_STRING)               \
        GW_SLOW_END(ElementStoreSlow(*ip));                                                          \
      GW_TAKE_TEXT(GW_SLOT(e), x);                                                                   \
    }                                                                                                \
    if (e < 0 || (x.kind & (SK_STRING | SK_ARRAY | SK_UNSET))) GW_SLOW_END(ElementStoreSlow(*ip));   \
    SCRIPTSTACK& to = GW_SLOT(e);                                                                    \
    if (x.kind & SK_SPRITE) GW_HOLD_SPRITE(e, to, x.value);                                          \
    to.kind = static_cast<uint8_t>((to.kind & ~(SK_UNSET | SK_SPRITE)) | (x.kind & SK_SPRITE));      \
    to.value = x.value;                                                                              \
    GW_END();                                                                                        \
  }
#define GW_ELEM_STORES(unused, MX, MY) GW_ELEM_STORE(MX##MY, MX, GW_##MY(y))
  GW_MODES(GW_ELEM_STORES, )
#undef GW_ELEM_STORES
  GW_ELEM_STORE(K_A, A, GW_K_INDEX(y))
  GW_ELEM_STORE(K_F, F, GW_K_INDEX(y))
#undef GW_ELEM_STORE
#undef GW_TAKE_TEXT
// Element op= y as a statement: the element becomes a plain integer.
#define GW_ELEM_OPSET(op, M)                                                \
  L_ELEM_OPSET_##op##_##M : {                                               \
    const int e = GW_ELEMENT(GW_G(x));                                      \
    const SCRIPTSTACK& y = GW_##M(y);                                       \
    if (!GW_PLAIN_ELEMENT(e) || (y.kind & kNotPlain)) GW_SLOW_END(ElementOpSetSlow(*ip)); \
    SCRIPTSTACK& v = GW_SLOT(e);                                            \
    v.value = GW_ARITH(op, v.value, y.value);                               \
    v.kind = SK_INT;                                                        \
    GW_END();                                                               \
  }
#define GW_ELEM_OPSETS(op) GW_ELEM_OPSET(op, A) GW_ELEM_OPSET(op, F)
  GW_SCRIPT_BINARY_OPS(GW_ELEM_OPSETS)
#undef GW_ELEM_OPSETS
#undef GW_ELEM_OPSET
L_ELEM_INC: {
  // ++ or -- of an element as a statement: a sprite becomes its integer.
  const int e = GW_ELEMENT(GW_G(x));
  if (e < 0 || (GW_SLOT(e).kind & (SK_STRING | SK_UNSET | SK_INT)) != SK_INT) GW_SLOW_END(ElementStepSlow(*ip));
  SCRIPTSTACK& v = GW_SLOT(e);
  v.value = ScriptWrap(static_cast<uint32_t>(v.value) + static_cast<uint32_t>(GW_A(y).value));
  v.kind &= static_cast<uint8_t>(~SK_SPRITE);
  GW_END();
}
#undef GW_PLAIN_ELEMENT
#undef GW_OPSET_KEPT
#undef GW_STEP_KEPT
#undef GW_K_INDEX
#undef GW_ELEMENT_VALUE
#undef GW_ELEMENT
L_LINE:
  GW_END();
L_JUMP:
  GW_CHARGE(ip->charge);
  GW_GO(ip->next);
L_CHARGE:
  GW_CHARGE(ip->charge);
  GW_NEXT();

// Two texts compare here, their work charged (the text type charges the
// machine's budget, which the loop keeps in `budget` meanwhile); other values
// that are no plain integers in the slow path. (A variable that is unassigned
// or an array is pushed otherwise.) A comparison whose work spent the budget
// leaves the test to the byte interpreter (the work given back), which
// compares again and stops after the test, as a run of its own does.
#define GW_SPENT_FALLS_BACK() \
  if (budget < 0 && (budget = m->MoreSteps(budget)) < 0) goto fallback
#define GW_TEXTS(op)                                                                                 \
  (OP_##op == OP_EQ || OP_##op == OP_NE) &&                                                          \
      (x.kind & (SK_STRING | ((SK_UNSET | SK_ARRAY) & ~ip->x.frame))) == SK_STRING &&                \
      (y.kind & (SK_STRING | ((SK_UNSET | SK_ARRAY) & ~ip->y.frame))) == SK_STRING
#define GW_TEST(op, MX, MY)                                                 \
  L_TEST_##op##_##MX##MY : {                                                \
    const SCRIPTSTACK& x = GW_##MX(x);                                      \
    const SCRIPTSTACK& y = GW_##MY(y);                                      \
    bool holds;                                                             \
    if (GW_TEXTS(op)) {                                                     \
      m->budget_ = budget;                                                  \
      holds = (x.text == y.text) == (OP_##op == OP_EQ);                     \
      GW_BUDGET_IN();                                                       \
      GW_SPENT_FALLS_BACK();                                                \
    } else if ((x.kind | y.kind) & kNotPlain) {                             \
      GW_OUT(base + ip->depth);                                             \
      if (!m->TestSlow(*ip, &holds)) goto fallback;                         \
      GW_BUDGET_IN();                                                       \
      GW_SPENT_FALLS_BACK();                                                \
    } else {                                                                \
      holds = ScriptIntOp(OP_##op, x.value, y.value);                       \
    }                                                                       \
    GW_BRANCH(holds, true);                                                 \
  }
#define GW_TESTS(op) GW_MODES(GW_TEST, op)
  GW_SCRIPT_COMPARISONS(GW_TESTS)
#undef GW_TESTS
#undef GW_TEST
#undef GW_TEXTS
#undef GW_SPENT_FALLS_BACK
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
  // The stretch before the call and its own step.
  if ((budget -= ip->charge) < 0 && (budget = m->MoreSteps(budget)) < 0) goto spent;
  if (cap - n < 2 + kFrameRoom) {
    GW_OUT(n);
    if (!m->Room(2 + kFrameRoom)) return nullptr;
    GW_IN();
  }
  setInt(GW_SLOT(n), base);
  setInt(GW_SLOT(n + 1), ip->a);
  GW_FRAME(n + 2);
  GW_BS(ip->bs);
  GW_GO(ip->alt);
}
L_RETURN:
  // A function that gives no value.
  if (GW_SLOT(base - 1).value >= size) {
    if (base != frameFloor || GW_SLOT(base - 1).value != size) goto fallback;
    budget -= ip->charge;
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
  // An array variable gives its slot, an unassigned one is reported: the
  // byte interpreter's. A text is given on as an integer is.
  if ((value->kind & (SK_ARRAY | SK_UNSET)) || (value->kind & (SK_STRING | SK_INT)) == (SK_STRING | SK_INT)) goto fallback;
  if (GW_SLOT(base - 1).value >= size) {
    // The run's own function: its integer value is the run's result.
    if (base != frameFloor || GW_SLOT(base - 1).value != size) goto fallback;
    if (m->result_ == 0 && !(value->kind & SK_STRING)) m->result_ = value->value;
    budget -= ip->charge;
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
    if (value->kind & SK_STRING) {
      ReturnText(GW_SLOT(n), value, ip->kind == SI_RETURN_VALUE_F);
    } else {
      const uint8_t kind = static_cast<uint8_t>(SK_INT | (value->kind & SK_SPRITE));
      const int32_t v = value->value;
      GW_SLOT(n).kind = kind;
      GW_SLOT(n).value = v;
    }
    ++n;
  }
  GW_FRAME(caller);
  GW_BS(position);
  // The stretch the return ends: a budget it spent stops the run after the
  // return.
  if ((budget -= ip->charge) < 0 && (budget = m->MoreSteps(budget)) < 0) {
    GW_OUT(n);
    m->BudgetSpent();
    return nullptr;
  }
  ScriptIns* const to = tr->Entry(position, n - base);
  if (!to) {
    GW_OUT(n);
    m->pc_ = position;
    return nullptr;
  }
  GW_GO(to);
}
// After a built-in, with `n` values in use: on to `next` when they are what
// the code goes on with, else the byte interpreter goes on after the
// built-in. A built-in through the host may have made the records again:
// what this needs of the record is read before the call.
#define GW_BUILTIN_DONE(n, next, after, line, lineEnd, position)      \
  do {                                                                \
    const int values_ = (n) - base;                                   \
    if ((line) ? (values_ < 0 || values_ > 1) : values_ != (after)) { \
      GW_OUT(n);                                                      \
      m->pc_ = (position) + 1;                                        \
      return nullptr;                                                 \
    }                                                                 \
    if (line) GW_BS(lineEnd);                                         \
    GW_GO(next);                                                      \
  } while (0)
L_BUILTIN: {
  SCRIPTSTACK& top = GW_SLOT(base + ip->depth - 1);
  int32_t read;
  if (ip->reader && ip->depth > 0 && (top.kind & (SK_SPRITE | SK_STRING)) == SK_SPRITE && ip->reader(top.value, &read)) {
    // A built-in that reads a sprite's int, in place: its call is charged as
    // the dispatcher charges it.
    budget -= script_work::kCallSteps;
    setInt(top, read);
    GW_SPENT_STOPS();
    GW_BUILTIN_DONE(base + ip->depth, ip + 1, ip->after, ip->line, ip->bs, ip->pos);
  }
  goto builtinHost;
}
L_BUILTIN_PLAIN: {
  // On its arguments where they lie, when each is of its kind. One that
  // computes a term of a chain of joins leaves any other call to the byte
  // interpreter, which is given the chain's value.
  SCRIPTSTACK* const values = &GW_SLOT(base + ip->depth - ip->op);
  if (!PlainKinds(*ip, values)) {
    if (ip->carry) goto fallback;
    goto builtinHost;
  }
  budget = m->RunPlain(*ip, values, budget);
  GW_SPENT_STOPS();
  GW_BUILTIN_DONE(base + ip->depth - ip->op + 1, ip + 1, ip->after, ip->line, ip->bs, ip->pos);
}
builtinHost: {
  // The host pops the arguments and pushes at most one value; the record's
  // successor expects the count its declaration gives. The host's built-in
  // may make the records again: what this needs of the record is read first.
  ScriptIns* const next = ip + 1;
  const int after = ip->after;
  const bool line = ip->line;
  const int32_t lineEnd = ip->bs;
  const int position = ip->pos;
  const int before = base + ip->depth;
  budget -= script_work::kCallSteps;
  GW_OUT(before);
  m->pc_ = position + 1;
  m->opPos_ = position;
  if (!m->CallBuiltin(ip->a)) return nullptr;
  // The values the declaration leaves need no check (the byte interpreter
  // would report nothing).
  if (m->n_ - base != after && !(line && m->n_ - base == 1)) m->CheckBuiltinCount(ip->a, before);
  if (m->stopped_ || !m->Room(kFrameRoom)) return nullptr;
  GW_IN();
  GW_BUILTIN_BUDGET_IN();
  GW_SPENT_STOPS();
  GW_BUILTIN_DONE(m->n_, next, after, line, lineEnd, position);
}
#undef GW_BUILTIN_DONE


// --- a loop's checked-once copy (machine_kinds.h) ---
// Where a check the guard could not make fails, the loop's own record runs,
// from the block start it begins with.
#define GW_TWIN()            \
  do {                       \
    GW_BS(ip->bsIn);         \
    GW_GO(ip->twin);         \
  } while (0)
L_LOOP_GUARD: {
  ScriptTranslation::LoopGuard& guard = tr->Guard(ip->a);
  if (GuardHolds(guard, reinterpret_cast<const SCRIPTSTACK*>(vs), limit)) GW_GO(ip->next);
  // A loop whose variables keep failing the guard stops asking it.
  if (++guard.failures >= ScriptTranslation::kGuardFailures) (ip->op ? ip->twin->alt : ip->twin->next) = ip->alt;
  GW_GO(ip->alt);
}
L_T_UNARY:
  setInt(GW_F(z), ScriptIntUnary(ip->op, GW_G(x).value));
  GW_NEXT();
L_T_TO_INT:
  setInt(GW_F(z), GW_G(x).value);
  GW_NEXT();
L_T_STEP: {
  SCRIPTSTACK& v = GW_SLOT(ip->a);
  const int32_t old = v.value;
  v.value = ScriptWrap(static_cast<uint32_t>(old) + (ip->op == OP_POST_INC || ip->op == OP_PRE_INC ? 1u : ~0u));
  setInt(GW_F(z), ip->op <= OP_POST_DEC ? old : v.value);
  GW_NEXT();
}
// The element the index names when it lies inside the array (whose slot,
// and that it ends below the variables' end, the guard checked); else the
// loop's record runs.
#define GW_T_ELEMENT(index, e)                                                                          \
  const int32_t e##Index = (index);                                                                    \
  if (static_cast<uint32_t>(e##Index) >= static_cast<uint32_t>(GW_SLOT(ip->a).arraySize)) GW_TWIN();   \
  SCRIPTSTACK& e = GW_SLOT(ip->a + e##Index)
#define GW_T_ELEM(M, index)                                                 \
  L_T_ELEM_##M : {                                                          \
    GW_T_ELEMENT(index, e);                                                 \
    if (e.kind & (SK_STRING | SK_UNSET | SK_SPRITE)) GW_TWIN();             \
    setInt(GW_F(z), e.value);                                               \
    GW_NEXT();                                                              \
  }                                                                         \
  L_T_ELEM_SET_##M : {                                                      \
    GW_T_ELEMENT(index, e);                                                 \
    if (e.kind & (SK_STRING | SK_UNSET | SK_SPRITE)) GW_TWIN();             \
    GW_A(z).value = e.value;                                                \
    GW_NEXT();                                                              \
  }
  GW_T_ELEM(A, GW_A(x).value)
  GW_T_ELEM(F, GW_F(x).value)
  GW_T_ELEM(K, KIndexValue(GW_A(x).value, GW_A(w).value))
#undef GW_T_ELEM
#define GW_T_ELEM_STORE(label, MX, index)                                   \
  L_T_ELEM_STORE_##label : {                                                \
    GW_T_ELEMENT(index, to);                                                \
    to.kind &= static_cast<uint8_t>(~(SK_UNSET | SK_SPRITE));               \
    to.value = GW_##MX(x).value;                                            \
    GW_NEXT();                                                              \
  }
#define GW_T_ELEM_STORES(unused, MX, MY) GW_T_ELEM_STORE(MX##MY, MX, GW_##MY(y).value)
#define GW_T_MODES(X, op) X(op, A, A) X(op, A, F) X(op, F, A) X(op, F, F)
  GW_T_MODES(GW_T_ELEM_STORES, )
#undef GW_T_ELEM_STORES
  GW_T_ELEM_STORE(K_A, A, KIndexValue(GW_A(y).value, GW_A(w).value))
  GW_T_ELEM_STORE(K_F, F, KIndexValue(GW_A(y).value, GW_A(w).value))
#undef GW_T_ELEM_STORE
#define GW_T_ELEM_OPSET(op, M)                                              \
  L_T_ELEM_OPSET_##op##_##M : {                                             \
    GW_T_ELEMENT(GW_G(x).value, e);                                         \
    if (e.kind & (SK_STRING | SK_UNSET | SK_SPRITE)) GW_TWIN();             \
    e.value = GW_ARITH(op, e.value, GW_##M(y).value);                       \
    e.kind = SK_INT;                                                        \
    GW_NEXT();                                                              \
  }
#define GW_T_ELEM_OPSETS(op) GW_T_ELEM_OPSET(op, A) GW_T_ELEM_OPSET(op, F)
  GW_SCRIPT_BINARY_OPS(GW_T_ELEM_OPSETS)
#undef GW_T_ELEM_OPSETS
#undef GW_T_ELEM_OPSET
L_T_ELEM_INC: {
  GW_T_ELEMENT(GW_G(x).value, e);
  if ((e.kind & (SK_STRING | SK_UNSET | SK_SPRITE | SK_INT)) != SK_INT) GW_TWIN();
  e.value = ScriptWrap(static_cast<uint32_t>(e.value) + static_cast<uint32_t>(GW_A(y).value));
  GW_NEXT();
}
#undef GW_T_ELEMENT
#define GW_T_BIN(op, MX, MY)                                                \
  L_T_BIN_##op##_##MX##MY:                                                  \
    setInt(GW_F(z), GW_ARITH(op, GW_##MX(x).value, GW_##MY(y).value)); \
    GW_NEXT();                                                              \
  L_T_SET_##op##_##MX##MY:                                                  \
    GW_A(z).value = GW_ARITH(op, GW_##MX(x).value, GW_##MY(y).value); \
    GW_NEXT();
#define GW_T_BINS(op) GW_T_MODES(GW_T_BIN, op)
  GW_SCRIPT_BINARY_OPS(GW_T_BINS)
#undef GW_T_BINS
#undef GW_T_BIN
#undef GW_T_MODES
// op= makes the variable a plain integer of no other kind, which the guard
// found it to be; z = z op y keeps its kind.
#define GW_T_OPSET(op, M)                                                   \
  L_T_OPSET_##op##_##M:                                                     \
  L_T_SELF_##op##_##M : {                                                   \
    SCRIPTSTACK& z = GW_A(z);                                               \
    z.value = GW_ARITH(op, z.value, GW_##M(y).value);               \
    GW_NEXT();                                                              \
  }
#define GW_T_OPSETS(op) GW_T_OPSET(op, A) GW_T_OPSET(op, F)
  GW_SCRIPT_BINARY_OPS(GW_T_OPSETS)
#undef GW_T_OPSETS
#undef GW_T_OPSET
L_T_STORE_A:
  GW_A(z).value = GW_A(x).value;
  GW_NEXT();
L_T_STORE_F:
  GW_A(z).value = GW_F(x).value;
  GW_NEXT();
L_T_LINE:
  GW_NEXT();
// The loop's step and test; the budget is checked for both ways on at once.
#define GW_T_STEP_TEST(op)                                                  \
  L_T_STEP_TEST_##op : {                                                    \
    if (budget < ip->chargeBefore) GW_TWIN();                               \
    SCRIPTSTACK& z = GW_A(z);                                               \
    const int32_t v = ScriptWrap(static_cast<uint32_t>(z.value) + static_cast<uint32_t>(GW_A(y).value)); \
    z.value = v;                                                            \
    GW_LOOP(ScriptIntOp(OP_##op, v, GW_A(w).value));                        \
  }
  GW_SCRIPT_COMPARISONS(GW_T_STEP_TEST)
#undef GW_T_STEP_TEST
// A test goes on by its next where it holds (the copy's records do not lie
// after it in every case), by its alt where it does not.
#define GW_T_BRANCH(holds)                                                  \
  do {                                                                      \
    if (holds) {                                                            \
      GW_BS(ip->bs);                                                        \
      GW_GO(ip->next);                                                      \
    }                                                                       \
    GW_BS(ip->bsAlt);                                                       \
    GW_CHARGE(ip->chargeAlt);                                               \
    GW_GO(ip->alt);                                                         \
  } while (0)
#define GW_T_TEST(op, MX, MY)                                               \
  L_T_TEST_##op##_##MX##MY:                                                 \
    GW_T_BRANCH(ScriptIntOp(OP_##op, GW_##MX(x).value, GW_##MY(y).value));
#define GW_T_TESTS(op) GW_T_TEST(op, A, A) GW_T_TEST(op, A, F) GW_T_TEST(op, F, A) GW_T_TEST(op, F, F)
  GW_SCRIPT_COMPARISONS(GW_T_TESTS)
#undef GW_T_TESTS
#undef GW_T_TEST
L_T_TEST_A:
  GW_T_BRANCH(GW_A(x).value != 0);
L_T_TEST_F:
  GW_T_BRANCH(GW_F(x).value != 0);
#undef GW_T_BRANCH
L_T_AND_JUMP:
L_T_OR_JUMP: {
  const SCRIPTSTACK& x = GW_G(x);
  if ((x.value != 0) == (ip->kind == SI_T_AND_JUMP)) GW_GO(ip->next);
  setInt(GW_F(z), x.value);
  GW_GO(ip->alt);
}
L_T_JUMP:
  GW_BS(ip->bsIn);
  GW_CHARGE(ip->charge);
  GW_GO(ip->next);
L_T_CHARGE:
  GW_CHARGE(ip->charge);
  GW_NEXT();
#undef GW_TWIN

#undef GW_HOLD_SPRITE
#undef GW_SLOW_END
#undef GW_SLOW_NEXT
#undef GW_SLOW
#undef GW_SPENT_STOPS
#undef GW_LOOP
#undef GW_BRANCH
#undef GW_END
#undef GW_CHARGE
#undef GW_FRAME
#undef GW_BS
#undef GW_BUILTIN_BUDGET_IN
#undef GW_BUDGET_IN
#undef GW_IN
#undef GW_OUT
#undef GW_NEXT
#undef GW_GO
#undef GW_SLOT
#undef GW_G
#undef GW_F
#undef GW_A
#undef GW_ARITH_OP
#undef GW_ARITH
}
