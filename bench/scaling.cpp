// How the cost of the set operations grows with the work: recalculation,
// reading, building, FREQTAB lookups, a frequency sweep and memory.
#include "benchmarks.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "heap.h"
#include "rfsym.h"
#include "summary.h"
#include "workload.h"

namespace rfsym::bench {

namespace {

// Reads and clears the last error, so that a later failure can be told.
int takeLastError() {
  char buffer[256];
  return getLastErrorMsg(buffer, sizeof buffer);
}

std::size_t sizeOf(const benchmark::State& state) {
  return static_cast<std::size_t>(state.range(0));
}

// recalculateSymbols of a chain of n symbols.
void recalculate(benchmark::State& state) {
  const std::size_t n = sizeOf(state);
  OpenSet set(chainFile(n));
  std::vector<double> expected = chainValues(n, 0, 0.0);
  if (!set.holds(expected)) return state.SkipWithError("the set file did not read as written");
  takeLastError();
  for (auto _ : state) recalculateSymbols(set.index());
  if (takeLastError() != 0 || !set.holds(expected)) {
    return state.SkipWithError("the recalculation changed the values");
  }
  countItems(state, static_cast<double>(n));
}

// The host changes the first symbol's value and the set recalculates in
// full: every symbol is evaluated again.
void recalculateChanged(benchmark::State& state) {
  const std::size_t n = sizeOf(state);
  OpenSet set(chainFile(n));
  takeLastError();
  double v = 1.25;
  for (auto _ : state) {
    v = v == 1.25 ? 1.5 : 1.25;
    setSymbolValueX(set.index(), 0, v);
  }
  setSymbolValueX(set.index(), 0, 1.25);
  if (takeLastError() != 0 || !set.holds(chainValues(n, 0, 0.0))) {
    return state.SkipWithError("the recalculation gave wrong values");
  }
  countItems(state, static_cast<double>(n));
}

// rfsym_recalculateChanged after the last symbol's value was set (the set,
// which recalculates in full, is not timed): one symbol is evaluated, and
// the call reads every expression to find it.  Per symbol of the set.
void changedOnly(benchmark::State& state) {
  const std::size_t n = sizeOf(state);
  rfsym_engine* engine = rfsym_engine_new();
  int set = -1;
  if (!engine || rfsym_openSymbols(engine, chainFile(n).c_str(), &set) != 0)
    return state.SkipWithError("the set file did not open");
  const int last = static_cast<int>(n) - 1;
  int evaluated = 0;
  rfsym_recalculateChanged(engine, set, &evaluated);
  bool one = evaluated == static_cast<int>(n);
  double v = 1.25;
  for (auto _ : state) {
    state.PauseTiming();
    v = v == 1.25 ? 1.5 : 1.25;
    rfsym_setSymbolValueX(engine, set, last, v);
    state.ResumeTiming();
    rfsym_recalculateChanged(engine, set, &evaluated);
    one = one && evaluated == 1;
  }
  rfsym_engine_free(engine);
  if (!one) return state.SkipWithError("not exactly the changed symbol was evaluated");
  countItems(state, static_cast<double>(n));
}

// openSymbols of a file of n lines; closing is not timed.
void read(benchmark::State& state) {
  const std::size_t n = sizeOf(state);
  const std::string path = chainFile(n);
  for (auto _ : state) {
    int set = -1;
    openSymbols(path.c_str(), &set);
    state.PauseTiming();
    int count = -1;
    getSymbolsCount(set, &count);
    closeSymbols(set);
    state.ResumeTiming();
    if (count != static_cast<int>(n)) return state.SkipWithError("the file did not read whole");
  }
  countItems(state, static_cast<double>(n));
}

// A set of n symbols made by addSymbol one after the other; every insertion
// recalculates the set, so the whole is quadratic.
void build(benchmark::State& state) {
  const std::size_t n = sizeOf(state);
  std::vector<std::pair<std::string, std::string>> definitions;
  for (std::size_t i = 0; i < n; ++i) definitions.push_back(chainDefinition(i));
  for (auto _ : state) {
    int set = -1;
    newSymbols(&set);
    int failures = 0;
    for (const auto& [name, expression] : definitions) {
      failures += addSymbol(set, name.c_str(), expression.c_str()) != RFSYM_OK;
    }
    state.PauseTiming();
    closeSymbols(set);
    state.ResumeTiming();
    if (failures) return state.SkipWithError("addSymbol failed");
  }
  countItems(state, static_cast<double>(n));
}

// The fraction of k times the golden ratio: frequencies spread evenly over
// the table without a pattern that a cache could learn.
double spread(std::uint64_t k) {
  double x = static_cast<double>(k) * 0.6180339887498949;
  return x - std::floor(x);
}

// The frequency of lookup k: spread over the table without a pattern that a
// cache could learn, or rising through it in 10^4 steps as in a sweep.
double lookupFrequency(std::uint64_t k, std::size_t rows, bool scattered) {
  const double first = freqTableFirst(), span = freqTableLast(rows) - first;
  double x = scattered ? spread(k) : static_cast<double>(k % 10000) / 10000.0;
  return first + x * span;
}

// Whether FREQTAB(0,1) interpolates the table correctly at a few points.
bool freqTabAgrees(int set, std::size_t rows) {
  for (std::uint64_t k = 0; k < 50; ++k) {
    double f = lookupFrequency(k, rows, true), v = 0.0;
    setFrequency(f);
    if (calculateExpression(set, "FREQTAB(0,1)", &v) != RFSYM_OK) return false;
    if (std::fabs(v - freqTableColumn1(f)) > 1e-9 * freqTableColumn1(f)) return false;
  }
  return takeLastError() == 0;
}

// The timed lookup, a function of its own so that an instruction count can
// leave out the reading of the table (scripts/bench.sh instructions).
[[gnu::noinline]] double timedFreqTab(int set) {
  double v = 0.0;
  calculateExpression(set, "FREQTAB(0,1)", &v);
  return v;
}

// One FREQTAB lookup on a table of n rows at a frequency that changes at
// every call.
void freqTab(benchmark::State& state, bool scattered) {
  const std::size_t rows = sizeOf(state);
  OpenSet set(freqTableSet(rows));
  takeLastError();
  if (!freqTabAgrees(set.index(), rows)) return state.SkipWithError("FREQTAB gave a wrong value");
  std::uint64_t k = 0;
  for (auto _ : state) {
    setFrequency(lookupFrequency(++k, rows, scattered));
    benchmark::DoNotOptimize(timedFreqTab(set.index()));
  }
  countItems(state, 1.0);
}

// The host's sweep: at each of points points it sets the frequency and
// recalculates the set.  The last frequency.
double sweepSet(benchmark::State& state, int set, std::size_t points) {
  double f = 0.0;
  for (auto _ : state) {
    for (std::size_t p = 0; p < points; ++p) {
      f = 1.0 + 0.001 * static_cast<double>(p);
      setFrequency(f);
      recalculateSymbols(set);
    }
  }
  return f;
}

// A frequency sweep over a 1000-symbol set of which a tenth use FREQ().
void sweep(benchmark::State& state) {
  const std::size_t points = sizeOf(state), n = 1000, freqEvery = 10;
  OpenSet set(chainFile(n, freqEvery));
  double f = sweepSet(state, set.index(), points);
  if (!set.holds(chainValues(n, freqEvery, f))) {
    return state.SkipWithError("the sweep gave wrong values");
  }
  countItems(state, static_cast<double>(points));
}

// The sweep of a model where a tenth of the symbols depend on the
// frequency: points points over a set of n symbols, each point setting the
// frequency and recalculating.  The points can be fewer for a quick look
// (RFSYM_BENCH_SWEEP_POINTS).
void sweepModel(benchmark::State& state) {
  const std::size_t n = sizeOf(state);
  std::size_t points = 100000;
  if (const char* p = std::getenv("RFSYM_BENCH_SWEEP_POINTS")) points = std::strtoul(p, nullptr, 10);
  OpenSet set(sweepModelFile(n));
  double f = sweepSet(state, set.index(), points);
  if (!set.holds(sweepModelValues(n, f))) return state.SkipWithError("the sweep gave wrong values");
  state.counters["points"] = static_cast<double>(points);
  countItems(state, static_cast<double>(points));
}

// Heap held by a set of n symbols read from a file, per symbol.
void memory(benchmark::State& state) {
  const std::size_t n = sizeOf(state);
  const std::string path = chainFile(n);
  for (auto _ : state) {
    std::size_t inUse = heap::inUse();
    std::int64_t live = heap::liveBytes();
    std::uint64_t allocations = heap::allocations();
    OpenSet set(path);
    recalculateSymbols(set.index());  // what a recalculation keeps (the programs) counts too
    if (set.count() != static_cast<int>(n)) return state.SkipWithError("the file did not read whole");
    double count = static_cast<double>(n);
    state.counters["heap_bytes_per_symbol"] = static_cast<double>(heap::inUse() - inUse) / count;
    state.counters["new_bytes_per_symbol"] = static_cast<double>(heap::liveBytes() - live) / count;
    state.counters["allocs_per_symbol"] =
        static_cast<double>(heap::allocations() - allocations) / count;
  }
  countItems(state, static_cast<double>(n));
}

// Registers family at each size, one size only in a quick run.
template <class... Extra>
void family(const char* name, std::vector<long> sizes, bool quick, benchmark::TimeUnit unit,
            void (*fn)(benchmark::State&, Extra...), Extra... extra) {
  if (quick) sizes.resize(1);
  benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name, fn, extra...);
  for (long n : sizes) b->Arg(n);
  b->Unit(unit);
}

}  // namespace

void registerScaling(bool quick) {
  installFrequencyCallback();
  family("Recalculate", {1000, 10000, 100000}, quick, benchmark::kMicrosecond, recalculate);
  family("RecalculateChanged", {1000, 10000, 100000}, quick, benchmark::kMicrosecond,
         recalculateChanged);
  family("ChangedOnly", {1000, 10000, 100000}, quick, benchmark::kMicrosecond, changedOnly);
  family("Read", {1000, 10000, 100000}, quick, benchmark::kMicrosecond, read);
  family("Build", {100, 1000, 10000}, quick, benchmark::kMillisecond, build);
  const std::vector<long> rows = {10, 100, 1000, 10000, 100000};
  family("FreqTab", rows, quick, benchmark::kNanosecond, freqTab, true);
  family("FreqTabSweep", rows, quick, benchmark::kNanosecond, freqTab, false);
  family("Sweep", {quick ? 20L : 1000L}, false, benchmark::kMillisecond, sweep);
  if (!quick)
    benchmark::RegisterBenchmark("SweepModel", sweepModel)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("Memory", memory)->Arg(quick ? 1000 : 100000)->Iterations(1);
}

}  // namespace rfsym::bench
