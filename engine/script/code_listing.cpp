/*
 * Renders a script as text in three parts: the code, the name table and the value-stack slots. Two
 * lookups are built from the names first, so that the walk over the code can print a function's
 * name where its body starts and put a name to a built-in's code byte. The walk decodes one
 * instruction at a time, and the length found for it decides where the next begins, so a wrong
 * length would garble the rows after it. Rows are collected in one string, which is returned.
 */
#include "engine/script/code_listing.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "engine/script/opcodes.h"
#include "engine/script/script.h"

namespace {

const char* KindName(uint8_t kind) {
  switch (kind) {
    case SV_VARIABLE: return "variable";
    case SV_EXTERN: return "extern";
    case SV_FUNCTION: return "function";
    case SV_STRING_CONST: return "string constant";
    case SV_INT_CONST: return "int constant";
    case SV_LABEL: return "label";
    case SV_PENDING_LABEL: return "pending label";
    default: return "?";
  }
}

// Escapes quotes, backslashes and control characters so that a text stays on one row: a newline
// becomes \012. Bytes from 128 up pass unchanged, which is why the test is made on an unsigned
// char.
std::string Printable(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    char b[8];
    if (c == '"' || c == '\\') out += '\\', out += *p;
    else if (c < 32 || c == 127) std::snprintf(b, sizeof b, "\\%03o", c), out += b;
    else out += *p;
  }
  return out;
}

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
  // One call adds at most 8191 characters; vsnprintf cuts the rest.
  char line[8192];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  out += line;
}

}  // namespace

std::string ListScript(SCRIPT& script) {
  std::string out;
  const uint8_t* code = script.Code();
  const int size = script.CodeSize();
  std::map<int, std::string> starts;
  std::map<int, std::string> externs;
  for (int i = 0; i < script.NameCount(); ++i) {
    const SCRIPTVAR& v = script.NameData(i);
    // A prototype without a body has value -1 and so no place in the code.
    if (v.kind == SV_FUNCTION && v.value >= 0) starts[v.value] += std::string(script.GetName(i)) + ":\n";
    // Keyed by the low byte because that is all a call emits; the first name declared for a byte
    // wins.
    if (v.kind == SV_EXTERN && !externs.count(v.value & 0xFF)) externs[v.value & 0xFF] = static_cast<const char*>(script.GetName(i));
  }
  auto slotName = [&](int32_t slot) -> std::string {
    if (slot < 0 || slot >= script.StackCount()) return "?";
    return script.StackSlot(slot).name.c_str();
  };

  Append(out, "code: %i bytes\n", size);
  int lastLine = -1;
  STRING lastFile;
  for (int pos = 0; pos < size;) {
    if (starts.count(pos)) out += starts[pos];
    const int op = code[pos];
    int length = 1;
    std::string operand;
    const char* name = OpcodeName(op);
    // Operands are stored low byte first, as EmitInt writes them: 2C 01 00 00 reads as 300.
    auto int32At = [&](int at) {
      uint32_t v = 0;
      for (int i = 3; i >= 0; --i) v = v << 8 | code[at + i];
      return static_cast<int32_t>(v);
    };
    if (op == OP_PUSH_STRING) {
      // The text runs to its zero byte: "ab" takes 4 bytes, the opcode, two characters and the
      // zero.
      const void* zero = std::memchr(code + pos + 1, 0, size - pos - 1);
      length = zero ? static_cast<int>(static_cast<const uint8_t*>(zero) - (code + pos)) + 1 : size - pos;
      operand = "\"" + Printable(std::string(reinterpret_cast<const char*>(code + pos + 1), length - 2).c_str()) + "\"";
    } else if (name && OperandBytes(op) > 0) {
      length = 1 + OperandBytes(op);
      // Taking the rest of the code as the length ends the walk here without reading past the end.
      if (pos + length > size) {
        operand = "(operand cut short)";
        length = size - pos;
      } else {
        const int32_t v = int32At(pos + 1);
        char b[64];
        switch (op) {
          case OP_IF: case OP_JUMP: case OP_IFF: case OP_AND_JUMP: case OP_OR_JUMP:
            // Jumps count from their operand, not from the opcode: at 0010 with operand 5 the
            // target is 0016.
            std::snprintf(b, sizeof b, "-> %04X", pos + 1 + v);
            operand = b;
            break;
          case OP_CALL:
            std::snprintf(b, sizeof b, "%i ", v);
            operand = b + std::string(v >= 0 && v < script.NameCount() ? static_cast<const char*>(script.GetName(v)) : "?") + "()";
            break;
          case OP_PUSH_INT: case OP_LINE:
            std::snprintf(b, sizeof b, "%i", v);
            operand = b;
            break;
          default:
            std::snprintf(b, sizeof b, "%i ", v);
            operand = b + ("(" + slotName(v) + ")");
            if (op == OP_ASSIGN_OP) {
              // A compound assignment carries its binary operator's opcode after the four slot
              // bytes.
              const char* binary = OpcodeName(code[pos + 5]);
              operand += std::string(" ") + (binary ? binary : "?");
            }
            break;
        }
      }
    } else if (!name) {
      // Extern() refuses codes that are machine opcodes, so a byte without an opcode name is taken
      // as a built-in's call, one byte long.
      name = "extern";
      operand = std::to_string(op) + (externs.count(op) ? " " + externs[op] + "()" : std::string(" (undeclared)"));
    }
    STRING file;
    const int line = script.SourceLine(pos, &file);
    char lineText[32] = "";
    // The line number is printed only where the line or file changes.
    if (line > 0 && (line != lastLine || file != lastFile)) std::snprintf(lineText, sizeof lineText, "%i", line);
    lastLine = line;
    lastFile = file;
    std::string bytes;
    // Six bytes hold a whole compound assignment; with the ".." of longer instructions they fill
    // the 20-character column exactly.
    for (int i = 0; i < length && i < 6; ++i) Append(bytes, "%02X ", code[pos + i]);
    if (length > 6) bytes += "..";
    Append(out, "  %04X %6s  %-20s %-10s %s\n", pos, lineText, bytes.c_str(), name, operand.c_str());
    pos += length;
  }

  Append(out, "names: %i\n", script.NameCount());
  for (int i = 0; i < script.NameCount(); ++i) {
    const SCRIPTVAR& v = script.NameData(i);
    Append(out, "  %4i  %-24s %-15s value %-6i first %-5i count %-4i flags %i", i,
           static_cast<const char*>(script.GetName(i)), KindName(v.kind), v.value, v.firstParam, v.count, v.flags);
    if (i == script.MainIndex()) out += "  (main)";
    // The table maps event numbers to name indexes, so finding a function's numbers means scanning
    // it.
    for (int n = 0; n < 256; ++n)
      if (script.EventSlot(n) == i) Append(out, "  (event %i)", n);
    out += "\n";
  }
  Append(out, "slots: %i\n", script.StackCount());
  for (int i = 0; i < script.StackCount(); ++i) {
    SCRIPTSTACK& s = script.StackSlot(i);
    Append(out, "  %4i  kind 0x%02X  ", i, s.kind);
    if (s.kind & SK_STRING) Append(out, "\"%s\"", Printable(s.text).c_str());
    else Append(out, "%i", s.value);
    Append(out, "  %s", s.name.c_str());
    for (int n = 0; n < 256; ++n)
      if (script.ActionSlot(n) == i) Append(out, "  (Action%i)", n);
    out += "\n";
  }
  return out;
}
