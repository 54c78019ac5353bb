// What both script fuzz targets share: a private working folder, a silent
// log, a host whose built-ins pop and push arbitrary amounts, so that the
// machine's checks of damaged stacks are exercised too, and the comparison of
// the machine's translated runs with the byte interpreter's.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/script_log_budget.h"
#include "engine/script/script.h"
#include "fuzz/foundation/fuzz_files.h"
#include "fuzz/foundation/fuzz_log.h"
#include "platform/base/clock.h"

// Scripts that declare more slots than this are compiled but not run: laying
// out and comparing millions of slots would spend the fuzzer's time on one
// input.
constexpr int kFuzzRunSlotLimit = 1 << 16;

// The step budget of each run. A run of damaged code can call a built-in
// that pushes values on every level of a recursion as deep as the budget
// allows: under the sanitizers a budget of tens of thousands of steps made
// one input take half a minute.
constexpr int kFuzzStepLimit = 2000;

// Past this many values on the stack a built-in pushes nothing: damaged code
// that calls pushing built-ins in a loop would otherwise fill the run's
// stack of millions of values within its step budget, which under the
// sanitizers takes the fuzzer's time on one input.
constexpr int kFuzzStackValues = 1 << 16;

class FuzzHost : public ScriptHost {
 public:
  int ExternFunction(SCRIPT& script, int code) override {
    for (int i = 0; i < code % 3; ++i) script.PopInt();
    if (script.StackCount() >= kFuzzStackValues) return 0;
    if (code & 4) script.PushInt(code);
    if (code & 8) script.PushString("text");
    if (code & 16) script.PushSprite(7, "return");
    if (code == 84) script.ForgetSprite(7);
    if (code == 99) script.GetVariableActionInt(code);
    return 0;
  }
  bool IsLiveSprite(SpriteHandle handle) override { return handle == 7; }
};

// Works in a fresh folder and logs into a scratch file; returns the name of
// the file the input is written to.
inline const char* FuzzSetUp() {
  static bool done = false;
  if (!done) {
    FuzzFolder();
    ErrorLog = new MYERROR(std::fopen("/dev/null", "w"));
    // Log lines carry the time of day, and the counts of repeated lines are
    // written once a second; runs that are compared must not differ by
    // either. Nothing loads a map here: the log's share of the scripts has
    // no bound, so that runs compared log alike however many came before.
    static const plat::LocalDateTime kFixedTime;
    plat::SetFixedLocalTime(&kFixedTime);
    plat::UseManualClock(0);
    ScriptLogBudget::SetLimit(0);
    done = true;
  }
  return "input.lgc";
}

inline void FuzzWrite(const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// What a run leaves behind: its result, its log lines, the stack and the code
// (which iff tests rewrite).
inline std::string FuzzRunOutcome(SCRIPT& script, const std::function<int(SCRIPT&)>& run) {
  int result = 0;
  const std::string log = FuzzLoggedBy([&] { result = run(script); });
  std::string outcome = "result " + std::to_string(result) + "\n" + log;
  for (int i = 0; i < script.StackCount(); ++i) {
    const SCRIPTSTACK& v = script.StackSlot(i);
    outcome += std::to_string(v.kind) + "/" + std::to_string(v.value) + "/" + static_cast<const char*>(v.text) + "/" +
               v.name.c_str() + "/" + std::to_string(v.arraySize) + "\n";
  }
  outcome.append(reinterpret_cast<const char*>(script.Code()), static_cast<size_t>(script.CodeSize()));
  return outcome;
}

// Runs `run` on the translated script and on the one that runs the byte
// interpreter alone; a difference in anything the runs leave is a fault.
inline void FuzzCompareRuns(SCRIPT& translated, SCRIPT& plain, const std::function<int(SCRIPT&)>& run) {
  const std::string t = FuzzRunOutcome(translated, run);
  const std::string p = FuzzRunOutcome(plain, run);
  if (t != p) {
    std::fprintf(stderr, "translated run:\n%s\n\nbyte interpreter:\n%s\n", t.c_str(), p.c_str());
    std::abort();
  }
}
