// qRPGQuest: one quest, subquest or level of the campaign. It is a role-playing
// object of type TYPE_QUEST or TYPE_LEVEL, held by the quest server, with the
// quest interface in front. Besides the data the editor edits, it runs the
// game's quest state machine: the effects of a quest that begins or completes,
// and the flagman and item triggers that move its subquests on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lorewright/quest/quest_iface.h"
#include "lorewright/rpg/rpg_base_object.h"
#include "lorewright/utils/qstring.h"
#include "lorewright/utils/ref_object.h"

namespace lw {

class qQuestServer;

class qRPGQuest : public qRPGBaseObject, public qQuestIface {
 public:
  explicit qRPGQuest(int _iType);
  ~qRPGQuest() override;

  // Answers 10 with its quest interface and 56 with itself; the rest goes to
  // the role-playing object.
  void* CastTo(int _iId) override;
  void Destroy() override;

  // qRPGBaseObject
  bool GetParamIndex(const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) override;
  bool ParseStringCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                          qRPGFrameWorkIface* _pFW) override;
  void SetName(const char* _sName, bool _bRegister) override;
  void OnParamChanged(int _iParamNum, int _iOld, int _iNew) override;
  void SetupParamFlags() override;
  void InitParamFlagArrays() override;

  // qQuestIface
  void SetLevelNum(int _iNum) override { m_iLevelNum = _iNum; }
  void SetQuestNum(int _iNum) override { m_iQuestNum = _iNum; }
  void SetSubQuestNum(int _iNum) override { m_iSubQuestNum = _iNum; }
  int GetLevelNum() override { return m_iLevelNum; }
  int GetQuestNum() override { return m_iQuestNum; }
  int GetSubQuestNum() override { return m_iSubQuestNum; }
  bool SetState(int _iState, bool _bCheckLevel) override;
  bool AddState(int _iBits, bool _bCheckLevel) override;
  int GetState() override { return m_iQuestState; }
  bool SetJump(int _eType, qQuestIface* _pQuest, bool _bCheck) override;
  qQuestIface* GetJump(int _eType) override;
  void SetTimeLine(int _iTimeLine) override { m_iTimeLine = _iTimeLine; }
  int GetTimeLine() override { return m_iTimeLine; }
  void SetBeginNext(bool _bValue) override { m_bBeginNext = _bValue; }
  bool GetBeginNext() override { return m_bBeginNext; }
  void SetUnactualNext(bool _bValue) override { m_bUnactualNext = _bValue; }
  bool GetUnactualNext() override { return m_bUnactualNext; }
  bool GetFlagmanCoord(int _iRow, int* _piX, int* _piY, int* _piZ, int* _piRadius) override;
  void SetFlagmanCoord(int _iRow, int _iX, int _iY, int _iZ, int _iRadius) override;
  const char* GetChangeStateItem(int _iRow, int _iCondition) override;
  int GetChangeStateItemVid(int _iRow, int _iCondition) override;
  void SetChangeStateItem(int _iRow, int _iCondition, const char* _sText) override;
  const char* GetItemActionName(int _iCondition) override;
  const char* GetQuestStateName(int _iRow) override;
  qInventoryItemIface* GetObject() override { return this; }
  void ClearItems(int _iList) override;
  void AddItem(int _iList, int _iObjectId) override;
  void SetCurTime(int _iTime) override { m_iCurTime = _iTime; }
  int GetCurTime() override { return m_iCurTime; }
  void CheckFlagmanCoor(int _iX, int _iY) override;
  void CheckStateItem(int _iCondition, const char* _sItemName, int _iVidNum, int _iNamedMonsterId) override;
  int GetStartingQuestsCount() override { return static_cast<int>(m_aStartingQuests.size()); }
  int GetStartingQuest(int _iIndex) override;
  int GetEndQuestsCount() override { return static_cast<int>(m_aEndQuests.size()); }
  int GetEndQuest(int _iIndex) override;
  int GetItemsCount(int _iList) override;
  int GetItem(int _iList, int _iIndex) override;
  int GetNamedMonsterId() override { return m_iNamedMonsterId; }
  void SaveState(std::string* _pOut) override;
  void RestoreState() override;
  const char* GetCurrentInfo() override;
  void SetMainInfo(const char* _sText, bool _bDescription) override;
  const char* GetMainInfo(bool _bDescription) override;

  // The names of the state rows and item conditions as the files write them
  // ("" for row 3, null for rows 5..7 and anything outside the tables).
  static const char* StateRowName(int _iRow);
  static const char* ConditionName(int _iCondition);
  // The row or condition a name stands for, or -1.
  static int FindStateRow(const char* _sName);
  static int FindCondition(const char* _sName);

  // The stored key of a jump that is not resolved yet (0 when none).
  int GetJumpKey(int _eType) const;
  // The resolved target of a jump, without resolving a stored key.
  qQuestIface* PeekJump(int _eType) const;
  void SetJumpKey(int _eType, int _iKey);
  void SetNamedMonsterId(int _iId) { m_iNamedMonsterId = _iId; }
  // Sets the text and sprite-type number of a state-item condition together,
  // as the loader does.
  void SetChangeStateItemWithVid(int _iRow, int _iCondition, const char* _sText, int _iVid);
  // Whether the main quest's line is open at the time: no LineQuests target, or
  // one that does not lie earlier.
  bool IsLineOpen(int _iTime);
  // The quest server this quest belongs to, or null.
  qQuestServer* GetServer();
  // Appends the quest's lines of levels.cfg (after its object line) to _Out,
  // naming items through the game framework.
  void WriteLevelsCfg(std::string& _Out, qRPGFrameWorkIface* _pMainFW);

 private:
  bool CheckRow(int _iRow, const char* _sText);
  bool CheckCondition(int _iCondition);
  bool CheckJumpType(int _eType);
  std::vector<int>* ItemList(int _iList);
  // Calls _Fn with the server, each quest of this quest number that is not
  // closed, and its position, while this main quest's line is open.
  void ForEachOpenQuest(const std::function<void(qQuestServer*, qRPGQuest*, int)>& _Fn);
  void OnQuestBegin();
  void OnQuestComplete();
  // The quest's own keys of levels.cfg.
  bool ParseQuestCommand(const char* _sKey, int _iCount, const char* const* _asValues, qRPGFrameWorkIface* _pFW);
  int GetFileVersion();

  int m_iLevelNum = 0;
  int m_iQuestNum = 0;
  int m_iSubQuestNum = 0;
  int m_iQuestState = QS_NOTBEGUN;
  int m_iTimeLine = 0;
  std::vector<int> m_aStartingQuests;
  std::vector<int> m_aEndQuests;
  std::vector<int> m_aItems[2];
  int m_aFlagman[QUEST_STATE_ROWS][4] = {};
  qString m_aStateItemName[QUEST_STATE_ROWS][CSI_CNT];
  int m_aStateItemVid[QUEST_STATE_ROWS][CSI_CNT] = {};
  int m_iCurTime = 0;
  bool m_bBeginNext = false;
  bool m_bUnactualNext = false;
  int m_iNamedMonsterId = -1;
  int m_iOldState = -1;
  int m_iOldExtInfoQuest = -1;
  int m_iOldCurTime = -1;
  // Jump targets are held through iref, so that a target destroyed by any path
  // leaves no dangling link.
  iref<qQuestIface> m_apJump[JT_COUNT];
  int m_aJumpKey[JT_COUNT] = {0, 0};

  static uint8_t ms_aAddonFlags[MAX_RPGPARAMSCOUNT];
  static uint8_t ms_aRecalcAllFlags[MAX_RPGPARAMSCOUNT];
  static uint8_t ms_aListFlags[MAX_RPGPARAMSCOUNT];
};
LW_DECLARE_IID(qRPGQuest, IID_qRPGQuest);

}  // namespace lw
