// How long the endless loop of each built-in's costliest calls
// (tests/builtins/builtin_loops.h) runs before the step budget (the default,
// 200,000,000 steps) stops it, against the tightest loop of the language
// (`while (1) {}`), which spends the same budget on steps alone. The world is
// the built-in tests' small map made large by its script: 100,000 tanks on
// one spot, one of them with an action stack of 2^21 lines, 100,000 menu
// items, 40,000 settings and texts of 16 MiB. Every built-in of both
// editions' tables has its loop; each runs in a child process of its own on
// the same world, and the runs are interleaved: each round runs the tightest
// loop, then every built-in's loop once. The goal: no loop takes more than
// five times the tightest loop's CPU time. The loops of the script machine's
// operators and conversions, and of the shapes beside them
// (tests/builtins/machine_loops.h), follow on a world of their own: a script
// of a million variables, a text ini of 32 MiB and a settings key 2,000
// levels deep.
//
// Prints, per built-in, the median CPU seconds, the ratio of the medians to
// the tightest loop's, and the ratio per step charged (a loop's last call
// may pass the budget by its own charge).
//
// With --straight, each built-in's pass is written out without a loop
// (builtin_loops.h: StraightScript), as many times as its code holds, under
// a budget its passes spend long before their end (default 40,000 steps):
// what runs until the charges where they land stop it, translated (a first
// run that is not timed translates it), against the tightest loop of the
// same budget (the machine's loops are left out).
//
// Arguments: --rounds=N (default 3), --filter=A,B,... (the built-ins whose
// name holds one of the parts), --steps=N (the budget), --straight.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/map/bench_world.h"
#include "engine/foundation/edition.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/script/script.h"
#include "tests/builtins/builtin_loops.h"
#include "tests/builtins/builtin_world.h"
#include "tests/builtins/machine_loops.h"

namespace {

struct Sample {
  double seconds = -1;
  long long steps = 0;
};

// Runs the function in a child process on the world as it is (the row's
// straight code in place of the loops' script, for a row given); its CPU
// seconds and the steps it was charged.
Sample RunInChild(builtintest::BuiltinWorld& world, const std::string& function, int64_t steps,
                  const BUILTIN_ROW* straight = nullptr) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    close(out[0]);
    const int repeats = straight ? builtintest::StraightRepeats(straight, steps) : 0;
    std::string why;
    if (straight && !builtintest::UseStraightScript(world, straight, repeats, &why)) _exit(1);
    // Straight code runs each statement once: its first run under the
    // budget translates the statements it reaches, which a run that spends
    // the default budget pays once for its whole length. That run is not
    // timed; the timed one runs the same statements again.
    if (straight) builtintest::RunLoopTimed(world, "straight", steps, repeats + 1);
    const builtintest::LoopRun run =
        builtintest::RunLoopTimed(world, straight ? "straight" : function, steps, repeats + 1);
    const Sample s{run.seconds, static_cast<long long>(run.steps)};
    if (write(out[1], &s, sizeof s) != ssize_t(sizeof s)) _exit(1);
    _exit(0);
  }
  close(out[1]);
  Sample s;
  if (read(out[0], &s, sizeof s) != ssize_t(sizeof s)) s = Sample{};
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return s;
}

// Whether the name holds one of the filter's comma-separated parts (an
// empty filter takes every name).
bool Chosen(const std::string& filter, const char* name) {
  if (filter.empty()) return true;
  size_t at = 0;
  for (size_t end; at <= filter.size(); at = end + 1) {
    end = filter.find(',', at);
    if (end == std::string::npos) end = filter.size();
    if (end > at && std::strstr(name, filter.substr(at, end - at).c_str())) return true;
  }
  return false;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Row {
  std::string name;
  std::string function;
  const BUILTIN_ROW* straight;  // the built-in whose straight code runs, or null
  std::vector<Sample> samples;
};

// The rounds over the results' rows from `first` on, on the world as it is:
// each round runs the tightest loop (when its samples are asked for), then
// every row's loop once.
void RunInRounds(builtintest::BuiltinWorld& world, int rounds, int64_t steps, std::vector<Row>* results, size_t first,
                 std::vector<Sample>* tightest) {
  for (int round = 0; round < rounds; ++round) {
    if (tightest) tightest->push_back(RunInChild(world, "tightest", steps));
    for (size_t i = first; i < results->size(); ++i) {
      Row& r = (*results)[i];
      r.samples.push_back(RunInChild(world, r.function, steps, r.straight));
      std::fprintf(stderr, "round %d %-24s %.3f s\n", round + 1, r.name.c_str(), r.samples.back().seconds);
    }
  }
}

// The rounds over the rows of the running edition on a world of the size;
// the tightest loop's samples go to `tightest`.
void RunRounds(const std::vector<const BUILTIN_ROW*>& rows, const builtintest::LoopWorldSize& size, int rounds,
               int64_t steps, bool straight, std::vector<Row>* results, std::vector<Sample>* tightest) {
  if (rows.empty()) return;
  builtintest::BuiltinWorld world(plat::CurrentDir());
  builtintest::LoopSettings settings(world.Folder());
  std::string why;
  if (!builtintest::SetUpLoopWorld(world, size, &why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
  }
  const size_t first = results->size();
  for (const BUILTIN_ROW* row : rows)
    results->push_back(Row{row->name, builtintest::LoopFunction(row), straight ? row : nullptr, {}});
  RunInRounds(world, rounds, steps, results, first, tightest);
}

// The rounds over the machine's loops (tests/builtins/machine_loops.h) on
// their own world, in the first edition; the tightest loop's samples go to
// `tightest` when it is given.
void RunMachineRounds(const std::string& filter, int rounds, int64_t steps, std::vector<Row>* results,
                      std::vector<Sample>* tightest) {
  std::vector<int> chosen;
  for (int i = 0; builtintest::kMachineLoops[i].name; ++i)
    if (Chosen(filter, builtintest::kMachineLoops[i].name)) chosen.push_back(i);
  if (chosen.empty()) return;
  builtintest::BuiltinWorld world(plat::CurrentDir());
  builtintest::LoopSettings settings(world.Folder());
  const builtintest::MachineWorldSize size;
  builtintest::MachineLoopIni ini(world.Folder(), size.iniBytes);
  std::string why;
  if (!builtintest::SetUpMachineLoopWorld(world, size, &why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
  }
  const size_t first = results->size();
  for (int i : chosen)
    results->push_back(Row{builtintest::kMachineLoops[i].name, builtintest::MachineLoopFunction(i), nullptr, {}});
  RunInRounds(world, rounds, steps, results, first, tightest);
}

}  // namespace

int main(int argc, char** argv) {
  const BenchWorldFolder folder("gw-bench-loops", argc, argv);
  int rounds = 3;
  std::string filter;
  int64_t steps = 0;
  bool straight = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--filter=", 9) == 0) filter = argv[i] + 9;
    if (std::strncmp(argv[i], "--steps=", 8) == 0) steps = std::atoll(argv[i] + 8);
    if (std::strcmp(argv[i], "--straight") == 0) straight = true;
  }
  if (steps <= 0) steps = straight ? 40000 : SCRIPT::kDefaultStepLimit;
  // The first edition's rows, then the later edition's rows that differ (on
  // a small world: they need no crowd).
  std::vector<const BUILTIN_ROW*> first, later;
  std::set<const BUILTIN_ROW*> seen;
  SetEdition(Edition::First);
  for (int i = 0; i < BuiltinCount(); ++i) {
    seen.insert(BuiltinAt(i));
    if (Chosen(filter, BuiltinAt(i)->name)) first.push_back(BuiltinAt(i));
  }
  SetEdition(Edition::Later);
  for (int i = 0; i < BuiltinCount(); ++i)
    if (!seen.count(BuiltinAt(i)) && Chosen(filter, BuiltinAt(i)->name)) later.push_back(BuiltinAt(i));
  for (const auto* rows : {&first, &later})
    for (const BUILTIN_ROW* row : *rows)
      if (!builtintest::FindBuiltinLoop(row->name)) {
        std::fprintf(stderr, "%s has no loop\n", row->name);
        return 1;
      }
  std::vector<Row> results;
  std::vector<Sample> tightest;
  SetEdition(Edition::First);
  RunRounds(first, builtintest::LoopWorldSize{}, rounds, steps, straight, &results, &tightest);
  const size_t firstCount = results.size();
  SetEdition(Edition::Later);
  RunRounds(later, builtintest::LoopWorldSize{.crowd = 100, .menuItems = 100, .settings = 100, .stackLines = 1024},
            rounds, steps, straight, &results, nullptr);
  SetEdition(Edition::First);
  const size_t machineFirst = results.size();
  if (!straight) RunMachineRounds(filter, rounds, steps, &results, tightest.empty() ? &tightest : nullptr);

  std::vector<double> base, baseSteps;
  for (const Sample& s : tightest) {
    base.push_back(s.seconds);
    baseSteps.push_back(s.seconds / double(std::max(1LL, s.steps)));
  }
  const double baseline = Median(base);
  const double perStep = Median(baseSteps);
  std::printf("%-26s %10s %8s %10s\n", straight ? "straight code of" : "loop of", "CPU s", "/ steps", "per step");
  std::printf("%-26s %10.4f %8.2f %10.2f\n", "steps_only", baseline, 1.0, 1.0);
  double worst = 0;
  std::string worstName;
  for (size_t i = 0; i < results.size(); ++i) {
    const Row& r = results[i];
    std::vector<double> seconds, stepRatios;
    for (const Sample& s : r.samples) {
      seconds.push_back(s.seconds);
      stepRatios.push_back(s.seconds / double(std::max(1LL, s.steps)) / perStep);
    }
    const double median = Median(seconds);
    const double ratio = median / baseline;
    // Straight code's last call may pass a small budget many times over by
    // its own charge: its measure is the time per step.
    const double measure = straight ? Median(stepRatios) : ratio;
    if (measure > worst) {
      worst = measure;
      worstName = r.name;
    }
    const char* part = i >= machineFirst ? " (machine)" : i >= firstCount ? " (later)" : "";
    std::printf("%-26s %10.4f %8.2f %10.2f%s\n", (r.name + part).c_str(), median,
                ratio, Median(stepRatios), measure > 5.0 ? "  over 5" : "");
  }
  std::printf("the largest ratio%s: %.2f (%s)\n", straight ? " per step" : "", worst, worstName.c_str());
  return 0;
}
