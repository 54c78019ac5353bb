/*
 * Assembles a small game folder from checked-in fixtures and short inline texts. Fixture reads a
 * file whole, and WriteQuestTree writes the pieces under the names the game data uses. Joined
 * parts of "Weapon.cfg" have a newline between them, so a fixture without a final one can't run
 * into the next.
 */
#include "tests/lorewright/support/quest_tree.h"

#include <fstream>
#include <sstream>
#include <string>

namespace lwtest {

namespace {

// Read in binary, so line ends arrive unchanged. A file that can't be opened yields an empty text.
std::string Fixture(const std::string& name) {
  std::ifstream in(gwtest::DataDir() + "/lorewright/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

void WriteQuestTree(const gwtest::TempDir& dir, bool withGameIni) {
  // Without the ini, "dialogs.txt" is still written but nothing in the tree names it.
  if (withGameIni) dir.Write("TarnHavoc.cfg", "[game]\r\nDialogs=dialogs.txt\r\n");
  dir.Write("dialogs.txt", Fixture("dialogs.txt"));
  // The items the quests name (Medkit, RedKey, Crowbar) and some weapons.
  dir.Write("Weapon.cfg", Fixture("items/weapon.cfg") + "\n" + Fixture("items/equip.cfg") +
                              "\nObjects=RedKey\nObjects=Crowbar\n");
  dir.Write("text/skills_text.txt", "[Strength]\nHow much a hero can carry.\n");
  dir.Write("text/ranks.txt", "[ListOfRanks]\nPrivate\nCorporal\n");
  dir.Write("text/Heroes.txt", "[Hero]\nThe hero of the tests.\n");
  dir.Write("text/Weapon.txt", Fixture("texts.txt"));
  dir.Write("text/Skils.txt", "[ListOfHeroSkills]\nStrength\nSpeed\n");
  dir.Write("text/MouseTips.txt", "[MouseTips]\n<1_1>\nClick a quest to select it\n");
  dir.Write("levels.cfg", Fixture("quest/levels_v2.cfg"));
  dir.Write("text/mission.txt", Fixture("quest/mission.txt"));
  dir.Write("Survive.cfg", "SurviveMap=Arena\nPeriods=30 40\nPauses=5 5\n");
}

}  // namespace lwtest
