// Integer arithmetic of the script language, shared by the compiler's constant
// folding and the machine: 32-bit two's complement with wrap-around, and
// results for the cases that trap in C++ (division and remainder by zero,
// INT_MIN / -1) fixed here so that neither ever faults.
#pragma once

#include <cstdint>

#include "engine/script/opcodes.h"

// The machine's translated loop inlines these hundreds of times. A build
// that optimizes shares the copies' slots; one that does not gives each its
// own in the loop's frame, which every run nested in a built-in holds (tens
// of kilobytes a level): there they are plain calls.
#ifdef __OPTIMIZE__
#define GW_ARITH_INLINE __attribute__((always_inline)) inline
#else
#define GW_ARITH_INLINE inline
#endif

// What a script's division by zero gives.
constexpr int32_t kScriptDivideByZero = 0xfffffff;

inline int32_t ScriptWrap(uint32_t v) { return static_cast<int32_t>(v); }

// The integer result of binary opcode op (6-23) on a and b. False (and a kept)
// for a byte that is no binary opcode.
GW_ARITH_INLINE bool ScriptIntBinary(int op, int32_t a, int32_t b, int32_t* result) {
  const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
  switch (op) {
    case OP_DIV:
      if (b == 0) *result = kScriptDivideByZero;
      else if (b == -1) *result = ScriptWrap(0u - ua);
      else *result = a / b;
      return true;
    case OP_MOD:
      *result = (b == 0 || b == -1) ? 0 : a % b;
      return true;
    case OP_ADD: *result = ScriptWrap(ua + ub); return true;
    case OP_SUB: *result = ScriptWrap(ua - ub); return true;
    case OP_MUL: *result = ScriptWrap(ua * ub); return true;
    case OP_XOR: *result = a ^ b; return true;
    case OP_OR: *result = a | b; return true;
    case OP_AND: *result = a & b; return true;
    case OP_EQ: *result = a == b; return true;
    case OP_NE: *result = a != b; return true;
    case OP_LOGIC_OR: *result = (a != 0 || b != 0); return true;
    case OP_LOGIC_AND: *result = (a != 0 && b != 0); return true;
    case OP_GT: *result = a > b; return true;
    case OP_LT: *result = a < b; return true;
    case OP_GE: *result = a >= b; return true;
    case OP_LE: *result = a <= b; return true;
    case OP_SHR: *result = a >> (b & 31); return true;
    case OP_SHL: *result = ScriptWrap(ua << (b & 31)); return true;
    default:
      *result = a;
      return false;
  }
}

// The result of binary opcode op (6-23) on a and b (a for any other byte).
GW_ARITH_INLINE int32_t ScriptIntOp(int op, int32_t a, int32_t b) {
  int32_t r;
  ScriptIntBinary(op, a, b, &r);
  return r;
}

// What a division or remainder by a constant d needs (|d| at least 2): 2^64 /
// |d| rounded up, with which the quotient of every 32-bit magnitude is the
// high half of a product (exact for all of them), and no divide instruction
// runs.
inline uint64_t ScriptReciprocal(int32_t d) {
  const uint64_t magnitude = d < 0 ? 0u - static_cast<uint64_t>(static_cast<int64_t>(d)) : static_cast<uint64_t>(d);
  return UINT64_MAX / magnitude + 1;
}

// n / d or n % d (op) by the reciprocal of d: what ScriptIntOp gives, for |d|
// at least 2 (truncated toward zero, the remainder with the sign of n).
inline int32_t ScriptDivideByConstant(int op, int32_t n, int32_t d, uint64_t reciprocal) {
  const uint32_t un = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  const uint32_t ud = d < 0 ? 0u - static_cast<uint32_t>(d) : static_cast<uint32_t>(d);
  const uint32_t q = static_cast<uint32_t>((static_cast<unsigned __int128>(reciprocal) * un) >> 64);
  if (op == OP_DIV) return ScriptWrap((n < 0) != (d < 0) ? 0u - q : q);
  const uint32_t r = un - q * ud;
  return ScriptWrap(n < 0 ? 0u - r : r);
}

// The index v + c that an element record computes (v - c is translated as
// v + -c).
inline int32_t KIndexValue(int32_t v, int32_t c) {
  return ScriptWrap(static_cast<uint32_t>(v) + static_cast<uint32_t>(c));
}

// Unary opcodes 3-5.
inline int32_t ScriptIntUnary(int op, int32_t a) {
  switch (op) {
    case OP_NEG: return ScriptWrap(0u - static_cast<uint32_t>(a));
    case OP_NOT_BITS: return ~a;
    case OP_NOT: return a == 0;
    default: return a;
  }
}
