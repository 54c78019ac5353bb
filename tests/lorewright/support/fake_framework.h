// A small stand-in for the object framework, for testing the objects on their
// own: it numbers, names, clones and owns TestObjects and answers script
// formulas from a table.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lorewright/rpg/rpg_framework_iface.h"
#include "tests/lorewright/support/lw_test.h"

namespace lwtest {

// The fields are both the controls and the record: a test fills paramsByType, functions, hasHost
// and formulaResult before the calls that read them, and looks into the vectors afterwards.
// Searches and most other queries give fixed empty answers, so code that depends on finding an
// object by name or id takes its not-found path here.
class FakeFrameWork : public lw::qRPGFrameWorkIface {
 public:
  ~FakeFrameWork() override;

  // Parameter count of the objects made for each type (default 8).
  std::map<int, int> paramsByType;
  // Script functions the host knows; without a host every look-up gives -1.
  bool hasHost = false;
  // Maps a function's name to the number that look-ups return; it is consulted only while hasHost
  // is true, and a name not listed gives -1.
  std::map<std::string, int> functions;
  // One answer serves every script function, whatever its number or arguments, as long as hasHost
  // is true.
  int formulaResult = 0;
  struct ScriptCall {
    int func;
    std::string format;
    int a, b, c;
  };
  // A null format is stored as an empty string, so the two cannot be told apart here.
  std::vector<ScriptCall> calls;
  std::vector<std::string> lookups;
  std::vector<std::pair<std::string, lw::qRPGBaseObject*>> registered;
  // Owned: the destructor calls Destroy on each entry, so a test must not destroy one of these
  // objects itself.
  std::vector<lw::qRPGBaseObject*> objects;

  // The static cast holds because CreateObject makes nothing but TestObjects.
  TestObject* Make(int type, bool finished = true) { return static_cast<TestObject*>(CreateObject(type, finished)); }

  void* CastTo(int _iId) override;
  // Valid only for a framework made with new; one declared as a local or a member must be left to
  // its own scope.
  void Destroy() override { delete this; }
  lw::qRPGBaseObject* CreateObject(int _iType, bool _bFinished) override;
  lw::qRPGBaseObject* FindObject(const char*, bool) override { return nullptr; }
  lw::qRPGBaseObject* FindBaseObjectByVid(int, int) override { return nullptr; }
  lw::qRPGBaseObject* CloneByName(const char*, bool) override { return nullptr; }
  lw::qRPGBaseObject* CloneObject(lw::qRPGBaseObject* _pObject) override;
  int GetSkillById(int, int) override { return 0; }
  int GetObjectSkill(lw::qRPGBaseObject*, int) override { return 0; }
  const char* const* GetTextById(int) override { return nullptr; }
  const char* GetTitle(lw::qRPGBaseObject*) override { return nullptr; }
  lw::qRPGBaseObject* BeginFind(int, int, int) override { return nullptr; }
  lw::qRPGBaseObject* FindNext() override { return nullptr; }
  void SetHeroesBonusParam(int) override {}
  bool DestroyObject(lw::qRPGBaseObject*) override { return false; }
  lw::qRPGBaseObject* FindById(int) override { return nullptr; }
  lw::qRPGDataIface* GetDataIface() override { return nullptr; }
  void SetTriple(int, int, int) override {}
  void GetTriple(int*, int*, int*) override {}
  void NotifyHost(int) override {}
  void ResetScriptCaches() override {}
  const char* GetTypeName(int) override { return ""; }
  void SetScriptHost(lw::qScriptHost*) override {}
  int CallScriptFunction(int _iFunc, const char* _sArgFormat, int _iArg1, int _iArg2, int _iArg3) override;
  int FindScriptFunction(const char* _sName) override;
  void SetPlayerName(const char*) override {}
  const char* GetPlayerName() override { return nullptr; }
  int GetHostValue() override { return 0; }
  int GetObjectsCount() override { return static_cast<int>(objects.size()); }
  void HostUpdate() override {}
  int HostQuery(int, int) override { return 0; }
  void CheckHashes() override {}
  void RegisterName(const char* _sName, lw::qRPGBaseObject* _pObject) override;
};

}  // namespace lwtest
