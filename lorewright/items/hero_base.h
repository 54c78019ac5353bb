// qRPGHeroBase: the common base of the hero and of implants. It names the
// hero's numbered parameters (the keys of the typed text files and of the
// saved hero), keeps a list of child objects, and a random seed.
//
// Children: an equipped implant is a parent of the hero, and the hero is a
// parent of the items it carries; a parent's values enter its children's, so
// RecalcAll passes on to every child.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lorewright/items/param_keys.h"
#include "lorewright/rpg/rpg_base_object.h"

namespace lw {

class qRPGHeroBaseIface : public qObject {
 public:
  virtual void SetSrand(uint32_t _uSeed) = 0;
  // The seed; 0 when there is none and _bCreate is false. With _bCreate a
  // missing seed is made from the clock first.
  virtual uint32_t GetSrand(bool _bCreate) = 0;
};
LW_DECLARE_IID(qRPGHeroBaseIface, IID_qRPGHeroBaseIface);

class qRPGHeroBase : public qRPGHeroBaseIface, public qRPGBaseObject {
 public:
  // Parameters of a hero; indices 0..41 of an implant mean the same.
  static constexpr int HERO_PARAMS_COUNT = 42;
  // The children array grows by this many slots.
  static constexpr int CHILDREN_GROW_BY = 8;
  // The seed made from the clock keeps its low 30 bits.
  static constexpr uint32_t SEED_MASK = 0x3FFFFFFF;

  // The named parameters, in index order.
  static const qParamKey HERO_KEYS[32];

  qRPGHeroBase(int _iType, int _iParamsCount);
  ~qRPGHeroBase() override;

  // Answers 3, then what the base object answers.
  void* CastTo(int _iId) override;
  void Destroy() override;

  void SetSrand(uint32_t _uSeed) override { m_uSrand = _uSeed; }
  uint32_t GetSrand(bool _bCreate) override;

  bool GetParamIndex(const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) override;
  // The base object's string keys, then "Srand".
  bool ParseStringCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                          qRPGFrameWorkIface* _pFW) override;
  // Appends one "Key=value" line (CR LF) per named parameter, with the stored
  // values, in index order.
  bool Save(std::string& _Out) override;
  void AddChild(qInventoryItemIface* _pObject) override;
  int RemoveChild(qInventoryItemIface* _pObject) override;
  // Recomputes this object, then its children in list order (once per
  // object, should the links ever form a circle).
  void RecalcAll() override;

  int GetChildrenCount() const { return m_iChildrenCount; }
  int GetChildrenCapacity() const { return static_cast<int>(m_apChildren.size()); }
  // The child in a slot, or null (an empty slot, or one outside the list).
  qInventoryItemIface* GetChild(int _iSlot) const;

  // The hero-base face of an object, or null (without a report).
  static qRPGHeroBase* From(qInventoryItemIface* _pItem);

 private:
  // Each slot owns one iref on the heap, so that growing the array never moves
  // an iref that a child's reference list points at.
  std::vector<std::unique_ptr<iref<qInventoryItemIface>>> m_apChildren;
  int m_iChildrenCount = 0;
  uint32_t m_uSrand = 0;
  bool m_bInRecalcAll = false;
};

// Reads a seed as the saved hero writes it ("%u"), and as any integer value
// of a key: decimal with an optional sign, taken modulo 2^32.
uint32_t ParseSeed(const char* _sText);

}  // namespace lw
