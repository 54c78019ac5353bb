// The one-pass script compiler: recursive descent straight from the scanner,
// writing byte code as it recognises it and patching jumps when their targets
// become known. It allocates a value-stack slot for every variable element and
// parameter, stores constant initial values in those slots, fills the name
// table and binds the Action<n> variables and ScriptEvent<n> functions.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "engine/foundation/edition.h"
#include "engine/foundation/file_utils.h"
#include "engine/script/opcodes.h"
#include "engine/script/script.h"
#include "engine/script/script_arith.h"
#include "engine/script/script_log.h"
#include "platform/base/paths.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// A number token as C's "%i" reads it: decimal, 0x hexadecimal, octal after a
// leading 0, stopping at the first character that does not fit; 32 bits with
// wrap-around.
int32_t ScanNumber(const char* p) {
  uint32_t v = 0;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    for (p += 2;; ++p) {
      int d;
      if (*p >= '0' && *p <= '9') d = *p - '0';
      else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
      else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
      else break;
      v = v * 16 + d;
    }
  } else if (p[0] == '0') {
    for (; *p >= '0' && *p <= '7'; ++p) v = v * 8 + (*p - '0');
  } else {
    for (; IsAsciiDigit(*p); ++p) v = v * 10 + (*p - '0');
  }
  return static_cast<int32_t>(v);
}

// "Action<n>" and "ScriptEvent<n>": the number after the prefix, when the rest
// reads as a number.
bool NumberedName(const STRING& name, const char* prefix, int* n) {
  const size_t length = std::strlen(prefix);
  if (static_cast<size_t>(name.Length()) <= length || std::strncmp(name, prefix, length) != 0) return false;
  const STRING rest(static_cast<const char*>(name) + length);
  if (!rest.IsNumber()) return false;
  *n = rest.ToInt();
  return true;
}

// Most source records (main file and included files) the line table keeps.
constexpr int kRecordLimit = 1024;
// Most value-stack slots a compilation may declare: an array of a few
// million elements, made by the first run.
constexpr int kCompileSlotLimit = 1 << 22;
// Most entries the tables of a compilation are taken for ahead (names,
// scalar slots, runs of lines): 8 MiB of slots; a script that declares more
// grows them.
constexpr size_t kCompileTableBound = 1 << 18;

}  // namespace

// --- the object's parts used while compiling ---

SCRIPTVAR& SCRIPT::Var(int i) { return names_[i]; }

// --- the slots a compilation declares ---
// The unassigned elements of an array after its first slot and its
// initialisers are planned as a run, not made: a compilation allocates
// nothing in proportion to an array's size. The other slots lie in the value
// stack meanwhile, each at its place less the runs before it.

int SCRIPT::DeclaredCount() const { return stack_.Count() + plannedCount_; }

const SCRIPT::PlannedSlots* SCRIPT::PlannedRun(int slot) const {
  // The runs lie in order: the last that starts at or before the slot.
  auto it = std::upper_bound(plannedSlots_.begin(), plannedSlots_.end(), slot,
                             [](int s, const PlannedSlots& run) { return s < run.first; });
  if (it == plannedSlots_.begin()) return nullptr;
  --it;
  return slot < it->first + it->count ? &*it : nullptr;
}

// The stack place of a slot that is no planned element: its number less the
// planned elements before it.
int SCRIPT::DeclaredPlace(int slot) const {
  int place = slot;
  for (const PlannedSlots& run : plannedSlots_) {
    if (run.first >= slot) break;
    place -= std::min(run.count, slot - run.first);
  }
  return place;
}

SCRIPTSTACK* SCRIPT::DeclaredSlot(int slot) {
  if (slot < 0 || slot >= DeclaredCount() || PlannedRun(slot)) return nullptr;
  return &stack_[DeclaredPlace(slot)];
}

uint8_t SCRIPT::SlotKind(int slot) {
  if (const PlannedSlots* run = PlannedRun(slot)) return run->kind;
  const SCRIPTSTACK* s = DeclaredSlot(slot);
  return s ? s->kind : 0;
}

// Keeps the first `count` slots (a function's parameters dropped again).
void SCRIPT::TruncateDeclared(int count) {
  const int place = DeclaredPlace(count);
  while (!plannedSlots_.empty() && plannedSlots_.back().first + plannedSlots_.back().count > count) {
    PlannedSlots& run = plannedSlots_.back();
    const int keep = std::max(0, count - run.first);
    plannedCount_ -= run.count - keep;
    if (keep > 0) {
      run.count = keep;
      break;
    }
    plannedSlots_.pop_back();
  }
  stack_.SetCount(place);
}

// The planned runs made, in place: the run's elements unassigned, named
// after their array (those of an array of integers when asked for their
// name, SlotNameAt, since only texts show their names).
void SCRIPT::MakePlannedSlots() {
  const int made = stack_.Count();
  const int total = made + plannedCount_;
  // Refused by the script's memory budget: the slots stay planned, and the
  // run that asked for them does not start.
  if (!stack_.Reserve(total)) return;
  stack_.SetCount(total);
  // From the end: each slot moves up by the elements planned before it.
  int from = made, to = total;
  for (size_t r = plannedSlots_.size(); r-- > 0;) {
    const PlannedSlots& run = plannedSlots_[r];
    const int end = run.first + run.count;
    while (to > end) stack_[--to] = std::move(stack_[--from]);
    // As a declaration pushes a slot (an assignment, which does not carry
    // SK_DECLARED).
    const SCRIPTSTACK element = (run.kind & SK_STRING) ? SCRIPTSTACK(STRING(), run.kind, SlotName())
                                                       : SCRIPTSTACK(0, run.kind, SlotName());
    for (int i = run.first + run.count - 1; i >= run.first; --i) {
      SCRIPTSTACK& e = stack_[i];
      e = element;
      if (run.kind & SK_STRING) e.name = ElementName(run, i);
    }
    to = run.first;
  }
  elementRuns_ = std::move(plannedSlots_);
  plannedSlots_.clear();
  plannedCount_ = 0;
}

SlotName SCRIPT::ElementName(const PlannedSlots& run, int slot) {
  char index[16];
  std::snprintf(index, sizeof index, "[%i]", slot - run.array);
  return SlotName(std::string(static_cast<const char*>(run.name)) + index);
}

// The name of a slot, made for a planned element that has none yet.
const SlotName& SCRIPT::SlotNameAt(int slot) {
  SCRIPTSTACK& s = stack_[slot];
  if (!s.name.empty() || elementRuns_.empty()) return s.name;
  auto it = std::upper_bound(elementRuns_.begin(), elementRuns_.end(), slot,
                             [](int i, const PlannedSlots& run) { return i < run.first; });
  if (it != elementRuns_.begin() && slot < (it - 1)->first + (it - 1)->count) s.name = ElementName(*(it - 1), slot);
  return s.name;
}

// --- emitting code ---

bool SCRIPT::Room(int bytes) {
  if (abort_) return false;
  if (static_cast<int>(code_.size()) + bytes > kScriptCodeLimit) {
    Error(SCRIPT_ERR_MEMORY, "byte code size", static_cast<int>(code_.size()));
    return false;
  }
  return true;
}

static uint32_t LineTag(int record, int line) {
  const uint32_t l = line < 0 ? 0u : (line > 0x3FFFFF ? 0x3FFFFFu : static_cast<uint32_t>(line));
  return static_cast<uint32_t>(record) << 22 | l;
}

uint32_t SCRIPT::CurrentLineTag() const { return LineTag(record_, fixedLine_ >= 0 ? fixedLine_ : line_); }

void SCRIPT::Emit(int opcode) {
  if (!Room(1)) return;
  code_.push_back(static_cast<uint8_t>(opcode));
  codeLines_.Add(CurrentLineTag(), 1);
}

void SCRIPT::EmitInt(int opcode, int32_t value) {
  if (!Room(5)) return;
  const uint32_t v = static_cast<uint32_t>(value);
  const uint8_t bytes[5] = {static_cast<uint8_t>(opcode), static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                            static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  code_.insert(code_.end(), bytes, bytes + 5);
  codeLines_.Add(CurrentLineTag(), 5);
}

void SCRIPT::EmitString(int opcode, const std::string& text) {
  if (!Room(static_cast<int>(text.size()) + 2)) return;
  code_.push_back(static_cast<uint8_t>(opcode));
  code_.insert(code_.end(), text.begin(), text.end());
  code_.push_back(0);
  codeLines_.Add(CurrentLineTag(), static_cast<int>(text.size()) + 2);
}

void SCRIPT::PutInt(int at, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) code_[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t SCRIPT::GetCodeInt(int at) const {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | code_[at + i];
  return static_cast<int32_t>(v);
}

int SCRIPT::EmitJump(int opcode) {
  EmitInt(opcode, 0);
  return static_cast<int>(code_.size()) - 4;
}

void SCRIPT::EmitJumpTo(int opcode, int target) {
  const int operand = static_cast<int>(code_.size()) + 1;
  EmitInt(opcode, target - operand);
}

void SCRIPT::PatchJump(int operand) {
  if (abort_ || operand < 0 || operand + 4 > static_cast<int>(code_.size())) return;
  PutInt(operand, static_cast<int>(code_.size()) - operand);
}

void SCRIPT::TruncateCode(int size) {
  code_.resize(size);
  codeLines_.Truncate(size);
}

void SCRIPT::CutCode(int start, CutCodePiece& piece) {
  piece.bytes.assign(code_.begin() + start, code_.end());
  codeLines_.Cut(start, piece.lines);
  code_.resize(start);
}

void SCRIPT::PasteCode(const CutCodePiece& piece) {
  if (!Room(static_cast<int>(piece.bytes.size()))) return;
  code_.insert(code_.end(), piece.bytes.begin(), piece.bytes.end());
  codeLines_.Paste(piece.lines);
}

// A binary operator: two integer literals, or two string literals joined by
// '+', fold into one literal.
void SCRIPT::EmitBinary(int start, int opcode) {
  if (abort_) return;
  const int size = static_cast<int>(code_.size());
  if (size - start == 10 && code_[start] == OP_PUSH_INT && code_[start + 5] == OP_PUSH_INT) {
    int32_t folded;
    ScriptIntBinary(opcode, GetCodeInt(start + 1), GetCodeInt(start + 6), &folded);
    TruncateCode(start);
    EmitInt(OP_PUSH_INT, folded);
    return;
  }
  if (opcode == OP_ADD && size - start >= 4 && code_[start] == OP_PUSH_STRING) {
    const uint8_t* first = code_.data() + start + 1;
    const uint8_t* end = code_.data() + size;
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(first, 0, end - first));
    if (zero && zero + 1 < end && zero[1] == OP_PUSH_STRING) {
      const uint8_t* second = zero + 2;
      const uint8_t* zero2 = static_cast<const uint8_t*>(std::memchr(second, 0, end - second));
      if (zero2 && zero2 + 1 == end) {
        std::string joined(reinterpret_cast<const char*>(first), zero - first);
        joined.append(reinterpret_cast<const char*>(second), zero2 - second);
        TruncateCode(start);
        EmitString(OP_PUSH_STRING, joined);
        return;
      }
    }
  }
  Emit(opcode);
}

// --- compilation ---

// The buffers of a compilation (source, code, line runs, names, slots) are
// the object's and keep their room for the next compilation.
int SCRIPT::LoadScript(const STRING& fileName) {
  if (!ReadScriptFile(fileName)) return 1;
  return CompileSource();
}

// Compiles the file that ReadScriptFile read.
int SCRIPT::CompileSource() {
  const std::string_view text = SourceFileText();
  // The code takes about a byte per source byte; growth past that is
  // geometric. Reserving for the code limit on every compilation would make
  // even a small script take over a megabyte.
  const size_t codeRoom = std::min<size_t>(text.size() + 64, kScriptCodeLimit);
  code_.reserve(codeRoom);
  replacementsLeft_ = kScriptReplacementBase;
  // The name table and the runs of lines are each taken as one piece, so
  // that a large script neither grows them while it compiles nor copies
  // them: every name ends at a ';', a ',' or a '(' (a function), and so does
  // nearly every run of code of one line. The count is of the source as
  // read; included files and #define texts are rare enough to grow the
  // tables by doubling. Memory is touched only as the tables fill, so the
  // bound costs no more than what is used; the index of the names grows with
  // the names actually added, as an index made for the bound would be
  // written whole.
  size_t marks = 0;
  for (const char c : text) marks += c == ';' || c == ',' || c == '(';
  const int bound = static_cast<int>(std::min<size_t>(std::max<size_t>(marks, 128), kCompileTableBound));
  names_.Reserve(bound);
  codeLines_.Reserve(static_cast<size_t>(bound) * 2);
  SetMainSource(text.size());
  cursorSet_ = true;
  compiling_ = true;
  line_ = 0;
  record_ = 0;
  fixedLine_ = -1;
  records_.clear();
  recordLinks_.clear();
  records_.emplace_back();
  records_.back().file = fileName_;
  recordLinks_.push_back(RecordLink{-1, 0});

  while (!abort_ && !TopLevel()) {
  }
  compiling_ = false;

  ScriptLog("LoadScript::ByteCode=%i varNo=%i DefineNo=%i stackNo=%i", static_cast<int>(code_.size()),
            names_.Count(), defines_.Count(), DeclaredCount());
  defines_.Clear();
  source_.clear();
  if (abort_) {
    Clear();
    return 1;
  }
  if (code_.empty()) {
    Clear();
    return 0;
  }
  slotCount_ = DeclaredCount();
  BuildSourceRecords();
  codeLines_.Clear();
  for (int i = 0; i < names_.Count(); ++i) {
    const SCRIPTVAR& v = names_[i];
    if (v.kind == SV_FUNCTION && (v.flags & SV_VALUE_USED) && !(v.flags & SV_HAS_RETURN))
      ScriptLog("!!!ERROR!!!SCRIPT: function %s() not return value", static_cast<const char*>(names_.GetName(i)));
  }
  return 0;
}

// One top-level item; 1 at the end of the source.
int SCRIPT::TopLevel() {
  LoadProgressHook(0);
  if (SkipBlanks()) return 1;
  if (AtChars("#define")) {
    Define();
  } else if (AtChars("#undef")) {
    Undef();
  } else if (IsToken("#include")) {
    Include();
  } else if (IsToken("extern")) {
    Extern();
  } else if (IsToken("static")) {
    if (IsToken("int")) {
      do DeclareInt(3);
      while (!abort_ && IsToken(","));
      NeedToken(";");
    } else if (IsToken("string")) {
      do DeclareString(3);
      while (!abort_ && IsToken(","));
      NeedToken(";");
    } else {
      Error(SCRIPT_ERR_INVALID, "static variable", 0);
    }
  } else if (IsToken("int")) {
    do DeclareInt(2);
    while (!abort_ && IsToken(","));
    NeedToken(";");
  } else if (IsToken("string")) {
    do DeclareString(2);
    while (!abort_ && IsToken(","));
    NeedToken(";");
  } else {
    Function();
  }
  return abort_ ? 1 : 0;
}

// Parameter declarations up to (not including) ')'. When the function is
// known from a prototype, each parameter's name is pointed at the
// prototype's slot.
int SCRIPT::ParseParameters(int known) {
  int position = 0;
  while (!abort_) {
    const int before = names_.Count();
    if (IsToken("int")) DeclareInt(4);
    else if (IsToken("string")) DeclareString(4);
    else break;
    if (abort_) break;
    if (known >= 0 && names_.Count() > before) {
      // The slots just declared are dropped again; an Action binding made
      // on one moves to the prototype's slot with the name.
      const int32_t declared = Var(before).value;
      Var(before).value = Var(known).firstParam + position;
      for (int& slot : actionSlots_)
        if (slot == declared) slot = Var(before).value;
    }
    ++position;
    if (!IsToken(",")) break;
  }
  return position;
}

// extern NAME(parameters) CODE;
void SCRIPT::Extern() {
  const int count = names_.Count();
  STRING name;
  ReadName(name);
  if (abort_) return;
  if (names_.Find(name) >= 0) {
    Error(SCRIPT_ERR_GENERAL, "function redefinition", 0);
    return;
  }
  SCRIPTVAR entry(SV_EXTERN, 0);
  entry.firstParam = DeclaredCount();
  if (!NeedToken("(")) return;
  ParseParameters(-1);
  if (!NeedToken(")")) return;
  entry.count = DeclaredCount() - entry.firstParam;
  const int32_t code = ConstantInt();
  if (abort_) return;
  // The code is a number written directly before the next token.
  if (!IsAsciiDigit(cursor_[-1])) {
    Error(SCRIPT_ERR_MISSING, "extern function code", 0);
    return;
  }
  // Codes the machine takes for its own opcodes would desynchronise the code.
  if (IsMachineOpcode(code & 0xFF)) {
    Error(SCRIPT_ERR_INVALID, "extern function code", code);
    return;
  }
  names_.Truncate(count);
  entry.value = code;
  names_.Add(name, entry);
  NeedToken(";");
}

// NAME(parameters) { body } or NAME(parameters); (a prototype)
void SCRIPT::Function() {
  const int count = names_.Count();
  STRING name;
  ReadName(name);
  if (abort_) return;
  pendingFunction_ = SCRIPTVAR(SV_FUNCTION, static_cast<int32_t>(code_.size()));
  pendingFunction_.firstParam = DeclaredCount();
  if (!NeedToken("(")) return;
  const int known = names_.Find(name);
  currentFunction_ = known >= 0 ? known : kPendingFunction;
  ParseParameters(known);
  if (!NeedToken(")")) return;
  pendingFunction_.count = DeclaredCount() - pendingFunction_.firstParam;
  if (known >= 0) {
    const SCRIPTVAR& k = Var(known);
    if (k.kind != SV_FUNCTION || k.count != pendingFunction_.count || k.value != -1) {
      abort_ = 1;
      Error(SCRIPT_ERR_GENERAL, "function redefinition", 0);
      return;
    }
    TruncateDeclared(pendingFunction_.firstParam);  // the prototype's slots serve
  }
  if (IsToken(";")) {
    pendingFunction_.value = -1;
  } else {
    const int start = static_cast<int>(code_.size());
    if (known >= 0) Var(known).value = start;
    pendingFunction_.value = start;
    if (!NeedToken("{")) return;
    while (!abort_ && !IsToken("}")) Statement(nullptr);
    Emit(OP_RETURN);
  }
  if (abort_) return;
  DropNames(count);
  currentFunction_ = kNoFunction;
  if (abort_ || known >= 0) return;
  const int index = names_.Count();
  names_.Add(name, pendingFunction_);
  if (name == "main") mainIndex_ = index;
  int n;
  if (NumberedName(name, "ScriptEvent", &n)) {
    if (pendingFunction_.count != 3) {
      abort_ = 1;
      Error(SCRIPT_ERR_GENERAL, "ScriptEvent must have 3 parameters", 0);
    } else if (n >= 0 && n <= 255) {
      eventSlots_[n] = index;
    } else {
      Error(SCRIPT_ERR_GENERAL, "too big number in function name", 0);
    }
  }
}

// Names declared in a block or body go at its end; a label that a goto named
// and that was never defined in that scope is an error.
void SCRIPT::DropNames(int count) {
  for (int i = count; i < names_.Count() && !abort_; ++i) {
    if (Var(i).kind == SV_PENDING_LABEL) {
      Error(SCRIPT_ERR_GENERAL, Format("undefined label '%s'", static_cast<const char*>(names_.GetName(i))), 0);
    }
  }
  if (names_.Count() > count) names_.Truncate(count);
}

// --- statements ---

// One more statement or expression inside the ones being compiled; false
// (reported) beyond the limit, which keeps the compiler's own recursion
// within its stack. The caller undoes it with --nesting_.
bool SCRIPT::Nest() {
  if (++nesting_ <= kScriptNestingLimit) return true;
  Error(SCRIPT_ERR_GENERAL, "statements or expressions nested too deeply", kScriptNestingLimit);
  return false;
}

void SCRIPT::Statement(std::vector<int>* breaks) {
  if (abort_) return;
  if (Nest()) StatementItem(breaks);
  --nesting_;
}

void SCRIPT::StatementItem(std::vector<int>* breaks) {
  if (IsToken("if")) {
    If(false, breaks);
  } else if (IsToken("iff")) {
    If(true, breaks);
  } else if (IsToken("while")) {
    While();
  } else if (IsToken("do")) {
    Do();
  } else if (IsToken("for")) {
    For();
  } else if (IsToken("break")) {
    Break(breaks);
  } else if (IsToken("goto")) {
    Goto();
  } else if (IsToken("{")) {
    Block(breaks);
  } else {
    CommaList();
    NeedToken(";");
  }
}

// if (cond) S [else S]: [cond] [24 ->else] [S] [28 ->end] else: [S] end:
// iff is the same with the self-rewriting test 29.
void SCRIPT::If(bool once, std::vector<int>* breaks) {
  if (!NeedToken("(")) return;
  Expression(true);
  if (!NeedToken(")")) return;
  const int test = EmitJump(once ? OP_IFF : OP_IF);
  Statement(breaks);
  if (IsToken("else")) {
    const int skip = EmitJump(OP_JUMP);
    PatchJump(test);
    Statement(breaks);
    PatchJump(skip);
  } else {
    PatchJump(test);
  }
}

static void PatchBreaks(SCRIPT* script, std::vector<int>& breaks, void (SCRIPT::*patch)(int)) {
  for (int operand : breaks) (script->*patch)(operand);
}

// top: [cond] [24 ->end] [S] [28 ->top] end:
void SCRIPT::While() {
  const int top = static_cast<int>(code_.size());
  if (!NeedToken("(")) return;
  Expression(true);
  if (!NeedToken(")")) return;
  const int test = EmitJump(OP_IF);
  std::vector<int> breaks;
  Statement(&breaks);
  EmitJumpTo(OP_JUMP, top);
  PatchJump(test);
  PatchBreaks(this, breaks, &SCRIPT::PatchJump);
}

// top: [S] [cond] [5] [24 ->top] end:
void SCRIPT::Do() {
  const int top = static_cast<int>(code_.size());
  std::vector<int> breaks;
  Statement(&breaks);
  if (!NeedToken("while") || !NeedToken("(")) return;
  Expression(true);
  if (!NeedToken(")")) return;
  Emit(OP_NOT);
  EmitJumpTo(OP_IF, top);
  PatchBreaks(this, breaks, &SCRIPT::PatchJump);
}

// [init] top: [cond] [24 ->end] [28 ->body] nx: [next] [28 ->top] body: [S] [28 ->nx] end:
void SCRIPT::For() {
  if (!NeedToken("(")) return;
  CommaList();
  if (!NeedToken(";")) return;
  const int top = static_cast<int>(code_.size());
  Expression(true);
  if (!NeedToken(";")) return;
  const int test = EmitJump(OP_IF);
  const int toBody = EmitJump(OP_JUMP);
  const int next = static_cast<int>(code_.size());
  CommaList();
  if (!NeedToken(")")) return;
  EmitJumpTo(OP_JUMP, top);
  PatchJump(toBody);
  std::vector<int> breaks;
  Statement(&breaks);
  EmitJumpTo(OP_JUMP, next);
  PatchJump(test);
  PatchBreaks(this, breaks, &SCRIPT::PatchJump);
}

void SCRIPT::Break(std::vector<int>* breaks) {
  if (!breaks) {
    Error(SCRIPT_ERR_GENERAL, "'break' without loop", 0);
    return;
  }
  if (static_cast<int>(breaks->size()) >= kScriptBreakLimit) {
    Error(SCRIPT_ERR_GENERAL, "Too many 'break'", 0);
    return;
  }
  breaks->push_back(EmitJump(OP_JUMP));
  NeedToken(";");
}

// goto L: a known label jumps back at once; an unknown one becomes a pending
// label whose jump operand its definition fills in.
void SCRIPT::Goto() {
  STRING name;
  ReadName(name);
  if (abort_) return;
  const int index = names_.Find(name);
  if (index < 0) {
    const int operand = EmitJump(OP_JUMP);
    if (!abort_) names_.Add(name, SCRIPTVAR(SV_PENDING_LABEL, operand));
  } else if (Var(index).kind == SV_LABEL) {
    EmitJumpTo(OP_JUMP, Var(index).value);
  } else if (Var(index).kind == SV_PENDING_LABEL) {
    Error(SCRIPT_ERR_GENERAL, STRING("second use undefined label '") + name + "'", 0);
  } else {
    Error(SCRIPT_ERR_GENERAL, STRING("'") + name + "' is not label", 0);
  }
}

void SCRIPT::Block(std::vector<int>* breaks) {
  const int count = names_.Count();
  while (!abort_ && !IsToken("}")) Statement(breaks);
  DropNames(count);
}

// Expressions separated by ',', each ending as a statement.
void SCRIPT::CommaList() {
  do {
    Expression(false);
    EmitInt(OP_LINE, line_ + 1);
  } while (!abort_ && IsToken(","));
}

// --- expressions ---

void SCRIPT::Expression(bool valueExpected) {
  if (abort_) return;
  const bool saved = valueExpected_;
  valueExpected_ = valueExpected;
  if (Nest()) LogicalOr();
  --nesting_;
  valueExpected_ = saved;
}

// [a] [45 ->after] [b] [14] after:
void SCRIPT::LogicalOr() {
  LogicalAnd();
  while (!abort_ && IsToken("||")) {
    const int jump = EmitJump(OP_OR_JUMP);
    LogicalAnd();
    Emit(OP_LOGIC_OR);
    PatchJump(jump);
  }
}

// [a] [44 ->after] [b] [21] after:
void SCRIPT::LogicalAnd() {
  BitOr();
  while (!abort_ && IsToken("&&")) {
    const int jump = EmitJump(OP_AND_JUMP);
    BitOr();
    Emit(OP_LOGIC_AND);
    PatchJump(jump);
  }
}

void SCRIPT::BitOr() {
  const int start = static_cast<int>(code_.size());
  BitXor();
  while (!abort_ && IsToken("|")) {
    BitXor();
    EmitBinary(start, OP_OR);
  }
}

void SCRIPT::BitXor() {
  const int start = static_cast<int>(code_.size());
  BitAnd();
  while (!abort_ && IsToken("^")) {
    BitAnd();
    EmitBinary(start, OP_XOR);
  }
}

void SCRIPT::BitAnd() {
  const int start = static_cast<int>(code_.size());
  Comparison();
  while (!abort_ && IsToken("&")) {
    Comparison();
    EmitBinary(start, OP_AND);
  }
}

// Comparisons and shifts share one level; only the shifts fold.
void SCRIPT::Comparison() {
  static const struct {
    const char* token;
    uint8_t opcode;
    bool folds;
  } kOperators[] = {{">=", OP_GE, false}, {">>", OP_SHR, true}, {">", OP_GT, false}, {"<=", OP_LE, false},
                    {"<<", OP_SHL, true}, {"<", OP_LT, false},  {"==", OP_EQ, false}, {"!=", OP_NE, false}};
  const int start = static_cast<int>(code_.size());
  Additive();
  for (bool more = true; more && !abort_;) {
    more = false;
    for (const auto& o : kOperators) {
      if (IsToken(o.token)) {
        Additive();
        if (o.folds) EmitBinary(start, o.opcode);
        else Emit(o.opcode);
        more = true;
        break;
      }
    }
  }
}

void SCRIPT::Additive() {
  const int start = static_cast<int>(code_.size());
  Multiplicative();
  while (!abort_) {
    if (IsToken("+")) {
      Multiplicative();
      EmitBinary(start, OP_ADD);
    } else if (IsToken("-")) {
      Multiplicative();
      EmitBinary(start, OP_SUB);
    } else {
      break;
    }
  }
}

void SCRIPT::Multiplicative() {
  const int start = static_cast<int>(code_.size());
  Primary();
  while (!abort_) {
    if (IsToken("*")) {
      Primary();
      EmitBinary(start, OP_MUL);
    } else if (IsToken("/")) {
      Primary();
      EmitBinary(start, OP_DIV);
    } else if (IsToken("%")) {
      Primary();
      EmitBinary(start, OP_MOD);
    } else {
      break;
    }
  }
}

// The unary level: an optional cast, sign and prefix, then a literal, a name,
// a call, a declaration, return, a parenthesised expression or a label.
void SCRIPT::Primary() {
  for (;;) {
    if (abort_) return;
    int cast = 0;
    if (IsToken("(int)")) cast = OP_TO_INT;
    else if (IsToken("(string)")) cast = OP_TO_STRING;
    else if (IsToken("(sprite)")) cast = OP_TO_SPRITE;
    int sign = -1;  // -1: none; 0: '+'
    if (IsToken("-")) sign = OP_NEG;
    else if (IsToken("+")) sign = 0;
    else if (IsToken("~")) sign = OP_NOT_BITS;
    else if (IsToken("!")) sign = OP_NOT;
    int prefix = OP_PUSH_VAR;
    if (IsToken("--")) prefix = OP_PRE_DEC;
    else if (IsToken("++")) prefix = OP_PRE_INC;
    else if (IsToken("&")) prefix = OP_ADDRESS;
    if (abort_) return;

    const char c = cursor_ < end_ ? *cursor_ : 0;
    if (IsAsciiDigit(c)) {
      ReadNameView();
      int32_t v = ScanNumber(nameText_.c_str());
      if (sign > 0) v = ScriptIntUnary(sign, v);
      sign = -1;
      EmitInt(OP_PUSH_INT, v);
    } else if (c == '"') {
      std::string text;
      if (!ReadStringLiteral(text)) return;
      SkipBlanks();
      EmitString(OP_PUSH_STRING, text);
    } else if (c == '\'') {
      if (end_ - cursor_ < 2) {
        Error(SCRIPT_ERR_GENERAL, "End of file", 0);
        return;
      }
      const int32_t v = static_cast<signed char>(cursor_[1]);
      if (end_ - cursor_ < 3 || cursor_[2] != '\'') {
        cursor_ += 2;
        Error(SCRIPT_ERR_MISSING, "second '", 0);
        return;
      }
      cursor_ += 3;
      SkipBlanks();
      EmitInt(OP_PUSH_INT, v);
    } else if (IsToken("sizeof")) {
      if (!IsToken("(")) {
        Error(SCRIPT_ERR_MISSING, "'(' for sizeof", 0);
        return;
      }
      int32_t size = 0;
      if (IsToken("int") || IsToken("string")) {
        size = 4;
      } else {
        STRING name;
        ReadName(name);
        if (abort_) return;
        const int index = names_.Find(name);
        if (index < 0 || Var(index).kind != SV_VARIABLE) {
          Error(SCRIPT_ERR_INVALID, "sizeof parameter", 0);
          return;
        }
        size = 4 * Var(index).count;
      }
      if (!NeedToken(")")) return;
      EmitInt(OP_PUSH_INT, size);
    } else if (IsToken("static")) {
      if (IsToken("int")) LocalDeclarations(1, false);
      else if (IsToken("string")) LocalDeclarations(1, true);
      else Error(SCRIPT_ERR_INVALID, "static variable", 0);
    } else if (IsToken("int")) {
      LocalDeclarations(0, false);
    } else if (IsToken("string")) {
      LocalDeclarations(0, true);
    } else if (IsToken("return")) {
      Expression(true);
      Emit(OP_RETURN);
      if (currentFunction_ == kPendingFunction) pendingFunction_.flags |= SV_HAS_RETURN;
      else if (currentFunction_ >= 0) Var(currentFunction_).flags |= SV_HAS_RETURN;
    } else if (IsToken("(")) {
      Expression(true);
      NeedToken(")");
    } else if (IsAsciiLetter(c) || c == '_') {
      // The name stays in the compiler's buffer until another is read, which
      // the branches that still need it do not do.
      const std::string_view nameView = ReadNameView();
      if (abort_) return;
      const int index = names_.Find(nameView);
      auto name = [nameView]() { return STRING(nameView.data(), static_cast<int>(nameView.size())); };
      if (index < 0) {
        if (IsToken(":")) {
          names_.Add(name(), SCRIPTVAR(SV_LABEL, static_cast<int32_t>(code_.size())));
          continue;  // a label before an operand
        }
        Error(SCRIPT_ERR_GENERAL, Format("Undeclared identifier '%s'", static_cast<const char*>(name())), 0);
        return;
      }
      const SCRIPTVAR entry = Var(index);
      switch (entry.kind) {
        case SV_VARIABLE:
          VariableAccess(index, prefix);
          break;
        case SV_EXTERN:
        case SV_FUNCTION:
          Call(index);
          break;
        case SV_STRING_CONST:
          EmitString(OP_PUSH_STRING, std::string(static_cast<const char*>(entry.text)));
          break;
        case SV_INT_CONST:
          EmitInt(OP_PUSH_INT, entry.value);
          break;
        case SV_LABEL:
          Error(SCRIPT_ERR_GENERAL,
                Format(IsToken(":") ? "Label redefinition '%s'" : "Incorrect use label '%s'",
                       static_cast<const char*>(name())),
                0);
          return;
        case SV_PENDING_LABEL:
          if (IsToken(":")) {
            const int operand = entry.value;
            if (operand >= 0 && operand + 4 <= static_cast<int>(code_.size()))
              PutInt(operand, static_cast<int32_t>(code_.size()) - operand);
            Var(index).kind = SV_LABEL;
            Var(index).value = static_cast<int32_t>(code_.size());
            continue;
          }
          Error(SCRIPT_ERR_GENERAL, Format("Incorrect use label '%s'", static_cast<const char*>(name())), 0);
          return;
        default:
          Error(SCRIPT_ERR_GENERAL, Format("Undeclared identifier '%s'", static_cast<const char*>(name())), 0);
          return;
      }
    } else {
      if (sign >= 0) {
        Error(SCRIPT_ERR_GENERAL, "error symbol", 0);
        return;
      }
      if (cast) {
        Error(SCRIPT_ERR_GENERAL, "error change type", 0);
        return;
      }
      if (c != 0 && std::strchr(".$#@`", c)) {
        Error(SCRIPT_ERR_GENERAL, "error symbol", 0);
        return;
      }
      // An empty operand, as in a return without a value. The later edition
      // takes one only before ';' or ')'.
      if (IsLaterEdition() && !(cursor_ < end_ && (c == ';' || c == ')'))) {
        Error(SCRIPT_ERR_GENERAL, "syntax error", 0);
        return;
      }
    }
    if (sign > 0) Emit(sign);
    if (cast) Emit(cast);
    return;
  }
}

// int/string declarations inside a function: mode 0, or 1 for static ones.
void SCRIPT::LocalDeclarations(int mode, bool isString) {
  do Declare(mode, isString);
  while (!abort_ && IsToken(","));
}

void SCRIPT::DeclareInt(int mode) { Declare(mode, false); }

void SCRIPT::DeclareString(int mode) { Declare(mode, true); }

// One declared variable: mode 0 local, 1 static local, 2 global, 3 static
// global, 4 parameter. Every mode but 0 keeps constant initial values in the
// slots; mode 0 compiles its initialisers into code.
void SCRIPT::Declare(int mode, bool isString) {
  if (abort_) return;
  const bool reference = IsToken("*");
  STRING name;
  ReadName(name);
  if (abort_) return;
  if (names_.Find(name) >= 0) {
    Error(SCRIPT_ERR_GENERAL,
          Format(isString ? "string redefinition '%s'" : "int redefinition '%s'", static_cast<const char*>(name)), 0);
    return;
  }
  const int first = DeclaredCount();
  int n;
  if (!isString && NumberedName(name, "Action", &n) && n >= 0 && n <= 255) actionSlots_[n] = first;
  const int entry = names_.Count();
  names_.Add(name, SCRIPTVAR(SV_VARIABLE, first));

  bool isArray = false, openSize = false;
  int32_t size = 1;
  if (IsToken("[")) {
    isArray = true;
    if (IsToken("]")) {
      openSize = true;
    } else {
      size = ConstantInt();
      if (!NeedToken("]")) return;
    }
  }
  const uint8_t bits = static_cast<uint8_t>((isArray ? SK_ARRAY : 0) | (reference ? SK_REFERENCE : 0));
  auto pushSlot = [&](bool constant, int32_t v, const STRING& text) {
    const uint8_t kind = static_cast<uint8_t>(bits | (constant ? (SK_DECLARED | SK_STORED) : (SK_DECLARED | SK_UNSET)));
    if (isString) stack_.Push(SCRIPTSTACK(text, kind, SlotName()));
    else stack_.Push(SCRIPTSTACK(v, kind, SlotName()));
  };
  auto checkSize = [&](int32_t wanted) {
    if (wanted < 1 || wanted > kCompileSlotLimit || first + wanted > kCompileSlotLimit) {
      Error(SCRIPT_ERR_INVALID, "array size", wanted);
      return false;
    }
    return true;
  };
  if (!openSize && !checkSize(size)) return;

  int given = 0;
  auto initialiser = [&]() {
    if (!openSize && given >= size) {
      Error(SCRIPT_ERR_GENERAL, "too many initializers", 0);
      return;
    }
    if (openSize && !checkSize(given + 1)) return;
    if (mode != 0) {
      if (isString) {
        const STRING text = ConstantString();
        if (!abort_) pushSlot(true, 0, text);
      } else {
        const int32_t v = ConstantInt();
        if (!abort_) pushSlot(true, v, STRING());
      }
    } else {
      pushSlot(false, 0, STRING());
      Expression(true);
      EmitInt(OP_ASSIGN, first + given);
      EmitInt(OP_LINE, line_ + 1);
    }
    ++given;
  };
  if (IsToken("=")) {
    if (isArray) {
      if (!NeedToken("{")) return;
      if (!IsToken("}")) {
        do initialiser();
        while (!abort_ && IsToken(","));
        NeedToken("}");
      }
    } else {
      initialiser();
    }
  } else if (openSize) {
    Error(SCRIPT_ERR_GENERAL, "for [] need initialisation", 0);
  }
  if (abort_) return;
  if (openSize) {
    size = given;
    if (!checkSize(size)) return;
  }
  // The first slot is made; the unassigned elements after it are planned.
  int made = given;
  if (made == 0) {
    pushSlot(false, 0, STRING());
    made = 1;
  }
  if (size > made) {
    const uint8_t kind = static_cast<uint8_t>(bits | SK_DECLARED | SK_UNSET | (isString ? SK_STRING : SK_INT));
    plannedSlots_.push_back(PlannedSlots{first + made, size - made, kind, first, name});
    plannedCount_ += size - made;
  }
  SCRIPTSTACK& head = *DeclaredSlot(first);
  head.arraySize = size;
  // "'file' line N 'name'", written in a buffer kept between declarations.
  char lineText[16];
  const size_t lineLength = static_cast<size_t>(std::to_chars(lineText, lineText + sizeof lineText, line_ + 1).ptr - lineText);
  slotText_.assign(1, '\'');
  slotText_.append(fileName_.c_str(), static_cast<size_t>(fileName_.Length()));
  slotText_.append("' line ").append(lineText, lineLength).append(" '");
  slotText_.append(name.c_str(), static_cast<size_t>(name.Length())).push_back('\'');
  head.name = SlotName(slotText_);
  for (int i = 1; i < made; ++i)
    DeclaredSlot(first + i)->name = ElementName(PlannedSlots{first + i, 1, 0, first, name}, first + i);
  Var(entry).count = size;
}

int32_t SCRIPT::ConstantInt() {
  const int start = static_cast<int>(code_.size());
  Expression(true);
  if (abort_) return 0;
  int32_t v = 0;
  if (static_cast<int>(code_.size()) - start == 5 && code_[start] == OP_PUSH_INT) v = GetCodeInt(start + 1);
  else Error(SCRIPT_ERR_INVALID, "constant int value", 0);
  TruncateCode(start);
  return v;
}

STRING SCRIPT::ConstantString() {
  const int start = static_cast<int>(code_.size());
  Expression(true);
  if (abort_) return STRING();
  const int size = static_cast<int>(code_.size());
  STRING text;
  if (size - start >= 2 && code_[start] == OP_PUSH_STRING && code_[size - 1] == 0 &&
      std::memchr(code_.data() + start + 1, 0, size - start - 1) == code_.data() + size - 1)
    text = STRING(reinterpret_cast<const char*>(code_.data() + start + 1));
  else
    Error(SCRIPT_ERR_INVALID, "constant string value", 0);
  TruncateCode(start);
  return text;
}

// A variable of the name table, with the operation of the prefix (36 push,
// 35 "--", 34 "++", 37 "&").
void SCRIPT::VariableAccess(int entry, int op) {
  const SCRIPTVAR v = Var(entry);
  const uint8_t kind = SlotKind(v.value);
  const bool arrayOrReference = kind & (SK_ARRAY | SK_REFERENCE);
  // The index code set aside, in a buffer kept per nesting level: the index
  // and the assigned value may hold indexed accesses of their own. The
  // pieces live in a deque, so growing it leaves this reference valid.
  struct Level {
    int& depth;
    explicit Level(int& d) : depth(d) { ++depth; }
    ~Level() { --depth; }
  } level(cutDepth_);
  if (cutPieces_.size() < static_cast<size_t>(cutDepth_)) cutPieces_.resize(static_cast<size_t>(cutDepth_));
  CutCodePiece& index = cutPieces_[static_cast<size_t>(cutDepth_) - 1];
  index.bytes.clear();
  index.lines.clear();
  bool indexed = false;
  if (IsToken("[")) {
    if (!(kind & (SK_ARRAY | SK_REFERENCE | SK_STRING))) {
      Error(SCRIPT_ERR_GENERAL, "[] for not array", 0);
      return;
    }
    const int start = static_cast<int>(code_.size());
    Expression(true);
    Emit(OP_INDEX);
    if (abort_) return;
    CutCode(start, index);
    if (!NeedToken("]")) return;
    indexed = true;
  }
  int binary = 0;
  static const struct {
    const char* token;
    uint8_t opcode;
  } kCompound[] = {{"+=", OP_ADD}, {"-=", OP_SUB}, {"/=", OP_DIV},  {"*=", OP_MUL},  {"%=", OP_MOD},
                   {"&=", OP_AND}, {"|=", OP_OR},  {"^=", OP_XOR}, {"<<=", OP_SHL}, {">>=", OP_SHR}};
  if (IsToken("=")) {
    if (IsToken("{")) {
      if (!arrayOrReference) {
        Error(SCRIPT_ERR_GENERAL, "= {} for not array", 0);
        return;
      }
      int k = 0;
      do {
        Expression(true);
        EmitInt(OP_ASSIGN, v.value + k);
        EmitInt(OP_LINE, line_ + 1);
        ++k;
      } while (!abort_ && IsToken(","));
      if (!NeedToken("}")) return;
    } else {
      Expression(true);
      op = OP_ASSIGN;
    }
  } else {
    bool compound = false;
    for (const auto& c : kCompound) {
      if (IsToken(c.token)) {
        Expression(true);
        op = OP_ASSIGN_OP;
        binary = c.opcode;
        compound = true;
        break;
      }
    }
    if (!compound) {
      if (IsToken("++")) op = OP_POST_INC;
      else if (IsToken("--")) op = OP_POST_DEC;
    }
  }
  if (abort_) return;
  PasteCode(index);
  if (!indexed && arrayOrReference) {
    if (op >= OP_POST_INC && op <= OP_PRE_DEC) {
      Error(SCRIPT_ERR_GENERAL, "Increment or decrement for array", 0);
      return;
    }
    if (op != OP_PUSH_VAR || !referenceArgument_) {
      Error(SCRIPT_ERR_INVALID, "operation for array", op);
      return;
    }
  }
  EmitInt(op, v.value);
  if (op == OP_ASSIGN_OP && Room(1)) {
    code_.push_back(static_cast<uint8_t>(binary));
    codeLines_.Add(codeLines_.Last(), 1);
  }
}

// A call of a built-in (arguments stay on the stack, then its code byte) or a
// script function (each argument goes straight into the callee's slot).
void SCRIPT::Call(int entry) {
  const SCRIPTVAR f = Var(entry);
  if (!NeedToken("(")) return;
  int k = 0;
  while (!abort_ && k <= f.count && !IsToken(")")) {
    const int slot = f.firstParam + k;
    const bool saved = referenceArgument_;
    referenceArgument_ = k < f.count && (SlotKind(slot) & SK_REFERENCE);
    Expression(true);
    referenceArgument_ = saved;
    if (f.kind == SV_FUNCTION && k < f.count) {
      EmitInt(OP_ASSIGN, slot);
      Emit(OP_DROP);
    }
    IsToken(",");
    ++k;
  }
  if (abort_) return;
  int values = k;
  while (values < f.count && (SlotKind(f.firstParam + values) & SK_STORED)) {
    const int slot = f.firstParam + values;
    if (f.kind == SV_EXTERN) {
      EmitInt(OP_PUSH_VAR, slot);
    } else {
      const SCRIPTSTACK& def = *DeclaredSlot(slot);
      if (def.IsString()) EmitString(OP_PUSH_STRING, std::string(static_cast<const char*>(def.text)));
      else EmitInt(OP_PUSH_INT, def.value);
      EmitInt(OP_ASSIGN, slot);
      Emit(OP_DROP);
    }
    ++values;
  }
  if (values != f.count) {
    abort_ = 1;
    Error(SCRIPT_ERR_INVALID, f.kind == SV_EXTERN ? "extern function parameters number" : "function parameters number",
          0);
    return;
  }
  if (f.kind == SV_EXTERN) Emit(f.value & 0xFF);
  else EmitInt(OP_CALL, entry);
  if (valueExpected_) Var(entry).flags |= SV_VALUE_USED;
}

// --- source lines ---

// An included file gets a record of its own; beyond the table's size its code
// counts as the #include line of the file that includes it.
void SCRIPT::BeginRecord(int parentLine) {
  if (fixedLine_ >= 0) return;  // inside an include that has no record
  if (static_cast<int>(records_.size()) >= kRecordLimit) {
    fixedLine_ = parentLine;
    return;
  }
  const int parent = record_;
  record_ = static_cast<int>(records_.size());
  records_.emplace_back();
  records_.back().file = fileName_;
  recordLinks_.push_back(RecordLink{parent, parentLine});
}

// Turns the line of every code byte into each record's code range and line
// entries. A file's entries run through the code of the files it includes,
// counted as the #include line.
void SCRIPT::BuildSourceRecords() {
  const int records = static_cast<int>(records_.size());
  std::vector<int> lastLine(records, -1);

  // A statement's bytes share one tag: each run of them is counted at once.
  size_t pos = 0;
  for (const CodeLines::Run& run : codeLines_.Runs()) {
    const size_t end = static_cast<size_t>(run.end);
    int record = static_cast<int>(run.tag >> 22);
    int line = static_cast<int>(run.tag & 0x3FFFFF);
    while (record >= 0 && record < records) {
      SourceRecord& r = records_[record];
      if (r.last < 0) r.first = static_cast<int>(pos);
      r.last = static_cast<int>(end - 1);
      const uint16_t l = static_cast<uint16_t>(line > 0xFFFF ? 0xFFFF : line);
      // An entry counts at most 0xFFFF bytes; more go on in new entries.
      for (size_t left = end - pos; left > 0;) {
        if (lastLine[record] != line || r.lengths.back() == 0xFFFF) {
          r.lines.push_back(l);
          r.lengths.push_back(0);
          lastLine[record] = line;
        }
        const size_t take = std::min<size_t>(left, 0xFFFFu - r.lengths.back());
        r.lengths.back() = static_cast<uint16_t>(r.lengths.back() + take);
        left -= take;
      }
      line = recordLinks_[record].parentLine;
      record = recordLinks_[record].parent;
    }
    pos = end;
  }
}

