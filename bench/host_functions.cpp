// rfsym_function_cost: what a call of a function the host registered costs
// beside a built-in doing the same work, in a recalculation.  Two sets of
// one engine, alike but for the function: n symbols y_k = SQRT(FREQ()+k)
// and y_k = ROOT(FREQ()+k), ROOT a host function that takes the square root
// too.  FREQ() makes every symbol live, so a recalculation evaluates all of
// them, through their compiled programs.  The two are timed in alternation
// in one process, rounds of many recalculations each; the figure is the
// median over the rounds of the difference per call, with the spread.
//
//   taskset -c 2 build/release/bench/rfsym_function_cost [--quick]
//
// --count SQRT|ROOT r makes the one set and recalculates it r times, timing
// nothing: under callgrind, the instructions of two such runs, r apart,
// over 1,000 r are the instructions per symbol, which a busy machine does
// not change.
#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "rfsym.h"

namespace {

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

int root(void*, const double* args, int, double* result) {
  *result = std::sqrt(args[0]);
  return 0;
}

double frequency = 1.0;
double currentFrequency(void*) { return frequency; }

// A set of n symbols calling function on FREQ()+k.
int makeSet(rfsym_engine* e, const char* function, int n) {
  int set = -1;
  if (rfsym_newSymbols(e, &set) != RFSYM_OK) return -1;
  for (int k = 0; k < n; ++k) {
    std::string name = "y" + std::to_string(k);
    std::string text = std::string(function) + "(FREQ()+" + std::to_string(k) + ")";
    if (rfsym_addSymbol(e, set, name.c_str(), text.c_str()) != RFSYM_OK) return -1;
  }
  return set;
}

// Seconds per recalculation, over reps of them.
double timeSet(rfsym_engine* e, int set, int reps) {
  double start = cpuSeconds();
  for (int r = 0; r < reps; ++r) {
    frequency = 1.0 + (r & 7);
    rfsym_recalculateSymbols(e, set);
  }
  return (cpuSeconds() - start) / reps;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--count") == 0) {
    rfsym_engine* e = rfsym_engine_new();
    if (!e) return 1;
    rfsym_FreqFunction(e, currentFrequency, nullptr);
    if (rfsym_defineFunction(e, "ROOT", 1, 1, root, nullptr, RFSYM_FUNCTION_PURE) != RFSYM_OK)
      return 1;
    int set = makeSet(e, argv[2], 1000);
    if (set < 0) return 1;
    timeSet(e, set, std::atoi(argv[3]));
    rfsym_engine_free(e);
    return 0;
  }
  bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  // Short rounds, many of them: a burst of load from the machine's other
  // work then falls on both sets alike more often than not.
  const int n = quick ? 50 : 1000, reps = quick ? 3 : 40, rounds = quick ? 3 : 151;
  rfsym_engine* e = rfsym_engine_new();
  if (!e) return 1;
  rfsym_FreqFunction(e, currentFrequency, nullptr);
  if (rfsym_defineFunction(e, "ROOT", 1, 1, root, nullptr, RFSYM_FUNCTION_PURE) != RFSYM_OK)
    return 1;
  int builtin = makeSet(e, "SQRT", n), hosted = makeSet(e, "ROOT", n);
  if (builtin < 0 || hosted < 0) return 1;
  // Both give the same values, bit for bit, or nothing is timed.
  frequency = 3.0;
  rfsym_recalculateSymbols(e, builtin);
  rfsym_recalculateSymbols(e, hosted);
  for (int k = 0; k < n; ++k) {
    std::string name = "y" + std::to_string(k);
    double a = 0, b = 0;
    rfsym_getSymbolValue(e, builtin, name.c_str(), &a);
    rfsym_getSymbolValue(e, hosted, name.c_str(), &b);
    if (a != b || a != std::sqrt(3.0 + k)) {
      std::fprintf(stderr, "%s: %.17g (built-in) and %.17g (host function) differ\n",
                   name.c_str(), a, b);
      return 1;
    }
  }
  std::vector<double> perCallBuiltin, perCallHosted, extra;
  for (int round = 0; round < rounds; ++round) {
    double a = 0, b = 0;
    if (round % 2 == 0) {
      a = timeSet(e, builtin, reps);
      b = timeSet(e, hosted, reps);
    } else {
      b = timeSet(e, hosted, reps);
      a = timeSet(e, builtin, reps);
    }
    perCallBuiltin.push_back(1e9 * a / n);
    perCallHosted.push_back(1e9 * b / n);
    extra.push_back(1e9 * (b - a) / n);
  }
  auto [low, high] = std::minmax_element(extra.begin(), extra.end());
  std::printf("recalculation of %d symbols, %d rounds of %d, ns per symbol (median):\n", n, rounds,
              reps);
  std::printf("  built-in SQRT          %8.2f\n", median(perCallBuiltin));
  std::printf("  host function ROOT     %8.2f\n", median(perCallHosted));
  std::printf("  extra per call         %8.2f  (rounds from %.2f to %.2f)  target <= 2 ns\n",
              median(extra), *low, *high);
  rfsym_engine_free(e);
  return 0;
}
