// Feeds arbitrary text to the quest server as levels.cfg and, split at its
// middle, as the mission texts; then walks every quest as the editor's views
// and the game would (links, counts, texts, triggers), writes levels.cfg, and
// edits the set (new quests, subquests, deletions).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lorewright/iniparser/ini_parser.h"
#include "lorewright/quest/quest.h"
#include "lorewright/quest/quest_server.h"
#include "lorewright/rpg/rpg_framework.h"
#include "tests/lorewright/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  lwfuzz::QuietLibrary quiet;
  {
    lw::qRPGFrameWork game;
    lw::qIniParser items;
    items.SetMainFramework(&game);
    items.SetTargetFramework(&game);
    items.LoadText("Weapon.cfg", "Objects=Medkit\nObjects=RedKey\n");

    lw::qQuestServer server;
    lw::qIniParser parser;
    parser.SetMainFramework(&game);
    parser.SetTargetFramework(&server);
    parser.LoadText("levels.cfg", text);
    parser.LoadText("text\\mission.txt", text.substr(text.size() / 2));

    for (lw::qRPGQuest* q : server.Walk(lw::ITEM_KIND_QUEST)) {
      server.GetMaxPrevTimeLine(q);
      server.GetSubQuestIndex(q);
      server.IsJumpReachable(q, q, true);
      q->GetCurrentInfo();
      server.GetQuestInfo(q);
    }
    server.CheckFlagmanCoor(100, 100);
    server.CheckStateItemName(lw::CSI_TAKE, "RedKey");
    server.CheckNamedMonster(3);
    server.FormatLevelsCfg(&game);
    server.GetDescriptions().Format();
    server.NewQuest(1);
    if (server.GetQuestCount() > 0) server.NewSubQuest(1, 1);
    while (server.GetLevelCount() > 0) server.DeleteQuest(server.GetLevel(0));
    std::vector<lw::qRPGQuest*> quests = server.Walk(lw::TYPE_QUEST);
    for (size_t i = 0; i < quests.size(); i += 2) server.DeleteQuest(quests[i]);
    server.FormatLevelsCfg(&game);
  }
  return 0;
}
