// The action stacks of a sprite: pushing and matching lines, their text
// forms, the editor's waypoint loops, the integer list, and the extra-data
// record in which maps, menu screens and the clipboard keep all of it.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/foundation/error_log.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_data.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/sprite_referrers.h"
#include "engine/world/world_host.h"

// The one table of the code names: the 36 actions the editor knows and the
// 17 animation states; the editor's lists, help texts and reports name codes
// through it.
STRING GetActName(int code) {
  static const struct {
    int code;
    const char* name;
  } kNames[] = {
      {ACT_ATTACK, "ACT_ATTACK"},
      {ACT_MOVE, "ACT_MOVE"},
      {ACT_MOVE_TO, "ACT_MOVE_TO"},
      {ACT_BUILD_UNIT, "ACT_BUILD_UNIT"},
      {ACT_PATROL, "ACT_PATROL"},
      {ACT_COOR_ATTACK, "ACT_COOR_ATTACK"},
      {ACT_RANDOM, "ACT_RANDOM"},
      {ACT_STOP, "ACT_STOP"},
      {ACT_PAUSE, "ACT_PAUSE"},
      {ACT_ROTATE, "ACT_ROTATE"},
      {ACT_FLAGMAN_TRIGGER, "ACT_FLAGMAN_TRIGGER"},
      {ACT_MOVE_ACCURATELY, "ACT_MOVE_ACCURATELY"},
      {ACT_FOLLOW, "ACT_FOLLOW"},
      {ACT_STAND_FIRM, "ACT_STAND_FIRM"},
      {ACT_CHANGE_VID, "ACT_CHANGE_VID"},
      {ACT_CHANGE_COOR, "ACT_CHANGE_COOR"},
      {ACT_GOTO_STACK, "ACT_GOTO_STACK"},
      {ACT_CLEAR_STACK, "ACT_CLEAR_STACK"},
      {ACT_STOP_STACK, "ACT_STOP_STACK"},
      {ACT_WHILE_NOT_QUEST, "ACT_WHILE_NOT_QUEST"},
      {ACT_SET_QUEST, "ACT_SET_QUEST"},
      {ACT_WHILE_NOT_SCRIPT_VAR, "ACT_WHILE_NOT_SCRIPT_VAR"},
      {ACT_DAMAGE, "ACT_DAMAGE"},
      {ACT_SET_HP, "ACT_SET_HP"},
      {ACT_SET_GOAL_FOR_TELEPORT, "ACT_SET_GOAL_FOR_TELEPORT"},
      {ACT_SET_BEHAVE, "ACT_SET_BEHAVE"},
      {ACT_SET_INVISIBLE, "ACT_SET_INVISIBLE"},
      {ACT_SET_LINK, "ACT_SET_LINK"},
      {ACT_SET_UPLINK, "ACT_SET_UPLINK"},
      {ACT_SET_DEATH_TIMER, "ACT_SET_DEATH_TIMER"},
      {ACT_SET_DIALOG, "ACT_SET_DIALOG"},
      {ACT_SET_FLAGMAN_DIALOG, "ACT_SET_FLAGMAN_DIALOG"},
      {ACT_SCRIPT_VAR, "ACT_SCRIPT_VAR"},
      {ACT_DESTROY_UNIT, "ACT_DESTROY_UNIT"},
      {ACT_PLAY_SFX, "ACT_PLAY_SFX"},
      {ACT_SCRIPT_EVENT, "ACT_SCRIPT_EVENT"},
      // The animation states share the code space: a line with one of these
      // codes puts the sprite into that state.
      {ANI_STAND, "ANI_STAND"},
      {ANI_STOP_MOVE, "ANI_STOP_MOVE/ANI_BUILD"},  // a building shows its building of a child here
      {ANI_GO, "ANI_GO"},
      {ANI_START_MOVE, "ANI_START_MOVE"},
      {ANI_L_ROTATE, "ANI_L_ROTATE"},
      {ANI_R_ROTATE, "ANI_R_ROTATE"},
      {ANI_OPEN, "ANI_OPEN"},
      {ANI_HIT, "ANI_HIT"},
      {ANI_FIGHT, "ANI_FIGHT"},
      {ANI_SALUT, "ANI_SALUT"},
      {ANI_STAND_OPEN, "ANI_STAND_OPEN"},
      {ANI_CLASH_VERT, "ANI_CLASH_VERT"},
      {ANI_LAZY, "ANI_LAZY/ANI_CLASH"},  // a creature's idle state, or a hit of the ground
      {ANI_WOUND, "ANI_WOUND"},
      {ANI_BIRTH, "ANI_BIRTH"},
      {ANI_DEATH, "ANI_DEATH"},
      {ANI_DEATH2, "ANI_DEATH2"},
  };
  for (const auto& n : kNames)
    if (n.code == code) return STRING(n.name);
  return Format("UNKNOWN%i", code);
}

namespace {

bool IsStackNumber(int i) { return i >= 0 && i <= 3; }

// A pattern variable matches anything when it is ACT_ANY.
bool ActVarMatches(int32_t pattern, int32_t value) { return pattern == ACT_ANY || pattern == value; }

bool ActMatches(const ACT& pattern, const ACT& a) {
  return a.code == pattern.code && ActVarMatches(pattern.var1, a.var1) && ActVarMatches(pattern.var2, a.var2) &&
         ActVarMatches(pattern.var3, a.var3);
}

bool IsWaypointCode(int code) { return code == ACT_MOVE || code == ACT_COOR_ATTACK; }

// Whether a screen point (x, screen y) lies within a waypoint's reach of
// another one.
bool NearOnScreen(float dx, float dy) { return std::fabs(dx) < 24.0f && std::fabs(dy) < 16.0f; }

// The first of lines 1 .. count-1 that is a waypoint near the screen point,
// or -1; line 0, the newest waypoint, is skipped.
int FindWaypointNear(const LIST<ACT>& stack, int x, int screenY) {
  for (int k = 1; k < stack.Count(); ++k) {
    const ACT& a = stack[k];
    // The lines' values may be any int: the distances are taken in 64 bits.
    if (IsWaypointCode(a.code) && std::abs(int64_t(x) - a.var1) < 24 &&
        std::abs(int64_t(screenY) - (int64_t(a.var2) - a.var3)) < 16)
      return k;
  }
  return -1;
}

}  // namespace

void SPRITE::NoteLineGoal(const ACT& a) const {
  if (IsGoalActCode(a.code)) NoteReferrer(a.var1, this);
}

void SPRITE::NoteLineGoals(const LIST<ACT>& stack) const {
  for (int j = 0; j < stack.Count(); ++j) NoteLineGoal(stack[j]);
}

void SPRITE::PushAct(int i, int code, int var1, int var2, int var3) {
  if (!IsStackNumber(i)) return;
  SPRITE_EXDATA* e = CreateExData();
  e->stacks[i].Add(ACT(code, var1, var2, var3));
  NoteLineGoal(e->stacks[i].Last());
  e->writtenLines[i] = std::max(e->writtenLines[i], e->stacks[i].Count());
}

void SPRITE::PushActBottom(int i, int code, int var1, int var2, int var3) {
  if (!IsStackNumber(i)) return;
  SPRITE_EXDATA* e = CreateExData();
  e->stacks[i].Insert(0, ACT(code, var1, var2, var3));
  NoteLineGoal(e->stacks[i][0]);
  e->writtenLines[i] = std::max(e->writtenLines[i], e->stacks[i].Count());
}

void SPRITE::InsertActAboveStop(int i, int code, int var1, int var2, int var3) {
  if (!IsStackNumber(i)) return;
  SPRITE_EXDATA* e = CreateExData();
  LIST<ACT>& stack = e->stacks[i];
  const ACT stop(ACT_STOP_STACK, 0, 0, 0);
  int at = 0;
  for (int j = stack.Count() - 1; j >= 0; --j)
    if (stack[j] == stop) {
      at = j + 1;
      break;
    }
  stack.Insert(at, ACT(code, var1, var2, var3));
  NoteLineGoal(stack[at]);
  e->writtenLines[i] = std::max(e->writtenLines[i], stack.Count());
}

void SPRITE::SetStack(int i, const LIST<ACT>& list) {
  if (!IsStackNumber(i)) return;
  SPRITE_EXDATA* e = CreateExData();
  e->stacks[i] = list;
  NoteLineGoals(e->stacks[i]);
  e->writtenLines[i] = e->stacks[i].Count();
}

void SPRITE::ClearStack(int i) {
  if (!exData || !IsStackNumber(i)) return;
  exData->stacks[i].Clear();
  exData->writtenLines[i] = 0;
}

int SPRITE::HasAct(int i, int code) const {
  const LIST<ACT>& stack = GetStack(i);
  for (int j = 0; j < stack.Count(); ++j)
    if (stack[j].code == code) return 1;
  return 0;
}

int SPRITE::MatchAct(int i, const ACT& pattern) const {
  const LIST<ACT>& stack = GetStack(i);
  for (int j = 0; j < stack.Count(); ++j)
    if (ActMatches(pattern, stack[j])) return 1;
  return 0;
}

int SPRITE::ReplaceActs(int i, const ACT& pattern, const ACT& replacement) {
  if (!exData || !IsStackNumber(i)) return 0;
  LIST<ACT>& stack = exData->stacks[i];
  for (int j = 0; j < stack.Count(); ++j) {
    ACT& a = stack[j];
    if (!ActMatches(pattern, a)) continue;
    a.code = replacement.code;
    if (replacement.var1 != ACT_ANY) a.var1 = replacement.var1;
    if (replacement.var2 != ACT_ANY) a.var2 = replacement.var2;
    if (replacement.var3 != ACT_ANY) a.var3 = replacement.var3;
    NoteLineGoal(a);
  }
  return stack.Count();
}

// The text is gathered whole and made a STRING once: its time grows with its
// length, not with its square.
STRING SPRITE::StackToText(int i) const {
  const LIST<ACT>& stack = GetStack(i);
  std::string text;
  text.reserve(static_cast<size_t>(stack.Count()) * 12);
  char item[64];
  for (int j = 0; j < stack.Count(); ++j) {
    const ACT& a = stack[j];
    // The code travels as one character, code + 60, so it wraps above 195.
    const int n = std::snprintf(item, sizeof item, "%c%i,%i,%i;",
                                static_cast<char>(static_cast<unsigned char>(uint32_t(a.code) + 60u)), a.var1, a.var2,
                                a.var3);
    text.append(item, static_cast<size_t>(n));
  }
  return STRING(text.data(), static_cast<int>(std::min<size_t>(text.size(), size_t(INT32_MAX))));
}

void SPRITE::StackFromText(int i, const STRING& text) {
  if (!IsStackNumber(i)) return;
  CreateExData();
  const char* p = text.c_str();
  while (p && *p) {
    // An item is the code character, then three numbers as "%i" reads them,
    // parted by commas; an item that does not give all four fields ends the
    // text. Read in one pass: the time grows with the text, not its square.
    const char c = *p;
    const char* q = p + 1;
    int v1 = 0, v2 = 0, v3 = 0;
    if (!ScanAutoBaseInt(q, &v1) || *q++ != ',' || !ScanAutoBaseInt(q, &v2) || *q++ != ',' ||
        !ScanAutoBaseInt(q, &v3))
      break;
    PushAct(i, static_cast<unsigned char>(c) - 60, v1, v2, v3);
    p = std::strchr(p, ';');
    if (p) ++p;
  }
}

void SPRITE::RaiseStackCount(int i, int n) {
  if (!exData || !IsStackNumber(i)) return;
  LIST<ACT>& stack = exData->stacks[i];
  int written = std::max(exData->writtenLines[i], stack.Count());
  if (n < 0 || n > written) Error(ERR_INVALID, "stack count beyond the written lines", n);
  stack.SetCount(std::clamp(n, 0, written));
}

int SPRITE::AddWaypoint(int i, int code, float x, float y, float z) {
  if (!exData || !IsStackNumber(i)) return 0;
  const LIST<ACT>& stack = exData->stacks[i];
  if (stack.Count() > 0 && stack[0].code == ACT_GOTO_STACK) return 0;
  if (stack.Count() > 0 && IsWaypointCode(code) && NearOnScreen(x - coor.x, (y - z) - (coor.y - coor.z))) {
    PushActBottom(i, code, TruncToInt(coor.x), TruncToInt(coor.y), TruncToInt(coor.z));
    PushActBottom(i, ACT_GOTO_STACK, stack.Count(), 0, 0);
    return 1;
  }
  int k = FindWaypointNear(stack, TruncToInt(x), TruncToInt(y - z));
  if (k >= 0) {
    ACT hit = stack[k];
    PushActBottom(i, code, hit.var1, hit.var2, hit.var3);
    PushActBottom(i, ACT_GOTO_STACK, k + 1, 0, 0);
    return 1;
  }
  PushActBottom(i, code, TruncToInt(x), TruncToInt(y), TruncToInt(z));
  return 0;
}

int SPRITE::IsWaypointAt(int i, int code, float x, float y, float) const {
  if (!exData || !IsStackNumber(i)) return 0;
  const LIST<ACT>& stack = exData->stacks[i];
  if (stack.Count() > 0 && code == ACT_MOVE && NearOnScreen(x - coor.x, y - (coor.y - coor.z))) return 1;
  return FindWaypointNear(stack, TruncToInt(x), TruncToInt(y)) >= 0 ? 1 : 0;
}

void SPRITE::AppendInt(int v) { CreateExData()->ints.Add(v); }

void SPRITE::AddInt(int v) {
  SPRITE_EXDATA* e = CreateExData();
  if (!e->ints.Contains(v)) e->ints.Add(v);
}

void SPRITE::SetExUserValue(int v) { CreateExData()->userValue = v; }

STRING SPRITE::IntListToText() const {
  if (!exData || exData->ints.Count() == 0) return STRING();
  std::string text;
  text.reserve(static_cast<size_t>(exData->ints.Count()) * 8 + 1);
  char item[16];
  for (int j = 0; j < exData->ints.Count(); ++j) {
    const int n = std::snprintf(item, sizeof item, "\x01%i", exData->ints[j]);
    text.append(item, static_cast<size_t>(n));
  }
  text += '\x02';
  return STRING(text.data(), static_cast<int>(std::min<size_t>(text.size(), size_t(INT32_MAX))));
}

void SPRITE::IntListFromText(const STRING& text) {
  if (text.IsEmpty()) return;
  SPRITE_EXDATA* e = CreateExData();
  const char* p = std::strchr(text.c_str(), '\x01');
  while (p) {
    ++p;
    int v = 0;
    if (ScanAutoBaseInt(p, &v)) e->ints.Add(v);
    p = std::strchr(p, '\x01');
  }
}

void SPRITE::SaveExData(STREAM& s) {
  // The record is gathered and written in one piece (straight into the
  // stream when it is a field buffer), its room taken once: maps save a
  // hundred thousand of them. What it holds is read into locals first, as
  // the stores into the bytes could otherwise change it for the compiler.
  constexpr int kStacks = kSpriteStackCount;
  constexpr int kLine = ListItemIO<ACT>::kSize;
  const ACT* lines[kStacks] = {};
  int counts[kStacks] = {};
  int n = 0, allLines = 0, intCount = 0, nameLength = 0;
  const int* ints = nullptr;
  const char* name = "";
  if (SPRITE_EXDATA* e = exData) {
#pragma GCC unroll 4
    for (int i = 0; i < kStacks; ++i) {
      LIST<ACT>& stack = e->stacks[i];
      if (stack.Count() == 1 && stack[0].code == ACT_STOP_STACK) ClearStack(i);
      counts[i] = stack.Count();
      lines[i] = stack.GetItems();
      allLines += counts[i];
      if (counts[i] > 0) n = kStacks;
    }
    intCount = e->ints.Count();
    ints = e->ints.GetItems();
    name = e->name.c_str();
    nameLength = e->name.Length();
  }
  // The behave word, the stack count, the stacks (each its count and
  // lines; all four when any holds a line), the integers and the name.
  const int bytes = 4 + 4 + (n ? n * 4 + allLines * kLine : 0) + 4 + intCount * 4 + nameLength + 1;
  auto encode = [&](unsigned char* at) {
    PutLittle32(at, uint32_t(behave));
    PutLittle32(at, uint32_t(n));
    if (n) {
#pragma GCC unroll 4
      for (int i = 0; i < kStacks; ++i) {
        PutLittle32(at, uint32_t(counts[i]));
        // A stack holds a few lines: each is copied whole (its fields in
        // the order and byte order of the file) rather than through a call.
        for (int j = 0; j < counts[i]; ++j, at += kLine) {
          if constexpr (std::endian::native == std::endian::little && sizeof(ACT) == kLine)
            std::memcpy(at, &lines[i][j], kLine);
          else
            ListItemIO<ACT>::Encode(at, lines[i][j]);
        }
      }
    }
    PutLittle32(at, uint32_t(intCount));
    for (int j = 0; j < intCount; ++j) PutLittle32(at, uint32_t(ints[j]));
    if (nameLength) std::memcpy(at, name, size_t(nameLength));
    at[nameLength] = 0;
  };
  if (FIELD_BUFFER* target = s.AsFieldBuffer()) {
    encode(target->Extend(bytes));
  } else {
    FIELD_BUFFER own;
    encode(own.Extend(bytes));
    own.WriteTo(s);
  }
}

namespace {

// A goal id saved with a stack names the sprite the map's id table gives for
// it. With keep 999 (the editor's paste) an id the table does not know names
// the live sprite of that id, if there is one.
int32_t TranslateGoalId(int32_t saved, int keep) {
  SPRITE* s = GlobalWorld ? GlobalWorld->GetSpriteById(saved) : nullptr;
  if (s) return s->GetId();
  if (keep == 999 && SpriteFromId(saved)) return saved;
  return 0;
}

// A name read to its zero byte or line feed; carriage returns are skipped and
// a failed read ends the name.
STRING ReadExDataName(STREAM& s) {
  // Gathered first and made a text once: most sprites have no name, and a
  // text grown a byte at a time would be copied on the way.
  std::string name;
  for (;;) {
    uint8_t b = 0;
    if (!s.ReadUInt8(b) || b == 0 || b == '\n') break;
    if (b == '\r') continue;
    name += static_cast<char>(b);
  }
  return STRING(name.data(), static_cast<int>(std::min<size_t>(name.size(), size_t(kMaxTextLength))));
}

}  // namespace

bool ReadExDataRecord(STREAM& s, int version, EXDATA_RECORD& record, SPRITE_DATA_FAULT* fault) {
  if (version > 18) {
    if (!s.ReadInt32(record.behave)) return SpriteDataFault(fault, "sprite data ends before its behave word", version);
    record.hasBehave = true;
  }
  int32_t n = 1;
  if (version > 16 && !s.ReadInt32(n)) return SpriteDataFault(fault, "sprite data ends before its stack count", version);
  if (version < 18) n = 1;
  if (n < 0 || n > kSpriteStackCount) return SpriteDataFault(fault, "sprite data with a wrong stack count", n);
  record.stackCount = n;
  for (int i = 0; i < n; ++i) {
    if (!record.stacks[i].Read(&s)) return SpriteDataFault(fault, "sprite data with a broken action stack", i);
    record.stacksRead = i + 1;
  }
  if (version > 11) {
    if (!record.ints.Read(&s)) return SpriteDataFault(fault, "sprite data with a broken integer list", version);
    record.hasInts = true;
  }
  if (version > 16) {
    record.name = ReadExDataName(s);
    record.hasName = true;
  }
  return true;
}

bool SPRITE::LoadExData(STREAM& s, int version, int keep) {
  EXDATA_RECORD record;
  SPRITE_DATA_FAULT fault;
  const bool whole = ReadExDataRecord(s, version, record, &fault);
  // What came before a fault is taken as it was read; a stack that broke is
  // left empty.
  if (record.hasBehave) behave = record.behave;
  if (record.stackCount != 0) CreateExData();
  for (int i = 0; i < record.stackCount && i <= record.stacksRead; ++i) {
    LIST<ACT>& stack = exData->stacks[i];
    if (i == record.stacksRead) {
      stack.Clear();
      exData->writtenLines[i] = 0;
      break;
    }
    stack.TakeOver(record.stacks[i]);
    for (int j = stack.Count() - 1; j >= 0; --j) {
      ACT& a = stack[j];
      if (version < 14 && a.code == 112) a.code = ACT_SET_DEATH_TIMER;
      if (IsGoalActCode(a.code)) a.var1 = TranslateGoalId(a.var1, keep);
      if (i > 0 && j > 0 && a.code == ACT_STOP_STACK && stack[j - 1].code == ACT_STOP_STACK) stack.Delete(j);
    }
    NoteLineGoals(stack);
    exData->writtenLines[i] = stack.Count();
  }
  if (record.hasInts && record.ints.Count() > 0) CreateExData()->ints = record.ints;
  if (record.hasName) SetName(record.name);
  if (!whole) Error(ERR_LOAD, fault.what, fault.value);
  return whole;
}
