/*
 * Turns input events into game actions through a table of 32 actions with four slots each, and
 * carries that table to and from a text file. Load splits a line into action, event and key texts,
 * resolves them through the name tables and fills slots with AddMapping; Save walks the table and
 * writes the names back. A rebinding by the player runs from SetKeyWait to AssignWaitingKey, which
 * also takes the binding away from conflicting actions. For a lookup FindFirstAction collects the
 * matches and FindNextAction hands them out up to IA_NONE.
 */
#include "engine/input/input_map.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/foundation/error_log.h"
#include "engine/foundation/file_utils.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

qInputMap InputMap;

INPUT_MAPPING qInputMap::table_[INPUT_ACTION_COUNT][MAX_MAPPNG_CNT];
int qInputMap::keyWaitAction_ = IA_NONE;
// Has a meaning only while keyWaitAction_ names an action; the end of a wait leaves the old slot
// number here.
int qInputMap::m_iKeyWaitNum = 0;

// The IA_NONE row must stay first: action 25 has an empty name too, and ActionByName takes the
// first match, so an empty text gives IA_NONE and not 25. Actions 27 to 31 have no row, so Save
// leaves their bindings out.
const INPUT_ACTION_NAME InputActionNames[27] = {
    {IA_NONE, 0, ""},
    {1, 1, "IA_MOVE_UP"},
    {2, 1, "IA_MOVE_DOWN"},
    {3, 1, "IA_MOVE_LEFT"},
    {4, 1, "IA_MOVE_RIGHT"},
    {5, 1, "IA_ATTACK_COORD"},
    {6, 1, "IA_MOVE_TO_COORD"},
    {7, 0, "IA_WPN_PREV"},
    {8, 0, "IA_WPN_NEXT"},
    {9, 0, "IA_WPN_0"},
    {10, 0, "IA_WPN_1"},
    {11, 0, "IA_WPN_2"},
    {12, 0, "IA_WPN_3"},
    {13, 0, "IA_WPN_4"},
    {14, 0, "IA_WPN_5"},
    {15, 0, "IA_FLASH"},
    {16, 0, "IA_CAR_ESCAPE"},
    {17, 0, "IA_RELOAD_WPN"},
    {18, 0, "IA_SHOW_INVENTORY"},
    {19, 0, "IA_SHOW_CHARSCREEN"},
    {20, 0, "IA_SHOW_STATEBAR"},
    {21, 0, "IA_SCREENSHOT"},
    {22, 0, "IA_SHOW_DEBUG_CONSOLE"},
    {23, 0, "IA_SKIP_DIALOG"},
    {24, 0, "IA_BOSS"},
    {25, 0, ""},
    {26, 0, "IA_SHOW_LOG"},
};

// Code 57 has no row, so a binding to it can stand in the table but is neither written by Save nor
// accepted by Load.
const INPUT_CODE_NAME InputEventNames[34] = {
    {IM_NONE, ""},
    {72, "IM_KEYDOWN"},
    {32, "IM_ALT"},
    {33, "IM_CTRL"},
    {34, "IM_SHIFT"},
    {38, "IM_JOYBUTTON00"},
    {39, "IM_JOYBUTTON01"},
    {40, "IM_JOYBUTTON02"},
    {41, "IM_JOYBUTTON03"},
    {42, "IM_JOYBUTTON04"},
    {43, "IM_JOYBUTTON05"},
    {44, "IM_JOYBUTTON06"},
    {45, "IM_JOYBUTTON07"},
    {46, "IM_JOYBUTTON08"},
    {47, "IM_JOYBUTTON09"},
    {48, "IM_JOYBUTTON10"},
    {49, "IM_JOYBUTTON11"},
    {50, "IM_JOYBUTTON12"},
    {51, "IM_JOYBUTTON13"},
    {52, "IM_JOYBUTTON14"},
    {53, "IM_JOYBUTTON15"},
    {54, "IM_SPACE"},
    {73, "IA_MOUSEWHEEL"},
    {62, "IM_MOUSEWHEELUP"},
    {63, "IM_MOUSEWHEELDOWN"},
    {56, "IM_LBUTTONCLICK"},
    {61, "IM_RBUTTONCLICK"},
    {59, "IM_MBUTTONCLICK"},
    {35, "IM_LBUTTONDOWN"},
    {37, "IM_RBUTTONDOWN"},
    {36, "IM_MBUTTONDOWN"},
    {55, "IM_LBUTTONUP"},
    {60, "IM_RBUTTONUP"},
    {58, "IM_MBUTTONUP"},
};

// The names must be in capitals, because KeyFromText raises its text to capitals before comparing;
// action and event names are compared exactly as written.
const INPUT_CODE_NAME InputKeyNames[31] = {
    {1, "LBUTTON"},  {2, "RBUTTON"},   {37, "LEFT"},  {39, "RIGHT"},  {38, "UP"},    {40, "DOWN"},
    {45, "INSERT"},  {46, "DELETE"},   {36, "HOME"},  {35, "END"},    {33, "PGUP"},  {34, "PGDN"},
    {16, "SHIFT"},   {17, "CTRL"},     {13, "RETURN"}, {9, "TAB"},    {112, "F1"},   {113, "F2"},
    {114, "F3"},     {115, "F4"},      {116, "F5"},   {117, "F6"},    {118, "F7"},   {119, "F8"},
    {120, "F9"},     {121, "F10"},     {122, "F11"},  {123, "F12"},   {32, "SPACE"}, {8, "BACKSPACE"},
    {18, "ALT"},
};

namespace {

constexpr int kEscape = 27;
constexpr int kLineLength = 200;
// The largest bindings file read: every action bound in every slot takes a
// few kilobytes.
constexpr unsigned long long kMaxFileBytes = 1u << 20;

// The first entry of the table with exactly this name; IA_NONE/IM_NONE for
// the empty name (the tables' first entry) or an unknown one.
int ActionByName(const std::string& name) {
  for (const INPUT_ACTION_NAME& a : InputActionNames)
    if (name == a.name) return a.number;
  return IA_NONE;
}

int EventByName(const std::string& name) {
  for (const INPUT_CODE_NAME& e : InputEventNames)
    if (name == e.name) return e.code;
  return IM_NONE;
}

const char* ActionName(int action) {
  for (const INPUT_ACTION_NAME& a : InputActionNames)
    if (a.number == action) return a.name;
  return "";
}

const char* EventName(int event) {
  if (event == IM_NONE) return "";
  for (const INPUT_CODE_NAME& e : InputEventNames)
    if (e.code == event) return e.name;
  return "";
}

void LogLine(const char* format, const STRING& file, int line, const std::string& what) {
  if (ErrorLog) ErrorLog->Log(format, file.c_str(), line, what.c_str());
}

}  // namespace

STRING KeyToText(int key) {
  for (const INPUT_CODE_NAME& k : InputKeyNames)
    if (k.code == key) return STRING(k.name);
  if (key == 0) return STRING("0");
  // Only values that fit a signed char are quoted: 65 gives 'A', while 192 becomes -64 in the
  // cast, differs and takes the bracket form.
  if (static_cast<signed char>(key) == key) return Format("'%c'", key);
  // The semicolon starts a comment for Load, so the character after it only helps a human reader;
  // of the line for key 192, [192] and a tab remain, and KeyFromText trims the tab.
  return Format("[%d]\t;%c", key, key);
}

// Writes *key only when it returns true; the pointer must not be null.
bool KeyFromText(const char* text, int* key) {
  std::string s = text ? text : "";
  for (char& c : s) c = static_cast<char>(plat::Cp1251ToUpper(static_cast<unsigned char>(c)));
  while (!s.empty() && std::strchr(" \t\r\n", s.back())) s.pop_back();
  if (s.empty()) return false;
  // Whole names come before the single-character forms, or F1 would be read as its first letter,
  // 70.
  for (const INPUT_CODE_NAME& k : InputKeyNames) {
    if (s == k.name) {
      *key = k.code;
      return true;
    }
  }
  // The quotes tell a digit from zero: '0' in quotes gives 48, a bare 0 gives key 0, as bindings
  // without a key need. The last branch takes the first character of whatever is left, so a bare W
  // gives 87.
  if (s.size() >= 3 && s[0] == '\'' && s[2] == '\'') {
    *key = static_cast<unsigned char>(s[1]);
  } else if (s == "0") {
    *key = 0;
  } else if (s.size() >= 3 && s.front() == '[' && s.back() == ']') {
    errno = 0;
    long v = std::strtol(s.c_str() + 1, nullptr, 10);
    // Where long is wider than 32 bits, the cast below would otherwise cut a huge number down to
    // some unrelated key.
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    *key = static_cast<int>(v);
  } else {
    *key = static_cast<unsigned char>(s[0]);
  }
  return true;
}

bool qInputMap::AddMapping(int action, int event, int key) {
  INPUT_MAPPING binding;
  binding.event = event;
  binding.key = key;
  if (binding.IsEmpty()) return false;
  if (action < 0 || action >= INPUT_ACTION_COUNT) {
    if (ErrorLog) ErrorLog->Log("!!!ERROR!!! INPUT_MAP: no action %i for a binding", action);
    return false;
  }
  INPUT_MAPPING* slots = table_[action];
  // All four slots are compared before a free one is sought, since ClearConflicts can leave gaps:
  // with slot 0 empty and the same binding in slot 2, filling at once would store it twice.
  for (int s = 0; s < MAX_MAPPNG_CNT; ++s)
    if (slots[s] == binding) return false;
  for (int s = 0; s < MAX_MAPPNG_CNT; ++s) {
    if (slots[s].IsEmpty()) {
      slots[s] = binding;
      return true;
    }
  }
  if (ErrorLog)
    ErrorLog->Log("!!!ERROR!!! INPUT_MAP: action %i already has %i bindings, %s %i left out", action, MAX_MAPPNG_CNT,
                  EventName(event), key);
  return false;
}

// Both event and key must match. The result list belongs to the object, so a new lookup drops what
// is left of the previous one.
int qInputMap::FindFirstAction(int event, int key) {
  INPUT_MAPPING wanted;
  wanted.event = event;
  wanted.key = key;
  int n = 0;
  for (int a = 0; a < INPUT_ACTION_COUNT; ++a)
    for (int s = 0; s < MAX_MAPPNG_CNT; ++s)
      if (table_[a][s] == wanted) results_[n++] = a;
  // With all 128 slots matching, the end mark lands at index 128, the last of the array.
  results_[n] = IA_NONE;
  readPos_ = 0;
  return FindNextAction();
}

int qInputMap::FindNextAction() {
  const int a = results_[readPos_];
  // The position stays on the end mark, so further calls keep giving IA_NONE.
  if (a != IA_NONE) ++readPos_;
  return a;
}

void qInputMap::SetKeyWait(int action, int slot) {
  // AssignWaitingKey indexes the table with these two values unchecked, so they must be held in
  // range here.
  if (action < 0 || action >= INPUT_ACTION_COUNT || slot < 0 || slot >= MAX_MAPPNG_CNT) {
    if (ErrorLog) ErrorLog->Log("!!!ERROR!!! INPUT_MAP: no binding slot %i of action %i to wait for", slot, action);
    return;
  }
  keyWaitAction_ = action;
  m_iKeyWaitNum = slot;
}

bool qInputMap::IsWaitingForKey() const { return keyWaitAction_ != IA_NONE; }

void qInputMap::AssignWaitingKey(int event, int key) {
  if (!IsWaitingForKey()) return;
  if (!(event == IM_KEYDOWN && key == kEscape)) {
    INPUT_MAPPING binding;
    binding.event = event;
    binding.key = key;
    // Must come before the slot is written: the search covers the waiting action as well and could
    // empty the new binding again.
    ClearConflicts(binding, keyWaitAction_);
    table_[keyWaitAction_][m_iKeyWaitNum] = binding;
  }
  keyWaitAction_ = IA_NONE;
}

// The order of the arguments does not matter: 18 and 16 are sorted to 16 and 18 and may share,
// while 17 and 18 may not. An ordinary action does not share with itself, so ClearConflicts also
// removes duplicates from its own slots.
bool qInputMap::CanShare(int a, int b) {
  if (a == IA_SHOW_DEBUG_CONSOLE || b == IA_SHOW_DEBUG_CONSOLE) return true;
  const int low = a < b ? a : b, high = a < b ? b : a;
  return low == IA_CAR_ESCAPE && (high == IA_RELOAD_WPN || high == IA_SHOW_INVENTORY || high == IA_SHOW_CHARSCREEN);
}

void qInputMap::ClearConflicts(const INPUT_MAPPING& binding, int action) {
  for (int a = 0; a < INPUT_ACTION_COUNT; ++a)
    for (int s = 0; s < MAX_MAPPNG_CNT; ++s)
      if (table_[a][s] == binding && !CanShare(a, action)) table_[a][s].event = IM_NONE;
}

INPUT_MAPPING qInputMap::GetMapping(int action, int slot) {
  if (action < 0 || action >= INPUT_ACTION_COUNT || slot < 0 || slot >= MAX_MAPPNG_CNT) return INPUT_MAPPING();
  return table_[action][slot];
}

// Unlike Load, which empties the bindings but leaves a key wait running.
void qInputMap::Clear() {
  for (auto& slots : table_)
    for (INPUT_MAPPING& m : slots) m = INPUT_MAPPING();
  keyWaitAction_ = IA_NONE;
  m_iKeyWaitNum = 0;
}

// The bindings file is read whole through the file gate: a regular file of
// the data tree only (never a FIFO, a device or a link leading outside), and
// no larger than a bindings file can sensibly be.
bool qInputMap::Load(const STRING& fileName) {
  std::string bytes;
  // The file is read before the table is emptied, so a failed read costs no bindings.
  if (fileName.IsEmpty() || !plat::ReadDataFile(fileName.c_str(), bytes, kMaxFileBytes)) return false;
  for (auto& slots : table_)
    for (INPUT_MAPPING& m : slots) m = INPUT_MAPPING();
  int lineNumber = 0;
  for (size_t at = 0; at < bytes.size();) {
    // A line as a line buffer of kLineLength bytes reads it: a longer line
    // goes on as the next one, and a zero byte ends the text of its line.
    size_t end = bytes.find('\n', at);
    end = end == std::string::npos ? bytes.size() : end + 1;
    // A line of 450 bytes is taken as pieces of 200, 200 and 50, and each piece raises lineNumber,
    // so logged numbers run ahead after a long line.
    end = std::min(end, at + size_t(kLineLength));
    ++lineNumber;
    std::string line(bytes.c_str() + at, strnlen(bytes.c_str() + at, end - at));
    at = end;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const size_t comment = line.find(';');
    if (comment != std::string::npos) line.resize(comment);
    if (line.empty()) continue;
    // Only the first two commas divide the line; a later one stays in the key text, so the comma
    // key, written as ',' in quotes, reads back as 44. A line with fewer than two is skipped
    // without a log entry.
    const size_t first = line.find(',');
    if (first == std::string::npos) continue;
    const size_t second = line.find(',', first + 1);
    if (second == std::string::npos) continue;
    // Blanks are not trimmed here, so the action name must start the line and touch its comma. The
    // event text loses leading blanks only.
    const std::string actionField = line.substr(0, first);
    size_t eventStart = first + 1;
    while (eventStart < second && (line[eventStart] == ' ' || line[eventStart] == '\t')) ++eventStart;
    const std::string eventField = line.substr(eventStart, second - eventStart);
    size_t keyStart = second + 1;
    while (keyStart < line.size() && (line[keyStart] == ' ' || line[keyStart] == '\t')) ++keyStart;
    const std::string keyField = line.substr(keyStart);

    int key = 0;
    if (!KeyFromText(keyField.c_str(), &key)) {
      LogLine("!!!ERROR!!! INPUT_MAP '%s' line %i: no key for '%s', line left out", fileName, lineNumber, actionField);
      continue;
    }
    const int event = EventByName(eventField);
    if (event == IM_NONE) {
      LogLine("!!!ERROR!!! INPUT_MAP '%s' line %i: unknown event '%s', line left out", fileName, lineNumber,
              eventField);
      continue;
    }
    const int action = ActionByName(actionField);
    if (action == IA_NONE) {
      LogLine("!!!ERROR!!! INPUT_MAP '%s' line %i: unknown action '%s', line left out", fileName, lineNumber,
              actionField);
      continue;
    }
    // The result is not needed: a repeated binding is dropped silently and a full action is logged
    // by AddMapping. Conflicts are not cleared, so a file may give one key to several actions.
    AddMapping(action, event, key);
  }
  return true;
}

bool qInputMap::Save(const STRING& fileName) {
  if (fileName.IsEmpty()) return false;
  // The input map's lines end in CR LF, as in the input maps that come with
  // a game's data (the reader takes LF alone as well).
  std::string text = ";input configuration file\r\n";
  for (int a = 0; a < INPUT_ACTION_COUNT; ++a) {
    for (int s = 0; s < MAX_MAPPNG_CNT; ++s) {
      const INPUT_MAPPING& m = table_[a][s];
      // Empty slots leave no trace in the file, so bindings close up on the next Load: one alone
      // in slot 2 comes back in slot 0.
      if (m.IsEmpty()) continue;
      // A binding that a key wait gave an action or event without a name
      // cannot be read back; it is not written.
      const char* action = ActionName(a);
      const char* event = EventName(m.event);
      if (!*action || !*event) continue;
      text += std::string(Format("%s,\t\t\t%s,\t\t\t%s", action, event, KeyToText(m.key).c_str()).c_str());
      text += "\r\n";
    }
  }
  // Skipped bindings do not make Save fail; the result tells only how the write went.
  return plat::WriteFileAtomic(fileName.c_str(), text);
}
