// The later edition's run-time reports name the script file and the source
// line of the code position, through the line table the compiler keeps.
#include "engine/script/script.h"
#include "engine/script/script_log.h"

// The line whose code is shortest among those that cover the position wins:
// an included file's code lies inside the range of the file that includes it.
int SCRIPT::SourceLine(int position, STRING* file) const {
  int best = 0;
  int bestLength = 16777215;
  for (int r = static_cast<int>(records_.size()) - 1; r >= 0; --r) {
    const SourceRecord& record = records_[r];
    if (position < record.first || position > record.last) continue;
    int running = record.first;
    for (size_t i = 0; i < record.lines.size(); ++i) {
      running += record.lengths[i];
      if (running > position) {
        if (record.lengths[i] < bestLength) {
          bestLength = record.lengths[i];
          best = record.lines[i] + 1;
          if (file) *file = record.file;
        }
        break;
      }
    }
  }
  return best;
}

void SCRIPT::RuntimeError(int position, const STRING& message, int number) {
  STRING file;
  const int line = SourceLine(position, &file);
  if (line > 0)
    ScriptLog("!!!ERROR!!!SCRIPT: '%s' line %i, '%s' runtime error %i", static_cast<const char*>(file), line,
              static_cast<const char*>(message), number);
  else
    ScriptLog("!!!ERROR!!!SCRIPT: code = %i, '%s' runtime error %i", position, static_cast<const char*>(message),
              number);
}

void SCRIPT::StackError(int position, int stackIndex, const STRING& message, int number) {
  STRING file;
  const int line = SourceLine(position, &file);
  // The slot's name: the variable whose slots include it, else its kind byte.
  STRING slotName;
  for (int i = 0; i < names_.Count(); ++i) {
    const SCRIPTVAR& v = names_[i];
    if (v.kind == SV_VARIABLE && v.value <= stackIndex && stackIndex < v.value + v.count) {
      slotName = names_.GetName(i);
      break;
    }
  }
  if (slotName.IsEmpty()) {
    const int kind = stackIndex >= 0 && stackIndex < stack_.Count() ? stack_[stackIndex].kind : 0;
    slotName = Format("%i", kind);
  }
  if (line > 0)
    ScriptLog("!!!ERROR!!!SCRIPT: '%s' line %i, stack = %i(%s), '%s' stack error %i", static_cast<const char*>(file),
              line, stackIndex, static_cast<const char*>(slotName), static_cast<const char*>(message), number);
  else
    ScriptLog("!!!ERROR!!!SCRIPT: code = %i, stack = %i(%s), '%s' stack error %i", position, stackIndex,
              static_cast<const char*>(slotName), static_cast<const char*>(message), number);
}
