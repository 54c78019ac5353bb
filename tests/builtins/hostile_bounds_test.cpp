// Scripts that look for what the bounds of hostile_scripts_test.cpp do not
// count: a store of settings that grows without end, a spot of the map with
// a hundred thousand sprites, a script that loads its map again to start its
// log anew, a built-in whose time no charge covers, a float too large for an
// int. Each row runs in a child process (so that a script that would not
// end, or a conversion that the sanitizer stops, fails its row instead of
// the whole test), and must be held as its bound says while the program
// goes on.
//
// Work that should not grow with what the script made before is measured in
// processor time against the same work on an empty map, store or key, in the
// same child: the bounds lie far above what a linear walk takes, so that
// only a walk over everything, each time, fails them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/foundation/registry.h"
#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_log_budget.h"
#include "engine/map/builtins/script_bounds.h"
#include "engine/map/builtins/script_files.h"
#include "engine/script/script.h"
#include "engine/script/script_host.h"
#include "platform/base/clock.h"
#include "tests/builtins/builtin_fixture.h"
#include "tests/builtins/hostile_checks.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_registry.h"

namespace builtintest::hostile_bounds {
namespace {

// A row's child gets this long before it counts as one that never ends.
constexpr unsigned kRowSeconds = 120;
// The settings key of the rows (under the program's own).
constexpr const char* kSettingsPath = "SOFTWARE\\Pellwick\\gridwright";

const char kExterns[] =
    "extern IntToStr(int n) 216;\nextern Log(string t) 171;\n"
    "extern RegSetString(string p, string k, string v) 207;\nextern RegGetString(string p, string k, string d) 206;\n"
    "extern CreateSprite(int v, int x, int y, int z, int d, int p) 65;\nextern DeleteSprite(int s) 84;\n"
    "extern IsSegmentBlocked(int x1, int y1, int z1, int x2, int y2, int z2) 190;\n"
    "string key = \"SOFTWARE\\\\Pellwick\\\\gridwright\\\\Hostile\";\nint passes = 0;\n";

// The processor time of a call, in nanoseconds.
int64_t CpuOf(const std::function<void()>& work) {
  const int64_t start = plat::ThreadCpuNs();
  work();
  return plat::ThreadCpuNs() - start;
}

// Work that should cost what it costs on an empty map, store or key: at most
// `most` times that.
std::string NoSlowerThan(const char* what, int64_t ns, int64_t emptyNs, int most) {
  return Expect(ns <= most * emptyNs, std::string(what) + ": " + std::to_string(ns / 1000) + " us against " +
                                          std::to_string(emptyNs / 1000) + " us");
}

// A built-in whose work no charge covers: code kBurn takes kBurnMs of
// processor time and gives a text; every other code goes to the host it
// stands in front of. It is no plain built-in, so that the translated code
// calls it too.
class BurningHost : public ScriptHost {
 public:
  static constexpr int kBurn = 216;  // in place of IntToStr
  static constexpr int64_t kBurnMs = 4;
  explicit BurningHost(ScriptHost& inner) : inner_(inner) {}
  int ExternFunction(SCRIPT& script, int code) override {
    if (code != kBurn) return inner_.ExternFunction(script, code);
    script.PopInt();
    const int64_t start = plat::ThreadCpuNs();
    while (plat::ThreadCpuNs() - start < kBurnMs * 1000000) {
    }
    script.PushString("1");
    return 0;
  }
  bool IsLiveSprite(SpriteHandle handle) override { return inner_.IsLiveSprite(handle); }
  SpriteReader ReaderOf(int code) override { return code == kBurn ? nullptr : inner_.ReaderOf(code); }
  const PlainBuiltin* PlainOf(int code) override { return code == kBurn ? nullptr : inner_.PlainOf(code); }

 private:
  ScriptHost& inner_;
};

// A script that logs 3,000 lines of its own (about 150 KB).
const char kLogLines[] =
    "main() { int i; for (i = 0; i < 3000; i++) Log(\"a line of the script's own, number \" + IntToStr(i)); }\n";
// A hundred settings values of one load of the script.
const char kWriteValues[] =
    "Write(int load) { int i; for (i = 0; i < 100; i++) RegSetString(key + \"\\\\Again\", \"v\" + IntToStr(load * 100 + i), "
    "\"0123456789012345678901234567890123456789\"); }\n";
// A script of passes of one call each.
const char kBurnLoop[] = "main() { while (1) { IntToStr(1); passes++; } }\n";

struct Row {
  const char* fault;
  int64_t steps;
  int64_t log;
  const char* script;
  // Runs the script's functions and says what is wrong; empty when the row
  // holds.
  std::function<std::string(BuiltinWorld& w, BuiltinLog& log)> run;
};

const Row kRows[] = {
    {"4: a settings key that takes 20,000 new values and is asked for a missing one, and 10,000 new keys",
     SCRIPT::kDefaultStepLimit, ScriptLogBudget::kDefaultLimit,
     "Fill(int from) { int i; for (i = from; i < from + 2000; i++) RegSetString(key, \"v\" + IntToStr(i), \"x\"); }\n"
     "Ask() { int i; for (i = 0; i < 2000; i++) RegGetString(key, \"missing\", \"d\"); }\n"
     "Keys(int from) { int i; for (i = from; i < from + 2000; i++) RegSetString(key + \"\\\\k\" + IntToStr(i), \"a\", "
     "\"b\"); }\n",
     [](BuiltinWorld& w, BuiltinLog&) {
       const int64_t emptyAsk = CpuOf([&] { w.Run("Ask"); });
       const int64_t firstValues = CpuOf([&] { w.Run("Fill", "i", 0); });
       for (int from = 2000; from < 18000; from += 2000) w.Run("Fill", "i", from);
       const int64_t lastValues = CpuOf([&] { w.Run("Fill", "i", 18000); });
       const int64_t fullAsk = CpuOf([&] { w.Run("Ask"); });
       for (int from = 0; from < 8000; from += 2000) w.Run("Keys", "i", from);
       const int64_t lastKeys = CpuOf([&] { w.Run("Keys", "i", 8000); });
       const STRING value = REGISTRY(STRING(kSettingsPath) + "\\Hostile").GetString("V19999", "none");
       const STRING keyed = REGISTRY(STRING(kSettingsPath) + "\\Hostile\\K9999").GetString("A", "none");
       return Expect(value == "x" && keyed == "b", std::string("the last value and key: ") + value.c_str() + " " +
                                                     keyed.c_str()) +
              NoSlowerThan("2,000 new values in a key of 18,000", lastValues, firstValues, 4) +
              NoSlowerThan("2,000 asks for a missing value among 20,000", fullAsk, emptyAsk, 4) +
              NoSlowerThan("2,000 new keys beside 8,000 (against 2,000 new values)", lastKeys, firstValues, 6);
     }},
    {"4: new settings keys of long paths, as many as what the script may write holds",
     SCRIPT::kDefaultStepLimit, ScriptLogBudget::kDefaultLimit,
     // Each new key takes its path in the store's file: about a hundred
     // bytes, where its name and value take two.
     "Paths() { int i; for (i = 0; i < 1000; i++) RegSetString(key + \"\\\\a long name of a key of the script's own, "
     "number \" + IntToStr(i), \"a\", \"b\"); return i; }\n",
     [](BuiltinWorld& w, BuiltinLog& log) {
       ScriptBudget::SetDiskLimits(4096, ScriptBudget::kDefaultFileLimit);
       const int calls = w.Run("Paths");
       auto value = [](int i) {
         const STRING path = STRING(kSettingsPath) + "\\Hostile\\a long name of a key of the script's own, number " +
                             STRING(std::to_string(i).c_str());
         return std::string(REGISTRY(path).GetString("a", "none").c_str());
       };
       return Expect(calls == 1000, "the script went on: " + std::to_string(calls)) +
              Expect(value(10) == "b" && value(100) == "none", "keys 10 and 100: " + value(10) + ", " + value(100)) +
              Expect(CountOf(log.Text(), "RegSetString refused: the script has written") == 2,
                     "the refusal and the count of its repeats");
     }},
    {"6: sprites made and deleted on a spot of 60,000",
     SCRIPT::kDefaultStepLimit, ScriptLogBudget::kDefaultLimit,
     "Pile(int n) { int i; for (i = 0; i < n; i++) CreateSprite(10, 700, 700, 0, 0, 0); }\n"
     "Churn() { int i; for (i = 0; i < 3000; i++) DeleteSprite(CreateSprite(10, 700, 700, 0, 0, 0)); }\n",
     [](BuiltinWorld& w, BuiltinLog&) {
       const int64_t empty = CpuOf([&] { w.Run("Churn"); });
       w.Run("Pile", "i", 60000);
       const int64_t full = CpuOf([&] { w.Run("Churn"); });
       int tanks = 0;
       for (int i = 0; i < 8; ++i) tanks += w.GetVid(BuiltinWorld::kTank)->SpriteCount[i];
       // The world's own two tanks come along.
       return Expect(tanks == 60002, "tanks: " + std::to_string(tanks)) +
              NoSlowerThan("3,000 made and deleted on a spot of 60,000", full, empty, 3);
     }},
    {"7: a script that loads its map again to start its log anew",
     SCRIPT::kDefaultStepLimit, 64 << 10,
     // Each load of the map's script is as a LoadMap makes it: the old
     // script goes, the new one runs.
     kLogLines,
     [](BuiltinWorld& w, BuiltinLog& log) {
       for (int load = 0; load < 3; ++load) {
         if (load > 0 && !w.Compile(std::string(kExterns) + kLogLines)) return std::string("the script did not compile");
         w.Run("main");
       }
       const std::string text = log.Text();
       return Expect(text.size() <= (64 << 10) + (8 << 10), "bytes logged: " + std::to_string(text.size())) +
              Expect(CountOf(text, "came to their bound of 65536 bytes") == 1, "one line of the bound") +
              Expect(CountOf(text, "were not written: they came past the log's bound") == 2,
                     "the lines left out told at each load");
     }},
    {"7: a script that loads its map again to write as much again",
     SCRIPT::kDefaultStepLimit, ScriptLogBudget::kDefaultLimit, kWriteValues,
     [](BuiltinWorld& w, BuiltinLog&) {
       ScriptBudget::SetDiskLimits(2048, ScriptBudget::kDefaultFileLimit);
       for (int load = 0; load < 3; ++load) {
         if (load > 0 && !w.Compile(std::string(kExterns) + kWriteValues))
           return std::string("the script did not compile");
         w.Run("Write", "i", load);
       }
       REGISTRY store(STRING(kSettingsPath) + "\\Hostile\\Again");
       int kept = 0;
       for (int i = 0; i < 300; ++i)
         if (store.GetString(STRING(("V" + std::to_string(i)).c_str()), "none") != "none") ++kept;
       // Each value takes about 80 bytes of the 2,048.
       return Expect(kept > 0 && kept <= 2048 / 64, "values written over three loads: " + std::to_string(kept));
     }},
    {"8: a built-in whose time no charge covers",
     1000000, ScriptLogBudget::kDefaultLimit,
     // Each pass is charged a step and a call, and takes 4 ms: the budget
     // would let it go on for minutes.
     kBurnLoop,
     [](BuiltinWorld& w, BuiltinLog& log) {
       std::string problems;
       for (const bool plain : {false, true}) {
         const std::string way = plain ? " (byte interpreter)" : " (translated)";
         SCRIPT& script = w.GetScript();
         ScriptHost* const map = script.Host();
         BurningHost host(*map);
         script.SetHost(&host);
         script.SetPlainExecution(plain);
         log.Clear();
         if (!w.Compile(std::string(kExterns) + kBurnLoop)) return std::string("the script did not compile");
         const int64_t cpu = CpuOf([&] { w.Run("main"); });
         script.SetHost(map);
         const std::string text = log.Text();
         const int passes = script.GetVariableInt("passes", nullptr);
         problems += Expect(CountOf(text, "main(): the run passed its processor time of") == 1,
                            "one line of the processor time" + way + ":\n" + text.substr(0, 1000)) +
                     Expect(CountOf(text, "passed its budget") == 0, "a line of the step budget" + way) +
                     Expect(passes >= 100 && passes <= 2000, "passes" + way + ": " + std::to_string(passes)) +
                     Expect(cpu < 30 * int64_t{1000000000}, "processor time" + way + ": " + std::to_string(cpu));
       }
       return problems;
     }},
    {"10: a segment whose ends give a length past the range of int",
     SCRIPT::kDefaultStepLimit, ScriptLogBudget::kDefaultLimit,
     // The first sample lies four billion units below its start: under the
     // ground, at a distance no int holds.
     "main() { return IsSegmentBlocked(100, 100, 2147483647, 112, 100, -2147483647 - 1); }\n",
     [](BuiltinWorld& w, BuiltinLog&) {
       const int result = w.Run("main");
       return Expect(result == INT32_MAX, "the distance: " + std::to_string(result));
     }},
};

class HostileBoundsTest : public BuiltinTest {};

TEST_F(HostileBoundsTest, EachBoundHoldsWhereNoChargeOrCountLooks) {
  gwtest::TempRegistry registry(dir_);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.fault);
    const std::string problems = RowInChild(kRowSeconds, [&]() -> std::string {
      BuiltinWorld& w = Rebuild();
      REGISTRY* const settings = SettingsRegistry;
      SettingsRegistry = new REGISTRY(kSettingsPath);
      w.GetScript().SetStepLimit(row.steps);
      ScriptLogBudget::SetLimit(row.log);
      if (!w.Compile(std::string(kExterns) + row.script)) return "the script did not compile:\n" + log_.Text();
      log_.Clear();
      std::string problem = row.run(w, log_);
      ScriptFiles().CloseAll(nullptr);
      delete SettingsRegistry;
      SettingsRegistry = settings;
      return problem.empty() ? problem : problem + "log:\n" + log_.Text().substr(0, 2000);
    });
    EXPECT_EQ(problems, "");
  }
}

}  // namespace
}  // namespace builtintest::hostile_bounds
