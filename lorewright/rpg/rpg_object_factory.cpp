/*
 * Keeps two process-wide tables: one creator function per object type, and a list of functions
 * that forget cached script numbers. Classes fill both while static objects are being initialised,
 * and the tables are read later to make objects and to reset the caches.
 */
#include "lorewright/rpg/rpg_object_factory.h"

#include <array>
#include <vector>

#include "lorewright/utils/assert.h"

namespace lw {

namespace {

// Function-local, so that classes registering during start-up find it made.
std::array<qRPGObjectCreator, TYPE_CNT>& Creators() {
  static std::array<qRPGObjectCreator, TYPE_CNT> s_Creators{};
  return s_Creators;
}

std::vector<void (*)()>& CacheResets() {
  static std::vector<void (*)()> s_Resets;
  return s_Resets;
}

}  // namespace

bool RegisterRPGObjectType(int _iType, qRPGObjectCreator _pCreate) {
  if (!LW_VERIFY(_iType >= 0 && _iType < TYPE_CNT && _pCreate, LT_CRIT, "_iType >= 0 && _iType < TYPE_CNT"))
    return false;
  qRPGObjectCreator& slot = Creators()[static_cast<size_t>(_iType)];
  // A taken slot keeps its first class; replacing one goes through qScopedRPGObjectCreator, which
  // skips this check.
  if (!LW_VERIFY(!slot, LT_CRIT, "!Creators[ _iType ]")) return false;
  slot = _pCreate;
  return true;
}

qRPGObjectCreator GetRPGObjectCreator(int _iType) {
  if (_iType < 0 || _iType >= TYPE_CNT) return nullptr;
  return Creators()[static_cast<size_t>(_iType)];
}

// The old creator is read before the slot is overwritten. Nested replacements of one type must end
// in reverse order, or an outer creator comes back too late.
qScopedRPGObjectCreator::qScopedRPGObjectCreator(int _iType, qRPGObjectCreator _pCreate)
    : m_iType(_iType), m_pOld(GetRPGObjectCreator(_iType)) {
  if (_iType >= 0 && _iType < TYPE_CNT) Creators()[static_cast<size_t>(_iType)] = _pCreate;
}

qScopedRPGObjectCreator::~qScopedRPGObjectCreator() {
  if (m_iType >= 0 && m_iType < TYPE_CNT) Creators()[static_cast<size_t>(m_iType)] = m_pOld;
}

bool RegisterScriptCacheReset(void (*_pReset)()) {
  if (!_pReset) return false;
  CacheResets().push_back(_pReset);
  return true;
}

void ResetRegisteredScriptCaches() {
  for (auto* reset : CacheResets()) reset();
}

}  // namespace lw
