/*
 * Builds a fixed table of inventories, numbered as in qInvNum, and routes items between them. Init
 * has to come first and SetHero after it, because the taker is handed only to inventories that
 * already exist. Received items enter through GiveItem, which uses them up through UseOnPickup or
 * stores them, trying equipment slots before the backpack. AutoEquip, MoveToInv and SwapInvItems
 * rely on Exchange, which takes both items out before placing either. The searches share the
 * inventories' own FindFirst/FindNext cursor. CopyFrom rebuilds the hero's inventories from
 * another server with newly created objects.
 */
#include "lorewright/hero/inv_server.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "lorewright/hero/game_parties.h"
#include "lorewright/hero/hero.h"
#include "lorewright/inventory/inventory_3d.h"
#include "lorewright/items/ammo.h"
#include "lorewright/items/armor.h"
#include "lorewright/items/equip.h"
#include "lorewright/items/item_math.h"
#include "lorewright/items/weapon.h"
#include "lorewright/rpg/hero_iface.h"
#include "lorewright/rpg/item_taker.h"
#include "lorewright/rpg/rpg_framework_iface.h"
#include "lorewright/utils/assert.h"

namespace lw {

namespace {

// How Init builds each inventory.
struct InvSpec {
  // GetInvIndexByName compares this text exactly and returns the first match, so two rows must not
  // share a name.
  const char* m_sName;
  bool m_bCells;  // a cell inventory (all but the hand)
  // Grid width and height in cells, then the side of a square cell in pixels. The hand has no grid
  // and leaves these at 0.
  int m_iW, m_iH, m_iCellPix;
  // The filter given to SetFilter. SwapInvItems also reads the kind back through GetKindFilter
  // when the slot is empty.
  int m_iType, m_iKind;
  // Separates worn slots from stores. FindById, FindByGameObj, FindItem, GetBestWeapon and the
  // choice of sides in Exchange depend on it.
  bool m_bEquipment;
  int m_iSlotNum;
  bool m_bWholeSlot, m_bSwap, m_bPickable, m_bMerge;
};

constexpr int kAny = INV_ANY_TYPE;
constexpr int kAnyKind = INV_ANY_KIND;
constexpr int kNoSlot = INV_NO_SLOT;

// The row position is the inventory number, so rows must stay in qInvNum order: row 11 has to be
// INV_ARMOR because GetArmor reads m_apInv[INV_ARMOR]. A new number before INV_CNT needs its row
// at the same place. A row left out at the end would be zero-filled by the language, with a null
// name that GetInvIndexByName would pass to strcmp.
const InvSpec kInvSpecs[INV_CNT] = {
    {"INV_MAIN", true, 8, 4, 37, kAny, kAnyKind, false, kNoSlot, false, true, true, true},
    {"INV_WEAPON_HAND", false, 0, 0, 0, TYPE_WEAPON, 0, true, 9, false, false, false, true},
    {"INV_WEAPON_1", true, 1, 1, 37, TYPE_WEAPON, 1, true, 10, true, true, true, true},
    {"INV_WEAPON_2", true, 2, 1, 37, TYPE_WEAPON, 2, true, 11, true, true, true, true},
    {"INV_WEAPON_3", true, 2, 1, 37, TYPE_WEAPON, 3, true, 12, true, true, true, true},
    {"INV_WEAPON_4", true, 3, 1, 37, TYPE_WEAPON, 4, true, 13, true, true, true, true},
    {"INV_WEAPON_5", true, 3, 1, 37, TYPE_WEAPON, 5, true, 14, true, true, true, true},
    {"INV_ITEM_3", true, 1, 1, 37, TYPE_EQUIP, 10, true, 15, true, true, true, true},
    {"INV_ITEM_4", true, 1, 1, 37, TYPE_EQUIP, 11, true, kNoSlot, true, true, true, true},
    {"INV_ITEM_5", true, 1, 1, 37, TYPE_EQUIP, 12, true, kNoSlot, true, true, true, true},
    {"INV_ITEM_6", true, 1, 1, 37, TYPE_EQUIP, 13, true, kNoSlot, true, true, true, true},
    {"INV_ARMOR", true, 1, 1, 73, TYPE_ARMOR, kAnyKind, true, kNoSlot, true, true, true, true},
    {"INV_ITEM_IMPLANT1", true, 1, 1, 37, TYPE_IMPLANT, kAnyKind, true, kNoSlot, true, true, true, true},
    {"INV_ITEM_IMPLANT2", true, 1, 1, 37, TYPE_IMPLANT, kAnyKind, true, kNoSlot, true, true, true, true},
    {"INV_ITEM_IMPLANT3", true, 1, 1, 37, TYPE_IMPLANT, kAnyKind, true, kNoSlot, true, true, true, true},
    {"INV_UNIQ", true, 1, 1, 27, TYPE_OBJECT, kAnyKind, true, kNoSlot, true, true, false, true},
    {"INV_a2", true, 1, 1, 27, TYPE_OBJECT, kAnyKind, true, kNoSlot, true, true, false, true},
    {"INV_a3", true, 1, 1, 27, TYPE_OBJECT, kAnyKind, true, kNoSlot, true, true, false, true},
    {"INV_a4", true, 1, 1, 27, TYPE_OBJECT, kAnyKind, true, kNoSlot, true, true, false, true},
    {"INV_GRND", true, 9, 2, 37, kAny, kAnyKind, false, kNoSlot, false, true, true, false},
    {"INV_SHOP", true, 7, 13, 37, kAny, kAnyKind, false, kNoSlot, false, false, true, false},
    {"INV_AMMO", true, 7, 1, 37, TYPE_AMMO, kAnyKind, false, kNoSlot, false, false, true, true},
};

// The shop shows a window 262 pixels high over its grid.
constexpr float kShopViewHeight = 262.0f;

// The lives a hero can have at most.
constexpr int kMaxLives = 6;
constexpr int kParamLives = 40;

qInventoryItem* AsItem(qInventoryItemIface* _pItem) { return cast_to<qInventoryItem>(_pItem); }

// The type is tested before the cast, so other kinds of item, and null, give null. UseOnPickup
// relies on that to tell equipment apart.
qRPGEquip* AsEquip(qInventoryItemIface* _pObj) {
  return _pObj && _pObj->GetType() == TYPE_EQUIP ? dynamic_cast<qRPGEquip*>(ToRPGObject(_pObj)) : nullptr;
}

}  // namespace

// The new server has no inventories until Init is called. The destructor is protected, so the
// owner ends its life with Destroy. When memory runs out, the nothrow form stores null instead of
// throwing.
void CreateInvServer(qInvServerIface** _ppInvServer) {
  if (!_ppInvServer) return;
  *_ppInvServer = new (std::nothrow) qInvServer();
}

// The server is the listener of the taken item's reference, which is how OnRefReleased learns that
// the held item is gone. The hero's reference gets no listener.
qInvServer::qInvServer() : m_pTakenItem(this), m_RefObject(static_cast<qInvServerIface*>(this)) {}

qInvServer::~qInvServer() {
  // The items stay with the framework; they only leave the inventories.
  for (int i = 0; i < INV_CNT; ++i) {
    // Only m_apInv owns. m_apInvCells holds the same objects under their grid type, so it is
    // cleared and not destroyed a second time.
    if (m_apInv[i]) m_apInv[i]->Destroy();
    m_apInv[i] = nullptr;
    m_apInvCells[i] = nullptr;
  }
  // The listener is cut before the release, so that letting go of the held item cannot call back
  // into a server that is being destroyed.
  m_pTakenItem.SetListener(nullptr);
  m_pTakenItem.Release();
  m_pRPGHero.Release();
  m_RefObject.ReleaseAll();
}

void* qInvServer::CastTo(int _iId) {
  LW_ANSWER(qInvServerIface);
  return m_RefObject.CastTo(_iId);
}

void qInvServer::Destroy() { delete this; }

void qInvServer::OnRefReleased(irefBase* _pRef) {
  if (_pRef == &m_pTakenItem) m_bTakenChanged = true;
}

void qInvServer::Init() {
  for (int i = 0; i < INV_CNT; ++i) {
    // Inventories that exist are kept with their contents, so a repeated Init is harmless to them.
    if (m_apInv[i]) continue;
    const InvSpec& s = kInvSpecs[i];
    qInventory* pInv;
    qInventory3D* pCells = nullptr;
    if (s.m_bCells) {
      pCells = new qInventory3D(i);
      pInv = pCells;
    } else {
      pInv = new qInventory(i);
    }
    pInv->SetName(s.m_sName);
    pInv->SetFilter(s.m_iType, s.m_iKind, false);
    pInv->SetEquipment(s.m_bEquipment);
    pInv->SetSlotNum(s.m_iSlotNum);
    pInv->SetMergeOnAdd(s.m_bMerge);
    // The grid settings exist only on qInventory3D. For the hand pCells stays null, and so does
    // its entry in m_apInvCells.
    if (pCells) {
      pCells->SetSizeInCells(s.m_iW, s.m_iH);
      pCells->SetCellPixelSize(s.m_iCellPix, s.m_iCellPix);
      // The grid starts with its full share of usable cells. SetMainActiveCells changes that share
      // later, for the backpack only.
      pCells->SetActiveCellsCnt(100);
      pCells->SetWholeSlot(s.m_bWholeSlot);
      pCells->SetAllowSwap(s.m_bSwap);
      pCells->SetPickable(s.m_bPickable);
      // The shop grid is 13 rows of 37 pixels, 481 in all, while the view is 262 high, so a little
      // over seven rows show at a time.
      if (i == INV_SHOP) pCells->SetView(0, 0, 0, kShopViewHeight);
    }
    m_apInv[i] = pInv;
    m_apInvCells[i] = pCells;
  }
}

qInventory* qInvServer::GetInv(int _iNum) {
  if (!LW_VERIFY(IsInvNum(_iNum), LT_CRIT, "_iInvNum >= 0 && _iInvNum < INV_CNT")) return nullptr;
  return m_apInv[_iNum];
}

// Unlike GetInv this reports nothing for a bad number. Null also means that the inventory has no
// grid, as with INV_WEAPON_HAND, or that Init has not run.
qInventory3D* qInvServer::GetCellInv(int _iNum) const { return IsInvNum(_iNum) ? m_apInvCells[_iNum] : nullptr; }

qItemTaker* qInvServer::GetItemTaker() { return cast_to<qItemTaker>(m_pRPGHero.get()); }

// The taker is derived from the hero and pushed into the inventories built so far, including the
// ground, shop and ammunition ones. A later Init would not pass it on to those it builds.
void qInvServer::SetHero(qRPGHeroIface* _pHero) {
  m_pRPGHero.Set(_pHero);
  qItemTaker* pTaker = GetItemTaker();
  for (qInventory* pInv : m_apInv) {
    if (pInv) pInv->SetItemTaker(pTaker);
  }
}

qInventoryItemIface* qInvServer::GetArmor() {
  return m_apInv[INV_ARMOR] ? m_apInv[INV_ARMOR]->GetItem(0) : nullptr;
}

qInventoryItemIface* qInvServer::GetFirstItemOf(int _iNum) {
  if (!LW_VERIFY(_iNum < INV_CNT, LT_CRIT, "_iInvNum < INV_CNT") || _iNum < 0 || !m_apInv[_iNum]) return nullptr;
  return m_apInv[_iNum]->GetItem(0);
}

// The effects are tested in a fixed order and the first one present decides the result, so an
// object carrying both health and lives gives only health. An object that is neither money nor
// equipment counts as used without doing anything.
int qInvServer::UseOnPickup(qInventoryItemIface* _pObj) {
  qRPGHeroIface* pHero = m_pRPGHero.get();
  if (const int money = _pObj->GetAddMoney()) {
    if (pHero) pHero->GiveMoney(money, false);
    return 1;
  }
  qRPGEquip* pEquip = AsEquip(_pObj);
  if (!pEquip) return 1;
  if (const int hp = pEquip->GetSkillValue(qRPGEquip::PARAM_ADDHP)) {
    const bool bIgnoreMax = pEquip->GetSkillValue(qRPGEquip::PARAM_IGNORE_MAXHP) != 0;
    // The answer of AddHp is passed on, so an object whose health is not accepted is refused.
    // Without a hero it is refused too.
    return pHero && pHero->AddHp(hp, bIgnoreMax) ? 1 : 0;
  }
  if (pEquip->GetSkillValue(qRPGEquip::PARAM_ADD_EXISTING_AMMO)) return AddExistingAmmo();
  if (qRPGBaseObject* pBuff = pEquip->GetAddAmmo()) {
    // Only ammunition is handed on: equipment naming other equipment (or
    // itself) would hand it on for ever.
    if (!LW_VERIFY(pBuff->GetType() == TYPE_AMMO, LT_CRIT, "buff->GetType() == TYPE_AMMO")) return 0;
    LW_VERIFY(pBuff->GetNumInCell() > 0, LT_ERR, "buff->GetNumInCell() > 0");
    return GiveItem(pBuff, nullptr);
  }
  if (const int lives = pEquip->GetSkillValue(qRPGEquip::PARAM_ADDLIFE)) {
    qInventoryItemIface* pHeroItem = cast_to<qInventoryItemIface>(pHero);
    if (!pHeroItem) return 0;
    // The sum is made in 64 bits so that a large value cannot wrap below the limit. The object is
    // taken whole or not at all: with 4 lives, 2 more make 6 and are accepted, while with 5 they
    // would make 7 and are refused.
    if (static_cast<long long>(pHeroItem->GetSkillValue(kParamLives)) + lives > kMaxLives) return 0;
    return pHeroItem->AddParam(kParamLives, lives) ? 1 : 0;
  }
  if (pEquip->GetGameObj() == ITEM_BACKPACK) {
    qInventory* pCust = dynamic_cast<qInventory*>(pEquip->GetCustInv());
    bool bMoved = false;
    // Index 0 is read each time because taking an item out shortens the list. The break is needed
    // when an item cannot be removed, since the count would then stay the same and the loop would
    // not end.
    while (pCust && pCust->GetItemsCnt() > 0) {
      qInventoryItem* pItem = pCust->GetItem(0);
      if (!pCust->RemoveItem(pItem)) break;
      // The item is out of the custom inventory before it is given, and GiveItem may use it at
      // once or store it. The weapon is chosen once, after the whole content has been handed over.
      GiveItem(pItem, nullptr);
      bMoved = true;
    }
    if (bMoved && pHero) pHero->SelectBestWeapon();
    return 1;
  }
  if (pEquip->GetSkillValue(qRPGEquip::PARAM_REPAIR_ARMOR)) {
    qInventoryItemIface* pArmor = GetArmor();
    // Refused when no armor is worn or when its value already equals RPG_BASE_HP, since there is
    // nothing to repair.
    if (!pArmor || pArmor->GetParam(qRPGArmor::RPGARMOR_HP) == RPG_BASE_HP) return 0;
  }
  return 1;
}

// A base object is a template and is not stored itself: ammunition is first offered to the
// backpack, which copies it, and whatever remains a base object is cloned before the slots see it.
// *_ppPlaced starts as the object given and is replaced by the copy when one is made.
int qInvServer::GiveItem(qInventoryItemIface* _pObj, qInventoryItemIface** _ppPlaced) {
  if (!LW_VERIFY(_pObj, LT_CRIT, "_pObj")) return ITEM_ADDEDNOT;
  if (_ppPlaced) *_ppPlaced = _pObj;
  if (_pObj->IsInstantUse()) return UseOnPickup(_pObj);
  int result = ITEM_ADDEDNOT;
  qInventoryItemIface* pItem = _pObj;
  if (pItem->IsBaseObject() && pItem->GetType() == TYPE_AMMO && m_apInv[INV_MAIN]) {
    // Base ammunition is offered whole to the backpack, which stores a copy.
    qInventoryItem* pClone = nullptr;
    qInventory* pMain = m_apInv[INV_MAIN];
    // Putting base objects is switched on around this one call and off again at once, so the
    // setting does not leak into later additions. AddExistingAmmo does the same.
    pMain->SetCanPutBaseDebug(true);
    const int r = pMain->AddItemDefault(pItem, &pClone);
    pMain->SetCanPutBaseDebug(false);
    if (r & ITEM_ADDEDFULL) {
      if (_ppPlaced && pClone) *_ppPlaced = pClone;
      return r;
    }
    result |= r;
  }
  if (pItem->IsBaseObject()) {
    pItem = pItem->CreateClone();
    if (!pItem) return result;
    if (_ppPlaced) *_ppPlaced = pItem;
  }
  // Slots are tried in number order, starting after the backpack, so an item that suits a free
  // slot is worn straight away. A stack may be spread over several inventories: the flags of the
  // partial additions gather in result until one takes it whole.
  for (int i = INV_WEAPON_HAND; i <= INV_HERO_LAST; ++i) {
    if (!m_apInv[i]) continue;
    LW_VERIFY(pItem->GetNumInCell() > 0, LT_ERR, "item->GetNumInCell() > 0");
    const int r = m_apInv[i]->AddItemDefault(pItem, nullptr);
    result |= r;
    if (r & ITEM_ADDEDFULL) return result;
  }
  // The backpack is the last resort and is tried only if nothing was added before.
  if (result == ITEM_ADDEDNOT && m_apInv[INV_MAIN]) result = m_apInv[INV_MAIN]->AddItemDefault(pItem, nullptr);
  return result;
}

// Works in two passes: the first collects distinct ammunition from the weapons, the second adds
// each to the backpack once. Two weapons sharing one ammunition therefore bring a single portion.
int qInvServer::AddExistingAmmo() {
  qInventory* pMain = m_apInv[INV_MAIN];
  if (!pMain) return ITEM_ADDEDNOT;
  // Each ammunition once, in the order the weapons are met.
  std::vector<qRPGBaseObject*> ammos;
  for (int i = INV_MAIN; i <= INV_HERO_LAST; ++i) {
    if (!m_apInv[i]) continue;
    for (qInventoryItem* p = m_apInv[i]->FindFirst(TYPE_WEAPON, INV_ANY_KIND); p; p = m_apInv[i]->FindNext()) {
      // Kind 0 is the kind the hand slot accepts, and such weapons bring no ammunition.
      if (p->GetItemKind() == 0) continue;
      qRPGWeapon* pWeapon = AsWeapon(p);
      qRPGAmmo* pWeaponAmmo = pWeapon ? pWeapon->GetAmmo() : nullptr;
      if (!pWeaponAmmo) continue;
      qRPGBaseObject* pAmmo = pWeaponAmmo;
      if (pWeaponAmmo->IsFreeAmmo()) {
        // Free ammunition names the ammunition that is handed out for it.
        pAmmo = pWeaponAmmo->GetAddAmmo();
        if (!LW_VERIFY(pAmmo, LT_CRIT, "buf")) continue;
        LW_VERIFY(pAmmo->IsBaseObject(), LT_ERR, "ammo->IsBaseObject()");
      }
      if (std::find(ammos.begin(), ammos.end(), pAmmo) == ammos.end()) ammos.push_back(pAmmo);
    }
  }
  int result = ITEM_ADDEDNOT;
  bool bAdded = false;
  for (qRPGBaseObject* pAmmo : ammos) {
    qInventoryItem* pClone = nullptr;
    pMain->SetCanPutBaseDebug(true);
    const int r = pMain->AddItemDefault(pAmmo, &pClone);
    pMain->SetCanPutBaseDebug(false);
    // Full may stand only if nothing was refused after it. If the first ammunition goes in whole
    // and the second is refused, the full bit is exchanged for ITEM_ADDEDPART.
    if (r == ITEM_ADDEDNOT && bAdded && (result & ITEM_ADDEDFULL)) result = (result & ~ITEM_ADDEDFULL) | ITEM_ADDEDPART;
    if (r != ITEM_ADDEDNOT) bAdded = true;
    result |= r;
  }
  return result;
}

// Looks for the worn item of the same type and kind and replaces it only if the new one compares
// better. An empty slot gives -1, because there is nothing to compare with; filling empty slots is
// done by GiveItem.
int qInvServer::AutoEquip(qInventoryItemIface* _pItem) {
  if (!LW_VERIFY(_pItem, LT_CRIT, "_pItem")) return -1;
  int slot = -1;
  qInventoryItem* pFound = nullptr;
  for (int i = INV_MAIN; i <= INV_HERO_LAST && !pFound; ++i) {
    // The loop starts at the backpack, but FIND_ITEM_EQUIPPED makes FindItem answer null for
    // inventories that are not equipment, so only worn items are found.
    pFound = AsItem(FindItem(i, _pItem->GetType(), _pItem->GetItemKind(), FIND_ITEM_EQUIPPED));
    if (pFound) slot = i;
  }
  qInventoryItem* pItem = AsItem(_pItem);
  if (!pFound || !pItem) return -1;
  if (pFound == pItem) return slot;
  if (pItem->CompareForTaker(pFound, true)) {
    // The comparison is repeated the other way round with the second argument false. Only if the
    // worn item does not win that one may an item without room go to the ground.
    const bool bGrnd = !pFound->CompareForTaker(pItem, false);
    return Exchange(pFound, pItem, bGrnd) ? slot : -1;
  }
  // The value -2 is kept for a weapon that lies in no inventory while the notifier has this mode
  // bit set. The caller can tell it from an ordinary refusal.
  if ((GetNotifierMode() & qInvNotifier::MODE_WEAPON_USED_UP) && pItem->GetType() == TYPE_WEAPON && !pItem->IsInInventory()) return -2;
  return -1;
}

// The order matters: check, note the positions, take both out, put each in the other's place, and
// undo if either fails. Callers may pass the items in either order.
bool qInvServer::Exchange(qInventoryItem* _pItem1, qInventoryItem* _pItem2, bool _bGrnd) {
  const bool b1 = LW_VERIFY(_pItem1, LT_CRIT, "_pItem1");
  const bool b2 = LW_VERIFY(_pItem2, LT_CRIT, "_pItem2");
  if (!b1 || !b2) return false;
  qInventoryItem* pItem1 = _pItem1;
  qInventoryItem* pItem2 = _pItem2;
  qInventory* pInv1 = dynamic_cast<qInventory*>(pItem1->GetInventory());
  qInventory* pInv2 = dynamic_cast<qInventory*>(pItem2->GetInventory());
  bool bExact = true, bExact1 = true, bExact2 = true;
  // A loose item has no position to hand over, so bExact turns off placing by position for both
  // items. The separate flags remember which of the two was loose, for the checks in the undo.
  if (!pInv1) {
    pInv1 = m_apInv[INV_MAIN];
    bExact = bExact1 = false;
  }
  if (!pInv2) {
    pInv2 = m_apInv[INV_MAIN];
    bExact = bExact2 = false;
  }
  if (!pInv1 || !pInv2) return false;
  // Side 1 is the store side where possible.
  if (pInv1->IsEquipment()) {
    std::swap(pItem1, pItem2);
    std::swap(pInv1, pInv2);
    std::swap(bExact1, bExact2);
  }
  // Two loose items both count as being in the backpack and are refused here as well.
  if (pItem1 == pItem2 || pInv1 == pInv2) return false;
  // Place is left out of this check because each item still occupies the room the other needs.
  // With _bGrnd the check is skipped, since an item that is not accepted may end on the ground.
  if (!_bGrnd && (!(pInv2->CanAdd(pItem1, false) & ITEM_ADDEDFULL) || !(pInv1->CanAdd(pItem2, false) & ITEM_ADDEDFULL)))
    return false;

  qInventory3D* pCells1 = dynamic_cast<qInventory3D*>(pInv1);
  qInventory3D* pCells2 = dynamic_cast<qInventory3D*>(pInv2);
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (bExact && pCells1 && pCells2) {
    // The positions have to be read while the items still lie in their grids. If either is not
    // found, both items are placed by default.
    bExact = pCells1->GetItemScreenPos(pItem1, &x1, &y1, true) && pCells2->GetItemScreenPos(pItem2, &x2, &y2, true);
  } else {
    bExact = false;
  }

  // Both leave before either is put, so that each can use the cells the other frees.
  if (pItem1->GetInventory()) pInv1->RemoveItem(pItem1);
  if (pItem2->GetInventory()) pInv2->RemoveItem(pItem2);

  if (bExact) {
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    pItem1->GetSizeInCells(&w1, &h1);
    pItem2->GetSizeInCells(&w2, &h2);
    // The smaller item2 lands in item1's top left cells.
    if (w1 > w2 || h1 > h2) {
      // The shift is half the difference in size. With 37-pixel cells, an item 3 wide and one 1
      // wide give 37 * 2 / 2 = 37 pixels to the left: from the middle of three cells to the middle
      // of the first.
      x1 -= static_cast<float>(pCells1->GetCellPixW()) * static_cast<float>(w1 - w2) / 2.0f;
      y1 -= static_cast<float>(pCells1->GetCellPixH()) * static_cast<float>(h1 - h2) / 2.0f;
    }
  }

  // An item merged whole into a stack there is in the inventory too.
  auto put = [bExact](qInventory* pInv, qInventory3D* pCells, qInventoryItem* pItem, float x, float y) {
    if (bExact && pCells && (pCells->DropAt(pItem, x, y) & ITEM_ADDEDFULL)) return true;
    return (pInv->AddItemDefault(pItem, nullptr) & ITEM_ADDEDFULL) != 0;
  };
  bool bPut1 = put(pInv2, pCells2, pItem1, x2, y2);
  bool bPut2 = put(pInv1, pCells1, pItem2, x1, y1);

  // With a notifier mode other than 0 nothing is dropped and the item still counts as dealt with.
  // The pointer is not tested here, so this may be called only under the condition below.
  auto toGround = [this](qInventoryItem* pItem) {
    if (GetNotifierMode() != 0) return true;
    return m_pItemTaker->DropToGround(pItem);
  };
  if (_bGrnd && m_pItemTaker) {
    if (!bPut1) bPut1 = toGround(pItem1);
    if (!bPut2) bPut2 = toGround(pItem2);
  }
  if (bPut1 && bPut2) return true;

  // Undo.
  if (_bGrnd) LW_REPORT(LT_ERR, "!_bGrnd");
  auto takeBack = [](qInventoryItem* pItem) {
    qInventoryIface* pInv = pItem->GetInventory();
    if (!LW_VERIFY(pInv, LT_ERR, "inv")) return;
    qInventoryItem* pBuf = pInv->RemoveItem(pItem);
    LW_VERIFY(pBuf, LT_ERR, "buf");
  };
  if (bPut1) takeBack(pItem1);
  if (bPut2) takeBack(pItem2);
  // The items go back by default placing, so they may lie in other cells than before. A loose item
  // is offered to the backpack here, and its not fitting is no error, which is what the ExactPlace
  // flags allow for.
  int aaa = pInv1->AddItemDefault(pItem1, nullptr);
  LW_VERIFY((aaa & ITEM_ADDEDFULL) || !bExact1, LT_ERR, "aaa & ITEM_ADDEDFULL || !ExactPlace1");
  aaa = pInv2->AddItemDefault(pItem2, nullptr);
  LW_VERIFY((aaa & ITEM_ADDEDFULL) || !bExact2, LT_ERR, "aaa & ITEM_ADDEDFULL || !ExactPlace2");
  return false;
}

bool qInvServer::MoveToInv(int _iInv, qInventoryItem* _pItem) {
  if (!LW_VERIFY(IsInvNum(_iInv), LT_CRIT, "_iInvNum >= 0 && _iInvNum < INV_CNT") || !_pItem || !m_apInv[_iInv])
    return false;
  // The search is by kind alone, with any type. If the item already lies in this inventory, one of
  // its kind is found there, and Exchange then refuses because both sides are the same inventory.
  qInventoryItem* pFound = AsItem(FindItem(_iInv, INV_ANY_TYPE, _pItem->GetItemKind(), 0));
  if (!pFound) {
    qInventoryIface* pOld = _pItem->GetInventory();
    if (pOld) pOld->RemoveItem(_pItem);
    const int buf = m_apInv[_iInv]->AddItemDefault(_pItem, nullptr);
    if (!LW_VERIFY(buf & ITEM_ADDEDFULL, LT_ERR, "buf & ITEM_ADDEDFULL")) {
      // Not lost: back where it was.
      if (qInventory* pOldInv = dynamic_cast<qInventory*>(pOld)) pOldInv->AddItemDefault(_pItem, nullptr);
    }
    return true;
  }
  const bool ret = Exchange(pFound, _pItem, false);
  LW_VERIFY(ret, LT_ERR, "ret");
  return ret;
}

bool qInvServer::SwapInvItems(int _iInv1, int _iInv2) {
  const bool bRange = LW_VERIFY(IsInvNum(_iInv1) && IsInvNum(_iInv2), LT_CRIT,
                                "_iInvNum1 >= 0 && _iInvNum1 < INV_CNT && _iInvNum2 >= 0 && _iInvNum2 < INV_CNT");
  const bool bDiffer = LW_VERIFY(_iInv1 != _iInv2, LT_CRIT, "_iInvNum1 != _iInvNum2");
  if (!bRange || !bDiffer || !m_apInv[_iInv1] || !m_apInv[_iInv2]) return false;
  qInventoryItem* pItem1 = m_apInv[_iInv1]->GetItem(0);
  // An empty first inventory is still searched for by its own filter: with INV_WEAPON_1 empty the
  // kind is 1, and the first item of kind 1 in the second inventory is moved over.
  const int kind = pItem1 ? pItem1->GetItemKind() : m_apInv[_iInv1]->GetKindFilter();
  qInventoryItem* pItem2 = m_apInv[_iInv2]->FindFirst(INV_ANY_TYPE, kind);
  if (!pItem2) return false;
  if (!pItem1) return MoveToInv(_iInv1, pItem2);
  bool ret = Exchange(pItem1, pItem2, false);
  if (!ret) {
    // The item is looked up again because an attempt that was undone has taken items out and put
    // them back, so the first of this kind may now be another one.
    pItem2 = m_apInv[_iInv2]->FindFirst(INV_ANY_TYPE, kind);
    if (pItem2) ret = Exchange(pItem1, pItem2, false);
  }
  return ret;
}

// Takes out one whole item, stack included, from the first of the hero's inventories that has the
// id. RemoveCount is the one that counts pieces.
bool qInvServer::RemoveById(int _iId) {
  for (int i = INV_MAIN; i <= INV_HERO_LAST; ++i) {
    if (!m_apInv[i]) continue;
    int pos = -1;
    if (qInventoryItem* pItem = m_apInv[i]->FindById(_iId, &pos, false)) {
      m_apInv[i]->RemoveItem(pItem);
      return true;
    }
  }
  return false;
}

bool qInvServer::RemoveObject(qInventoryItemIface* _pObj) {
  qInventoryItem* pItem = AsItem(_pObj);
  if (!pItem) return false;
  // This covers the ground, shop and ammunition inventories too, unlike the removal by id.
  // RemoveItem answers null where the item is not held, so the loop just tries each in turn.
  for (qInventory* pInv : m_apInv) {
    if (!pInv) continue;
    if (qInventoryItem* pTaken = pInv->RemoveItem(pItem)) {
      LW_VERIFY(pTaken == pItem, LT_ERR, "TakenItem == item");
      return true;
    }
  }
  return false;
}

qInventoryItemIface* qInvServer::FindByGameObj(int _iGameObj, int _iWhich) {
  if (!LW_VERIFY(_iWhich, LT_ERR, "_iInvType")) return nullptr;
  qInventoryItem* pFound = nullptr;
  for (int i = INV_MAIN; i <= INV_HERO_LAST; ++i) {
    qInventory* pInv = m_apInv[i];
    if (!pInv || !(_iWhich & (pInv->IsEquipment() ? INV_FIND_EQUIPMENT : INV_FIND_STORE))) continue;
    for (int k = 0; k < pInv->GetItemsCnt(); ++k) {
      qInventoryItem* pItem = pInv->GetItem(k);
      if (pItem && pItem->GetGameObj() == _iGameObj) {
        pFound = pItem;
        // This leaves only the inner loop. The search goes on, and a match in a later inventory
        // replaces this one: with one in the backpack and one in INV_UNIQ, the latter is returned.
        // FindById stops at its first match instead.
        break;
      }
    }
  }
  return pFound;
}

qInventoryItemIface* qInvServer::FindById(int _iId, int _iWhich) {
  if (!LW_VERIFY(_iWhich, LT_ERR, "_iInvType")) return nullptr;
  for (int i = INV_MAIN; i <= INV_HERO_LAST; ++i) {
    qInventory* pInv = m_apInv[i];
    if (!pInv || !(_iWhich & (pInv->IsEquipment() ? INV_FIND_EQUIPMENT : INV_FIND_STORE))) continue;
    int pos = -1;
    if (qInventoryItem* pItem = pInv->FindById(_iId, &pos, false)) return pItem;
  }
  return nullptr;
}

qInventoryItemIface* qInvServer::FindItem(int _iInv, int _iType, int _iKind, int _iFlags) {
  if (!LW_VERIFY(IsInvNum(_iInv), LT_CRIT, "_iInvNum >= 0 && _iInvNum < INV_CNT") || !m_apInv[_iInv]) return nullptr;
  qInventory* pInv = m_apInv[_iInv];
  if ((_iFlags & FIND_ITEM_EQUIPPED) && !pInv->IsEquipment()) return nullptr;
  qItemTaker* pTaker = (_iFlags & FIND_ITEM_USABLE) ? GetItemTaker() : nullptr;
  // The inventory itself remembers where the search stands, as FindNext takes no arguments.
  // Nothing called inside the loop may start another search on the same inventory.
  for (qInventoryItem* pItem = pInv->FindFirst(_iType, _iKind); pItem; pItem = pInv->FindNext()) {
    if (!(_iFlags & FIND_ITEM_USABLE)) return pItem;
    // Without a hero there is no taker, so a search for usable items finds nothing.
    if (pTaker && pTaker->CanUse(pItem)) return pItem;
  }
  return nullptr;
}

// A count of 0 or less succeeds without touching anything. If the id runs out midway, the pieces
// already taken stay taken, and CountById is no exact test beforehand because it also counts the
// equipment slots.
bool qInvServer::RemoveCount(int _iId, int _iCount) {
  qInventory* pMain = m_apInv[INV_MAIN];
  while (_iCount > 0) {
    int pos = -1;
    qInventoryItem* pItem = pMain ? pMain->FindById(_iId, &pos, true) : nullptr;
    if (!LW_VERIFY(pItem, LT_ERR, "item")) return false;
    // A stack that reaches 0 leaves the backpack by itself.
    const int excess = pItem->AddNumInCell(-_iCount);
    // The remainder comes back negative. To take 5 from a stack of 3 leaves -2, so 2 are still
    // due; a next stack of 10 covers them, the remainder is 0 and the loop ends.
    _iCount = -excess;
  }
  return true;
}

bool qInvServer::TakeChanged() {
  for (int i = INV_MAIN; i <= INV_HERO_LAST; ++i) {
    // Stops at the first changed inventory, so the flags of later ones stay set and are reported
    // by further calls.
    if (m_apInv[i] && m_apInv[i]->TakeChanged()) return true;
  }
  return false;
}

int qInvServer::CountById(int _iId) {
  // Summed in 64 bits and limited at the end, so that many large stacks cannot overflow the int.
  long long sum = 0;
  for (int i = INV_MAIN; i <= INV_HERO_LAST; ++i) {
    if (m_apInv[i]) sum += m_apInv[i]->CountById(_iId);
  }
  return ClampToInt(sum);
}

bool qInvServer::SetMainActiveCells(int _iShare) {
  if (!LW_VERIFY(m_apInvCells[INV_MAIN], LT_CRIT, "m_apInv[ INV_MAIN ]")) return false;
  return m_apInvCells[INV_MAIN]->SetActiveCellsCnt(_iShare);
}

int qInvServer::CanTakeItem(qInventoryItemIface* _pObj, bool _bCheckPlace) {
  int last = ITEM_ADDEDNOT;
  for (int i = INV_MAIN; i <= INV_HERO_LAST; ++i) {
    if (!m_apInv[i]) continue;
    last = m_apInv[i]->CanAdd(_pObj, _bCheckPlace);
    if (last & ITEM_ADDEDFULL) return last;
  }
  return last;
}

qInventoryItemIface* qInvServer::GetBestWeapon(bool _bCheckUsable) {
  qInventoryItem* pBest = nullptr;
  for (int i = INV_MAIN; i <= INV_HERO_LAST; ++i) {
    qInventory* pInv = m_apInv[i];
    // Weapons in the backpack do not take part; only those already in equipment slots are
    // compared.
    if (!pInv || !pInv->IsEquipment()) continue;
    for (qInventoryItem* p = pInv->FindFirst(TYPE_WEAPON, INV_ANY_KIND); p; p = pInv->FindNext()) {
      // The first weapon met is taken without a comparison, so a single weapon is returned
      // whatever _bCheckUsable says.
      if (!pBest || p->CompareForTaker(pBest, _bCheckUsable)) pBest = p;
    }
  }
  return pBest;
}

// This sets the ground host that Exchange drops items through, not the hero's qItemTaker that
// GetItemTaker returns. A null is reported but still stored, and Exchange then drops nothing.
void qInvServer::SetItemTaker(qGroundHost* _pItemTaker) {
  LW_VERIFY(_pItemTaker, LT_CRIT, "_pItemTaker");
  m_pItemTaker = _pItemTaker;
}

// Each copy is a new object made by the framework of its source item and then filled from it, so
// the two inventories share no items. An item without a framework, or whose object cannot be made,
// is passed over and the rest are still copied.
void qInvServer::CopyInv(qInventory* _pDest, qInventory* _pSrc) {
  if (!LW_VERIFY(_pDest && _pSrc, LT_CRIT, "_pInvDest && _pInvSrc")) return;
  _pDest->RemoveAll();
  qInventory3D* pDestCells = dynamic_cast<qInventory3D*>(_pDest);
  qInventory3D* pSrcCells = dynamic_cast<qInventory3D*>(_pSrc);
  for (int k = 0; k < _pSrc->GetItemsCnt(); ++k) {
    qInventoryItem* pItem = _pSrc->GetItem(k);
    qRPGBaseObject* pSrcObj = ToRPGObject(pItem);
    qRPGFrameWorkIface* pFW = pSrcObj ? pSrcObj->GetFW() : nullptr;
    if (!LW_VERIFY(pFW, LT_CRIT, "m_pOwnerFW")) continue;
    qRPGBaseObject* pObj = pFW->CreateObject(pSrcObj->GetType(), false);
    if (!pObj) continue;
    pObj->CopyFrom(pSrcObj);
    int x = 0, y = 0;
    // The source cell is kept only when both sides have grids and the item is found in one.
    // Otherwise the destination chooses the place.
    if (pDestCells && pSrcCells && pSrcCells->FindItemCell(pItem, &x, &y))
      pDestCells->AddItemAt(pObj, x, y);
    else
      _pDest->AddItemDefault(pObj, nullptr);
  }
}

void qInvServer::CopyFrom(qInvServerIface* _pInvServer) {
  if (!LW_VERIFY(_pInvServer, LT_CRIT, "_pInvServer")) return;
  qInvServer* pOther = static_cast<qInvServer*>(_pInvServer);
  // CopyInv empties the destination before it reads the source, so copying a server onto itself
  // would lose the items.
  if (pOther == this) return;
  // A party is taken over only if the other server has one, so an existing one is not replaced by
  // null. The hero reference is not copied, and neither are the ground, shop and ammunition
  // inventories, which INV_COPY_ORDER leaves out.
  if (pOther->m_pItemTaker) m_pItemTaker = pOther->m_pItemTaker;
  if (pOther->m_pTradeHandler) m_pTradeHandler = pOther->m_pTradeHandler;
  if (pOther->m_pNotifier) m_pNotifier = pOther->m_pNotifier;
  for (int i : INV_COPY_ORDER) CopyInv(m_apInv[i], pOther->m_apInv[i]);
}

int qInvServer::GetInvIndexByName(const char* _sName) {
  if (!LW_VERIFY(_sName, LT_ERR, "_sName")) return -1;
  for (int i = 0; i < INV_CNT; ++i) {
    // Inventories that are not built yet are passed over, so before Init no name is found.
    if (m_apInv[i] && !std::strcmp(m_apInv[i]->GetName(), _sName)) return i;
  }
  return -1;
}

int qInvServer::GetNotifierMode() const { return m_pNotifier ? m_pNotifier->GetMode() : 0; }

}  // namespace lw
