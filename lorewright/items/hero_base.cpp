/*
 * Gives the hero and implants their named parameters, a random seed and an ordered list of
 * children. Text keys are looked up in HERO_KEYS, and Save walks the same table to write the
 * values out. The children list is an array of heap slots of which the first m_iChildrenCount are
 * in use. AddChild fills the next slot, RemoveChild closes the gap, and RecalcAll and the
 * destructor walk that part. A child that drops its parent calls back into RemoveChild, so the
 * list can change while a method here is still running.
 */
#include "lorewright/items/hero_base.h"

#include <cstdio>
#include <cstring>

#include "lorewright/utils/assert.h"
#include "platform/base/clock.h"

namespace lw {

// Order matters because a key may be cut short: "Hea" finds "Health" since it stands before
// "Healing". Index numbers missing here, such as 12 to 14, cannot be set by key and are not
// written by Save.
const qParamKey qRPGHeroBase::HERO_KEYS[32] = {
    {"Intelligence", 1, {1}},     {"Health", 1, {2}},         {"Strength", 1, {3}},
    {"S_Armor", 1, {4}},          {"Speed", 1, {5}},          {"Accuracy", 1, {6}},
    {"Pistols", 1, {7}},          {"Shotgun", 1, {8}},        {"Minuguns", 1, {9}},
    {"Rocket", 1, {10}},          {"Energy", 1, {11}},        {"Exp", 1, {15}},
    {"Rank", 1, {17}},            {"Money", 1, {18}},         {"VidHead", 1, {21}},
    {"Healing", 1, {22}},         {"Education", 1, {23}},     {"AddMoney", 1, {24}},
    {"QuickShotReload", 1, {25}}, {"Darkvision", 1, {26}},    {"Vampire", 1, {27}},
    {"Hypnosis", 1, {28}},        {"SecretsVision", 1, {29}}, {"QuickClipReload", 1, {30}},
    {"HandToHand", 1, {31}},      {"Resistance", 1, {32}},    {"SkillsToAdd", 1, {33}},
    {"Kills", 1, {34}},           {"Disabled", 1, {36}},      {"HeroColor", 1, {39}},
    {"Lives", 1, {40}},           {"CanShowSurvMenu", 1, {41}},
};

// Reading stops at the first character that is not a digit, so "12x" gives 12 and text without
// digits gives 0. Unsigned arithmetic makes large values wrap, and "-1" becomes 4294967295.
uint32_t ParseSeed(const char* _sText) {
  if (!_sText) return 0;
  const char* p = _sText;
  while (*p == ' ' || *p == '\t') ++p;
  bool bNeg = false;
  if (*p == '+' || *p == '-') bNeg = *p++ == '-';
  uint32_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) v = v * 10u + static_cast<uint32_t>(*p - '0');
  return bNeg ? 0u - v : v;
}

qRPGHeroBase::qRPGHeroBase(int _iType, int _iParamsCount) : qRPGBaseObject(_iType, _iParamsCount) {}

// The children are let go here and not in the base destructor, because their calls back to
// RemoveChild need the list to exist still.
qRPGHeroBase::~qRPGHeroBase() {
  // Each child drops this object as its parent, which calls RemoveChild and
  // shortens the list. A slot whose child is gone, or a child that does not
  // know this parent, is taken out here, so the loop always ends.
  while (m_iChildrenCount > 0) {
    // Compared after RemoveParent to tell whether the child really came back through RemoveChild;
    // if so, the slot must not be removed a second time.
    const int before = m_iChildrenCount;
    qInventoryItemIface* pChild = m_apChildren[0]->get();
    if (pChild) pChild->RemoveParent(this, false);
    if (m_iChildrenCount == before) {
      for (int i = 0; i + 1 < m_iChildrenCount; ++i) m_apChildren[static_cast<size_t>(i)]->Set(m_apChildren[static_cast<size_t>(i) + 1]->get());
      m_apChildren[static_cast<size_t>(m_iChildrenCount) - 1]->Release();
      --m_iChildrenCount;
    }
  }
  m_apChildren.clear();
}

void* qRPGHeroBase::CastTo(int _iId) {
  LW_ANSWER(qRPGHeroBaseIface);
  return qRPGBaseObject::CastTo(_iId);
}

void qRPGHeroBase::Destroy() { delete this; }

qRPGHeroBase* qRPGHeroBase::From(qInventoryItemIface* _pItem) {
  return dynamic_cast<qRPGHeroBase*>(ToRPGObject(_pItem));
}

// Zero stands for no seed, so a seed explicitly set to 0 is also replaced when _bCreate is true.
uint32_t qRPGHeroBase::GetSrand(bool _bCreate) {
  if (m_uSrand == 0 && _bCreate) m_uSrand = plat::TimeGetTime() & SEED_MASK;
  return m_uSrand;
}

bool qRPGHeroBase::GetParamIndex(const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) {
  return FindParamKey(HERO_KEYS, _sKey, _iKeyLen, _piCount, _piIndices);
}

bool qRPGHeroBase::ParseStringCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                                      qRPGFrameWorkIface* _pFW) {
  if (qRPGBaseObject::ParseStringCommand(_sKey, _iCount, _asValues, _pFW)) return true;
  // Unlike the parameter keys, "Srand" must match in full.
  if (!_sKey || std::strcmp(_sKey, "Srand") != 0 || _iCount < 1 || !_asValues) return false;
  SetSrand(ParseSeed(_asValues[0]));
  return true;
}

bool qRPGHeroBase::Save(std::string& _Out) {
  // The longest key has 15 characters; with the equals sign, up to 11 for the number, CR LF and
  // the final zero, a line needs 30 bytes.
  char line[64];
  for (const qParamKey& k : HERO_KEYS) {
    std::snprintf(line, sizeof(line), "%s=%d\r\n", k.m_sKey, GetParam(k.m_aiIndices[0]));
    _Out += line;
  }
  return true;
}

// Only a null object is refused. A parent or a duplicate is reported and still appended, so
// callers must not take the checks as a filter.
void qRPGHeroBase::AddChild(qInventoryItemIface* _pObject) {
  if (!LW_VERIFY(_pObject, LT_CRIT, "_pObject")) return;
  // Slots emptied by RemoveChild stay in the array and are used again, so it grows only when full:
  // to 8, then 16.
  if (m_iChildrenCount == GetChildrenCapacity()) {
    for (int i = 0; i < CHILDREN_GROW_BY; ++i) m_apChildren.push_back(std::make_unique<iref<qInventoryItemIface>>());
  }
  for (int i = 0; i < MAX_PARENT_CNT; ++i)
    LW_VERIFY(_pObject != GetParent(i), LT_ERR, "_pObject != GetParent( i )");
  for (int i = 0; i < m_iChildrenCount; ++i)
    LW_VERIFY(m_apChildren[static_cast<size_t>(i)]->get() != _pObject, LT_ERR, "(*m_apChildren[ i ]) != _pObject");
  m_apChildren[static_cast<size_t>(m_iChildrenCount)]->Set(_pObject);
  ++m_iChildrenCount;
}

// Takes out the first match only and returns the new count; an unknown object is reported and the
// count stays as it was. Removing A from A, B, C first gives B, C, C, then the last slot is
// released.
int qRPGHeroBase::RemoveChild(qInventoryItemIface* _pObject) {
  int num = -1;
  for (int i = 0; i < m_iChildrenCount; ++i) {
    if (m_apChildren[static_cast<size_t>(i)]->get() == _pObject) {
      num = i;
      break;
    }
  }
  if (!LW_VERIFY(num >= 0, LT_ERR, "num >= 0")) return m_iChildrenCount;
  // The remaining children keep their order.
  for (int i = num; i + 1 < m_iChildrenCount; ++i)
    m_apChildren[static_cast<size_t>(i)]->Set(m_apChildren[static_cast<size_t>(i) + 1]->get());
  m_apChildren[static_cast<size_t>(m_iChildrenCount) - 1]->Release();
  --m_iChildrenCount;
  return m_iChildrenCount;
}

qInventoryItemIface* qRPGHeroBase::GetChild(int _iSlot) const {
  if (_iSlot < 0 || _iSlot >= m_iChildrenCount) return nullptr;
  return m_apChildren[static_cast<size_t>(_iSlot)]->get();
}

void qRPGHeroBase::RecalcAll() {
  // A parent taken as a child (reported by AddChild, and kept) closes a
  // circle; the cascade stops where it came back to an object it is already
  // passing through.
  if (m_bInRecalcAll) return;
  m_bInRecalcAll = true;
  // This object comes first, so that the children are recomputed after the values they take from
  // it.
  qRPGBaseObject::RecalcAll();
  for (int i = 0; i < m_iChildrenCount; ++i) {
    qInventoryItemIface* pChild = m_apChildren[static_cast<size_t>(i)]->get();
    if (pChild) pChild->RecalcAll();
  }
  m_bInRecalcAll = false;
}

}  // namespace lw
