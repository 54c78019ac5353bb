/*
 * Holds the life cycle of a script object, its error report, and the checked value-stack
 * operations that built-ins use to take arguments and give results. Variables occupy the bottom
 * slots of the same stack that carries computed values, so the operations that touch values first
 * turn planned slots into real ones. Pops stop at popFloor_, which keeps a built-in off the values
 * beneath its own. The inline PushInt and PopInt of the header handle the common case and fall
 * back here for a full stack, a text on top or a pop at the floor.
 */
#include "engine/script/script.h"

#include <cstring>
#include <utility>

#include "engine/foundation/edition.h"
#include "engine/script/machine_code.h"
#include "engine/script/machine.h"
#include "engine/script/script_log.h"

void (*ScriptClearedHook)(SCRIPT& script) = nullptr;

SCRIPT::SCRIPT() {
  // -1 marks a number without a slot, since 0 is a real slot index.
  for (int i = 0; i < 256; ++i) actionSlots_[i] = eventSlots_[i] = -1;
}

SCRIPT::~SCRIPT() { Clear(); }

void SCRIPT::SetHost(ScriptHost* host) {
  if (host != host_) translation_.reset();
  host_ = host;
}

// The buffers keep their room for the next script.
void SCRIPT::Clear() {
  code_.clear();
  compiledCode_.clear();
  source_.clear();
  stack_.Clear();
  slotCount_ = 0;
  plannedSlots_.clear();
  plannedCount_ = 0;
  elementRuns_.clear();
  names_.Clear();
  defines_.Clear();
  ifdefDepth_ = 0;
  mainIndex_ = -1;
  cursor_ = end_ = nullptr;
  cursorSet_ = false;
  noSubstitution_ = false;
  abort_ = 0;
  valueExpected_ = false;
  currentFunction_ = kNoFunction;
  for (int i = 0; i < 256; ++i) actionSlots_[i] = eventSlots_[i] = -1;
  referenceArgument_ = false;
  includeDepth_ = 0;
  includes_ = 0;
  popFloor_ = 0;
  nesting_ = 0;
  replacementsLeft_ = 0;
  expansions_.clear();
  cleanCursor_ = nullptr;
  codeLines_.Clear();
  cutDepth_ = 0;
  records_.clear();
  recordLinks_.clear();
  externEntries_.clear();
  translation_.reset();
  statementCounts_.reset();
  textConstants_.Clear();
  argumentNames_.clear();
  spriteSlots_.Clear();
  forgottenSprites_.clear();
  ++generation_;
  // Runs last, so the hook meets a script already emptied; the destructor gets here through Clear
  // while the members still exist.
  if (ScriptClearedHook) ScriptClearedHook(*this);
}

void SCRIPT::Error(int kind, const STRING& text, int number) {
  ScriptReport(Format("SCRIPT '%s' line %i", static_cast<const char*>(fileName_), line_ + 1), kind, text, number);
  // Without a compilation from source only the report line is written, and abort_ stays as it was.
  if (!cursorSet_) return;
  abort_ = 1;
  if (source_.empty() || cursor_ == nullptr) return;
  // 60 characters around the cursor, and a caret under the cursor's character.
  const char* begin = source_.data();
  const char* limit = begin + source_.size();
  char excerpt[61];
  for (int i = 0; i < 60; ++i) {
    // Index 30 is the cursor's own character, matching the caret's column. With the cursor 5
    // characters into the buffer, indexes 0 to 24 fall before its start and print as blanks.
    const char* p = cursor_ - 30 + i;
    char c = (p >= begin && p < limit) ? *p : ' ';
    // One character replaces one, so the caret stays aligned.
    if (c == '\n' || c == '\r' || c == '\t') c = '?';
    excerpt[i] = c;
  }
  excerpt[60] = 0;
  char caret[61];
  std::memset(caret, ' ', 60);
  caret[30] = '^';
  caret[60] = 0;
  ScriptReport("SCRIPT", SCRIPT_ERR_GENERAL, excerpt, 0);
  ScriptReport("SCRIPT", SCRIPT_ERR_GENERAL, caret, 0);
}

// --- value stack ---

int SCRIPT::StackCount() const { return DeclaredCount(); }

SCRIPTSTACK& SCRIPT::StackSlot(int i) {
  MakeSlots();
  SlotNameAt(i);
  return stack_[i];
}

std::string SCRIPT::TranslationListing() const { return translation_ ? translation_->Listing() : std::string(); }

int SCRIPT::NameCount() const { return names_.Count(); }

STRING SCRIPT::GetName(int i) const { return names_.GetName(i); }

const SCRIPTVAR& SCRIPT::NameData(int i) const { return names_[i]; }

int SCRIPT::FindName(const STRING& name) const { return names_.Find(name); }

// A value the stack has no room for (refused by the budget) is dropped.
void SCRIPT::PushIntGrowing(int32_t v) {
  MakeSlots();
  // Slots still planned after MakeSlots mean the variables have no storage yet, so the value is
  // dropped. After a successful Reserve, PushInt finds room and does not come back here.
  if (plannedCount_ || !stack_.Reserve(stack_.Count() + 1)) return;
  PushInt(v);
}

void SCRIPT::PushInt(int32_t v, const char* name) {
  MakeSlots();
  stack_.Push(SCRIPTSTACK(v, SlotName(name)));
}

void SCRIPT::PushString(const STRING& text) {
  MakeSlots();
  stack_.Push(SCRIPTSTACK(text, SlotName()));
}

void SCRIPT::PushString(const STRING& text, const char* name) {
  MakeSlots();
  stack_.Push(SCRIPTSTACK(text, SlotName(name)));
}

void SCRIPT::PushSprite(SpriteHandle sprite, const char* name) {
  MakeSlots();
  // A dead handle is stored as 0, which PopSprite later accepts without a report.
  stack_.Push(SCRIPTSTACK::Sprite(ValidSprite(sprite) ? sprite : 0, SlotName(name)));
}

// Pops below the bottom of the stack, or while a built-in runs below the
// values of the run that called it (a built-in that takes more than its
// declaration gives), read nothing: they give 0 or the empty text, and the
// script's variables and the values of outer runs stay.
bool SCRIPT::StackEmpty() const {
  if (DeclaredCount() > popFloor_) return false;
  ScriptLog("!!!ERROR!!!SCRIPT: pop from an empty stack");
  return true;
}

int32_t SCRIPT::PopIntChecked() {
  const int n = stack_.Count();
  if (n <= popFloor_ && StackEmpty()) return 0;
  const SCRIPTSTACK& top = stack_[n - 1];
  // The value is read before the count drops, as top refers into the stack.
  const int32_t v = (top.kind & SK_STRING) ? top.GetInt() : top.value;
  stack_.SetCount(n - 1);
  return v;
}

// A string value gives its buffer to the caller instead of a copy: the slot
// is popped, and whatever is pushed there next writes its own text.
STRING SCRIPT::PopString() {
  MakeSlots();
  const int n = stack_.Count();
  if (n <= popFloor_ && StackEmpty()) return STRING();
  SCRIPTSTACK& top = stack_[n - 1];
  // An integer's slot may still hold the text of an earlier value, because the inline PushInt
  // leaves that buffer in place; its text therefore comes from GetString.
  STRING text = (top.kind & SK_INT) ? STRING(top.GetString()) : std::move(top.text);
  stack_.SetCount(n - 1);
  return text;
}

SpriteHandle SCRIPT::PopSprite() {
  MakeSlots();
  if (StackEmpty()) return 0;
  const SCRIPTSTACK& top = stack_[stack_.Count() - 1];
  const int32_t v = top.GetInt();
  const bool sprite = top.IsSprite();
  stack_.SetCount(stack_.Count() - 1);
  // Zero of any kind passes silently as no sprite. A plain integer 7 is removed from the stack,
  // reported with its number, and gives 0.
  if (v != 0 && (!sprite || !ValidSprite(v))) {
    ScriptReport("SCRIPT", SCRIPT_ERR_GENERAL,
                 IsLaterEdition() ? "this variable is not sprite" : "this variable is not unit", v);
    return 0;
  }
  return v;
}

void SCRIPT::CallPlain(const ScriptHost::PlainBuiltin& builtin) {
  SCRIPTSTACK values[ScriptHost::kPlainArguments];
  const int count = static_cast<int>(std::strlen(builtin.arguments));
  // The last argument is on top, so filling runs backwards: for "is", PopString fills values[1]
  // first, then PopInt fills values[0].
  for (int i = count - 1; i >= 0; --i) {
    if (builtin.arguments[i] == 's') {
      values[i].text = PopString();
      values[i].kind = SK_STRING;
    } else {
      values[i].value = PopInt();
      values[i].kind = SK_INT;
    }
  }
  builtin.run(values);
  // The built-in leaves its result in values[0], over its first argument, and the kind it sets
  // there picks the push.
  if (values[0].kind & SK_STRING)
    PushString(values[0].text);
  else
    PushInt(values[0].value);
}

bool SCRIPT::IsTopString() const { return stack_.Count() > 0 && stack_[stack_.Count() - 1].IsString(); }

bool SCRIPT::ValidSprite(SpriteHandle handle) {
  // Without a host no handle counts as live.
  return handle != 0 && host_ != nullptr && host_->IsLiveSprite(handle);
}

SCRIPTSTACK* SCRIPT::ResolveStorage(int32_t handle) {
  // The top byte carries the tag and the low 24 bits the slot: 0x5C000005 names slot 5. Other
  // integers give null before any slots are made.
  if ((handle & ~0x00FFFFFF) != kStorageTag) return nullptr;
  MakeSlots();
  const int element = handle & 0x00FFFFFF;
  // Only variable slots qualify; computed values above slotCount_ cannot be reached by a handle.
  if (element >= slotCount_ || element >= stack_.Count()) return nullptr;
  return &stack_[element];
}
