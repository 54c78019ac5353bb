/*
 * Implements equipment: its parameters and string keys, the link to the object its "AddAmmo"
 * names, and an inventory of its own made on first use. That inventory does not own its items, so
 * a watch on each one takes it off the list when it is destroyed. AddToCustInv refreshes the
 * watches after each add, and the destructor drops them before it empties the inventory.
 */
#include "lorewright/items/equip.h"

#include <cstring>

#include "lorewright/items/ammo.h"
#include "lorewright/items/item_math.h"
#include "lorewright/iniparser/ini_parser.h"
#include "lorewright/inventory/inventory.h"
#include "lorewright/rpg/rpg_framework_iface.h"
#include "lorewright/rpg/rpg_object_factory.h"
#include "lorewright/utils/assert.h"

namespace lw {

namespace {

uint8_t s_aEquipAddon[qRPGEquip::PARAMS_COUNT];
uint8_t s_aEquipRecalcAll[qRPGEquip::PARAMS_COUNT];
uint8_t s_aEquipList[qRPGEquip::PARAMS_COUNT];

}  // namespace

// Tried in this order ("Auto" selects AutoUse).
const qParamKey qRPGEquip::KEYS[15] = {
    {"AddHp", 1, {PARAM_ADDHP}},
    {"Class", 1, {PARAM_CLASS}},
    {"RestoreEnergy", 1, {PARAM_RESTORE_ENERGY}},
    {"SpotRadius", 1, {PARAM_SPOT_RADIUS}},
    {"SpotDistance", 1, {PARAM_SPOT_DISTANCE}},
    {"AutoUse", 1, {PARAM_AUTOUSE}},
    {"IgnoreMaxHp", 1, {PARAM_IGNORE_MAXHP}},
    {"AddExistingAmmo", 1, {PARAM_ADD_EXISTING_AMMO}},
    {"AddLife", 1, {PARAM_ADDLIFE}},
    {"MaxDamageAutoUse", 1, {PARAM_MAXDAMAGE_AUTOUSE}},
    {"MinHpAutoUse", 1, {PARAM_MINHP_AUTOUSE}},
    {"AutoUseTime", 1, {PARAM_AUTOUSE_TIME}},
    {"DroneHp", 1, {PARAM_DRONE_HP}},
    {"DroneMaxHp", 1, {PARAM_DRONE_MAXHP}},
    {"RepairArmor", 1, {PARAM_REPAIR_ARMOR}},
};

qRPGEquip::qRPGEquip() : qRPGBaseObject(TYPE_EQUIP, PARAMS_COUNT) {}

qRPGEquip::~qRPGEquip() {
  // The watches go first, so none can call OnCustItemDestroyed while the inventory is emptied and
  // destroyed.
  for (auto& w : m_apCustWatch) w->Detach();
  m_apCustWatch.clear();
  if (m_pCustInv) {
    // The items stay with the framework; they only leave this inventory.
    m_pCustInv->RemoveAll();
    m_pCustInv->Destroy();
    m_pCustInv = nullptr;
  }
}

qRPGEquip::qCustInvWatch::qCustInvWatch(qRPGEquip* _pOwner, qInventoryItem* _pItem)
    : m_pOwner(_pOwner), m_pItem(_pItem), m_Ref(this) {
  m_Ref.Set(_pItem);
}

void qRPGEquip::qCustInvWatch::OnRefReleased(irefBase*) {
  qInventoryItem* pItem = m_pItem;
  // Cleared before the owner is told. The watch itself stays in m_apCustWatch until the next
  // UpdateCustWatch finds its null item and erases it.
  m_pItem = nullptr;
  m_pOwner->OnCustItemDestroyed(pItem);
}

void qRPGEquip::OnCustItemDestroyed(qInventoryItem* _pItem) {
  // The item is being destroyed: only its item part is still there, which is
  // all that leaving the list touches.
  const int iIndex = m_pCustInv ? m_pCustInv->GetItemNum(_pItem) : -1;
  if (iIndex >= 0) m_pCustInv->ExtractItem(iIndex);
}

void* qRPGEquip::CastTo(int _iId) {
  LW_ANSWER(qRPGEquipIface);
  return qRPGBaseObject::CastTo(_iId);
}

void qRPGEquip::Destroy() { delete this; }

bool qRPGEquip::SetParam(int _iParamNum, int _iValue) {
  bool bChanged = qRPGBaseObject::SetParam(_iParamNum, _iValue);
  // Classes 1 to 5 become item kinds 9 to 13, so class 3 gives 11. An item that already has a kind
  // keeps it, even when its class changes later.
  if (_iParamNum == PARAM_CLASS && GetItemKind() == ITEM_KIND_NONE && _iValue >= 1 && _iValue <= 5)
    SetItemKind(_iValue + 8);
  return bChanged;
}

bool qRPGEquip::GetParamIndex(const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) {
  return FindParamKey(KEYS, _sKey, _iKeyLen, _piCount, _piIndices);
}

void qRPGEquip::CopyFrom(qInventoryItemIface* _pBaseObj) {
  // The base object reports a template of another type.
  qRPGBaseObject::CopyFrom(_pBaseObj);
  auto* pBase = dynamic_cast<qRPGEquip*>(ToRPGObject(_pBaseObj));
  // The link is not a parameter, so it is copied separately; a null template or one of another
  // type leaves it as it was.
  if (pBase && pBase != this) m_pAddAmmo.Set(pBase->GetAddAmmo());
  // This only reports; the copied values stay. "AddAmmo" sets PARAM_AUTOUSE to 1, which is enough
  // to pass this check without a game object.
  if (GetSkillValue(PARAM_AUTOUSE) == 0 && GetGameObj() == 0) {
    LogPrint(LT_INPTERR, "Error!!! No item type in weapon.cfg for %s", GetName() ? GetName() : "");
    LW_REPORT(LT_ERR, "0");
  }
}

bool qRPGEquip::ParseStringCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                                   qRPGFrameWorkIface* _pFW) {
  if (qRPGBaseObject::ParseStringCommand(_sKey, _iCount, _asValues, _pFW)) return true;
  if (!_sKey || _iCount != 1 || !_asValues || !_asValues[0]) return false;
  if (!std::strcmp(_sKey, "Energy")) {
    const char* v = _asValues[0];
    SetParam(PARAM_ENERGY, !std::strcmp(v, "UNLIMITED_ENERGY") ? UNLIMITED_ENERGY : TextToInt(v));
    return true;
  }
  if (!std::strcmp(_sKey, "AddAmmo")) {
    qRPGBaseObject* pObj = _pFW ? _pFW->FindObject(_asValues[0], true) : nullptr;
    // An unknown object leaves the link and PARAM_AUTOUSE untouched, and the key counts as not
    // handled.
    if (!pObj) return false;
    m_pAddAmmo.Set(pObj);
    SetParam(PARAM_AUTOUSE, 1);
    if (pObj->GetType() == TYPE_AMMO) {
      // Ammunition remembers one such equipment, so the last to name it replaces the earlier one.
      // CopyFrom does not set this back link.
      if (auto* pAmmo = dynamic_cast<qRPGAmmo*>(pObj)) pAmmo->SetAddedBy(this);
    }
    return true;
  }
  return false;
}

int qRPGEquip::GetPrice() {
  const int price = qRPGBaseObject::GetPrice();
  const int hp = GetSkillValue(PARAM_DRONE_HP);
  const int maxHp = GetSkillValue(PARAM_DRONE_MAXHP);
  // Either value at zero means no scaling, which also keeps zero out of the divisor. Otherwise 30
  // of 120 hit points bring a price of 1000 down to 250.
  if (hp == 0 || maxHp == 0) return price;
  return ScaleInt(price, hp, maxHp);
}

bool qRPGEquip::SortsAfter(qInventoryItemIface*) { return false; }

int qRPGEquip::AddToCustInv(qInventoryItemIface* _pItem) {
  if (!m_pCustInv) m_pCustInv = new qInventory(CUST_INV_NUM);
  qInventoryItem* pNew = nullptr;
  const int result = m_pCustInv->AddItemDefault(_pItem, &pNew);
  UpdateCustWatch();
  return result;
}

// Needs m_pCustInv to exist. Stale watches are dropped first, then each listed item without a
// watch gets one, so repeated calls add no duplicates.
void qRPGEquip::UpdateCustWatch() {
  // What the list holds is the item itself or the clone made of a base
  // object; items may also have left through the inventory's own operations.
  std::erase_if(m_apCustWatch, [this](const std::unique_ptr<qCustInvWatch>& w) {
    const bool bGone = !w->GetItem() || m_pCustInv->GetItemNum(w->GetItem()) < 0;
    if (bGone) w->Detach();
    return bGone;
  });
  for (int i = 0; i < m_pCustInv->GetItemsCnt(); ++i) {
    qInventoryItem* pItem = m_pCustInv->GetItem(i);
    bool bWatched = false;
    for (const auto& w : m_apCustWatch) bWatched = bWatched || w->GetItem() == pItem;
    if (!bWatched) m_apCustWatch.push_back(std::make_unique<qCustInvWatch>(this, pItem));
  }
}

// Null until the first AddToCustInv; the equipment keeps ownership and destroys it.
qInventoryIface* qRPGEquip::GetCustInv() { return m_pCustInv; }

void qRPGEquip::InitParamFlagArrays() { BindParamFlagArrays(s_aEquipAddon, s_aEquipRecalcAll, s_aEquipList); }

LW_REGISTER_RPG_OBJECT_TYPE(TYPE_EQUIP, [](int, qRPGFrameWork*) -> qRPGBaseObject* { return new qRPGEquip(); })

}  // namespace lw
