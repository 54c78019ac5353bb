// The map info report: which script variables, quests, dialogs and numbered
// sprite names ("m12", "h3") the acting sprites of the map already use, so
// that the designer can pick a new number without a clash, and how many
// ACT_GOTO_STACK lines jump past the end of their stack.
#pragma once

#include "engine/foundation/text_string.h"

class SPRITE;

// Inserts one key into a key list: a text of entries "[" key "]  " in
// ascending order without duplicates. Keys beginning with "m" or "h" sort by
// the number after that letter; the others ("var1_var2") by the number
// before "_", then by the number after it. A key already listed changes
// nothing.
void AddSortedKey(STRING& list, const STRING& key);

// The seven key lists and the count of gotos out of their stack, gathered
// sprite by sprite.
struct MAP_INFO {
  STRING scriptVars;     // ACT_SCRIPT_VAR lines
  STRING scriptVarWaits; // ACT_WHILE_NOT_SCRIPT_VAR
  STRING questSets;      // ACT_SET_QUEST
  STRING questWaits;     // ACT_WHILE_NOT_QUEST
  STRING dialogs;        // ACT_SET_DIALOG and ACT_SET_FLAGMAN_DIALOG
  STRING mNames;         // names "m<digit>...", up to the first blank
  STRING hNames;         // names "h<digit>..."
  int invalidGotos = 0;

  // Takes in the sprite's name and the lines of its four stacks.
  void AddSprite(const SPRITE& sprite);
  // The report: each list under its heading, the script variables one line
  // per first number, and the count of bad gotos when there are any.
  STRING Report() const;
};

// The report over the sprite index's acting (flagged) sprites; the seven
// empty headings when there is no index.
STRING MapInfoReport();
