// qRefObject and iref: a pointer to an object that becomes null by itself when
// the object is destroyed. Every item, role-playing object and the inventory
// server contain a qRefObject, the list of the iref pointers aimed at them;
// destroying it releases each of them, and each iref's listener hears of it.
#pragma once

#include <cstddef>
#include <vector>

#include "lorewright/utils/object.h"

namespace lw {

class irefBase;

class qRefObjectIface : public qObject {
 public:
  // Registers an iref; returns the new number of entries.
  virtual int AddRef(irefBase* _pRef) = 0;
  virtual void RemoveRef(irefBase* _pRef) = 0;
};
LW_DECLARE_IID(qRefObjectIface, IID_qRefObjectIface);

// Told when an iref lets go of its object.
class qIrefListener : public qObject {
 public:
  virtual void OnRefReleased(irefBase* _pRef) = 0;
};

class qRefObject : public qRefObjectIface {
 public:
  // A stand-alone list deletes itself on Destroy; a list that is a part of
  // another object passes Destroy to that object, so that Destroy through any
  // face ends the whole object.
  explicit qRefObject(qObject* _pOwner = nullptr) : m_pOwner(_pOwner) {}
  qRefObject(const qRefObject&) = delete;
  qRefObject& operator=(const qRefObject&) = delete;
  // Releases every iref still registered, the newest first.
  ~qRefObject() override;

  void* CastTo(int _iId) override;
  void Destroy() override;
  int AddRef(irefBase* _pRef) override;
  // Removes by moving the last entry into the gap (the order is not kept).
  void RemoveRef(irefBase* _pRef) override;

  int GetCount() const { return static_cast<int>(m_apRefs.size()); }
  irefBase* GetRef(int _iIndex) const { return m_apRefs[static_cast<size_t>(_iIndex)]; }
  // Releases every registered iref now.
  void ReleaseAll();

 private:
  qObject* m_pOwner;
  std::vector<irefBase*> m_apRefs;
};

// The untyped part of iref<T>.
class irefBase {
 public:
  explicit irefBase(qIrefListener* _pListener = nullptr) : m_pListener(_pListener) {}
  irefBase(const irefBase&) = delete;
  irefBase& operator=(const irefBase&) = delete;
  ~irefBase() { Release(); }

  // Unbinds and tells the listener; does nothing when unbound.
  void Release();
  bool IsBound() const { return m_pTarget != nullptr; }
  void SetListener(qIrefListener* _pListener) { m_pListener = _pListener; }
  qIrefListener* GetListener() const { return m_pListener; }

 protected:
  // Binds to _pTarget, whose reference list is _pList (null: report and stay
  // unbound). The listener is not told of a new target.
  void Bind(void* _pTarget, qRefObjectIface* _pList, bool _bHasTarget);
  void* m_pTarget = nullptr;

 private:
  qRefObjectIface* m_pRefObject = nullptr;
  qIrefListener* m_pListener;
};

template <class T>
class iref : public irefBase {
 public:
  explicit iref(qIrefListener* _pListener = nullptr) : irefBase(_pListener) {}

  T* get() const { return static_cast<T*>(m_pTarget); }
  T* operator->() const { return get(); }
  operator T*() const { return get(); }  // NOLINT: reads like the pointer it is

  void Set(T* _pTarget) {
    Bind(_pTarget, _pTarget ? cast_to<qRefObjectIface>(_pTarget) : nullptr, _pTarget != nullptr);
  }
  iref& operator=(T* _pTarget) {
    Set(_pTarget);
    return *this;
  }
};

}  // namespace lw
