// SCRIPTVAR: the data of one name-table entry of a script (functions, built-in
// declarations, variables, labels).
#pragma once

#include <cstdint>

#include "engine/foundation/text_string.h"

enum : uint8_t {
  SV_VARIABLE = 1,
  SV_EXTERN = 2,         // built-in declaration
  SV_FUNCTION = 3,       // script function
  SV_STRING_CONST = 4,   // named string constant
  SV_INT_CONST = 5,      // named integer constant
  SV_LABEL = 7,
  SV_PENDING_LABEL = 8,  // label that a goto used before its definition
};

// Flag bits.
enum : uint8_t {
  SV_VALUE_USED = 0x01,  // some call site uses the function's value
  SV_HAS_RETURN = 0x02,  // the function's body contains a return
};

class SCRIPTVAR {
 public:
  SCRIPTVAR() = default;
  SCRIPTVAR(uint8_t k, int32_t v) : kind(k), value(v) {}

  uint8_t kind = 0;
  uint8_t flags = 0;
  STRING text;
  // Variable: first slot; function: code address (-1: prototype only);
  // built-in: its code; label: its code position, or for a pending label the
  // position of the jump operand waiting for it; integer constant: the value.
  int32_t value = 0;
  int32_t firstParam = 0;  // functions and built-ins: first parameter slot
  int32_t count = 0;       // functions and built-ins: parameter slots; variables: elements
};
