/*
 * Models timed monster waves. Text keys and parameters fill parallel lists in which one position
 * stands for one period: its monster kinds, counts, length and pause. FindPeriod turns a time into
 * an interval and period by walking objects with consecutive ids, and the other queries take that
 * period number. GetMonstersToSpawn then either tops a kind up against the host's count or spreads
 * it over the period. The spreading keeps its progress in one schedule shared by all objects, so
 * calls for one period should run on without calls for another in between.
 */
#include "lorewright/survive/survive.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "lorewright/iniparser/ini_parser.h"
#include "lorewright/inventory/inventory_item.h"
#include "lorewright/rpg/hero_iface.h"
#include "lorewright/rpg/rpg_framework.h"
#include "lorewright/rpg/rpg_framework_iface.h"
#include "lorewright/rpg/rpg_object_factory.h"
#include "lorewright/utils/assert.h"
#include "lorewright/utils/random.h"

namespace lw {

// Zero means no scaling, not zero monsters; 150 turns a count of 10 into 15.
int qSurvive::ms_iMonstersPercent = 0;

namespace {

// These three arrays are shared by all survive objects, maps and intervals alike;
// InitParamFlagArrays hands them to the base class.
uint8_t s_aSurviveAddonFlags[MAX_RPGPARAMSCOUNT];
uint8_t s_aSurviveRecalcAllFlags[MAX_RPGPARAMSCOUNT];
uint8_t s_aSurviveListFlags[MAX_RPGPARAMSCOUNT];

// The keys, in the order a key is looked for.
const struct {
  const char* key;
  int param;
} kKeys[] = {{"Monsters", qSurvive::SP_MONSTERS}, {"MonstCount", qSurvive::SP_MONSTCOUNT},
             {"Periods", qSurvive::SP_PERIODS},   {"Pauses", qSurvive::SP_PAUSES},
             {"WithoutMenu", qSurvive::SP_WITHOUTMENU}, {"BossVid", qSurvive::SP_BOSSVID},
             {"BonusRandom", qSurvive::SP_BONUSRANDOM}};

// The schedule that SpreadMonsters follows, one for the whole library: the
// object and period it was made for, and per monster kind of that period the
// monsters spawned so far and the time of the last call.
struct SpawnState {
  // Serves as an identity to compare with; it is not dereferenced.
  const qSurvive* object = nullptr;
  int period = -777;
  std::vector<int> spawned;
  std::vector<int> lastTime;
};
// A call for another object or period starts the counts again from zero, so alternating between
// two periods would spawn their monsters anew.
SpawnState s_Spawn;

// Sums and products here are worked out in 64 bits and brought back to int by saturating, so large
// values from a file end at the int limits instead of wrapping.
int Clamp(int64_t _v) { return _v > INT_MAX ? INT_MAX : _v < INT_MIN ? INT_MIN : static_cast<int>(_v); }

int64_t Sum(const std::vector<int>& _a) {
  int64_t s = 0;
  for (int v : _a) s += v;
  return s;
}

// The entry of a list, or 0 for an index outside it.
int At(const std::vector<int>& _a, int _i) {
  return _i >= 0 && static_cast<size_t>(_i) < _a.size() ? _a[static_cast<size_t>(_i)] : 0;
}

}  // namespace

// Maps and intervals share one class; the type number passed on is what later tells them apart in
// the walks over neighbouring ids.
LW_REGISTER_RPG_OBJECT_TYPE(TYPE_SURVIVEMAP, [](int _iType, qRPGFrameWork* _pFW) -> qRPGBaseObject* {
  return new qSurvive(_iType, _pFW);
})
LW_REGISTER_RPG_OBJECT_TYPE(TYPE_SURVIVEINTERVAL, [](int _iType, qRPGFrameWork* _pFW) -> qRPGBaseObject* {
  return new qSurvive(_iType, _pFW);
})

qSurvive::qSurvive(int _eType, qRPGFrameWorkIface* _pFW) : qRPGBaseObject(_eType, PARAMS_CNT), m_pFW(_pFW) {
  // A wrong type is reported, but the object is still built with it.
  LW_VERIFY(_eType == TYPE_SURVIVEMAP || _eType == TYPE_SURVIVEINTERVAL, LT_CRIT,
            "_eType == TYPE_SURVIVEMAP || _eType == TYPE_SURVIVEINTERVAL");
}

qSurvive::~qSurvive() {
  // The schedule never outlives the object it was made for.
  if (s_Spawn.object == this) ResetSpawnState();
}

void* qSurvive::CastTo(int _iId) {
  LW_ANSWER(qSurviveIface);
  LW_ANSWER(qSurvive);
  return qRPGBaseObject::CastTo(_iId);
}

// The object must come from new, as the registered creators make it.
void qSurvive::Destroy() { delete this; }

void qSurvive::InitParamFlagArrays() { BindParamFlagArrays(s_aSurviveAddonFlags, s_aSurviveRecalcAllFlags, s_aSurviveListFlags); }

void qSurvive::SetupParamFlags() {
  // The boss sprite type is left out: it stays a single value, which PauseBoss reads back with
  // GetSkillValue.
  for (int p : {SP_MONSTERS, SP_MONSTCOUNT, SP_PERIODS, SP_PAUSES, SP_PARAM4, SP_BONUS, SP_BONUSRANDOM, SP_WITHOUTMENU})
    MarkListParam(p);
}

// Finds a parameter by the start of its name, so the order of kKeys decides between keys with a
// common beginning: "Mons" gives Monsters, while "MonstC" gives MonstCount. A key longer than the
// table's name does not match.
bool qSurvive::GetParamIndex(const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) {
  if (!_sKey || _iKeyLen < 0) return false;
  for (const auto& k : kKeys) {
    // The first key that begins with the given one: "Mon" is "Monsters".
    if (std::strncmp(_sKey, k.key, static_cast<size_t>(_iKeyLen)) == 0) {
      *_piCount = 1;
      _piIndices[0] = k.param;
      return true;
    }
  }
  return false;
}

void qSurvive::AddListEntry(int _iParamNum) {
  // Opens the empty list of a new period. This has to come before the values, since OnSkillChanged
  // appends to the last list.
  if (_iParamNum == SP_MONSTERS) m_aiMonstVids.emplace_back();
  if (_iParamNum == SP_MONSTCOUNT) m_aiMonstCnt.emplace_back();
}

// Collects each new value of a list parameter instead of just the latest. Kinds and counts go into
// the last opened period and pair up by position: kinds 10 and 20 with counts 5 and -8 mean five
// of 10 at a time and eight of 20 spread out.
void qSurvive::OnSkillChanged(int _iParamNum, int _iOld, int _iNew) {
  qRPGBaseObject::OnSkillChanged(_iParamNum, _iOld, _iNew);
  switch (_iParamNum) {
    case SP_MONSTERS:
      // Without an opened list the value is reported and dropped, because back() on an empty
      // vector is undefined.
      if (LW_VERIFY(m_aiMonstVids.size() > 0, LT_CRIT, "m_aiMonstVids.size() > 0")) m_aiMonstVids.back().push_back(_iNew);
      break;
    case SP_MONSTCOUNT:
      if (LW_VERIFY(m_aiMonstCnt.size() > 0, LT_CRIT, "m_aiMonstCnt.size() > 0")) m_aiMonstCnt.back().push_back(_iNew);
      break;
    case SP_PERIODS:
      m_aiPeriodsLen.push_back(_iNew);
      break;
    case SP_PAUSES:
      m_aiPauseLen.push_back(_iNew);
      break;
    case SP_BONUS:
      m_aiBonus.push_back(_iNew);
      break;
    case SP_BONUSRANDOM:
      m_aiBonusRand.push_back(_iNew);
      break;
    case SP_WITHOUTMENU:
      m_aiWithoutMenu.push_back(_iNew);
      break;
    default:
      break;
  }
}

// Gives exactly one id per name, with 0 for a name not found, so positions in the result still
// match those in the text. "Empty" is the accepted way to leave a place blank and gets no message
// from here.
std::vector<int> qSurvive::FindBaseIds(int _iCount, const char* const* _asValues, qRPGFrameWorkIface* _pFW) {
  std::vector<int> ids;
  for (int i = 0; i < _iCount; ++i) {
    const char* sName = _asValues[i] ? _asValues[i] : "";
    qRPGBaseObject* pObj = _pFW ? _pFW->FindObject(sName, true) : nullptr;
    if (!pObj && std::strcmp(sName, "Empty") != 0) LogPrint(LT_INPTERR, "Survive: Object %s was not found!", sName);
    ids.push_back(pObj ? pObj->GetBaseId() : 0);
  }
  return ids;
}

bool qSurvive::ParseStringCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                                  qRPGFrameWorkIface* _pFW) {
  // The base class has first claim on a key; only what it refuses is compared below.
  if (qRPGBaseObject::ParseStringCommand(_sKey, _iCount, _asValues, _pFW)) return true;
  if (!_sKey) return false;
  const int v = _iCount > 0 && _asValues[0] ? TextToInt(_asValues[0]) : 0;
  if (!std::strcmp(_sKey, "BossSize")) {
    m_iBossSize = v;
  } else if (!std::strcmp(_sKey, "BossHpCoeff")) {
    m_iBossHpCoeff = v;
  } else if (!std::strcmp(_sKey, "ScoresCoeff")) {
    m_iScoresCoeff = v;
  } else if (!std::strcmp(_sKey, "BossColor")) {
    // Any other number of values leaves the colour as it was and answers as for an unknown key.
    if (_iCount != 3) return false;
    for (int i = 0; i < 3; ++i) m_aiBossColor[i] = TextToInt(_asValues[i] ? _asValues[i] : "");
  } else if (!std::strcmp(_sKey, "PauseBoss")) {
    // A boss period: the boss's sprite type ("BossVid" comes first), one
    // monster spread over the period, no pause and no menu.
    m_iPauseBoss = v;
    m_aiMonstVids.push_back({GetSkillValue(SP_BOSSVID)});
    // A negative count selects SpreadMonsters; its size, 1, is the number of monsters.
    m_aiMonstCnt.push_back({-1});
    m_aiPeriodsLen.push_back(v);
    m_aiPauseLen.push_back(0);
    m_aiWithoutMenu.push_back(1);
    // Ordinary periods add no flag of their own, so the gap is filled here. With two of them
    // before the boss, the length list now has 3 entries, the flags grow to 2 false ones, and the
    // true one lands at index 2.
    m_abBossPeriod.resize(m_aiPeriodsLen.size() - 1, false);
    m_abBossPeriod.push_back(true);
  } else if (!std::strcmp(_sKey, "Bonuses")) {
    // Each id is paired by position with a BonusRandom weight when GetBonus draws.
    for (int id : FindBaseIds(_iCount, _asValues, _pFW)) m_aiBonus.push_back(id);
  } else if (!std::strcmp(_sKey, "BossBonuses")) {
    for (int id : FindBaseIds(_iCount, _asValues, _pFW)) m_aiBossBonus.push_back(id);
  } else if (!std::strcmp(_sKey, "AddWeapon")) {
    // Each AddWeapon line is the weapon list of one period, in the order the lines come.
    m_aiWeapons.push_back(FindBaseIds(_iCount, _asValues, _pFW));
  } else {
    return false;
  }
  return true;
}

int qSurvive::GetTotalLength() {
  LW_VERIFY(m_aiPeriodsLen.size() == m_aiPauseLen.size(), LT_ERR, "m_aiPeriodsLen.size() == m_aiPauseLen.size()");
  return Clamp(Sum(m_aiPeriodsLen) + Sum(m_aiPauseLen));
}

// Finds the interval and period that a time falls in and returns the time since that period began,
// its pause included. Time is in the unit of the lengths, not in the milliseconds
// GetMonstersToSpawn takes. With periods 60 and 60 and pauses 10 and 20, time 100 leaves 30 after
// the first period and -50 after the second, so the answer is period 1 at -50 + 60 + 20 = 30. A
// negative time or one past the last interval gives null, -1 and 0.
int qSurvive::FindPeriod(int _iTime, qSurviveIface** _ppInterval, int* _piPeriod, int* _piIntervalsPassed) {
  int period = -1;
  qSurviveIface* pInterval = nullptr;
  int ret = 0;
  int passed = 0;
  if (_piIntervalsPassed) *_piIntervalsPassed = 0;
  int64_t t = _iTime;
  for (qSurvive* cur = this; cur && t >= 0;) {
    const int total = cur->GetTotalLength();
    // A time equal to the total already belongs to the next interval, and an interval of zero
    // length is passed over.
    if (total <= t) {
      t -= total;
      cur = cur->GetNextInterval();
      ++passed;
      continue;
    }
    int p = -1;
    while (t >= 0 && p + 1 < cur->GetPeriodsCnt()) {
      ++p;
      t -= At(cur->m_aiPeriodsLen, p);
      t -= At(cur->m_aiPauseLen, p);
    }
    // The lengths sum to more than t, so the walk ends inside a period;
    // lists of different sizes can leave it short.
    LW_VERIFY(t < 0, LT_ERR, "_iDeltaTime < 0");
    if (p >= 0) {
      period = p;
      pInterval = cur;
      ret = Clamp(t + At(cur->m_aiPeriodsLen, p) + At(cur->m_aiPauseLen, p));
      if (_piIntervalsPassed) *_piIntervalsPassed = passed;
    }
    break;
  }
  LW_VERIFY(ret >= 0, LT_ERR, "ret >= 0");
  *_ppInterval = pInterval;
  *_piPeriod = period;
  return ret;
}

bool qSurvive::CheckPeriod(int _iPeriod) {
  // -1 is accepted because FindPeriod gives it when there is no period; the length getters then
  // answer 0.
  return LW_VERIFY(_iPeriod >= -1 && _iPeriod < GetPeriodsCnt(), LT_ERR, "_iPeriod < m_aiPeriodsLen.size()");
}

int qSurvive::GetMonsterVidsCnt(int _iPeriod) {
  // Lists of different sizes are reported but still used: the sprite types decide how many kinds
  // there are.
  LW_VERIFY(m_aiMonstCnt.size() == m_aiMonstVids.size(), LT_ERR, "m_aiMonstCnt.size() == m_aiMonstVids.size()");
  LW_VERIFY(m_aiMonstCnt.size() == m_aiPeriodsLen.size(), LT_ERR, "m_aiMonstCnt.size() == m_aiPeriodsLen.size()");
  LW_VERIFY(m_aiMonstCnt.size() == m_aiPauseLen.size(), LT_ERR, "m_aiMonstCnt.size() == m_aiPauseLen.size()");
  const int n = static_cast<int>(m_aiMonstVids.size());
  // A period outside the lists is reported and has no monsters.
  if (!LW_VERIFY(n == 0 || _iPeriod < n, LT_ERR, "!m_aiMonstVids.size() || _iPeriod < m_aiMonstVids.size()")) return 0;
  if (n == 0 || _iPeriod < 0) return 0;
  return static_cast<int>(m_aiMonstVids[static_cast<size_t>(_iPeriod)].size());
}

bool qSurvive::CheckMonster(int _iPeriod, int _iMonstersNum, int _iLevel) {
  const int kinds = GetMonsterVidsCnt(_iPeriod);
  // No period is a normal state, so it is refused without a message; other bad numbers are
  // reported at the caller's level.
  if (_iPeriod == -1) return false;
  return LW_VERIFY(_iMonstersNum >= 0 && _iMonstersNum < kinds, _iLevel, "_iMonstersNum < GetMonsterVidsCnt( _iPeriod )");
}

// Returns a pointer so that a missing count can be told from a zero, and so that the sign, which
// GetMonstersCount drops, can still be read.
const int* qSurvive::FindCount(int _iPeriod, int _iMonstersNum) const {
  // The counts may have fewer periods or kinds than the sprite types.
  const size_t p = static_cast<size_t>(_iPeriod);
  if (_iPeriod < 0 || p >= m_aiMonstCnt.size()) return nullptr;
  const size_t k = static_cast<size_t>(_iMonstersNum);
  return _iMonstersNum >= 0 && k < m_aiMonstCnt[p].size() ? &m_aiMonstCnt[p][k] : nullptr;
}

int qSurvive::GetMonsterVid(int _iPeriod, int _iMonstersNum) {
  if (!CheckMonster(_iPeriod, _iMonstersNum, LT_ERR)) return 0;
  return m_aiMonstVids[static_cast<size_t>(_iPeriod)][static_cast<size_t>(_iMonstersNum)];
}

int qSurvive::GetMonstersCount(int _iPeriod, int _iMonstersNum) {
  if (!CheckMonster(_iPeriod, _iMonstersNum, LT_ERR)) return 0;
  const int* pCount = FindCount(_iPeriod, _iMonstersNum);
  if (!pCount) return 0;
  int64_t n = *pCount;
  // Scaling comes before the sign is dropped and truncates toward zero: 3 at 50 percent gives 1,
  // and -20 at 150 percent gives 30.
  if (ms_iMonstersPercent != 0) n = n * ms_iMonstersPercent / 100;
  return Clamp(n < 0 ? -n : n);
}

int qSurvive::GetPeriodLen(int _iPeriod) { return CheckPeriod(_iPeriod) ? At(m_aiPeriodsLen, _iPeriod) : 0; }

int qSurvive::GetPauseLen(int _iPeriod) { return CheckPeriod(_iPeriod) ? At(m_aiPauseLen, _iPeriod) : 0; }

int qSurvive::GetBossBonusCnt(int _iPeriod) {
  // Boss bonuses belong to the whole interval; the period is checked but does not change the
  // answer.
  CheckPeriod(_iPeriod);
  return static_cast<int>(m_aiBossBonus.size());
}

int qSurvive::GetBossBonus(int _iPeriod, int _iNum) {
  CheckPeriod(_iPeriod);
  if (!LW_VERIFY(_iNum >= 0 && static_cast<size_t>(_iNum) < m_aiBossBonus.size(), LT_ERR,
                 "_iNum < m_aiBossBonus.size()"))
    return 0;
  return m_aiBossBonus[static_cast<size_t>(_iNum)];
}

int qSurvive::GetBonus(int _iPeriod) {
  CheckPeriod(_iPeriod);
  LW_VERIFY(m_aiBonus.size() == m_aiBonusRand.size(), LT_ERR, "m_aiBonus.size() == m_aiBonusRand.size()");
  // A boss period has a fixed bonus, the first of its list, and makes no draw.
  if (IsBossPeriod(_iPeriod)) return m_aiBossBonus.empty() ? 0 : m_aiBossBonus[0];
  const size_t n = m_aiBonus.size() < m_aiBonusRand.size() ? m_aiBonus.size() : m_aiBonusRand.size();
  int64_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += m_aiBonusRand[i];
  int64_t r = RandomCrt(Clamp(sum - 1));
  // Takes the weights off the drawn number until it falls below zero. With weights 50, 30 and 20,
  // a draw of 60 goes to 10 and then -20, which picks the second bonus.
  for (size_t i = 0; i < n; ++i) {
    r -= m_aiBonusRand[i];
    if (r < 0) return m_aiBonus[i];
  }
  return 0;
}

bool qSurvive::IsBossPeriod(int _iPeriod) {
  // The flags reach no further than the last boss period, so later periods count as ordinary.
  return _iPeriod >= 0 && static_cast<size_t>(_iPeriod) < m_abBossPeriod.size() &&
         m_abBossPeriod[static_cast<size_t>(_iPeriod)];
}

int qSurvive::IsWithoutMenu(int _iPeriod) { return At(m_aiWithoutMenu, _iPeriod); }

int qSurvive::GetBossColor(int _iIndex) {
  if (!LW_VERIFY(_iIndex >= 0 && _iIndex < 3, LT_ERR, "_iIndex >= 0 && _iIndex < 3")) return 0;
  return m_aiBossColor[_iIndex];
}

qSurvive* qSurvive::GetNextInterval() {
  // The chain exists only through numbering: the next interval must have the very next id, and an
  // object of another type there ends it.
  qRPGBaseObject* pNext = m_pFW ? m_pFW->FindById(GetId() + 1) : nullptr;
  if (!pNext || pNext->GetType() != TYPE_SURVIVEINTERVAL) return nullptr;
  return cast_to<qSurvive>(static_cast<qInventoryItemIface*>(pNext));
}

qSurviveIface* qSurvive::GetPrevInterval() {
  if (!m_pFW) return nullptr;
  for (int id = GetId() - 1; id > 0; --id) {
    qRPGBaseObject* pObj = m_pFW->FindById(id);
    if (!pObj) return nullptr;
    // Unlike the step forward, this passes over objects of other types and gives up only at an id
    // with no object or at the start.
    if (pObj->GetType() == TYPE_SURVIVEINTERVAL) return cast_to<qSurviveIface>(static_cast<qInventoryItemIface*>(pObj));
  }
  return nullptr;
}

// Turns a period of this interval into its number in the whole chain by adding the periods of the
// intervals directly before it. If ids 5 and 6 hold 3 and 2 periods and id 4 is the map, period 1
// of id 7 becomes 1 + 2 + 3 = 6.
int qSurvive::GetGlobalPeriod(int _iPeriod) {
  int64_t p = _iPeriod;
  for (int id = GetId() - 1; m_pFW && id > 0; --id) {
    qRPGBaseObject* pObj = m_pFW->FindById(id);
    if (!pObj || pObj->GetType() != TYPE_SURVIVEINTERVAL) break;
    qSurvive* pInterval = cast_to<qSurvive>(static_cast<qInventoryItemIface*>(pObj));
    if (pInterval) p += pInterval->GetPeriodsCnt();
  }
  return Clamp(p);
}

int qSurvive::FindWeapon(int _iPeriod, int _iNum, qRPGHeroIface*, qRPGFrameWorkIface* _pFW) {
  if (!_pFW || _iPeriod < 0 || static_cast<size_t>(_iPeriod) >= m_aiWeapons.size()) return 0;
  for (int id : m_aiWeapons[static_cast<size_t>(_iPeriod)]) {
    qRPGBaseObject* pWeapon = _pFW->FindById(id);
    // An id that no longer leads to an object is reported and the search goes on with the rest.
    if (!LW_VERIFY(pWeapon, LT_INPTERR, "wpn")) continue;
    // A weapon's computed parameter 1 is its class, 1 to 5 for the slots.
    if (pWeapon->GetSkillValue(1) == _iNum + 1) return id;
  }
  return 0;
}

// Picks the smallest step up: the lowest base id above the held weapon's and not above the one
// this period offers. Holding 12 with 12, 15 and 18 on offer up to now and 18 in this period gives
// 15. This treats a higher id as a better weapon, so the order of weapons in the data matters. It
// returns 0 when nothing qualifies.
int qSurvive::GetNextWeapon(int _iPeriod, int _iNum, qRPGHeroIface* _pHero, qRPGFrameWorkIface* _pFW) {
  if (!LW_VERIFY(_pHero, LT_ERR, "_pHero")) return 0;
  if (!LW_VERIFY(_iNum >= 0 && _iNum < WEAPON_SLOT_CNT, LT_ERR, "_iNum >= 0 && _iNum < 5")) return 0;
  // The weapon slots are the hero's inventories 2 to 6.
  qInventoryItemIface* pHeld = _pHero->GetFirstItemOf(_iNum + 2);
  // An empty slot counts as id 0, so the lowest weapon on offer qualifies.
  const int cur = pHeld ? pHeld->GetBaseId() : 0;
  const int best = FindWeapon(_iPeriod, _iNum, _pHero, _pFW);
  if (best == 0) return 0;
  int result = 0;
  for (int id = GetId(); m_pFW && id > 0; --id) {
    qRPGBaseObject* pObj = m_pFW->FindById(id);
    if (!pObj) break;
    if (pObj->GetType() != TYPE_SURVIVEINTERVAL) continue;
    qSurvive* pInterval = cast_to<qSurvive>(static_cast<qInventoryItemIface*>(pObj));
    if (!pInterval) continue;
    for (int p = 0; p < pInterval->GetPeriodsCnt(); ++p) {
      const int w = pInterval->FindWeapon(p, _iNum, _pHero, _pFW);
      if (w > cur && w <= best && (result == 0 || w < result)) result = w;
    }
  }
  return result;
}

int qSurvive::GetMonstersToSpawn(int _iPeriod, int _iTime, int _iMonstNum) {
  if (!CheckMonster(_iPeriod, _iMonstNum, LT_CRIT)) return 0;
  // Time comes in milliseconds and lengths are in seconds; during the pause nothing is spawned.
  if (_iTime / 1000 >= GetPeriodLen(_iPeriod)) return 0;
  const int* pCount = FindCount(_iPeriod, _iMonstNum);
  // The raw count is read here because its sign picks the method.
  if (pCount && *pCount < 0)
    return SpreadMonsters(_iPeriod, _iTime, _iMonstNum);
  return HostAdjustedCount(_iPeriod, _iTime, _iMonstNum);
}

int qSurvive::HostAdjustedCount(int _iPeriod, int, int _iMonstNum) {
  const int n = GetMonstersCount(_iPeriod, _iMonstNum);
  // With no framework the host's number is taken as 0 and the full count is asked for; with 10
  // wanted and an answer of 4, the result is 6.
  const int has = m_pFW ? m_pFW->HostQuery(GetMonsterVid(_iPeriod, _iMonstNum), 1) : 0;
  return Clamp(static_cast<int64_t>(n) - has);
}

// Spreads a kind's total evenly over the period in four steps: a share for the time passed, a
// correction toward the even line, special cases for bosses and the end, and a final limit. The
// result is added to the schedule, so each call uses up monsters and the caller must spawn what it
// gets.
int qSurvive::SpreadMonsters(int _iPeriod, int _iTime, int _iMonstNum) {
  const int64_t total = GetMonstersCount(_iPeriod, _iMonstNum);
  const int64_t secs = _iTime / 1000;
  const int64_t len = GetPeriodLen(_iPeriod);
  // A period of no length (or less) from the file has nothing to spread over.
  if (!LW_VERIFY(len > 0, LT_ERR, "PeriodLength > 0")) return 0;
  if (s_Spawn.object != this || s_Spawn.period != _iPeriod) {
    s_Spawn.object = this;
    s_Spawn.period = _iPeriod;
    const size_t kinds = static_cast<size_t>(GetMonsterVidsCnt(_iPeriod));
    s_Spawn.spawned.assign(kinds, 0);
    s_Spawn.lastTime.assign(kinds, 0);
  }
  const size_t kind = static_cast<size_t>(_iMonstNum);
  if (!LW_VERIFY(_iMonstNum >= 0 && kind < s_Spawn.spawned.size(), LT_ERR, "_iMonstNum < GetMonsterVidsCnt( _iPeriod )"))
    return 0;
  int& spawned = s_Spawn.spawned[kind];
  int& last = s_Spawn.lastTime[kind];
  // After a restart the last time is 0, so the first call covers everything since the period
  // began.
  const int64_t dt = secs >= len ? 0 : static_cast<int64_t>(_iTime) - last;
  last = _iTime;
  LW_VERIFY(dt / 1000 < len, LT_ERR, "iTactTime/1000 < PeriodLength");
  // The share of the kind due for the time since the last call, in
  // thousandths of a monster; the fraction is drawn.
  const int64_t q = total * dt / len;
  // With 30 monsters over 60 seconds, 500 ms gives 30 * 500 / 60 = 250 thousandths: no whole
  // monster, and a chance of about one in four for one.
  int64_t k = q / 1000;
  const int64_t f = q % 1000;
  if (spawned + k < total && f != 0 && RandomCrt(999) < f) k += 1;
  // Far behind or ahead of the even spread: catch up with it.
  const int64_t due = secs * total / len;
  const int64_t off = due - spawned - k;
  // The tolerance is 5 percent of the total, rounded down. At 20 of 60 seconds, 10 of 30 are due;
  // with 6 spawned and none planned, the gap of 4 exceeds 1, so 4 come now. Below a total of 20
  // the tolerance is 0.
  if ((off < 0 ? -off : off) > total * 5 / 100) k = due - spawned > 0 ? due - spawned : 0;
  if (IsBossPeriod(_iPeriod)) {
    // With its total of 1, the boss appears on the first call of its period.
    if (spawned + k < total) k += 1;
  } else {
    // A lone monster is due after a quarter of the period at the latest: in a period of 60
    // seconds, from second 16.
    if (total == 1 && spawned + k < total && secs > len / 4) k += 1;
    // The rest in the last second.
    if (spawned + k < total && secs >= len - 1) k = total - spawned;
  }
  // A total lowered by a changed percentage can fall below what was already spawned; this then
  // gives a negative number, which the next line raises to 0, so the order of the two matters.
  if (spawned + k > total) k = total - spawned;
  if (k < 0) k = 0;
  spawned = Clamp(spawned + k);
  return Clamp(k);
}

// Makes the next SpreadMonsters call start afresh, whichever object and period it is for.
void qSurvive::ResetSpawnState() {
  s_Spawn.object = nullptr;
  s_Spawn.period = -777;
  s_Spawn.spawned.clear();
  s_Spawn.lastTime.clear();
}

}  // namespace lw
