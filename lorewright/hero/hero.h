// qRPGHero: the player's character ("Character" sections of the typed text
// files). A hero base with 42 parameters, its own inventory server with the
// twenty-two inventories, two item lists for the game modes, hit points kept
// as a share of the maximum, and the rules for money, experience and level,
// damage, medkits, equipment use and the list of equipment changes the game
// reads back. hero.cpp holds these; hero_items.cpp the item rules (what the
// hero can use, the held weapon, buying and selling); hero_save.cpp the
// hero's own keys and its saved form.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lorewright/hero/inv_server_iface.h"
#include "lorewright/inventory/inventory.h"
#include "lorewright/items/hero_base.h"
#include "lorewright/rpg/hero_iface.h"
#include "lorewright/rpg/item_taker.h"

namespace lw {

class qGroundHost;
class qHeroBody;
class qHpListener;
class qRPGAmmo;
class qRPGFrameWorkIface;
class qRPGWeapon;

// States of the dirty-item list.
enum qDirtyState : int {
  DS_NONE = 0,
  DS_USED = 1,     // used
  DS_PUT_IN = 2,   // put into an equipment inventory
  DS_TAKEN_OUT = 3,  // taken out of an equipment inventory
};

class qRPGHero : public qRPGHeroIface, public qItemTaker, public qRPGHeroBase {
 public:
  static constexpr int PARAMS_COUNT = qRPGHeroBase::HERO_PARAMS_COUNT;
  enum : int {
    PARAM_INTELLIGENCE = 1,
    PARAM_S_ARMOR = 4,
    PARAM_SEX = 14,
    PARAM_EXP = 15,
    PARAM_MAXHP = 16,
    PARAM_RANK = 17,
    PARAM_MONEY = 18,
    PARAM_MAIN_CELLS = 19,
    PARAM_RESIST = 20,
    PARAM_SPENT = 35,
    PARAM_LIVES = 40,
    PARAM_LEVEL = 37,
    PARAM_NEXT_LEVEL_EXP = 38,
    // Values answered beyond the stored ones.
    SKILL_WEAPON_AMMO = 44,
    SKILL_WEAPON_FILL_1 = 45,  // .. 49 for the five weapon slots
    SKILL_HP = 50,
    SKILL_HP_PERMILLE = 51,
  };
  // The most hit points SetHp stores.
  static constexpr int MAX_SET_HP = 20000;
  // What an ammunition count of free or unlimited ammunition is.
  static constexpr int UNLIMITED_AMMO = 999999;
  // A weapon slot's fill when it is full.
  static constexpr int FULL_FILL = 1000000;
  // Levels whose thresholds are kept.
  static constexpr int LEVELS_CNT = 1000;
  // The longest dirty-item list.
  static constexpr size_t MAX_DIRTY_ITEMS = 10;
  // Ids of the two game-mode lists.
  static constexpr int STAND_FIRM_INV_ID = 555;
  static constexpr int DEATH_MATCH_INV_ID = 666;
  // Body events.
  static constexpr int BODY_ARMOR_BROKEN = 38;
  static constexpr int BODY_MEDKIT_USED = 165;
  static constexpr int BODY_MEDKIT_WAITING = 166;

  // Script functions the hero asks for.
  static constexpr const char* FUNC_ON_GET_MONEY = "OnGetMoney";
  static constexpr const char* FUNC_ON_GET_EXPERIENCE = "OnGetExperience";
  static constexpr const char* FUNC_GET_EXP_TO_GET_LEVEL = "GetExpToGetLevel";

  explicit qRPGHero(qRPGFrameWorkIface* _pFW);
  qRPGHero(const qRPGHero&) = delete;
  qRPGHero& operator=(const qRPGHero&) = delete;
  ~qRPGHero() override;

  // Ids 0 and 52 give the hero, 1 its item-taker face; others go to the
  // hero base.
  void* CastTo(int _iId) override;
  void Destroy() override;

  // qRPGHeroIface
  int GetMoney() override;
  bool CanAffordShopItem(qInventoryItemIface* _pItem) override;
  int CanBuy(qInventoryItemIface* _pItem) override;
  int BuyItem(qInventoryItemIface* _pItem, bool _bAddToInv, qInventoryItemIface** _ppPlaced, int _iCount) override;
  int AddItem(qInventoryItemIface* _pObj) override;
  bool GiveMoney(int _iMoney, bool _bSilent) override;
  bool AddHp(int _iHpToAdd, bool _bIgnoreMax) override;
  int GetHp() override;
  void RestoreHp() override;
  bool RemoveItemById(int _iId) override;
  bool RemoveItem(qInventoryItemIface* _pItem) override;
  qRPGBaseObject* GetCurrentWeapon() override;
  qInventoryItemIface* GetArmor() override;
  qInventoryItemIface* GetFirstItemOf(int _iInvNum) override;
  bool GiveExperience(int _iExp, bool _bNotify) override;
  bool Update() override;
  void SetBody(qHeroBody* _pBody) override { m_pBody = _pBody; }
  void SetItemTaker(qGroundHost* _pItemTaker) override;
  qInvServerIface* GetInvServer() override { return m_pInvServer; }
  int TakeDirtyState(int _iGameObj) override;
  void SetInvulnerable(bool _bInvulnerable) override { m_bInvulnerable = _bInvulnerable; }
  void SetAutoEquip(bool _bAutoEquip) override { m_bAutoEquip = _bAutoEquip; }
  int BuyFromBase(qInventoryItemIface* _pBaseItem, qInventoryItemIface** _ppPlaced, int _iCount) override;
  int SellItem(qInventoryItemIface* _pItem) override;
  bool AutoSwitchWeapon() override;
  void SelectBestWeapon() override { SelectBestWeapon(-1); }
  // Also the base object's copy: a hero clone takes its template's values
  // and copies of its items.
  void CopyFrom(qInventoryItemIface* _pHero) override;
  void SetDamageFactor(float _fFactor) override { m_fDamageFactor = _fFactor; }
  int GetUseMedTime() override { return m_iUseMedTime; }
  // Also the last operation of the item-taker face.
  void OnItemDropped(qInventoryItemIface* _pItem) override;
  bool EquipForMode(bool _bDeathMatch) override;
  qInventory* GetModeInventory(bool _bDeathMatch) override;

  // qItemTaker
  void OnItemRemoved(qInventoryItemIface* _pItem, qInventoryIface* _pSender, bool _bQuiet) override;
  void OnItemPlaced(qInventoryItemIface* _pItem, qInventoryIface* _pSender) override;
  bool MeetsRequirements(qInventoryItemIface* _pItem) override;
  bool CanUse(qInventoryItemIface* _pItem) override;
  int GetUnmetRequirements(qInventoryItemIface* _pItem, int* _piCodes) override;

  // Overrides of the role-playing object.
  int GetSkillValue(int _iParamNum) override;
  // A template that is not a clone.
  bool IsBaseObject() override;
  // The hero's changed flag, else the inventory server's.
  bool PopChanged() override;
  int ApplyDamage(int _iDamage) override;
  void SetParentBonusFlag(int _iParamNum, bool _bFromParents) override;
  // Whether the parameter's value includes something from parents.
  bool CheckSkillNum(int _iSkillNum) override;
  // A parent counts while the hero meets its requirements.
  bool UsesParentBonus(qInventoryItemIface* _pParent) override;
  void OnSkillChanged(int _iParamNum, int _iOld, int _iNew) override;
  void OnParamChanged(int _iParamNum, int _iOld, int _iNew) override;
  void SetupParamFlags() override;
  void InitParamFlagArrays() override;
  // The hero's keys after those of the hero base: the mode lists, inventory
  // lines, "Sex" and "CurWeapon".
  bool ParseStringCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                          qRPGFrameWorkIface* _pFW) override;
  // Appends the saved hero: object line, parameters, sex, seed, inventories
  // and the held weapon's slot (CR LF lines).
  bool Save(std::string& _Out) override;

  // Not in the interface.
  void SetFrameWork(qRPGFrameWorkIface* _pFW) { m_pRPGFrameWork = _pFW; }
  qRPGFrameWorkIface* GetFrameWork() const { return m_pRPGFrameWork; }
  // Binds the hit-point listener and tells it the hit points.
  void SetHpListener(qHpListener* _pListener);

  bool SetHp(int _iHp);
  bool SetHpShare(int _iShare);
  int GetHpShare() const { return m_iHpShare; }
  // Damage after armour and resistance, taken from the hit points; what is
  // left of it.
  int TakeDamage(int _iDamage);
  // The medkit's automatic use; with a damage, whether the medkit absorbed it.
  bool CheckMedkit(int* _piDamage);
  void UseEquip(qInventoryItemIface* _pObj);
  void SetDirtyItem(qInventoryItemIface* _pObj, int _iState);
  int GetDirtyCount() const { return static_cast<int>(m_aiDirtyItems.size()); }

  int GetExpToGetLevel(int _iLevel);
  int GetLevelForExp(int _iExp);
  int GetExpForNextLevel(int _iExp);
  // Forgets the script-function numbers and the level thresholds of all
  // heroes.
  static void ResetScriptIndices();

  // The held weapon.
  bool SelectWeapon(int _iSlot, bool _bForce);
  bool NextWeapon(bool _bBackward, bool _bNeedAmmo);
  void SelectBestWeapon(int _iInv);
  bool IsBetterWeapon(qRPGWeapon* _pCur, qRPGWeapon* _pCandidate, bool _bNeedAmmo);
  qRPGWeapon* GetCurrentWeaponObj();
  int GetCurWeaponSlot() const { return m_iCurWeapon; }
  int GetRemovedWeaponSlot() const { return m_iRemovedWeapon; }
  // The pieces of the ammunition the hero has (free or unlimited: 999999).
  int GetAmmoCount(qRPGAmmo* _pAmmo);
  int GetWeaponAmmoCount(bool _bCheckUsable);
  // One shot of the held weapon (_pShooter: the game object that fired).
  void SpendClip(qObject* _pShooter);
  bool HasUnlimitedAmmo() const { return m_bUnlimitedAmmo; }

  // Reads one item entry of an inventory line into the inventory
  // (-1: given to the hero).
  void ReadInvItem(const char* _sSpec, int _iInv);

  qInventory* GetInv(int _iNum) const { return _iNum >= 0 && _iNum < INV_CNT ? m_apInv[_iNum] : nullptr; }
  qHeroBody* GetBody() const { return m_pBody; }
  qGroundHost* GetGroundHost() const { return m_pItemTaker; }
  bool IsAutoEquip() const { return m_bAutoEquip; }

 private:
  // A script function's result, its number looked up once in *_piIndex.
  int CallHook(int* _piIndex, const char* _sName, const char* _sIndexName, const char* _sFormat, int _iArg1,
               int _iArg2);
  qRPGFrameWorkIface* HookFrameWork() const;
  // The hero's part that counts as an item.
  qInventoryItemIface* Self() { return static_cast<qRPGBaseObject*>(this); }
  // The medkit of the equipment inventories, or null.
  qInventoryItemIface* FindMedkit();

  bool m_abSkillFromParents[MAX_RPGPARAMSCOUNT] = {};
  qInventory* m_apInv[INV_CNT] = {};
  int m_iCurWeapon = -1;
  int m_iRemovedWeapon = -1;
  qHeroBody* m_pBody = nullptr;
  qGroundHost* m_pItemTaker = nullptr;
  qInvServerIface* m_pInvServer = nullptr;
  qRPGFrameWorkIface* m_pRPGFrameWork = nullptr;
  std::vector<std::pair<int, int>> m_aiDirtyItems;
  bool m_bInvulnerable = false;
  bool m_bAutoEquip = true;
  float m_fDamageFactor = 1.0f;
  int m_iHpShare = 0;
  qHpListener* m_pHpListener = nullptr;
  int m_iUseMedTime = 0;
  int m_iMedStart = 0;
  qInventory m_StandFirmInv{STAND_FIRM_INV_ID};
  qInventory m_DeathMatchInv{DEATH_MATCH_INV_ID};
  bool m_bUnlimitedAmmo = false;

  static int ms_iOnGetMoney;
  static int ms_iOnGetExperience;
  static int ms_iGetExpToGetLevel;
};
LW_DECLARE_IID(qRPGHero, IID_qRPGHero);

// One item of an inventory line: name[pieces]<column,row>(seed){state}, the
// bracketed parts in any order and each optional.
struct qItemSpec {
  std::string m_sName;
  int m_iPieces = 0;         // 0: the object's own count
  int m_iX = -1, m_iY = -1;  // the cell in a cell inventory; -1: none
  uint32_t m_uSeed = 0;      // an implant's seed
  int m_iState = -1;         // armour condition or drone hit points; -1: none
};
// Splits an item entry. False when the name is empty or a part
// cannot be read (unclosed, or not a number); such a part keeps its default.
bool ParseItemSpec(const char* _sText, qItemSpec* _pSpec);

// The weapon behind an item, or null (without a report) when it is none.
qRPGWeapon* AsWeapon(qInventoryItemIface* _pItem);
// The hero behind an object, or null (without a report) when it is none.
qRPGHero* AsHero(qInventoryItemIface* _pObj);

}  // namespace lw
