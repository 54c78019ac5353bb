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
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/script/machine.h"
#include "engine/script/machine_code.h"
#include "engine/script/opcodes.h"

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
// first (made a copy of the record after it in place and position).
ScriptIns* ScriptTranslation::TraceRecord(bool first, ScriptIns** bridge) {
  *bridge = nullptr;
  if (used_ >= kBlock - 1 && !(first && used_ == kBlock - 1)) {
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
  waiting_.clear();
  ++epoch_;
}

int32_t ScriptTranslation::IntConstant(int32_t v) {
  const auto it = intConstants_.find(v);
  if (it != intConstants_.end()) return it->second;
  const int32_t index = values_.AddConstant(SCRIPTSTACK(v, SlotName::IntConst()));
  intConstants_.emplace(v, index);
  return index;
}

int32_t ScriptTranslation::TextConstant(const char* text) {
  const auto it = textConstants_.find(text);
  if (it != textConstants_.end()) return it->second;
  const int32_t index = values_.AddConstant(SCRIPTSTACK(STRING(text), SlotName::StrConst()));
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

  ScriptIns* Emit(int kind);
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
  bool Materialize(size_t keep);
  void Clean() {
    for (const Sym& s : stack_)
      if (s.deferred) return;
    if (!hasIndex_) clean_ = p_;
  }
  // The position the code at `target` goes on at after its unconditional
  // jumps; the backward ones among them are added to `charge`.
  int Follow(int target, int64_t* charge);
  // Sets *field to the record that runs the code at `target` (after its
  // jumps) with `depth` values above the frame.
  void Edge(ScriptIns** field, int target, int depth, int64_t* charge);
  bool StepTest(ScriptIns* ins, int test, int64_t charge);
  bool FixedValue(int at, ScriptOperand* o, int* length);
  void Statement(ScriptIns* ins, bool line);
  void PushValue(ScriptIns* ins) {
    const int depth = ins->z.offset / kScriptValueBytes;
    stack_.push_back(Sym{Frame(depth), false, 0, depth, ins});
  }

  bool Push(int op);
  bool Arithmetic(int op);
  bool Test(int op);
  bool Store(int op);
  bool Step(int op);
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
  if (records_++ == 0) {
    // The record the trace was made for passes control on to it.
    const int32_t headPos = head_->pos, headDepth = head_->depth;
    *head_ = ScriptIns();
    head_->pos = headPos;
    head_->depth = headDepth;
    t_.Set(head_, SI_JUMP);
    head_->next = ins;
    if (t_.at_[static_cast<size_t>(headPos)] == head_ && pos == headPos && depth == headDepth)
      t_.at_[static_cast<size_t>(headPos)] = ins;
  }
  if (entryPos_ >= 0) {
    if (pos == entryPos_ && depth == entryDepth_ && !t_.at_[static_cast<size_t>(pos)])
      t_.at_[static_cast<size_t>(pos)] = ins;
    entryPos_ = -1;
  }
  previous_ = last_;
  last_ = ins;
  continues_ = true;
  return ins;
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
int ScriptTranslation::Trace::Follow(int target, int64_t* charge) {
  for (int hops = 0; hops < kMaxHops && target + 5 <= size_ && code_[target] == OP_JUMP; ++hops) {
    int to;
    if (!Target(target + 1, &to)) break;
    if (to <= target) ++*charge;
    target = to;
  }
  return target;
}

void ScriptTranslation::Trace::Edge(ScriptIns** field, int target, int depth, int64_t* charge) {
  target = Follow(target, charge);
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
  while (!done_) {
    if (p_ >= size_) {
      // The code's end.
      if (hasIndex_) return Fallback();
      Materialize(0);
      ScriptIns* end = t_.Entry(size_, Depth());
      if (!end) return Fallback();
      return Finish(end, 0);
    }
    if (records_ > 0 && Clear()) {
      // Code that another trace runs already: on there.
      if (ScriptIns* there = t_.at_[static_cast<size_t>(p_)]) {
        if (there->depth != Depth()) return Fallback();
        return Finish(there, 0);
      }
    }
    if (records_ >= kMaxTrace || Depth() >= kMaxDepth) {
      // A long run of code goes on in a trace of its own.
      if (hasIndex_ || Depth() >= kMaxDepth) return Fallback();
      Materialize(0);
      int64_t charge = 0;
      return Finish(p_, charge);
    }
    const int op = code_[p_];
    if (hasIndex_ && !(op >= OP_POST_INC && op <= OP_ASSIGN_OP && op != OP_ADDRESS)) return Fallback();
    bool ok;
    switch (op) {
      case OP_PUSH_INT: case OP_PUSH_STRING: case OP_PUSH_VAR:
        ok = Push(op);
        break;
      case OP_NEG: case OP_NOT_BITS: case OP_NOT: case OP_TO_INT:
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

// [1 c], [2 text] and [36 v]: a deferred symbol; with an index pending, the
// element is read.
bool ScriptTranslation::Trace::Push(int op) {
  if (op == OP_PUSH_STRING) {
    const void* zero = std::memchr(code_ + p_ + 1, 0, static_cast<size_t>(size_ - p_ - 1));
    if (!zero) return false;
    stack_.push_back(Sym{Value(t_.TextConstant(reinterpret_cast<const char*>(code_ + p_ + 1))), true, p_, Depth(),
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
    ScriptIns* ins = Emit(Mode(SI_ELEM_A, index_.o));
    ins->x = index_.o;
    ins->a = v;
    ins->z = Frame(Depth());
    hasIndex_ = false;
    PushValue(ins);
  } else {
    if (!IsVariable(v)) return false;
    stack_.push_back(Sym{Value(v), true, p_, Depth(), nullptr});
  }
  p_ += 5;
  return true;
}

// A unary operator, (int) or a binary operator: a record that writes the
// value where the byte interpreter leaves it.
bool ScriptTranslation::Trace::Arithmetic(int op) {
  const size_t operands = IsBinary(op) ? 2 : 1;
  if (stack_.size() < operands) return false;
  const Sym& x = stack_[stack_.size() - operands];
  ScriptIns* ins = Emit(op == OP_TO_INT   ? SI_TO_INT
                       : IsBinary(op) ? BinKind(op, Modes(x.o, stack_.back().o))
                                      : SI_UNARY);
  ins->op = static_cast<uint8_t>(op);
  ins->x = x.o;
  if (operands == 2) ins->y = stack_.back().o;
  ins->z = Frame(x.depth);
  stack_.resize(stack_.size() - operands);
  PushValue(ins);
  ++p_;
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
  stack_.clear();
  // Where the test that holds leads to code another trace runs (a loop's
  // test jumping back into its body) and the other way goes forward to code
  // no trace runs yet (the loop's end), the test is turned round: it goes on
  // in this trace where it fails and jumps where it holds.
  int64_t charge = 0;
  const int holdsAt = Follow(p_ + 5, &charge);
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
    p_ = target;
    Continue();
    return true;
  }
  ins->bs = p_ + 5;
  ins->bsAlt = target;
  if (target <= p_) ++ins->chargeAlt;
  Edge(&ins->alt, target, 0, &ins->chargeAlt);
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
  int64_t charge = target <= p_ ? 1 : 0;
  const int reached = Follow(target, &charge);
  if (continues_ && last_ && StepTest(last_, reached, charge)) {
    continues_ = false;
    done_ = true;
    return true;
  }
  if (reached < size_ && !t_.at_[static_cast<size_t>(reached)] && records_ < kMaxTrace) {
    // Nothing runs the code there yet: this trace does, after a record that
    // charges the backward jumps (and then it is no place to enter at).
    if (charge) {
      ScriptIns* ins = Emit(SI_CHARGE);
      ins->charge = charge;
    }
    p_ = reached;
    Continue();
    if (charge) entryPos_ = -1;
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

// A loop's step (a variable plus a variable or a constant, as a statement)
// whose jump goes back to the loop's test of that variable against a
// variable or a constant ([x][y][compare][24 jump] at `test`): the record
// becomes one that steps and tests. `charge` holds the backward jumps
// between the two.
bool ScriptTranslation::Trace::StepTest(ScriptIns* ins, int test, int64_t charge) {
  if ((ins->kind != SI_SELF_ADD_A && ins->kind != SI_OPSET_ADD_A) || ins->bsKeep != 0) return false;
  ScriptOperand x, w;
  int a, b, target;
  if (!FixedValue(test, &x, &a) || !FixedValue(test + a, &w, &b)) return false;
  const int at = test + a + b;
  if (at + 6 > size_ || !IsComparison(code_[at]) || code_[at + 1] != OP_IF || !Target(at + 2, &target)) return false;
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
  // the charging record's place.
  int64_t before = 0;
  if (records_ >= 2 && ins - 1 == previous_ && previous_->kind == SI_CHARGE) {
    before = previous_->charge;
    *previous_ = *ins;
    t_.Set(ins, SI_FALLBACK);
    ins = previous_;
  }
  ins->plain = ins->kind == SI_OPSET_ADD_A;
  t_.Set(ins, StepTestKind(compare));
  ins->op = static_cast<uint8_t>(compare);
  ins->x = x;
  ins->w = w;
  ins->bs = at + 6;
  ins->bsAlt = target;
  ins->chargeBefore = before;
  ins->charge = before + charge;
  ins->chargeAlt = before + charge + (target <= at + 1 ? 1 : 0);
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
  Materialize(0);
  ScriptIns* ins = Emit(SI_CALL);
  ins->a = p_ + 5;
  ins->bs = entry;
  Edge(&ins->alt, entry, 0, &ins->charge);
  if (ins->charge) return false;  // a jump at a function's start: the byte interpreter's
  continues_ = false;
  done_ = true;
  return true;
}

// [31]: the function's one value, if any, goes to the caller.
bool ScriptTranslation::Trace::Return() {
  if (stack_.size() > 1) return false;
  ScriptIns* ins = Emit(stack_.empty() ? SI_RETURN : Mode(SI_RETURN_VALUE_A, stack_[0].o));
  if (!stack_.empty()) ins->x = stack_[0].o;
  continues_ = false;
  done_ = true;
  return true;
}

// [38 v] and [39 v op] whose value is dropped after them ([25 line] or [26]):
// the value (or v op value) straight into the variable, or with an index
// pending into the element.
bool ScriptTranslation::Trace::Store(int op) {
  const int length = op == OP_ASSIGN_OP ? 6 : 5;
  if (!Has(length + 1) || stack_.empty()) return false;
  const int32_t slot = Int(p_ + 1);
  const int after = code_[p_ + length];
  const bool line = after == OP_LINE;
  if (!IsVariable(slot) || (!line && after != OP_DROP) || (line && (!Has(length + 5) || stack_.size() > 1)))
    return false;
  const int binary = op == OP_ASSIGN_OP ? code_[p_ + 5] : 0;
  if (op == OP_ASSIGN_OP && (!IsBinary(binary) || hasIndex_)) return false;
  Materialize(1);
  const Sym value = stack_.back();
  ScriptIns* ins;
  if (hasIndex_) {
    ins = Emit(SI_ELEM_STORE_AA + Modes(value.o, index_.o));
    ins->x = value.o;
    ins->y = index_.o;
    ins->a = slot;
    hasIndex_ = false;
  } else if (op == OP_ASSIGN_OP) {
    if (!line) return false;
    ins = Emit(OpSetKind(binary, value.o));
    ins->op = static_cast<uint8_t>(binary);
    ins->y = value.o;
    ins->z = Value(slot);
  } else if (value.made && value.made == last_ && IsBinKind(last_->kind)) {
    // The value an operator just wrote goes straight into the variable: in
    // a = a op y, the variable is the operator's first operand.
    ins = last_;
    if (ins->x.frame == 0 && ins->x.offset == Value(slot).offset)
      t_.Set(ins, SI_SELF_DIV_A + 2 * (ins->op - OP_DIV) + (ins->y.frame ? 1 : 0));
    else
      t_.Set(ins, SI_SET_DIV_AA + (ins->kind - SI_BIN_DIV_AA));
    ins->z = Value(slot);
  } else if (value.made && value.made == last_ && (last_->kind == SI_ELEM_A || last_->kind == SI_ELEM_F)) {
    ins = last_;
    t_.Set(ins, SI_ELEM_SET_A + (last_->kind - SI_ELEM_A));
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

// ++ and -- ([32-35 v]): as a statement, the variable stepped in place; else
// a record that also writes the value.
bool ScriptTranslation::Trace::Step(int op) {
  if (!Has(6) || hasIndex_) return false;
  const int32_t slot = Int(p_ + 1);
  if (!IsVariable(slot)) return false;
  const int after = code_[p_ + 5];
  const int32_t delta = op == OP_POST_INC || op == OP_PRE_INC ? 1 : -1;
  Materialize(0);
  if ((after == OP_LINE && Has(10) && stack_.empty()) || after == OP_DROP) {
    ScriptIns* ins = Emit(SI_SELF_ADD_A);
    ins->op = OP_ADD;
    ins->x = Value(slot);
    ins->y = Value(t_.IntConstant(delta));
    ins->z = Value(slot);
    ins->step = 1;
    p_ += 5;
    Statement(ins, after == OP_LINE);
    return true;
  }
  ScriptIns* ins = Emit(SI_STEP);
  ins->op = static_cast<uint8_t>(op);
  ins->a = slot;
  ins->z = Frame(Depth());
  PushValue(ins);
  p_ += 5;
  return true;
}

// [44 jump] and [45 jump]: the value stays; where it decides, the jump.
bool ScriptTranslation::Trace::AndOr(int op) {
  int target;
  if (!Has(5) || !Target(p_ + 1, &target) || target <= p_ || stack_.empty()) return false;
  Materialize(1);
  const Sym& x = stack_.back();
  ScriptIns* ins = Emit(op == OP_AND_JUMP ? SI_AND_JUMP : SI_OR_JUMP);
  ins->x = x.o;
  ins->z = Frame(x.depth);
  int64_t charge = 0;
  Edge(&ins->alt, target, Depth(), &charge);
  if (charge) return false;
  p_ += 5;
  return true;
}

// A built-in through the host, on the values above the frame; a statement's
// end after it goes with it.
bool ScriptTranslation::Trace::Builtin(int op) {
  const int parameters = t_.in_.builtinParameters[static_cast<size_t>(op)];
  if (parameters < 0 || parameters > Depth()) return false;
  Materialize(0);
  const int remaining = Depth() - parameters;
  const bool line = remaining == 0 && p_ + 6 <= size_ && code_[p_ + 1] == OP_LINE;
  ScriptIns* ins = Emit(SI_BUILTIN);
  ins->a = op;
  if (parameters == 1 && !t_.in_.readers.empty()) ins->reader = t_.in_.readers[static_cast<size_t>(op)];
  stack_.resize(static_cast<size_t>(remaining));
  ++p_;
  if (line) {
    ins->line = 1;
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
