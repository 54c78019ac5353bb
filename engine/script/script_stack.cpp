#include "engine/script/script_stack.h"

#include <cstdio>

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

const STRING& SCRIPTSTACK::GetString() {
  if (kind & SK_INT) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
    text = digits;
  }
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
        text += other.text;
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
