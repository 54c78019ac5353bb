// qRPGEquip: equipment ("Equip" sections of "Weapon.cfg"): medkits, drones,
// backpacks and the other usable objects. Its keys say what it gives and
// whether it is used at once when taken; a backpack keeps its contents in an
// inventory of its own.
#pragma once

#include <memory>
#include <vector>

#include "lorewright/items/param_keys.h"
#include "lorewright/rpg/rpg_base_object.h"

namespace lw {

class qInventory;

class qRPGEquipIface : public qObject {
 public:
  // The object its "AddAmmo" key names, or null.
  virtual qRPGBaseObject* GetAddAmmo() = 0;
};
LW_DECLARE_IID(qRPGEquipIface, IID_qRPGEquipIface);

class qRPGEquip : public qRPGEquipIface, public qRPGBaseObject {
 public:
  static constexpr int PARAMS_COUNT = 16;
  enum : int {
    PARAM_CLASS = 0,
    PARAM_ADDHP = 1,
    PARAM_ENERGY = 2,
    PARAM_RESTORE_ENERGY = 3,
    PARAM_SPOT_RADIUS = 4,
    PARAM_SPOT_DISTANCE = 5,
    PARAM_AUTOUSE = 6,
    PARAM_IGNORE_MAXHP = 7,
    PARAM_ADD_EXISTING_AMMO = 8,
    PARAM_ADDLIFE = 9,
    PARAM_MAXDAMAGE_AUTOUSE = 10,
    PARAM_MINHP_AUTOUSE = 11,
    PARAM_AUTOUSE_TIME = 12,
    PARAM_DRONE_HP = 13,
    PARAM_DRONE_MAXHP = 14,
    PARAM_REPAIR_ARMOR = 15,
  };
  // "Energy=UNLIMITED_ENERGY" stores this.
  static constexpr int UNLIMITED_ENERGY = 999999;
  // The number of the equipment's own inventory.
  static constexpr int CUST_INV_NUM = 832;
  static const qParamKey KEYS[15];

  qRPGEquip();
  ~qRPGEquip() override;

  // Answers 5, then what the base object answers.
  void* CastTo(int _iId) override;
  void Destroy() override;

  qRPGBaseObject* GetAddAmmo() override { return m_pAddAmmo.get(); }

  // The base object's SetParam; the first Class 1..5 sets the item kind.
  bool SetParam(int _iParamNum, int _iValue) override;
  bool GetParamIndex(const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) override;
  void CopyFrom(qInventoryItemIface* _pBaseObj) override;
  // The base object's string keys, then "Energy" and "AddAmmo".
  bool ParseStringCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                          qRPGFrameWorkIface* _pFW) override;
  // A drone's price follows its hit points.
  int GetPrice() override;
  // Drones are compared by their sprite types' data in the game; here no
  // equipment sorts after another.
  bool SortsAfter(qInventoryItemIface* _pItem) override;
  // Adds an item to the equipment's own inventory (made on first use); the
  // result bits of the inventory's AddItemDefault.
  int AddToCustInv(qInventoryItemIface* _pItem) override;
  // The equipment's own inventory; null before the first item.
  qInventoryIface* GetCustInv() override;
  void InitParamFlagArrays() override;

 private:
  // The inventory holds plain pointers to items the framework owns. Each item
  // that enters it is watched, so that one destroyed while inside leaves the
  // inventory at once rather than staying there as a dangling entry.
  class qCustInvWatch : public qIrefListener {
   public:
    qCustInvWatch(qRPGEquip* _pOwner, qInventoryItem* _pItem);
    void* CastTo(int) override { return nullptr; }
    void Destroy() override {}
    void OnRefReleased(irefBase* _pRef) override;
    // Stops listening (the equipment, or the watch, is going).
    void Detach() { m_Ref.SetListener(nullptr); }
    // The watched item; null once it has been destroyed.
    qInventoryItem* GetItem() const { return m_pItem; }

   private:
    qRPGEquip* m_pOwner;
    qInventoryItem* m_pItem;
    iref<qInventoryItemIface> m_Ref;
  };
  void OnCustItemDestroyed(qInventoryItem* _pItem);
  // Drops the watches of items no longer in the inventory and watches the
  // items that are.
  void UpdateCustWatch();

  iref<qRPGBaseObject> m_pAddAmmo;
  qInventory* m_pCustInv = nullptr;
  std::vector<std::unique_ptr<qCustInvWatch>> m_apCustWatch;
};

}  // namespace lw
