/*
 * Turns a cloned template into a finished implant. CopyFrom takes over parameters and seed,
 * RollSkills fills in random skills and raises the cost, and BuildFullName makes a name from the
 * result. The rolls draw from the global state g_iSrandVal: when it is 0, the implant lends it a
 * seed of its own for one roll and clears it afterwards. The same seed and template data give the
 * same skills only while the number and order of draws stay unchanged. The description methods
 * list the skills that are not 0.
 */
#include "lorewright/items/implant.h"

#include <cstdio>
#include <utility>

#include "lorewright/rpg/rpg_framework.h"
#include "lorewright/rpg/rpg_framework_iface.h"
#include "lorewright/rpg/rpg_object_factory.h"
#include "lorewright/utils/assert.h"

namespace lw {

int32_t g_iSrandVal = 0;

namespace {

constexpr int32_t kModulus = 2147483647;  // 2^31 - 1
constexpr int32_t kMultiplier = 48271;
constexpr int32_t kQuotient = 44488;      // kModulus / kMultiplier
constexpr int32_t kRemainder = 3399;      // kModulus % kMultiplier

// A candidate skill comes up within a few dozen draws; a draw loop that runs
// this long has met a generator that no longer moves.
constexpr int kMaxDrawsPerSkill = 100000;

int32_t s_iUnseededRolls = 0;

uint8_t s_aImplantAddon[MAX_RPGPARAMSCOUNT];
uint8_t s_aImplantRecalcAll[MAX_RPGPARAMSCOUNT];
uint8_t s_aImplantList[MAX_RPGPARAMSCOUNT];

// lo + step mod (hi - lo + 1), for a range already put in order.
int RollInRange(int _iLo, int _iHi) {
  // Taken in 64 bits because the span of a wide int range does not fit in 32. With 3 to 5 the span
  // is 3, and a step of 7 gives 3 + 1 = 4.
  const long long span = static_cast<long long>(_iHi) - _iLo + 1;
  return static_cast<int>(_iLo + ImplantRandStep() % span);
}

}  // namespace

int32_t ImplantRandStep() {
  int32_t s = g_iSrandVal;
  if (s % kModulus == 0) {
    LW_REPORT(LT_ERR, "g_iSrandVal");
    s = 1;
  }
  // Schrage's method: 48271 * s mod (2^31 - 1) without overflowing 32 bits.
  int32_t next = kMultiplier * (s % kQuotient) - kRemainder * (s / kQuotient);
  // The difference may lie below zero. For s = 44488 it is 48271 * 0 - 3399 * 1 = -3399, and
  // adding the modulus gives 2147480248, which is 48271 * 44488.
  if (next < 0) next += kModulus;
  g_iSrandVal = next;
  return next;
}

int32_t GetUnseededImplantRolls() { return s_iUnseededRolls; }

// "MinMax" names the minimum first: SetParam compares the two when PARAM_MAX arrives and needs
// PARAM_MIN stored by then.
const qParamKey qRPGImplant::IMPLANT_KEYS[4] = {
    {"Level", 1, {PARAM_LEVEL}},
    {"Class", 1, {PARAM_CLASS}},
    {"NumSkill", 1, {PARAM_NUMSKILL}},
    {"MinMax", 2, {PARAM_MIN, PARAM_MAX}},
};

qRPGImplant::qRPGImplant(qRPGDataIface* _pData) : qRPGHeroBase(TYPE_IMPLANT, MAX_RPGPARAMSCOUNT), m_pData(_pData) {}

void* qRPGImplant::CastTo(int _iId) {
  LW_ANSWER(qRPGImplantIface);
  return qRPGHeroBase::CastTo(_iId);
}

void qRPGImplant::Destroy() { delete this; }

bool qRPGImplant::SetParam(int _iParamNum, int _iValue) {
  // The range is checked where the file sets it, so that the designer sees
  // the object named once rather than at every clone.
  if (_iParamNum == PARAM_MAX && !IsCopying() && _iValue < GetParam(PARAM_MIN)) {
    LogPrint(LT_INPTERR, "Implant %s: MinMax %d %d holds no values; %d %d is used", GetName() ? GetName() : "",
             GetParam(PARAM_MIN), _iValue, _iValue, GetParam(PARAM_MIN));
  }
  bool bChanged = qRPGHeroBase::SetParam(_iParamNum, _iValue);
  // Classes 1 to 3 give item kinds 6 to 8. Once a kind is set, a later Class changes only the
  // parameter.
  if (_iParamNum == PARAM_CLASS && GetItemKind() == ITEM_KIND_NONE && _iValue >= 1 && _iValue <= 3)
    SetItemKind(_iValue + 5);
  return bChanged;
}

// The order settles shortened keys that fit both tables: "Min" selects "MinMax" here, not the
// hero's "Minuguns".
bool qRPGImplant::GetParamIndex(const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) {
  if (FindParamKey(IMPLANT_KEYS, _sKey, _iKeyLen, _piCount, _piIndices)) return true;
  return qRPGHeroBase::GetParamIndex(_sKey, _iKeyLen, _piCount, _piIndices);
}

// The base copy must come first, as rolling works on this object's own parameters, and the name
// comes last because it lists the rolled values. GetSrand(false) keeps the copying from giving the
// template a seed.
void qRPGImplant::CopyFrom(qInventoryItemIface* _pBaseObj) {
  qRPGHeroBase::CopyFrom(_pBaseObj);
  qRPGHeroBase* pBase = qRPGHeroBase::From(_pBaseObj);
  if (pBase && pBase != this) SetSrand(pBase->GetSrand(false));
  RollSkills();
  BuildFullName();
}

void qRPGImplant::RollSkills() {
  qRPGFrameWorkIface* pFW = GetFW();
  LW_VERIFY(pFW, LT_CRIT, "GetFW()");
  // An implant that has already rolled has PARAM_NUMSKILL at 0, so a copy of it keeps its skills
  // and is not charged for them again.
  if (GetParam(PARAM_CLASS) == 0 || GetParam(PARAM_NUMSKILL) == 0) return;

  bool bSetGlobal = false;
  if (g_iSrandVal == 0) {
    ++s_iUnseededRolls;
    // The running count sets apart implants that start from the same seed, such as clones made
    // within one clock tick: seed 5000 with count 3 starts at 5003.
    g_iSrandVal = static_cast<int32_t>(GetSrand(true) + static_cast<uint32_t>(s_iUnseededRolls));
    bSetGlobal = true;
  }
  // The implant keeps the seed it rolls from, so that a hero saved with it
  // rolls the same skills when read back.
  SetSrand(static_cast<uint32_t>(g_iSrandVal));

  int n = GetParam(PARAM_NUMSKILL);
  // Cleared before any roll, which marks the implant as rolled even if fewer skills come out than
  // were asked for.
  SetParam(PARAM_NUMSKILL, 0);

  // Candidates: skills 1..11 that are still 0 and that the class's table marks.
  char sTable[32];
  std::snprintf(sTable, sizeof(sTable), "RandItems_%d", GetParam(PARAM_CLASS));
  qRPGBaseObject* pTable = pFW ? pFW->FindObject(sTable, true) : nullptr;
  bool abCandidate[RPGHERO_FOR_IMPLANTS_PARAMS_COUNT] = {};
  int candidates = 0;
  for (int i = 1; i < RPGHERO_FOR_IMPLANTS_PARAMS_COUNT; ++i) {
    if (pTable && GetParam(i) == 0 && i < pTable->GetParamsCount() && pTable->GetSkillValue(i) != 0) {
      abCandidate[i] = true;
      ++candidates;
    }
  }
  // Without this cap the loop below would look for candidates that do not exist: 5 wanted with 3
  // candidates rolls 3.
  if (n > candidates) n = candidates;

  int lo = GetParam(PARAM_MIN);
  int hi = GetParam(PARAM_MAX);
  // A reversed range from the file is used in order (reported where it was read).
  if (hi < lo) std::swap(lo, hi);

  while (n > 0) {
    int idx = -1;
    for (int draws = 0; draws < kMaxDrawsPerSkill; ++draws) {
      int i = ImplantRandStep() % RPGHERO_FOR_IMPLANTS_PARAMS_COUNT;
      // The second test keeps a skill that already got a nonzero value from being drawn again.
      if (abCandidate[i] && GetParam(i) == 0) {
        idx = i;
        break;
      }
    }
    if (!LW_VERIFY(idx >= 0, LT_ERR, "idx >= 0")) break;
    SetParam(idx, RollInRange(lo, hi));
    --n;
  }
  // Skills the template marks with ROLLED_SKILL come on top of the NumSkill ones. They were not 0
  // above, so they were never candidates.
  for (int i = 0; i < RPGHERO_FOR_IMPLANTS_PARAMS_COUNT; ++i) {
    if (GetParam(i) == ROLLED_SKILL) SetParam(i, RollInRange(lo, hi));
  }

  qRPGBaseObject* pCosts = pFW ? pFW->FindObject("ImplantSkillsCost", true) : nullptr;
  if (LW_VERIFY(pCosts, LT_CRIT, "templt")) {
    uint32_t add = 0;
    for (int i = 0; i < RPGHERO_FOR_IMPLANTS_PARAMS_COUNT && i < pCosts->GetParamsCount(); ++i) {
      const int v = GetParam(i);
      // Each positive skill costs its value times its price: 3 at 100 and 2 at 50 add 400.
      // Negative values add nothing.
      if (v > 0) add += static_cast<uint32_t>(v) * static_cast<uint32_t>(pCosts->GetSkillValue(i));
    }
    SetCost(static_cast<int>(static_cast<uint32_t>(GetCost()) + add));
  }

  // Back to no seed, so that the next implant uses its own. A state that was given from outside
  // stays where the draws left it.
  if (bSetGlobal) g_iSrandVal = 0;
}

void qRPGImplant::BuildFullName() {
  const char* sFirst = m_pData ? m_pData->GetListEntry(qRPGDataIface::LIST_HERO_SKILLS, 0) : nullptr;
  // Also covers a null m_pData, which the loop below uses without a further check.
  if (!LW_VERIFY(sFirst && sFirst[0], LT_ERR, "FullName")) return;
  std::string name = sFirst;
  name += ' ';
  char num[16];
  // Adds the first letter and the value of each positive skill: skills named Foo at 4 and Bar at 2
  // add "F4B2" after the opening word.
  for (int i = 0; i < RPGHERO_FOR_IMPLANTS_PARAMS_COUNT; ++i) {
    const int v = GetSkillValue(i);
    if (!LW_VERIFY(v >= 0, LT_ERR, "val >= 0") || v == 0) continue;
    const char* sSkill = m_pData->GetListEntry(qRPGDataIface::LIST_HERO_SKILLS, i);
    if (LW_VERIFY(sSkill && sSkill[0], LT_ERR, "!SkillName.IsEmpty()")) name += sSkill[0];
    std::snprintf(num, sizeof(num), "%d", v);
    name += num;
  }
  SetStrParam(0, name.c_str());
}

// With values 0, 4, 0, 2 and zeros after them, entry 0 gives index 1, entry 1 gives 3 and entry 2
// gives -1. It must skip the same skills as GetInfoParamsCount, or valid entries would find
// nothing.
int qRPGImplant::FindInfoParam(int _iEntry) {
  int seen = 0;
  for (int i = 0; i < RPGHERO_FOR_IMPLANTS_PARAMS_COUNT; ++i) {
    if (GetSkillValue(i) == 0) continue;
    if (seen == _iEntry) return i;
    ++seen;
  }
  return -1;
}

int qRPGImplant::GetInfoParamsCount() {
  int n = 0;
  for (int i = 0; i < RPGHERO_FOR_IMPLANTS_PARAMS_COUNT; ++i)
    if (GetSkillValue(i) != 0) ++n;
  return n;
}

void qRPGImplant::FormatInfoParam(const char* _sKey, int _iKeyLen, std::string& _Out, int _iEntry) {
  const int i = FindInfoParam(_iEntry);
  if (!LW_VERIFY(i >= 0, LT_CRIT, "i < RPGHERO_FOR_IMPLANTS_PARAMS_COUNT")) return;
  if (KeyBegins(_sKey, _iKeyLen, "ParamVal")) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "+%d", GetSkillValue(i));
    _Out += buf;
  } else if (KeyBegins(_sKey, _iKeyLen, "ParamName")) {
    const char* s = m_pData ? m_pData->GetListEntry(qRPGDataIface::LIST_HERO_SKILLS, i) : nullptr;
    if (s) _Out += s;
  }
}

void qRPGImplant::InitParamFlagArrays() { BindParamFlagArrays(s_aImplantAddon, s_aImplantRecalcAll, s_aImplantList); }

LW_REGISTER_RPG_OBJECT_TYPE(TYPE_IMPLANT, [](int, qRPGFrameWork* _pFW) -> qRPGBaseObject* {
  return new qRPGImplant(_pFW ? _pFW->GetDataIface() : nullptr);
})

}  // namespace lw
