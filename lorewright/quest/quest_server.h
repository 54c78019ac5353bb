// qQuestServer: all levels and quests of the campaign. It is a whole object
// framework (the levels and quests are its objects, read into it from
// levels.cfg and text\mission.txt) with the quest server interface in front:
// finding quests by number, position or key, counting, creating and deleting
// quests, subquests and levels, and saving levels.cfg. It also runs the
// game-time side of quests through the game host, when one is attached.
#pragma once

#include <vector>

#include "lorewright/quest/quest_iface.h"
#include "lorewright/quest/quest_server_iface.h"
#include "lorewright/rpg/rpg_framework.h"

namespace lw {

class qQuestHost;
class qRPGQuest;

// The quest data files of a game's data tree.
constexpr const char* QUEST_LEVELS_FILE = "levels.cfg";
constexpr const char* QUEST_MISSION_FILE = "text\\mission.txt";

class qQuestServer : public qQuestServerIface, public qRPGFrameWork {
 public:
  // The sprite-type numbers that ChangeStateItem conditions can mark.
  static constexpr int MAX_VID_USED = 4096;

  qQuestServer();
  ~qQuestServer() override;

  // Answers 24, then the framework's ids (23 and 28).
  void* CastTo(int _iId) override;
  void Destroy() override;

  // qQuestServerIface
  int GetQuestState(qQuestIface* _pQuest) override;
  bool AddQuestState(qQuestIface* _pQuest, int _iBits, bool _bCheckLevel) override;
  void SetChanged() override { m_bStatesChanged = true; }
  bool TakeChanged() override;
  int GetLevelCount() override;
  int GetQuestCount() override;
  int GetSubQuestCount(int _iQuestNum) override;
  const char* GetQuestInfo(qQuestIface* _pQuest) override;
  void ResetQuests() override;
  qQuestIface* GetQuest(int _iQuestNum, int _iSub, bool _bByPosition, bool _bWarn) override;
  qQuestIface* GetLevel(int _iPos) override;
  bool Save(const char* _sFileName, qRPGFrameWorkIface* _pMainFramework) override;
  qQuestIface* NewSubQuest(int _iLevelNum, int _iQuestNum) override;
  qQuestIface* NewQuest(int _iLevelNum) override;
  qQuestIface* NewLevel(int _iColumn) override;
  int GetMaxPrevTimeLine(qQuestIface* _pQuest) override;
  void DeleteQuest(qQuestIface* _pQuest) override;
  int GetSubQuestIndex(qQuestIface* _pSubQuest) override;
  bool CheckCurLevel(qQuestIface* _pCurLevel) override;
  void CheckFlagmanCoor(int _iX, int _iY) override;
  void CheckStateItemName(int _iCondition, const char* _sItemName) override;
  void CheckStateItemVid(int _iCondition, int _iVidNum) override;
  void CheckNamedMonster(int _iNamedMonsterId) override;
  void GiveQuestBonus(qQuestIface* _pQuest) override;
  bool IsJumpReachable(qQuestIface* _pA, qQuestIface* _pB, bool _bForward) override;
  int GetQuestKey(qQuestIface* _pQuest) override;
  int MakeQuestKey(int _iQuestNum, int _iSubQuestNum) override;
  qQuestIface* GetQuestByKey(int _iKey) override;
  void MarkVid(int _iVid) override;
  void PushCurState(const char* _sFileName) override;
  void PopCurState(const char* _sFileName) override;
  void CloseAllQuests() override;
  bool CanChangeState(qQuestIface* _pQuest) override;
  void OnBeginNewLevel() override;

  // The text of levels.cfg as Save writes it.
  std::string FormatLevelsCfg(qRPGFrameWorkIface* _pMainFramework);
  // Appends every object of the type (TYPE_QUEST or TYPE_LEVEL) in walk order.
  void SaveObjectsOfType(std::string& _Out, qRPGFrameWorkIface* _pMainFramework, int _iType);
  // Reads levels.cfg and then the mission texts into this server, looking item
  // names up in the game framework. True when levels.cfg could be read.
  bool Load(qRPGFrameWorkIface* _pMainFramework, const char* _sLevelsFile = QUEST_LEVELS_FILE,
            const char* _sMissionFile = QUEST_MISSION_FILE);
  // Writes the mission texts (the text table) beside a ".bak" of the old file.
  bool SaveMissionTexts(const char* _sFileName = QUEST_MISSION_FILE);

  // The game (the framework's host), never attached in the editor.
  void SetPlayer(qQuestHost* _pPlayer) { m_pPlayer = _pPlayer; }
  qQuestHost* GetPlayer() const { return m_pPlayer; }
  void PlaySound(int _iSound);
  void WinLevel();

  bool IsVidUsed(int _iVid) const;
  bool IsStatePushed() const { return m_bStatePushed; }

  // The quests (TYPE_QUEST), levels (TYPE_LEVEL) or both (ITEM_KIND_QUEST) in
  // walk order: the order in which the framework holds them.
  std::vector<qRPGQuest*> Walk(int _iType);
  // The quest with the key without any report, or null.
  qRPGQuest* FindQuestByKey(int _iKey);
  // The quest numbers in use (1 and up), ascending: the numbers the game-time
  // walks visit. Numbering gaps from a file are skipped, and no number past
  // them is missed.
  std::vector<int> QuestNumbers();
  // Every quest with a number of QuestNumbers, by number and then position.
  std::vector<qRPGQuest*> QuestsByNumber();

 private:
  // The object at a position when it is a quest or level of the type, else null.
  qRPGQuest* QuestAt(int _iPos, int _iType);
  qRPGQuest* MakeQuestObject(int _iType, const char* _sReport);

  bool m_bStatesChanged = true;
  std::vector<uint8_t> m_aVidUsed;
  bool m_bStatePushed = false;
  qQuestHost* m_pPlayer = nullptr;
};

void CreateQuestServer(qQuestServerIface** _ppServer);

// The quest behind an interface pointer, or null.
qRPGQuest* ToQuest(qQuestIface* _pQuest);

}  // namespace lw
