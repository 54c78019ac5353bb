// What a map's script may do to the world around its own values, bounded as a
// whole (a script comes with a downloaded map; ScriptBudget bounds its memory,
// work and disk):
//  - the files it writes are never the configuration files the program reads
//    at start-up (its ".cfg" and ".ini" files, and the configuration file it
//    started with), by their names or by their identity, whatever link or
//    hard link leads to them, except the input map that SaveInputMap writes
//    (which may be a ".cfg" file such as "input.cfg", but none of the
//    program's own): a script cannot change the bounds of the next start;
//  - the sprites it makes: at most so many live at a time; and the numbers
//    and action lines it hands sprites count against its memory budget while
//    those sprites live.
// What the script did is forgotten when it is cleared (a new map's script).
#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/foundation/text_string.h"

class MAP;
class SCRIPT;
class SPRITE;

// Whether built-in `builtin` may write the file: not a configuration file of
// the start-up, by the name given, by where it leads, or by the file it is. `inputMap`: the
// built-in writes the input map, which may be a ".cfg" file other than those
// the start-up reads for itself. A refusal is logged (one line).
bool IsScriptWriteAllowed(const MAP& map, const STRING& name, const char* builtin, bool inputMap = false);

class SCRIPT_SPRITES {
 public:
  static constexpr int64_t kDefaultLimit = 100000;

  // Live sprites made by scripts at one time; 0 is no bound.
  void SetLimit(int64_t sprites) { limit_ = sprites > 0 ? sprites : 0; }
  int64_t Limit() const { return limit_; }
  // Whether a script's built-in may make one more sprite. Past the bound it
  // may not: the built-in gives its failure result, and the first refusal
  // since the script was loaded is logged (one line). The count is kept as
  // sprites come and go, so a refusal looks at nothing more.
  bool MayMake(const char* builtin);
  // A sprite a script's built-in made.
  void Made(const SPRITE* sprite);
  // Whether a script may hand the sprite `bytes` more of numbers and action
  // lines: counted against its memory budget while the sprite lives. False
  // (refused, the run stops) when they do not fit.
  bool Lend(const SPRITE* sprite, int64_t bytes);
  // Live sprites made by scripts.
  int64_t MadeCount() const { return made_; }
  // The sprite of the id is being deleted: it no longer counts, and what it
  // was lent is given back.
  void Gone(int32_t id);
  // The script was cleared: what it made and lent is no longer its own.
  void Forget();

 private:
  struct ENTRY {
    bool made = false;
    int64_t lent = 0;
  };

  int64_t limit_ = kDefaultLimit;
  int64_t made_ = 0;
  bool refusalLogged_ = false;
  std::unordered_map<int32_t, ENTRY> sprites_;
};

// The program's ledger.
SCRIPT_SPRITES& ScriptSprites();

// What the program forgets of a script when it is cleared (SCRIPT's cleared
// hook): the text files it opened, the sprites it made and lent to, and what
// it wrote. Installed with the map's interfaces.
void ForgetScriptState(SCRIPT& script);
