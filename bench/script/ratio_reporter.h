// The console report of the script benchmarks that also keeps each run's CPU
// time, so that a benchmark can print ratios against its baselines after the
// table. CPU time, not wall time, since the machine that runs the benchmarks
// is often busy with other work.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The CPU time the process has taken so far, in seconds: for a benchmark
// that times a part of each repetition by hand.
inline double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Initializes Google Benchmark with the repetitions of all benchmarks
// interleaved at random (a flag on the command line still rules), so that a
// busy spell of the machine falls on every size alike.
inline void InitializeInterleaved(int argc, char** argv) {
  static std::string flag = "--benchmark_enable_random_interleaving=true";
  static std::vector<char*> args;
  args.assign(argv, argv + argc);
  args.insert(args.begin() + 1, flag.data());
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.iterations <= 0) continue;
      // With --benchmark_report_aggregates_only the repetitions themselves
      // never reach the reporter: their median is kept instead.
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type != Run::RT_Iteration && !median) continue;
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      auto& times = median ? medianTimes_ : times_;
      auto& counters = median ? medianCounters_ : counters_;
      times[name].push_back(r.GetAdjustedCPUTime());
      for (const auto& [key, counter] : r.counters) counters[name + "#" + key].push_back(counter.value);
    }
  }
  // The median CPU time per iteration over the repetitions of a benchmark
  // ("name" or "name/arg"); 0 when it did not run.
  double Median(const std::string& name) const { return MedianOr(times_, medianTimes_, name); }
  // After the table: for the runs of `benchmark` (in milliseconds) with the
  // arguments 0 to names.size() - 1, each one's median CPU seconds and its
  // ratio to the first one's, in a column headed `ratio`.
  void PrintAgainstFirst(const std::string& benchmark, const char* what, const char* ratio,
                         const std::vector<std::string>& names) const {
    const double base = Median(benchmark + "/0");
    std::printf("\n%-26s %10s %8s\n", what, "CPU s", ratio);
    for (size_t i = 0; i < names.size(); ++i) {
      const double t = Median(benchmark + "/" + std::to_string(i));
      if (t > 0) std::printf("%-26s %10.2f %8.2f\n", names[i].c_str(), t / 1000.0, base > 0 ? t / base : 0.0);
    }
  }
  // The median over the repetitions of a benchmark's counter; 0 when none.
  double MedianCounter(const std::string& name, const std::string& counter) const {
    return MedianOr(counters_, medianCounters_, name + "#" + counter);
  }

 private:
  static double MedianOr(const std::map<std::string, std::vector<double>>& runs,
                         const std::map<std::string, std::vector<double>>& medians, const std::string& key) {
    const double m = MedianOf(runs, key);
    return m > 0 ? m : MedianOf(medians, key);
  }
  static double MedianOf(const std::map<std::string, std::vector<double>>& values, const std::string& key) {
    const auto it = values.find(key);
    if (it == values.end() || it->second.empty()) return 0;
    std::vector<double> t = it->second;
    std::sort(t.begin(), t.end());
    return t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
  }

  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, std::vector<double>> counters_;
  std::map<std::string, std::vector<double>> medianTimes_;
  std::map<std::string, std::vector<double>> medianCounters_;
};
