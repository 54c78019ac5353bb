// The dispatcher of the map script's built-ins: the table by code, the
// stack operations the handlers use, and the state kept between calls.
#include "engine/map/builtins/builtin_table.h"

#include <vector>

#include "engine/foundation/edition.h"
#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_work.h"
#include "engine/map/builtins/script_bounds.h"
#include "engine/map/map.h"
#include "engine/script/script_log.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

namespace {

struct BUILTIN_TABLE {
  const BUILTIN_ROW* slots[kBuiltinSlots] = {};
  std::vector<const BUILTIN_ROW*> rows;  // the filled slots in code order
};

BUILTIN_TABLE BuildTable(BuiltinEditions edition) {
  BUILTIN_TABLE table;
  const int last = edition == BE_LATER ? kLastBuiltinLater : kLastBuiltin;
  for (const BUILTIN_ROW* list : kBuiltinLists)
    for (const BUILTIN_ROW* row = list; row->code != 0; ++row)
      if (row->code >= kFirstBuiltin && row->code <= last && (row->editions & edition))
        table.slots[row->code - kFirstBuiltin] = row;
  for (const BUILTIN_ROW* row : table.slots)
    if (row) table.rows.push_back(row);
  return table;
}

// The tables of the first and the later edition, made on the first look-up.
// Every built-in call looks its row up here, so the look-up reads a plain
// pointer and calls nothing once the tables exist.
const BUILTIN_TABLE* tables[2] = {};

__attribute__((noinline)) void MakeTables() {
  static const BUILTIN_TABLE made[2] = {BuildTable(BE_FIRST), BuildTable(BE_LATER)};
  tables[0] = &made[0];
  tables[1] = &made[1];
}

const BUILTIN_TABLE& Table() {
  const BUILTIN_TABLE* table = tables[IsLaterEdition() ? 1 : 0];
  if (!table) {
    MakeTables();
    table = tables[IsLaterEdition() ? 1 : 0];
  }
  return *table;
}

// The row of a code in the running edition (null for none).
const BUILTIN_ROW* RowOf(int code) {
  const unsigned slot = unsigned(code - kFirstBuiltin);
  return slot < unsigned(kBuiltinSlots) ? Table().slots[slot] : nullptr;
}

// A script translated in one edition may run in the other (tests switch):
// only a row both tables share keeps what the machine runs in place.
const BUILTIN_ROW* RowOfBoth(int code) {
  const unsigned slot = unsigned(code - kFirstBuiltin);
  if (slot >= unsigned(kBuiltinSlots)) return nullptr;
  Table();
  const BUILTIN_ROW* row = tables[0]->slots[slot];
  return row == tables[1]->slots[slot] ? row : nullptr;
}

}  // namespace

BUILTIN_STATE& BuiltinState() {
  static BUILTIN_STATE state;
  return state;
}

VECTOR2 PopBuiltinPoint(MAP& map) {
  const float y = float(map.PopInt());
  const float x = float(map.PopInt());
  return VECTOR2(x, y);
}

// No path of the system is this long (and walking one component at a time
// would cost a call into the system per component).
constexpr size_t kMaxScriptFileName = 4096;

bool IsScriptFileAllowed(const STRING& name, const char* builtin) {
  // The length first: a name too long is refused without reading it.
  const std::string_view text(name.c_str(), size_t(name.Length()));
  if (text.size() >= kMaxScriptFileName) {
    ScriptLog("!!!ERROR!!!SCRIPT: %s refuses a file name of %zu bytes: longer than a path may be", builtin, text.size());
    return false;
  }
  if (plat::HasControlChar(text)) {
    ScriptLog("!!!ERROR!!!SCRIPT: %s refuses the file '%s': its name holds control characters", builtin, name.c_str());
    return false;
  }
  if (plat::IsContainedPath(text)) return true;
  ScriptLog("!!!ERROR!!!SCRIPT: %s refuses the file '%s' outside the data tree", builtin, name.c_str());
  return false;
}

bool PopScriptFile(MAP& map, const char* builtin, STRING* name) {
  *name = map.PopString();
  return IsScriptFileAllowed(*name, builtin);
}

bool MayWriteScriptFile(MAP& map, const STRING& name, const char* builtin, bool* existed, bool inputMap) {
  // Whether it exists is asked of the system.
  script_work::FileCalls(1);
  *existed = FileExists(name);
  return IsScriptWriteAllowed(map, name, builtin, inputMap) && (*existed || ScriptBudget::MayCreate(builtin)) &&
         ScriptBudget::MayWrite(builtin, 0);
}

void CountScriptFileMade(const STRING& name, bool existed) {
  if (!existed && FileExists(name)) ScriptBudget::Created();
}

const BUILTIN_ROW* FindBuiltin(int code) { return RowOf(code); }

ScriptHost::SpriteReader FindBuiltinReader(int code) {
  const BUILTIN_ROW* row = RowOfBoth(code);
  return row ? row->reader : nullptr;
}

const ScriptHost::PlainBuiltin* FindBuiltinPlain(int code) {
  const BUILTIN_ROW* row = RowOfBoth(code);
  return row ? row->plain : nullptr;
}

int BuiltinCount() { return int(Table().rows.size()); }

const BUILTIN_ROW* BuiltinAt(int i) {
  const BUILTIN_TABLE& table = Table();
  return i >= 0 && i < int(table.rows.size()) ? table.rows[size_t(i)] : nullptr;
}

int MAP::ExternFunction(SCRIPT& script, int code) {
  const BUILTIN_ROW* row = RowOf(code);
  if (!row || !row->handler) {
    // The stack is left as it is; the machine then reports the count.
    ScriptLog("!!!ERROR!!!LOGIC: Unknown extern Function %i", code);
    return 0;
  }
  // A built-in may run script functions of its own (a sprite's event): the
  // handler's pops and pushes go to the script that called it.
  SCRIPT* outer = builtinScript_;
  builtinScript_ = &script;
  // The machine has charged the call (ScriptMachine::Builtin).
  row->handler(*this);
  builtinScript_ = outer;
  return 0;
}

// The machine's call: the dispatcher itself, without a second call.
int MAP::MAP_SCRIPT_HOST::ExternFunction(SCRIPT& script, int code) { return map_.ExternFunction(script, code); }

ScriptHost::SpriteReader MAP::MAP_SCRIPT_HOST::ReaderOf(int code) { return FindBuiltinReader(code); }

const ScriptHost::PlainBuiltin* MAP::MAP_SCRIPT_HOST::PlainOf(int code) { return FindBuiltinPlain(code); }

void RunPlainBuiltin(MAP& map, const ScriptHost::PlainBuiltin& plain) { map.GetBuiltinScript().CallPlain(plain); }

STRING MAP::PopString() { return builtinScript_->PopString(); }

SPRITE* MAP::PopCheckedSprite() {
  // The script reports a value that is no sprite and gives 0 for it.
  // A sprite's id names it until its deletion has run its DESTROY event.
  checkedHandle_ = 0;
  const SpriteHandle handle = builtinScript_->PopSprite();
  if (handle == 0) return nullptr;
  // When the map checked the value's sprite for the pop, it kept it.
  if (handle == checkedHandle_) return checkedSprite_;
  return SpriteFromId(handle);
}

VID* MAP::PopVid(const char* context) {
  const int32_t number = PopInt();
  VID* vid = GetVid(number);
  if (vid == &EmptyVid && context && *context) ScriptLog("!!!ERROR!!!SCRIPT: Invalid nvid %s %i", context, number);
  return vid;
}

void MAP::PushString(const STRING& text) { builtinScript_->PushString(text); }

void MAP::PushSprite(SPRITE* sprite, const char* name) {
  if (sprite) {
    script_work::Given();
    builtinScript_->PushSprite(sprite->GetId(), name);
  } else {
    builtinScript_->PushInt(0);
  }
}

bool MAP::IsTopString() const { return builtinScript_->IsTopString(); }
