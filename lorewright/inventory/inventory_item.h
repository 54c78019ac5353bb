// The item: something that lies in an inventory cell in a number of pieces,
// has a size in cells, a level, a price and shop settings, and can be a clone
// of a base item (a template read from a typed text file).
//
// qInventoryItemIface is the object interface of every item and role-playing
// object; qInventoryItem implements the item part of it, qGroundItem the
// pictures, qRPGBaseObject the rest.
#pragma once

#include <string>

#include "lorewright/inventory/inventory_iface.h"
#include "lorewright/utils/object.h"
#include "lorewright/utils/ref_object.h"

namespace lw {

class qItemTaker;
class qRPGFrameWorkIface;

// Game-object kinds (key "GameObj"); 0 is none.
enum qItemGameObj : int {
  ITEM_FLASH = 1,
  ITEM_DRONE = 2,
  ITEM_DRONE2 = 3,
  ITEM_NIGHTVISION = 4,
  ITEM_INVULNERABLE = 5,
  ITEM_GRENADE = 6,
  ITEM_RADAR = 7,
  ITEM_TANKSHELL = 8,
  ITEM_MEDKIT = 9,
  ITEM_DYNAMITE = 10,
  ITEM_BACKPACK = 11,
  ITEM_GAMEOBJ_CNT = 12,
};

// Bits of the result of adding or merging an item.
enum qItemAddResult : int {
  ITEM_ADDEDNOT = 0,   // nothing was added
  ITEM_ADDEDFULL = 1,  // all of the item's pieces are in the inventory
  ITEM_MERGED = 2,     // pieces went into a stack that was there
  ITEM_ADDEDPART = 4,  // only part of the pieces was taken
};

// The item kind of an item that has none.
constexpr int ITEM_KIND_NONE = 16;

class qInventoryItemIface : public qObject {
 public:
  virtual int GetId() = 0;
  virtual int GetBaseId() = 0;
  virtual bool SetParam(int _iParamNum, int _iValue) = 0;
  virtual bool AddParam(int _iParamNum, int _iAdd) = 0;
  virtual int GetSkillValue(int _iParamNum) = 0;
  virtual int GetParam(int _iParamNum) = 0;
  virtual void SetStrParam(int _iParam, const char* _sValue) = 0;
  virtual const char* GetStrParam(int _iParam) = 0;
  virtual int GetType() = 0;
  virtual int GetItemKind() = 0;
  virtual void RecalcAll() = 0;
  // The parameter indices a key names: their count and up to
  // MAX_PARAM_INDICES indices. False when the key names no parameter.
  virtual bool GetParamIndex(const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) = 0;
  virtual void CopyFrom(qInventoryItemIface* _pBaseObj) = 0;
  virtual bool IsBaseObject() = 0;
  virtual void SetBonusParam(int _iParam) = 0;
  virtual int GetBonusParam() = 0;
  virtual bool PopChanged() = 0;
  virtual bool PopViewChanged() = 0;
  virtual void AddParent(qInventoryItemIface* _pParentObj) = 0;
  virtual void RemoveParent(qInventoryItemIface* _pParentObj, bool _bNoRecalc) = 0;
  virtual void AddChild(qInventoryItemIface* _pObject) = 0;
  virtual int RemoveChild(qInventoryItemIface* _pObject) = 0;
  virtual int GetInfoParamsCount() = 0;
  // Appends description entry _iEntry for the key to _Out.
  virtual void FormatInfoParam(const char* _sKey, int _iKeyLen, std::string& _Out, int _iEntry) = 0;
  virtual void Reset() = 0;
  virtual int ApplyDamage(int _iDamage) = 0;
  virtual void AddListEntry(int _iParamNum) = 0;
  virtual bool ParseStringCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                                  qRPGFrameWorkIface* _pFW) = 0;
  virtual bool ParseIntCommand(const char* _sKey, int _iCount, const int* _aiValues) = 0;
  virtual bool IsListParam(int _iParamNum) = 0;
  virtual void SetRecalculating(bool _bRecalculating) = 0;
  virtual void SetFW(qRPGFrameWorkIface* _pFW) = 0;
  virtual qRPGFrameWorkIface* GetFW() = 0;
  virtual bool CheckSkillNum(int _iSkillNum) = 0;
  virtual bool UsesParentBonus(qInventoryItemIface* _pParent) = 0;
  // Appends the object's saved state (CR LF lines) to _Out.
  virtual bool Save(std::string& _Out) = 0;
  virtual void SetClone(int _iFlags) = 0;
  virtual int GetClone() = 0;
  virtual void GetSizeInCells(int* _piW, int* _piH) = 0;
  virtual void GetSizeInCellsIn(int* _piW, int* _piH, qInventoryIface* _pInv) = 0;
  virtual void SetNumInCell(int _iNumInCell) = 0;
  virtual int AddNumInCell(int _iAdd) = 0;
  virtual int GetNumInCell() = 0;
  virtual bool IsFreeAmmo() = 0;
  virtual qItemTaker* GetItemTaker() = 0;
  virtual bool IsInInventory() = 0;
  virtual int GetInventoryNum() = 0;
  virtual int GetLevel() = 0;
  virtual int GetGameObj() = 0;
  virtual int GetMaxInv() = 0;
  virtual bool IsInstantUse() = 0;
  virtual int GetAddMoney() = 0;
  virtual int GetVid(int _iVidType) = 0;
  virtual int GetVidParam(int _iVidType) = 0;
  virtual int GetGroundParam() = 0;
  virtual void SetGroundParam(int _iValue) = 0;
  virtual void SetGroundParam2(int _iValue) = 0;
  virtual int GetGroundParam2() = 0;
  virtual qInventoryItemIface* CreateClone() = 0;
  virtual void SetName(const char* _sName, bool _bRegister) = 0;
  virtual const char* GetName() = 0;
  virtual int GetMaxBay() = 0;
  virtual int GetHalfMaxBay() = 0;
  virtual int GetPriceCount() = 0;
  virtual int GetPrice() = 0;
  virtual int GetSellPrice() = 0;
  virtual int GetStackPrice() = 0;
  virtual int GetStackSellPrice() = 0;
  virtual void MarkViewChanged() = 0;
  virtual int GetShopNum(bool _bSecond) = 0;
  virtual int GetShopCount(int _iShopLevel) = 0;
  virtual int AddToCustInv(qInventoryItemIface* _pItem) = 0;
  virtual qInventoryIface* GetCustInv() = 0;
};
LW_DECLARE_IID(qInventoryItemIface, IID_qInventoryItemIface);

class qInventoryItem : public qInventoryItemIface {
 public:
  explicit qInventoryItem(int _iType);
  qInventoryItem(const qInventoryItem&) = delete;
  qInventoryItem& operator=(const qInventoryItem&) = delete;
  ~qInventoryItem() override;

  // Answers 9 and 49, then asks its reference list (which reports).
  void* CastTo(int _iId) override;

  int GetId() override { return m_iId; }
  int GetBaseId() override;
  int GetType() override { return m_iType; }
  int GetItemKind() override { return m_iItemKind; }
  bool IsBaseObject() override { return !m_bClone; }
  void GetSizeInCells(int* _piW, int* _piH) override;
  void GetSizeInCellsIn(int* _piW, int* _piH, qInventoryIface* _pInv) override;
  void SetNumInCell(int _iNumInCell) override;
  int AddNumInCell(int _iAdd) override;
  int GetNumInCell() override { return m_iNumInCell; }
  bool IsFreeAmmo() override;
  qItemTaker* GetItemTaker() override;
  bool IsInInventory() override { return m_pInventory != nullptr; }
  int GetInventoryNum() override;
  int GetLevel() override;
  int GetGameObj() override { return m_iGameObj; }
  int GetMaxInv() override { return m_iMaxInv; }
  int GetAddMoney() override { return m_iCost < 0 ? -m_iCost : 0; }
  int GetMaxBay() override { return m_iMaxBay; }
  int GetHalfMaxBay() override { return m_iMaxBay / 2; }
  int GetPriceCount() override;
  int GetPrice() override;
  int GetSellPrice() override { return GetPrice(); }
  int GetStackPrice() override;
  int GetStackSellPrice() override;
  int GetShopNum(bool _bSecond) override { return _bSecond ? m_iShopNum2 : m_iShopNum1; }
  int GetShopCount(int _iShopLevel) override;
  virtual bool SortsAfter(qInventoryItemIface* _pItem);

  // The integer keys of items; false for a key it does not know.
  bool ParseItemParam(const char* _sKey, int _iCount, const int* _aiValues);
  // The "GameObj" key; false for any other key or number of values.
  bool ParseItemKind(const char* _sKey, int _iCount, const char* const* _asValues);

  // Makes this item a clone of _pBaseItem (or of that item's own base).
  void SetBaseItem(qInventoryItem* _pBaseItem);
  // The template of a clone; none for a template, or when it is gone.
  qInventoryItem* GetBaseItem() const { return m_pBaseObject.get(); }
  void SetId(int _iId) { m_iId = _iId; }
  void SetItemKind(int _iKind) { m_iItemKind = _iKind; }
  int GetCost() const { return m_iCost; }
  void SetCost(int _iCost) { m_iCost = _iCost; }
  void SetSizeInCells(int _iW, int _iH);
  void SetMaxInv(int _iMaxInv);
  void SetMaxBay(int _iMaxBay);
  void SetMaxShop(int _iMaxShop) { m_iMaxShop = _iMaxShop; }
  int GetMaxShop() const { return m_iMaxShop; }
  void SetShopNum(int _iFirst, int _iSecond);
  void SetAddLevel(int _iLevel) { m_iLevel = _iLevel; }
  void SetAddLevelRand(int _iLevelRand) { m_iLevelRand = _iLevelRand; }
  int GetAddLevelRand() const { return m_iLevelRand; }
  bool IsJustCreated() const { return m_bJustCreated; }
  void SetJustCreated(bool _bJustCreated) { m_bJustCreated = _bJustCreated; }

  // Moves pieces of _pOther into this stack; result bits ITEM_*.
  int MergeStack(qInventoryItem* _pOther, bool _bPartial);
  void SetInventory(qInventoryIface* _pInventory);
  qInventoryIface* GetInventory() const { return m_pInventory; }
  qInventory2DIface* GetInventory2D() const { return m_pInventory2D; }
  bool CompareForTaker(qInventoryItemIface* _pItem, bool _bUseTaker);

  qRefObject& GetRefObject() { return m_RefObject; }

  // Set only while a stack is split (AddNumInCell may then change a base item).
  static bool ms_bAddNumToBase;
  // Set only inside GetStackPrice and GetStackSellPrice.
  static bool ms_bStackPricing;

  static const char* const ITEM_GAMEOBJ_NAMES[ITEM_GAMEOBJ_CNT];

 protected:
  qRefObject m_RefObject;
  int m_iType;
  int m_iItemKind = ITEM_KIND_NONE;
  // A clone's template; the reference clears itself when the template is
  // destroyed first.
  iref<qInventoryItem> m_pBaseObject;
  bool m_bClone = false;
  int m_iId = 0;
  qInventoryIface* m_pInventory = nullptr;
  qInventory2DIface* m_pInventory2D = nullptr;
  int m_iLevel = 0;
  int m_iLevelRand = 0;
  int m_iCost = 0;
  int m_iSizeW = 1;
  int m_iSizeH = 1;
  int m_iNumInCell = 1;
  int m_iMaxInv = 1;
  int m_iMaxBay = 1;
  bool m_bJustCreated = true;
  int m_iShopNum1 = 3;
  int m_iShopNum2 = 3;
  int m_iMaxShop = 0;
  int m_iGameObj = 0;
};
LW_DECLARE_IID(qInventoryItem, IID_qInventoryItem);

}  // namespace lw
