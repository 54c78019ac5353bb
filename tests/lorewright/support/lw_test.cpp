/*
 * Provides the fixture, the configurable objects and the text dumps that the quest library's tests
 * run on. SetUp replaces process-wide state (clock, assertion handler, log console, formula cache,
 * random seed, TestObject marks) with known values, and TearDown restores the handler and clears
 * the console and clock. In between, assertions collect in reports_ and log output in console_,
 * and the counting and dumping methods read them back. DumpFrameWork turns a framework into text,
 * and ExpectGolden compares such text with a stored file or rewrites that file.
 */
#include "tests/lorewright/support/lw_test.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "lorewright/rpg/rpg_framework.h"
#include "tests/support/temp_dir.h"

#include "lorewright/utils/random.h"
#include "platform/base/clock.h"

namespace lwtest {

namespace {
plat::LocalDateTime FixedTime() {
  plat::LocalDateTime t;
  t.year = 2024;
  t.month = 5;
  t.day = 6;
  t.hour = 12;
  t.minute = 34;
  t.second = 56;
  return t;
}
}  // namespace

void LwTest::SetUp() {
  // Static, so the time outlives this call and the pointer handed over stays valid until TearDown
  // passes null.
  static const plat::LocalDateTime kTime = FixedTime();
  plat::SetFixedLocalTime(&kTime);
  // The handler captures this fixture, so it must be replaced before the fixture is destroyed.
  // Null texts become empty ones because a std::string can't be built from null.
  oldHandler_ = lw::SetAssertReportHandler([this](int level, const char* expr, const char* file, int line) {
    reports_.push_back({level, expr ? expr : "", file ? file : "", line});
  });
  console_ = new lw::qLogConsole();
  lw::g_pLogConsole = console_;
  lw::qRPGBaseObject::ResetFormulaCache();
  lw::SrandCrt(1);
  TestObject::ClearMarks();
}

void LwTest::TearDown() {
  // The global is cleared first, so nothing can log to a console that is being destroyed.
  lw::g_pLogConsole = nullptr;
  console_->Destroy();
  console_ = nullptr;
  lw::SetAssertReportHandler(std::move(oldHandler_));
  plat::SetFixedLocalTime(nullptr);
}

void LwTest::ClearLog() {
  // The new console is installed before the old one goes, so the global never points at a
  // destroyed console. A pointer taken from Console() earlier is stale after this call.
  lw::qLogConsole* old = console_;
  console_ = new lw::qLogConsole();
  lw::g_pLogConsole = console_;
  old->Destroy();
}

int LwTest::CountReports(const std::string& expr) const {
  int n = 0;
  for (const AssertReport& r : reports_) n += r.expr == expr;
  return n;
}

std::vector<std::string> LwTest::LogLines() const {
  std::vector<std::string> out;
  for (int i = 0; i < console_->GetLinesCount(); ++i) {
    std::string s = console_->GetLine(i).m_sText.safe_str();
    // rfind from position 0 matches only at the start of the line. The prefix is 9 characters
    // long, so "12:34:56:info" becomes "info", and a line without the prefix is kept whole.
    out.push_back(s.rfind("12:34:56:", 0) == 0 ? s.substr(9) : s);
  }
  return out;
}

int LwTest::CountLog(const std::string& text) const {
  int n = 0;
  for (const std::string& s : LogLines()) n += s == text;
  return n;
}

std::string LwTest::LogDump() const {
  static const std::regex kLine(" line [0-9]+$");
  std::string out;
  std::vector<std::string> lines = LogLines();
  for (int i = 0; i < console_->GetLinesCount(); ++i) {
    std::string s = std::regex_replace(lines[static_cast<size_t>(i)], kLine, " line N");
    out += lw::g_asLogLevelNames[console_->GetLine(i).m_iLevel];
    out += " ";
    out += s;
    out += "\n";
  }
  return out;
}

std::vector<int> TestObject::addonParams, TestObject::recalcAllParams, TestObject::listParams;
uint8_t TestObject::addon_[lw::MAX_RPGPARAMSCOUNT], TestObject::recalcAll_[lw::MAX_RPGPARAMSCOUNT],
    TestObject::list_[lw::MAX_RPGPARAMSCOUNT];

// SetUp runs this, so marks, keys and parameter counts have to be set after it, in the test
// itself.
void TestObject::ClearMarks() {
  addonParams.clear();
  recalcAllParams.clear();
  listParams.clear();
  paramKeys.clear();
  TestTypes::paramsByType.clear();
}

std::map<int, int> TestTypes::paramsByType;

TestTypes::TestTypes() {
  for (int t = 0; t < lw::TYPE_CNT; ++t) {
    if (t == lw::TYPE_HEROBASE) continue;
    scoped_.push_back(std::make_unique<lw::qScopedRPGObjectCreator>(
        t, [](int type, lw::qRPGFrameWork*) -> lw::qRPGBaseObject* {
          // The count is looked up when an object is created, not when the creator is registered,
          // so a test may fill paramsByType after constructing TestTypes. An entry {3, 20} gives
          // objects of type 3 twenty parameters, and unlisted types get 8.
          auto it = paramsByType.find(type);
          return new TestObject(type, it == paramsByType.end() ? 8 : it->second);
        }));
  }
}

namespace {

std::string Quote(const char* s) { return s ? std::string("\"") + s + "\"" : "null"; }

void DumpTable(std::ostringstream& out, const char* title, lw::qItemInfoTable& table) {
  out << title << ":\n";
  for (int i = 0; i < table.GetCount(); ++i) {
    lw::qItemInfo* info = table.GetAt(i);
    out << "  <" << (info->GetName() ? info->GetName() : "") << ">\n";
    for (int j = 0; j < info->GetCount(); ++j) out << "    " << Quote(info->GetLine(j)) << "\n";
  }
}

}  // namespace

std::string DumpFrameWork(lw::qRPGFrameWorkIface* face) {
  // Unchecked cast: the interface passed in must really be a qRPGFrameWork.
  auto* fw = static_cast<lw::qRPGFrameWork*>(face);
  std::ostringstream out;
  out << "objects:\n";
  for (int i = 0; i < fw->GetObjectsCount(); ++i) {
    lw::qRPGBaseObject* o = fw->GetObjectAt(i);
    out << "  " << o->GetId() << " " << fw->GetTypeName(o->GetType()) << "(" << o->GetType() << ") "
        << Quote(o->GetName()) << (o->IsBaseObject() ? " base" : " clone") << " clone-flags " << o->GetClone();
    out << " params";
    for (int p = 0; p < o->GetParamsCount(); ++p) out << " " << o->GetParam(p);
    for (int s = 0; s < lw::STR_PARAM_CNT; ++s)
      if (o->GetStrParam(s)) out << " str" << s << "=" << Quote(o->GetStrParam(s));
    // The lambda is called on the spot, to give the two output variables a scope inside the stream
    // expression.
    out << " cost " << o->GetCost() << " size " << [&] {
      int w, h;
      o->GetSizeInCells(&w, &h);
      return std::to_string(w) + "x" + std::to_string(h);
    }();
    out << " vid " << o->GetVid(0) << "/" << o->GetVidParam(0);
    if (auto* t = dynamic_cast<TestObject*>(o)) {
      if (!t->listEntries.empty()) {
        out << " list-entries";
        for (int e : t->listEntries) out << " " << e;
      }
    }
    out << "\n";
  }
  out << "names:";
  for (auto& n : fw->GetRegisteredNames()) out << " " << n.first << "=" << n.second->GetId();
  out << "\nranks:";
  for (int i = 0; i < fw->GetRanks().GetCount(); ++i) out << " " << Quote(fw->GetRanks().GetLine(i));
  out << "\nhero skills:";
  for (int i = 0; i < fw->GetHeroSkills().GetCount(); ++i) out << " " << Quote(fw->GetHeroSkills().GetLine(i));
  out << "\n";
  DumpTable(out, "hero texts", fw->GetHeroTexts());
  DumpTable(out, "descriptions", fw->GetDescriptions());
  DumpTable(out, "vid dirs", fw->GetVidDirs());
  DumpTable(out, "mouse tips", fw->GetMouseTips());
  out << "files:";
  for (int i = 0; i < fw->GetLoadedFilesCount(); ++i)
    out << " " << fw->GetLoadedFileName(i) << "@" << fw->GetFileVersion(fw->GetLoadedFileName(i));
  out << "\n";
  return out.str();
}

void ExpectGolden(const std::string& name, const std::string& text) {
  std::string path = gwtest::DataDir() + "/lorewright/" + name;
  const char* update = std::getenv("LW_UPDATE_GOLDEN");
  // Only the exact value "1" switches to writing. Nothing is compared then, so such a run says
  // nothing about correctness.
  if (update && !std::strcmp(update, "1")) {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream f(path, std::ios::binary);
  // Leaves only this function on failure; the calling test goes on.
  ASSERT_TRUE(f.good()) << "missing golden file " << path;
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_EQ(text, ss.str()) << "golden file " << path;
}

std::map<std::string, std::vector<int>> TestObject::paramKeys;

// The key comes with its length and is copied by it, so it needs no terminator. With paramKeys
// {"Damage", {3, 4}} the call sets count to 2 and indices to 3 and 4. The caller's array must have
// room for every index listed. An unknown key leaves both outputs untouched.
bool TestObject::GetParamIndex(const char* key, int keyLen, int* count, int* indices) {
  auto it = paramKeys.find(std::string(key, static_cast<size_t>(keyLen)));
  if (it == paramKeys.end()) return false;
  *count = static_cast<int>(it->second.size());
  for (size_t i = 0; i < it->second.size(); ++i) indices[i] = it->second[i];
  return true;
}

void TestObject::FormatInfoParam(const char* key, int keyLen, std::string& out, int entry) {
  out += std::string(key, static_cast<size_t>(keyLen)) + ":" + infoEntries[static_cast<size_t>(entry)];
}

void TestObject::InitParamFlagArrays() { BindParamFlagArrays(addon_, recalcAll_, list_); }

void TestObject::SetupParamFlags() {
  for (int p : addonParams) MarkAddonParam(p);
  for (int p : recalcAllParams) MarkRecalcAllParam(p);
  for (int p : listParams) MarkListParam(p);
}

// Erases the first match and returns how many children remain. A child that isn't in the list
// changes nothing, and the full count comes back.
int TestObject::RemoveChild(lw::qInventoryItemIface* child) {
  for (size_t i = 0; i < children.size(); ++i) {
    if (children[i] == child) {
      children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  return static_cast<int>(children.size());
}

void TestObject::OnSkillChanged(int param, int old, int now) {
  // Recorded before the base runs, so any change the base call sets off is listed after the one
  // that caused it.
  skillChanges.push_back({param, old, now});
  qRPGBaseObject::OnSkillChanged(param, old, now);
}

}  // namespace lwtest
