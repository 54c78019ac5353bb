#include "editor/dialogs/map_info_report.h"

#include <string>

#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"

namespace {


// Every entry ends so. A key holds no blank (a name is cut at its first),
// so the two blanks never occur inside one.
constexpr const char* kEntryEnd = "]  ";
constexpr int kEntryEndLength = 3;

// Calls visit(entry, key) for each entry of a key list, in order; stops
// early when visit returns false. The entry runs from its "[" to the end of
// its two blanks.
template <typename Visit>
void ForEachEntry(const STRING& list, Visit visit) {
  const std::string_view text(list.c_str(), size_t(list.Length()));
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find(kEntryEnd, at + 1);
    if (end == std::string_view::npos) return;
    const size_t next = end + kEntryEndLength;
    const STRING key(text.data() + at + 1, int(end - at - 1));
    if (!visit(at, next, key)) return;
    at = next;
  }
}

int NumberAfter(const STRING& key, const char* mark) { return key.Right(mark).ToInt(); }

// Whether the listed entry must stand after the new key.
bool ComesAfter(const STRING& entry, const STRING& key) {
  const char first = key.FirstChar();
  if (first == 'm' || first == 'h') {
    const char mark[2] = {first, 0};
    return NumberAfter(entry, mark) > NumberAfter(key, mark);
  }
  const int entryFirst = entry.Left("_").ToInt(), keyFirst = key.Left("_").ToInt();
  return entryFirst > keyFirst || (entryFirst == keyFirst && NumberAfter(entry, "_") > NumberAfter(key, "_"));
}

// A name such as "m12 guard": the letter and then a digit.
bool IsNumberedName(const STRING& name, char letter) {
  return name.FirstChar() == letter && name[1] >= '0' && name[1] <= '9';
}

// The key of a line: var1 "_" var2 in decimal.
STRING LineKey(const ACT& line) { return Format("%i_%i", line.var1, line.var2); }

// The script variables with a line break before each entry whose first number
// differs from the entry before it.
std::string BrokenByFirstNumber(const STRING& list) {
  std::string out;
  bool first = true;
  int previous = 0;
  ForEachEntry(list, [&](size_t begin, size_t end, const STRING& key) {
    const int number = key.Left("_").ToInt();
    if (!first && number != previous) out += "\r\n";
    out.append(list.c_str() + begin, end - begin);
    first = false;
    previous = number;
    return true;
  });
  return out;
}

}  // namespace

void AddSortedKey(STRING& list, const STRING& key) {
  const STRING entry = "[" + key + kEntryEnd;
  if (list.Contains("[" + key + "]")) return;
  size_t insertAt = size_t(list.Length());
  ForEachEntry(list, [&](size_t begin, size_t, const STRING& listed) {
    if (!ComesAfter(listed, key)) return true;
    insertAt = begin;
    return false;
  });
  std::string text(list.c_str(), size_t(list.Length()));
  text.insert(insertAt, entry.c_str(), size_t(entry.Length()));
  list = STRING(text.c_str(), int(text.size()));
}

void MAP_INFO::AddSprite(const SPRITE& sprite) {
  const STRING name = sprite.GetName();
  if (IsNumberedName(name, 'm')) AddSortedKey(mNames, name.Left(" "));
  if (IsNumberedName(name, 'h')) AddSortedKey(hNames, name.Left(" "));
  for (int i = 0; i < kSpriteStackCount; ++i) {
    const LIST<ACT>& stack = sprite.GetStack(i);
    for (int j = 0; j < stack.Count(); ++j) {
      const ACT& line = stack[j];
      switch (line.code) {
        case ACT_GOTO_STACK:
          if (line.var1 >= stack.Count()) ++invalidGotos;
          break;
        case ACT_SCRIPT_VAR: AddSortedKey(scriptVars, LineKey(line)); break;
        case ACT_WHILE_NOT_SCRIPT_VAR: AddSortedKey(scriptVarWaits, LineKey(line)); break;
        case ACT_SET_QUEST: AddSortedKey(questSets, LineKey(line)); break;
        case ACT_WHILE_NOT_QUEST: AddSortedKey(questWaits, LineKey(line)); break;
        case ACT_SET_DIALOG:
        case ACT_SET_FLAGMAN_DIALOG: AddSortedKey(dialogs, LineKey(line)); break;
        default: break;
      }
    }
  }
}

STRING MAP_INFO::Report() const {
  struct SECTION {
    const char* heading;
    std::string lines;
  };
  const SECTION sections[] = {
      {"SCRIPT_VAR", BrokenByFirstNumber(scriptVars)},
      {"WHILE_NOT_SCRIPT_VAR", scriptVarWaits.c_str()},
      {"SET_QUEST", questSets.c_str()},
      {"WHILE_NOT_QUEST", questWaits.c_str()},
      {"SET_DIALOG", dialogs.c_str()},
      {"mN name use", mNames.c_str()},
      {"hN name use", hNames.c_str()},
  };
  std::string report;
  for (const SECTION& s : sections) {
    if (!report.empty()) report += "\r\n\r\n";
    report += std::string("   ") + s.heading + "\r\n" + s.lines;
  }
  if (invalidGotos != 0) report += "\r\n\r\n   Invalidate ACT_GOTO_STACK " + std::to_string(invalidGotos);
  return STRING(report.c_str(), int(report.size()));
}

STRING MapInfoReport() {
  MAP_INFO info;
  if (SPRITE_COLLECTOR* index = GlobalSpriteCollector) {
    int cursor = 0;
    for (SPRITE* s = index->FirstFlagged(&cursor); s; s = index->NextFlagged(&cursor)) info.AddSprite(*s);
  }
  return info.Report();
}
