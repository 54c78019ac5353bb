/*
 * Runs a round trip in memory: a scratch server is seeded with one quest, changed by the caller's
 * function and written out, and a second server reads that and writes again. Texts are compared
 * instead of quest fields, so whatever the reader drops or splits shows as a difference.
 */
#include "lorewright/quest/quest_text_check.h"

#include <string>

#include "lorewright/iniparser/ini_parser.h"
#include "lorewright/quest/quest.h"
#include "lorewright/quest/quest_server.h"

namespace lw {

namespace {

// A server owned by the check: read from the two texts through the same
// reader the main window's loading uses.
struct ScratchServer {
  qQuestServer* server = new qQuestServer();
  ~ScratchServer() { server->Destroy(); }
  void Read(const std::string& _Levels, const std::string& _Mission) {
    qIniParser parser;
    parser.SetMainFramework(server);
    parser.SetTargetFramework(server);
    parser.LoadText(QUEST_LEVELS_FILE, _Levels);
    // The seed read passes no mission text, so this step is skipped for it.
    if (!_Mission.empty()) parser.LoadText(QUEST_MISSION_FILE, _Mission);
  }
  std::string Levels() { return server->FormatLevelsCfg(nullptr); }
  std::string Mission() { return server->GetDescriptions().Format(); }
};

}  // namespace

bool QuestFieldSurvivesFiles(const std::function<void(qQuestServer*, qRPGQuest*)>& _Set) {
  ScratchServer first;
  first.Read("FileVer=2\r\nQuest=1_1_0\r\n", std::string());
  qRPGQuest* pQuest = ToQuest(first.server->GetQuest(1, 0, false, false));
  // Without the seeded quest, _Set is not run and the answer is false.
  if (!pQuest) return false;
  _Set(first.server, pQuest);
  std::string levels = first.Levels(), mission = first.Mission();
  ScratchServer second;
  second.Read(levels, mission);
  return second.Levels() == levels && second.Mission() == mission;
}

}  // namespace lw
