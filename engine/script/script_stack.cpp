#include "engine/script/script_stack.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <new>
#include <utility>

#include "engine/foundation/error_log.h"
#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_work.h"

#include "engine/script/script_arith.h"
#include "engine/script/script_log.h"

int32_t SCRIPTSTACK::GetInt() const {
  if (kind & SK_STRING) {
    if (!text.IsNumber()) {
      // "'%s' assigns a string to an int variable: '%s'"
      ScriptLog("!!!ERROR!!!SCRIPT: '%s' \xef\xf0\xe8\xf1\xe2\xe0\xe8\xe2\xe0\xed\xe8\xe5 "
                "\xef\xe5\xf0\xe5\xec\xe5\xed\xed\xee\xe9 int \xf1\xf2\xf0\xee\xea\xe8 '%s'",
                name.c_str(), static_cast<const char*>(text));
    }
    return text.ToInt();
  }
  return value;
}

void ScriptAppendText(STRING& to, const STRING& piece) {
  script_work::Steps(script_work::kTextSteps);
  to += piece;
}

void ScriptJoinTexts(STRING& to, const STRING& a, const STRING& b) {
  script_work::Steps(script_work::kTextSteps);
  // Nothing joined on: the left text itself, copied no more than an append
  // of nothing copies it.
  if (b.IsEmpty()) {
    to = a;
    return;
  }
  STRING joined(a, b);
  to = std::move(joined);
}

void ScriptNumberText(STRING& to, int32_t n) {
  script_work::Steps(script_work::kTextSteps);
  char digits[16];
  *std::to_chars(digits, digits + sizeof digits - 1, n).ptr = 0;
  to = digits;
}

const STRING& SCRIPTSTACK::GetString() {
  if (kind & SK_INT) ScriptNumberText(text, value);
  return text;
}

void SCRIPTSTACK::Increment() {
  kind &= static_cast<uint8_t>(~SK_SPRITE);
  if (kind & (SK_INT | SK_REFERENCE)) value = ScriptWrap(static_cast<uint32_t>(value) + 1u);
}

void SCRIPTSTACK::Decrement() {
  kind &= static_cast<uint8_t>(~SK_SPRITE);
  if (kind & (SK_INT | SK_REFERENCE)) value = ScriptWrap(static_cast<uint32_t>(value) - 1u);
}

void SCRIPTSTACK::BinaryOp(int op, const SCRIPTSTACK& other) {
  if (BothStrings(other)) {
    switch (op) {
      case OP_ADD:
        ScriptAppendText(text, other.text);
        return;
      case OP_SUB:
        text.Replace(other.text, "");
        return;
      case OP_EQ:
        SetInt(text == other.text ? 1 : 0);
        return;
      case OP_NE:
        SetInt(text != other.text ? 1 : 0);
        return;
      default:
        break;
    }
  }
  const int32_t right = other.GetInt();
  const int32_t left = (kind & SK_STRING) ? text.ToInt() : value;
  int32_t result;
  if (!ScriptIntBinary(op, left, right, &result)) ScriptLog("!!!ERROE!!!SCRIPT::Unknown Binary command %i", op);
  SetInt(result);
}

ScriptValues::~ScriptValues() { Free(); }

void ScriptValues::Free() {
  if (!memory_) return;
  for (int i = -room_; i < capacity_; ++i) base_[i].~SCRIPTSTACK();
  ::operator delete(memory_);
  ScriptBudget::Give(MemoryBytes(room_, held_));
  memory_ = base_ = nullptr;
  room_ = constants_ = count_ = capacity_ = held_ = 0;
}

bool ScriptValues::Rebuild(int room, int held, bool refusable) {
  if (room > (INT32_MAX - 4) / 2 || held > (INT32_MAX - 4) / 2 - room) {
    if (refusable && ScriptBudget::RefuseRun()) return false;
    FatalStop("!!!ERROR!!!SCRIPT: the value stack cannot grow past %i values", capacity_);
  }
  const size_t bytes = MemoryBytes(room, held);
  if (!refusable) ScriptBudget::Hold(bytes);
  else if (!ScriptBudget::Take(bytes)) return false;
  void* memory = ::operator new(bytes, std::nothrow);
  if (!memory) {
    ScriptBudget::Give(bytes);
    if (refusable && ScriptBudget::RefuseRun()) return false;
    FatalStop("!!!ERROR!!!SCRIPT: Not enough memory for %i values", room + held);
  }
  SCRIPTSTACK* records0 = static_cast<SCRIPTSTACK*>(memory);
  SCRIPTSTACK* base = records0 + room;
  for (int i = 1; i <= room; ++i) {
    if (i <= constants_) new (base - i) SCRIPTSTACK(std::move(base_[-i]));
    else new (base - i) SCRIPTSTACK();
  }
  for (int i = 0; i < capacity_; ++i) new (base + i) SCRIPTSTACK(std::move(base_[i]));
  if (memory_) {
    for (int i = -room_; i < capacity_; ++i) base_[i].~SCRIPTSTACK();
    ::operator delete(memory_);
    ScriptBudget::Give(MemoryBytes(room_, held_));
  }
  memory_ = records0;
  base_ = base;
  room_ = room;
  held_ = held;
  return true;
}

void ScriptValues::Make(int n) {
  for (; capacity_ < n; ++capacity_) new (base_ + capacity_) SCRIPTSTACK();
}

bool ScriptValues::Reserve(int n) {
  if (n <= capacity_) return true;
  const int doubled = capacity_ <= (INT32_MAX - 4) / 2 ? capacity_ * 2 + 4 : n;
  int wanted = n > doubled ? n : doubled;
  if (n > held_) {
    // Near the budget the memory grows as far as the budget leaves room for
    // (once, not a value at a time); less than asked is refused.
    if (!ScriptBudget::Fits(MemoryBytes(room_, wanted))) {
      const int64_t fit = ScriptBudget::Left() / int64_t(sizeof(SCRIPTSTACK)) - room_;
      wanted = fit > n ? int(fit < wanted ? fit : wanted) : n;
    }
    if (!Rebuild(room_, wanted, true)) return false;
  }
  // Within the memory, records are made a quarter more at a time, not
  // doubled, so that little of it is touched before it is used.
  const int step = capacity_ + capacity_ / 4 + 16;
  Make(std::min(held_, std::max(n, std::min(wanted, step))));
  return true;
}

void ScriptValues::Grow(const SCRIPTSTACK& v) {
  const SCRIPTSTACK copy(v);  // the value may be one of the stack's own
  if (!Reserve(count_ + 1)) return;
  base_[count_++] = copy;
}

void ScriptValues::Clear() {
  if (held_ > kKeptCapacity) {
    // A large stack goes with its script.
    Free();
    return;
  }
  for (int i = -constants_; i < capacity_; ++i) base_[i] = SCRIPTSTACK();
  constants_ = 0;
  count_ = 0;
}

int32_t ScriptValues::AddConstant(const SCRIPTSTACK& v) {
  // The translation's constants come from the code, which is bounded: they
  // are counted, never refused.
  if (constants_ >= room_) Rebuild(room_ * 2 + 16, held_, false);
  ++constants_;
  base_[-constants_] = v;
  return -constants_;
}
