// One-shot evaluation of the corpus by every engine, and the check that the
// engines agree before anything is timed.
#include "benchmarks.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "corpus.h"
#include "engines.h"
#include "heap.h"
#include "spelling.h"
#include "summary.h"
#include "workload.h"

namespace rfsym::bench {

namespace {

// Reports one disagreement and counts it.
int disagree(std::ostream& out, const std::string& engine, std::size_t i, const char* what,
             double got, double want) {
  char line[160];
  // Seventeen significant digits tell any two different doubles apart, so a gap near 1e-12 stays
  // visible. The expression's text bypasses this fixed buffer, so a long one is not cut.
  std::snprintf(line, sizeof line, "%s, expression %zu: %s %.17g, expected %.17g\n",
                engine.c_str(), i, what, got, want);
  out << line << "  " << corpus()[i].text << "\n";
  return 1;
}

// The values rfsym gives the corpus in one pass per variation of the fresh
// spellings; NaN where it fails.
std::vector<std::vector<double>> rfsymValues(std::ostream& out, int& problems) {
  std::unique_ptr<OneShotEngine> rfsym = makeEngine("rfsym");
  std::vector<std::vector<double>> passes(kVariations, std::vector<double>(corpus().size()));
  for (std::vector<double>& values : passes)
    for (std::size_t i = 0; i < values.size(); ++i) {
      double v = 0.0;
      if (!rfsym->evaluate(i, v)) {
        out << "rfsym fails on expression " << i << ": " << corpus()[i].text << "\n";
        ++problems;
        v = std::numeric_limits<double>::quiet_NaN();
      } else if (!agree(v, corpus()[i].reference)) {
        problems += disagree(out, "rfsym", i, "value", v, corpus()[i].reference);
      }
      values[i] = v;
    }
  return passes;
}

// One engine against rfsym and against the reference, pass by pass.
int checkEngine(std::ostream& out, const std::string& name,
                const std::vector<std::vector<double>>& rfsym) {
  std::unique_ptr<OneShotEngine> engine = makeEngine(name);
  int problems = 0;
  for (const std::vector<double>& values : rfsym)
    for (std::size_t i = 0; i < values.size(); ++i) {
      double v = 0.0;
      if (!engine->evaluate(i, v)) {
        out << name << " fails on expression " << i << ": " << corpus()[i].text << "\n";
        ++problems;
      } else if (!agree(v, corpus()[i].reference)) {
        problems += disagree(out, name, i, "value", v, corpus()[i].reference);
      } else if (!agree(v, values[i])) {
        problems += disagree(out, name, i, "value, against rfsym's", v, values[i]);
      }
    }
  return problems;
}

// Parse and evaluate the whole corpus once per iteration.
void oneShot(benchmark::State& state, const std::string& name) {
  std::unique_ptr<OneShotEngine> engine = makeEngine(name);
  const std::size_t n = corpus().size();
  // Read after the engine is built, so its set-up allocations stay out of the count.
  std::uint64_t allocationsBefore = heap::allocations();
  for (auto _ : state) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      double v = 0.0;
      engine->evaluate(i, v);
      sum += v;
    }
    // Without a use of the sum the compiler could drop work whose result nobody reads.
    benchmark::DoNotOptimize(sum);
  }
  double items = static_cast<double>(n);
  countItems(state, items);
  double allocations = static_cast<double>(heap::allocations() - allocationsBefore);
  // Allocations per expression: 3000 over 10 iterations of 100 expressions give 3. Where operator
  // new is not counted, this is 0.
  state.counters["allocs_per_item"] = allocations / (items * static_cast<double>(state.iterations()));
}

}  // namespace

int checkCorpus(std::ostream& out) {
  int problems = 0;
  std::vector<std::vector<double>> rfsym = rfsymValues(out, problems);
  for (const std::string& name : engineNames()) {
    if (name == "floor" || name == "rfsym") continue;
    problems += checkEngine(out, name, rfsym);
  }
  out << "corpus check: " << corpus().size() << " expressions in " << kVariations
      << " variations, " << engineNames().size() - 1
      << " engines, " << problems << " disagreements (1e-12 relative)\n";
  return problems;
}

void registerOneShot() {
  for (const std::string& name : engineNames()) {
    // This only registers; oneShot builds its engine when the benchmark runs.
    benchmark::RegisterBenchmark(("OneShot/" + name).c_str(), oneShot, name);
  }
}

}  // namespace rfsym::bench
