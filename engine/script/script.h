// SCRIPT: the script engine of one map. It compiles a script source file or
// reads a compiled image, keeps every variable and every value under
// computation on one value stack, keeps the name table (functions, built-in
// declarations, variables, labels) and the byte code, and runs script
// functions on the engine's request.
//
// The language has no run-time frames for variables: every variable element
// and every parameter gets one fixed slot at the bottom of the value stack
// when it is compiled, and the byte code addresses slots by index.
//
// The operations live in one file per stage: script.cpp (the object, its
// values and reports), lexer.cpp (preprocessor and scanner), compiler.cpp,
// code_image.cpp, machine.cpp, host.cpp (what the map calls) and
// source_lines.cpp (errors with source lines).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/list.h"
#include "engine/foundation/text_string.h"
#include "engine/script/code_lines.h"
#include "engine/script/script_host.h"
#include "engine/script/script_names.h"
#include "engine/script/script_stack.h"
#include "engine/script/script_var.h"
#include "engine/script/source_text.h"
#include "engine/script/sprite_slots.h"
#include "engine/script/text_constants.h"

class STREAM;
class ImageReader;
class ScriptTranslation;
struct ScriptTranslationInput;
class ScriptStatementCounts;

// Sizes of the compiler.
constexpr int kScriptCodeLimit = 256000;      // bytes of byte code
constexpr int kScriptSlotLimit = 0xFFFFFF;    // value-stack slots of a script
constexpr int kScriptIncludeDepth = 32;       // nested #include files
constexpr int kScriptIncludeLimit = 1024;     // #include files of one compilation
constexpr int kScriptNameLimit = 4096;        // a name or line keeps 4,095 characters
constexpr int kScriptBreakLimit = 128;        // pending breaks of one loop
constexpr int kScriptNestingLimit = 256;      // statements and expressions inside each other
// #define replacements one compilation may make: a base, and more for every
// byte of source it reads (a chain of replacements per word of the text).
constexpr int kScriptReplacementBase = 1 << 16;
constexpr int kScriptReplacementsPerByte = 16;

// The error kinds of the error log that the script reports with.
enum : int {
  SCRIPT_ERR_MEMORY = 2,
  SCRIPT_ERR_CREATE = 3,
  SCRIPT_ERR_INVALID = 4,
  SCRIPT_ERR_OPEN = 7,
  SCRIPT_ERR_GENERAL = 10,
  SCRIPT_ERR_MISSING = 13,
  SCRIPT_ERR_UNKNOWN = 14,
};

class SCRIPT {
 public:
  SCRIPT();
  ~SCRIPT();
  SCRIPT(const SCRIPT&) = delete;
  SCRIPT& operator=(const SCRIPT&) = delete;

  // Empties the object: no code, no names, no values. Keeps the line and the
  // file name of the last compilation, so that a later report names them.
  void Clear();
  // The compile-error report: one error line with the file and line, and while
  // source is held an excerpt with a caret under the cursor. Stops a running
  // compilation.
  void Error(int kind, const STRING& text, int number);

  // --- value stack (the machine and the built-in dispatcher) ---
  // Pushing an integer and popping one are inline: built-ins do little else.
  inline void PushInt(int32_t v);
  void PushInt(int32_t v, const char* name);
  void PushString(const STRING& text);
  void PushString(const STRING& text, const char* name);
  void PushSprite(SpriteHandle sprite, const char* name);
  inline int32_t PopInt();
  STRING PopString();
  // The sprite handle of the top value, removed; 0 (no sprite) for a value
  // that is no sprite or whose sprite no longer exists (reported).
  SpriteHandle PopSprite();
  // The handle of the top value when it is a sprite value that the running
  // built-in may take, else 0: a host that resolves handles itself checks
  // the handle, takes the value with DropTop, and leaves anything else to
  // PopSprite, which reports it.
  SpriteHandle TopSpriteHandle() const {
    const int n = stack_.Count();
    if (n <= popFloor_) return 0;
    const SCRIPTSTACK& top = stack_[n - 1];
    return (top.kind & (SK_SPRITE | SK_STRING)) == SK_SPRITE ? top.value : 0;
  }
  void DropTop() { stack_.SetCount(stack_.Count() - 1); }
  bool IsTopString() const;
  // A plain built-in through the stack operations: pops its arguments (the
  // last one on top) as PopInt and PopString do, runs it on what they give
  // and pushes its result.
  void CallPlain(const ScriptHost::PlainBuiltin& builtin);

  // --- code image ---
  // Brings a script file into the object: a compiled image, or source text,
  // which is compiled. 0 when the script is in memory, 1 on failure.
  int Load(const STRING& fileName);
  // Writes the image beside the source file (".lgd"); 0, or 1 on failure.
  int SaveCompiled();
  // The slot records, the name table and the entry texts. False when a text
  // cannot be stored (it holds the scrambling byte).
  bool WriteImage(STREAM& stream);
  bool ReadImage(ImageReader& in);

  // --- compiler ---
  // Compiles a source file; 0 on success, 1 on failure (the object is empty).
  int LoadScript(const STRING& fileName);

  // --- machine ---
  // Runs script function `function` (below 0: main) to its end with up to
  // three arguments; the pattern's characters say how each is passed ('p' or
  // 's': a sprite, else an integer). Gives the function's integer result, or
  // 1 when the script deleted the sprite passed first with 'p'.
  int Run(int function, const char* pattern, int32_t a, int32_t b, int32_t c);
  // The step budget of one run: the backward jumps (a loop's passes) and
  // calls it may make, and the work on texts (ScriptBudget: a step per 16
  // bytes copied, joined, compared or searched). A run started by a built-in
  // of another run takes its steps out of that run's. A run that passes it
  // stops with a log line naming the script and the function; the script runs
  // again on the next request. 0 is no budget. A run whose texts and arrays
  // would pass the script's memory budget stops the same way.
  void SetStepLimit(int64_t steps) { stepLimit_ = steps; }
  int64_t StepLimit() const { return stepLimit_; }
  // The steps the last run that had a budget spent, its last charge past
  // the budget included (what a built-in's loop is measured by).
  int64_t LastRunSteps() const { return lastRunSteps_; }
  // What no ordinary map's run comes near: about a second of the tightest
  // loop.
  static constexpr int64_t kDefaultStepLimit = 200000000;
  // Runs every opcode through the byte interpreter instead of the machine's
  // translation of the code; for tests that compare the two.
  void SetPlainExecution(bool plain) { plainExecution_ = plain; }
  // The stack-error report of the first edition.
  void StackError(const STRING& text, int position);
  // The later edition's reports, with the source line of the code position.
  void RuntimeError(int position, const STRING& message, int number);
  void StackError(int position, int stackIndex, const STRING& message, int number);

  // --- what the map calls ---
  STRING GetVariableString(const STRING& name);
  int32_t GetVariableInt(const STRING& name, int* cachedIndex);
  void SetVariableInt(const STRING& name, int32_t v);
  void SetVariableStr(const STRING& name, const STRING& v);
  int32_t GetVariableActionInt(int n);
  void SetVariableActionInt(int n, int32_t v);
  int GetNFunc(const STRING& name);
  int CallScriptEventFunction(int n, const char* pattern, int32_t a, int32_t b, int32_t c);
  int CallFunction(const STRING& name, const char* pattern, int32_t a, int32_t b, int32_t c);
  // Every value that holds this sprite becomes the integer 0: the variables
  // that took it at once (they are known by the sprite, ScriptSpriteSlots),
  // and the values under computation of the runs going on when the built-in
  // that deleted it returns to its run (nothing reads them before), once for
  // all the sprites it deleted. Gives how many variables and values changed
  // now. The variables and values looked at are charged to the run going
  // on; what the script's other variables hold costs nothing.
  int ForgetSprite(SpriteHandle sprite);
  // The values under computation of the sprites forgotten since the last
  // call become the integer 0: called when a built-in returns to its run.
  void SettleForgottenSprites() {
    if (!forgottenSprites_.empty()) ForgetInValues();
  }

  // --- the seam to the engine ---
  // A new host drops the translation, which holds what the old one said of
  // its built-ins.
  void SetHost(ScriptHost* host);
  ScriptHost* Host() const { return host_; }
  // What opcode 37 pushes for an element: a handle of its storage, which a
  // built-in that returns results through its arguments resolves here. Null
  // for a handle that names no element (any more).
  SCRIPTSTACK* ResolveStorage(int32_t handle);
  static int32_t StorageHandle(int element) { return kStorageTag | element; }

  // --- inspection (tools, tests, the map's binding of events) ---
  const uint8_t* Code() const { return code_.data(); }
  int CodeSize() const { return static_cast<int>(code_.size()); }
  int StackCount() const;
  SCRIPTSTACK& StackSlot(int i);
  int NameCount() const;
  STRING GetName(int i) const;
  const SCRIPTVAR& NameData(int i) const;
  int FindName(const STRING& name) const;
  int MainIndex() const { return mainIndex_; }
  // The machine's records of the code made so far, one a line; empty before
  // the first run.
  std::string TranslationListing() const;
  // The opcodes the byte interpreter has run for this object's runs: all of
  // them in plain execution, else those the translation left to it.
  int64_t InterpretedOpcodes() const { return interpretedOpcodes_; }
  int ActionSlot(int n) const { return n >= 0 && n < 256 ? actionSlots_[n] : -1; }
  int EventSlot(int n) const { return n >= 0 && n < 256 ? eventSlots_[n] : -1; }
  bool IsAborted() const { return abort_ != 0; }
  const STRING& FileName() const { return fileName_; }
  int Line() const { return line_; }

  // Source lines of the code (kept by the compiler; not in images).
  struct SourceRecord {
    STRING file;
    int first = 0;                  // first and last code offset compiled from the file
    int last = -1;
    std::vector<uint16_t> lines;    // per compiled line: the line number (from 0)
    std::vector<uint16_t> lengths;  //   and the code bytes it produced
  };
  const std::vector<SourceRecord>& SourceRecords() const { return records_; }
  // The source line (from 1) of a code position, and its file; 0 when unknown.
  int SourceLine(int position, STRING* file) const;

 private:
  static constexpr int32_t kStorageTag = 0x5C000000;
  static constexpr int kNoFunction = -1;
  static constexpr int kPendingFunction = -2;

  // Empties the object, takes the file's name and reads the file into the
  // source buffer with the room a main file has around it; false (reported)
  // when it cannot be read.
  bool ReadScriptFile(const STRING& fileName);
  // The element a name such as "arr[2]" gives to the map's accessors, or -1
  // (reported with the operation's name).
  int VariableElement(const STRING& full, const char* operation, bool reportIndex);
  bool VariableExists(const STRING& full);
  bool StackEmpty() const;

  // --- lexer.cpp ---
  struct Expansion {
    std::string name;  // short names stay in the record
    const char* end;  // where the replaced name ended
  };
  struct SourceFile;  // a file being compiled, saved while an #include runs
  // Moves the cursor to the next token; 1 at the end or after an error. The
  // parser asks at every turn, mostly where the cursor already stands on a
  // token: that case is answered here.
  int SkipBlanks() {
    if (abort_) return 1;
    if (cursor_ == cleanCursor_ && cursor_ < end_) return 0;
    return SkipBlanksFrom();
  }
  int SkipBlanksFrom();
  int SkipToToken();
  int ReadName(STRING& name);
  std::string_view ReadNameView();
  int ReadNameChars(STRING& name);
  void ReadLine(STRING& text);
  // Whether the token is next (and then moves past it). The parser tries the
  // tokens that may come one after the other, and most tries fail at the
  // first character: that one is compared here.
  bool IsToken(const char* token) {
    if (SkipBlanks() || cursor_ >= end_ || *cursor_ != token[0]) return false;
    return TakeToken(token);
  }
  bool TakeToken(const char* token);
  bool NeedToken(const char* token);
  bool AtChars(const char* chars) const;
  bool ReadStringLiteral(std::string& text);
  bool ReplaceDefine(char*& p);
  bool ReadDirectiveName(STRING& name);
  void Define();
  void Undef();
  void Include();
  // Reads a file of the data tree into `text` with `before` and `after`
  // blanks around it; its length, or -1 (logged) when it cannot be read.
  static long long ReadSourceFile(const char* name, SourceText& text, int before, int after);
  void SetSource(size_t length, int before);
  // The main source file, read into the source buffer.
  void SetMainSource(size_t length);
  int CompileSource();
  // The text of the file read last by ReadScriptFile, without its room.
  std::string_view SourceFileText() const;
  void DefinesChanged() { cleanCursor_ = nullptr; }

  // --- compiler.cpp ---
  int TopLevel();
  void Extern();
  void Function();
  int ParseParameters(int known);
  void Statement(std::vector<int>* breaks);
  void StatementItem(std::vector<int>* breaks);
  bool Nest();
  void If(bool once, std::vector<int>* breaks);
  void While();
  void Do();
  void For();
  void Break(std::vector<int>* breaks);
  void Goto();
  void Block(std::vector<int>* breaks);
  void CommaList();
  void Expression(bool valueExpected);
  void LogicalOr();
  void LogicalAnd();
  void BitOr();
  void BitXor();
  void BitAnd();
  void Comparison();
  void Additive();
  void Multiplicative();
  void Primary();
  void LocalDeclarations(int mode, bool isString);
  void VariableAccess(int entry, int op);
  void Call(int entry);
  int32_t ConstantInt();
  STRING ConstantString();
  void DeclareInt(int mode);
  void DeclareString(int mode);
  void Declare(int mode, bool isString);
  void DropNames(int count);
  bool Room(int bytes);
  void Emit(int opcode);
  void EmitInt(int opcode, int32_t value);
  void EmitString(int opcode, const std::string& text);
  void EmitBinary(int start, int opcode);
  int EmitJump(int opcode);
  void EmitJumpTo(int opcode, int target);
  void PatchJump(int operand);
  void PutInt(int at, int32_t value);
  int32_t GetCodeInt(int at) const;
  // Code set aside (an index, compiled before it is used) with its lines.
  struct CutCodePiece {
    std::vector<uint8_t> bytes;
    std::vector<CodeLines::Run> lines;
  };
  void CutCode(int start, CutCodePiece& piece);
  void PasteCode(const CutCodePiece& piece);
  uint32_t CurrentLineTag() const;
  void TruncateCode(int size);
  SCRIPTVAR& Var(int i);
  uint8_t SlotKind(int slot);
  void BeginRecord(int parentLine);
  void BuildSourceRecords();

  // --- host.cpp ---
  // A variable's slot took a sprite value it did not hold: listed under the
  // sprite, so that the sprite's deletion finds it.
  void HoldSprite(int slot, SpriteHandle sprite) {
    if (slot >= 0 && slot < slotCount_) spriteSlots_.Hold(slot, sprite, stack_);
  }
  // Lists every variable that holds a sprite value (a loaded image).
  void HoldSpritesOfVariables();
  // The values from the lowest run's entry (or the variables' end) up that
  // hold one of the forgotten sprites become the integer 0.
  void ForgetInValues();

  // --- machine.cpp ---
  friend class ScriptMachine;
  struct ExternDeclaration {
    int entry;       // name-table index, -1 for none
    int parameters;  // the values it takes
  };
  // The first name-table entry that declares built-in `code`, with its
  // parameter count; read after every call of a built-in, made on the first.
  const ExternDeclaration& ExternEntry(int code) {
    if (externEntries_.empty()) MakeExternEntries();
    return externEntries_[code & 0xFF];
  }
  void MakeExternEntries();
  // The plain form of built-in `code` that the machine runs in place: the
  // host's, where the script declares the parameters it reads; else null.
  const ScriptHost::PlainBuiltin* PlainBuiltinOf(int code);
  // Made the first time a run of the function asks (MakeArgumentNames).
  const SlotName& ArgumentName(int function, int argument, bool sprite) {
    if (static_cast<size_t>(function) >= argumentNames_.size() || argumentNames_[function].names[0].empty())
      MakeArgumentNames(function);
    return argumentNames_[function].names[2 * argument + (sprite ? 1 : 0)];
  }
  void MakeArgumentNames(int function);
  // The line of a run refused for starting too deep inside other runs.
  [[gnu::cold]] void RefuseNesting(int function, int depth) const;
  // The stack operations' cases that the inline ones hand on: a pop below
  // the floor or of a text, a push onto a full stack.
  int32_t PopIntChecked();
  void PushIntGrowing(int32_t v);
  bool ValidSprite(SpriteHandle handle);
  // What the machine's translation is made from.
  ScriptTranslationInput TranslationInput();
  // Runs of array elements that a compilation declares without making them
  // (compiler.cpp): `count` slots from `first`, unassigned, of kind `kind`,
  // elements of the array whose first slot is `array`, named after `name`.
  struct PlannedSlots {
    int first;
    int count;
    uint8_t kind;
    int array;
    STRING name;
  };
  // The slots of the variables, which a compilation declares without making
  // them (compiler.cpp); made before anything reads the stack.
  void MakeSlots() {
    if (plannedCount_) MakePlannedSlots();
  }
  void MakePlannedSlots();
  int DeclaredCount() const;
  const PlannedSlots* PlannedRun(int slot) const;
  int DeclaredPlace(int slot) const;
  SCRIPTSTACK* DeclaredSlot(int slot);
  void TruncateDeclared(int count);
  static SlotName ElementName(const PlannedSlots& run, int slot);
  const SlotName& SlotNameAt(int slot);
  // --- code_image.cpp ---
  void RestoreArraySizes();

  // The value stack: slots of all variables and parameters, then computed
  // values and call frames (and below slot 0 the translation's constants).
  ScriptValues stack_;
  // The variables' slots: the stack count after a compilation or a load.
  // The machine's operations name slots below it only.
  int slotCount_ = 0;
  std::vector<PlannedSlots> plannedSlots_;
  int plannedCount_ = 0;              // their slots
  std::vector<PlannedSlots> elementRuns_;  // the runs made, for their names
  // The name table; lookups by name search from the newest entry back.
  ScriptNames names_;
  // #define names with their replacement texts, during one compilation.
  ScriptDefines defines_;
  int currentFunction_ = kNoFunction;
  SCRIPTVAR pendingFunction_;       // a new function's entry while its body compiles
  STRING fileName_;
  std::vector<uint8_t, ScriptBufferAllocator<uint8_t>> code_;
  // The code as compiled or loaded, kept by the first iff rewrite.
  std::vector<uint8_t, ScriptBufferAllocator<uint8_t>> compiledCode_;

  // Source being compiled: the text lies in source_ with room before it for
  // #define replacements and room after it for error excerpts.
  SourceText source_;
  char* cursor_ = nullptr;
  char* end_ = nullptr;
  bool cursorSet_ = false;          // a compilation from source has started
  int line_ = 0;
  int ifdefDepth_ = 0;
  int mainIndex_ = -1;
  bool noSubstitution_ = false;
  int actionSlots_[256];
  int eventSlots_[256];
  int abort_ = 0;
  bool valueExpected_ = false;

  bool referenceArgument_ = false;  // compiling an argument for a reference parameter
  int includeDepth_ = 0;
  int includes_ = 0;                // files included in this compilation
  int nesting_ = 0;                 // statements and expressions being compiled, inside each other
  int64_t replacementsLeft_ = 0;    // #define replacements this compilation may still make
  std::vector<Expansion> expansions_;
  const char* cleanCursor_ = nullptr;  // where SkipBlanks last stopped with nothing to replace
  bool compiling_ = false;

  // Per code byte while compiling: source record and line.
  CodeLines codeLines_;
  std::string nameText_;  // the name read last by ReadNameView
  std::string slotText_;  // a declared variable's slot name being written
  std::deque<CutCodePiece> cutPieces_;  // per nesting of variable accesses
  int cutDepth_ = 0;
  int record_ = 0;
  int fixedLine_ = -1;              // the #include line, for files beyond the record table
  struct RecordLink {
    int parent;
    int parentLine;
  };
  std::vector<RecordLink> recordLinks_;
  std::vector<SourceRecord> records_;

  ScriptHost* host_ = nullptr;
  int popFloor_ = 0;                // while a built-in runs: the stack count of the run that called it
  // The stack count where the outermost run going on started; INT32_MAX
  // while none runs.
  int runFloor_ = INT32_MAX;
  ScriptSpriteSlots spriteSlots_;   // the variables that hold sprites, by sprite
  std::vector<SpriteHandle> forgottenSprites_;  // deleted while a built-in runs
  std::vector<int32_t> forgottenSlots_;         // ForgetSprite's list, its memory kept
  int64_t stepLimit_ = kDefaultStepLimit;
  int64_t lastRunSteps_ = 0;
  unsigned generation_ = 0;         // counts Clear, so a run notices its code is gone
  bool plainExecution_ = false;
  int64_t interpretedOpcodes_ = 0;
  // The machine's translation of the code, made by the first run after a load.
  std::unique_ptr<ScriptTranslation> translation_;
  // The statements each way through the code is charged, made by the first
  // run after a load (both ways of running it read them).
  std::unique_ptr<ScriptStatementCounts> statementCounts_;
  // The one text of each text constant of the code (both ways of running it).
  ScriptTextConstants textConstants_;
  std::vector<ExternDeclaration> externEntries_;  // per built-in code: its first declaration
  struct ArgumentNames {
    SlotName names[6];
  };
  std::vector<ArgumentNames> argumentNames_;
};

// Called at the end of every SCRIPT::Clear (and so when a script object goes)
// with the script: what the engine keeps for a script beside it, such as the
// text files its built-ins opened, goes with it. Null: nothing is called.
extern void (*ScriptClearedHook)(SCRIPT& script);

// Built-ins push their integer results here: the value is written into the
// slot in place, and the slot keeps the buffer of the text it held (an
// integer's text is never read before it is made), so that pushing a result
// frees nothing and the next text pushed there needs no new buffer. The name
// goes, as an integer names nothing.
inline void SCRIPT::PushInt(int32_t v) {
  if (plannedCount_) MakePlannedSlots();
  const int n = stack_.Count();
  if (n >= stack_.Capacity()) return PushIntGrowing(v);
  stack_.SetCount(n + 1);
  SCRIPTSTACK& t = stack_[n];
  t.kind = SK_INT;
  t.value = v;
  t.arraySize = 1;
  if (!t.name.empty()) t.name = SlotName();
}

inline int32_t SCRIPT::PopInt() {
  if (plannedCount_) MakePlannedSlots();
  const int n = stack_.Count();
  if (n <= popFloor_ || (stack_[n - 1].kind & SK_STRING)) return PopIntChecked();
  stack_.SetCount(n - 1);
  return stack_[n - 1].value;
}
