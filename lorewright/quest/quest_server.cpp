/*
 * Finds the campaign's quests, subquests and levels by number, position or key, and makes,
 * deletes, resets and saves them. Look-ups walk the framework's object list anew, so no index has
 * to be kept in step with editing. In play, events enter through the Check calls and go to the
 * main quest of each number, while bonuses, sounds and wins go out through m_pPlayer.
 * OnBeginNewLevel keeps the states before it changes them, so that PopCurState can bring them
 * back. m_bStatesChanged tells the caller of TakeChanged that states were replaced.
 */
#include "lorewright/quest/quest_server.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <string>

#include "lorewright/iniparser/ini_parser.h"
#include "lorewright/quest/quest.h"
#include "lorewright/quest/quest_host.h"
#include "lorewright/utils/assert.h"
#include "platform/base/paths.h"

namespace lw {

namespace {

std::string Printf3(const char* _sFormat, int _a, int _b, int _c) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), _sFormat, _a, _b, _c);
  return buf;
}

}  // namespace

qRPGQuest* ToQuest(qQuestIface* _pQuest) { return dynamic_cast<qRPGQuest*>(_pQuest); }

qQuestServer::qQuestServer() : m_aVidUsed(MAX_VID_USED, 0) {}

qQuestServer::~qQuestServer() = default;

void* qQuestServer::CastTo(int _iId) {
  LW_ANSWER(qQuestServerIface);
  return qRPGFrameWork::CastTo(_iId);
}

void qQuestServer::Destroy() { delete this; }

void CreateQuestServer(qQuestServerIface** _ppServer) {
  qQuestServer* p = new (std::nothrow) qQuestServer();
  if (_ppServer) *_ppServer = p;
}

// --- Walks and look-ups ----------------------------------------------------

qRPGQuest* qQuestServer::QuestAt(int _iPos, int _iType) {
  // Null means that the object at this position is not of the wanted sort, so callers step over
  // it. ITEM_KIND_QUEST passed as the type stands for quests and levels alike.
  qRPGBaseObject* p = GetObjectAt(_iPos);
  if (!p || p->GetItemKind() != ITEM_KIND_QUEST) return nullptr;
  if (_iType != ITEM_KIND_QUEST && p->GetType() != _iType) return nullptr;
  return dynamic_cast<qRPGQuest*>(p);
}

// The result is a list of its own, in object order, so states may change while a caller goes
// through it. Its pointers end with their objects, which is why DeleteQuest destroys its target
// last.
std::vector<qRPGQuest*> qQuestServer::Walk(int _iType) {
  std::vector<qRPGQuest*> v;
  for (int i = 0, n = GetObjectsCount(); i < n; ++i)
    if (qRPGQuest* q = QuestAt(i, _iType)) v.push_back(q);
  return v;
}

// The set drops duplicates and sorts: quests 4, 1, 1 and 2 give 1, 2, 4. NewQuest relies on the
// last entry being the highest. Numbers below 1 are left out.
std::vector<int> qQuestServer::QuestNumbers() {
  std::set<int> numbers;
  for (qRPGQuest* q : Walk(TYPE_QUEST))
    if (q->GetQuestNum() >= 1) numbers.insert(q->GetQuestNum());
  return std::vector<int>(numbers.begin(), numbers.end());
}

// Orders by quest number and keeps object order within a number: 2_0, 1_0, 2_1 become 1_0, 2_0,
// 2_1. Levels are not among them.
std::vector<qRPGQuest*> qQuestServer::QuestsByNumber() {
  std::vector<qRPGQuest*> quests = Walk(TYPE_QUEST);
  std::vector<qRPGQuest*> v;
  for (int n : QuestNumbers())
    for (qRPGQuest* q : quests)
      if (q->GetQuestNum() == n) v.push_back(q);
  return v;
}

qQuestIface* qQuestServer::GetQuest(int _iQuestNum, int _iSub, bool _bByPosition, bool _bWarn) {
  // The views ask for quests one by one: no list is made for a look-up.
  int pos = 0;
  for (int i = 0, n = GetObjectsCount(); i < n; ++i) {
    qRPGQuest* q = QuestAt(i, TYPE_QUEST);
    if (!q || q->GetQuestNum() != _iQuestNum) continue;
    // The position counts quests of this number alone, since others were skipped above. With
    // subquests 0, 5, 3 in object order, position 1 gives subquest 5, while subquest number 1
    // finds nothing.
    if (_bByPosition ? pos++ == _iSub : q->GetSubQuestNum() == _iSub) return q;
  }
  if (_bWarn) {
    LogPrint(LT_WARN, "Invaild Quest %d %d %d!", _iQuestNum, _iSub, _bByPosition ? 1 : 0);
    LW_REPORT(LT_ERR, "ret");
  }
  return nullptr;
}

qQuestIface* qQuestServer::GetLevel(int _iPos) {
  std::vector<qRPGQuest*> levels = Walk(TYPE_LEVEL);
  if (_iPos >= 0 && _iPos < static_cast<int>(levels.size())) return levels[static_cast<size_t>(_iPos)];
  LW_REPORT(LT_ERR, "ret");
  return nullptr;
}

int qQuestServer::GetLevelCount() {
  int cnt = 0;
  for (int i = 0, n = GetObjectsCount(); i < n; ++i) cnt += QuestAt(i, TYPE_LEVEL) != nullptr;
  return cnt;
}

int qQuestServer::GetQuestCount() {
  int cnt = 0;
  for (int i = 0, n = GetObjectsCount(); i < n; ++i) {
    qRPGQuest* q = QuestAt(i, TYPE_QUEST);
    cnt += q && q->GetSubQuestNum() == 0;
  }
  return cnt;
}

// The main quest counts too: subquests 0, 1 and 2 give 3. NewSubQuest relies on this when it takes
// count - 1 as the last position.
int qQuestServer::GetSubQuestCount(int _iQuestNum) {
  int cnt = 0;
  for (int i = 0, n = GetObjectsCount(); i < n; ++i) {
    qRPGQuest* q = QuestAt(i, TYPE_QUEST);
    cnt += q && q->GetQuestNum() == _iQuestNum;
  }
  return cnt;
}

// Gives the position that GetQuest accepts with _bByPosition. A quest that is not in this server
// ends no walk early, so the result is then the full count of its number.
int qQuestServer::GetSubQuestIndex(qQuestIface* _pSubQuest) {
  if (!LW_VERIFY(_pSubQuest, LT_CRIT, "_pSubQuest")) return 0;
  int n = 0;
  for (qRPGQuest* q : Walk(TYPE_QUEST)) {
    if (q == ToQuest(_pSubQuest)) break;
    n += q->GetQuestNum() == _pSubQuest->GetQuestNum();
  }
  return n;
}

// Quest 3, subquest 2 gives 3002. Keys tell quests apart as long as subquest numbers stay within 0
// to 999, because look-ups split them with / 1000 and % 1000. Unsigned arithmetic makes a huge
// quest number wrap instead of overflowing a signed int.
int qQuestServer::MakeQuestKey(int _iQuestNum, int _iSubQuestNum) {
  return static_cast<int>(static_cast<uint32_t>(_iQuestNum) * 1000u + static_cast<uint32_t>(_iSubQuestNum));
}

int qQuestServer::GetQuestKey(qQuestIface* _pQuest) {
  if (!LW_VERIFY(_pQuest, LT_CRIT, "_pQuest")) return 0;
  return MakeQuestKey(_pQuest->GetQuestNum(), _pQuest->GetSubQuestNum());
}

qQuestIface* qQuestServer::GetQuestByKey(int _iKey) { return GetQuest(_iKey / 1000, _iKey % 1000, false, true); }

// Stays silent when nothing is found, unlike GetQuestByKey, so it suits keys that may have no
// target.
qRPGQuest* qQuestServer::FindQuestByKey(int _iKey) {
  return ToQuest(GetQuest(_iKey / 1000, _iKey % 1000, false, false));
}

int qQuestServer::GetMaxPrevTimeLine(qQuestIface* _pQuest) {
  if (!LW_VERIFY(_pQuest, LT_CRIT, "_pQuest")) return -1;
  int best = -1;
  // Looks for links that point at the quest, as a quest does not know who leads to it. With
  // sources at 2 and 5 the result is 5; with none it stays -1.
  for (qRPGQuest* q : Walk(TYPE_QUEST))
    if (q->GetJump(JT_NEXT) == _pQuest) best = std::max(best, q->GetTimeLine());
  return best;
}

bool qQuestServer::IsJumpReachable(qQuestIface* _pA, qQuestIface* _pB, bool _bForward) {
  // Backward asks the same question with the ends exchanged: whether _pB leads to _pA. The walk
  // starts at the first link, so a quest reaches itself only through a cycle.
  if (!_bForward) std::swap(_pA, _pB);
  if (!_pA || !_pB) return false;
  // NextQuests links read from a file may form a cycle: no walk is longer
  // than the number of objects.
  int steps = GetObjectsCount();
  for (qQuestIface* q = _pA->GetJump(JT_NEXT); q && steps-- >= 0; q = q->GetJump(JT_NEXT))
    if (q == _pB) return true;
  return false;
}

// --- Editing ---------------------------------------------------------------

qRPGQuest* qQuestServer::MakeQuestObject(int _iType, const char* _sReport) {
  // An object that turns out not to be a qRPGQuest is destroyed again, so a failed call leaves
  // nothing behind in the server.
  qRPGBaseObject* p = CreateObject(_iType, true);
  qRPGQuest* q = dynamic_cast<qRPGQuest*>(p);
  if (!q && p) DestroyObject(p);
  if (!LW_VERIFY(q, LT_CRIT, _sReport)) return nullptr;
  return q;
}

qQuestIface* qQuestServer::NewQuest(int _iLevelNum) {
  // Counted with the new quest: main quests 1..k give k + 1. A numbering with
  // gaps (read from a file) can have that number in use already; then the new
  // quest comes after the highest one, unless that one is the largest number
  // there is.
  int n = GetQuestCount() + 1;
  std::vector<int> used = QuestNumbers();
  // Main quests 1, 2 and 5 give 4, which is free. Main quests 1 and 3 give 3, which is in use, so
  // the new quest becomes 4.
  if (std::find(used.begin(), used.end(), n) != used.end()) {
    if (used.back() == INT_MAX) {
      LogPrint(LT_ERR, "NewQuest: quest %d is the last number there is; no quest comes after it", INT_MAX);
      return nullptr;
    }
    n = used.back() + 1;
  }
  qRPGQuest* q = MakeQuestObject(TYPE_QUEST, "NewQuest");
  if (!q) return nullptr;
  q->SetQuestNum(n);
  q->SetSubQuestNum(0);
  q->SetName(Printf3("%d_%d_%d", _iLevelNum, n, 0).c_str(), true);
  return q;
}

qQuestIface* qQuestServer::NewSubQuest(int _iLevelNum, int _iQuestNum) {
  if (!LW_VERIFY(_iQuestNum > 0, LT_CRIT, "_iQuestNum > 0")) return nullptr;
  const int cnt = GetSubQuestCount(_iQuestNum);
  int s = 0;
  if (cnt == 0) {
    // A number with no quest at all (a gap in the numbering): the new quest
    // becomes its main quest.
    LogPrint(LT_NOTICE, "Quest %d has no quests; the new quest is its main quest", _iQuestNum);
  } else {
    // One past the last in walk order, skipping numbers in use (files may
    // hold subquests out of order).
    s = GetQuest(_iQuestNum, cnt - 1, true, false)->GetSubQuestNum();
    // With subquests 0, 3, 2 in object order the search starts at 2, passes 3 and ends at 4. The
    // test for INT_MAX must come before the increment, which would overflow otherwise.
    do {
      if (s == INT_MAX) {
        LogPrint(LT_ERR, "NewSubQuest: quest %d has a subquest %d, the last number there is", _iQuestNum, INT_MAX);
        return nullptr;
      }
      ++s;
    } while (GetQuest(_iQuestNum, s, false, false));
  }
  qRPGQuest* q = MakeQuestObject(TYPE_QUEST, "NewQuest");
  if (!q) return nullptr;
  q->SetQuestNum(_iQuestNum);
  q->SetSubQuestNum(s);
  q->SetName(Printf3("%d_%d_%d", _iLevelNum, _iQuestNum, s).c_str(), true);
  return q;
}

qQuestIface* qQuestServer::NewLevel(int _iColumn) {
  qRPGQuest* q = MakeQuestObject(TYPE_LEVEL, "NewLevel");
  if (!q) return nullptr;
  // The time line keeps the column as given, while the name counts from 1: column 0 becomes
  // "Level001".
  q->SetTimeLine(_iColumn);
  char name[32];
  std::snprintf(name, sizeof(name), "Level%.3d", _iColumn + 1);
  q->SetName(name, true);
  return q;
}

// Links to the quest go first, then its texts, then the object itself. Destroying it must stay
// last, because the steps before it read its name, number and text keys.
void qQuestServer::DeleteQuest(qQuestIface* _pQuest) {
  if (!LW_VERIFY(_pQuest, LT_CRIT, "_pQuest")) return;
  qRPGQuest* pTarget = ToQuest(_pQuest);
  if (!LW_VERIFY(pTarget, LT_CRIT, "_pQuest")) return;
  const bool bIsQuest = pTarget->GetType() == TYPE_QUEST;
  for (qRPGQuest* q : Walk(ITEM_KIND_QUEST)) {
    for (int t = JT_NEXT; t < JT_COUNT; ++t) {
      // A link still held as a key counts as what the key would find.
      qQuestIface* pJump = q->PeekJump(t);
      // Keys name quests and not levels, so they matter only when a quest is deleted. A key left
      // in place could later find a new quest that was given the same numbers.
      if (!pJump && bIsQuest && q->GetJumpKey(t) != 0) pJump = FindQuestByKey(q->GetJumpKey(t));
      if (pJump == _pQuest) q->SetJump(t, nullptr, false);
    }
  }
  const std::string name = pTarget->GetName() ? pTarget->GetName() : "";
  SetDescription(name.c_str(), nullptr);
  // The quest's own texts go with it, unless another quest names them.
  for (int sp : {QSP_MAIN_INFO, QSP_DESCRIPTION}) {
    const char* sKey = pTarget->GetStrParam(sp);
    // A key that does not begin with the quest's name belongs to someone else and stays. The
    // prefix alone is not proof, as "1_3_1" also begins "1_3_10Coment2"; hence the look at the
    // other quests below.
    if (!NonEmpty(sKey) || std::strncmp(sKey, name.c_str(), name.size()) != 0) continue;
    bool bShared = false;
    for (qRPGQuest* q : Walk(ITEM_KIND_QUEST)) {
      if (q == pTarget) continue;
      for (int sp2 : {QSP_MAIN_INFO, QSP_DESCRIPTION})
        bShared = bShared || (NonEmpty(q->GetStrParam(sp2)) && !std::strcmp(q->GetStrParam(sp2), sKey));
    }
    if (!bShared) SetDescription(std::string(sKey).c_str(), nullptr);
  }
  DestroyObject(pTarget);
}

// --- State -----------------------------------------------------------------

int qQuestServer::GetQuestState(qQuestIface* _pQuest) {
  if (!LW_VERIFY(_pQuest, LT_CRIT, "_pQuest")) return 0;
  return _pQuest->GetState();
}

bool qQuestServer::AddQuestState(qQuestIface* _pQuest, int _iBits, bool _bCheckLevel) {
  if (!LW_VERIFY(_pQuest, LT_CRIT, "_pQuest")) return false;
  return _pQuest->AddState(_iBits, _bCheckLevel);
}

// Reading clears the flag, so a change is reported to one caller.
bool qQuestServer::TakeChanged() {
  bool b = m_bStatesChanged;
  m_bStatesChanged = false;
  return b;
}

void qQuestServer::ResetQuests() {
  // Levels are reset as well. State 0 can be set on closed quests too, and passing false leaves
  // out the level check.
  for (qRPGQuest* q : Walk(ITEM_KIND_QUEST)) {
    q->SetState(QS_NOTBEGUN, false);
    q->SetCurTime(0);
    q->SetParam(QP_EXT_INFO_QUEST, 0);
  }
}

bool qQuestServer::CanChangeState(qQuestIface* _pQuest) {
  if (!LW_VERIFY(_pQuest, LT_CRIT, "_pQuest")) return false;
  // The campaign level comes from the player's profile; without a game or a
  // profile no level limits the change.
  int iCurLevel = 0;
  if (!m_pPlayer || !m_pPlayer->GetCurrentCampaignLevel(&iCurLevel)) return true;
  // Counts the levels at or before the quest's place. With levels at 3, 6 and 9, a quest at 7 has
  // two of them behind it and may change while the campaign level is 3. Levels at time 0 or below
  // do not count.
  const int t = _pQuest->GetTimeLine();
  int n = 0;
  for (qRPGQuest* pLevel : Walk(TYPE_LEVEL)) n += pLevel->GetTimeLine() > 0 && pLevel->GetTimeLine() <= t;
  return n + 1 == iCurLevel;
}

bool qQuestServer::CheckCurLevel(qQuestIface* _pCurLevel) {
  LW_REPORT(LT_WARN, "0");
  if (!_pCurLevel) LW_REPORT(LT_WARN, "_pCurLevel");
  return false;
}

void qQuestServer::MarkVid(int _iVid) {
  if (_iVid < 0 || _iVid >= MAX_VID_USED) {
    LogPrint(LT_INPTERR, "Sprite type %d is out of range", _iVid);
    return;
  }
  m_aVidUsed[static_cast<size_t>(_iVid)] = 1;
}

bool qQuestServer::IsVidUsed(int _iVid) const {
  return _iVid >= 0 && _iVid < MAX_VID_USED && m_aVidUsed[static_cast<size_t>(_iVid)] != 0;
}

// --- Triggers --------------------------------------------------------------

void qQuestServer::CheckFlagmanCoor(int _iX, int _iY) {
  // The server asks main quests alone; each passes the event on to the open quests of its number.
  // A number without a main quest is reported and skipped.
  for (int n : QuestNumbers()) {
    qQuestIface* pMain = GetQuest(n, 0, false, true);
    if (LW_VERIFY(pMain, LT_CRIT, "Quest")) pMain->CheckFlagmanCoor(_iX, _iY);
  }
}

void qQuestServer::CheckStateItemName(int _iCondition, const char* _sItemName) {
  for (int n : QuestNumbers()) {
    qQuestIface* pMain = GetQuest(n, 0, false, true);
    if (LW_VERIFY(pMain, LT_CRIT, "Quest")) pMain->CheckStateItem(_iCondition, _sItemName, 0, 0);
  }
}

void qQuestServer::CheckStateItemVid(int _iCondition, int _iVidNum) {
  // Leaves early for sprite types that no condition has marked, which spares the walk through the
  // quests for most events.
  if (!IsVidUsed(_iVidNum)) return;
  for (int n : QuestNumbers()) {
    qQuestIface* pMain = GetQuest(n, 0, false, true);
    if (LW_VERIFY(pMain, LT_CRIT, "Quest")) pMain->CheckStateItem(_iCondition, nullptr, _iVidNum, 0);
  }
}

void qQuestServer::CheckNamedMonster(int _iNamedMonsterId) {
  for (int n : QuestNumbers()) {
    qQuestIface* pMain = GetQuest(n, 0, false, true);
    if (LW_VERIFY(pMain, LT_CRIT, "Quest")) pMain->CheckStateItem(CSI_DEATH, nullptr, 0, _iNamedMonsterId);
  }
}

// --- The game --------------------------------------------------------------

void qQuestServer::PlaySound(int _iSound) {
  if (m_pPlayer) m_pPlayer->PlaySound(_iSound);
}

void qQuestServer::WinLevel() {
  if (m_pPlayer) m_pPlayer->WinLevel();
}

void qQuestServer::GiveQuestBonus(qQuestIface* _pQuest) {
  if (!LW_VERIFY(_pQuest, LT_CRIT, "_pQuest")) return;
  if (!LW_VERIFY(m_pPlayer, LT_CRIT, "m_pPlayer")) return;
  qQuestHero* pHero = m_pPlayer->GetHero();
  if (!LW_VERIFY(pHero, LT_CRIT, "Hero")) return;
  qRPGQuest* pQuest = ToQuest(_pQuest);
  if (!pQuest) return;
  qRPGFrameWorkIface* pHeroFW = pHero->GetFrameWork();
  // Item ids are looked up in the hero's framework, and ids unknown there are passed over. Giving
  // comes before taking, so the hero's inventories are filled before list 1 empties them.
  for (int i = 0; i < pQuest->GetItemsCount(0); ++i) {
    qRPGBaseObject* pObj = pHeroFW ? pHeroFW->FindById(pQuest->GetItem(0, i)) : nullptr;
    if (!pObj) continue;
    if (pHero->AddItem(pObj)) {
      m_pPlayer->OnItemGiven(pObj, pObj->GetNumInCell());
    } else {
      // No room: a copy goes to the hero's hand.
      if (qRPGBaseObject* pCopy = pHeroFW->CloneObject(pObj)) pHero->SetTakenItem(pCopy);
      m_pPlayer->Request(4, 0);
    }
  }
  for (int i = 0; i < pQuest->GetItemsCount(1); ++i) pHero->RemoveItemById(pQuest->GetItem(1, i));
  if (int e = pQuest->GetSkillValue(QP_ADD_EXPERIENCE_MAIN)) pHero->AddExperience(e);
  // Levels give items, experience and a dialog, but no money.
  if (pQuest->GetType() == TYPE_QUEST) {
    if (int m = pQuest->GetSkillValue(QP_ADD_MONEY_MAIN)) pHero->GiveMoney(m);
  }
  if (int d = pQuest->GetSkillValue(QP_DIALOG_NUM_MAIN)) m_pPlayer->StartDialog(d);
}

const char* qQuestServer::GetQuestInfo(qQuestIface* _pQuest) {
  if (!LW_VERIFY(_pQuest, LT_CRIT, "_pQuest")) return nullptr;
  qRPGQuest* pQuest = ToQuest(_pQuest);
  if (!pQuest) return nullptr;
  auto itemText = [this](qRPGQuest* _q) -> const char* {
    const char* s = GetItemDescription(_q, true);
    return NonEmpty(s) ? s : nullptr;
  };
  const char* sResult = nullptr;
  // The key redirects to another quest's text: 3002 shows that of quest 3, subquest 2. If that
  // quest is not found or has no text, the quest's own text is used below.
  if (int key = pQuest->GetSkillValue(QP_EXT_INFO_QUEST)) {
    qRPGQuest* pSource = ToQuest(GetQuestByKey(key));
    if (LW_VERIFY(pSource, LT_CRIT, "buff")) sResult = itemText(pSource);
  }
  if (!sResult) sResult = pQuest->GetSubQuestNum() == 0 ? pQuest->GetCurrentInfo() : itemText(pQuest);
  return sResult;
}

void qQuestServer::PushCurState(const char* _sFileName) {
  std::string out;
  // Each quest keeps its values in memory with or without a file name; the name only adds the
  // written copy. That is why m_bStatePushed is set even when writing fails.
  for (qRPGQuest* q : QuestsByNumber()) q->SaveState(_sFileName ? &out : nullptr);
  if (_sFileName && !plat::WriteFileAtomic(_sFileName, out)) LogPrint(LT_WARN, "Can't write to file %s", _sFileName);
  m_bStatePushed = true;
  LogPrint(LT_NOTICE, "ResetQuestSystem: PushCurState()");
}

void qQuestServer::PopCurState(const char* _sFileName) {
  if (!m_bStatePushed && !_sFileName) return;
  if (!_sFileName) {
    for (qRPGQuest* q : QuestsByNumber()) q->RestoreState();
  } else {
    // The reset must come first: SaveState writes no section for a quest whose values are all 0,
    // so such a quest would otherwise keep its present state.
    ResetQuests();
    qIniParser parser;
    parser.SetMainFramework(this);
    parser.SetTargetFramework(this);
    if (!parser.LoadFile(_sFileName)) LogPrint(LT_WARN, "Can't read file %s", _sFileName);
  }
  m_bStatesChanged = true;
  LogPrint(LT_NOTICE, "ResetQuestSystem: PopCurState()");
}

void qQuestServer::CloseAllQuests() {
  // The bit is added to the others, so a completed quest goes from 2 to 0x22 and still shows as
  // completed.
  for (qRPGQuest* q : QuestsByNumber()) AddQuestState(q, QS_CLOSED, false);
}

void qQuestServer::OnBeginNewLevel() {
  LogPrint(LT_INFO, "OnBeginNewLevel()");
  // Has to run before any change below, so that PopCurState returns to the state before this level
  // began.
  PushCurState(nullptr);
  m_bStatesChanged = true;
  std::vector<qRPGQuest*> quests = Walk(TYPE_QUEST);
  auto isOpen = [](qRPGQuest* q) { return (q->GetState() & QS_BEGUN) && !(q->GetState() & QS_CLOSED); };
  // Closing runs before the next quests begin. A quest with both flags is closed here, is no
  // longer open in the next loop, and so does not begin its NextQuests target.
  for (qRPGQuest* q : quests)
    if (q->GetUnactualNext() && isOpen(q)) q->AddState(QS_CLOSED, false);
  for (qRPGQuest* q : quests) {
    if (!q->GetBeginNext() || !isOpen(q)) continue;
    if (qQuestIface* pNext = q->GetJump(JT_NEXT)) pNext->AddState(QS_BEGUN, false);
  }
  qQuestHero* pHero = m_pPlayer ? m_pPlayer->GetHero() : nullptr;
  if (LW_VERIFY(pHero, LT_CRIT, "Hero")) {
    std::vector<qRPGQuest*> having;
    for (qRPGQuest* q : quests)
      if (q->GetChangeStateItem(QS_BEGUN, CSI_HAVE)) having.push_back(q);
    qRPGFrameWorkIface* pHeroFW = pHero->GetFrameWork();
    for (qRPGQuest* q : having) {
      // AddState is called without the level check, so the check is made here. The item is found
      // by name in the hero's framework and counted by id; holding one is enough to begin the
      // quest.
      if (!CanChangeState(q)) continue;
      qRPGBaseObject* pObj = pHeroFW ? pHeroFW->FindObject(q->GetChangeStateItem(QS_BEGUN, CSI_HAVE), false) : nullptr;
      if (pObj && pHero->CountItemsById(pObj->GetId()) > 0) q->AddState(QS_BEGUN, false);
    }
  }
  LogPrint(LT_INFO, "OnBeginNewLevel() - end");
}

}  // namespace lw
