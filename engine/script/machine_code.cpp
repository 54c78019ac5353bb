// Translation of byte code into the machine's instruction records: what each
// code position becomes. Every operand is checked here, once: a sequence whose
// operands, jump targets or function do not check out is not merged, and an
// opcode that does not is left to the byte interpreter, which reports it when
// it runs.
#include <algorithm>
#include <cstring>

#include "engine/script/machine_code.h"
#include "engine/script/opcodes.h"

ScriptTranslation::ScriptTranslation(const uint8_t* code, int size, int slots, std::vector<int32_t> functionEntries,
                                     const void* const* handlers, std::vector<ScriptHost::SpriteReader> readers)
    : code_(code), size_(size), slots_(slots), entries_(std::move(functionEntries)),
      at_(static_cast<size_t>(size) + 1, nullptr), handlers_(handlers), readers_(std::move(readers)) {
  ScriptIns* end = Make(size);
  end->steps = 0;
  Set(end, SI_END);
}

ScriptIns* ScriptTranslation::Make(int pos) {
  if (used_ == kBlock) {
    blocks_.emplace_back(new ScriptIns[kBlock]);
    used_ = 0;
  }
  ScriptIns* ins = &blocks_.back()[used_++];
  ins->pos = pos;
  Reset(ins);
  at_[static_cast<size_t>(pos)] = ins;
  return ins;
}

void ScriptTranslation::Invalidate(int from, int to) {
  for (size_t b = 0; b < blocks_.size(); ++b) {
    const int count = b + 1 == blocks_.size() ? used_ : kBlock;
    for (int i = 0; i < count; ++i) {
      ScriptIns& ins = blocks_[b][i];
      if (ins.kind == SI_STUB || ins.kind == SI_END) continue;
      const bool first = ins.pos < to && from < ins.hi;
      const bool second = ins.lo2 < to && from < ins.hi2;
      if (first || second) Reset(&ins);
    }
  }
}

namespace {

bool IsBinary(int op) { return op >= OP_DIV && op <= OP_SHL; }

// The comparisons a test record runs, in the order of their kinds.
int CompareIndex(int op) {
  switch (op) {
    case OP_EQ: return 0;
    case OP_NE: return 1;
    case OP_GT: return 2;
    case OP_LT: return 3;
    case OP_GE: return 4;
    case OP_LE: return 5;
    default: return -1;
  }
}

// Operators of merged sequences, in the order of their kinds: add, subtract,
// any other.
int OpIndex(int op) { return op == OP_ADD ? 0 : op == OP_SUB ? 1 : 2; }

// The loop record whose body is a record of this kind; -1 for none.
int LoopKind(int bodyKind) {
  switch (bodyKind) {
#define GW_LOOP_OF(body) \
  case SI_##body:        \
    return SI_LOOP_##body;
    GW_SCRIPT_LOOP_BODIES(GW_LOOP_OF)
#undef GW_LOOP_OF
    default:
      return -1;
  }
}

// Operand modes of a merged sequence, in the order of their kinds: VV, VC, CV.
int ModeIndex(bool firstVar, bool secondVar) {
  if (firstVar) return secondVar ? 0 : 1;
  return secondVar ? 2 : -1;
}

}  // namespace

int32_t ScriptTranslation::Int(int p) const {
  const uint8_t* c = code_ + p;
  return static_cast<int32_t>(static_cast<uint32_t>(c[0]) | static_cast<uint32_t>(c[1]) << 8 |
                              static_cast<uint32_t>(c[2]) << 16 | static_cast<uint32_t>(c[3]) << 24);
}

bool ScriptTranslation::SlotAt(int p) const {
  const int32_t slot = Int(p);
  return slot >= 0 && slot < slots_;
}

bool ScriptTranslation::Is(int p, int op, int length) const {
  return p >= 0 && p + length <= size_ && code_[p] == op;
}

bool ScriptTranslation::Target(int operand, int* target) const {
  const int64_t t = static_cast<int64_t>(operand) + Int(operand);
  if (t < 0 || t > size_) return false;
  *target = static_cast<int>(t);
  return true;
}

bool ScriptTranslation::Value(int p, bool* isVar, int32_t* v) const {
  if (p < 0 || p + 5 > size_) return false;
  if (code_[p] != OP_PUSH_INT && code_[p] != OP_PUSH_VAR) return false;
  *isVar = code_[p] == OP_PUSH_VAR;
  *v = Int(p + 1);
  return !*isVar || SlotAt(p + 1);
}

void ScriptTranslation::Set(ScriptIns* ins, int kind) {
  ins->kind = static_cast<uint16_t>(kind);
  ins->handler = handlers_[kind];
}

// The successor at q. An unconditional jump there is folded in: the record
// then stands for it too, and goes on at the jump's target. On a branch that
// only one way takes, the jump's step is given back on the other.
ScriptIns* ScriptTranslation::Follow(ScriptIns* ins, int q, bool branch) {
  int target;
  if (Is(q, OP_JUMP, 5) && Target(q + 1, &target)) {
    ins->hi = std::max(ins->hi, q + 5);
    ++ins->steps;
    if (branch) ++ins->refund;
    return At(target);
  }
  return At(q);
}

// The other branch of a test, at `target`. An unconditional jump there is
// folded in as in Follow(), its bytes the record's second range, and its step
// charged on that branch alone; the branch's block start stays the jump's
// position, as when the jump runs.
ScriptIns* ScriptTranslation::FollowOther(ScriptIns* ins, int target) {
  int to;
  if (ins->hi2 == 0 && Is(target, OP_JUMP, 5) && Target(target + 1, &to)) {
    ins->lo2 = target;
    ins->hi2 = target + 5;
    --ins->refund;
    return At(to);
  }
  return At(target);
}

// A record made aside (a matched test) put in the place of `ins`.
void ScriptTranslation::Place(ScriptIns* ins, ScriptIns made) {
  made.pos = ins->pos;
  made.fails = 0;
  made.handler = handlers_[made.kind];
  *ins = made;
}

void ScriptTranslation::Translate(ScriptIns* ins, bool merge) {
  const int p = ins->pos;
  ins->next = ins->alt = nullptr;
  ins->text = nullptr;
  ins->a = ins->b = ins->c = ins->d = ins->e = ins->f = ins->g = ins->h = 0;
  ins->op = ins->op2 = ins->modes = 0;
  ins->fails = 0;
  ins->once = 0;
  ins->steps = 0;
  ins->refund = 0;
  ins->hi = p;
  ins->lo2 = ins->hi2 = 0;
  if (p >= size_) {
    Set(ins, SI_END);
    return;
  }
  if (merge && Merge(ins)) return;
  Single(ins);
}

void ScriptTranslation::Single(ScriptIns* ins) {
  const int p = ins->pos;
  const uint8_t op = code_[p];
  ins->steps = 1;
  ins->hi = p + 1;
  int target;
  switch (op) {
    case OP_PUSH_INT:
      if (!Is(p, op, 5)) break;
      ins->a = Int(p + 1);
      ins->hi = p + 5;
      ins->next = At(p + 5);
      Set(ins, SI_PUSH_INT);
      return;
    case OP_PUSH_STRING: {
      const void* zero = std::memchr(code_ + p + 1, 0, static_cast<size_t>(size_ - p - 1));
      if (!zero) break;
      const int end = static_cast<int>(static_cast<const uint8_t*>(zero) - code_);
      ins->text = Text(reinterpret_cast<const char*>(code_ + p + 1));
      ins->hi = end + 1;
      ins->next = At(end + 1);
      Set(ins, SI_PUSH_STR);
      return;
    }
    case OP_NEG:
    case OP_NOT_BITS:
    case OP_NOT:
      ins->op = op;
      ins->next = At(p + 1);
      Set(ins, SI_UNARY);
      return;
    case OP_IF:
      if (!Is(p, op, 5) || !Target(p + 1, &target)) break;
      ins->hi = p + 5;
      ins->a = p + 5;
      ins->b = target;
      ins->next = Follow(ins, p + 5, true);
      ins->alt = FollowOther(ins, target);
      Set(ins, SI_IF);
      return;
    case OP_IFF:
      // Only the test that fails runs here; one that holds rewrites the code.
      if (!Is(p, op, 5) || !Target(p + 1, &target)) break;
      ins->hi = p + 5;
      ins->b = target;
      ins->alt = At(target);
      Set(ins, SI_IFF);
      return;
    case OP_LINE:
      if (!Is(p, op, 5)) break;
      ins->hi = p + 5;
      ins->a = p + 5;
      ins->next = Follow(ins, p + 5, false);
      Set(ins, SI_LINE);
      return;
    case OP_DROP:
      ins->next = At(p + 1);
      Set(ins, SI_DROP);
      return;
    case OP_JUMP:
      if (!Is(p, op, 5) || !Target(p + 1, &target)) break;
      ins->hi = p + 5;
      ins->next = At(target);
      Set(ins, SI_JUMP);
      return;
    case OP_CALL: {
      if (!Is(p, op, 5)) break;
      const int32_t function = Int(p + 1);
      if (function < 0 || static_cast<size_t>(function) >= entries_.size() || entries_[function] < 0) break;
      ins->hi = p + 5;
      ins->a = function;
      ins->b = entries_[function];
      ins->c = p + 5;
      ins->alt = At(entries_[function]);
      Set(ins, SI_CALL);
      return;
    }
    case OP_RETURN:
      Set(ins, SI_RETURN);
      return;
    case OP_POST_INC:
    case OP_POST_DEC:
    case OP_PRE_INC:
    case OP_PRE_DEC:
      if (!Is(p, op, 5) || !SlotAt(p + 1)) break;
      ins->hi = p + 5;
      ins->a = Int(p + 1);
      ins->b = (op == OP_POST_INC || op == OP_PRE_INC) ? 1 : -1;
      ins->c = op == OP_POST_INC || op == OP_POST_DEC;
      ins->next = At(p + 5);
      Set(ins, SI_STEP);
      return;
    case OP_PUSH_VAR:
    case OP_ASSIGN:
      if (!Is(p, op, 5) || !SlotAt(p + 1)) break;
      ins->hi = p + 5;
      ins->a = Int(p + 1);
      ins->next = At(p + 5);
      Set(ins, op == OP_PUSH_VAR ? SI_PUSH_VAR : SI_ASSIGN);
      return;
    case OP_ASSIGN_OP:
      if (!Is(p, op, 6) || !IsBinary(code_[p + 5]) || !SlotAt(p + 1)) break;
      ins->hi = p + 6;
      ins->a = Int(p + 1);
      ins->op = code_[p + 5];
      ins->next = At(p + 6);
      Set(ins, SI_ASSIGN_OP);
      return;
    case OP_INDEX:
      ins->next = At(p + 1);
      Set(ins, SI_INDEX);
      return;
    case OP_TO_INT:
      ins->next = At(p + 1);
      Set(ins, SI_TO_INT);
      return;
    case OP_AND_JUMP:
    case OP_OR_JUMP:
      if (!Is(p, op, 5) || !Target(p + 1, &target)) break;
      ins->hi = p + 5;
      ins->next = At(p + 5);
      ins->alt = At(target);
      Set(ins, op == OP_AND_JUMP ? SI_AND_JUMP : SI_OR_JUMP);
      return;
    default:
      if (IsBinary(op)) {
        ins->op = op;
        ins->next = At(p + 1);
        Set(ins, SI_BIN);
        return;
      }
      if (!IsMachineOpcode(op)) {
        ins->a = op;
        ins->reader = ReaderOf(op);
        ins->next = At(p + 1);
        Set(ins, SI_BUILTIN);
        return;
      }
      break;
  }
  // Everything else, and whatever does not check out, is run by the byte
  // interpreter, which counts its own steps.
  ins->steps = 0;
  ins->hi = std::min(size_, p + 6);
  Set(ins, SI_GENERIC);
}

// A record that ends in a test: on true it goes on at `after` (with the jump
// that may follow there), on false at `target`.
void ScriptTranslation::Statement(ScriptIns* ins, int end, int steps, int kind) {
  ins->d = end;
  ins->steps = static_cast<uint8_t>(steps);
  ins->hi = end;
  ins->next = Follow(ins, end, false);
  Set(ins, kind);
}

void ScriptTranslation::Test(ScriptIns* ins, int after, int target, int steps, bool foldJump) {
  ins->c = after;
  ins->d = target;
  ins->steps = static_cast<uint8_t>(steps);
  ins->hi = after;
  ins->next = Follow(ins, after, true);
  ins->alt = foldJump ? FollowOther(ins, target) : At(target);
}

// [x][y][compare][24 jump] at t, with the jump that may follow it.
bool ScriptTranslation::MatchTest(int t, ScriptIns* test, bool foldJump) {
  bool var1, var2;
  int32_t x, y;
  if (!Value(t, &var1, &x) || !Value(t + 5, &var2, &y)) return false;
  const int mode = ModeIndex(var1, var2);
  if (mode < 0 || t + 11 > size_) return false;
  const int compare = CompareIndex(code_[t + 10]);
  int target;
  if (compare < 0 || !(Is(t + 11, OP_IF, 5) || Is(t + 11, OP_IFF, 5)) || !Target(t + 12, &target)) return false;
  test->once = code_[t + 11] == OP_IFF;
  test->a = x;
  test->b = y;
  Test(test, t + 16, target, 4, foldJump);
  test->kind = static_cast<uint16_t>(SI_TEST_VV_EQ + mode * 6 + compare);
  return true;
}

// [36 v][y1][y2][op], maybe [y3][op2], then [compare][24 jump] at t: a
// variable compared with a chain of two or three operands.
bool ScriptTranslation::MatchChainTest(int t, ScriptIns* test, bool foldJump) {
  bool varX, var1, var2, var3 = false;
  int32_t x, y1, y2, y3 = 0;
  if (!Value(t, &varX, &x) || !varX || !Value(t + 5, &var1, &y1) || !Value(t + 10, &var2, &y2) ||
      t + 16 > size_ || !IsBinary(code_[t + 15]))
    return false;
  int q = t + 16;
  uint8_t op2 = 0;
  if (Value(q, &var3, &y3) && q + 6 <= size_ && IsBinary(code_[q + 5])) {
    op2 = code_[q + 5];
    q += 6;
  } else {
    var3 = false;
    y3 = 0;
  }
  int target;
  if (q + 6 > size_ || CompareIndex(code_[q]) < 0 || !(Is(q + 1, OP_IF, 5) || Is(q + 1, OP_IFF, 5)) ||
      !Target(q + 2, &target))
    return false;
  test->once = code_[q + 1] == OP_IFF;
  test->a = x;
  test->b = y1;
  test->g = y2;
  test->h = y3;
  test->op = code_[t + 15];
  test->op2 = op2;
  // The outcomes each comparison takes: bit 0 less, 1 equal, 2 greater.
  static const uint8_t kTakes[6] = {2, 5, 4, 1, 6, 3};  // ==, !=, >, <, >=, <=
  test->modes = static_cast<uint8_t>((var1 ? 1 : 0) | (var2 ? 2 : 0) | (var3 ? 4 : 0) |
                                     kTakes[CompareIndex(code_[q])] << 3);
  Test(test, q + 6, target, op2 ? 8 : 6, foldJump);
  test->kind = SI_TEST_VE;
  return true;
}

// [36 v][x][y][op] where [x][y][op] is a record that pushes its result:
// both values pushed in one step (v in c, x in a, y in b); or one that makes
// an index that an element assignment of v uses.
bool ScriptTranslation::PushThenBinary(ScriptIns* ins) {
  const int p = ins->pos;
  bool var2, var3;
  int32_t x, y;
  if (!Value(p + 5, &var2, &x) || !Value(p + 10, &var3, &y) || p + 16 > size_ || !IsBinary(code_[p + 15]))
    return false;
  // Whether x op y is pushed, or is part of a larger statement, is what its
  // own record says.
  ScriptIns* rest = At(p + 5);
  if (rest->kind == SI_STUB) Translate(rest, true);
  const int q = rest->hi;
  if (rest->kind >= SI_INDEX_BIN_VV_ADD && rest->kind <= SI_INDEX_BIN_CV_ANY && Is(q, OP_ASSIGN, 5) &&
      SlotAt(q + 1) && Is(q + 5, OP_LINE, 5)) {
    // arr[x op y] = v;  (the array in e)
    ins->c = Int(p + 1);
    ins->a = rest->a;
    ins->b = rest->b;
    ins->op = rest->op;
    ins->e = Int(q + 1);
    Statement(ins, q + 10, 7, SI_ELEMSET_V_BIN_VV_ADD + (rest->kind - SI_INDEX_BIN_VV_ADD));
    return true;
  }
  if (rest->kind < SI_PUSHBIN_VV_ADD || rest->kind > SI_PUSHBIN_CV_ANY) return false;
  ins->c = Int(p + 1);
  ins->a = rest->a;
  ins->b = rest->b;
  ins->op = rest->op;
  ins->steps = static_cast<uint8_t>(rest->steps + 1);
  ins->hi = rest->hi;
  ins->next = rest->next;
  Set(ins, SI_PUSH_V_BIN_VV_ADD + (rest->kind - SI_PUSHBIN_VV_ADD));
  return true;
}

bool ScriptTranslation::Merge(ScriptIns* ins) {
  const int p = ins->pos;
  const uint8_t op = code_[p];
  bool var1, var2;
  int32_t x, y;
  int target;

  if (Value(p, &var1, &x)) {
    ins->a = x;
    // [x][y][op] ...
    if (Value(p + 5, &var2, &y) && p + 11 <= size_ && IsBinary(code_[p + 10])) {
      const int mode = ModeIndex(var1, var2);
      const uint8_t binary = code_[p + 10];
      const int q = p + 11;
      if (mode >= 0) {
        ins->b = y;
        ins->op = binary;
        ScriptIns test;
        if (MatchTest(p, &test, true)) {
          Place(ins, test);
          return true;
        }
        if (Is(q, OP_ASSIGN, 5) && SlotAt(q + 1) && Is(q + 5, OP_LINE, 5)) {
          // a = x op y;  (s = s + t also for strings)
          ins->c = Int(q + 1);
          ins->d = q + 10;
          ins->steps = 5;
          ins->hi = q + 10;
          ins->next = Follow(ins, q + 10, false);
          const bool append = mode == 0 && binary == OP_ADD && ins->c == x;
          Set(ins, append ? SI_APPEND_V_LINE : SI_SETBIN_VV_LINE_ADD + mode * 3 + OpIndex(binary));
          return true;
        }
        if (Is(q, OP_ASSIGN, 5) && SlotAt(q + 1) && Is(q + 5, OP_DROP, 1)) {
          ins->c = Int(q + 1);
          ins->steps = 5;
          ins->hi = q + 6;
          ins->next = At(q + 6);
          Set(ins, SI_SETBIN_VV_DROP_ADD + mode * 3 + OpIndex(binary));
          return true;
        }
        if (Is(q, OP_PUSH_VAR, 5) && SlotAt(q + 1) && Is(q + 5, OP_INDEX, 1) && Is(q + 6, OP_ASSIGN, 5) &&
            SlotAt(q + 7) && Is(q + 11, OP_LINE, 5)) {
          // a[i] = x op y;
          ins->c = Int(q + 1);
          ins->d = Int(q + 7);
          ins->e = q + 16;
          ins->steps = 7;
          ins->hi = q + 16;
          ins->next = Follow(ins, q + 16, false);
          Set(ins, SI_ELEMSET_BIN_VV_ADD + mode * 3 + OpIndex(binary));
          return true;
        }
        if (Is(q, OP_ASSIGN_OP, 6) && SlotAt(q + 1) && IsBinary(code_[q + 5]) && Is(q + 6, OP_LINE, 5)) {
          // a op= x op2 y;  (op2 in op, op in e)
          ins->c = Int(q + 1);
          ins->e = code_[q + 5];
          Statement(ins, q + 11, 5, SI_OPSET_BIN_VV_LINE + mode);
          return true;
        }
        if (Is(q, OP_INDEX, 1) && Is(q + 1, OP_PUSH_VAR, 5) && SlotAt(q + 2)) {
          // arr[x op y] pushed, where the push is a record of its own (not
          // part of a test or a statement that reads the element in place)
          ScriptIns* push = At(q + 1);
          if (push->kind == SI_STUB) Translate(push, true);
          if (push->kind == SI_PUSH_VAR) {
            ins->c = push->a;
            ins->steps = 5;
            ins->hi = q + 6;
            ins->next = push->next;
            Set(ins, SI_PUSH_ELEM_BIN_VV_ADD + mode * 3 + OpIndex(binary));
            return true;
          }
        }
        if (Is(q, OP_INDEX, 1)) {
          ins->steps = 4;
          ins->hi = q + 1;
          ins->next = At(q + 1);
          Set(ins, SI_INDEX_BIN_VV_ADD + mode * 3 + OpIndex(binary));
          return true;
        }
        if (q < size_ && IsBinary(code_[q]) && CompareIndex(code_[q]) < 0) {
          // (...) op (x op2 y)  (op2 in op, op in e)
          ins->e = code_[q];
          ins->steps = 4;
          ins->hi = q + 1;
          ins->next = At(q + 1);
          Set(ins, SI_BIN_T_VV + mode);
          return true;
        }
        // Any other use of x op y: the result is pushed.
        ins->steps = 3;
        ins->hi = q;
        ins->next = At(q);
        Set(ins, SI_PUSHBIN_VV_ADD + mode * 3 + OpIndex(binary));
        return true;
      }
    }
    if (var1) {
      ScriptIns test;
      if (MatchChainTest(p, &test, true)) {
        Place(ins, test);
        return true;
      }
    }
    if (var1 && PushThenBinary(ins)) return true;
    if (var1 && p + 6 <= size_ && code_[p + 5] == OP_PUSH_STRING) {
      const void* zero = std::memchr(code_ + p + 6, 0, static_cast<size_t>(size_ - p - 6));
      if (zero) {
        const int z = static_cast<int>(static_cast<const uint8_t*>(zero) - code_);
        int target;
        if ((Is(z + 1, OP_EQ, 1) || Is(z + 1, OP_NE, 1)) && Is(z + 2, OP_IF, 5) && Target(z + 3, &target)) {
          // if (s == "text")
          ins->text = Text(reinterpret_cast<const char*>(code_ + p + 6));
          Test(ins, z + 7, target, 4);
          Set(ins, code_[z + 1] == OP_EQ ? SI_TEST_TEXT_EQ : SI_TEST_TEXT_NE);
          return true;
        }
        if (Is(z + 1, OP_ADD, 1) && Is(z + 2, OP_ASSIGN, 5) && SlotAt(z + 3) && Is(z + 7, OP_LINE, 5)) {
          // t = s + "text";  (s = s + "text" appends in place)
          ins->text = Text(reinterpret_cast<const char*>(code_ + p + 6));
          ins->c = Int(z + 3);
          Statement(ins, z + 12, 5, SI_APPEND_C_LINE);
          return true;
        }
      }
    }
    if (Is(p + 5, OP_ASSIGN, 5) && SlotAt(p + 6) && (Is(p + 10, OP_LINE, 5) || Is(p + 10, OP_DROP, 1))) {
      // a = x;  or an argument stored
      ins->c = Int(p + 6);
      ins->steps = 3;
      if (code_[p + 10] == OP_LINE) {
        ins->d = p + 15;
        ins->hi = p + 15;
        ins->next = Follow(ins, p + 15, false);
        Set(ins, var1 ? SI_SET_V_LINE : SI_SET_C_LINE);
      } else {
        ins->hi = p + 11;
        ins->next = At(p + 11);
        Set(ins, var1 ? SI_SET_V_DROP : SI_SET_C_DROP);
      }
      return true;
    }
    if (Is(p + 5, OP_ASSIGN_OP, 6) && SlotAt(p + 6) && IsBinary(code_[p + 10]) && Is(p + 11, OP_LINE, 5)) {
      // a op= x;
      ins->c = Int(p + 6);
      ins->op = code_[p + 10];
      Statement(ins, p + 16, 3, (var1 ? SI_OPSET_V_LINE_ADD : SI_OPSET_C_LINE_ADD) + OpIndex(ins->op));
      return true;
    }
    if (Is(p + 5, OP_INDEX, 1)) {
      if (!var1) {
        ins->steps = 2;
        ins->hi = p + 6;
        ins->next = At(p + 6);
        Set(ins, SI_INDEX_C);
        return true;
      }
      if (Is(p + 6, OP_PUSH_VAR, 5) && SlotAt(p + 7)) {
        ins->b = Int(p + 7);
        if (Is(p + 11, OP_ASSIGN_OP, 6) && SlotAt(p + 12) && IsBinary(code_[p + 16]) && Is(p + 17, OP_LINE, 5)) {
          // a op= arr[i];
          ins->c = Int(p + 12);
          ins->op = code_[p + 16];
          Statement(ins, p + 22, 5, SI_OPSET_ELEM_LINE_ADD + OpIndex(ins->op));
          return true;
        }
        if (Is(p + 11, OP_ASSIGN, 5) && SlotAt(p + 12) && Is(p + 16, OP_LINE, 5)) {
          // a = arr[i];
          ins->c = Int(p + 12);
          Statement(ins, p + 21, 5, SI_SET_ELEM_LINE);
          return true;
        }
        ins->steps = 3;
        ins->hi = p + 11;
        ins->next = At(p + 11);
        Set(ins, SI_PUSH_ELEM);
        return true;
      }
      if (Is(p + 6, OP_ASSIGN, 5) && SlotAt(p + 7) && Is(p + 11, OP_LINE, 5)) {
        // arr[i] = (...);  (the array in a, the index in b)
        ins->a = Int(p + 7);
        ins->b = x;
        Statement(ins, p + 16, 4, SI_SET_TOP_ELEM_LINE);
        return true;
      }
      ins->steps = 2;
      ins->hi = p + 6;
      ins->next = At(p + 6);
      Set(ins, SI_INDEX_V);
      return true;
    }
    if (var1 && Is(p + 5, OP_IF, 5) && Target(p + 6, &target)) {
      Test(ins, p + 10, target, 2);
      Set(ins, SI_TEST1);
      return true;
    }
    if (var1 && Is(p + 5, OP_RETURN, 1)) {
      ins->steps = 2;
      ins->hi = p + 6;
      Set(ins, SI_RETURN_V);
      return true;
    }
    if (p + 6 <= size_ && IsBinary(code_[p + 5])) {
      const uint8_t binary = code_[p + 5];
      const int compare = CompareIndex(binary);
      if (compare >= 0 && Is(p + 6, OP_IF, 5) && Target(p + 7, &target)) {
        // (...) compare x: the test of a condition whose left side was computed
        Test(ins, p + 11, target, 3);
        Set(ins, (var1 ? SI_TEST_TV_EQ : SI_TEST_TC_EQ) + compare);
        return true;
      }
      if (compare < 0 && p + 7 <= size_ && CompareIndex(code_[p + 6]) >= 0 && Is(p + 7, OP_IF, 5) &&
          Target(p + 8, &target)) {
        // (...) compare (...) op x: the test of two computed values, the
        // second finished here
        ins->op = binary;
        Test(ins, p + 12, target, 4);
        Set(ins, (var1 ? SI_TEST_T_BIN_V_EQ : SI_TEST_T_BIN_C_EQ) + CompareIndex(code_[p + 6]));
        return true;
      }
      if (Is(p + 6, OP_ASSIGN_OP, 6) && SlotAt(p + 7) && IsBinary(code_[p + 11]) && Is(p + 12, OP_LINE, 5)) {
        // a op= (...) op2 x;  (op2 in op, op in e)
        ins->op = binary;
        ins->c = Int(p + 7);
        ins->e = code_[p + 11];
        Statement(ins, p + 17, 4, var1 ? SI_OPSET_TV_LINE : SI_OPSET_TC_LINE);
        return true;
      }
      if (Is(p + 6, OP_ASSIGN, 5) && SlotAt(p + 7) && Is(p + 11, OP_LINE, 5)) {
        // a = (...) op x;
        ins->op = binary;
        ins->c = Int(p + 7);
        Statement(ins, p + 16, 4, (var1 ? SI_SETBIN_TV_LINE_ADD : SI_SETBIN_TC_LINE_ADD) + OpIndex(binary));
        return true;
      }
      // (...) op x
      ins->op = binary;
      ins->steps = 2;
      ins->hi = p + 6;
      ins->next = At(p + 6);
      Set(ins, (var1 ? SI_BIN_TV_ADD : SI_BIN_TC_ADD) + OpIndex(binary));
      return true;
    }
    ins->a = 0;
    return false;
  }

  if (CompareIndex(op) >= 0 && Is(p + 1, OP_IF, 5) && Target(p + 2, &target)) {
    // The test of two computed values.
    Test(ins, p + 6, target, 2);
    Set(ins, SI_TEST_TT_EQ + CompareIndex(op));
    return true;
  }

  if ((op == OP_POST_INC || op == OP_POST_DEC || op == OP_PRE_INC || op == OP_PRE_DEC) && Is(p, op, 5) &&
      SlotAt(p + 1)) {
    const int32_t slot = Int(p + 1);
    const int32_t delta = (op == OP_POST_INC || op == OP_PRE_INC) ? 1 : -1;
    if (Is(p + 5, OP_INDEX, 1)) {
      ins->a = slot;
      ins->b = delta;
      ins->c = op == OP_POST_INC || op == OP_POST_DEC;
      ins->steps = 2;
      ins->hi = p + 6;
      ins->next = At(p + 6);
      Set(ins, SI_INDEX_STEP);
      return true;
    }
    if (Is(p + 5, OP_LINE, 5)) {
      ScriptIns test;
      if (Is(p + 10, OP_JUMP, 5) && Target(p + 11, &target) && MatchChainTest(target, &test, false) &&
          !test.once) {
        // A loop's step, its jump back and its test of a chain.
        test.e = slot;
        test.f = delta;
        test.steps = static_cast<uint8_t>(3 + test.steps);
        test.lo2 = target;
        test.hi2 = test.hi;
        test.hi = p + 15;
        test.kind = SI_STEP_TEST_VE;
        Place(ins, test);
        return true;
      }
      if (Is(p + 10, OP_JUMP, 5) && Target(p + 11, &target) && MatchTest(target, &test, false) && !test.once) {
        // A loop's step, its jump back and its test.
        ins->a = test.a;
        ins->b = test.b;
        ins->c = test.c;
        ins->d = test.d;
        ins->e = slot;
        ins->f = delta;
        ins->steps = static_cast<uint8_t>(3 + test.steps);
        ins->refund = test.refund;
        ins->hi = p + 15;
        ins->lo2 = target;
        ins->hi2 = test.hi;
        ins->next = test.next;
        ins->alt = test.alt;
        // A test of the stepped variable itself compares the new value.
        const int shape = test.kind - SI_TEST_VV_EQ;  // mode * 6 + comparison
        if (shape < 12 && test.a == slot) {
          Set(ins, SI_STEP_TEST_SV_EQ + shape);
          // When the loop's body (run already, so translated) is one
          // statement that goes straight back here, one record runs both.
          const int loop = LoopKind(ins->next->kind);
          if (ins->next->next == ins && loop >= 0) {
            // The comparison as the outcomes it takes: bit 0 less, 1 equal,
            // 2 greater; bit 3: the limit is a constant.
            static const uint8_t kTakes[6] = {2, 5, 4, 1, 6, 3};  // ==, !=, >, <, >=, <=
            ins->op = static_cast<uint8_t>(kTakes[shape % 6] | (shape < 6 ? 0 : 8));
            Set(ins, loop);
          }
        } else {
          Set(ins, SI_STEP_TEST_VV_EQ + shape);
        }
        return true;
      }
      ins->a = slot;
      ins->b = delta;
      Statement(ins, p + 10, 2, SI_STEP_LINE);
      return true;
    }
    return false;
  }

  if (!IsMachineOpcode(op) && Is(p + 1, OP_LINE, 5)) {
    ins->a = op;
    ins->reader = ReaderOf(op);
    Statement(ins, p + 6, 2, SI_BUILTIN_LINE);
    return true;
  }
  if (Is(p, OP_ASSIGN, 5) && SlotAt(p + 1) && Is(p + 5, OP_LINE, 5)) {
    ins->a = Int(p + 1);
    Statement(ins, p + 10, 2, SI_SET_TOP_LINE);
    return true;
  }
  if (Is(p, OP_ASSIGN_OP, 6) && SlotAt(p + 1) && IsBinary(code_[p + 5]) && Is(p + 6, OP_LINE, 5)) {
    // a op= (...);
    ins->a = Int(p + 1);
    ins->op = code_[p + 5];
    Statement(ins, p + 11, 2, SI_OPSET_TOP_LINE);
    return true;
  }
  return false;
}
