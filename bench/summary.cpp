// The summary table.
#include "summary.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "corpus.h"
#include "heap.h"

namespace rfsym::bench {

namespace {

// NaN passes through the arithmetic, and each comparison with it is false, so a missing figure
// needs an isnan test before a verdict is printed.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// Only the function name and its arguments go into the key, as in "Memory/100000". A fixed
// iteration count or an aggregate's suffix stays out, so the lookups in the summary need not know
// of them.
std::string keyOf(const benchmark::BenchmarkReporter::Run& run) {
  const benchmark::BenchmarkName& name = run.run_name;
  return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
}

// A figure with about four significant digits, or "-" when it is missing.
std::string figure(double v) {
  char buffer[32];
  if (std::isnan(v)) return "-";
  // 1234.6 prints as "1235", 12.34 as "12.3" and 1.234 as "1.23".
  if (std::fabs(v) >= 1000) std::snprintf(buffer, sizeof buffer, "%.0f", v);
  else if (std::fabs(v) >= 10) std::snprintf(buffer, sizeof buffer, "%.1f", v);
  else std::snprintf(buffer, sizeof buffer, "%.2f", v);
  return buffer;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

void countItems(benchmark::State& state, double items) {
  using benchmark::Counter;
  // "items" is stored as it is, while "per_item" is an inverted rate: 1000 items in an iteration
  // of 2 microseconds give 2e-9 seconds.
  state.counters["items"] = items;
  // CPU time: on a shared machine the time the process waits for its core
  // is not the library's.
  state.counters["per_item"] = Counter(items, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// Picks out what the summary needs, then hands every run on to the console reporter, including
// those skipped here.
void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    std::string key = keyOf(run);
    // A failed run stores no counters, so its figures read as missing. Its message makes failed()
    // true and is printed below the tables.
    if (run.error_occurred) {
      errors_.push_back(key + ": " + run.error_message);
      continue;
    }
    bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    // Means, deviations and other aggregates share the key of their repetitions and would
    // overwrite the result.
    if (run.run_type == Run::RT_Aggregate && !median) continue;
    // Once a median is stored, a single repetition can't replace it. Without a median the last run
    // reported wins. The first look at a key enters it as false.
    if (!median && fromMedian_[key]) continue;
    results_[key] = run.counters;
    fromMedian_[key] = median;
  }
  ConsoleReporter::ReportRuns(runs);
}

// Looks up with find, since operator[] would insert an entry and can't be used on a const map.
double SummaryReporter::counter(const std::string& key, const std::string& name) const {
  auto r = results_.find(key);
  if (r == results_.end()) return kMissing;
  auto c = r->second.find(name);
  return c == r->second.end() ? kMissing : c->second.value;
}

// per_item is in seconds, so 2e-9 becomes 2. A missing counter stays NaN.
double SummaryReporter::nsPerItem(const std::string& key) const {
  return counter(key, "per_item") * 1e9;
}

void SummaryReporter::print(std::ostream& out) const {
  out << "\n== rfsym performance summary (CPU time, one run; medians where repeated) ==\n";
  printOneShot(out);
  printScaling(out);
  printSweepAndMemory(out);
  for (const std::string& e : errors_) out << "ERROR " << e << "\n";
}

void SummaryReporter::printOneShot(std::ostream& out) const {
  CorpusShape shape = corpusShape();
  char line[320];
  std::snprintf(line, sizeof line,
                "\nOne-shot evaluation, parse and evaluate each time: %zu expressions, "
                "%.1f bytes, %.1f numbers, %.1f names on average\n"
                "(each pass in a new spelling, \"text+0*N\", so that rfsym has kept none of "
                "them)\n",
                shape.expressions, shape.bytes, shape.numbers, shape.names);
  out << line;
  double floor = nsPerItem("OneShot/floor"), rfsym = nsPerItem("OneShot/rfsym");
  struct Row {
    const char* engine;
    const char* relation;  // how the ratio is formed
    double ratio;
    const char* target;
    bool met;
  };
  // For rfsym a small ratio is good, for the peers a large one. With the floor at 100 ns, rfsym at
  // 150 gives 1.50 and fparser at 900 gives 6.00, both met.
  double fp = nsPerItem("OneShot/fparser"), mu = nsPerItem("OneShot/muparser");
  // The engine names are also the ends of the "OneShot/" keys, so they must match the registered
  // benchmarks. The floor row has no ratio, so its true is not printed.
  const Row rows[] = {
      {"floor", "", kMissing, "", true},
      {"rfsym", "x floor", rfsym / floor, "<= 2", rfsym <= 2 * floor},
      {"fparser", "x rfsym", fp / rfsym, ">= 5", fp >= 5 * rfsym},
      {"muparser", "x rfsym", mu / rfsym, ">= 100", mu >= 100 * rfsym},
  };
  out << "  engine      ns/expression     ratio             target   verdict\n";
  for (const Row& r : rows) {
    double ns = nsPerItem(std::string("OneShot/") + r.engine);
    // An engine that did not run gets no row at all.
    if (std::isnan(ns)) continue;
    // If the engine ran but its reference did not, the ratio is NaN and the verdict stays blank;
    // met would be false and read as MISSED.
    std::snprintf(line, sizeof line, "  %-10s %14s %9s %-8s %8s   %s\n", r.engine,
                  figure(ns).c_str(), std::isnan(r.ratio) ? "" : figure(r.ratio).c_str(),
                  r.relation, r.target, std::isnan(r.ratio) ? "" : verdict(r.met));
    out << line;
  }
  double allocs = counter("OneShot/rfsym", "allocs_per_item");
  if (heap::counting() && !std::isnan(allocs)) {
    out << "  rfsym heap allocations per expression: " << figure(allocs) << "\n";
  }
}

void SummaryReporter::printScaling(std::ostream& out) const {
  struct Family {
    const char* key;
    const char* label;
    bool flat;  // the target: largest at most 1.5 times smallest
  };
  // The keys must equal the names given to family() in registerScaling, or the row shows only
  // dashes.
  static const Family families[] = {
      {"Recalculate", "recalculateSymbols, ns/symbol", true},
      {"RecalculateChanged", "a value set, all recalculated", true},
      {"Read", "openSymbols, ns/line", true},
      {"Build", "addSymbol one by one, ns/symbol", true},
      {"FreqTab", "FREQTAB scattered, ns/lookup", true},
      {"FreqTabSweep", "FREQTAB in sweep order, ns/lookup", true},
  };
  // These are the argument parts of the keys, in rising order. The column titles below repeat them
  // and must keep the same order.
  static const char* const sizes[] = {"10", "100", "1000", "10000", "100000"};
  char line[200];
  std::snprintf(line, sizeof line, "\n%-34s %9s %9s %9s %9s %9s %9s  %s\n",
                "Scaling, ns per item at n =", "10", "100", "1000", "10^4", "10^5",
                "last/1st", "target");
  out << line;
  for (const Family& f : families) {
    std::snprintf(line, sizeof line, "  %-32s", f.label);
    out << line;
    // The times at the smallest and at the largest size that ran, not the lowest and highest time.
    double smallest = kMissing, largest = kMissing;
    int measured = 0;
    for (const char* size : sizes) {
      double ns = nsPerItem(std::string(f.key) + "/" + size);
      if (!std::isnan(ns)) {
        if (measured++ == 0) smallest = ns;
        largest = ns;
      }
      std::snprintf(line, sizeof line, " %9s", figure(ns).c_str());
      out << line;
    }
    // One size alone gives no ratio, as in a quick run; the target is then printed without a
    // verdict. 20 ns at 1000 and 26 ns at 100000 give 1.30, which is met.
    double ratio = measured > 1 ? largest / smallest : kMissing;
    const char* target = !f.flat ? "quadratic, reported as it is"
                         : std::isnan(ratio) ? "<= 1.5"
                         : ratio <= 1.5      ? "<= 1.5 met"
                                             : "<= 1.5 MISSED";
    std::snprintf(line, sizeof line, " %9s  %s\n", figure(ratio).c_str(), target);
    out << line;
  }
}

// The slash keeps "Sweep" from finding "SweepModel/10000". lower_bound may land on a key of
// another family, so the prefix is tested too. First means first in string order, not the smallest
// size.
std::string SummaryReporter::firstKey(const std::string& family) const {
  auto r = results_.lower_bound(family + "/");
  return r != results_.end() && r->first.rfind(family + "/", 0) == 0 ? r->first : std::string();
}

void SummaryReporter::printSweepAndMemory(std::ostream& out) const {
  char line[240];
  std::string sweep = firstKey("Sweep");
  if (!sweep.empty()) {
    // The sweep counts its points as items, so this is the time of a whole recalculation. Dividing
    // by 1000 relies on the set size fixed in sweep(), and substr(6) cuts off "Sweep/".
    double point = nsPerItem(sweep);
    std::snprintf(line, sizeof line,
                  "\nSweep: %s frequency points, each a recalculateSymbols of 1000 symbols (a "
                  "tenth use FREQ()): %s ns per point, %s ns per symbol\n",
                  sweep.substr(6).c_str(), figure(point).c_str(), figure(point / 1000).c_str());
    out << line;
  }
  std::string model = firstKey("SweepModel");
  if (!model.empty()) {
    double points = counter(model, "points");
    // 40000 ns per point over 100000 points make 4 s, within the target of 5 s. The points come
    // from the counter because the environment can change their number.
    double total = nsPerItem(model) * points * 1e-9;
    std::snprintf(line, sizeof line,
                  "Sweep of a model: %.0f points over %s symbols, a tenth depending on the "
                  "frequency: %.2f s (%s ns per point); target <= 5 s: %s\n",
                  points, model.substr(11).c_str(), total, figure(nsPerItem(model)).c_str(),
                  total <= 5.0 ? "met" : "MISSED");
    out << line;
  }
  std::string memory = firstKey("Memory");
  // Without a counting heap the stored figures would mean nothing, so a note is printed in their
  // place.
  if (!memory.empty() && !heap::counting()) {
    out << "Memory: not measured in a sanitizer build (its runtime owns the allocator)\n";
  } else if (!memory.empty()) {
    std::snprintf(line, sizeof line,
                  "Memory of a set of %s symbols, per symbol: %s bytes in use (C allocator), %s "
                  "bytes and %s allocations through operator new\n",
                  memory.substr(7).c_str(),
                  figure(counter(memory, "heap_bytes_per_symbol")).c_str(),
                  figure(counter(memory, "new_bytes_per_symbol")).c_str(),
                  figure(counter(memory, "allocs_per_symbol")).c_str());
    out << line;
  }
}

}  // namespace rfsym::bench
