// The console reporter of every benchmark program: it keeps each benchmark's time per iteration so
// that the program can print the engine's time against its reference after the table.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Times by full benchmark name (with arguments, e.g. "BM_X/1/real_time") and by function name
  // (e.g. "BM_X", the last run of that function); with repetitions, the mean.
  std::map<std::string, double> times;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Iteration) {
        times[run.benchmark_name()] = run.GetAdjustedRealTime();
        times[run.run_name.function_name] = run.GetAdjustedRealTime();
      } else if (run.aggregate_name == "mean") {
        times[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }

  // Prints a / b under `what`; nothing when either did not run.
  void PrintRatio(const char* what, const std::string& a, const std::string& b) const {
    auto ia = times.find(a), ib = times.find(b);
    if (ia == times.end() || ib == times.end() || ib->second <= 0) return;
    std::printf("%-44s %6.3f\n", what, ia->second / ib->second);
  }

  // PrintRatio for each run of `engine` with no, one and two pixel workers (its argument) against
  // `reference`: lines "<label>, 1 worker / <reference_label>".
  void PrintWorkerRatios(const std::string& label, const std::string& engine, const std::string& reference_label,
                         const std::string& reference) const {
    static const char* const kWorkers[] = {"no workers", "1 worker", "2 workers"};
    for (int n = 0; n < 3; ++n) {
      const std::string what = label + ", " + kWorkers[n] + " / " + reference_label;
      PrintRatio(what.c_str(), engine + "/" + std::to_string(n) + "/real_time", reference);
    }
  }
};
