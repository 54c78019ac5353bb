/*
 * Makes TestObjects on request and keeps every one in a list until the framework itself goes,
 * while script calls, function look-ups and name registrations are logged for the test to read.
 * Cloning runs through the same creation path, so clones are numbered and owned like the rest.
 */
#include "tests/lorewright/support/fake_framework.h"

namespace lwtest {

FakeFrameWork::~FakeFrameWork() {
  for (lw::qRPGBaseObject* p : objects) p->Destroy();
}

void* FakeFrameWork::CastTo(int _iId) {
  LW_ANSWER(lw::qRPGFrameWorkIface);
  return nullptr;
}

lw::qRPGBaseObject* FakeFrameWork::CreateObject(int _iType, bool _bFinished) {
  auto it = paramsByType.find(_iType);
  TestObject* p = new TestObject(_iType, it == paramsByType.end() ? 8 : it->second);
  p->SetFW(this);
  p->Reset();
  // The next id follows the last object in the list, not the list's size: after an object whose id
  // is 41 comes 42.
  p->SetId(objects.empty() ? 1 : objects.back()->GetId() + 1);
  p->SetName("unnamed", false);
  objects.push_back(p);
  if (_bFinished) p->SetJustCreated(false);
  return p;
}

lw::qRPGBaseObject* FakeFrameWork::CloneObject(lw::qRPGBaseObject* _pObject) {
  lw::qRPGBaseObject* p = CreateObject(_pObject->GetType(), false);
  p->CopyFrom(_pObject);
  return p;
}

int FakeFrameWork::CallScriptFunction(int _iFunc, const char* _sArgFormat, int _iArg1, int _iArg2, int _iArg3) {
  calls.push_back({_iFunc, _sArgFormat ? _sArgFormat : "", _iArg1, _iArg2, _iArg3});
  // The call is logged even without a host; only the answer then falls back to 0.
  return hasHost ? formulaResult : 0;
}

int FakeFrameWork::FindScriptFunction(const char* _sName) {
  lookups.push_back(_sName ? _sName : "");
  if (!hasHost) return -1;
  auto it = functions.find(_sName ? _sName : "");
  return it == functions.end() ? -1 : it->second;
}

void FakeFrameWork::RegisterName(const char* _sName, lw::qRPGBaseObject* _pObject) {
  registered.push_back({_sName ? _sName : "", _pObject});
}

}  // namespace lwtest
