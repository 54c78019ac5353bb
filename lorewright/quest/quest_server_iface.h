// The quest server's own interface: finding quests by number, position or key,
// counting, creating and deleting quests, subquests and levels, saving
// levels.cfg, and the game-time side (trigger checks, the quest bonus, the
// level start and a stack of saved quest states). Quests and levels are passed
// as their qQuestIface.
#pragma once

#include "lorewright/utils/object.h"

namespace lw {

class qQuestIface;
class qRPGFrameWorkIface;

class qQuestServerIface : public qObject {
 public:
  virtual int GetQuestState(qQuestIface* _pQuest) = 0;
  virtual bool AddQuestState(qQuestIface* _pQuest, int _iBits, bool _bCheckLevel) = 0;
  virtual void SetChanged() = 0;
  // The changed flag, which it clears.
  virtual bool TakeChanged() = 0;
  virtual int GetLevelCount() = 0;
  // The number of main quests (subquest number 0).
  virtual int GetQuestCount() = 0;
  // The number of quests with the quest number, main quest included.
  virtual int GetSubQuestCount(int _iQuestNum) = 0;
  virtual const char* GetQuestInfo(qQuestIface* _pQuest) = 0;
  virtual void ResetQuests() = 0;
  virtual qQuestIface* GetQuest(int _iQuestNum, int _iSub, bool _bByPosition, bool _bWarn) = 0;
  virtual qQuestIface* GetLevel(int _iPos) = 0;
  // Writes levels.cfg; true when the file was replaced (on failure the old
  // file stays as it was).
  virtual bool Save(const char* _sFileName, qRPGFrameWorkIface* _pMainFramework) = 0;
  virtual qQuestIface* NewSubQuest(int _iLevelNum, int _iQuestNum) = 0;
  virtual qQuestIface* NewQuest(int _iLevelNum) = 0;
  virtual qQuestIface* NewLevel(int _iColumn) = 0;
  virtual int GetMaxPrevTimeLine(qQuestIface* _pQuest) = 0;
  virtual void DeleteQuest(qQuestIface* _pQuest) = 0;
  virtual int GetSubQuestIndex(qQuestIface* _pSubQuest) = 0;
  virtual bool CheckCurLevel(qQuestIface* _pCurLevel) = 0;
  virtual void CheckFlagmanCoor(int _iX, int _iY) = 0;
  virtual void CheckStateItemName(int _iCondition, const char* _sItemName) = 0;
  virtual void CheckStateItemVid(int _iCondition, int _iVidNum) = 0;
  virtual void CheckNamedMonster(int _iNamedMonsterId) = 0;
  virtual void GiveQuestBonus(qQuestIface* _pQuest) = 0;
  virtual bool IsJumpReachable(qQuestIface* _pA, qQuestIface* _pB, bool _bForward) = 0;
  virtual int GetQuestKey(qQuestIface* _pQuest) = 0;
  virtual int MakeQuestKey(int _iQuestNum, int _iSubQuestNum) = 0;
  virtual qQuestIface* GetQuestByKey(int _iKey) = 0;
  virtual void MarkVid(int _iVid) = 0;
  virtual void PushCurState(const char* _sFileName) = 0;
  virtual void PopCurState(const char* _sFileName) = 0;
  virtual void CloseAllQuests() = 0;
  virtual bool CanChangeState(qQuestIface* _pQuest) = 0;
  virtual void OnBeginNewLevel() = 0;
};
LW_DECLARE_IID(qQuestServerIface, IID_qQuestServerIface);

}  // namespace lw
