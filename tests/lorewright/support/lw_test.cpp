#include "tests/lorewright/support/lw_test.h"

#include <regex>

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
  static const plat::LocalDateTime kTime = FixedTime();
  plat::SetFixedLocalTime(&kTime);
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
  lw::g_pLogConsole = nullptr;
  console_->Destroy();
  console_ = nullptr;
  lw::SetAssertReportHandler(std::move(oldHandler_));
  plat::SetFixedLocalTime(nullptr);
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

void TestObject::ClearMarks() {
  addonParams.clear();
  recalcAllParams.clear();
  listParams.clear();
}

void TestObject::InitParamFlagArrays() { BindParamFlagArrays(addon_, recalcAll_, list_); }

void TestObject::SetupParamFlags() {
  for (int p : addonParams) MarkAddonParam(p);
  for (int p : recalcAllParams) MarkRecalcAllParam(p);
  for (int p : listParams) MarkListParam(p);
}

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
  skillChanges.push_back({param, old, now});
  qRPGBaseObject::OnSkillChanged(param, old, now);
}

}  // namespace lwtest
