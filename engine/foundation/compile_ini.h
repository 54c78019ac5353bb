// The declarations the typed-ini compiler (RESOURCE::CompileIni) keeps while
// it reads a section: typed variables with element counts, and constants.
#pragma once

#include <cstdint>

#include "engine/foundation/text_string.h"

// Type codes of declared variables; for the integer types the code is also
// the width in bytes of one element.
constexpr uint16_t INIVAR_CHAR = 0;
constexpr uint16_t INIVAR_BYTE = 1;
constexpr uint16_t INIVAR_WORD = 2;
constexpr uint16_t INIVAR_DWORD = 4;
constexpr uint16_t INIVAR_FILE = 5;
constexpr uint16_t INIVAR_STRING = 6;
constexpr uint16_t INIVAR_FLOAT = 7;

struct INIVAR {
  uint16_t type = INIVAR_CHAR;
  uint16_t count = 1;  // elements; a declared count is taken modulo 65536, and 0 becomes 1
};

struct CONSTVAR {
  STRING text;    // as written
  int value = 0;  // the text read as an integer (0x.. read as hexadecimal), 0 when it holds no number
};
