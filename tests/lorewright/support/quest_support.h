// What the quest tests share: a game framework with a few item objects, quest
// data read from text, a text dump of a quest server, and a fake game host
// that records what the quest model asks of the game.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "lorewright/quest/quest.h"
#include "lorewright/quest/quest_host.h"
#include "lorewright/quest/quest_server.h"
#include "lorewright/rpg/rpg_framework.h"

namespace lwtest {

// A game framework holding plain objects of the given names (ids 1, 2, ... in
// that order).
lw::qRPGFrameWork* MakeGameFrameWork(const std::vector<std::string>& names = {"Medkit", "RedKey", "Crowbar"});

// Reads levels.cfg text (and optionally mission texts) into the server, as
// the main window's loading does.
void LoadQuestText(lw::qQuestServer* server, lw::qRPGFrameWorkIface* game, const std::string& levels,
                   const std::string& mission = "");

// Every level and quest with all of its data, the text table and the marked
// sprite types, without resolving any link.
std::string DumpQuests(lw::qQuestServer* server, lw::qRPGFrameWorkIface* game);

// The game, as far as quests ask it: every request is recorded as a line.
class FakeQuestHero : public lw::qQuestHero {
 public:
  lw::qRPGFrameWorkIface* fw = nullptr;
  std::set<std::string> refused;  // names of items that find no room
  std::map<int, int> held;  // object id -> count
  std::vector<std::string>* calls = nullptr;
  std::vector<lw::qInventoryItemIface*> takenItems;

  lw::qRPGFrameWorkIface* GetFrameWork() override { return fw; }
  bool AddItem(lw::qInventoryItemIface* item) override;
  void SetTakenItem(lw::qInventoryItemIface* item) override;
  void RemoveItemById(int id) override;
  void AddExperience(int e) override;
  void GiveMoney(int m) override;
  int CountItemsById(int id) override;
};

class FakeQuestHost : public lw::qQuestHost {
 public:
  FakeQuestHost() { hero.calls = &calls; }
  FakeQuestHero hero;
  bool hasHero = true;
  bool hasProfile = false;
  int campaignLevel = 0;
  std::vector<std::string> calls;

  lw::qQuestHero* GetHero() override { return hasHero ? &hero : nullptr; }
  void Request(int a, int b) override;
  void OnItemGiven(lw::qInventoryItemIface* item, int count) override;
  void StartDialog(int key) override;
  void PlaySound(int sound) override;
  void WinLevel() override;
  bool GetCurrentCampaignLevel(int* level) override;
};

}  // namespace lwtest
