/*
 * Keeps the hero's hit points, money, experience and level, and applies damage, medkits, item
 * removal and copying to them. Hit points are stored as a share of RPG_BASE_HP, so GetHp and SetHp
 * convert with the current maximum. Changed experience reaches OnSkillChanged, which stores the
 * level and next threshold from a table filled through a script function. Damage passes the
 * armour, the resistance and then the share, while Update uses a medkit after a wait timed by the
 * body. The inventory server holds the equipment and store items; script numbers and thresholds
 * are shared by all heroes.
 */
#include "lorewright/hero/hero.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "lorewright/hero/game_parties.h"
#include "lorewright/hero/inv_server.h"
#include "lorewright/items/armor.h"
#include "lorewright/items/equip.h"
#include "lorewright/items/item_math.h"
#include "lorewright/items/weapon.h"
#include "lorewright/items/ammo.h"
#include "lorewright/rpg/rpg_framework.h"
#include "lorewright/rpg/rpg_object_factory.h"
#include "lorewright/utils/assert.h"

namespace lw {

// The script-function numbers are shared by all heroes. 0 means not looked up yet, and CallHook
// fills each at its first use.
int qRPGHero::ms_iOnGetMoney = 0;
int qRPGHero::ms_iOnGetExperience = 0;
int qRPGHero::ms_iGetExpToGetLevel = 0;

namespace {

// One set of flags serves every hero: InitParamFlagArrays binds these arrays and SetupParamFlags
// marks the parameters.
uint8_t s_aAddon[qRPGHero::PARAMS_COUNT];
uint8_t s_aRecalcAll[qRPGHero::PARAMS_COUNT];
uint8_t s_aList[qRPGHero::PARAMS_COUNT];

// The experience each level needs, shared by all heroes; -1 not asked yet.
int s_aiExpToGetLevel[qRPGHero::LEVELS_CNT];
// While this is false the table's contents do not count. A static array starts as zeros, and 0
// would pass for a real threshold, so GetExpToGetLevel writes -1 everywhere before the first read.
bool s_bExpTableFilled = false;

// A stored parameter whose change only marks the view changed when the hero
// was not changed before.
bool IsViewOnlyParam(int _iParamNum) {
  switch (_iParamNum) {
    case 15: case 18: case 33: case 34: case 35: case 39: return true;
    default: return false;
  }
}

// Runs during static initialisation, so the reset is registered before a hero made later can cache
// a script number.
const bool s_bResetJoined = RegisterScriptCacheReset(&qRPGHero::ResetScriptIndices);

}  // namespace

qRPGWeapon* AsWeapon(qInventoryItemIface* _pItem) {
  return _pItem && _pItem->GetType() == TYPE_WEAPON ? cast_to<qRPGWeapon>(_pItem) : nullptr;
}

qRPGHero* AsHero(qInventoryItemIface* _pObj) {
  return _pObj && _pObj->GetType() == TYPE_HERO ? dynamic_cast<qRPGHero*>(ToRPGObject(_pObj)) : nullptr;
}

qRPGHero::qRPGHero(qRPGFrameWorkIface* _pFW)
    : qRPGHeroBase(TYPE_HERO, PARAMS_COUNT), m_pRPGFrameWork(_pFW) {
  (void)s_bResetJoined;
  // Without a server the constructor stops here and the inventory pointers stay null, which is why
  // the methods below test m_pInvServer before using it. A new hero also has share 0, so it reads
  // 0 hit points until SetHp, SetHpShare or RestoreHp stores something.
  CreateInvServer(&m_pInvServer);
  if (!m_pInvServer) return;
  m_pInvServer->Init();
  m_pInvServer->SetHero(this);
  for (int i = 0; i < INV_CNT; ++i) m_apInv[i] = m_pInvServer->GetInv(i);
}

qRPGHero::~qRPGHero() {
  if (m_pInvServer) {
    m_pInvServer->Destroy();
    m_pInvServer = nullptr;
  }
  // These pointers came from the server's GetInv, so they are dropped together with it.
  std::fill(std::begin(m_apInv), std::end(m_apInv), nullptr);
  m_pHpListener = nullptr;
  m_aiDirtyItems.clear();
}

void* qRPGHero::CastTo(int _iId) {
  LW_ANSWER(qRPGHeroIface);
  LW_ANSWER(qItemTaker);
  LW_ANSWER(qRPGHero);
  return qRPGHeroBase::CastTo(_iId);
}

void qRPGHero::Destroy() { delete this; }

// Parameters.

void qRPGHero::InitParamFlagArrays() { BindParamFlagArrays(s_aAddon, s_aRecalcAll, s_aList); }

void qRPGHero::SetupParamFlags() {
  // Changes nothing while the maximum is 0, as it is on a new hero.
  SetHp(777);
  for (int i : {PARAM_MAXHP, PARAM_MAIN_CELLS, PARAM_RESIST}) MarkAddonParam(i);
  for (int i = 1; i <= 11; ++i) MarkRecalcAllParam(i);
  for (int i : {25, 30, 32}) MarkRecalcAllParam(i);
}

// Answers the computed values 44 to 51 and leaves the stored parameters to the base object. The
// maximum is asked from qRPGBaseObject by name, here and in the hit-point methods, which bypasses
// this override.
int qRPGHero::GetSkillValue(int _iParamNum) {
  switch (_iParamNum) {
    case SKILL_WEAPON_AMMO: return GetWeaponAmmoCount(false);
    case SKILL_WEAPON_FILL_1:
    case SKILL_WEAPON_FILL_1 + 1:
    case SKILL_WEAPON_FILL_1 + 2:
    case SKILL_WEAPON_FILL_1 + 3:
    case SKILL_WEAPON_FILL_1 + 4: {
      // Value 47, for example, looks at the third weapon slot. An empty slot gives -1, to tell it
      // from a weapon without ammunition, which gives 0.
      qInventory* pInv = m_apInv[INV_WEAPON_1 + _iParamNum - SKILL_WEAPON_FILL_1];
      qInventoryItem* pItem = pInv ? pInv->GetItem(0) : nullptr;
      if (!pItem) return -1;
      qRPGWeapon* pWeapon = AsWeapon(pItem);
      qRPGAmmo* pAmmo = pWeapon ? pWeapon->GetAmmo() : nullptr;
      // A weapon that fires without ammunition is always full.
      if (!pAmmo || pAmmo->IsFreeAmmo()) return FULL_FILL;
      const int maxInv = pAmmo->GetMaxInv();
      // An ammunition that holds nothing in a cell (MaxInv 0 from the data)
      // fills nothing; the product is taken in 64 bits.
      if (maxInv <= 0) return 0;
      // The count is held to MaxInv, so the fill never passes FULL_FILL: 50 pieces with MaxInv 200
      // give 50 * 1000000 / 200 = 250000.
      const long long count = std::min<long long>(GetAmmoCount(pAmmo), maxInv);
      return ClampToInt(count * FULL_FILL / maxInv);
    }
    case SKILL_HP: return GetHp();
    case SKILL_HP_PERMILLE: {
      const int maxHp = qRPGBaseObject::GetSkillValue(PARAM_MAXHP);
      if (maxHp <= 0) return 0;
      // 50 hit points of 200 give 250. The upper end is held at 1000 even when a medkit went over
      // the maximum, but the value goes below 0 with negative hit points.
      return ClampToInt(std::min<long long>(static_cast<long long>(GetHp()) * 1000 / maxHp, 1000));
    }
    default: return qRPGBaseObject::GetSkillValue(_iParamNum);
  }
}

bool qRPGHero::IsBaseObject() { return qRPGHeroBase::IsBaseObject() && GetClone() == 0; }

// The server's flag is taken only when the hero's own was not set. When both changed, the first
// call reports the hero and the second the server.
bool qRPGHero::PopChanged() {
  bool r = qRPGBaseObject::PopChanged();
  if (!r && m_pInvServer) r = m_pInvServer->TakeChanged();
  return r;
}

void qRPGHero::OnParamChanged(int _iParamNum, int _iOld, int _iNew) {
  // The flag is read before the base call because that call may set it. Only a flag that was clear
  // before may be popped again; popping an older one would lose a change nobody has read yet.
  const bool bWasChanged = m_bChanged;
  qRPGBaseObject::OnParamChanged(_iParamNum, _iOld, _iNew);
  if (IsViewOnlyParam(_iParamNum) && !bWasChanged) {
    PopChanged();
    MarkViewChanged();
  }
}

void qRPGHero::OnSkillChanged(int _iParamNum, int _iOld, int _iNew) {
  qRPGBaseObject::OnSkillChanged(_iParamNum, _iOld, _iNew);
  if (_iOld == _iNew) return;
  // Level and next threshold are derived values, so they are rewritten at each change of the
  // experience and need no separate update by the callers of GiveExperience.
  if (_iParamNum == PARAM_EXP) {
    SetParam(PARAM_LEVEL, GetLevelForExp(_iNew));
    SetParam(PARAM_NEXT_LEVEL_EXP, GetExpForNextLevel(_iNew));
  } else if (_iParamNum == PARAM_MAIN_CELLS && m_pInvServer) {
    m_pInvServer->SetMainActiveCells(_iNew);
  }
}

void qRPGHero::SetParentBonusFlag(int _iParamNum, bool _bFromParents) {
  if (!LW_VERIFY(_iParamNum >= 0 && _iParamNum < MAX_RPGPARAMSCOUNT, LT_CRIT,
                 "_iSkillNum >= 0 && _iSkillNum < MAX_RPGPARAMSCOUNT"))
    return;
  m_abSkillFromParents[_iParamNum] = _bFromParents;
}

bool qRPGHero::CheckSkillNum(int _iSkillNum) {
  if (!LW_VERIFY(_iSkillNum >= 0 && _iSkillNum < MAX_RPGPARAMSCOUNT, LT_CRIT,
                 "_iSkillNum >= 0 && _iSkillNum < MAX_RPGPARAMSCOUNT"))
    return false;
  return m_abSkillFromParents[_iSkillNum];
}

bool qRPGHero::UsesParentBonus(qInventoryItemIface* _pParent) { return MeetsRequirements(_pParent); }

// Hit points.

int qRPGHero::GetHp() {
  const long long maxHp = qRPGBaseObject::GetSkillValue(PARAM_MAXHP);
  return ClampToInt((m_iHpShare * maxHp + RPG_BASE_HP / 2) / RPG_BASE_HP);
}

// Stores the points as a share, so 50 of a maximum of 200 becomes a quarter of RPG_BASE_HP. False
// means that nothing changed: either the maximum is 0, which leaves no share to compute, or the
// share is the same as before.
bool qRPGHero::SetHp(int _iHp) {
  if (_iHp > MAX_SET_HP) {
    LW_REPORT(LT_ERR, "0");
    _iHp = MAX_SET_HP;
  }
  const int maxHp = qRPGBaseObject::GetSkillValue(PARAM_MAXHP);
  if (maxHp == 0) return false;
  return SetHpShare(ClampToInt(static_cast<long long>(_iHp) * RPG_BASE_HP / maxHp));
}

// SetHp and ApplyDamage both end here, so the listener hears of a change from either. The new
// share is stored first because the listener is given GetHp; an equal share tells nobody.
bool qRPGHero::SetHpShare(int _iShare) {
  if (_iShare == m_iHpShare) return false;
  m_iHpShare = _iShare;
  if (m_pHpListener) m_pHpListener->OnHpChanged(GetHp());
  MarkViewChanged();
  return true;
}

// Null detaches the listener. A new one gets the current hit points at once, without waiting for a
// change.
void qRPGHero::SetHpListener(qHpListener* _pListener) {
  m_pHpListener = _pListener;
  if (m_pHpListener) m_pHpListener->OnHpChanged(GetHp());
}

// At 90 of 100, adding 25 gives 100, or 115 when the maximum is ignored. The limit is then the
// maximum plus this one addition, so repeated medkits of 25 stop at 125. False means no gain, and
// UseEquip then keeps the medkit.
bool qRPGHero::AddHp(int _iHpToAdd, bool _bIgnoreMax) {
  LW_VERIFY(_iHpToAdd >= 0, LT_ERR, "_iHpToAdd >= 0");
  const int hp = GetHp();
  long long limit = qRPGBaseObject::GetSkillValue(PARAM_MAXHP);
  if (_bIgnoreMax) limit += _iHpToAdd;
  const long long newHp = std::min(static_cast<long long>(hp) + _iHpToAdd, limit);
  if (newHp <= hp) return false;
  return SetHp(ClampToInt(newHp));
}

void qRPGHero::RestoreHp() { SetHp(qRPGBaseObject::GetSkillValue(PARAM_MAXHP)); }

int qRPGHero::ApplyDamage(int _iDamage) {
  const int maxHp = qRPGBaseObject::GetSkillValue(PARAM_MAXHP);
  if (maxHp == 0) {
    LW_REPORT(LT_CRIT, "MaxHp");
    return 0;
  }
  // The share is not held at 0: hit points can become negative.
  SetHpShare(ClampToInt(m_iHpShare - static_cast<long long>(_iDamage) * RPG_BASE_HP / maxHp));
  return 0;
}

// Resistance works on what the armour let through, not on the full damage. With factor 1, damage
// 50, defence 40 and resistance 10, the armour keeps 20 of 50, the resistance 3 of the remaining
// 30, and the hero loses 27, which is also the result.
int qRPGHero::TakeDamage(int _iDamage) {
  LW_VERIFY(_iDamage > 0, LT_ERR, "_iDamage > 0");
  // A factor the game sets too large (or not a number) never overflows the
  // conversion: the damage is held to the integer range, NaN gives 0.
  const double scaled = static_cast<double>(_iDamage) * static_cast<double>(m_fDamageFactor) + 0.5;
  int damage = 0;
  if (!m_bInvulnerable && scaled == scaled)
    damage = scaled >= 2147483647.0 ? INT_MAX : scaled <= -2147483648.0 ? INT_MIN : static_cast<int>(scaled);
  qInventoryItemIface* pArmor = GetArmor();
  // An armour whose requirements or use rules the hero fails gives no protection and takes no
  // wear, but pArmor still refers to it for the removal test below.
  qInventoryItemIface* pUsable = pArmor && CanUse(pArmor) ? pArmor : nullptr;
  if (pUsable) {
    int defence = pUsable->GetSkillValue(qRPGArmor::PARAM_DEFENCE);
    // Outside 0..100 the share would heal the hero or make damage grow.
    if (!LW_VERIFY(defence >= 0 && defence <= 100, LT_INPTERR, "Defence >= 0 && Defence <= 100"))
      defence = std::clamp(defence, 0, 100);
    // The armour wears by the damage before its own reduction, so its defence does not spare it. A
    // result of 0 is treated as broken.
    if (pUsable->ApplyDamage(damage) == 0) {
      MarkChanged();
      if (m_pBody) m_pBody->Notify(BODY_ARMOR_BROKEN, true);
    }
    damage -= ClampToInt(static_cast<long long>(damage) * defence / 100);
  }
  int resist = qRPGBaseObject::GetSkillValue(PARAM_RESIST);
  if (!LW_VERIFY(resist >= 0 && resist <= 100, LT_INPTERR, "resist >= 0 && resist <= 100"))
    resist = std::clamp(resist, 0, 100);
  damage -= ClampToInt(static_cast<long long>(damage) * resist / 100);
  ApplyDamage(damage);
  const int mode = m_pRPGFrameWork ? m_pRPGFrameWork->GetHostValue() : 0;
  // When the hero falls in a mode with bit 0 or 1 set, the armour takes damage equal to its own
  // PARAM_HP. This has to precede the next test, which removes an armour with nothing left.
  if (GetHp() <= 0 && (mode & 3) && pUsable) pUsable->ApplyDamage(pUsable->GetSkillValue(qRPGArmor::PARAM_HP));
  if (pArmor && pArmor->GetParam(qRPGArmor::RPGARMOR_HP) <= 0 && (mode & 3)) {
    // A broken armour leaves the hero and the game.
    if (m_pInvServer) m_pInvServer->RemoveObject(pArmor);
    qRPGBaseObject* pObj = ToRPGObject(pArmor);
    if (pObj && pObj->GetFW()) pObj->GetFW()->DestroyObject(pObj);
  }
  if (GetHp() <= 0 && m_iUseMedTime) {
    m_iUseMedTime = 0;
    LogPrint(LT_INFO, "3: m_iUseMedTime = %d", 0);
  }
  return damage;
}

// Money, experience and level.

qRPGFrameWorkIface* qRPGHero::HookFrameWork() const { return m_pRPGFrameWork ? m_pRPGFrameWork : m_pOwnerFW; }

// Looks the function up while *_piIndex is 0 and keeps the number for later calls. A name that is
// not found leaves 0, so each further call searches and warns again. The format decides which of
// the two arguments the script gets.
int qRPGHero::CallHook(int* _piIndex, const char* _sName, const char* _sIndexName, const char* _sFormat, int _iArg1,
                       int _iArg2) {
  qRPGFrameWorkIface* pFW = HookFrameWork();
  if (!pFW) return 0;
  if (*_piIndex == 0) {
    *_piIndex = pFW->FindScriptFunction(_sName);
    if (*_piIndex == 0) LW_REPORT(LT_WARN, _sIndexName);
  }
  // Without a script host the look-up gives -1, and every call 0.
  if (*_piIndex <= 0) return 0;
  return pFW->CallScriptFunction(*_piIndex, _sFormat, _iArg1, _iArg2);
}

void qRPGHero::ResetScriptIndices() {
  ms_iOnGetMoney = 0;
  ms_iOnGetExperience = 0;
  ms_iGetExpToGetLevel = 0;
  // The thresholds came from the script function being forgotten.
  s_bExpTableFilled = false;
}

int qRPGHero::GetMoney() { return qRPGBaseObject::GetSkillValue(PARAM_MONEY); }

// The script's result is added to the amount: 100 with a result of 10 pays 110, and the body is
// told 110. Silent payments and amounts of 0 or less, such as a deduction, skip both the script
// and the body. The sum is taken unsigned so that an overflow wraps instead of being undefined.
bool qRPGHero::GiveMoney(int _iMoney, bool _bSilent) {
  if (_iMoney > 0 && !_bSilent) {
    const int extra = CallHook(&ms_iOnGetMoney, FUNC_ON_GET_MONEY, "m_iOnGetMoney", "%d%d", GetId(), _iMoney);
    _iMoney = static_cast<int>(static_cast<uint32_t>(_iMoney) + static_cast<uint32_t>(extra));
    if (m_pBody) m_pBody->OnParamGrown(PARAM_MONEY, _iMoney);
  }
  return AddParam(PARAM_MONEY, _iMoney);
}

bool qRPGHero::GiveExperience(int _iExp, bool _bNotify) {
  // Unlike money, experience asks the script for every amount, also without notification; _bNotify
  // governs only the message to the body.
  const int extra = CallHook(&ms_iOnGetExperience, FUNC_ON_GET_EXPERIENCE, "m_iOnGetExperience", "%d%d", GetId(), _iExp);
  _iExp = static_cast<int>(static_cast<uint32_t>(_iExp) + static_cast<uint32_t>(extra));
  if (m_pBody && _iExp > 0 && _bNotify) m_pBody->OnParamGrown(PARAM_EXP, _iExp);
  return AddParam(PARAM_EXP, _iExp);
}

int qRPGHero::GetExpToGetLevel(int _iLevel) {
  if (!s_bExpTableFilled) {
    std::fill(std::begin(s_aiExpToGetLevel), std::end(s_aiExpToGetLevel), -1);
    s_bExpTableFilled = true;
  }
  // Levels outside the table share its end entries, so the threshold asked for level 1000 is that
  // of 999.
  const int level = std::clamp(_iLevel, 0, LEVELS_CNT - 1);
  int& entry = s_aiExpToGetLevel[level];
  if (entry == -1)
    entry = CallHook(&ms_iGetExpToGetLevel, FUNC_GET_EXP_TO_GET_LEVEL, "m_iGetExpToGetLevel", "%d", level, 0);
  return entry;
}

// Counts up to the first threshold above the experience, so thresholds must not fall from level to
// level. With 0, 100 and 300 for levels 1 to 3, experience 150 stops at 3 and gives level 2. If
// every threshold is 0, as without a script host, the result is 999.
int qRPGHero::GetLevelForExp(int _iExp) {
  int level = 1;
  while (level < LEVELS_CNT && GetExpToGetLevel(level) <= _iExp) ++level;
  return level - 1;
}

int qRPGHero::GetExpForNextLevel(int _iExp) { return GetExpToGetLevel(GetLevelForExp(_iExp) + 1); }

// Medkits and equipment.

qInventoryItemIface* qRPGHero::FindMedkit() {
  return m_pInvServer ? m_pInvServer->FindByGameObj(ITEM_MEDKIT, INV_FIND_EQUIPMENT) : nullptr;
}

bool qRPGHero::CheckMedkit(int* _piDamage) {
  qInventoryItemIface* pMedkit = FindMedkit();
  if (!pMedkit || pMedkit->GetType() != TYPE_EQUIP) return false;
  const int minHp = pMedkit->GetSkillValue(qRPGEquip::PARAM_MINHP_AUTOUSE);
  // The medkit's limit is in percent and the hero's value in thousandths, so a limit of 30
  // compares as 300. m_iUseMedTime 0 means no wait is running, and this call only starts one: it
  // returns before the damage is looked at.
  if (GetSkillValue(SKILL_HP_PERMILLE) <= minHp * 10 && m_iUseMedTime == 0) {
    if (!LW_VERIFY(m_pBody, LT_ERR, "m_pBody")) return false;
    m_iMedStart = m_pBody->GetGameTime();
    m_iUseMedTime = static_cast<int>(static_cast<uint32_t>(m_iMedStart) +
                                     static_cast<uint32_t>(pMedkit->GetSkillValue(qRPGEquip::PARAM_AUTOUSE_TIME)));
    LogPrint(LT_INFO, "2: m_iUseMedTime = %d", m_iUseMedTime);
    m_pBody->Notify(BODY_MEDKIT_WAITING, true);
    return false;
  }
  const int maxDamage = pMedkit->GetSkillValue(qRPGEquip::PARAM_MAXDAMAGE_AUTOUSE);
  if (_piDamage && GetHp() <= 0 && maxDamage != 0 && *_piDamage <= maxDamage) {
    // Negative hit points are lifted to 0 first, so the medkit's points count from 0 and are not
    // used up by the excess damage.
    SetHpShare(0);
    UseEquip(pMedkit);
    *_piDamage = 0;
    return true;
  }
  return false;
}

bool qRPGHero::Update() {
  // The waiting medkit lives in the body's time.
  if (!m_pBody) return false;
  CheckMedkit(nullptr);
  const int now = m_pBody->GetGameTime();
  // A game time earlier than the start of the wait makes its end meaningless, so the wait is
  // dropped; CheckMedkit can start a new one at the next update.
  if (m_iUseMedTime && m_iMedStart > now) m_iUseMedTime = 0;
  if (m_iUseMedTime) {
    // A wait begun at 1000 with AutoUseTime 500 ends at 1500, and the medkit is used from 1501 on.
    // Medkit and hit points are checked again because either may have changed during the wait.
    if (now > m_iUseMedTime) {
      m_iUseMedTime = 0;
      LogPrint(LT_INFO, "1: m_iUseMedTime = 0");
      qInventoryItemIface* pMedkit = FindMedkit();
      if (pMedkit && pMedkit->GetType() == TYPE_EQUIP &&
          GetSkillValue(SKILL_HP_PERMILLE) <= pMedkit->GetSkillValue(qRPGEquip::PARAM_MINHP_AUTOUSE) * 10)
        UseEquip(pMedkit);
    } else {
      m_pBody->Notify(BODY_MEDKIT_WAITING, true);
    }
  }
  return false;
}

void qRPGHero::UseEquip(qInventoryItemIface* _pObj) {
  if (!LW_VERIFY(_pObj && _pObj->GetType() == TYPE_EQUIP, LT_CRIT, "_pObj && _pObj->GetType() == TYPE_EQUIP")) return;
  const bool bMedkit = _pObj->GetGameObj() == ITEM_MEDKIT;
  int lastId = 0;
  if (bMedkit) {
    const bool bIgnoreMax = _pObj->GetSkillValue(qRPGEquip::PARAM_IGNORE_MAXHP) != 0;
    if (AddHp(_pObj->GetSkillValue(qRPGEquip::PARAM_ADDHP), bIgnoreMax)) {
      // The id is noted before the piece is taken, since the stack may no longer be there
      // afterwards. It stays 0 while pieces remain, and then nothing is fetched from the store.
      if (_pObj->GetNumInCell() == 1) lastId = _pObj->GetBaseId();
      // The last piece takes the stack out of its inventory.
      _pObj->AddNumInCell(-1);
      if (m_pBody) m_pBody->Notify(BODY_MEDKIT_USED, true);
      if (m_pHpListener) m_pHpListener->OnHpEvent(qHpListener::EVENT_MEDKIT_USED);
    }
  } else {
    SetDirtyItem(_pObj, DS_USED);
  }
  if (lastId && m_pInvServer) {
    // Replaces a used-up stack from the store, first with the same kind of medkit, then with any
    // other.
    qInventoryItemIface* pNext = m_pInvServer->FindById(lastId, INV_FIND_STORE);
    if (!pNext && bMedkit) pNext = m_pInvServer->FindByGameObj(ITEM_MEDKIT, INV_FIND_STORE);
    if (pNext) m_pInvServer->QuickMove(pNext);
  }
}

void qRPGHero::SetDirtyItem(qInventoryItemIface* _pObj, int _iState) {
  if (!_pObj) return;
  LW_VERIFY(_iState != DS_NONE, LT_ERR, "_iState != DS_NONE");
  LW_VERIFY(_pObj->GetType() == TYPE_EQUIP, LT_ERR, "_pObj->GetType() == TYPE_EQUIP");
  const int kind = _pObj->GetGameObj();
  // Taking the older entry out first leaves one entry per kind, holding its latest state at the
  // end of the list.
  TakeDirtyState(kind);
  LW_VERIFY(m_aiDirtyItems.size() < MAX_DIRTY_ITEMS, LT_ERR, "m_aiDirtyItems.size() < 10");
  m_aiDirtyItems.push_back({kind, _iState});
}

// Reading a state also removes it, so a second question about the same kind gives DS_NONE.
int qRPGHero::TakeDirtyState(int _iGameObj) {
  for (auto it = m_aiDirtyItems.begin(); it != m_aiDirtyItems.end(); ++it) {
    if (it->first == _iGameObj) {
      const int state = it->second;
      m_aiDirtyItems.erase(it);
      return state;
    }
  }
  return DS_NONE;
}

// Items.

bool qRPGHero::RemoveItemById(int _iId) {
  if (!m_pInvServer || !m_pInvServer->RemoveById(_iId)) return false;
  MarkChanged();
  return true;
}

bool qRPGHero::RemoveItem(qInventoryItemIface* _pItem) {
  if (!m_pInvServer || !m_pInvServer->RemoveObject(_pItem)) return false;
  MarkChanged();
  return true;
}

qInventoryItemIface* qRPGHero::GetArmor() { return m_pInvServer ? m_pInvServer->GetArmor() : nullptr; }

qInventoryItemIface* qRPGHero::GetFirstItemOf(int _iInvNum) {
  return m_pInvServer ? m_pInvServer->GetFirstItemOf(_iInvNum) : nullptr;
}

void qRPGHero::SetItemTaker(qGroundHost* _pItemTaker) {
  LW_VERIFY(_pItemTaker, LT_CRIT, "_pItemTaker");
  if (!LW_VERIFY(m_pInvServer, LT_CRIT, "m_pInvServer")) return;
  m_pItemTaker = _pItemTaker;
  m_pInvServer->SetItemTaker(_pItemTaker);
}

void qRPGHero::OnItemDropped(qInventoryItemIface* _pItem) {
  if (!LW_VERIFY(m_pItemTaker, LT_CRIT, "m_pItemTaker")) return;
  m_pItemTaker->DropToGround(_pItem);
}

// Copying.

void qRPGHero::CopyFrom(qInventoryItemIface* _pHero) {
  if (!LW_VERIFY(_pHero && _pHero != Self(), LT_CRIT, "_BaseObj && _BaseObj != this")) return;
  LW_VERIFY(_pHero->GetType() == GetType(), LT_CRIT, "_BaseObj->GetType() == this->GetType()");
  qRPGHero* pSrc = AsHero(_pHero);
  if (pSrc) {
    if (pSrc->m_pItemTaker) m_pItemTaker = pSrc->m_pItemTaker;
    if (pSrc->m_pRPGFrameWork) m_pRPGFrameWork = pSrc->m_pRPGFrameWork;
    if (pSrc->m_pBody) m_pBody = pSrc->m_pBody;
  }
  LW_VERIFY(m_pRPGFrameWork, LT_CRIT, "m_pRPGFrameWork");
  // The items copied in are not equipped by themselves.
  m_bAutoEquip = false;
  qRPGHeroBase::CopyFrom(_pHero);
  if (pSrc && m_pInvServer && pSrc->m_pInvServer) m_pInvServer->CopyFrom(pSrc->m_pInvServer);
  if (pSrc) {
    // Set after the items are copied, so that the source's slot stands whatever placing them did.
    // Automatic equipping returns to the source's setting only now for the same reason.
    m_iCurWeapon = pSrc->m_iCurWeapon;
    m_bAutoEquip = pSrc->m_bAutoEquip;
  } else {
    m_bAutoEquip = true;
  }
  // With a clone flag set, IsBaseObject no longer counts this hero as a template.
  SetClone(GetClone() | CT_LOADED);
}

LW_REGISTER_RPG_OBJECT_TYPE(TYPE_HERO, [](int, qRPGFrameWork* _pFW) -> qRPGBaseObject* {
  return new qRPGHero(_pFW);
})

}  // namespace lw
