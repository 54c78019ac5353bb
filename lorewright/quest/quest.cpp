/*
 * Holds one quest or level object and runs its state as a set of bits. Changes go through
 * SetState, which runs OnQuestBegin or OnQuestComplete when their bit is newly raised; beginning a
 * quest can close, begin or advance other quests through the quest server, so one change may
 * spread to many. CheckFlagmanCoor and CheckStateItem turn a position, an item or a monster into
 * new states by testing the per-state rows of the open subquests. Jumps link quests by pointer or
 * by a key resolved later. SaveState and RestoreState keep and bring back state, time and the
 * extra info link without running the hooks.
 */
#include "lorewright/quest/quest.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "lorewright/quest/quest_server.h"
#include "lorewright/rpg/rpg_framework_iface.h"
#include "lorewright/rpg/rpg_object_factory.h"
#include "lorewright/utils/assert.h"

namespace lw {

// The flag arrays are static, so all quest objects share one set; InitParamFlagArrays hands them
// to the base class.
uint8_t qRPGQuest::ms_aAddonFlags[MAX_RPGPARAMSCOUNT];
uint8_t qRPGQuest::ms_aRecalcAllFlags[MAX_RPGPARAMSCOUNT];
uint8_t qRPGQuest::ms_aListFlags[MAX_RPGPARAMSCOUNT];

namespace {

// Only rows 0, 1, 2 and 4 have names a file can use.
const char* const kStateRowNames[QUEST_STATE_ROWS] = {
    "QS_NOTBEGUN", "QS_BEGUN", "QS_COMPLETED", "", "QS_FAILED", nullptr, nullptr, nullptr,
};

// The order follows the condition numbers, since FindCondition returns the index at which a name
// was found.
const char* const kConditionNames[CSI_CNT] = {"CSI_TAKE", "CSI_DEATH", "CSI_BIRTH", "CSI_HAVE"};

const char* const kJumpTypeText = "_eType >= JT_NEXT && _eType < JT_COUNT";

// One "%d" of a scan: blanks, an optional sign and at least one digit. The
// value is held to the range of int.
bool ScanInt(const char*& _p, int* _piValue) {
  const char* p = _p;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  bool bNeg = false;
  // Only one sign is taken, so "--5" fails at the digit test below.
  if (*p == '+' || *p == '-') bNeg = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  long long v = 0;
  // The value is held at INT_MAX + 1 at each step, so long digit runs cannot overflow. The extra
  // one is needed for the lowest int: "-2147483648" collects 2147483648 and is then negated, while
  // the same digits without the minus are clamped to INT_MAX.
  for (; *p >= '0' && *p <= '9'; ++p) v = std::min(v * 10 + (*p - '0'), static_cast<long long>(INT_MAX) + 1);
  v = bNeg ? -v : v;
  *_piValue = static_cast<int>(std::clamp(v, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
  // The caller's pointer moves only after a full number; on failure it stays where it was.
  _p = p;
  return true;
}

// Scans "%d_%d_%d" into the three numbers; the numbers that do not scan keep
// their values.
void ScanQuestName(const char* _sName, int* _piLevel, int* _piQuest, int* _piSub) {
  // "3_12_2" gives level 3, quest 12 and subquest 2. "3_12" sets the first two and leaves the
  // subquest number as it was.
  const char* p = _sName;
  int* targets[3] = {_piLevel, _piQuest, _piSub};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (*p != '_') return;
      ++p;
    }
    if (!ScanInt(p, targets[i])) return;
  }
}

}  // namespace

// Quests and levels share this class; the type passed on to the constructor tells them apart.
LW_REGISTER_RPG_OBJECT_TYPE(TYPE_QUEST, [](int _iType, qRPGFrameWork*) -> qRPGBaseObject* {
  return new qRPGQuest(_iType);
})
LW_REGISTER_RPG_OBJECT_TYPE(TYPE_LEVEL, [](int _iType, qRPGFrameWork*) -> qRPGBaseObject* {
  return new qRPGQuest(_iType);
})

qRPGQuest::qRPGQuest(int _iType) : qRPGBaseObject(_iType, QP_CNT) {
  LW_VERIFY(_iType == TYPE_QUEST || _iType == TYPE_LEVEL, LT_CRIT, "_eType == TYPE_QUEST || _eType == TYPE_LEVEL");
  SetItemKind(ITEM_KIND_QUEST);
}

qRPGQuest::~qRPGQuest() = default;

void* qRPGQuest::CastTo(int _iId) {
  LW_ANSWER(qQuestIface);
  LW_ANSWER(qRPGQuest);
  // Ids not answered here are left to the base class.
  return qRPGBaseObject::CastTo(_iId);
}

void qRPGQuest::Destroy() { delete this; }

void qRPGQuest::InitParamFlagArrays() { BindParamFlagArrays(ms_aAddonFlags, ms_aRecalcAllFlags, ms_aListFlags); }

void qRPGQuest::SetupParamFlags() {
  // Only parameters marked here are gathered in OnParamChanged; without the mark a value takes the
  // base class's ordinary path.
  MarkListParam(QP_STARTING_QUESTS);
  MarkListParam(QP_END_QUESTS);
  MarkListParam(QP_ADD_ITEM_MAIN);
  MarkListParam(QP_REM_ITEM);
}

void qRPGQuest::OnParamChanged(int _iParamNum, int _iOld, int _iNew) {
  // A list parameter collects every value it is given, in order.
  std::vector<int>* pList = nullptr;
  switch (_iParamNum) {
    case QP_STARTING_QUESTS: pList = &m_aStartingQuests; break;
    case QP_END_QUESTS: pList = &m_aEndQuests; break;
    case QP_ADD_ITEM_MAIN: pList = &m_aItems[0]; break;
    case QP_REM_ITEM: pList = &m_aItems[1]; break;
    default: break;
  }
  // Both tests count: the parameter needs a vector here and the list mark from SetupParamFlags.
  // Values are appended without a check for duplicates, and the base handler is not called for
  // them.
  if (pList && IsListParam(_iParamNum)) {
    pList->push_back(_iNew);
    MarkChanged();
    return;
  }
  qRPGBaseObject::OnParamChanged(_iParamNum, _iOld, _iNew);
}

void qRPGQuest::SetName(const char* _sName, bool _bRegister) {
  qRPGBaseObject::SetName(_sName, _bRegister);
  // Only quest names carry the three numbers; the name of a level is not scanned.
  if (GetType() == TYPE_QUEST && _sName) ScanQuestName(_sName, &m_iLevelNum, &m_iQuestNum, &m_iSubQuestNum);
}

// Gives null without a framework, or when the framework is not a quest server, so callers have to
// test the result.
qQuestServer* qRPGQuest::GetServer() { return dynamic_cast<qQuestServer*>(GetFW()); }

const char* qRPGQuest::StateRowName(int _iRow) {
  // Reports nothing for a bad row, unlike GetQuestStateName. A row inside the range may still give
  // an empty text or null, as row 3 and row 5 do.
  return (_iRow >= 0 && _iRow < QUEST_STATE_ROWS) ? kStateRowNames[_iRow] : nullptr;
}

const char* qRPGQuest::ConditionName(int _iCondition) {
  return (_iCondition >= 0 && _iCondition < CSI_CNT) ? kConditionNames[_iCondition] : nullptr;
}

int qRPGQuest::FindStateRow(const char* _sName) {
  if (!NonEmpty(_sName)) return -1;
  // Rows with an empty or null name are passed over, as strcmp must not be given null.
  for (int r = 0; r < QUEST_STATE_ROWS; ++r)
    if (NonEmpty(kStateRowNames[r]) && !std::strcmp(kStateRowNames[r], _sName)) return r;
  return -1;
}

int qRPGQuest::FindCondition(const char* _sName) {
  if (!_sName) return -1;
  for (int c = 0; c < CSI_CNT; ++c)
    if (!std::strcmp(kConditionNames[c], _sName)) return c;
  return -1;
}

bool qRPGQuest::CheckRow(int _iRow, const char* _sText) {
  return LW_VERIFY(_iRow >= 0 && _iRow < QUEST_STATE_ROWS, LT_ERR, _sText);
}

bool qRPGQuest::CheckCondition(int _iCondition) {
  return LW_VERIFY(_iCondition >= 0 && _iCondition < CSI_CNT, LT_ERR, "_ItemAction >= 0 && _ItemAction < CSI_CNT");
}

bool qRPGQuest::CheckJumpType(int _eType) { return LW_VERIFY(_eType >= JT_NEXT && _eType < JT_COUNT, LT_CRIT, kJumpTypeText); }

// --- State machine ---------------------------------------------------------

bool qRPGQuest::SetState(int _iState, bool _bCheckLevel) {
  // Asking for the state the quest already has changes nothing and runs no hook.
  bool bChanged = _iState != m_iQuestState;
  qQuestServer* pServer = GetServer();
  // The server is asked only for a real change, and only when the caller wants the level checked;
  // without a server the change is let through.
  if (bChanged && _bCheckLevel && pServer && !pServer->CanChangeState(this)) {
    bChanged = false;
    LogPrint(LT_INFO, "QS queststate %d %d was not set due to level", m_iQuestNum, m_iSubQuestNum);
  }
  // A closed quest changes only back to 0; asked for anything else it keeps
  // its state, and says that nothing changed.
  if (bChanged && (m_iQuestState & QS_CLOSED) && _iState != 0) bChanged = false;
  if (bChanged) {
    const int iOld = m_iQuestState;
    // The new state is stored before the hooks run. They can reach this quest again through other
    // quests, and finding the bit already set is what ends the loop: if subquest 1 starts 2 and 2
    // starts 1, the second request for 1 changes nothing.
    m_iQuestState = _iState;
    // Each hook answers to a bit that was clear before. Going from begun to begun and completed
    // runs OnQuestComplete alone; going from 0 straight to both runs the two in this order.
    if ((_iState & QS_BEGUN) && !(iOld & QS_BEGUN)) OnQuestBegin();
    if ((_iState & QS_COMPLETED) && !(iOld & QS_COMPLETED)) OnQuestComplete();
    if (pServer) pServer->SetChanged();
  }
  LogPrint(LT_INFO, "QS queststate was%sset %d %d %d", bChanged ? " " : " not ", m_iQuestNum, m_iSubQuestNum,
           _iState);
  return bChanged;
}

// Bits are only added, never cleared, and the rules of SetState apply, so a closed quest does not
// take new ones.
bool qRPGQuest::AddState(int _iBits, bool _bCheckLevel) { return SetState(m_iQuestState | _iBits, _bCheckLevel); }

void qRPGQuest::OnQuestBegin() {
  if (!LW_VERIFY(GetFW(), LT_CRIT, "GetFW()")) return;
  qQuestServer* pServer = GetServer();
  // SetState accepts a missing server, but beginning a quest needs one; on this return the new
  // state stands and nothing spreads from it.
  if (!LW_VERIFY(pServer, LT_CRIT, "pQuestServer")) return;
  pServer->GiveQuestBonus(this);
  if (int snd = GetSkillValue(QP_SND_BEGUN)) pServer->PlaySound(snd);
  if (int key = GetSkillValue(QP_SET_INFO_QUEST)) {
    // The quest named by the key gets a link back: its extra info parameter is set to the key of
    // this quest.
    if (qRPGQuest* pInfo = ToQuest(pServer->GetQuestByKey(key)))
      pInfo->SetParam(QP_EXT_INFO_QUEST, pServer->GetQuestKey(this));
  }
  // Levels stop here; what follows needs the quest numbers and the time line.
  if (GetType() != TYPE_QUEST) return;
  // Subquests earlier on the time line from which this quest is reached along
  // NextQuests links are over.
  for (int n : pServer->QuestNumbers()) {
    const int cnt = pServer->GetSubQuestCount(n);
    // Counting starts at 1 because subquest 0 is the main quest, which this step does not close.
    for (int j = 1; j < cnt; ++j) {
      qQuestIface* pQuest = pServer->GetQuest(n, j, true, false);
      if (!LW_VERIFY(pQuest, LT_CRIT, "buf")) continue;
      // All three must hold: strictly earlier on the time line, not yet closed, and leading to
      // this quest. An earlier subquest on an unconnected branch stays open.
      if (pQuest->GetTimeLine() < m_iTimeLine && !(pQuest->GetState() & QS_CLOSED) &&
          pServer->IsJumpReachable(pQuest, this, true))
        pQuest->AddState(QS_CLOSED, false);
    }
  }
  // A copy is walked because AddState runs the hooks of other quests. If one of them gave this
  // quest another starting quest, the push into the member vector would break the loop's
  // iterators.
  const std::vector<int> starting = m_aStartingQuests;
  for (int v : starting) {
    if (qQuestIface* pQuest = pServer->GetQuest(m_iQuestNum, v, false, true)) pQuest->AddState(QS_BEGUN, false);
    LogPrint(LT_NOTICE, "QS set from OnQuestBegin %d - %d - %d", m_iQuestNum, v, 1);
  }
  qQuestIface* pMain = pServer->GetQuest(m_iQuestNum, 0, false, true);
  if (LW_VERIFY(pMain, LT_CRIT, "MainQuest")) {
    // Beginning a subquest also begins its main quest, and so runs that quest's own OnQuestBegin.
    if (m_iSubQuestNum != 0 && !(pMain->GetState() & QS_BEGUN)) pMain->AddState(QS_BEGUN, false);
    // The main quest's time only moves forward: at time 5, a subquest at 3 leaves it alone and one
    // at 8 sets it to 8.
    if (pMain->GetCurTime() < m_iTimeLine) pMain->SetCurTime(m_iTimeLine);
  }
  // A quest marked this way does not wait to be done: the next quest on its JT_NEXT jump begins at
  // once.
  if (GetSkillValue(QP_UNNEEDED) != 0) {
    if (qQuestIface* pNext = GetJump(JT_NEXT)) pNext->AddState(QS_BEGUN, false);
  }
  if (GetSkillValue(QP_WIN_ON_BEGIN) != 0) pServer->WinLevel();
}

void qRPGQuest::OnQuestComplete() {
  // The sound is optional: 0 means none, and a missing server is passed over without a report.
  int snd = GetSkillValue(QP_SND_COMPLETE);
  qQuestServer* pServer = GetServer();
  if (snd != 0 && pServer) pServer->PlaySound(snd);
}

// --- Jumps -----------------------------------------------------------------

bool qRPGQuest::SetJump(int _eType, qQuestIface* _pQuest, bool _bCheck) {
  if (!CheckJumpType(_eType)) return false;
  // Seen from a quest at time 5, a JT_NEXT target must lie at 6 or later and a JT_LINE target at 4
  // or earlier; equal times are refused for both. Other jump types and a null target are not
  // checked.
  if (_bCheck && _pQuest) {
    const int t = _pQuest->GetTimeLine();
    if (_eType == JT_NEXT && t <= m_iTimeLine) return false;
    if (_eType == JT_LINE && t >= m_iTimeLine) return false;
  }
  m_apJump[_eType].Set(_pQuest);
  // The key is dropped so that GetJump cannot bring back an older target. Setting null therefore
  // removes the jump altogether.
  m_aJumpKey[_eType] = 0;
  return true;
}

qQuestIface* qRPGQuest::GetJump(int _eType) {
  if (!CheckJumpType(_eType)) return nullptr;
  // The key is resolved on first use, which lets a jump name a quest that does not exist yet. Once
  // found, the pointer is used and the server is not asked again.
  if (!m_apJump[_eType].get() && m_aJumpKey[_eType] != 0) {
    // The key stays, so that a quest not found now is looked for again.
    qQuestServer* pServer = GetServer();
    if (pServer) m_apJump[_eType].Set(pServer->GetQuestByKey(m_aJumpKey[_eType]));
  }
  return m_apJump[_eType].get();
}

int qRPGQuest::GetJumpKey(int _eType) const { return (_eType >= 0 && _eType < JT_COUNT) ? m_aJumpKey[_eType] : 0; }

qQuestIface* qRPGQuest::PeekJump(int _eType) const {
  // Does not resolve the key, so null may also mean a jump that GetJump has yet to look up;
  // GetJumpKey tells the two apart.
  return (_eType >= 0 && _eType < JT_COUNT) ? m_apJump[_eType].get() : nullptr;
}

void qRPGQuest::SetJumpKey(int _eType, int _iKey) {
  if (!CheckJumpType(_eType)) return;
  // The old pointer has to go, or GetJump would return it and never look at the new key. A key of
  // 0 leaves no jump.
  m_apJump[_eType].Set(nullptr);
  m_aJumpKey[_eType] = _iKey;
}

bool qRPGQuest::IsLineOpen(int _iTime) {
  qQuestIface* pLine = GetJump(JT_LINE);
  // Without a JT_LINE jump the line is open at any time. With a target at 10 it is open up to and
  // including time 10 and shut from 11.
  return !pLine || pLine->GetTimeLine() >= _iTime;
}

// --- Per-state data --------------------------------------------------------

bool qRPGQuest::GetFlagmanCoord(int _iRow, int* _piX, int* _piY, int* _piZ, int* _piRadius) {
  // A bad row leaves the caller's variables untouched, so they may be used only when the result is
  // true.
  if (!CheckRow(_iRow, "_State >= 0 && _State < QS_MAX")) return false;
  const int* f = m_aFlagman[_iRow];
  if (_piX) *_piX = f[0];
  if (_piY) *_piY = f[1];
  if (_piZ) *_piZ = f[2];
  if (_piRadius) *_piRadius = f[3];
  // Four zeros mean that no place is set, though they have been copied out by then. One value
  // other than zero is enough to count as set.
  return f[0] != 0 || f[1] != 0 || f[2] != 0 || f[3] != 0;
}

void qRPGQuest::SetFlagmanCoord(int _iRow, int _iX, int _iY, int _iZ, int _iRadius) {
  if (!CheckRow(_iRow, "_State >= 0 && _State < QS_MAX")) return;
  int* f = m_aFlagman[_iRow];
  // Passing four zeros clears the row, since GetFlagmanCoord reads that as no place.
  f[0] = _iX;
  f[1] = _iY;
  f[2] = _iZ;
  f[3] = _iRadius;
  MarkChanged();
}

const char* qRPGQuest::GetChangeStateItem(int _iRow, int _iCondition) {
  if (!CheckRow(_iRow, "_State >= 0 && _State < QS_MAX") || !CheckCondition(_iCondition)) return nullptr;
  const char* s = m_aStateItemName[_iRow][_iCondition].c_str();
  // An empty name is given as null, so that callers have a single test for a row without an item.
  return NonEmpty(s) ? s : nullptr;
}

int qRPGQuest::GetChangeStateItemVid(int _iRow, int _iCondition) {
  // 0 stands for no item as well as for a bad row or condition.
  if (!CheckRow(_iRow, "_State >= 0 && _State < QS_MAX") || !CheckCondition(_iCondition)) return 0;
  return m_aStateItemVid[_iRow][_iCondition];
}

void qRPGQuest::SetChangeStateItem(int _iRow, int _iCondition, const char* _sText) {
  if (!CheckRow(_iRow, "_State >= 0 && _State < QS_MAX") || !CheckCondition(_iCondition)) return;
  // Only the name changes; a vid stored earlier for the same row and condition stays.
  m_aStateItemName[_iRow][_iCondition].Assign(_sText);
  MarkChanged();
}

void qRPGQuest::SetChangeStateItemWithVid(int _iRow, int _iCondition, const char* _sText, int _iVid) {
  if (!CheckRow(_iRow, "_State >= 0 && _State < QS_MAX") || !CheckCondition(_iCondition)) return;
  m_aStateItemName[_iRow][_iCondition].Assign(_sText);
  m_aStateItemVid[_iRow][_iCondition] = _iVid;
  MarkChanged();
}

const char* qRPGQuest::GetItemActionName(int _iCondition) {
  // Reports a number out of range, where ConditionName quietly gives null.
  if (!CheckCondition(_iCondition)) return nullptr;
  return kConditionNames[_iCondition];
}

const char* qRPGQuest::GetQuestStateName(int _iRow) {
  if (!CheckRow(_iRow, "_State >= 0 && _State < QS_MAX")) return nullptr;
  return kStateRowNames[_iRow];
}

// --- Lists -----------------------------------------------------------------

std::vector<int>* qRPGQuest::ItemList(int _iList) { return &m_aItems[_iList == 0 ? 0 : 1]; }

void qRPGQuest::ClearItems(int _iList) {
  // ItemList takes 0 as the first list and any other number as the second.
  ItemList(_iList)->clear();
  MarkChanged();
}

void qRPGQuest::AddItem(int _iList, int _iObjectId) {
  // These are the same vectors that OnParamChanged fills: QP_ADD_ITEM_MAIN goes to list 0 and
  // QP_REM_ITEM to list 1.
  ItemList(_iList)->push_back(_iObjectId);
  MarkChanged();
}

int qRPGQuest::GetItemsCount(int _iList) {
  if (_iList != 0 && _iList != 1) {
    LW_REPORT(LT_ERR, "0");
    return 0;
  }
  return static_cast<int>(m_aItems[_iList].size());
}

int qRPGQuest::GetItem(int _iList, int _iIndex) {
  if (_iList != 0 && _iList != 1) {
    LW_REPORT(LT_ERR, "0");
    return 0;
  }
  const std::vector<int>& list = m_aItems[_iList];
  if (!LW_VERIFY(_iIndex >= 0 && _iIndex < static_cast<int>(list.size()), LT_ERR,
                 "_iNum >= 0 && _iNum < m_aItems[ _iList ].GetCount()"))
    return 0;
  return list[static_cast<size_t>(_iIndex)];
}

int qRPGQuest::GetStartingQuest(int _iIndex) {
  if (!LW_VERIFY(_iIndex >= 0 && _iIndex < GetStartingQuestsCount(), LT_ERR,
                 "_iNum >= 0 && _iNum < m_aStartingQuests.GetCount()"))
    return 0;
  return m_aStartingQuests[static_cast<size_t>(_iIndex)];
}

int qRPGQuest::GetEndQuest(int _iIndex) {
  if (!LW_VERIFY(_iIndex >= 0 && _iIndex < GetEndQuestsCount(), LT_ERR, "_iNum >= 0 && _iNum < m_aEndQuests.GetCount()"))
    return 0;
  return m_aEndQuests[static_cast<size_t>(_iIndex)];
}

// --- Triggers --------------------------------------------------------------

void qRPGQuest::CheckFlagmanCoor(int _iX, int _iY) {
  // Tests a position on the map against each row's place for every open subquest, and raises the
  // state of each row whose place it lies within.
  ForEachOpenQuest([&](qQuestServer* pServer, qRPGQuest* pQuest, int j) {
    for (int r = 0; r < QUEST_STATE_ROWS; ++r) {
      int x, y, z, radius;
      // The row number doubles as the state bits it stands for, so a row sharing a bit with the
      // present state is passed over. Row 0 has no bits and is not stopped by this test. The
      // coordinates are read only after GetFlagmanCoord has filled them.
      if ((pQuest->GetState() & r) != 0 || !pQuest->GetFlagmanCoord(r, &x, &y, &z, &radius)) continue;
      // The subtraction is done in long long, since two far apart int coordinates could overflow
      // an int.
      const long long dx = std::llabs(static_cast<long long>(x) - _iX);
      const long long dy = std::llabs(static_cast<long long>(y) - _iY);
      // An estimate of the distance without a square root: the longer side plus half the shorter.
      // For 30 and 40 it gives 40 + 15 = 55, where the true distance is 50. The height z plays no
      // part.
      const long long d = std::max(dx, dy) + std::min(dx, dy) / 2;
      // A distance equal to the radius still counts as inside.
      if (d <= radius) {
        pServer->AddQuestState(pQuest, r, true);
        LogPrint(LT_NOTICE, "QS set from CheckFlagmanCoor %d - %d - %d", m_iQuestNum, j, r);
      }
    }
  });
}

void qRPGQuest::ForEachOpenQuest(const std::function<void(qQuestServer*, qRPGQuest*, int)>& _Fn) {
  if (!LW_VERIFY(GetFW(), LT_CRIT, "GetFW()")) return;
  qQuestServer* pServer = GetServer();
  if (!pServer) return;
  // Asked quest by quest: a state just added may have closed the next one.
  const int cnt = pServer->GetSubQuestCount(m_iQuestNum);
  // Subquest 0, the main quest, is visited too.
  for (int j = 0; j < cnt; ++j) {
    qRPGQuest* pQuest = ToQuest(pServer->GetQuest(m_iQuestNum, j, true, false));
    // A gap in the numbering is reported and passed over, and the walk goes on.
    if (!LW_VERIFY(pQuest, LT_CRIT, "SubQuest")) continue;
    if ((pQuest->GetState() & QS_CLOSED) || !IsLineOpen(m_iCurTime)) continue;
    _Fn(pServer, pQuest, j);
  }
}

void qRPGQuest::CheckStateItem(int _iCondition, const char* _sItemName, int _iVidNum, int _iNamedMonsterId) {
  // At least one of the three must be given. When several are, the name is used before the vid,
  // and the vid before the monster.
  if (!LW_VERIFY(_sItemName || _iVidNum || _iNamedMonsterId, LT_ERR, "_sItemName || _iVidNum || _iNamedMonsterId"))
    return;
  // The monster branch does not look at the condition; the others index by it.
  if (!_sItemName && !_iVidNum) {
    LW_VERIFY(_iNamedMonsterId, LT_ERR, "_iNamedMonsterId");
  } else if (!CheckCondition(_iCondition)) {
    return;
  }
  ForEachOpenQuest([&](qQuestServer* pServer, qRPGQuest* pQuest, int j) {
    for (int r = 0; r < QUEST_STATE_ROWS; ++r) {
      if (_sItemName) {
        const char* s = pQuest->GetChangeStateItem(r, _iCondition);
        // The whole name must match, including upper and lower case.
        if (s && !std::strcmp(s, _sItemName)) {
          pServer->AddQuestState(pQuest, r, true);
          LogPrint(LT_NOTICE, "QS set from CheckStateItemName %d - %d - %d", m_iQuestNum, j, r);
        }
      } else if (_iVidNum) {
        // The vid asked for is not 0 in this branch, so rows without one, which hold 0, cannot
        // match.
        if (pQuest->GetChangeStateItemVid(r, _iCondition) == _iVidNum) {
          pServer->AddQuestState(pQuest, r, true);
          LogPrint(LT_NOTICE, "QS set from CheckStateItemVid %d - %d - %d", m_iQuestNum, j, r);
        }
      } else if (r == QS_BEGUN && pQuest->GetNamedMonsterId() == _iNamedMonsterId) {
        pServer->AddQuestState(pQuest, QS_BEGUN, true);
        LogPrint(LT_NOTICE, "QS set from CheckNamedMonster %d - %d - %d", m_iQuestNum, j, r);
      }
    }
  });
}

// --- Texts -----------------------------------------------------------------

const char* qRPGQuest::GetCurrentInfo() {
  // Only a main quest gives this text; a subquest gets null.
  if (m_iSubQuestNum != 0) return nullptr;
  qQuestServer* pServer = GetServer();
  if (!pServer) return nullptr;
  qRPGQuest* pBest = nullptr;
  const int cnt = pServer->GetSubQuestCount(m_iQuestNum);
  for (int j = 0; j < cnt; ++j) {
    qRPGQuest* pQuest = ToQuest(pServer->GetQuest(m_iQuestNum, j, true, false));
    // Subquests that lie in the future or have no text are left out.
    if (!pQuest || pQuest->GetTimeLine() > m_iCurTime || !pQuest->GetMainInfo(false)) continue;
    // The latest one wins. At time 5, with subquests at 0, 3, 5 and 8, the one at 5 is chosen, or
    // the one at 3 if that has no text. On equal times the lower subquest number stays.
    if (!pBest || pQuest->GetTimeLine() > pBest->GetTimeLine()) pBest = pQuest;
  }
  // Asked last, since the text lives in the framework's one scratch buffer.
  return pBest ? pBest->GetMainInfo(false) : nullptr;
}

void qRPGQuest::SetMainInfo(const char* _sText, bool _bDescription) {
  qRPGFrameWorkIface* pFW = GetFW();
  qRPGDataIface* pData = pFW ? pFW->GetDataIface() : nullptr;
  if (!LW_VERIFY(pData, LT_CRIT, "GetFW()")) return;
  // The text goes into the framework's data under a key made from the quest's name, and the quest
  // keeps only the key: "3_12_2" gives "3_12_2Coment2". A later change of name does not matter,
  // because GetMainInfo reads the stored key.
  std::string key = std::string(GetName() ? GetName() : "") + (_bDescription ? "Description" : "Coment2");
  pData->SetDescription(key.c_str(), _sText);
  SetStrParam(_bDescription ? QSP_DESCRIPTION : QSP_MAIN_INFO, key.c_str());
}

const char* qRPGQuest::GetMainInfo(bool _bDescription) {
  const char* sKey = GetStrParam(_bDescription ? QSP_DESCRIPTION : QSP_MAIN_INFO);
  // No key, no data and an empty text all give null, which GetCurrentInfo relies on to pass over
  // quests without a text.
  if (!NonEmpty(sKey)) return nullptr;
  qRPGFrameWorkIface* pFW = GetFW();
  qRPGDataIface* pData = pFW ? pFW->GetDataIface() : nullptr;
  if (!pData) return nullptr;
  const char* s = pData->GetObjectText(sKey);
  return NonEmpty(s) ? s : nullptr;
}

// --- Saved state -----------------------------------------------------------

void qRPGQuest::SaveState(std::string* _pOut) {
  // The values are remembered even when no output is given, so a call with null still sets the
  // point RestoreState goes back to.
  m_iOldState = m_iQuestState;
  m_iOldExtInfoQuest = GetSkillValue(QP_EXT_INFO_QUEST);
  m_iOldCurTime = m_iCurTime;
  // A quest with nothing but zeros writes no block at all.
  if (!_pOut || (m_iOldState == 0 && m_iOldExtInfoQuest == 0 && m_iOldCurTime == 0)) return;
  std::string& out = *_pOut;
  out += "Quest=";
  out += GetName() ? GetName() : "";
  out += "\r\n";
  // Zero values are left out. Quest "3_12_2" with state 1 and time 4 writes the lines
  // "Quest=3_12_2", "State=1" and "CurTime=4", then an empty line that ends the block.
  if (m_iOldState != 0) out += "State=" + std::to_string(m_iOldState) + "\r\n";
  if (m_iOldExtInfoQuest != 0) out += "ExtInfoQuest=" + std::to_string(m_iOldExtInfoQuest) + "\r\n";
  if (m_iOldCurTime != 0) out += "CurTime=" + std::to_string(m_iOldCurTime) + "\r\n";
  out += "\r\n";
}

void qRPGQuest::RestoreState() {
  bool bState = LW_VERIFY(m_iOldState >= 0, LT_ERR, "m_iOldState >= 0");
  bool bExt = LW_VERIFY(m_iOldExtInfoQuest >= 0, LT_ERR, "m_iOldExtInfoQuest >= 0");
  // Nothing was saved: there is nothing to go back to.
  if (!bState || !bExt) return;
  // Set directly instead of through SetState: the hooks must not give bonuses or start quests
  // again, and a closed quest has to be able to go back to an open state.
  m_iQuestState = m_iOldState;
  SetParam(QP_EXT_INFO_QUEST, m_iOldExtInfoQuest);
  m_iCurTime = m_iOldCurTime;
}

}  // namespace lw
