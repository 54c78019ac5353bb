// The hero's item rules: the item-taker face through which its inventories
// report items entering and leaving (making and breaking the parent links),
// what an item demands of the hero, how an item is given and equipped, which
// weapon the hero holds and how it changes weapons, ammunition counts, buying
// and selling, and the item lists of the two game modes.
#include <algorithm>
#include <climits>

#include "lorewright/hero/game_parties.h"
#include "lorewright/hero/hero.h"
#include "lorewright/items/ammo.h"
#include "lorewright/items/armor.h"
#include "lorewright/items/implant.h"
#include "lorewright/items/item_math.h"
#include "lorewright/items/weapon.h"
#include "lorewright/rpg/rpg_framework_iface.h"
#include "lorewright/utils/assert.h"

namespace lw {

namespace {

// The hero skill a weapon kind needs (kind 0 needs none).
constexpr int kWeaponSkill[qRPGWeapon::MAX_WEAPON_CLASS + 1] = {-1, 7, 8, 9, 10, 11};

// Requirement codes.
constexpr int REQ_WEAPON_LEVEL = 2;
constexpr int REQ_ARMOR_BROKEN = 3;
constexpr int REQ_ARMOR_LEVEL = 1;
constexpr int REQ_IMPLANT_LEVEL = 43;
// Armour is the only type that can fail on two counts at once, its condition and its level, so an
// array passed to GetUnmetRequirements needs room for this many codes.
constexpr int MAX_REQUIREMENTS = 2;

}  // namespace

// The item-taker face.

void qRPGHero::OnItemRemoved(qInventoryItemIface* _pItem, qInventoryIface* _pSender, bool _bQuiet) {
  if (!LW_VERIFY(_pItem && _pSender, LT_CRIT, "_pItem && _pSender")) return;
  // Undoes the link made in OnItemPlaced, so both methods must test the same type and inventory;
  // if they differed, a link would be left behind or the wrong one removed.
  if (_pItem->GetType() == TYPE_IMPLANT && _pSender->IsEquipment())
    RemoveParent(_pItem, false);
  else
    _pItem->RemoveParent(Self(), false);
  if (_pItem->GetType() == TYPE_EQUIP && _pSender->IsEquipment()) SetDirtyItem(_pItem, DS_TAKEN_OUT);
  if (_pSender == m_apInv[INV_GRND]) {
    LW_VERIFY(m_pItemTaker, LT_CRIT, "m_pItemTaker");
    // A quiet removal skips this call, so the item taker is not told that the item left the
    // ground.
    if (!_bQuiet && m_pItemTaker) m_pItemTaker->RemoveGroundObject(_pItem, false);
  }
  m_iRemovedWeapon = -1;
  if (m_iCurWeapon >= 0 && _pSender == m_apInv[m_iCurWeapon]) {
    // The slot is noted before the switch because AutoSwitchWeapon can change m_iCurWeapon, and
    // OnItemPlaced needs the old number to give the slot back.
    m_iRemovedWeapon = m_iCurWeapon;
    AutoSwitchWeapon();
  }
}

void qRPGHero::OnItemPlaced(qInventoryItemIface* _pItem, qInventoryIface* _pSender) {
  if (!LW_VERIFY(_pItem && _pSender, LT_CRIT, "_pItem && _pSender")) return;
  // An equipped implant adds its values to the hero's; the hero's skills
  // enter the values of everything it carries.
  if (_pItem->GetType() == TYPE_IMPLANT && _pSender->IsEquipment())
    AddParent(_pItem);
  else
    _pItem->AddParent(Self());
  if (_pItem->GetType() == TYPE_EQUIP && _pSender->IsEquipment()) SetDirtyItem(_pItem, DS_PUT_IN);
  const bool bGround = _pSender == m_apInv[INV_GRND];
  if (bGround) {
    LW_VERIFY(_pItem->GetNumInCell() > 0, LT_ERR, "_pItem->GetNumInCell() > 0");
    if (LW_VERIFY(m_pItemTaker, LT_CRIT, "m_pItemTaker")) m_pItemTaker->DropToGround(_pItem);
  }
  // Only the first placement after the removal can restore the held slot. Whichever inventory it
  // goes to, the note is cleared afterwards, so a later item put into that slot does not pull the
  // hero back to it.
  if (m_iRemovedWeapon >= 0) {
    // The held weapon put back into its own slot is held again.
    if (_pSender == m_apInv[m_iRemovedWeapon]) m_iCurWeapon = m_iRemovedWeapon;
    m_iRemovedWeapon = -1;
  }
  if (!bGround) {
    if (qRPGWeapon* pWeapon = AsWeapon(_pItem)) pWeapon->TakeNewFlag();
  }
}

// Returns how many requirements fail and writes their codes from index 0. A null _piCodes only
// counts, which is how MeetsRequirements uses it. A null item gives 0, the same as an item with
// nothing unmet, so callers should check the pointer first.
int qRPGHero::GetUnmetRequirements(qInventoryItemIface* _pObj, int* _piCodes) {
  if (!LW_VERIFY(_pObj, LT_CRIT, "_pObj")) return 0;
  int local[MAX_REQUIREMENTS];
  int* codes = _piCodes ? _piCodes : local;
  int n = 0;
  switch (_pObj->GetType()) {
    case TYPE_WEAPON: {
      const int kind = _pObj->GetItemKind();
      // Guards the index into kWeaponSkill, which has entries for kinds 0 to MAX_WEAPON_CLASS. A
      // kind outside that range is reported and adds no code.
      if (kind < 0 || kind > qRPGWeapon::MAX_WEAPON_CLASS) {
        LW_REPORT(LT_ERR, "0");
        break;
      }
      const int skill = kWeaponSkill[kind];
      // A skill equal to the weapon's level is enough: skill 3 passes level 3 and fails level 4.
      // The -1 entry of kind 0 skips the lookup altogether.
      if (skill >= 0 && GetSkillValue(skill) < _pObj->GetSkillValue(qRPGWeapon::PARAM_LEVEL))
        codes[n++] = REQ_WEAPON_LEVEL;
      break;
    }
    case TYPE_ARMOR:
      // The two tests are independent. Armour with 0 hit points and too high a level yields the
      // codes 3 and 1, in that order, and the result 2.
      if (_pObj->GetSkillValue(qRPGArmor::RPGARMOR_HP) == 0) codes[n++] = REQ_ARMOR_BROKEN;
      if (GetSkillValue(PARAM_S_ARMOR) < _pObj->GetSkillValue(qRPGArmor::PARAM_LEVEL)) codes[n++] = REQ_ARMOR_LEVEL;
      break;
    case TYPE_IMPLANT:
      if (GetSkillValue(PARAM_INTELLIGENCE) < _pObj->GetSkillValue(qRPGImplant::PARAM_LEVEL))
        codes[n++] = REQ_IMPLANT_LEVEL;
      break;
    default: break;
  }
  return n;
}

bool qRPGHero::MeetsRequirements(qInventoryItemIface* _pItem) { return GetUnmetRequirements(_pItem, nullptr) == 0; }

bool qRPGHero::CanUse(qInventoryItemIface* _pItem) { return MeetsRequirements(_pItem); }

// Giving items.

int qRPGHero::AddItem(qInventoryItemIface* _pObj) {
  if (!m_pInvServer) return ITEM_ADDEDNOT;
  qInventoryItemIface* pPlaced = nullptr;
  int result = m_pInvServer->GiveItem(_pObj, &pPlaced);
  if (pPlaced && !pPlaced->IsBaseObject() && m_bAutoEquip && !pPlaced->IsInstantUse() &&
      pPlaced->GetNumInCell() > 0 && pPlaced->GetType() != TYPE_IMPLANT) {
    const int slot = m_pInvServer->AutoEquip(pPlaced);
    // A slot of 0 or more can only raise a failed result to full; a partial result from GiveItem
    // stays as it was. The value -2 also counts as fully added but selects no weapon, and other
    // negative values leave the result alone.
    if (slot >= 0) {
      if (result == ITEM_ADDEDNOT) result = ITEM_ADDEDFULL;
      if (pPlaced->GetType() == TYPE_WEAPON) SelectBestWeapon(slot);
    } else if (slot == -2) {
      result = ITEM_ADDEDFULL;
    }
  }
  if (result != ITEM_ADDEDNOT) MarkChanged();
  return result;
}

// The held weapon.

qRPGWeapon* qRPGHero::GetCurrentWeaponObj() {
  // Only the slot number is kept and the weapon is looked up on each call, so the result can be
  // null while m_iCurWeapon still names a slot. Callers must test for it.
  if (m_iCurWeapon < 0 || !m_pInvServer) return nullptr;
  return AsWeapon(m_pInvServer->FindItem(m_iCurWeapon, TYPE_WEAPON, INV_ANY_KIND, FIND_ITEM_EQUIPPED));
}

qRPGBaseObject* qRPGHero::GetCurrentWeapon() { return GetCurrentWeaponObj(); }

// Returns true only when the held slot changes. Passing -1 puts the weapon away, while a slot
// where the lookup finds no weapon leaves everything as it was. _bForce drops the FIND_ITEM_USABLE
// filter from that lookup.
bool qRPGHero::SelectWeapon(int _iSlot, bool _bForce) {
  const int flags = FIND_ITEM_EQUIPPED | (_bForce ? 0 : FIND_ITEM_USABLE);
  int slot = m_iCurWeapon;
  if (_iSlot >= 0 && m_pInvServer && m_pInvServer->FindItem(_iSlot, TYPE_WEAPON, INV_ANY_KIND, flags))
    slot = _iSlot;
  else if (_iSlot == -1)
    slot = -1;
  if (slot == m_iCurWeapon) return false;
  if (m_pBody) {
    if (qRPGWeapon* pHeld = GetCurrentWeaponObj()) {
      // The weapon keeps its clip, reload and time while it is not held.
      pHeld->SetParam(qRPGWeapon::PARAM_STORED_CLIP, m_pBody->GetClipState());
      pHeld->SetParam(qRPGWeapon::PARAM_STORED_RELOAD, m_pBody->GetReloadState());
      pHeld->SetParam(qRPGWeapon::PARAM_STORED_TIME, m_pBody->GetGameTime());
    }
  }
  // This must stand between the two blocks: GetCurrentWeaponObj follows m_iCurWeapon, so it gives
  // the outgoing weapon above and the incoming one below.
  m_iCurWeapon = slot;
  if (m_pBody) {
    if (qRPGWeapon* w = GetCurrentWeaponObj()) {
      const int a = w->GetParam(qRPGWeapon::PARAM_STORED_CLIP);
      const int b = w->GetParam(qRPGWeapon::PARAM_STORED_RELOAD);
      const int c = w->GetParam(qRPGWeapon::PARAM_STORED_TIME);
      const int limit = m_pBody->GetReloadLimit();
      // A reload running on the body at the moment of the change is carried over to the new weapon
      // at the full limit.
      const int z = m_pBody->IsReloading() ? limit : 0;
      // Game times wrap at 32 bits.
      const int since = static_cast<int>(static_cast<uint32_t>(m_pBody->GetGameTime()) - static_cast<uint32_t>(c));
      // A stored time of 0 is taken as no saved state, so the weapon starts with a clip state of
      // 0.
      if (c == 0) {
        m_pBody->SetWeaponState(z, 0);
      } else if (b > limit) {
        // The stored reload goes on running down while the weapon is away. With a limit of 500 and
        // a stored reload of 900, coming back after 300 leaves 600 and the old clip state; after
        // 900 or more both become 0.
        if (since < b)
          m_pBody->SetWeaponState(b - since, a);
        else
          m_pBody->SetWeaponState(0, 0);
      } else {
        // With no long reload pending, the clip state survives only a short absence: if skill
        // value 8 is 2000, it is kept after 1999 and reset to 0 after 2000.
        m_pBody->SetWeaponState(z, since < w->GetSkillValue(8) ? a : 0);
      }
    }
  }
  MarkChanged();
  return true;
}

bool qRPGHero::NextWeapon(bool _bBackward, bool _bNeedAmmo) {
  if (!m_pInvServer) return false;
  const int step = _bBackward ? -1 : 1;
  // The walk starts beside the held slot and stops at either end without wrapping. With nothing
  // held (-1), a forward walk begins at slot 0 and a backward one ends at once.
  for (int slot = m_iCurWeapon + step; slot >= 0 && slot <= INV_HERO_LAST; slot += step) {
    qRPGWeapon* w = AsWeapon(m_pInvServer->FindItem(slot, TYPE_WEAPON, INV_ANY_KIND, FIND_ITEM_EQUIPPED));
    if (!w || !MeetsRequirements(w)) continue;
    if (_bNeedAmmo && GetAmmoCount(w->GetAmmo()) == 0) continue;
    SelectWeapon(slot, false);
    return true;
  }
  return false;
}

bool qRPGHero::AutoSwitchWeapon() {
  qRPGWeapon* w = GetCurrentWeaponObj();
  if (w && MeetsRequirements(w) && GetAmmoCount(w->GetAmmo()) != 0) return false;
  // Higher slots are tried before lower ones. If neither walk finds a weapon, the held slot stays
  // and the result is still true.
  if (!NextWeapon(false, true)) NextWeapon(true, true);
  return true;
}

bool qRPGHero::IsBetterWeapon(qRPGWeapon* _pCur, qRPGWeapon* _pCandidate, bool _bNeedAmmo) {
  if (!_pCandidate) return false;
  // With nothing held, the candidate wins here, before its ammunition is looked at.
  if (!_pCur) return true;
  if (_bNeedAmmo) {
    // Free ammunition is always there; a weapon naming none needs none.
    qRPGAmmo* pAmmo = _pCandidate->GetAmmo();
    if (pAmmo && !pAmmo->IsFreeAmmo() &&
        !(m_pInvServer && m_pInvServer->FindById(pAmmo->GetBaseId(), INV_FIND_STORE)))
      return false;
  }
  // An equal class counts as better, so a tie goes to the candidate.
  return _pCandidate->GetSkillValue(qRPGWeapon::PARAM_CLASS) >= _pCur->GetSkillValue(qRPGWeapon::PARAM_CLASS);
}

void qRPGHero::SelectBestWeapon(int _iInv) {
  if (!m_pInvServer) return;
  qRPGWeapon* pCur = GetCurrentWeaponObj();
  const int flags = FIND_ITEM_EQUIPPED | FIND_ITEM_USABLE;
  int chosen = -1;
  if (_iInv >= 0) {
    qRPGWeapon* w = AsWeapon(m_pInvServer->FindItem(_iInv, TYPE_WEAPON, INV_ANY_KIND, flags));
    // A slot named by the caller is judged without the ammunition test, unlike the scan below.
    if (w && IsBetterWeapon(pCur, w, false)) chosen = _iInv;
  } else {
    // Each slot is compared with the held weapon: the last that beats it wins.
    for (int i = 0; i <= INV_HERO_LAST; ++i) {
      if (i == m_iCurWeapon) continue;
      qRPGWeapon* w = AsWeapon(m_pInvServer->FindItem(i, TYPE_WEAPON, INV_ANY_KIND, flags));
      // Slot order decides among the winners, not class: with class 2 held, a class 4 weapon in a
      // lower slot loses to a class 2 weapon in a higher one.
      if (w && IsBetterWeapon(pCur, w, true)) chosen = i;
    }
  }
  // The test keeps the held weapon when nothing was chosen, since SelectWeapon would take -1 as an
  // order to put it away.
  if (chosen >= 0) SelectWeapon(chosen, false);
}

// Ammunition.

int qRPGHero::GetAmmoCount(qRPGAmmo* _pAmmo) {
  // A weapon naming no ammunition fires without any.
  if (!_pAmmo || _pAmmo->IsFreeAmmo() || m_bUnlimitedAmmo) return UNLIMITED_AMMO;
  return m_pInvServer ? m_pInvServer->CountById(_pAmmo->GetBaseId()) : 0;
}

int qRPGHero::GetWeaponAmmoCount(bool _bCheckUsable) {
  qRPGWeapon* w = GetCurrentWeaponObj();
  if (!w) return 0;
  if (_bCheckUsable && !MeetsRequirements(w)) return 0;
  return GetAmmoCount(w->GetAmmo());
}

void qRPGHero::SpendClip(qObject* _pShooter) {
  if (!LW_VERIFY(_pShooter, LT_CRIT, "_pObj")) return;
  qRPGWeapon* w = GetCurrentWeaponObj();
  if (!w) return;
  qRPGAmmo* pAmmo = w->GetAmmo();
  if (pAmmo && !pAmmo->IsFreeAmmo() && !m_bUnlimitedAmmo && m_pInvServer) {
    int count = w->GetSkillValue(15);
    if (count == 0) count = 1;
    if (m_pInvServer->RemoveCount(pAmmo->GetBaseId(), count)) MarkViewChanged();
  }
  // Adds the mean of skill values 3 and 4, rounded down for positive values: 10 and 15 add 12.
  // This happens even when no ammunition was taken. The sum is made in long long so that two large
  // values cannot overflow.
  AddParam(PARAM_SPENT, ClampToInt((static_cast<long long>(w->GetSkillValue(3)) + w->GetSkillValue(4)) / 2));
}

// Trade.

bool qRPGHero::CanAffordShopItem(qInventoryItemIface* _pItem) {
  if (!LW_VERIFY(_pItem, LT_CRIT, "_pObj")) return false;
  const int inv = _pItem->GetInventoryNum();
  // Only items in the shop and ammunition inventories are checked against the hero's money.
  if (inv != INV_SHOP && inv != INV_AMMO) return true;
  return _pItem->GetStackPrice() <= GetMoney();
}

int qRPGHero::CanBuy(qInventoryItemIface* _pItem) {
  if (!_pItem || !m_pInvServer) return ITEM_ADDEDNOT;
  if (_pItem->GetPrice() > GetMoney()) return ITEM_ADDEDNOT;
  return m_pInvServer->CanTakeItem(_pItem, true);
}

int qRPGHero::BuyItem(qInventoryItemIface* _pItem, bool _bAddToInv, qInventoryItemIface** _ppPlaced, int _iCount) {
  if (_ppPlaced) *_ppPlaced = nullptr;
  if (!LW_VERIFY(_pItem, LT_CRIT, "_pItem")) return ITEM_ADDEDNOT;
  const int price = _iCount != -1 ? _pItem->GetPrice() : _pItem->GetStackPrice();
  // The money may not go below 0.
  if (!GiveMoney(-price, false)) return ITEM_ADDEDNOT;
  // The money is already taken at this point, so a failed clone or a copy that finds no place has
  // to pay it back.
  qInventoryItemIface* pClone = _pItem->CreateClone();
  if (!pClone) {
    GiveMoney(price, true);
    return ITEM_ADDEDNOT;
  }
  if (_iCount != -1) pClone->SetNumInCell(_iCount);
  if (qRPGWeapon* pWeapon = AsWeapon(pClone)) pWeapon->TakeNewFlag();
  int result = ITEM_ADDEDNOT;
  if (_bAddToInv) {
    result = AddItem(pClone);
    if (result == ITEM_ADDEDNOT) {
      // Nothing of the copy found a place: the money comes back.
      GiveMoney(price, true);
    } else if (!(result & ITEM_ADDEDFULL)) {
      GiveMoney(pClone->GetPrice(), true);
    }
  }
  // Without _bAddToInv the copy is the caller's to place.
  if (_ppPlaced && (!_bAddToInv || pClone->GetInventoryNum() != -1)) *_ppPlaced = pClone;
  return result;
}

int qRPGHero::BuyFromBase(qInventoryItemIface* _pBaseItem, qInventoryItemIface** _ppPlaced, int _iCount) {
  // Cleared before the checks, so the caller reads null after an early return too.
  if (_ppPlaced) *_ppPlaced = nullptr;
  if (!LW_VERIFY(_pBaseItem, LT_ERR, "_pBaseItem")) return ITEM_ADDEDNOT;
  // Price and room are checked before any money moves, which is why a refusal from BuyItem
  // afterwards is reported as an error.
  if (CanBuy(_pBaseItem) == ITEM_ADDEDNOT) return ITEM_ADDEDNOT;
  const int ret = BuyItem(_pBaseItem, true, _ppPlaced, _iCount);
  LW_VERIFY(ret != ITEM_ADDEDNOT, LT_ERR, "ret != ITEM_ADDEDNOT");
  return ret;
}

int qRPGHero::SellItem(qInventoryItemIface* _pItem) {
  if (!LW_VERIFY(_pItem, LT_CRIT, "_pItem")) return 0;
  // A price count of 0 (MaxBay 0 from the data) counts as 1, as MaxBay does.
  auto priceCount = [_pItem] {
    const int n = _pItem->GetPriceCount();
    return n > 0 ? n : 1;
  };
  const int n = priceCount();
  // A sale whose money the hero's purse cannot hold is refused before any
  // piece leaves, so the item is never gone without payment.
  const int willSell = std::min(n, std::max(0, _pItem->GetNumInCell()));
  const int sellPrice = _pItem->GetSellPrice();
  // The sell price covers n pieces, so a smaller remainder is paid in proportion: at 30 for 10
  // pieces, the last 4 bring 30 * 4 / 10 = 12.
  const long long willPay = sellPrice ? static_cast<long long>(sellPrice) * willSell / n : 0;
  if (willPay > 0 && GetMoney() + willPay > INT_MAX) {
    LW_REPORT(LT_ERR, "buf");
    return 0;
  }
  const int r = _pItem->AddNumInCell(-n);
  // The result of AddNumInCell is read as the shortfall, 0 or negative: asking for 10 with 4 left
  // gives -6, so 4 were sold.
  const int sold = n + r;
  if (sellPrice) {
    const int money = ClampToInt(static_cast<long long>(sellPrice) * sold / priceCount());
    if (!GiveMoney(money, true)) LW_REPORT(LT_ERR, "buf");
  }
  return sold;
}

// The game modes.

qInventory* qRPGHero::GetModeInventory(bool _bDeathMatch) { return _bDeathMatch ? &m_DeathMatchInv : &m_StandFirmInv; }

bool qRPGHero::EquipForMode(bool _bDeathMatch) {
  // From here GetAmmoCount answers UNLIMITED_AMMO and SpendClip removes no ammunition.
  if (!_bDeathMatch) m_bUnlimitedAmmo = true;
  for (int i = 0; i <= INV_HERO_LAST; ++i) {
    if (m_apInv[i]) m_apInv[i]->RemoveAll();
  }
  qRPGFrameWorkIface* pFW = m_pOwnerFW ? m_pOwnerFW : m_pRPGFrameWork;
  qRPGBaseObject* pBase = pFW ? pFW->FindObject(GetName(), true) : nullptr;
  LW_VERIFY(pBase && pBase->IsBaseObject(), LT_CRIT, "baseObj && baseObj->IsBaseObject()");
  qRPGHero* pBaseHero = AsHero(pBase);
  if (!pBaseHero) return false;
  // The list is taken from the base hero found by name, not from this copy.
  qInventory* pList = pBaseHero->GetModeInventory(_bDeathMatch);
  LW_VERIFY(pList->GetItemsCnt() > 0, LT_ERR, "pCustInv->GetItemsCnt() > 0");
  for (int i = 0; i < pList->GetItemsCnt(); ++i) {
    // Cloning leaves the base hero's list whole, so it can equip further heroes.
    if (qInventoryItemIface* pClone = pList->GetItem(i)->CreateClone()) AddItem(pClone);
  }
  // Runs after the loop because this scan looks for ammunition in the inventories, and a weapon
  // may be listed before the ammunition it needs.
  SelectBestWeapon(-1);
  return true;
}

}  // namespace lw
