// The console report of every run, and the one summary table with the
// ratios that the targets are stated in.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace rfsym::bench {

// Sets the counters the summary reads: items per iteration, and the time per
// item (shown by the console reporter as seconds per item).
void countItems(benchmark::State& state, double items);

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  explicit SummaryReporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override;

  // Whether a benchmark stopped with an error.
  bool failed() const { return !errors_.empty(); }
  // Prints the summary table.
  void print(std::ostream& out) const;

 private:
  // Counter of a benchmark ("Recalculate/1000"), the median of its
  // repetitions when there are several; NaN when it did not run.
  double counter(const std::string& key, const std::string& name) const;
  double nsPerItem(const std::string& key) const;
  // The first key of a family ("Sweep/1000" for "Sweep"), or empty.
  std::string firstKey(const std::string& family) const;
  void printOneShot(std::ostream& out) const;
  void printScaling(std::ostream& out) const;
  void printSweepAndMemory(std::ostream& out) const;

  std::map<std::string, benchmark::UserCounters> results_;
  std::map<std::string, bool> fromMedian_;
  std::vector<std::string> errors_;
};

}  // namespace rfsym::bench
