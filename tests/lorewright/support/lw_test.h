// What the quest library's tests share: a fixture that records every assertion
// report and keeps a global log console with a fixed clock, and small test
// objects of the role-playing model.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lorewright/rpg/rpg_base_object.h"
#include "lorewright/rpg/rpg_object_factory.h"
#include "lorewright/utils/assert.h"
#include "lorewright/utils/log_console.h"

namespace lwtest {

struct AssertReport {
  int level;
  std::string expr;
  std::string file;
  int line;
};

// Records assertion reports and installs a global log console for each test;
// the log's clock reads 12:34:56.
class LwTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The reports so far, and their number with a given text.
  const std::vector<AssertReport>& Reports() const { return reports_; }
  int CountReports(const std::string& expr) const;
  void ClearReports() { reports_.clear(); }
  // The console's lines without the time prefix ("12:34:56:").
  std::vector<std::string> LogLines() const;
  int CountLog(const std::string& text) const;
  // The console's lines with their level names, assertion line numbers
  // replaced by "N", for comparing with golden files.
  std::string LogDump() const;
  lw::qLogConsole* Console() const { return console_; }
  // Starts a new, empty global console.
  void ClearLog();

 private:
  std::vector<AssertReport> reports_;
  lw::qAssertReportHandler oldHandler_;
  lw::qLogConsole* console_ = nullptr;
};

// A role-playing object of any type and parameter count whose flag arrays can
// be marked per test (all objects of the class share them, as in every class).
class TestObject : public lw::qRPGBaseObject {
 public:
  TestObject(int type, int params) : qRPGBaseObject(type, params) {}

  // Marks applied by SetupParamFlags on every Reset.
  static std::vector<int> addonParams, recalcAllParams, listParams;
  static void ClearMarks();

  // Calls of the two hooks, in order.
  struct Call {
    int param, old, now;
  };
  std::vector<Call> skillChanges;
  std::vector<int> listEntries;
  bool usesParentBonus = false;
  std::vector<std::pair<int, bool>> parentBonusFlags;

  // Parameter keys (exact) and the indices each names.
  static std::map<std::string, std::vector<int>> paramKeys;
  // Description entries: FormatInfoParam writes "key:entry".
  std::vector<std::string> infoEntries;

  bool GetParamIndex(const char* key, int keyLen, int* count, int* indices) override;
  int GetInfoParamsCount() override { return static_cast<int>(infoEntries.size()); }
  void FormatInfoParam(const char* key, int keyLen, std::string& out, int entry) override;
  void InitParamFlagArrays() override;
  void SetupParamFlags() override;
  void OnSkillChanged(int param, int old, int now) override;
  void AddListEntry(int param) override { listEntries.push_back(param); }
  // Keeps children as the hero base does, without the reference pointers.
  std::vector<lw::qInventoryItemIface*> children;
  void AddChild(lw::qInventoryItemIface* child) override { children.push_back(child); }
  int RemoveChild(lw::qInventoryItemIface* child) override;
  bool UsesParentBonus(lw::qInventoryItemIface*) override { return usesParentBonus; }
  void SetParentBonusFlag(int param, bool fromParents) override { parentBonusFlags.push_back({param, fromParents}); }

 private:
  static uint8_t addon_[lw::MAX_RPGPARAMSCOUNT], recalcAll_[lw::MAX_RPGPARAMSCOUNT], list_[lw::MAX_RPGPARAMSCOUNT];
};

// Makes every object type (but 1, which no class makes) a TestObject while it
// lives, with the parameter counts of paramsByType (8 when not listed).
class TestTypes {
 public:
  TestTypes();
  static std::map<int, int> paramsByType;

 private:
  std::vector<std::unique_ptr<lw::qScopedRPGObjectCreator>> scoped_;
};

// A text dump of a framework: its objects with their values, the lists, the
// four text tables and the files read, for comparing with golden files.
std::string DumpFrameWork(lw::qRPGFrameWorkIface* fw);

// Compares text with a golden file under tests/data/lorewright; with
// LW_UPDATE_GOLDEN=1 in the environment it writes the file instead.
void ExpectGolden(const std::string& name, const std::string& text);

}  // namespace lwtest
