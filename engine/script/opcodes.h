// The byte code of map scripts: one table of the machine's own opcodes with
// the operands that follow each one in the code. An int operand is 4 bytes,
// little-endian; a jump operand is relative to the position of the operand
// itself; a text operand is the bytes of the text and one zero byte. Every
// other byte value (0, 27, 46-255) calls the built-in function of that code.
#pragma once

#include <cstdint>

enum SCRIPT_OPCODE : uint8_t {
  OP_PUSH_INT = 1,        // int value          push an integer ("int const")
  OP_PUSH_STRING = 2,     // text, 0            push a text ("str const")
  OP_NEG = 3,             //                    top = -top
  OP_NOT_BITS = 4,        //                    top = ~top
  OP_NOT = 5,             //                    top = !top
  OP_DIV = 6,             //                    binary operators 6-23: second = second op top, pop
  OP_MOD = 7,
  OP_ADD = 8,
  OP_SUB = 9,
  OP_XOR = 10,
  OP_OR = 11,
  OP_AND = 12,
  OP_EQ = 13,
  OP_LOGIC_OR = 14,
  OP_GT = 15,
  OP_LT = 16,
  OP_GE = 17,
  OP_LE = 18,
  OP_MUL = 19,
  OP_NE = 20,
  OP_LOGIC_AND = 21,
  OP_SHR = 22,
  OP_SHL = 23,
  OP_IF = 24,             // jump               pop; zero: jump. Statement boundary
  OP_LINE = 25,           // int line           end of a statement (line from 1)
  OP_DROP = 26,           //                    pop
  OP_JUMP = 28,           // jump               jump
  OP_IFF = 29,            // jump               test that rewrites itself into a jump once true
  OP_CALL = 30,           // int entry          call the script function of that name-table entry
  OP_RETURN = 31,         //                    return (the top, when any, is the value)
  OP_POST_INC = 32,       // int slot           variable operations 32-39 on the variable whose
  OP_POST_DEC = 33,       // int slot             first value-stack slot is the operand
  OP_PRE_INC = 34,        // int slot
  OP_PRE_DEC = 35,        // int slot
  OP_PUSH_VAR = 36,       // int slot
  OP_ADDRESS = 37,        // int slot           push a handle of the element's storage
  OP_ASSIGN = 38,         // int slot
  OP_ASSIGN_OP = 39,      // int slot, byte op  compound assignment with binary opcode op
  OP_INDEX = 40,          //                    pop the index of the next variable operation
  OP_TO_STRING = 41,      //                    (string)
  OP_TO_INT = 42,         //                    (int)
  OP_TO_SPRITE = 43,      //                    (sprite)
  OP_AND_JUMP = 44,       // jump               &&: top zero: jump (top stays)
  OP_OR_JUMP = 45,        // jump               ||: top non-zero: jump (top stays)
};

// Whether a byte is one of the machine's own opcodes rather than a built-in
// call. Built-in declarations may not claim these codes.
inline bool IsMachineOpcode(int code) {
  return code >= 1 && code <= 45 && code != 27;
}

// Size of an opcode with its operands, for walking code; 0 for the opcodes with
// a text operand, whose size depends on the text.
inline int OperandBytes(int op) {
  switch (op) {
    case OP_PUSH_INT: case OP_IF: case OP_LINE: case OP_JUMP: case OP_IFF: case OP_CALL:
    case OP_POST_INC: case OP_POST_DEC: case OP_PRE_INC: case OP_PRE_DEC: case OP_PUSH_VAR:
    case OP_ADDRESS: case OP_ASSIGN: case OP_AND_JUMP: case OP_OR_JUMP:
      return 4;
    case OP_ASSIGN_OP:
      return 5;
    default:
      return 0;
  }
}

inline const char* OpcodeName(int op) {
  switch (op) {
    case OP_PUSH_INT: return "push_int";
    case OP_PUSH_STRING: return "push_str";
    case OP_NEG: return "neg";
    case OP_NOT_BITS: return "bitnot";
    case OP_NOT: return "not";
    case OP_DIV: return "div";
    case OP_MOD: return "mod";
    case OP_ADD: return "add";
    case OP_SUB: return "sub";
    case OP_XOR: return "xor";
    case OP_OR: return "or";
    case OP_AND: return "and";
    case OP_EQ: return "eq";
    case OP_LOGIC_OR: return "lor";
    case OP_GT: return "gt";
    case OP_LT: return "lt";
    case OP_GE: return "ge";
    case OP_LE: return "le";
    case OP_MUL: return "mul";
    case OP_NE: return "ne";
    case OP_LOGIC_AND: return "land";
    case OP_SHR: return "shr";
    case OP_SHL: return "shl";
    case OP_IF: return "if";
    case OP_LINE: return "line";
    case OP_DROP: return "drop";
    case OP_JUMP: return "jump";
    case OP_IFF: return "iff";
    case OP_CALL: return "call";
    case OP_RETURN: return "return";
    case OP_POST_INC: return "post_inc";
    case OP_POST_DEC: return "post_dec";
    case OP_PRE_INC: return "pre_inc";
    case OP_PRE_DEC: return "pre_dec";
    case OP_PUSH_VAR: return "push_var";
    case OP_ADDRESS: return "address";
    case OP_ASSIGN: return "assign";
    case OP_ASSIGN_OP: return "assign_op";
    case OP_INDEX: return "index";
    case OP_TO_STRING: return "to_string";
    case OP_TO_INT: return "to_int";
    case OP_TO_SPRITE: return "to_sprite";
    case OP_AND_JUMP: return "and_jump";
    case OP_OR_JUMP: return "or_jump";
    default: return nullptr;
  }
}
