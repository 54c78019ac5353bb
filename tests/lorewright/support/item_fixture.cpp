/*
 * Gives each item test a fresh framework with a parser reading into it, and turns the outcome into
 * text that can be compared. Set-up and tear-down both reset the global random seed value, and
 * tear-down also drops the formula cache, so that one test's state does not reach the next.
 */
#include "tests/lorewright/support/item_fixture.h"

#include <cstring>

#include "lorewright/items/implant.h"
#include "platform/base/paths.h"
#include "tests/support/temp_dir.h"

namespace lwtest {

namespace {

std::string ItemsDir() { return gwtest::DataDir() + "/lorewright/items/"; }

}  // namespace

void ItemTest::SetUp() {
  LwTest::SetUp();
  lw::g_iSrandVal = 0;
  fw = new lw::qRPGFrameWork();
  parser.SetMainFramework(fw);
  parser.SetTargetFramework(fw);
}

void ItemTest::TearDown() {
  fw->Destroy();
  fw = nullptr;
  lw::g_iSrandVal = 0;
  lw::qRPGBaseObject::ResetFormulaCache();
  LwTest::TearDown();
}

bool ItemTest::Load(const std::string& name) { return LoadFixture(ItemsDir() + name); }

bool ItemTest::LoadFixture(const std::string& path) {
  std::string bytes;
  if (!plat::ReadWholeFile(path, bytes)) return false;
  // The parser's outcome is not passed on: true means only that the file could be read, and parse
  // problems have to be looked for in the log.
  parser.LoadText(path.c_str(), bytes);
  return true;
}

void ItemTest::LoadText(const std::string& text) { parser.LoadText("snippet.cfg", text); }

std::string ItemTest::Result() {
  std::string text = DumpFrameWork(fw) + "log:\n" + LogDump();
  const std::string dir = ItemsDir();
  // Removes every occurrence of the items folder, so results do not depend on where the data lies;
  // paths in other fixture folders stay whole.
  for (size_t p; (p = text.find(dir)) != std::string::npos;) text.replace(p, dir.size(), "");
  return text;
}

std::vector<int> KeyIndices(lw::qInventoryItemIface* obj, const std::string& key) {
  int count = 0, idx[lw::MAX_PARAM_INDICES] = {};
  if (!obj->GetParamIndex(key.c_str(), static_cast<int>(key.size()), &count, idx)) {
    // A key that names nothing leaves one index of -1.
    EXPECT_EQ(count, 1) << key;
    EXPECT_EQ(idx[0], -1) << key;
    return {};
  }
  return std::vector<int>(idx, idx + count);
}

int KeyIndex(lw::qInventoryItemIface* obj, const std::string& key) {
  std::vector<int> v = KeyIndices(obj, key);
  // A key that names several indices fails the test here, but the first index is still returned.
  EXPECT_LE(v.size(), 1u) << key;
  return v.empty() ? -1 : v[0];
}

int FormulaHost::CallScriptFunction(int func, const char* format, int a, int b, int c) {
  // Logged before the fixed result is given, whichever function number is passed, even one that
  // FindScriptFunction never hands out.
  calls.push_back({func, format ? format : "", a, b, c});
  return result;
}

int FormulaHost::FindScriptFunction(const char* name) {
  if (!name) return -1;
  if (!std::strcmp(name, "GetAddonSkillFormulaForHero")) return 1;
  if (!std::strcmp(name, "GetAddonSkillFormulaForWeapon")) return 2;
  if (!std::strcmp(name, "GetAddonSkillFormulaForArmor")) return 3;
  return -1;
}

}  // namespace lwtest
