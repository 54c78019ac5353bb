// "--version" of both programs as a user asks it, a fresh process each time,
// against a C++ program that prints its version: the two started by turns,
// each time to the end of the process, their standard output going nowhere.
// Reported: the median of each and their ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "platform/base/paths.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 200;

// Starts the program with its arguments, output to /dev/null, and waits for
// its end; the wall time in milliseconds, or a negative value on failure.
double TimeRun(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1.0;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const auto end = Clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

void VersionAgainstBaseline(benchmark::State& state, const char* program) {
  const std::string bin = plat::ModuleDir();
  const std::string editor = bin + "/" + program, baseline = bin + "/bench_version_baseline";
  std::vector<double> asked, plain;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      // By turns, starting with either, so that neither always follows the other.
      const bool editorFirst = round % 2 == 0;
      const double a = editorFirst ? TimeRun(editor, {"--version"}) : 0.0;
      const double b = TimeRun(baseline, {});
      const double c = editorFirst ? a : TimeRun(editor, {"--version"});
      if (c < 0 || b < 0) {
        state.SkipWithError("a program did not run to a clean end (build gridwright and bench_version_baseline)");
        return;
      }
      asked.push_back(c);
      plain.push_back(b);
    }
  }
  const double version = Median(asked), base = Median(plain);
  state.counters["version_ms"] = version;
  state.counters["baseline_ms"] = base;
  state.counters["ratio"] = base > 0 ? version / base : 0;
}

void BM_VersionFirstEdition(benchmark::State& state) { VersionAgainstBaseline(state, "gridwright"); }
void BM_VersionLaterEdition(benchmark::State& state) { VersionAgainstBaseline(state, "gridwright-later"); }

BENCHMARK(BM_VersionFirstEdition)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_VersionLaterEdition)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
