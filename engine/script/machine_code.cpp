// Translation of byte code into the machine's instruction records
// (machine_code.h): a trace at a time, from a code position with a known
// number of values above the frame, up to the next branch, call or return.
//
// The stack code is read against a stack of symbols, one per value the byte
// interpreter would have pushed. A push of a variable or a constant makes a
// deferred symbol: an operand naming the value where it lies, no record. An
// operator makes a record that reads its operands and writes its value in
// the stack place of its left operand, as the byte interpreter would. Before
// anything with an effect (a store, a call, a step, a built-in) the deferred
// symbols it does not consume get their own push records, so that no record
// after it can hand the byte interpreter a position before it.
//
// Every operand, jump target and function is checked here, once: an opcode
// that does not check out ends the trace in a record that hands the run to
// the byte interpreter, which reports it when it runs.
//
// A trace that reaches, at a statement's start, code for which an edge made
// an entry that no trace runs yet (the end of an if, the step of a loop after
// an if) goes on through it, so that a loop's body with its tests lies in one
// run of records. Once a trace stands, each loop it closed whose records are
// all integer records, tests and jumps gets a copy without the checks a
// guard makes once as the loop goes round (machine_kinds.h).
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/script/machine.h"
#include "engine/script/machine_code.h"
#include "engine/script/opcodes.h"
#include "engine/script/script_arith.h"

namespace {

// The deepest value above the frame a record may write (ScriptMachine keeps
// room for kFrameRoom values above a frame).
constexpr int kMaxDepth = ScriptMachine::kFrameRoom - 8;
// Records of one trace; a longer straight run of code goes on in a new trace.
constexpr int kMaxTrace = 512;
// Unconditional jumps one edge follows.
constexpr int kMaxHops = 8;

bool IsBinary(int op) { return op >= OP_DIV && op <= OP_SHL; }
bool IsComparison(int op) { return op == OP_EQ || op == OP_NE || (op >= OP_GT && op <= OP_LE); }
bool IsBuiltin(int op) { return op == 0 || op == 27 || op >= 46; }

// The kinds of operator records: per binary opcode one per operand mode
// (machine_kinds.h), in the order AA, AF, FA, FF.
int Modes(const ScriptOperand& x, const ScriptOperand& y) { return (x.frame ? 2 : 0) + (y.frame ? 1 : 0); }
int BinKind(int op, int modes) { return SI_BIN_DIV_AA + 4 * (op - OP_DIV) + modes; }
int OpSetKind(int op, const ScriptOperand& y) { return SI_OPSET_DIV_A + 2 * (op - OP_DIV) + (y.frame ? 1 : 0); }
// A kind of the _A and _F forms by its operand.
int Mode(int kindA, const ScriptOperand& x) { return kindA + (x.frame ? 1 : 0); }
bool IsBinKind(int kind) { return kind >= SI_BIN_DIV_AA && kind <= SI_BIN_SHL_FF; }
int TestKind(int op, int modes) {
  int kind;
  switch (op) {
    case OP_EQ: kind = SI_TEST_EQ_AA; break;
    case OP_NE: kind = SI_TEST_NE_AA; break;
    case OP_GT: kind = SI_TEST_GT_AA; break;
    case OP_LT: kind = SI_TEST_LT_AA; break;
    case OP_GE: kind = SI_TEST_GE_AA; break;
    default: kind = SI_TEST_LE_AA; break;
  }
  return kind + modes;
}
// The comparison that holds where op does not.
int Negated(int op) {
  switch (op) {
    case OP_EQ: return OP_NE;
    case OP_NE: return OP_EQ;
    case OP_GT: return OP_LE;
    case OP_LE: return OP_GT;
    case OP_LT: return OP_GE;
    default: return OP_LT;
  }
}
int StepTestKind(int op) { return SI_STEP_TEST_EQ + (TestKind(op, 0) - SI_TEST_EQ_AA) / 4; }

}  // namespace

// The opcodes from the start of the code, one after the other: the labels
// where stretches begin (targets of jumps back), then the counts of each
// stretch up to each opcode. Code that no opcode falls through into (after a
// [28], a call or a return) goes on with the count of the first jump forward
// to it, so that jump costs nothing (a loop's jump from its test into its
// body, which the translation follows within its trace).
void ScriptStatementCounts::Build(const uint8_t* code, int size) {
  counts_.assign(static_cast<size_t>(size) + 1, Count());
  constexpr int32_t kNone = INT32_MIN;
  std::vector<uint8_t> label(static_cast<size_t>(size) + 1, 0);
  auto operand = [code](int at) {
    return static_cast<int32_t>(static_cast<uint32_t>(code[at]) | static_cast<uint32_t>(code[at + 1]) << 8 |
                                static_cast<uint32_t>(code[at + 2]) << 16 | static_cast<uint32_t>(code[at + 3]) << 24);
  };
  auto target = [&](int at) { return int64_t{at + 1} + operand(at + 1); };
  std::vector<int> order;
  for (int p = 0; p < size;) {
    const int op = code[p];
    int length = 1 + OperandBytes(op);
    if (op == OP_PUSH_STRING) {
      const void* zero = std::memchr(code + p + 1, 0, static_cast<size_t>(size - p - 1));
      if (!zero) break;
      length = static_cast<int>(static_cast<const uint8_t*>(zero) - (code + p)) + 1;
    }
    if (p + length > size) break;
    order.push_back(p);
    if (op == OP_JUMP || op == OP_IF || op == OP_IFF) {
      const int64_t to = target(p);
      if (to >= 0 && to <= p) label[static_cast<size_t>(to)] = 1;
    }
    p += length;
  }
  std::vector<int32_t> forward(static_cast<size_t>(size) + 1, kNone);
  int32_t pending = 0;
  bool falls = false;  // the opcode before falls through into this one
  int before = -1;
  for (const int p : order) {
    Count& c = counts_[static_cast<size_t>(p)];
    const int op = code[p];
    if (label[static_cast<size_t>(p)]) {
      c.fall = falls ? pending : 0;
      pending = 0;
    } else if (!falls && forward[static_cast<size_t>(p)] != kNone) {
      pending = forward[static_cast<size_t>(p)];
    } else if (!falls && before >= 0 && code[before] != OP_JUMP) {
      pending = 0;
    }
    c.before = pending;
    c.after = pending + (op == OP_LINE || op == OP_IF || op == OP_IFF || op == OP_RETURN ? 1 : 0);
    if (op == OP_JUMP) {
      const int64_t to = target(p);
      if (to > p && to <= size && forward[static_cast<size_t>(to)] == kNone) forward[static_cast<size_t>(to)] = c.after;
    }
    // Nothing falls through a [28]; code after it that no jump forward
    // reaches first (an else, the code after a break) counts on from it, so
    // that a test that jumps there is given back only what it skips. A
    // call's return is charged its own stretch, the call the one before it.
    falls = op != OP_JUMP && op != OP_CALL && op != OP_RETURN;
    pending = c.after;
    before = p;
  }
}

ScriptTranslation::ScriptTranslation(ScriptTranslationInput input, ScriptValues& values, const void* const* handlers)
    : in_(std::move(input)), values_(values), handlers_(handlers), at_(static_cast<size_t>(in_.size) + 1, nullptr) {}

ScriptIns* ScriptTranslation::NewRecord(bool entry) {
  auto& blocks = entry ? entryBlocks_ : blocks_;
  int& used = entry ? entriesUsed_ : used_;
  if (used == kBlock) {
    blocks.emplace_back(new ScriptIns[kBlock]);
    used = 0;
  }
  return &blocks.back()[used++];
}

// The next record of a trace: right after the one before it, which goes on
// at it. Where a block ends, its last record is a jump to the next block's
// first (made a copy of the record after it in place and position); a trace
// begins in a block with room for a record after its first, since that one
// may go on at the record after it too.
ScriptIns* ScriptTranslation::TraceRecord(bool first, ScriptIns** bridge) {
  *bridge = nullptr;
  if (used_ >= kBlock - 1) {
    if (!first && used_ == kBlock - 1) *bridge = &blocks_.back()[used_++];
    blocks_.emplace_back(new ScriptIns[kBlock]);
    used_ = 0;
    if (*bridge) (*bridge)->next = &blocks_.back()[0];
  }
  return &blocks_.back()[used_++];
}

ScriptIns* ScriptTranslation::MakeEntry(int pos, int depth) {
  ScriptIns* ins = NewRecord(true);
  ins->pos = pos;
  ins->depth = depth;
  Set(ins, pos >= in_.size ? SI_END : SI_STUB);
  at_[static_cast<size_t>(pos)] = ins;
  return ins;
}

void ScriptTranslation::Reset() {
  for (auto* blocks : {&blocks_, &entryBlocks_}) {
    for (auto& block : *blocks) {
      for (int i = 0; i < kBlock; ++i) {
        ScriptIns& ins = block[i];
        if (ins.kind == SI_END) continue;
        const int32_t pos = ins.pos, depth = ins.depth;
        ins = ScriptIns();
        ins.pos = pos;
        ins.depth = depth;
        Set(&ins, SI_STUB);
      }
    }
  }
  // A place may lead to a record of another place: a step that took over
  // the record charging the jump to it, which the place of that jump leads
  // to. Made again, that record would start at its own place and leave the
  // jump uncharged: such a place gets a record of its own when next reached.
  for (size_t pos = 0; pos < at_.size(); ++pos)
    if (at_[pos] && at_[pos]->pos != static_cast<int32_t>(pos)) at_[pos] = nullptr;
  waiting_.clear();
  guards_.clear();
  carries_.clear();
  ++epoch_;
}

ScriptIns* ScriptTranslation::NewRun(int n) {
  if (kBlock - used_ < n) {
    blocks_.emplace_back(new ScriptIns[kBlock]);
    used_ = 0;
  }
  ScriptIns* run = &blocks_.back()[used_];
  used_ += n;
  return run;
}

namespace {

// The kind of a loop copy's record for a record of the loop, or -1 for a
// kind that a loop copy does not hold.
int CheckedOnceKind(const ScriptIns& r) {
  const int kind = r.kind;
  auto in = [kind](int first, int last) { return kind >= first && kind <= last; };
  if (in(SI_BIN_DIV_AA, SI_BIN_SHL_FF)) return SI_T_BIN_DIV_AA + (kind - SI_BIN_DIV_AA);
  if (in(SI_SET_DIV_AA, SI_SET_SHL_FF)) return SI_T_SET_DIV_AA + (kind - SI_SET_DIV_AA);
  if (in(SI_OPSET_DIV_A, SI_OPSET_SHL_F)) return SI_T_OPSET_DIV_A + (kind - SI_OPSET_DIV_A);
  if (in(SI_SELF_DIV_A, SI_SELF_SHL_F)) return SI_T_SELF_DIV_A + (kind - SI_SELF_DIV_A);
  if (in(SI_STORE_A, SI_STORE_F)) return SI_T_STORE_A + (kind - SI_STORE_A);
  if (in(SI_ELEM_A, SI_ELEM_F)) return SI_T_ELEM_A + (kind - SI_ELEM_A);
  if (in(SI_ELEM_SET_A, SI_ELEM_SET_F)) return SI_T_ELEM_SET_A + (kind - SI_ELEM_SET_A);
  if (in(SI_ELEM_STORE_AA, SI_ELEM_STORE_FF)) return SI_T_ELEM_STORE_AA + (kind - SI_ELEM_STORE_AA);
  if (in(SI_ELEM_STORE_K_A, SI_ELEM_STORE_K_F)) return SI_T_ELEM_STORE_K_A + (kind - SI_ELEM_STORE_K_A);
  if (in(SI_ELEM_OPSET_DIV_A, SI_ELEM_OPSET_SHL_F)) return SI_T_ELEM_OPSET_DIV_A + (kind - SI_ELEM_OPSET_DIV_A);
  if (in(SI_STEP_TEST_EQ, SI_STEP_TEST_LE)) return SI_T_STEP_TEST_EQ + (kind - SI_STEP_TEST_EQ);
  // An iff test that holds rewrites the code: the byte interpreter's.
  if (in(SI_TEST_EQ_AA, SI_TEST_LE_FF)) return r.once ? -1 : SI_T_TEST_EQ_AA + (kind - SI_TEST_EQ_AA);
  if (in(SI_TEST_A, SI_TEST_F)) return r.once ? -1 : SI_T_TEST_A + (kind - SI_TEST_A);
  switch (kind) {
    case SI_UNARY: return SI_T_UNARY;
    case SI_TO_INT: return SI_T_TO_INT;
    case SI_STEP: return SI_T_STEP;
    case SI_LINE: return SI_T_LINE;
    case SI_JUMP: return SI_T_JUMP;
    case SI_CHARGE: return SI_T_CHARGE;
    case SI_AND_JUMP: return SI_T_AND_JUMP;
    case SI_ELEM_K: return SI_T_ELEM_K;
    case SI_ELEM_SET_K: return SI_T_ELEM_SET_K;
    case SI_ELEM_INC: return SI_T_ELEM_INC;
    case SI_OR_JUMP: return SI_T_OR_JUMP;
    default: return -1;
  }
}

// Whether a record of the kind ends a statement (sets the block start as
// it goes on to the record after it).
bool EndsStatement(int kind) {
  return kind == SI_LINE || (kind >= SI_SET_DIV_AA && kind <= SI_ELEM_STORE_K_F) ||
         (kind >= SI_ELEM_OPSET_DIV_A && kind <= SI_ELEM_INC);
}
bool IsTest(int kind) { return (kind >= SI_TEST_EQ_AA && kind <= SI_TEST_LE_FF) || kind == SI_TEST_A || kind == SI_TEST_F; }
bool IsStepTest(int kind) { return kind >= SI_STEP_TEST_EQ && kind <= SI_STEP_TEST_LE; }

}  // namespace

// The loops a trace closed: a record of the trace that goes on (by its next
// or its alt) at one at or before it in the trace's block. Inner loops come
// first, so that a loop around them copies their records as they are.
void ScriptTranslation::CheckLoops(ScriptIns* first, ScriptIns* last) {
  if (blocks_.empty() || !first || !last) return;
  ScriptIns* const block = blocks_.back().get();
  if (first < block) first = block;
  if (last < first || last >= block + used_) return;
  struct Back {
    ScriptIns* record;
    ScriptIns** edge;
  };
  std::vector<Back> backs;
  for (ScriptIns* r = first; r <= last; ++r) {
    const bool control = r->kind == SI_JUMP || IsTest(r->kind) || IsStepTest(r->kind);
    if (!control) continue;
    for (ScriptIns** edge : {&r->next, &r->alt})
      if (*edge >= first && *edge <= r) backs.push_back(Back{r, edge});
  }
  for (const Back& b : backs) CheckLoopOnce(*b.edge, b.record, b.edge);
}

// What holds where a record of a loop begins, on every way the loop takes
// to it: the block start, and the values above the frame written in the
// statement so far (by depth).
struct LoopState {
  bool reached = false;
  int64_t bs = 0;
  uint64_t written = 0;
};

// The copy of the loop [head, back] and its guard, when every record of it
// is one a copy holds, every value above the frame a record reads has been
// written by a record of the same statement on every way to it (they all
// write plain integers), every constant it reads is an integer, and the
// block start where each record begins does not depend on the way the loop
// took to it, so that a record of the copy whose check fails can hand its
// record of the loop the block start it would have had.
void ScriptTranslation::CheckLoopOnce(ScriptIns* head, ScriptIns* back, ScriptIns** edge) {
  constexpr int kMaxBody = 128;
  const int n = static_cast<int>(back - head) + 1;
  if (n > kMaxBody || !(back->kind == SI_JUMP || IsTest(back->kind) || IsStepTest(back->kind))) return;
  for (int i = 0; i < n; ++i)
    if (CheckedOnceKind(head[i]) < 0) return;
  auto inRun = [&](const ScriptIns* r) { return r >= head && r <= back; };
  // Where a field of a record of the loop leads, as an index into the loop,
  // or -1 outside it: entries that only pass control on, and the guards of
  // loops inside it, are followed to the records they lead to.
  auto place = [&](const ScriptIns* target) {
    for (int hops = 0; target && hops < 4 && !inRun(target); ++hops) {
      if (target->kind == SI_LOOP_GUARD) target = target->alt;
      else if (target->kind == SI_JUMP && target->charge == 0) target = target->next;
      else break;
    }
    return inRun(target) ? static_cast<int>(target - head) : -1;
  };
  auto depthBit = [](const ScriptOperand& o) {
    const int32_t depth = o.offset / kScriptValueBytes;
    return o.frame && depth >= 0 && depth < 64 ? uint64_t{1} << depth : 0;
  };
  // The states, from the way in: a jump back leaves the block start as the
  // loop's records set it, found first from a start that stands for "as the
  // loop was entered", which must not reach the jump.
  constexpr int64_t kEntered = INT64_MIN;
  std::vector<LoopState> state(static_cast<size_t>(n));
  auto flow = [&](int64_t entry) {
    std::fill(state.begin(), state.end(), LoopState());
    state[0] = LoopState{true, entry, 0};
    for (int pass = 0; pass < 2 * n + 2; ++pass) {
      bool changed = false, agree = true;
      auto reach = [&](int i, int64_t bs, uint64_t written) {
        if (i < 0) return;
        LoopState& to = state[static_cast<size_t>(i)];
        if (!to.reached) {
          to = LoopState{true, bs, written};
          changed = true;
          return;
        }
        if (to.bs != bs) agree = false;
        if ((to.written & written) != to.written) {
          to.written &= written;
          changed = true;
        }
      };
      for (int i = 0; i < n; ++i) {
        const LoopState in = state[static_cast<size_t>(i)];
        if (!in.reached) continue;
        const ScriptIns& r = head[i];
        const int after = i + 1 < n ? i + 1 : -1;
        if (IsTest(r.kind) || IsStepTest(r.kind)) {
          reach(IsStepTest(r.kind) ? place(r.next) : after, r.bs, 0);
          reach(place(r.alt), r.bsAlt, 0);
        } else if (r.kind == SI_AND_JUMP || r.kind == SI_OR_JUMP) {
          reach(after, in.bs, in.written | depthBit(r.z));
          reach(place(r.alt), in.bs, in.written | depthBit(r.z));
        } else if (r.kind == SI_JUMP) {
          reach(place(r.next), in.bs, in.written);
        } else if (EndsStatement(r.kind)) {
          const bool ends = r.bsKeep == 0;
          reach(after, (in.bs & r.bsKeep) | r.bs, ends ? 0 : in.written | depthBit(r.z));
        } else {
          reach(after, in.bs, in.written | depthBit(r.z));
        }
      }
      if (!agree) return false;
      if (!changed) return true;
    }
    return false;
  };
  int64_t entry;
  if (back->kind == SI_JUMP) {
    if (!flow(kEntered)) return;
    const LoopState& last = state[static_cast<size_t>(n - 1)];
    if (!last.reached || last.bs == kEntered) return;
    entry = last.bs;
  } else {
    entry = edge == &back->alt ? back->bsAlt : back->bs;
  }
  if (!flow(entry)) return;
  // What the records read: values above the frame written before them,
  // integer constants, and the variables and arrays the guard checks.
  auto guard = std::make_unique<LoopGuard>();
  bool ok = true;
  for (int i = 0; i < n && ok; ++i) {
    const ScriptIns& r = head[i];
    const LoopState& in = state[static_cast<size_t>(i)];
    if (!in.reached) continue;
    if (in.bs == kEntered) return;
    auto read = [&](const ScriptOperand& o) {
      const int32_t index = o.offset / kScriptValueBytes;
      if (o.frame) ok = ok && (depthBit(o) & in.written) != 0;
      else if (index < 0) ok = ok && values_[index].kind == SK_INT;
      else guard->scalars.push_back(index);
    };
    auto variable = [&](const ScriptOperand& o) {
      if (!o.frame) guard->scalars.push_back(o.offset / kScriptValueBytes);
    };
    const int kind = r.kind;
    if ((kind >= SI_BIN_DIV_AA && kind <= SI_BIN_SHL_FF) || (kind >= SI_SET_DIV_AA && kind <= SI_SET_SHL_FF) ||
        IsTest(kind)) {
      read(r.x);
      if (kind != SI_TEST_A && kind != SI_TEST_F) read(r.y);
      variable(r.z);
    } else if (kind >= SI_OPSET_DIV_A && kind <= SI_SELF_SHL_F) {
      read(r.y), read(r.z);
      if (kind <= SI_OPSET_SHL_F) guard->exact.push_back(r.z.offset / kScriptValueBytes);
    } else if (kind == SI_STORE_A || kind == SI_STORE_F || kind == SI_UNARY || kind == SI_TO_INT ||
               kind == SI_AND_JUMP || kind == SI_OR_JUMP) {
      read(r.x), variable(r.z);
    } else if (kind == SI_ELEM_A || kind == SI_ELEM_F || kind == SI_ELEM_SET_A || kind == SI_ELEM_SET_F) {
      read(r.x), variable(r.z);
      guard->arrays.push_back(r.a);
    } else if (kind == SI_ELEM_K || kind == SI_ELEM_SET_K) {
      read(r.x), read(r.w), variable(r.z);
      guard->arrays.push_back(r.a);
    } else if (kind >= SI_ELEM_STORE_AA && kind <= SI_ELEM_STORE_K_F) {
      read(r.x), read(r.y);
      if (kind >= SI_ELEM_STORE_K_A) read(r.w);
      guard->arrays.push_back(r.a);
    } else if (kind >= SI_ELEM_OPSET_DIV_A && kind <= SI_ELEM_INC) {
      read(r.x), read(r.y);
      guard->arrays.push_back(r.a);
    } else if (kind == SI_STEP) {
      guard->scalars.push_back(r.a);
    } else if (IsStepTest(kind)) {
      read(r.z), read(r.y), read(r.w);
      if (r.plain) guard->exact.push_back(r.z.offset / kScriptValueBytes);
    }
  }
  if (!ok) return;
  for (auto* slots : {&guard->scalars, &guard->exact, &guard->arrays}) {
    std::sort(slots->begin(), slots->end());
    slots->erase(std::unique(slots->begin(), slots->end()), slots->end());
  }
  ScriptIns* const copy = NewRun(n);
  auto lead = [&](ScriptIns* target) {
    const int i = place(target);
    return i >= 0 ? &copy[i] : target;
  };
  for (int i = 0; i < n; ++i) {
    ScriptIns& c = copy[i];
    const ScriptIns& r = head[i];
    c = r;
    Set(&c, CheckedOnceKind(r));
    c.twin = &head[i];
    c.bsIn = static_cast<int32_t>(state[static_cast<size_t>(i)].bs);
    // A test goes on by its next where it holds, since the record after it
    // in the copy is the loop's only while it is inside the loop.
    if (IsTest(r.kind) || r.kind == SI_AND_JUMP || r.kind == SI_OR_JUMP)
      c.next = i + 1 < n ? &copy[i + 1] : back + 1;
    else if (r.kind == SI_JUMP || IsStepTest(r.kind))
      c.next = lead(r.next);
    if (IsTest(r.kind) || IsStepTest(r.kind) || r.kind == SI_AND_JUMP || r.kind == SI_OR_JUMP) c.alt = lead(r.alt);
    // The step's checks of the budget in one: it covers both ways on.
    if (IsStepTest(r.kind)) c.chargeBefore = std::max(r.charge, r.chargeAlt);
    for (ScriptIns** field : {&c.next, &c.alt})
      if (*field && (*field)->kind == SI_STUB) waiting_[*field].push_back(field);
  }
  ScriptIns* const g = NewRecord(true);
  Set(g, SI_LOOP_GUARD);
  g->pos = head->pos;
  g->depth = head->depth;
  g->a = static_cast<int32_t>(guards_.size());
  g->next = copy;
  g->alt = head;
  g->twin = back;
  guards_.push_back(std::move(guard));
  // The loop's own way back goes through the guard; one that keeps failing
  // gives it back (the guard keeps which field it is).
  g->op = edge == &back->alt ? 1 : 0;
  *edge = g;
}

int32_t ScriptTranslation::IntConstant(int32_t v) {
  const auto it = intConstants_.find(v);
  if (it != intConstants_.end()) return it->second;
  const int32_t index = values_.AddConstant(SCRIPTSTACK(v, SlotName::IntConst()));
  intConstants_.emplace(v, index);
  return index;
}

int32_t ScriptTranslation::TextConstant(int32_t at, const char* text) {
  const auto it = textConstants_.find(text);
  if (it != textConstants_.end()) return it->second;
  const int32_t index = values_.AddConstant(SCRIPTSTACK(in_.texts->At(at, text), SlotName::StrConst()));
  textConstants_.emplace(text, index);
  return index;
}

// One trace: reads the code from the record's position and fills the record
// and the ones after it.
class ScriptTranslation::Trace {
 public:
  Trace(ScriptTranslation& t, ScriptIns* head)
      : t_(t), code_(t.in_.code), size_(t.in_.size), head_(head), p_(head->pos), clean_(head->pos) {
    for (int d = 0; d < head->depth; ++d) stack_.push_back(Sym{Frame(d), false, 0, d, nullptr});
  }
  void Run();

 private:
  void Translate();
  // One value the byte interpreter would have on the stack here.
  struct Sym {
    ScriptOperand o;
    bool deferred;     // not written: a variable or constant read where it lies
    int pos;           // deferred: the position of its push
    int depth;         // its place above the frame
    ScriptIns* made;   // the record that wrote it, when one did
  };
  static ScriptOperand Frame(int depth) { return ScriptOperand{depth * kScriptValueBytes, -1}; }
  static ScriptOperand Value(int index) { return ScriptOperand{index * kScriptValueBytes, 0}; }

  int32_t Int(int at) const {
    const uint8_t* c = code_ + at;
    return static_cast<int32_t>(static_cast<uint32_t>(c[0]) | static_cast<uint32_t>(c[1]) << 8 |
                                static_cast<uint32_t>(c[2]) << 16 | static_cast<uint32_t>(c[3]) << 24);
  }
  bool Has(int bytes) const { return p_ + bytes <= size_; }
  bool IsVariable(int32_t slot) const { return slot >= 0 && slot < t_.in_.slots; }
  // The target of the jump operand at `operand`; false outside the code.
  bool Target(int operand, int* target) const {
    const int64_t to = static_cast<int64_t>(operand) + Int(operand);
    if (to < 0 || to > size_) return false;
    *target = static_cast<int>(to);
    return true;
  }
  int Depth() const { return static_cast<int>(stack_.size()); }
  const ScriptStatementCounts& Counts() const { return *t_.in_.statements; }
  bool LabelCharge();

  ScriptIns* Emit(int kind);
  void PassOn(ScriptIns* entry, ScriptIns* ins);
  void Fallback();
  void Finish(ScriptIns* to, int64_t charge);
  void Finish(int target, int64_t charge);
  bool Clear() const {
    if (hasIndex_) return false;
    for (const Sym& s : stack_)
      if (s.deferred) return false;
    return true;
  }
  // The trace goes on at p_ with the values written: a place others may
  // enter it.
  void Continue() {
    clean_ = p_;
    entryPos_ = p_;
    entryDepth_ = Depth();
  }
  // An entry that no trace has run yet, at the start of a statement the
  // trace goes on with: the trace takes it over, and its next record becomes
  // the entry's. (Inside a statement, a record made before may take in the
  // code at the entry, as a store takes in the value made last.)
  bool Claimable(const ScriptIns* there) const {
    return there->kind == SI_STUB && there != head_ && there->depth == 0 && Depth() == 0 && Clear() && !claim_ &&
           records_ < kMaxTrace;
  }
  bool Claim(ScriptIns* there) {
    if (!Claimable(there)) return false;
    claim_ = there;
    return true;
  }
  bool Materialize(size_t keep);
  void Clean() {
    for (const Sym& s : stack_)
      if (s.deferred) return;
    if (!hasIndex_) clean_ = p_;
  }
  // The position the code at `target` goes on at after its unconditional
  // jumps; the backward ones among them are added to `charge`.
  int Follow(int target, int64_t* charge, bool giveBack = false);
  // Sets *field to the record that runs the code at `target` (after its
  // jumps) with `depth` values above the frame.
  void Edge(ScriptIns** field, int target, int depth, int64_t* charge, bool giveBack = false);
  bool StepTest(ScriptIns* ins, int test, int64_t charge);
  bool SharedStep(const ScriptIns* ins, std::vector<ScriptIns*>* tests) const;
  bool FixedValue(int at, ScriptOperand* o, int* length);
  void Statement(ScriptIns* ins, bool line);
  void PushValue(ScriptIns* ins) {
    const int depth = ins->z.offset / kScriptValueBytes;
    stack_.push_back(Sym{Frame(depth), false, 0, depth, ins});
  }

  bool Push(int op);
  bool FoldIndex();
  uint64_t Reciprocal(const ScriptOperand& divisor) const;
  bool Arithmetic(int op);
  bool Touches(const ScriptIns& r, int32_t slot) const;
  bool AppendChain(int32_t slot);
  bool Test(int op);
  bool Store(int op);
  bool StoreKept(int op, int32_t slot, int binary, int length);
  ScriptIns* OpSet(int kind, int binary, const Sym& value, int32_t slot);
  bool Step(int op);
  bool Address();
  bool Element();
  bool Builtin(int op);
  bool Return();
  bool Call();
  bool Jump();
  bool Line();
  bool AndOr(int op);

  ScriptTranslation& t_;
  const uint8_t* code_;
  const int size_;
  ScriptIns* head_;
  int p_;
  int clean_;                   // where the byte interpreter may start with only the written values
  std::vector<Sym> stack_;
  bool hasIndex_ = false;       // an index popped by opcode 40, for the variable operation after it
  Sym index_{};
  int indexPos_ = 0;            // the position of that opcode 40
  ScriptIns* last_ = nullptr;   // the record emitted last
  ScriptIns* previous_ = nullptr;  // and the one before it
  bool continues_ = false;      // it goes on at the record after it
  int entryPos_ = -1;           // a position to enter the trace at, with the next record
  int entryDepth_ = 0;
  int records_ = 0;
  bool done_ = false;
  // The trace went on at p_ from the opcode before it (not by a jump): a
  // label there charges the stretch before it.
  bool fell_ = false;
  // The record that charged the stretch before the label at p_, while no
  // record came after it: a jump there adds to it.
  ScriptIns* labelCharge_ = nullptr;
  ScriptIns* claim_ = nullptr;    // an entry the trace took over, until its next record
  ScriptIns* claimed_ = nullptr;  // the record such an entry became last
  ScriptIns* claimedEntry_ = nullptr;          // that entry, which passes control on to it
  std::vector<ScriptIns**> claimedFields_;     // the fields that went on at the entry and now at it
  // The record that charges a jump forward or back the trace follows (its
  // position, where it stands, and what it charges are the jump's own).
  ScriptIns* jumpCharge_ = nullptr;
  std::vector<ScriptIns*> tests_;  // the trace's test records
  // The records of the statement so far, in the order they were made.
  std::vector<ScriptIns*> emitted_;
  // The chains of + of the statement: each + whose left operand is the value
  // of a chain's last + goes on that chain; any other + starts one.
  struct Chain {
    std::vector<ScriptIns*> adds;
    Sym head;      // the first +'s left operand
    size_t first;  // the first + in emitted_
  };
  std::vector<Chain> chains_;
};

// A new record of the trace, where the byte interpreter takes over: at the
// first value not written yet, else at the opcodes after the last one
// translated, with the values written so far.
ScriptIns* ScriptTranslation::Trace::Emit(int kind) {
  int pos, depth;
  const Sym* deferred = nullptr;
  for (const Sym& s : stack_) {
    if (s.deferred) {
      deferred = &s;
      break;
    }
  }
  if (!deferred && hasIndex_ && index_.deferred) deferred = &index_;
  if (deferred) {
    pos = deferred->pos;
    depth = deferred->depth;
  } else if (hasIndex_) {
    pos = indexPos_;
    depth = index_.depth + 1;
  } else {
    pos = clean_;
    depth = Depth();
  }
  ScriptIns* bridge;
  ScriptIns* ins = t_.TraceRecord(records_ == 0, &bridge);
  *ins = ScriptIns();
  t_.Set(ins, kind);
  ins->pos = pos;
  ins->depth = depth;
  if (bridge) {
    t_.Set(bridge, SI_JUMP);
    bridge->pos = pos;
    bridge->depth = depth;
  }
  // The record the trace was made for passes control on to it.
  if (records_++ == 0) PassOn(head_, ins);
  emitted_.push_back(ins);
  if (entryPos_ >= 0) {
    if (pos == entryPos_ && depth == entryDepth_ && !t_.at_[static_cast<size_t>(pos)])
      t_.at_[static_cast<size_t>(pos)] = ins;
    entryPos_ = -1;
  }
  // A trace that ends (or leaves the code to the byte interpreter) where it
  // took an entry over leaves the entry to run itself.
  if (kind == SI_JUMP || kind == SI_FALLBACK) claim_ = nullptr;
  if (claim_) {
    // The entry this trace took over goes on here, and so does what waited
    // for it.
    ScriptIns* const entry = claim_;
    claim_ = nullptr;
    PassOn(entry, ins);
    claimedFields_.clear();
    const auto waiting = t_.waiting_.find(entry);
    if (waiting != t_.waiting_.end()) {
      for (ScriptIns** field : waiting->second) {
        if (*field != entry) continue;
        *field = ins;
        claimedFields_.push_back(field);
      }
      t_.waiting_.erase(waiting);
    }
    claimed_ = ins;
    claimedEntry_ = entry;
  }
  previous_ = last_;
  last_ = ins;
  continues_ = true;
  return ins;
}

// An entry record becomes one that passes control on to `ins`, which runs
// the same code: where the entry stands for the same place and depth, the
// code's place leads to `ins` directly.
void ScriptTranslation::Trace::PassOn(ScriptIns* entry, ScriptIns* ins) {
  const int32_t pos = entry->pos, depth = entry->depth;
  *entry = ScriptIns();
  entry->pos = pos;
  entry->depth = depth;
  t_.Set(entry, SI_JUMP);
  entry->next = ins;
  if (t_.at_[static_cast<size_t>(pos)] == entry && ins->pos == pos && ins->depth == depth)
    t_.at_[static_cast<size_t>(pos)] = ins;
}

// The trace ends where the byte interpreter takes over.
void ScriptTranslation::Trace::Fallback() {
  Emit(SI_FALLBACK);
  continues_ = false;
  done_ = true;
}

// The trace ends: a record that goes on at `to` (or at the code at
// `target`) with the backward jumps on the way charged.
void ScriptTranslation::Trace::Finish(ScriptIns* to, int64_t charge) {
  ScriptIns* ins = Emit(SI_JUMP);
  ins->next = to;
  ins->charge = charge;
  if (to->kind == SI_STUB) t_.waiting_[to].push_back(&ins->next);
  continues_ = false;
  done_ = true;
}

void ScriptTranslation::Trace::Finish(int target, int64_t charge) {
  ScriptIns* ins = Emit(SI_JUMP);
  Edge(&ins->next, target, Depth(), &charge);
  ins->charge = charge;
  continues_ = false;
  done_ = true;
}

// Push records for the deferred symbols below the top `keep` ones: what
// comes next has an effect, and no record after it may hand the byte
// interpreter a position before it.
bool ScriptTranslation::Trace::Materialize(size_t keep) {
  const size_t n = stack_.size() - std::min(keep, stack_.size());
  for (size_t i = 0; i < n; ++i) {
    Sym& s = stack_[i];
    if (!s.deferred) continue;
    ScriptIns* ins = Emit(SI_PUSH);
    ins->x = s.o;
    ins->z = Frame(s.depth);
    s = Sym{Frame(s.depth), false, 0, s.depth, ins};
  }
  Clean();
  return true;
}

// The record that runs the code at `target` with `depth` values above the
// frame, the unconditional jumps there followed; the backward ones among
// them are added to `charge`.
int ScriptTranslation::Trace::Follow(int target, int64_t* charge, bool giveBack) {
  bool rose = *charge > 0;
  for (int hops = 0; hops < kMaxHops && target + 5 <= size_ && code_[target] == OP_JUMP; ++hops) {
    int to;
    if (!Target(target + 1, &to)) break;
    // Each jump is charged its stretch. The byte interpreter charges them
    // one by one, and those above 0 look at the budget; the record charges
    // their sum and looks once. So once a charge above 0 is among them, the
    // sum must not fall (the budget it checks covers each of those checks),
    // and one above 0 must take the sum above 0. Charges that give
    // statements back before that (a failed test given back the statements
    // it skips, then a rewritten iff that gives back more) are added up when
    // the record charges them all (`giveBack`). Else the jump is charged by
    // a record of its own.
    const int64_t jump = Counts().Jump(target, to);
    if (jump < 0 && (!giveBack || rose)) break;
    if (jump > 0 && *charge + jump <= 0) break;
    rose = rose || jump > 0;
    *charge += jump;
    target = to;
  }
  return target;
}

void ScriptTranslation::Trace::Edge(ScriptIns** field, int target, int depth, int64_t* charge, bool giveBack) {
  target = Follow(target, charge, giveBack);
  ScriptIns* entry = t_.Entry(target, depth);
  if (!entry) {
    entry = t_.NewRecord(true);
    entry->pos = target;
    entry->depth = depth;
    t_.Set(entry, SI_FALLBACK);
  }
  *field = entry;
  // A record that is made later: the field is set to the trace's first
  // record then.
  if (entry->kind == SI_STUB) t_.waiting_[entry].push_back(field);
}

// A record that ends a statement (with `line`, at the [25 line] at p_) or
// stores an argument ([26] at p_): its block start, and past the opcode.
void ScriptTranslation::Trace::Statement(ScriptIns* ins, bool line) {
  if (line) {
    ins->bsKeep = 0;
    ins->bs = p_ + 5;
    p_ += 5;
  } else {
    ins->bsKeep = -1;
    ins->bs = 0;
    p_ += 1;
  }
}

void ScriptTranslation::Trace::Run() {
  Translate();
  // The loops the trace closed, once its records stand.
  if (records_ > 0) t_.CheckLoops(head_->next, last_);
}

void ScriptTranslation::Trace::Translate() {
  while (!done_) {
    if (p_ >= size_) {
      // The code's end.
      if (hasIndex_) return Fallback();
      Materialize(0);
      ScriptIns* end = t_.Entry(size_, Depth());
      if (!end) return Fallback();
      return Finish(end, 0);
    }
    if (fell_ && Counts().Fall(p_) != 0 && !LabelCharge()) return Fallback();
    fell_ = true;
    if (records_ > 0 && Clear()) {
      // Code that another trace runs already: on there. Code that an edge
      // made an entry for but no trace runs yet (the end of an if) goes on
      // in this one.
      if (ScriptIns* there = t_.at_[static_cast<size_t>(p_)]) {
        if (there->depth != Depth()) return Fallback();
        if (there != claim_ && !Claim(there)) return Finish(there, 0);
      }
    }
    if (records_ >= kMaxTrace || Depth() >= kMaxDepth) {
      // A long run of code goes on in a trace of its own.
      if (hasIndex_ || Depth() >= kMaxDepth) return Fallback();
      Materialize(0);
      int64_t charge = 0;
      return Finish(p_, charge);
    }
    // A statement's records and chains are its own.
    if (stack_.empty() && !hasIndex_) {
      emitted_.clear();
      chains_.clear();
    }
    const int op = code_[p_];
    if (hasIndex_ && !(op >= OP_POST_INC && op <= OP_ASSIGN_OP)) return Fallback();
    bool ok;
    switch (op) {
      case OP_PUSH_INT: case OP_PUSH_STRING: case OP_PUSH_VAR:
        ok = Push(op);
        break;
      case OP_NEG: case OP_NOT_BITS: case OP_NOT: case OP_TO_INT: case OP_TO_STRING: case OP_TO_SPRITE:
        ok = Arithmetic(op);
        break;
      case OP_IF: case OP_IFF:
        ok = Test(op);
        break;
      case OP_LINE:
        ok = Line();
        break;
      case OP_DROP:
        ok = !stack_.empty() && Materialize(0);
        if (ok) stack_.pop_back(), ++p_;
        break;
      case OP_JUMP:
        ok = Jump();
        break;
      case OP_CALL:
        ok = Call();
        break;
      case OP_RETURN:
        ok = Return();
        break;
      case OP_ASSIGN: case OP_ASSIGN_OP:
        ok = Store(op);
        break;
      case OP_POST_INC: case OP_POST_DEC: case OP_PRE_INC: case OP_PRE_DEC:
        ok = Step(op);
        break;
      case OP_ADDRESS:
        ok = Address();
        break;
      case OP_INDEX:
        ok = !stack_.empty() && !hasIndex_ && Has(1);
        if (ok) {
          index_ = stack_.back();
          stack_.pop_back();
          hasIndex_ = true;
          indexPos_ = p_++;
        }
        break;
      case OP_AND_JUMP: case OP_OR_JUMP:
        ok = AndOr(op);
        break;
      default:
        ok = IsBinary(op) ? Arithmetic(op) : IsBuiltin(op) && Builtin(op);
        break;
    }
    if (!ok) return Fallback();
    if (!done_) Clean();
  }
}

// The trace falls through into a label where a stretch begins: a record
// that charges the stretch before it, on this way only. The jumps to the
// label (a loop's jump back to its test) have records of their own, made
// when first reached, so that a loop closes within one trace.
bool ScriptTranslation::Trace::LabelCharge() {
  if (hasIndex_ || claim_) return false;
  Materialize(0);
  entryPos_ = -1;
  ScriptIns* ins = Emit(SI_CHARGE);
  ins->charge = Counts().Fall(p_);
  labelCharge_ = ins;
  clean_ = p_;
  return true;
}

// [1 c], [2 text] and [36 v]: a deferred symbol; with an index pending, the
// element is read.
bool ScriptTranslation::Trace::Push(int op) {
  if (op == OP_PUSH_STRING) {
    const void* zero = std::memchr(code_ + p_ + 1, 0, static_cast<size_t>(size_ - p_ - 1));
    if (!zero) return false;
    stack_.push_back(Sym{Value(t_.TextConstant(p_ + 1, reinterpret_cast<const char*>(code_ + p_ + 1))), true, p_, Depth(),
                         nullptr});
    p_ = static_cast<int>(static_cast<const uint8_t*>(zero) - code_) + 1;
    return true;
  }
  if (!Has(5)) return false;
  const int32_t v = Int(p_ + 1);
  if (op == OP_PUSH_INT) {
    stack_.push_back(Sym{Value(t_.IntConstant(v)), true, p_, Depth(), nullptr});
  } else if (hasIndex_) {
    if (!IsVariable(v)) return false;
    ScriptIns* ins;
    if (FoldIndex()) {
      ins = last_;
      t_.Set(ins, SI_ELEM_K);
    } else {
      ins = Emit(Mode(SI_ELEM_A, index_.o));
      ins->x = index_.o;
      ins->z = Frame(Depth());
    }
    ins->a = v;
    hasIndex_ = false;
    PushValue(ins);
  } else {
    if (!IsVariable(v)) return false;
    stack_.push_back(Sym{Value(v), true, p_, Depth(), nullptr});
  }
  p_ += 5;
  return true;
}

// The reciprocal a division or remainder by the operand carries: that of an
// integer constant of magnitude 2 or more, else 0 (the division itself).
uint64_t ScriptTranslation::Trace::Reciprocal(const ScriptOperand& divisor) const {
  if (divisor.frame || divisor.offset >= 0) return 0;
  const SCRIPTSTACK& d = t_.values_[divisor.offset / kScriptValueBytes];
  if (d.kind != SK_INT || d.value == 0 || d.value == 1 || d.value == -1) return 0;
  return ScriptReciprocal(d.value);
}

// An index that the record made last computes as a variable plus or minus
// an integer constant: that record becomes the element's, which computes
// the index itself (x the variable plus w the constant, negated for a
// minus). It begins where the index's computation began, so the byte
// interpreter takes over from there alike.
bool ScriptTranslation::Trace::FoldIndex() {
  ScriptIns* const r = last_;
  if (!index_.made || index_.made != r || (r->kind != SI_BIN_ADD_AA && r->kind != SI_BIN_SUB_AA)) return false;
  auto variable = [this](const ScriptOperand& o) { return o.frame == 0 && o.offset >= 0; };
  auto integer = [this](const ScriptOperand& o) {
    return o.frame == 0 && o.offset < 0 && t_.values_[o.offset / kScriptValueBytes].kind == SK_INT;
  };
  if (r->op == OP_ADD && integer(r->x) && variable(r->y)) std::swap(r->x, r->y);
  if (!variable(r->x) || !integer(r->y)) return false;
  const int32_t c = t_.values_[r->y.offset / kScriptValueBytes].value;
  r->w = r->op == OP_SUB ? Value(t_.IntConstant(ScriptWrap(0u - static_cast<uint32_t>(c)))) : r->y;
  r->op = OP_ADD;
  r->y = ScriptOperand();
  return true;
}

// A unary operator, (int), (string) or a binary operator: a record that
// writes the value where the byte interpreter leaves it.
bool ScriptTranslation::Trace::Arithmetic(int op) {
  const size_t operands = IsBinary(op) ? 2 : 1;
  if (stack_.size() < operands) return false;
  const Sym x = stack_[stack_.size() - operands];
  const Sym y = stack_.back();
  ScriptIns* ins = Emit(op == OP_TO_INT      ? SI_TO_INT
                       : op == OP_TO_STRING ? SI_TO_STRING
                       : op == OP_TO_SPRITE ? SI_TO_SPRITE
                       : IsBinary(op)       ? BinKind(op, Modes(x.o, y.o))
                                            : SI_UNARY);
  ins->op = static_cast<uint8_t>(op);
  // A +: its position, from which a join of two texts finds the variable its
  // statement gives the value to (ScriptMachine::JoinTarget).
  if (op == OP_ADD) ins->a = p_;
  ins->x = x.o;
  if (operands == 2) ins->y = y.o;
  ins->z = Frame(x.depth);
  if (op == OP_DIV || op == OP_MOD) ins->reciprocal = Reciprocal(y.o);
  stack_.resize(stack_.size() - operands);
  PushValue(ins);
  ++p_;
  if (op == OP_ADD) {
    Chain* chain = nullptr;
    for (Chain& c : chains_)
      if (x.made && c.adds.back() == x.made) chain = &c;
    if (chain) chain->adds.push_back(ins);
    else chains_.push_back(Chain{{ins}, x, emitted_.size() - 1});
  }
  return true;
}

// Whether a record of a kind that reads x (and y, a binary operator) and
// writes a value above the frame reads the variable at `slot` or steps it,
// or reads an element of an array that may hold it (one reached through a
// reference may be any). A plain built-in reads values above the frame only.
bool ScriptTranslation::Trace::Touches(const ScriptIns& r, int32_t slot) const {
  auto names = [&](const ScriptOperand& o) { return o.frame == 0 && o.offset == Value(slot).offset; };
  const bool readsX = r.kind != SI_STEP && r.kind != SI_BUILTIN_PLAIN;
  if ((readsX && names(r.x)) || (IsBinKind(r.kind) && names(r.y))) return true;
  switch (r.kind) {
    case SI_STEP:
      return r.a == slot;
    case SI_ELEM_A: case SI_ELEM_F: case SI_ELEM_K: case SI_ELEM_STEP: {
      const SCRIPTSTACK& array = t_.values_[r.a];
      return (array.kind & SK_REFERENCE) || (slot >= r.a && slot - r.a < std::max(array.arraySize, 1));
    }
    default:
      return false;
  }
}

// A chain of two or more + whose first left operand is the variable at
// `slot` (where it lies, or its copy pushed before a call that computes the
// first term) and whose value goes into that variable: each + becomes a
// record that adds to the variable in place, so that no text is made per +.
// From the first + on, the variable holds the chain's value, where the byte
// code keeps it apart and the variable as it was; so nothing from there on
// may read or write the variable: what computes the later terms is made of
// records that read plain values (elements with computed indexes,
// arithmetic, conversions, plain built-ins), none of which names the
// variable (a call of a script function or of another built-in there might
// read it). Where one of the records leaves the rest to the byte
// interpreter, the chain's value is given it in the place the byte code
// keeps it.
bool ScriptTranslation::Trace::AppendChain(int32_t slot) {
  Chain* chain = nullptr;
  for (Chain& c : chains_)
    if (c.adds.back() == last_) chain = &c;
  if (!chain || chain->adds.size() < 2) return false;
  const int32_t at = Value(slot).offset;
  const Sym& head = chain->head;
  const bool inPlace = head.deferred && head.o.frame == 0 && head.o.offset == at;
  const bool pushed = !head.deferred && head.made && head.made->kind == SI_PUSH && head.made->x.frame == 0 &&
                      head.made->x.offset == at;
  if (!inPlace && !pushed) return false;
  std::vector<ScriptIns*> between;
  size_t member = 0;
  for (size_t i = chain->first; i < emitted_.size(); ++i) {
    ScriptIns* const r = emitted_[i];
    if (member < chain->adds.size() && r == chain->adds[member]) {
      // Each + of the chain: still a + (an index fold takes a + over), and
      // what it adds is not the variable.
      if (!IsBinKind(r->kind) || r->op != OP_ADD || (r->y.frame == 0 && r->y.offset == at)) return false;
      ++member;
      continue;
    }
    const int kind = r->kind;
    const bool pure = kind == SI_PUSH || kind == SI_UNARY || kind == SI_TO_INT || kind == SI_TO_STRING ||
                      kind == SI_STEP || kind == SI_ELEM_A || kind == SI_ELEM_F || kind == SI_ELEM_K ||
                      kind == SI_ELEM_STEP || kind == SI_BUILTIN_PLAIN || IsBinKind(kind);
    if (!pure || Touches(*r, slot)) return false;
    between.push_back(r);
  }
  if (member != chain->adds.size()) return false;
  const ScriptOperand value = chain->adds[0]->z;
  for (size_t i = 0; i < chain->adds.size(); ++i) {
    ScriptIns* ins = chain->adds[i];
    t_.Set(ins, i == 0 && pushed ? SI_APPEND_TAKE : Mode(SI_APPEND_A, ins->y));
    ins->x = value;
    ins->z = Value(slot);
    ins->a = i > 0 ? 1 : 0;
  }
  for (ScriptIns* r : between) {
    r->carry = 1;
    t_.carries_[r] = Carry{slot, value};
  }
  return true;
}

// [24 jump] and [29 jump] on the statement's one value: a test record; a
// comparison made just before it becomes the test. An empty condition takes
// the value below the frame, as the byte interpreter does.
bool ScriptTranslation::Trace::Test(int op) {
  int target;
  if (!Has(5) || !Target(p_ + 1, &target) || stack_.size() > 1) return false;
  ScriptIns* ins;
  if (stack_.empty()) {
    ins = Emit(SI_TEST_F);
    ins->x = Frame(-1);
  } else if (stack_[0].made && stack_[0].made == last_ && IsBinKind(last_->kind) && IsComparison(last_->op)) {
    ins = last_;
    t_.Set(ins, TestKind(ins->op, Modes(ins->x, ins->y)));
  } else {
    if (!Materialize(1)) return false;
    ins = Emit(Mode(SI_TEST_A, stack_[0].o));
    ins->x = stack_[0].o;
  }
  ins->once = op == OP_IFF;
  tests_.push_back(ins);
  stack_.clear();
  // Where the test that holds leads to code another trace runs (a loop's
  // test jumping back into its body) and the other way goes forward to code
  // no trace runs yet (the loop's end), the test is turned round: it goes on
  // in this trace where it fails and jumps where it holds.
  // The way on where the test holds falls through into p_ + 5.
  int64_t charge = Counts().Fall(p_ + 5);
  const int holdsAt = Follow(p_ + 5, &charge, true);
  ScriptIns* there = t_.at_[static_cast<size_t>(holdsAt)];
  if (!ins->once && ins->kind >= SI_TEST_EQ_AA && ins->kind <= SI_TEST_LE_FF && there && there->depth == 0 &&
      target > p_ + 5 && target < size_ && !t_.at_[static_cast<size_t>(target)]) {
    t_.Set(ins, TestKind(Negated(ins->op), Modes(ins->x, ins->y)));
    ins->op = static_cast<uint8_t>(Negated(ins->op));
    ins->bs = target;
    ins->bsAlt = p_ + 5;
    ins->chargeAlt = charge;
    ins->alt = there;
    if (there->kind == SI_STUB) t_.waiting_[there].push_back(&ins->alt);
    // The jump, which this trace goes on with, is charged by a record of
    // its own.
    const int64_t jump = Counts().Jump(p_, target);
    if (jump) Emit(SI_CHARGE)->charge = jump;
    p_ = target;
    Continue();
    fell_ = false;
    return true;
  }
  ins->bs = p_ + 5;
  ins->bsAlt = target;
  ins->chargeAlt = Counts().Jump(p_, target);
  Edge(&ins->alt, target, 0, &ins->chargeAlt, true);
  // The test that holds goes on in this trace.
  p_ += 5;
  Continue();
  return true;
}

// [25 line] that no store took: a record that ends the statement. A variable
// the statement only read is read all the same (an unassigned one is
// reported).
bool ScriptTranslation::Trace::Line() {
  if (!Has(5) || stack_.size() > 1) return false;
  Materialize(0);
  stack_.clear();
  Statement(Emit(SI_LINE), true);
  return true;
}

// [28 jump]: the trace goes on at the target where no trace runs that code
// yet; else a jump record goes there. A loop's step that jumps back to its
// test becomes one record with it.
bool ScriptTranslation::Trace::Jump() {
  int target;
  if (!Has(5) || !Target(p_ + 1, &target) || hasIndex_) return false;
  Materialize(0);
  const int p0 = p_;
  int64_t charge = Counts().Jump(p_, target);
  const int reached = Follow(target, &charge);
  if (continues_ && last_ && StepTest(last_, reached, charge)) {
    continues_ = false;
    done_ = true;
    return true;
  }
  // Right after the record that charged the stretch before a label (the
  // jump stands at the label): that record charges the jump too.
  ScriptIns* const label = continues_ && last_ == labelCharge_ && charge >= 0 ? labelCharge_ : nullptr;
  ScriptIns* const there = reached < size_ ? t_.at_[static_cast<size_t>(reached)] : nullptr;
  if (reached < size_ && (!there || Claimable(there)) && records_ < kMaxTrace) {
    // Nothing runs the code there yet: this trace does, after a record that
    // charges the jumps.
    if (label) {
      label->charge += charge;
      charge = label->charge;
    } else if (charge) {
      ScriptIns* ins = Emit(SI_CHARGE);
      ins->charge = charge;
      jumpCharge_ = ins;
    }
    p_ = reached;
    Continue();
    fell_ = false;
    // After a jump back, the code there is a loop's step, whose record takes
    // the charge over (StepTest) when no other way enters at it.
    if (charge && target <= p0) entryPos_ = -1;
    if (there) Claim(there);
    return true;
  }
  if (label) {
    // That record becomes the jump.
    t_.Set(label, SI_JUMP);
    label->charge += charge;
    Edge(&label->next, reached, Depth(), &label->charge);
    continues_ = false;
    done_ = true;
    return true;
  }
  Finish(reached, charge);
  return true;
}

// [36 v] or [1 c] at `at`: the operand and its length.
bool ScriptTranslation::Trace::FixedValue(int at, ScriptOperand* o, int* length) {
  if (at + 5 > size_) return false;
  if (code_[at] == OP_PUSH_INT) *o = Value(t_.IntConstant(Int(at + 1)));
  else if (code_[at] == OP_PUSH_VAR && IsVariable(Int(at + 1))) *o = Value(Int(at + 1));
  else return false;
  *length = 5;
  return true;
}

// The step record `ins`, which the trace went on with at an entry it took
// over, right after the record that charges the jump the trace followed to
// it: whether every other way in is a test whose failing way jumps to that
// jump (so was charged it with what the test gives back), and the jump goes
// straight to the step. Those tests (in `tests`) can then give back only
// their own count and leave the jump to the step's record, as the way that
// falls into the jump does: the step then charges the jump for both, and
// checks the budget for it before its step, where the jump's own check
// would have stopped a run.
bool ScriptTranslation::Trace::SharedStep(const ScriptIns* ins, std::vector<ScriptIns*>* tests) const {
  const ScriptIns* const charge = previous_;
  if (charge != jumpCharge_ || !claimedEntry_ || claimedEntry_->kind != SI_JUMP || claimedEntry_->next != ins ||
      claimedEntry_->charge != 0 || claimedFields_.empty())
    return false;
  const int jump = charge->pos;
  int target;
  if (jump + 5 > size_ || code_[jump] != OP_JUMP || !Target(jump + 1, &target) || target != ins->pos ||
      Counts().Fall(jump) != 0 || Counts().Jump(jump, target) != charge->charge || charge->charge <= 0)
    return false;
  for (ScriptIns** field : claimedFields_) {
    if (*field != ins) return false;
    const auto test = std::find_if(tests_.begin(), tests_.end(), [&](ScriptIns* t) { return &t->alt == field; });
    if (test == tests_.end() || (*test)->bsAlt != jump) return false;
    tests->push_back(*test);
  }
  return true;
}

// A loop's step (a variable plus a variable or a constant, as a statement)
// whose jump goes back to the loop's test of that variable against a
// variable or a constant ([x][y][compare][24 jump] at `test`): the record
// becomes one that steps and tests. `charge` holds the backward jumps
// between the two.
bool ScriptTranslation::Trace::StepTest(ScriptIns* ins, int test, int64_t charge) {
  // The charges it adds up must not fall after their first (see Follow).
  if ((ins->kind != SI_SELF_ADD_A && ins->kind != SI_OPSET_ADD_A) || ins->bsKeep != 0 || charge < 0) return false;
  ScriptOperand x, w;
  int a, b, target;
  if (!FixedValue(test, &x, &a) || !FixedValue(test + a, &w, &b)) return false;
  const int at = test + a + b;
  if (at + 6 > size_ || !IsComparison(code_[at]) || code_[at + 1] != OP_IF || !Target(at + 2, &target) ||
      Counts().Fall(at + 6) < 0)
    return false;
  int compare = code_[at];
  if (x.offset != ins->z.offset) {
    // The variable on the right: the comparison the other way round.
    if (w.offset != ins->z.offset) return false;
    std::swap(x, w);
    switch (compare) {
      case OP_GT: compare = OP_LT; break;
      case OP_LT: compare = OP_GT; break;
      case OP_GE: compare = OP_LE; break;
      case OP_LE: compare = OP_GE; break;
      default: break;
    }
  }
  // The jumps charged right before the step go with it: the record takes
  // the charging record's place. (Not a record others enter at: they would
  // be charged the jumps too; unless they are tests that jump to that jump,
  // SharedStep.)
  int64_t before = 0;
  if (records_ >= 2 && ins - 1 == previous_ && previous_->kind == SI_CHARGE && previous_->charge >= 0) {
    std::vector<ScriptIns*> tests;
    const bool shared = ins == claimed_ && SharedStep(ins, &tests);
    if (shared || (ins != claimed_ && t_.at_[static_cast<size_t>(ins->pos)] != ins)) {
      before = previous_->charge;
      *previous_ = *ins;
      t_.Set(ins, SI_FALLBACK);
      if (shared) {
        // The tests go on at the record in its new place, charged what they
        // give back only; the place's entry gives the jump's charge back,
        // since whatever enters there was charged the jump already.
        for (ScriptIns* test : tests) {
          test->alt = previous_;
          test->chargeAlt -= before;
        }
        claimedEntry_->next = previous_;
        claimedEntry_->charge = -before;
        if (t_.at_[static_cast<size_t>(ins->pos)] == ins) t_.at_[static_cast<size_t>(ins->pos)] = claimedEntry_;
        claimed_ = previous_;
      }
      ins = previous_;
    }
  }
  ins->plain = ins->kind == SI_OPSET_ADD_A;
  t_.Set(ins, StepTestKind(compare));
  ins->op = static_cast<uint8_t>(compare);
  ins->x = x;
  ins->w = w;
  ins->bs = at + 6;
  ins->bsAlt = target;
  ins->chargeBefore = before;
  // Where the test holds, the way on falls through into at + 6; where it
  // does not, it jumps.
  ins->charge = before + charge + Counts().Fall(at + 6);
  ins->chargeAlt = before + charge + Counts().Jump(at + 1, target);
  Edge(&ins->next, at + 6, 0, &ins->charge);
  Edge(&ins->alt, target, 0, &ins->chargeAlt);
  last_ = ins;
  return true;
}

// [30 function]: the arguments are in the callee's slots; a frame and on to
// the callee's entry. The caller goes on where the return finds it.
bool ScriptTranslation::Trace::Call() {
  if (!Has(5)) return false;
  const int32_t function = Int(p_ + 1);
  if (function < 0 || static_cast<size_t>(function) >= t_.in_.functionEntries.size()) return false;
  const int32_t entry = t_.in_.functionEntries[static_cast<size_t>(function)];
  if (entry < 0 || Depth() + 2 >= kMaxDepth) return false;
  // A jump at a function's start that is charged: the byte interpreter's.
  int64_t hops = 0;
  Follow(entry, &hops);
  if (hops) return false;
  Materialize(0);
  ScriptIns* ins = Emit(SI_CALL);
  ins->a = p_ + 5;
  ins->bs = entry;
  Edge(&ins->alt, entry, 0, &hops);
  ins->charge = Counts().Call(p_);
  continues_ = false;
  done_ = true;
  return true;
}

// [31]: the function's one value, if any, goes to the caller.
bool ScriptTranslation::Trace::Return() {
  if (stack_.size() > 1) return false;
  ScriptIns* ins = Emit(stack_.empty() ? SI_RETURN : Mode(SI_RETURN_VALUE_A, stack_[0].o));
  if (!stack_.empty()) ins->x = stack_[0].o;
  ins->charge = Counts().Return(p_);
  continues_ = false;
  done_ = true;
  return true;
}

// [38 v] and [39 v op] whose value is dropped after them ([25 line] or [26]):
// the value (or v op value) straight into the variable, or with an index
// pending into the element. A value used after them stays where it is.
bool ScriptTranslation::Trace::Store(int op) {
  const int length = op == OP_ASSIGN_OP ? 6 : 5;
  if (!Has(length + 1) || stack_.empty()) return false;
  const int32_t slot = Int(p_ + 1);
  const int binary = op == OP_ASSIGN_OP ? code_[p_ + 5] : 0;
  if (!IsVariable(slot) || (op == OP_ASSIGN_OP && !IsBinary(binary))) return false;
  const int after = code_[p_ + length];
  const bool line = after == OP_LINE;
  // Values left beside the statement's at its end: the byte interpreter
  // reports them.
  if (line && (!Has(length + 5) || stack_.size() > 1)) return false;
  if (!line && !(after == OP_DROP && op == OP_ASSIGN)) return StoreKept(op, slot, binary, length);
  Materialize(1);
  const Sym value = stack_.back();
  ScriptIns* ins;
  if (op == OP_ASSIGN_OP) {
    const bool element = hasIndex_;
    ins = OpSet(element ? Mode(SI_ELEM_OPSET_DIV_A + 2 * (binary - OP_DIV), value.o) : OpSetKind(binary, value.o),
                binary, value, slot);
    if (!element) ins->z = Value(slot);
  } else if (hasIndex_) {
    if (FoldIndex()) {
      ins = last_;
      t_.Set(ins, Mode(SI_ELEM_STORE_K_A, value.o));
      ins->y = ins->x;
      ins->z = ScriptOperand();
    } else {
      ins = Emit(SI_ELEM_STORE_AA + Modes(value.o, index_.o));
      ins->y = index_.o;
    }
    ins->x = value.o;
    ins->a = slot;
    hasIndex_ = false;
  } else if (value.made && value.made == last_ && AppendChain(slot)) {
    ins = last_;
  } else if (value.made && value.made == last_ && IsBinKind(last_->kind)) {
    // The value an operator just wrote goes straight into the variable: in
    // a = a op y, the variable is the operator's first operand.
    ins = last_;
    if (ins->x.frame == 0 && ins->x.offset == Value(slot).offset)
      t_.Set(ins, SI_SELF_DIV_A + 2 * (ins->op - OP_DIV) + (ins->y.frame ? 1 : 0));
    else
      t_.Set(ins, SI_SET_DIV_AA + (ins->kind - SI_BIN_DIV_AA));
    // The place of the left operand's value, where a join of texts grows
    // from (ScriptMachine::SetSlow).
    ins->w = ins->z;
    ins->z = Value(slot);
  } else if (value.made && value.made == last_ &&
             (last_->kind == SI_ELEM_A || last_->kind == SI_ELEM_F || last_->kind == SI_ELEM_K)) {
    ins = last_;
    t_.Set(ins, last_->kind == SI_ELEM_K ? SI_ELEM_SET_K : SI_ELEM_SET_A + (last_->kind - SI_ELEM_A));
    ins->z = Value(slot);
  } else {
    ins = Emit(Mode(SI_STORE_A, value.o));
    ins->x = value.o;
    ins->z = Value(slot);
  }
  stack_.pop_back();
  p_ += length;
  Statement(ins, line);
  return true;
}

// A record of kind `kind` for [39 v op] by `value`: with an index pending,
// on the element (x the index, a the array's slot); else the caller names
// the variable.
ScriptIns* ScriptTranslation::Trace::OpSet(int kind, int binary, const Sym& value, int32_t slot) {
  ScriptIns* ins = Emit(kind);
  ins->op = static_cast<uint8_t>(binary);
  ins->y = value.o;
  if (binary == OP_DIV || binary == OP_MOD) ins->reciprocal = Reciprocal(value.o);
  if (hasIndex_) {
    ins->x = index_.o;
    ins->a = slot;
    hasIndex_ = false;
  }
  return ins;
}

// [38 v] and [39 v op] whose value is used after them (a = b = c, a call's
// argument, a test): the store goes on with the value in its place on the
// stack, a copy of the variable or element after op=.
bool ScriptTranslation::Trace::StoreKept(int op, int32_t slot, int binary, int length) {
  ScriptIns* ins;
  if (op == OP_ASSIGN) {
    Materialize(0);
    const Sym value = stack_.back();
    if (hasIndex_) {
      ins = Emit(SI_ELEM_STORE_AA + Modes(value.o, index_.o));
      ins->y = index_.o;
      ins->a = slot;
      hasIndex_ = false;
    } else {
      ins = Emit(Mode(SI_STORE_A, value.o));
      ins->z = Value(slot);
    }
    ins->x = value.o;
    ins->kept = 1;
    // No statement ends here: the block start stays.
    ins->bsKeep = -1;
    ins->bs = 0;
  } else {
    Materialize(1);
    const Sym value = stack_.back();
    const bool element = hasIndex_;
    ins = OpSet(element ? SI_ELEM_OPSET_VALUE : SI_OPSET_VALUE, binary, value, slot);
    if (!element) ins->x = Value(slot);
    ins->z = Frame(value.depth);
    stack_.pop_back();
    PushValue(ins);
  }
  p_ += length;
  return true;
}

// ++ and -- ([32-35 v]): as a statement, the variable or element stepped in
// place; else a record that also writes the value.
bool ScriptTranslation::Trace::Step(int op) {
  if (!Has(6)) return false;
  const int32_t slot = Int(p_ + 1);
  if (!IsVariable(slot)) return false;
  const int after = code_[p_ + 5];
  const int32_t delta = op == OP_POST_INC || op == OP_PRE_INC ? 1 : -1;
  Materialize(0);
  const bool statement = (after == OP_LINE && Has(10) && stack_.empty()) || after == OP_DROP;
  ScriptIns* ins;
  if (hasIndex_) {
    ins = Emit(statement ? SI_ELEM_INC : SI_ELEM_STEP);
    ins->x = index_.o;
    ins->y = Value(t_.IntConstant(delta));
    ins->a = slot;
    hasIndex_ = false;
  } else if (statement) {
    ins = Emit(SI_SELF_ADD_A);
    ins->op = OP_ADD;
    ins->x = Value(slot);
    ins->y = Value(t_.IntConstant(delta));
    ins->z = Value(slot);
    ins->step = 1;
  } else {
    ins = Emit(SI_STEP);
    ins->a = slot;
  }
  p_ += 5;
  if (statement) {
    Statement(ins, after == OP_LINE);
    return true;
  }
  ins->op = static_cast<uint8_t>(op);
  ins->z = Frame(Depth());
  PushValue(ins);
  return true;
}

// [37 v]: the storage of the variable, or with an index pending of its
// element, for a built-in that writes its results there.
bool ScriptTranslation::Trace::Address() {
  if (!Has(5)) return false;
  const int32_t slot = Int(p_ + 1);
  if (!IsVariable(slot)) return false;
  ScriptIns* ins = Emit(SI_ADDRESS);
  ins->a = slot;
  if (hasIndex_) {
    ins->op = 1;
    ins->x = index_.o;
    hasIndex_ = false;
  }
  ins->z = Frame(Depth());
  PushValue(ins);
  p_ += 5;
  return true;
}

// [44 jump] and [45 jump]: the value stays; where it decides, the jump.
bool ScriptTranslation::Trace::AndOr(int op) {
  int target;
  if (!Has(5) || !Target(p_ + 1, &target) || target <= p_ || stack_.empty()) return false;
  // A jump that is charged (statements inside && or ||, jumps after it):
  // the byte interpreter's.
  int64_t charge = Counts().AndOr(p_, target);
  Follow(target, &charge);
  if (charge) return false;
  Materialize(1);
  const Sym& x = stack_.back();
  ScriptIns* ins = Emit(op == OP_AND_JUMP ? SI_AND_JUMP : SI_OR_JUMP);
  ins->x = x.o;
  ins->z = Frame(x.depth);
  Edge(&ins->alt, target, Depth(), &charge);
  p_ += 5;
  return true;
}

// A built-in through the host, on the values above the frame; a statement's
// end after it goes with it. A plain built-in whose value the code goes on
// with runs in place.
bool ScriptTranslation::Trace::Builtin(int op) {
  const int parameters = t_.in_.builtinParameters[static_cast<size_t>(op)];
  if (parameters < 0 || parameters > Depth()) return false;
  Materialize(0);
  const int remaining = Depth() - parameters;
  const bool line = remaining == 0 && p_ + 6 <= size_ && code_[p_ + 1] == OP_LINE;
  const ScriptHost::PlainBuiltin* plain = t_.in_.plains.empty() ? nullptr : t_.in_.plains[static_cast<size_t>(op)];
  if (plain && !line && !t_.in_.builtinValue[static_cast<size_t>(op)]) plain = nullptr;
  ScriptIns* ins = Emit(plain ? SI_BUILTIN_PLAIN : SI_BUILTIN);
  ins->a = op;
  if (plain) {
    ins->plainBuiltin = plain;
    ins->op = static_cast<uint8_t>(parameters);
    ins->textArguments = 0;
    for (int i = 0; i < parameters && i < 64; ++i)
      if (plain->arguments[i] == 's') ins->textArguments |= uint64_t{1} << i;
  } else if (parameters == 1 && !t_.in_.readers.empty()) {
    ins->reader = t_.in_.readers[static_cast<size_t>(op)];
  }
  stack_.resize(static_cast<size_t>(remaining));
  ++p_;
  if (line) {
    // The statement ends: no value, or one, may follow it; the count
    // needs no report at one, and at none where no caller uses a value.
    ins->line = 1;
    ins->after = t_.in_.builtinValue[static_cast<size_t>(op)] ? 1 : 0;
    Statement(ins, true);
    return true;
  }
  ins->after = remaining + (t_.in_.builtinValue[static_cast<size_t>(op)] ? 1 : 0);
  while (Depth() < ins->after) stack_.push_back(Sym{Frame(Depth()), false, 0, Depth(), nullptr});
  return true;
}

void ScriptTranslation::Translate(ScriptIns* ins) {
  Trace trace(*this, ins);
  trace.Run();
  // The records that go on at this one go straight to its trace.
  const auto waiting = waiting_.find(ins);
  if (waiting == waiting_.end()) return;
  for (ScriptIns** field : waiting->second)
    if (*field == ins) *field = ins->next;
  waiting_.erase(waiting);
}

std::string ScriptTranslation::Listing() const {
  static const char* const kNames[SI_COUNT] = {
#define GW_SCRIPT_INS(name) #name,
#include "engine/script/machine_kinds.h"
#undef GW_SCRIPT_INS
  };
  std::unordered_map<const ScriptIns*, std::string> ids;
  std::vector<const ScriptIns*> order;
  auto number = [&](const std::vector<std::unique_ptr<ScriptIns[]>>& blocks, int lastUsed, char tag) {
    for (size_t b = 0; b < blocks.size(); ++b) {
      const int count = b + 1 == blocks.size() ? lastUsed : kBlock;
      for (int i = 0; i < count; ++i) {
        const ScriptIns* ins = &blocks[b][i];
        ids[ins] = tag + std::to_string(b * kBlock + static_cast<size_t>(i));
        order.push_back(ins);
      }
    }
  };
  number(entryBlocks_, entriesUsed_, 'e');
  number(blocks_, used_, 'r');
  auto operand = [](const ScriptOperand& o) {
    const int32_t index = o.offset / kScriptValueBytes;
    return (o.frame ? "f" : index < 0 ? "k" : "v") + std::to_string(index < 0 && !o.frame ? -index : index);
  };
  auto id = [&](const ScriptIns* ins) { return ins ? ids[ins] : std::string("-"); };
  std::string out;
  for (const ScriptIns* ins : order) {
    out += id(ins) + " " + kNames[ins->kind] + " @" + std::to_string(ins->pos) + "/" + std::to_string(ins->depth) +
           " x=" + operand(ins->x) + " y=" + operand(ins->y) + " z=" + operand(ins->z) + " w=" + operand(ins->w) +
           " a=" + std::to_string(ins->a) + " op=" + std::to_string(ins->op) + " bs=" + std::to_string(ins->bs) +
           (ins->bsKeep ? "(kept)" : "") + " charge=" + std::to_string(ins->charge) + "/" +
           std::to_string(ins->chargeAlt) + " next=" + id(ins->next) + " alt=" + id(ins->alt) + "\n";
  }
  return out;
}
