// A small game data tree for the quest editor, written into the working
// folder from the checked-in fixtures: the game ini naming the dialog file,
// "Weapon.cfg", the six text tables, "levels.cfg", a lower-case
// "text/mission.txt" and "Survive.cfg".
#pragma once

#include "tests/support/temp_dir.h"

namespace lwtest {

// Writes the tree into the folder; without the ini when asked.
void WriteQuestTree(const gwtest::TempDir& dir, bool withGameIni = true);

}  // namespace lwtest
