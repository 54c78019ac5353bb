// What the item-class tests share: a real object framework with the item
// classes of the library (heroes too) and a typed text reader aimed at it.
#pragma once

#include <string>
#include <vector>

#include "lorewright/iniparser/ini_parser.h"
#include "lorewright/items/hero_base.h"
#include "lorewright/rpg/rpg_framework.h"
#include "lorewright/rpg/rpg_object_factory.h"
#include "lorewright/rpg/script_host.h"
#include "tests/lorewright/support/lw_test.h"

namespace lwtest {

class ItemTest : public LwTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Reads tests/data/lorewright/items/<name> into the framework.
  bool Load(const std::string& name);
  // Reads a fixture file under tests/data/lorewright into the framework, under
  // its full name, as the parser reads a file. The fixtures lie outside the
  // working folder, which the parser's own file reads are limited to.
  bool LoadFixture(const std::string& path);
  // Reads a text as a file named "snippet.cfg".
  void LoadText(const std::string& text);
  // The framework's dump and the log, fixture folder left out.
  std::string Result();
  lw::qRPGBaseObject* Find(const char* name) { return fw->FindObject(name, false); }
  template <class T>
  T* FindAs(const char* name) {
    return dynamic_cast<T*>(Find(name));
  }
  // A clone of the named object (null when there is none).
  lw::qRPGBaseObject* Clone(const char* name) { return fw->CloneByName(name, true); }

  lw::qRPGFrameWork* fw = nullptr;
  lw::qIniParser parser;

};

// The parameter indices a key names on an object; empty when it names none.
std::vector<int> KeyIndices(lw::qInventoryItemIface* obj, const std::string& key);
// The one index a single-value key names, or -1.
int KeyIndex(lw::qInventoryItemIface* obj, const std::string& key);

// A script host whose add-on formulas are known and give a fixed value, and
// which records every call.
class FormulaHost : public lw::qScriptHost {
 public:
  int result = 0;
  struct Call {
    int func;
    std::string format;
    int a, b, c;
  };
  std::vector<Call> calls;
  int CallScriptFunction(int func, const char* format, int a, int b, int c) override;
  int FindScriptFunction(const char* name) override;
  const char* GetText(const char*, const char*) override { return nullptr; }
  void Notify(int, int) override {}
  int GetValue() override { return 0; }
  void Update() override {}
  int Query(int, int) override { return 0; }
};

}  // namespace lwtest
