/*
 * Keeps both ends of a weak pointer in step: the target's list knows its irefs, and each bound
 * iref knows its list. Bind registers an iref, Release takes it out, and the list's destructor
 * releases whatever is left, so no iref keeps a dead target.
 */
#include "lorewright/utils/ref_object.h"

#include <new>

#include "lorewright/utils/assert.h"

namespace lw {

qRefObject::~qRefObject() { ReleaseAll(); }

// The list is read afresh on each pass, so a listener may release other irefs of the same target
// meanwhile.
void qRefObject::ReleaseAll() {
  // Each Release removes its own entry.
  while (!m_apRefs.empty()) m_apRefs.back()->Release();
}

void* qRefObject::CastTo(int _iId) {
  LW_ANSWER(qRefObjectIface);
  LW_REPORT(LT_CRIT, "0");
  return nullptr;
}

void qRefObject::Destroy() {
  if (m_pOwner)
    m_pOwner->Destroy();
  else
    delete this;
}

int qRefObject::AddRef(irefBase* _pRef) {
  if (m_apRefs.size() == m_apRefs.capacity()) m_apRefs.reserve(m_apRefs.capacity() + 8);
  m_apRefs.push_back(_pRef);
  return static_cast<int>(m_apRefs.size());
}

void qRefObject::RemoveRef(irefBase* _pRef) {
  for (size_t i = m_apRefs.size(); i-- > 0;) {
    if (m_apRefs[i] == _pRef) {
      m_apRefs[i] = m_apRefs.back();
      m_apRefs.pop_back();
      return;
    }
  }
  LW_REPORT(LT_ERR, "success");
}

void irefBase::Bind(void* _pTarget, qRefObjectIface* _pList, bool _bHasTarget) {
  if (m_pRefObject) m_pRefObject->RemoveRef(this);
  m_pTarget = nullptr;
  m_pRefObject = nullptr;
  if (_bHasTarget) {
    if (LW_VERIFY(_pList, LT_CRIT, "m_pRefObject")) {
      m_pTarget = _pTarget;
      m_pRefObject = _pList;
    }
  }
  if (m_pRefObject) m_pRefObject->AddRef(this);
}

void irefBase::Release() {
  if (!m_pRefObject) return;
  m_pRefObject->RemoveRef(this);
  m_pTarget = nullptr;
  m_pRefObject = nullptr;
  // The listener is called last, when the iref is already unbound, so it may bind it to a new
  // target at once.
  if (m_pListener) m_pListener->OnRefReleased(this);
}

}  // namespace lw
