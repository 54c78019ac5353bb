// The map script's built-in functions. A script declares a built-in with
// `extern` and its code; calling it runs one byte, which the machine hands to
// MAP::ExternFunction. The dispatcher looks the code up in one table of rows
// indexed by code - 65 (codes 65 to 254) and runs the row's handler, which
// pops the arguments (the last one is on top), does the work through the
// engine's objects and pushes at most one result.
//
// How a file of built-ins joins the table:
//   - it defines one row list, ended by a row of code 0:
//       extern const BUILTIN_ROW kFileBuiltins[] = {
//           {114, "Exec", "s", BR_INT, nullptr, Exec},
//           ...
//           {}};
//   - it declares that list and adds it to kBuiltinLists in the block at the
//     end of this header (one line each, nothing else changes here);
//   - its handlers are `void Handler(MAP& map)`: they pop with map.PopInt,
//     PopString, PopSprite and PopVid, push with PushInt, PushString and
//     PushSprite (engine/map/map.h), and keep what lives between calls in
//     BuiltinState();
//   - a built-in on ints and texts that only gives an int or a text is
//     written once, as its plain form (ScriptHost::PlainBuiltin) kName in
//     the file's namespace, and its row is GW_PLAIN_BUILTIN_ROW(code,
//     namespace, Name, result): the row takes its argument letters from the
//     plain form, and its handler runs the plain form through the stack
//     operations.
// The rows also drive the tests: a test declares each row's built-in with
// `extern`, pushes arguments of the row's kinds, and checks the result's kind
// and name against the row.
#pragma once

#include <cstdint>

#include "engine/foundation/file_utils.h"
#include "engine/foundation/text_string.h"
#include "engine/foundation/vectors.h"
#include "engine/script/script_host.h"

class MAP;

// The first and the last built-in code; the table has a slot for each.
constexpr int kFirstBuiltin = 65;
constexpr int kLastBuiltin = 254;
constexpr int kBuiltinSlots = kLastBuiltin - kFirstBuiltin + 1;
// The later edition's table ends earlier: its codes above this are unknown.
constexpr int kLastBuiltinLater = 250;

// The kind of a built-in's result.
enum BuiltinResult : uint8_t {
  BR_NONE,    // pushes nothing
  BR_INT,
  BR_TEXT,
  BR_SPRITE,  // a sprite value under the row's result name, int 0 for none
  BR_VARIES,  // the handler decides per call (Action: int, text or sprite)
};

// The editions a row belongs to.
enum BuiltinEditions : uint8_t {
  BE_FIRST = 1,
  BE_LATER = 2,
  BE_BOTH = BE_FIRST | BE_LATER,
};

using BuiltinHandler = void (*)(MAP& map);

struct BUILTIN_ROW {
  int code = 0;  // 0 ends a row list
  // The name the engine's messages give the built-in; a script may declare
  // any name for the code.
  const char* name = nullptr;
  // One letter per argument in the order of the declaration: 'i' int, 's'
  // text, 'p' sprite (or int 0 for none), 'v' sprite-type number, 'a' an int
  // or a text (the handler looks at the value's kind).
  const char* arguments = "";
  BuiltinResult result = BR_NONE;
  // The name a sprite result is pushed under; null for other results.
  const char* resultName = nullptr;
  // Null: the code has its row (name and kinds) but no handler yet, and is
  // answered as an unknown code.
  BuiltinHandler handler = nullptr;
  uint8_t editions = BE_BOTH;
  // For a built-in that only reads one int of its one sprite argument, the
  // same read as a plain function (ScriptHost::SpriteReader), which the
  // script machine runs in place of the handler when the argument is a live
  // sprite; null for every other built-in.
  ScriptHost::SpriteReader reader = nullptr;
  // For a built-in on ints and texts that only gives an int or a text, its
  // plain form (ScriptHost::PlainBuiltin), which the script machine runs in
  // place when the arguments are of its kinds; null for every other
  // built-in.
  const ScriptHost::PlainBuiltin* plain = nullptr;
};

// What the built-ins keep between calls: one copy for the whole run, made on
// first use and never reset by a map load.
struct BUILTIN_STATE {
  // The text buffer that the text built-ins take their argument into or
  // build their result in.
  STRING text;
  // FirstUnit / NextUnit: the sprite index's unit-walk state (side 0 before
  // any FirstUnit) and the type mask of the walk (0 before any: no unit).
  int unitCursor = 0;
  uint32_t unitMask = 0;
  // FirstSprite / NextSprite: the cursor in the index's list of listed
  // sprites.
  int spriteCursor = 0;
  // FirstFile / NextFile: the running file search.
  FindHandle search;
  // SaveMap: the bytes of the last map a script saved.
  int64_t lastMapSave = 0;
};
BUILTIN_STATE& BuiltinState();

// A plain built-in through the stack operations of the script whose
// built-in runs (SCRIPT::CallPlain): the handler of its row.
void RunPlainBuiltin(MAP& map, const ScriptHost::PlainBuiltin& plain);
template <const ScriptHost::PlainBuiltin& kPlain>
void PlainBuiltinHandler(MAP& map) {
  RunPlainBuiltin(map, kPlain);
}
#define GW_PLAIN_BUILTIN_ROW(code, group, name, result)                                                     \
  {                                                                                                         \
    code, #name, group::k##name.arguments, result, nullptr, PlainBuiltinHandler<group::k##name>, BE_BOTH, \
        nullptr, &group::k##name                                                                            \
  }

// Action codes below this select an animation.
constexpr int kAnimationActions = 17;

// The point of two int arguments: pops y, then x.
VECTOR2 PopBuiltinPoint(MAP& map);

// Whether a script may name this file: a path inside the data tree (not
// absolute, no drive letter, no ".." component) without control characters.
// Otherwise one line is logged with the built-in's name and the built-in does
// nothing.
bool IsScriptFileAllowed(const STRING& name, const char* builtin);
// Pops a file name and tells whether the script may name it (as above).
bool PopScriptFile(MAP& map, const char* builtin, STRING* name);
// Whether a script's built-in may write the file it named: no configuration
// file of the start-up (IsScriptWriteAllowed; `inputMap` lets an input map
// such as "input.cfg" be written), and what the script wrote leaves room for
// more: a file that does not exist yet (`existed` tells) needs room among the
// files the script may create. A refusal is logged.
bool MayWriteScriptFile(MAP& map, const STRING& name, const char* builtin, bool* existed, bool inputMap = false);
// After the write: a file that did not exist before and does now was made by
// the script, and counts against the files it may create.
void CountScriptFileMade(const STRING& name, bool existed);

// The row of a code in the running edition, or null when the code is unknown
// there (outside 65-254, above 250 in the later edition, or without a row).
// A row without handler is returned too.
const BUILTIN_ROW* FindBuiltin(int code);
// The reader of a code's row (see BUILTIN_ROW::reader) when both editions
// have that row; null otherwise.
ScriptHost::SpriteReader FindBuiltinReader(int code);
// The plain form of a code's row (see BUILTIN_ROW::plain) when both editions
// have that row; null otherwise.
const ScriptHost::PlainBuiltin* FindBuiltinPlain(int code);
// Every row of the running edition in code order.
int BuiltinCount();
const BUILTIN_ROW* BuiltinAt(int i);

// ---- The row lists: one per file of built-ins ----
// A later list's row replaces an earlier one's row of the same code and
// edition.
extern const BUILTIN_ROW kPendingBuiltins[];  // builtin_pending.cpp: names and kinds of codes without handler yet (none now)
extern const BUILTIN_ROW kSpriteBuiltins[];   // builtin_sprites.cpp: creation, search, iteration, Action
extern const BUILTIN_ROW kMenuBuiltins[];     // builtin_menu.cpp: the menu screen
extern const BUILTIN_ROW kMapBuiltins[];      // builtin_map.cpp: map files, demos, view, players
extern const BUILTIN_ROW kInputBuiltins[];    // builtin_input.cpp: input, bindings, cursor
extern const BUILTIN_ROW kVidBuiltins[];      // builtin_vid.cpp: sprite-type properties
extern const BUILTIN_ROW kFileBuiltins[];     // builtin_files.cpp: text files, settings, file search, program start
// Sound, screen, numbers, text, players, network and trains:
extern const BUILTIN_ROW kSoundBuiltins[];    // builtin_sound.cpp: volumes, effects, music
extern const BUILTIN_ROW kScreenBuiltins[];   // builtin_screen.cpp: effects, gamma, wind, movies, screen size
extern const BUILTIN_ROW kNumberBuiltins[];   // builtin_numbers.cpp: log, random, sprites of a type, map, date
extern const BUILTIN_ROW kTextBuiltins[];     // builtin_text.cpp: characters, Format, case, parts of texts
extern const BUILTIN_ROW kPlayerBuiltins[];   // builtin_players.cpp: players, network strings
extern const BUILTIN_ROW kTrainBuiltins[];    // builtin_trains.cpp: train totals, patrol, rail route marks
inline const BUILTIN_ROW* const kBuiltinLists[] = {
    kPendingBuiltins,
    kSpriteBuiltins,
    kMenuBuiltins,
    kMapBuiltins,
    kInputBuiltins,
    kVidBuiltins,
    kFileBuiltins,
    // Sound, screen, numbers, text, players, network and trains:
    kSoundBuiltins,
    kScreenBuiltins,
    kNumberBuiltins,
    kTextBuiltins,
    kPlayerBuiltins,
    kTrainBuiltins,
};
