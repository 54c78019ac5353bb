// The quest interface: how the quest editor's windows and the quest server read
// and change a quest, a subquest or a level. A quest carries its three numbers
// (level, quest, subquest), its state bits, its place on the time line, its
// jump links to other quests, the items it gives and takes, and per state row
// its flagman trigger and its item conditions.
#pragma once

#include <string>

#include "lorewright/utils/object.h"

namespace lw {

class qInventoryItemIface;

// Quest state bits.
enum qQuestState : int {
  QS_NOTBEGUN = 0,
  QS_BEGUN = 1,
  QS_COMPLETED = 2,
  QS_FAILED = 4,
  // Closed: the state changes no more except back to 0, and the triggers skip
  // the quest.
  QS_CLOSED = 0x20,
};

// Per-state data is kept in rows indexed by the state value 0..7.
constexpr int QUEST_STATE_ROWS = 8;

// The event a state-item condition waits for.
enum qChangeStateItem : int {
  CSI_TAKE = 0,   // the item is taken
  CSI_DEATH = 1,  // the item (a monster) dies
  CSI_BIRTH = 2,  // the item is born
  CSI_HAVE = 3,   // the hero holds the item when a level begins
  CSI_CNT = 4,
};

// Jump links: the NextQuests target lies later on the time line, the
// LineQuests target earlier.
enum qJumpType : int {
  JT_NEXT = 0,
  JT_LINE = 1,
  JT_COUNT = 2,
};

// The quest's numbered integer parameters.
enum qQuestParam : int {
  QP_STARTING_QUESTS = 0,  // list: subquests of this number that begin with it
  QP_END_QUESTS = 1,       // list: read and kept
  QP_ADD_MONEY_MAIN = 2,
  QP_ADD_EXPERIENCE_MAIN = 3,
  QP_ADD_ITEM_MAIN = 4,  // list: ids of the objects to give (item list 0)
  QP_DIALOG_NUM_MAIN = 5,
  QP_ADD_MONEY_ALTERNATIVE = 6,
  QP_ADD_EXPERIENCE_ALTERNATIVE = 7,
  QP_REM_ITEM = 8,  // list: ids of the objects to take (item list 1)
  QP_DIALOG_NUM_ALTERNATIVE = 9,
  QP_UNNEEDED = 10,
  QP_SND_BEGUN = 11,
  QP_SND_COMPLETE = 12,
  QP_SET_INFO_QUEST = 13,
  QP_EXT_INFO_QUEST = 14,
  QP_ACCOMPLISHED = 15,
  QP_WIN_ON_BEGIN = 16,
  QP_CNT = 17,
};

// The quest's string parameters.
enum : int {
  QSP_COMMENT = 1,      // "Comment"
  QSP_MAIN_INFO = 2,    // key of the main info text (name + "Coment2")
  QSP_DESCRIPTION = 3,  // key of the description text (name + "Description")
};

// Quests and levels set this item kind; the quest server walks them by it.
constexpr int ITEM_KIND_QUEST = 14;

class qQuestIface : public qObject {
 public:
  virtual void SetLevelNum(int _iNum) = 0;
  virtual void SetQuestNum(int _iNum) = 0;
  virtual void SetSubQuestNum(int _iNum) = 0;
  virtual int GetLevelNum() = 0;
  virtual int GetQuestNum() = 0;
  virtual int GetSubQuestNum() = 0;
  // True when the state changed.
  virtual bool SetState(int _iState, bool _bCheckLevel) = 0;
  // SetState(GetState() | _iBits, _bCheckLevel).
  virtual bool AddState(int _iBits, bool _bCheckLevel) = 0;
  virtual int GetState() = 0;
  // True when the target was stored (null clears the link).
  virtual bool SetJump(int _eType, qQuestIface* _pQuest, bool _bCheck) = 0;
  virtual qQuestIface* GetJump(int _eType) = 0;
  virtual void SetTimeLine(int _iTimeLine) = 0;
  virtual int GetTimeLine() = 0;
  virtual void SetBeginNext(bool _bValue) = 0;
  virtual bool GetBeginNext() = 0;
  virtual void SetUnactualNext(bool _bValue) = 0;
  virtual bool GetUnactualNext() = 0;
  // True when the row's trigger is set (any of its values is not 0).
  virtual bool GetFlagmanCoord(int _iRow, int* _piX, int* _piY, int* _piZ, int* _piRadius) = 0;
  virtual void SetFlagmanCoord(int _iRow, int _iX, int _iY, int _iZ, int _iRadius) = 0;
  // The state-item text, or null when it is empty.
  virtual const char* GetChangeStateItem(int _iRow, int _iCondition) = 0;
  virtual int GetChangeStateItemVid(int _iRow, int _iCondition) = 0;
  virtual void SetChangeStateItem(int _iRow, int _iCondition, const char* _sText) = 0;
  virtual const char* GetItemActionName(int _iCondition) = 0;
  // "" for row 3, null for rows 5..7.
  virtual const char* GetQuestStateName(int _iRow) = 0;
  virtual qInventoryItemIface* GetObject() = 0;
  // List 0 gives, any other list takes.
  virtual void ClearItems(int _iList) = 0;
  virtual void AddItem(int _iList, int _iObjectId) = 0;
  virtual void SetCurTime(int _iTime) = 0;
  virtual int GetCurTime() = 0;
  virtual void CheckFlagmanCoor(int _iX, int _iY) = 0;
  virtual void CheckStateItem(int _iCondition, const char* _sItemName, int _iVidNum, int _iNamedMonsterId) = 0;
  virtual int GetStartingQuestsCount() = 0;
  virtual int GetStartingQuest(int _iIndex) = 0;
  virtual int GetEndQuestsCount() = 0;
  virtual int GetEndQuest(int _iIndex) = 0;
  virtual int GetItemsCount(int _iList) = 0;
  virtual int GetItem(int _iList, int _iIndex) = 0;
  virtual int GetNamedMonsterId() = 0;
  // Keeps state, ExtInfoQuest and CurTime; appends the quest's saved-state
  // section to *_pOut when it is given and any of them is not 0.
  virtual void SaveState(std::string* _pOut) = 0;
  virtual void RestoreState() = 0;
  virtual const char* GetCurrentInfo() = 0;
  virtual void SetMainInfo(const char* _sText, bool _bDescription) = 0;
  virtual const char* GetMainInfo(bool _bDescription) = 0;
};
LW_DECLARE_IID(qQuestIface, IID_qQuestIface);

}  // namespace lw
