// qSurvive: one survival map ("SurviveMap") or one of its intervals
// ("Interval") in "Survive.cfg": a sequence of periods, each with its monster
// kinds and numbers and a pause after it, an optional boss period, bonuses to
// hand out, and the weapons that become available in each of five slots.
//
//   SurviveMap=Arena
//   Monsters=101 102         (one line per period: the monster sprite types)
//   MonstCount=5 -3          (per kind: a count, or minus one spread over the period)
//   Periods=30               (seconds)
//   Pauses=5
//   BossVid=77
//   PauseBoss=60             (adds a boss period of 60 seconds)
//   Bonuses=Medkit Empty
//   BonusRandom=1 3
//   AddWeapon=Pistol Rifle   (one line per period)
//   Interval=Arena2          (the next interval: the next object by id)
//
// Besides the data, the class answers the game's questions about a round and
// schedules the spawning of monsters; in the editor only the data is read.
#pragma once

#include <vector>

#include "lorewright/rpg/rpg_base_object.h"
#include "lorewright/utils/object.h"

namespace lw {

class qRPGFrameWorkIface;
class qRPGHeroIface;

class qSurviveIface : public qObject {
 public:
  // Finds the period that _iTime seconds after the start of this object fall
  // into, in this object or a later interval of the chain: stores the
  // interval, the period (-1 for none) and, when asked, the number of
  // intervals passed; returns the seconds since the period began.
  virtual int FindPeriod(int _iTime, qSurviveIface** _ppInterval, int* _piPeriod, int* _piIntervalsPassed) = 0;
  virtual int GetMonsterVidsCnt(int _iPeriod) = 0;
  // The number of monsters of a kind, without its sign.
  virtual int GetMonstersCount(int _iPeriod, int _iMonstersNum) = 0;
  virtual int GetMonsterVid(int _iPeriod, int _iMonstersNum) = 0;
  virtual int GetPeriodLen(int _iPeriod) = 0;
  virtual int GetPauseLen(int _iPeriod) = 0;
  // A slot without a use; always 0.
  virtual int GetNothing() = 0;
  virtual int GetBossBonusCnt(int _iPeriod) = 0;
  virtual int GetBossBonus(int _iPeriod, int _iNum) = 0;
  // A bonus drawn by weight (the first boss bonus in a boss period), or 0.
  virtual int GetBonus(int _iPeriod) = 0;
  // All periods and pauses, in seconds.
  virtual int GetTotalLength() = 0;
  virtual int GetWeaponSlotCnt() = 0;
  // The next better weapon for a slot than the hero holds, or 0.
  virtual int GetNextWeapon(int _iPeriod, int _iNum, qRPGHeroIface* _pHero, qRPGFrameWorkIface* _pFW) = 0;
  virtual qSurviveIface* GetPrevInterval() = 0;
  virtual int GetPeriodsCnt() = 0;
  virtual bool IsBossPeriod(int _iPeriod) = 0;
  virtual int GetBossSize() = 0;
  virtual int GetBossHpCoeff() = 0;
  virtual int GetBossColor(int _iIndex) = 0;
  virtual int GetScoresCoeff() = 0;
};
LW_DECLARE_IID(qSurviveIface, IID_qSurviveIface);

class qSurvive : public qRPGBaseObject, public qSurviveIface {
 public:
  static constexpr int PARAMS_CNT = 9;
  static constexpr int WEAPON_SLOT_CNT = 5;

  // The parameters and their keys.
  enum : int {
    SP_MONSTERS = 0,      // "Monsters"
    SP_MONSTCOUNT = 1,    // "MonstCount"
    SP_PERIODS = 2,       // "Periods"
    SP_BOSSVID = 3,       // "BossVid"
    SP_PARAM4 = 4,        // no key
    SP_PAUSES = 5,        // "Pauses"
    SP_BONUS = 6,         // no key: appended to the bonuses
    SP_BONUSRANDOM = 7,   // "BonusRandom"
    SP_WITHOUTMENU = 8,   // "WithoutMenu"
  };

  qSurvive(int _eType, qRPGFrameWorkIface* _pFW);
  ~qSurvive() override;

  // Answers 29 with the qSurviveIface part and 53 with the object; the rest
  // goes to the base.
  void* CastTo(int _iId) override;
  void Destroy() override;

  bool GetParamIndex(const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) override;
  bool ParseStringCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                          qRPGFrameWorkIface* _pFW) override;
  void AddListEntry(int _iParamNum) override;
  void OnSkillChanged(int _iParamNum, int _iOld, int _iNew) override;
  void SetStrParam(int _iParam, const char* _sValue) override { qRPGBaseObject::SetStrParam(_iParam, _sValue); }
  void SetupParamFlags() override;
  void InitParamFlagArrays() override;

  // qSurviveIface
  int FindPeriod(int _iTime, qSurviveIface** _ppInterval, int* _piPeriod, int* _piIntervalsPassed) override;
  int GetMonsterVidsCnt(int _iPeriod) override;
  int GetMonstersCount(int _iPeriod, int _iMonstersNum) override;
  int GetMonsterVid(int _iPeriod, int _iMonstersNum) override;
  int GetPeriodLen(int _iPeriod) override;
  int GetPauseLen(int _iPeriod) override;
  int GetNothing() override { return 0; }
  int GetBossBonusCnt(int _iPeriod) override;
  int GetBossBonus(int _iPeriod, int _iNum) override;
  int GetBonus(int _iPeriod) override;
  int GetTotalLength() override;
  int GetWeaponSlotCnt() override { return WEAPON_SLOT_CNT; }
  int GetNextWeapon(int _iPeriod, int _iNum, qRPGHeroIface* _pHero, qRPGFrameWorkIface* _pFW) override;
  qSurviveIface* GetPrevInterval() override;
  int GetPeriodsCnt() override { return static_cast<int>(m_aiPeriodsLen.size()); }
  bool IsBossPeriod(int _iPeriod) override;
  int GetBossSize() override { return m_iBossSize; }
  int GetBossHpCoeff() override { return m_iBossHpCoeff; }
  int GetBossColor(int _iIndex) override;
  int GetScoresCoeff() override { return m_iScoresCoeff; }

  // The interval after this object in its chain (the object of the next id,
  // when that is an interval), or null.
  qSurvive* GetNextInterval();
  // The first weapon of the period's "AddWeapon" list whose class is the
  // slot + 1, or 0.
  int FindWeapon(int _iPeriod, int _iNum, qRPGHeroIface* _pHero, qRPGFrameWorkIface* _pFW);
  // The period counted over this interval and the intervals before it.
  int GetGlobalPeriod(int _iPeriod);
  int IsWithoutMenu(int _iPeriod);
  // How many monsters of a kind to create now, _iTime ms into the period.
  int GetMonstersToSpawn(int _iPeriod, int _iTime, int _iMonstNum);
  // Spreads a kind's monsters over its period, in steps of the calls.
  int SpreadMonsters(int _iPeriod, int _iTime, int _iMonstNum);
  // The kind's count less what the game's host says it has of the kind.
  int HostAdjustedCount(int _iPeriod, int _iTime, int _iMonstNum);
  // Forgets the spread schedule (shared by the whole library).
  static void ResetSpawnState();
  // Scales every monster count by a percentage when not 0 (0 at start).
  static void SetMonstersPercent(int _iPercent) { ms_iMonstersPercent = _iPercent; }

  // The data, for whoever shows it.
  const std::vector<std::vector<int>>& GetMonsterVids() const { return m_aiMonstVids; }
  const std::vector<std::vector<int>>& GetMonsterCounts() const { return m_aiMonstCnt; }
  const std::vector<int>& GetPeriods() const { return m_aiPeriodsLen; }
  const std::vector<int>& GetPauses() const { return m_aiPauseLen; }
  const std::vector<int>& GetWithoutMenu() const { return m_aiWithoutMenu; }
  const std::vector<bool>& GetBossPeriods() const { return m_abBossPeriod; }
  const std::vector<int>& GetBonuses() const { return m_aiBonus; }
  const std::vector<int>& GetBonusWeights() const { return m_aiBonusRand; }
  const std::vector<std::vector<int>>& GetWeapons() const { return m_aiWeapons; }
  const std::vector<int>& GetBossBonuses() const { return m_aiBossBonus; }
  int GetPauseBoss() const { return m_iPauseBoss; }

 private:
  // Whether a period (or -1) may be asked for; reports otherwise.
  bool CheckPeriod(int _iPeriod);
  // Whether the period has a monster kind of the number; reports otherwise.
  bool CheckMonster(int _iPeriod, int _iMonstersNum, int _iLevel);
  // The stored count of a kind, or null when the counts have no such entry.
  const int* FindCount(int _iPeriod, int _iMonstersNum) const;
  // The ids of the named objects (0 for a missing one, reported unless
  // "Empty").
  static std::vector<int> FindBaseIds(int _iCount, const char* const* _asValues, qRPGFrameWorkIface* _pFW);

  std::vector<std::vector<int>> m_aiMonstVids;
  std::vector<std::vector<int>> m_aiMonstCnt;
  std::vector<int> m_aiPeriodsLen;
  std::vector<int> m_aiPauseLen;
  std::vector<int> m_aiWithoutMenu;
  std::vector<bool> m_abBossPeriod;
  std::vector<int> m_aiBonus;
  std::vector<int> m_aiBonusRand;
  std::vector<std::vector<int>> m_aiWeapons;
  qRPGFrameWorkIface* m_pFW;
  // The boss's values read 0 until their keys are read.
  int m_iBossSize = 0;
  int m_iBossHpCoeff = 0;
  int m_iPauseBoss = 0;
  int m_aiBossColor[3] = {0, 0, 0};
  std::vector<int> m_aiBossBonus;
  int m_iScoresCoeff = 0;

  static int ms_iMonstersPercent;
};
LW_DECLARE_IID(qSurvive, IID_qSurvive);

}  // namespace lw
